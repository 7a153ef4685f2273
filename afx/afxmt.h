// Locks and thread-local data of the library, over the Win32 interface that
// every Windows the library serves has (critical sections, TLS slots).
#pragma once
#include <windows.h>

// A critical section, entered again by the thread that holds it.
class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() { DeleteCriticalSection(&m_sect); }
    CCriticalSection(const CCriticalSection &) = delete;
    CCriticalSection &operator=(const CCriticalSection &) = delete;

    void Lock() { EnterCriticalSection(&m_sect); }
    void Unlock() { LeaveCriticalSection(&m_sect); }

private:
    CRITICAL_SECTION m_sect;
};

// Holds a critical section for its scope.
class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection &section) : m_section(section) { m_section.Lock(); }
    ~CSingleLock() { m_section.Unlock(); }
    CSingleLock(const CSingleLock &) = delete;
    CSingleLock &operator=(const CSingleLock &) = delete;

private:
    CCriticalSection &m_section;
};

// One pointer per thread in a TLS slot of its own, taken when the object is
// built and given back when it goes (for a static object: when the module
// unloads). Without a slot every thread reads null and a store is dropped.
// Reading leaves the thread's last error as it was.
template <class T> class CThreadLocalPointer {
public:
    CThreadLocalPointer() : m_slot(TlsAlloc()) {}
    ~CThreadLocalPointer() {
        if (m_slot != TLS_OUT_OF_INDEXES) TlsFree(m_slot);
    }
    CThreadLocalPointer(const CThreadLocalPointer &) = delete;
    CThreadLocalPointer &operator=(const CThreadLocalPointer &) = delete;

    T *Get() const {
        if (m_slot == TLS_OUT_OF_INDEXES) return nullptr;
        DWORD error = GetLastError();
        T *value = static_cast<T *>(TlsGetValue(m_slot));
        SetLastError(error);
        return value;
    }
    void Set(T *value) {
        if (m_slot != TLS_OUT_OF_INDEXES) TlsSetValue(m_slot, value);
    }

private:
    DWORD m_slot;
};
