// Shared helpers of the stand-in's implementation files.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>

#include "machine.h"

namespace win32 {

inline sim::Machine &machine() { return sim::current(); }
inline std::unique_lock<std::recursive_mutex> lockMachine() { return std::unique_lock<std::recursive_mutex>(machine().mutex); }

// Sets the thread's last error and returns the value given, for one-line
// failure paths: return fail(ERROR_ACCESS_DENIED, FALSE);
template <class T> T fail(DWORD error, T result) {
    SetLastError(error);
    return result;
}

// A caller-visible result for a Win32 function the stand-in does not have.
[[noreturn]] void notImplemented(const char *function);

// The machine's user holds administrator rights in this process's token.
bool callerHasAdminRights();

}  // namespace win32
