// Entry points of a module looked up by name, typed by the caller. A null
// module or a name the module does not export gives null.
#pragma once
#include <windows.h>

template <class F> F LookupProc(HMODULE module, LPCSTR name) {
    if (!module) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}
