// The locks, once-flags and thread keys of the C++ runtime that the DLL
// links in whole (mingw-w64, win32 thread model). The runtime's own versions
// give every lock a semaphore that nothing ever closes: its static locks
// (the exception pool's, the function-local statics' guard, the unwinder's)
// would leave their semaphores behind at every unload. These hold no kernel
// object: a lock is its counter, taken by interlocked exchange, and a waiter
// yields until it is free. The runtime's locks guard short, rarely contended
// work, so waiting by yielding costs nothing in practice. The thread keys
// are TLS slots, given back when the DLL unloads.
//
// The names and records are those of the runtime's gthreads interface
// (bits/gthr-default.h); defining all of them here keeps the runtime's own
// object out of the link.
#include <windows.h>

#include <cerrno>

extern "C" {

struct kv_gthread_once {
    int done;
    LONG started;
};
struct kv_gthread_mutex {
    LONG counter;  // -1 free, 0 held
    void *sema;    // unused
};
struct kv_gthread_recursive_mutex {
    LONG counter;  // -1 free, 0 held
    LONG depth;
    DWORD owner;
    void *sema;  // unused
};

// Runs the key's destructor for each thread that ends (the mingw-w64 C
// runtime's own list).
int __mingwthr_key_dtor(DWORD key, void (*dtor)(void *));

}  // extern "C"

// Frees the C++ runtime's exception pool (a GNU extension of the runtime).
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

// Yields to other threads while the lock is held: first to any ready
// thread, then for a tick, so that a lower-priority holder runs too.
void Backoff(unsigned &round) {
    Sleep(++round < 64 ? 0 : 1);
}

bool TryTake(LONG *counter) { return InterlockedCompareExchange(counter, 0, -1) == -1; }

void Take(LONG *counter) {
    unsigned round = 0;
    while (!TryTake(counter)) Backoff(round);
}

void Give(LONG *counter) { InterlockedExchange(counter, -1); }

// The keys made, given back at unload. Their destructors are the C
// runtime's to run, for each thread as it ends and for the unloading one.
constexpr LONG kMaxKeys = 16;
DWORD g_keys[kMaxKeys];
LONG g_keyCount = 0;

LONG KeyCount() { return g_keyCount < kMaxKeys ? g_keyCount : kMaxKeys; }

// The unwinder's lock over its list of registered frame tables is the one
// lock of the runtime that does not come through the functions below: it
// calls CreateSemaphoreW itself, once per load, and never closes the
// semaphore. Its import resolves to the function here, which keeps the
// handle to close at unload. The unwinder names no semaphore.
HANDLE g_unwinderSemaphore = nullptr;

HANDLE WINAPI CreateRuntimeSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // One lock, made once per load: the first semaphore is the one to keep.
    HANDLE semaphore = CreateSemaphoreA(attributes, initial, maximum, nullptr);
    if (semaphore) InterlockedCompareExchangePointer(&g_unwinderSemaphore, semaphore, nullptr);
    return semaphore;
}

// Runs after every static destructor of the DLL (registered first, run
// last): the destructors may still use the keys. The unwinder's lock is
// taken and given back once more when the frame tables are deregistered,
// later still; without a second thread in this DLL's code, which an unload
// rules out, that use never waits on the semaphore. The exception pool's
// memory goes too.
__attribute__((destructor)) void ReleaseRuntime() {
    for (LONG i = KeyCount(); i-- > 0;) {
        if (g_keys[i] != TLS_OUT_OF_INDEXES) TlsFree(g_keys[i]);
        g_keys[i] = TLS_OUT_OF_INDEXES;
    }
    if (HANDLE semaphore = InterlockedExchangePointer(&g_unwinderSemaphore, nullptr)) CloseHandle(semaphore);
    __gnu_cxx::__freeres();
}

}  // namespace

extern "C" {

// The import address the unwinder calls through.
void *kv_unwinder_create_semaphore __asm__("__imp__CreateSemaphoreW@16") =
    reinterpret_cast<void *>(&CreateRuntimeSemaphore);

int __gthr_win32_once(kv_gthread_once *once, void (*func)(void)) {
    if (!once || !func) return EINVAL;
    if (once->done) return 0;
    if (InterlockedIncrement(&once->started) == 0) {
        func();
        InterlockedExchange(reinterpret_cast<LONG *>(&once->done), 1);
    } else {
        unsigned round = 0;
        while (!InterlockedCompareExchange(reinterpret_cast<LONG *>(&once->done), 0, 0)) Backoff(round);
    }
    return 0;
}

int __gthr_win32_key_create(DWORD *key, void (*dtor)(void *)) {
    DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return static_cast<int>(GetLastError());
    LONG index = InterlockedIncrement(&g_keyCount) - 1;
    if (index < kMaxKeys) g_keys[index] = slot;
    *key = slot;
    return __mingwthr_key_dtor(slot, dtor);
}

int __gthr_win32_key_delete(DWORD key) {
    for (LONG i = 0; i < KeyCount(); ++i)
        if (g_keys[i] == key) g_keys[i] = TLS_OUT_OF_INDEXES;
    return TlsFree(key) ? 0 : static_cast<int>(GetLastError());
}

void *__gthr_win32_getspecific(DWORD key) {
    // The caller's last error survives, as the runtime's callers expect.
    DWORD error = GetLastError();
    void *value = TlsGetValue(key);
    SetLastError(error);
    return value;
}

int __gthr_win32_setspecific(DWORD key, const void *value) {
    return TlsSetValue(key, const_cast<void *>(value)) ? 0 : static_cast<int>(GetLastError());
}

void __gthr_win32_mutex_init_function(kv_gthread_mutex *mutex) {
    mutex->counter = -1;
    mutex->sema = nullptr;
}

void __gthr_win32_mutex_destroy(kv_gthread_mutex *) {}

int __gthr_win32_mutex_lock(kv_gthread_mutex *mutex) {
    Take(&mutex->counter);
    return 0;
}

int __gthr_win32_mutex_trylock(kv_gthread_mutex *mutex) { return TryTake(&mutex->counter) ? 0 : 1; }

int __gthr_win32_mutex_unlock(kv_gthread_mutex *mutex) {
    Give(&mutex->counter);
    return 0;
}

void __gthr_win32_recursive_mutex_init_function(kv_gthread_recursive_mutex *mutex) {
    mutex->counter = -1;
    mutex->depth = 0;
    mutex->owner = 0;
    mutex->sema = nullptr;
}

int __gthr_win32_recursive_mutex_lock(kv_gthread_recursive_mutex *mutex) {
    const DWORD me = GetCurrentThreadId();
    if (InterlockedCompareExchange(reinterpret_cast<LONG *>(&mutex->owner), 0, 0) == static_cast<LONG>(me)) {
        ++mutex->depth;
        return 0;
    }
    Take(&mutex->counter);
    InterlockedExchange(reinterpret_cast<LONG *>(&mutex->owner), static_cast<LONG>(me));
    mutex->depth = 1;
    return 0;
}

int __gthr_win32_recursive_mutex_trylock(kv_gthread_recursive_mutex *mutex) {
    const DWORD me = GetCurrentThreadId();
    if (InterlockedCompareExchange(reinterpret_cast<LONG *>(&mutex->owner), 0, 0) == static_cast<LONG>(me)) {
        ++mutex->depth;
        return 0;
    }
    if (!TryTake(&mutex->counter)) return 1;
    InterlockedExchange(reinterpret_cast<LONG *>(&mutex->owner), static_cast<LONG>(me));
    mutex->depth = 1;
    return 0;
}

int __gthr_win32_recursive_mutex_unlock(kv_gthread_recursive_mutex *mutex) {
    if (--mutex->depth == 0) {
        InterlockedExchange(reinterpret_cast<LONG *>(&mutex->owner), 0);
        Give(&mutex->counter);
    }
    return 0;
}

int __gthr_win32_recursive_mutex_destroy(kv_gthread_recursive_mutex *) { return 0; }

}  // extern "C"
