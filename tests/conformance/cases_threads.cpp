// Critical sections and thread-local storage as the library's locks and
// per-thread data use them: the owning thread enters again, another thread
// is kept out until the last leave; a fresh TLS slot reads null in every
// thread and the read clears the last error; a slot freed and taken again
// reads null, whatever the old one held.
#include <windows.h>

#include "check.h"
#include "fixture.h"

namespace {

// Runs fn(arg) on a thread of its own and returns what it returned.
DWORD onOtherThread(LPTHREAD_START_ROUTINE fn, LPVOID arg) {
    HANDLE thread = CreateThread(nullptr, 0, fn, arg, 0, nullptr);
    if (!thread) return 0xFFFFFFFFu;
    DWORD code = 0xFFFFFFFEu;
    if (WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0) GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

DWORD WINAPI tryEnterAndLeave(LPVOID arg) {
    auto *section = static_cast<CRITICAL_SECTION *>(arg);
    if (!TryEnterCriticalSection(section)) return 0;
    LeaveCriticalSection(section);
    return 1;
}

DWORD WINAPI readSlot(LPVOID arg) {
    DWORD slot = *static_cast<DWORD *>(arg);
    SetLastError(ERROR_FILE_NOT_FOUND);
    LPVOID value = TlsGetValue(slot);
    if (GetLastError() != ERROR_SUCCESS) return 2;
    return value ? 1 : 0;
}

}  // namespace

KV_CASE(critical_section_owner_enters_again) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    CHECK(TryEnterCriticalSection(&section));
    CHECK_EQ(onOtherThread(tryEnterAndLeave, &section), 0u);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // Still held once: the other thread stays out until the last leave.
    CHECK_EQ(onOtherThread(tryEnterAndLeave, &section), 0u);
    LeaveCriticalSection(&section);
    CHECK_EQ(onOtherThread(tryEnterAndLeave, &section), 1u);
    DeleteCriticalSection(&section);
}

KV_CASE(tls_fresh_slot_reads_null_and_clears_error) {
    DWORD slot = TlsAlloc();
    REQUIRE(slot != TLS_OUT_OF_INDEXES);
    SetLastError(ERROR_FILE_NOT_FOUND);
    CHECK(TlsGetValue(slot) == nullptr);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    int mine = 0;
    CHECK(TlsSetValue(slot, &mine));
    SetLastError(ERROR_FILE_NOT_FOUND);
    CHECK(TlsGetValue(slot) == &mine);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The value is this thread's alone.
    CHECK_EQ(onOtherThread(readSlot, &slot), 0u);
    CHECK(TlsFree(slot));
}

KV_CASE(tls_slot_taken_again_reads_null) {
    int mine = 0;
    DWORD first = TlsAlloc();
    REQUIRE(first != TLS_OUT_OF_INDEXES);
    CHECK(TlsSetValue(first, &mine));
    CHECK(TlsFree(first));
    DWORD again = TlsAlloc();
    REQUIRE(again != TLS_OUT_OF_INDEXES);
    // Windows hands the lowest free slot out again: the one just freed.
    CHECK_EQ(again, first);
    SetLastError(ERROR_FILE_NOT_FOUND);
    CHECK(TlsGetValue(again) == nullptr);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK(TlsFree(again));
}

KV_CASE(tls_index_out_of_range) {
    SetLastError(ERROR_SUCCESS);
    CHECK(TlsGetValue(TLS_OUT_OF_INDEXES) == nullptr);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(ERROR_SUCCESS);
    CHECK(!TlsSetValue(TLS_OUT_OF_INDEXES, nullptr));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
