// The in-process COM classes of the stand-in: each class's file registers
// how to make its objects, and CoCreateInstance (com.cpp) looks them up.
#pragma once
#include <ole2.h>

namespace win32 {

// Makes a new object of the class and asks it for riid; *ppv is null on
// failure.
using ComClassFactory = HRESULT (*)(REFIID riid, void **ppv);

// Registers a class; returns true so that a file can register from a
// namespace-scope initialiser.
bool registerComClass(REFCLSID clsid, ComClassFactory factory);

// A BSTR's text (empty for a null BSTR).
std::u16string bstrText(BSTR bstr);
// A new BSTR of the text (null when out of memory).
BSTR allocBstr(const std::u16string &text);

}  // namespace win32
