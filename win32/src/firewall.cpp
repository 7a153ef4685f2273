// The Windows Firewall objects (hnetcfg) over the machine's firewall: the
// manager, its local policy, the current profile, the profile's authorised
// applications and the authorised-application object a caller fills in and
// adds. Methods that nothing calls fail loudly.
#include <string>

#include "com.h"
#include "firewall.h"
#include "stand_in.h"

#include <netfw.h>

namespace {

using sim::Firewall;
using sim::FirewallStep;

[[noreturn]] HRESULT unused(const char *method) { win32::notImplemented(method); }

// Reference counting, QueryInterface and the IDispatch members that no
// caller of these objects uses.
template <class Interface> class Object : public Interface {
public:
    Object(Firewall &firewall, REFIID iid) : firewall_(firewall), iid_(iid) { ++firewall_.liveObjects; }
    virtual ~Object() { --firewall_.liveObjects; }
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, iid_)) {
            *ppv = static_cast<Interface *>(this);
            AddRef();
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
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *) override { return unused("IDispatch::GetTypeInfoCount"); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return unused("IDispatch::GetTypeInfo"); }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
        return unused("IDispatch::GetIDsOfNames");
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        return unused("IDispatch::Invoke");
    }

protected:
    Firewall &firewall_;

private:
    IID iid_;
    ULONG references_ = 1;
};

// Hands out a new object (reference count 1) or the scripted failure.
template <class T, class Interface, class... Args>
HRESULT handOut(Firewall &firewall, FirewallStep step, Interface **out, Args &&...args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    HRESULT hr = firewall.scripted(step);
    if (FAILED(hr)) return hr;
    *out = new T(firewall, std::forward<Args>(args)...);
    return S_OK;
}

HRESULT copyOut(const std::u16string &text, BSTR *out) {
    if (!out) return E_POINTER;
    *out = win32::allocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

const HRESULT kNotInList = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// A program's entry: one the caller fills in and adds (detached), or one
// read from the list, whose changes reach the list.
class AuthorizedApplication : public Object<INetFwAuthorizedApplication> {
public:
    explicit AuthorizedApplication(Firewall &firewall, const sim::FirewallApplication &entry = {}, bool live = false)
        : Object(firewall, IID_INetFwAuthorizedApplication), entry_(entry), live_(live) {}

    const sim::FirewallApplication &entry() const { return entry_; }

    HRESULT STDMETHODCALLTYPE get_Name(BSTR *name) override { return copyOut(entry_.name, name); }
    HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
        auto lock = win32::lockMachine();
        entry_.name = win32::bstrText(name);
        if (auto *stored = listed()) stored->name = entry_.name;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ProcessImageFileName(BSTR *imageFileName) override {
        return copyOut(entry_.imageFileName, imageFileName);
    }
    HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR imageFileName) override {
        if (live_) return E_ACCESSDENIED;  // an entry's program cannot change
        if (!imageFileName || !*imageFileName) return E_INVALIDARG;
        entry_.imageFileName = win32::bstrText(imageFileName);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION *) override { return unused("get_IpVersion"); }
    HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION) override { return unused("put_IpVersion"); }
    HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE *) override { return unused("get_Scope"); }
    HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE) override { return unused("put_Scope"); }
    HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR *) override { return unused("get_RemoteAddresses"); }
    HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return unused("put_RemoteAddresses"); }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL *enabled) override {
        if (!enabled) return E_POINTER;
        *enabled = entry_.enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override {
        auto lock = win32::lockMachine();
        entry_.enabled = enabled != VARIANT_FALSE;
        if (auto *stored = listed()) stored->enabled = entry_.enabled;
        return S_OK;
    }

private:
    sim::FirewallApplication *listed() { return live_ ? firewall_.find(entry_.imageFileName) : nullptr; }

    sim::FirewallApplication entry_;
    bool live_;
};

class AuthorizedApplications : public Object<INetFwAuthorizedApplications> {
public:
    explicit AuthorizedApplications(Firewall &firewall) : Object(firewall, IID_INetFwAuthorizedApplications) {}

    HRESULT STDMETHODCALLTYPE get_Count(LONG *count) override {
        if (!count) return E_POINTER;
        auto lock = win32::lockMachine();
        *count = static_cast<LONG>(firewall_.applications.size());
        return S_OK;
    }
    // Adding a program that is listed replaces its entry.
    HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication *app) override {
        auto *ours = dynamic_cast<AuthorizedApplication *>(app);
        if (!ours) return E_INVALIDARG;
        auto lock = win32::lockMachine();
        HRESULT hr = firewall_.scripted(FirewallStep::Add);
        if (FAILED(hr)) return hr;
        const sim::FirewallApplication &entry = ours->entry();
        if (entry.imageFileName.empty() || entry.name.empty()) return E_INVALIDARG;
        ++firewall_.adds;
        if (auto *stored = firewall_.find(entry.imageFileName)) *stored = entry;
        else firewall_.applications.push_back(entry);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Remove(BSTR imageFileName) override {
        auto lock = win32::lockMachine();
        HRESULT hr = firewall_.scripted(FirewallStep::Remove);
        if (FAILED(hr)) return hr;
        auto *stored = firewall_.find(win32::bstrText(imageFileName));
        if (!stored) return kNotInList;
        ++firewall_.removes;
        firewall_.applications.erase(firewall_.applications.begin() + (stored - firewall_.applications.data()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(BSTR imageFileName, INetFwAuthorizedApplication **app) override {
        if (!app) return E_POINTER;
        *app = nullptr;
        auto lock = win32::lockMachine();
        auto *stored = firewall_.find(win32::bstrText(imageFileName));
        if (!stored) return kNotInList;
        *app = new AuthorizedApplication(firewall_, *stored, true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown **) override { return unused("get__NewEnum"); }
};

class Profile : public Object<INetFwProfile> {
public:
    explicit Profile(Firewall &firewall) : Object(firewall, IID_INetFwProfile) {}

    HRESULT STDMETHODCALLTYPE get_Type(NET_FW_PROFILE_TYPE *type) override {
        if (!type) return E_POINTER;
        *type = NET_FW_PROFILE_STANDARD;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FirewallEnabled(VARIANT_BOOL *enabled) override {
        if (!enabled) return E_POINTER;
        auto lock = win32::lockMachine();
        *enabled = firewall_.enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_FirewallEnabled(VARIANT_BOOL enabled) override {
        auto lock = win32::lockMachine();
        firewall_.enabled = enabled != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ExceptionsNotAllowed(VARIANT_BOOL *) override { return unused("get_ExceptionsNotAllowed"); }
    HRESULT STDMETHODCALLTYPE put_ExceptionsNotAllowed(VARIANT_BOOL) override { return unused("put_ExceptionsNotAllowed"); }
    HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(VARIANT_BOOL *) override { return unused("get_NotificationsDisabled"); }
    HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(VARIANT_BOOL) override { return unused("put_NotificationsDisabled"); }
    HRESULT STDMETHODCALLTYPE get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL *) override {
        return unused("get_UnicastResponsesToMulticastBroadcastDisabled");
    }
    HRESULT STDMETHODCALLTYPE put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override {
        return unused("put_UnicastResponsesToMulticastBroadcastDisabled");
    }
    HRESULT STDMETHODCALLTYPE get_RemoteAdminSettings(INetFwRemoteAdminSettings **) override {
        return unused("get_RemoteAdminSettings");
    }
    HRESULT STDMETHODCALLTYPE get_IcmpSettings(INetFwIcmpSettings **) override { return unused("get_IcmpSettings"); }
    HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts **) override { return unused("get_GloballyOpenPorts"); }
    HRESULT STDMETHODCALLTYPE get_Services(INetFwServices **) override { return unused("get_Services"); }
    HRESULT STDMETHODCALLTYPE get_AuthorizedApplications(INetFwAuthorizedApplications **apps) override {
        return handOut<AuthorizedApplications>(firewall_, FirewallStep::AuthorizedApplications, apps);
    }
};

class Policy : public Object<INetFwPolicy> {
public:
    explicit Policy(Firewall &firewall) : Object(firewall, IID_INetFwPolicy) {}
    HRESULT STDMETHODCALLTYPE get_CurrentProfile(INetFwProfile **profile) override {
        return handOut<Profile>(firewall_, FirewallStep::CurrentProfile, profile);
    }
    HRESULT STDMETHODCALLTYPE GetProfileByType(NET_FW_PROFILE_TYPE, INetFwProfile **) override {
        return unused("INetFwPolicy::GetProfileByType");
    }
};

class Manager : public Object<INetFwMgr> {
public:
    explicit Manager(Firewall &firewall) : Object(firewall, IID_INetFwMgr) {}
    HRESULT STDMETHODCALLTYPE get_LocalPolicy(INetFwPolicy **policy) override {
        return handOut<Policy>(firewall_, FirewallStep::LocalPolicy, policy);
    }
    HRESULT STDMETHODCALLTYPE get_CurrentProfileType(NET_FW_PROFILE_TYPE *) override {
        return unused("INetFwMgr::get_CurrentProfileType");
    }
    HRESULT STDMETHODCALLTYPE RestoreDefaults() override { return unused("INetFwMgr::RestoreDefaults"); }
    HRESULT STDMETHODCALLTYPE IsPortAllowed(BSTR, NET_FW_IP_VERSION, LONG, BSTR, NET_FW_IP_PROTOCOL, VARIANT *,
                                            VARIANT *) override {
        return unused("INetFwMgr::IsPortAllowed");
    }
    HRESULT STDMETHODCALLTYPE IsIcmpTypeAllowed(NET_FW_IP_VERSION, BSTR, BYTE, VARIANT *, VARIANT *) override {
        return unused("INetFwMgr::IsIcmpTypeAllowed");
    }
};

// The class factories: a new object asked for the caller's interface.
template <class T> HRESULT create(FirewallStep step, REFIID riid, void **ppv) {
    Firewall &firewall = win32::machine().firewall;
    if (!firewall.installed) return REGDB_E_CLASSNOTREG;
    HRESULT hr = firewall.scripted(step);
    if (FAILED(hr)) return hr;
    T *object = new T(firewall);
    hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

HRESULT createManager(REFIID riid, void **ppv) { return create<Manager>(FirewallStep::CreateManager, riid, ppv); }
HRESULT createApplication(REFIID riid, void **ppv) {
    return create<AuthorizedApplication>(FirewallStep::CreateApplication, riid, ppv);
}

[[maybe_unused]] const bool kRegistered = win32::registerComClass(CLSID_NetFwMgr, createManager) &&
                         win32::registerComClass(CLSID_NetFwAuthorizedApplication, createApplication);

}  // namespace
