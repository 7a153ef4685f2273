// The smallest C++ DLL that the Windows build's toolchain and link flags
// make (the C++ runtime linked in whole, a function-local static object):
// the yardstick for what loading and unloading any such DLL costs a process.
#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) LONG __cdecl Minimal_Touch() {
    static const std::string text("a function-local static, destroyed at unload");
    return static_cast<LONG>(text.size());
}
