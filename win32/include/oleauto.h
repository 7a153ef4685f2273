// Host stand-in for <oleauto.h>: BSTR allocation, VARIANT_BOOL and the
// string and boolean VARIANTs that document properties take.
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

typedef unsigned short VARTYPE;
enum VARENUM { VT_EMPTY = 0, VT_NULL = 1, VT_I4 = 3, VT_BSTR = 8, VT_BOOL = 11 };

typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        LONGLONG llVal;
    };
} VARIANT, VARIANTARG;

void WINAPI VariantInit(VARIANT *pvarg);
// Frees what the VARIANT owns (a BSTR) and leaves it VT_EMPTY.
HRESULT WINAPI VariantClear(VARIANT *pvarg);
