// Host stand-in for <oleauto.h>: BSTR allocation and VARIANT_BOOL.
// Implemented in win32/src/com.cpp.
#pragma once
#include <objbase.h>

// A BSTR points at its characters; the 32-bit byte length before them and
// a terminator after them belong to the allocation.
typedef OLECHAR *BSTR;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

BSTR WINAPI SysAllocString(const OLECHAR *psz);
void WINAPI SysFreeString(BSTR bstrString);
UINT WINAPI SysStringLen(BSTR pbstr);
