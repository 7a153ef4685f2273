// Threads of the process (CreateThread, GetExitCodeThread and waiting on a
// thread handle) over std::thread. A thread runs detached, as on Windows:
// closing its handle leaves it running, and what it shares with its handle
// is the small state below, kept alive by whichever of the two ends last.
#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "stand_in.h"

using win32::fail;
using win32::machine;

namespace {

struct ThreadState {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = true;
    DWORD exitCode = STILL_ACTIVE;
};

struct ThreadObject : sim::KernelObject {
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
};

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
    if (!start) return fail(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
    if (flags & CREATE_SUSPENDED) win32::notImplemented("CreateThread with CREATE_SUSPENDED");
    auto object = std::make_shared<ThreadObject>();
    std::shared_ptr<ThreadState> state = object->state;
    HANDLE handle = machine().handles.add(object);
    std::thread thread([state, start, parameter] {
        DWORD code = start(parameter);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->exitCode = code;
        state->running = false;
        state->ended.notify_all();
    });
    if (threadId) *threadId = static_cast<DWORD>(std::hash<std::thread::id>()(thread.get_id()));
    thread.detach();
    return handle;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = machine().handles.get<ThreadObject>(thread);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!exitCode) return fail(ERROR_NOACCESS, FALSE);
    std::lock_guard<std::mutex> lock(object->state->mutex);
    *exitCode = object->state->exitCode;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = machine().handles.get<ThreadObject>(handle);
    if (!object) {
        if (machine().handles.get<sim::KernelObject>(handle))
            win32::notImplemented("WaitForSingleObject on an object other than a thread");
        return fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    }
    ThreadState &state = *object->state;
    std::unique_lock<std::mutex> lock(state.mutex);
    auto ended = [&state] { return !state.running; };
    if (milliseconds == INFINITE) {
        state.ended.wait(lock, ended);
        return WAIT_OBJECT_0;
    }
    return state.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0
                                                                                       : static_cast<DWORD>(WAIT_TIMEOUT);
}

// Critical sections over a recursive mutex, so that ThreadSanitizer sees the
// lock as it would a pthread one. Windows lets the owning thread enter again.
VOID WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    *section = CRITICAL_SECTION{};
    section->LockCount = -1;
    section->LockSemaphore = new std::recursive_mutex;
}

VOID WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex *>(section->LockSemaphore)->lock();
    ++section->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    if (!static_cast<std::recursive_mutex *>(section->LockSemaphore)->try_lock()) return FALSE;
    ++section->RecursionCount;
    return TRUE;
}

VOID WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    --section->RecursionCount;
    static_cast<std::recursive_mutex *>(section->LockSemaphore)->unlock();
}

VOID WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete static_cast<std::recursive_mutex *>(section->LockSemaphore);
    section->LockSemaphore = nullptr;
}

// Thread-local storage: Windows 2000 and later give a process 1088 slots.
// TlsFree clears the slot's value in every thread, which the generation
// count of each slot stands for: a thread's value of an older generation
// reads as null.
namespace {

constexpr DWORD kTlsSlots = 1088;

struct TlsSlots {
    std::mutex lock;
    bool used[kTlsSlots] = {};
    DWORD generation[kTlsSlots] = {};
};

TlsSlots &tlsSlots() {
    static TlsSlots slots;
    return slots;
}

struct TlsCell {
    DWORD generation = 0;
    LPVOID value = nullptr;
};

thread_local TlsCell t_tlsCells[kTlsSlots];

DWORD slotGeneration(DWORD index) {
    TlsSlots &slots = tlsSlots();
    std::lock_guard<std::mutex> hold(slots.lock);
    return slots.generation[index];
}

}  // namespace

DWORD WINAPI TlsAlloc(void) {
    TlsSlots &slots = tlsSlots();
    std::lock_guard<std::mutex> hold(slots.lock);
    for (DWORD i = 0; i < kTlsSlots; ++i) {
        if (slots.used[i]) continue;
        slots.used[i] = true;
        ++slots.generation[i];
        return i;
    }
    return fail(ERROR_NO_MORE_ITEMS, TLS_OUT_OF_INDEXES);
}

LPVOID WINAPI TlsGetValue(DWORD index) {
    if (index >= kTlsSlots) return fail(ERROR_INVALID_PARAMETER, static_cast<LPVOID>(nullptr));
    const DWORD generation = slotGeneration(index);
    SetLastError(ERROR_SUCCESS);
    const TlsCell &cell = t_tlsCells[index];
    return cell.generation == generation ? cell.value : nullptr;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
    if (index >= kTlsSlots) return fail(ERROR_INVALID_PARAMETER, FALSE);
    t_tlsCells[index] = TlsCell{slotGeneration(index), value};
    return TRUE;
}

BOOL WINAPI TlsFree(DWORD index) {
    if (index >= kTlsSlots) return fail(ERROR_INVALID_PARAMETER, FALSE);
    TlsSlots &slots = tlsSlots();
    std::lock_guard<std::mutex> hold(slots.lock);
    if (!slots.used[index]) return fail(ERROR_INVALID_PARAMETER, FALSE);
    slots.used[index] = false;
    ++slots.generation[index];
    return TRUE;
}
