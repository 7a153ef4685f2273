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

[[noreturn]] void notImplemented(const char *function);

// Reference counting, QueryInterface for IUnknown, IDispatch and the
// interfaces `answers` names, and the IDispatch members that no caller of
// the stand-in's objects uses (they fail loudly). A new object holds one
// reference.
template <class Interface> class DispatchObject : public Interface {
public:
    DispatchObject() = default;
    virtual ~DispatchObject() = default;
    DispatchObject(const DispatchObject &) = delete;
    DispatchObject &operator=(const DispatchObject &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || answers(riid)) {
            *ppv = static_cast<Interface *>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *) override { notImplemented("IDispatch::GetTypeInfoCount"); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override {
        notImplemented("IDispatch::GetTypeInfo");
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
        notImplemented("IDispatch::GetIDsOfNames");
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override {
        notImplemented("IDispatch::Invoke");
    }

protected:
    // The object's own interfaces besides IUnknown and IDispatch.
    virtual bool answers(REFIID riid) const = 0;

private:
    ULONG references_ = 1;
};

}  // namespace win32
