// ole32 apartments and object creation, oleaut32 BSTRs.
//
// Each thread has its own apartment state, as on Windows: the first
// CoInitializeEx picks the model and answers S_OK, later calls with the same
// model S_FALSE (each still owing a CoUninitialize), a call with the other
// model RPC_E_CHANGED_MODE (owing nothing). Objects are created only inside
// an initialised apartment.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "com.h"
#include "stand_in.h"

namespace {

struct Apartment {
    int initialisations = 0;
    bool singleThreaded = false;
};
thread_local Apartment tApartment;

struct ComClass {
    CLSID clsid;
    win32::ComClassFactory factory;
};
std::vector<ComClass> &classes() {
    static std::vector<ComClass> table;
    return table;
}

}  // namespace

namespace win32 {

bool registerComClass(REFCLSID clsid, ComClassFactory factory) {
    classes().push_back({clsid, factory});
    return true;
}

std::u16string bstrText(BSTR bstr) { return bstr ? std::u16string(bstr, SysStringLen(bstr)) : std::u16string(); }

BSTR allocBstr(const std::u16string &text) {
    std::u16string copy = text;
    return SysAllocString(copy.c_str());
}

}  // namespace win32

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
    if (reserved) return E_INVALIDARG;
    bool singleThreaded = (coInit & COINIT_APARTMENTTHREADED) != 0;
    Apartment &a = tApartment;
    if (a.initialisations > 0) {
        if (a.singleThreaded != singleThreaded) return RPC_E_CHANGED_MODE;
        ++a.initialisations;
        return S_FALSE;
    }
    a.initialisations = 1;
    a.singleThreaded = singleThreaded;
    return S_OK;
}

void WINAPI CoUninitialize() {
    if (tApartment.initialisations > 0) --tApartment.initialisations;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID *ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (tApartment.initialisations == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    for (const ComClass &c : classes())
        if (IsEqualCLSID(c.clsid, clsid)) return c.factory(riid, ppv);
    return REGDB_E_CLASSNOTREG;
}

// The allocation: a 32-bit byte count, the characters, a terminator.
BSTR WINAPI SysAllocString(const OLECHAR *text) {
    if (!text) return nullptr;
    size_t count = 0;
    while (text[count]) ++count;
    auto *block = static_cast<BYTE *>(std::malloc(sizeof(DWORD) + (count + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    DWORD bytes = static_cast<DWORD>(count * sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof(bytes));
    auto *chars = reinterpret_cast<OLECHAR *>(block + sizeof(DWORD));
    std::memcpy(chars, text, (count + 1) * sizeof(OLECHAR));
    return chars;
}

void WINAPI SysFreeString(BSTR bstr) {
    if (bstr) std::free(reinterpret_cast<BYTE *>(bstr) - sizeof(DWORD));
}

UINT WINAPI SysStringLen(BSTR bstr) {
    if (!bstr) return 0;
    DWORD bytes;
    std::memcpy(&bytes, reinterpret_cast<BYTE *>(bstr) - sizeof(DWORD), sizeof(bytes));
    return bytes / sizeof(OLECHAR);
}

void WINAPI VariantInit(VARIANT *v) {
    if (!v) return;
    std::memset(v, 0, sizeof(*v));
    v->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANT *v) {
    if (!v) return E_INVALIDARG;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}
