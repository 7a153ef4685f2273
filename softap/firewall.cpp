// The firewall entry of a program, through INetFwMgr's local policy.
// The firewall's identifiers are defined here, where they are used.
#include <windows.h>
#include <ole2.h>
#include <initguid.h>
#include <netfw.h>

#include "softap/firewall.h"

#include "platform/debug_log.h"

namespace {

// An ANSI text as a BSTR; null when it is longer than the firewall takes,
// cannot be converted or memory runs out.
BSTR AnsiToBstr(LPCSTR text) {
    if (!text) return nullptr;
    WCHAR wide[kFirewallTextMax + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kFirewallTextMax + 1) == 0) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[QC][TELMORA] text does not fit the firewall entry\n");
        return nullptr;
    }
    return SysAllocString(wide);
}

template <class T> void ReleaseInterface(T *&p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

HRESULT WindowsFirewallInitialize(INetFwProfile **profile) {
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[QC][TELMORA] MS80211::WindowsFirewallInitialize\n");
    if (!profile) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[QC][TELMORA] fwProfile == NULL!!!\n");
        return 1;
    }
    *profile = nullptr;
    INetFwMgr *manager = nullptr;
    INetFwPolicy *policy = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_NetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr,
                                  reinterpret_cast<void **>(&manager));
    if (FAILED(hr)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[QC][TELMORA] CoCreateInstance failed: 0x%08lx\n",
                        static_cast<unsigned long>(hr));
    } else if (FAILED(hr = manager->get_LocalPolicy(&policy))) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[QC][TELMORA] get_LocalPolicy failed: 0x%08lx\n",
                        static_cast<unsigned long>(hr));
    } else if (FAILED(hr = policy->get_CurrentProfile(profile))) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[QC][TELMORA] get_CurrentProfile failed: 0x%08lx\n",
                        static_cast<unsigned long>(hr));
        *profile = nullptr;
    }
    ReleaseInterface(policy);
    ReleaseInterface(manager);
    return hr;
}

void WindowsFirewallCleanup(INetFwProfile *profile) {
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[QC][TELMORA] MS80211::WindowsFirewallCleanup\n");
    ReleaseInterface(profile);
}

HRESULT WindowsFirewallQueryApp(INetFwProfile *profile, LPCSTR path, BOOL *enabled) {
    if (!profile || !enabled) return E_POINTER;
    *enabled = FALSE;
    INetFwAuthorizedApplications *apps = nullptr;
    HRESULT hr = profile->get_AuthorizedApplications(&apps);
    if (FAILED(hr)) return hr;
    BSTR image = AnsiToBstr(path);
    if (!image) {
        ReleaseInterface(apps);
        return E_OUTOFMEMORY;
    }
    INetFwAuthorizedApplication *app = nullptr;
    // Not listed is an answer, not a failure.
    if (SUCCEEDED(apps->Item(image, &app)) && app) {
        VARIANT_BOOL on = VARIANT_FALSE;
        hr = app->get_Enabled(&on);
        if (SUCCEEDED(hr) && on != VARIANT_FALSE) *enabled = TRUE;
    } else {
        hr = S_OK;
    }
    ReleaseInterface(app);
    SysFreeString(image);
    ReleaseInterface(apps);
    return hr;
}

HRESULT WindowsFirewallChangeApp(BOOL add, INetFwProfile *profile, LPCSTR path, LPCSTR name) {
    BOOL authorised = FALSE;
    HRESULT hr = WindowsFirewallQueryApp(profile, path, &authorised);
    if (FAILED(hr)) return hr;
    INetFwAuthorizedApplications *apps = nullptr;
    hr = profile->get_AuthorizedApplications(&apps);
    if (FAILED(hr)) return hr;
    INetFwAuthorizedApplication *app = nullptr;
    hr = CoCreateInstance(CLSID_NetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                          IID_INetFwAuthorizedApplication, reinterpret_cast<void **>(&app));
    if (FAILED(hr)) {
        ReleaseInterface(apps);
        return hr;
    }
    BSTR image = AnsiToBstr(path);
    BSTR display = nullptr;
    if (!image) {
        hr = E_OUTOFMEMORY;
    } else if (add) {
        if (!authorised) {
            // An empty name is refused before anything reaches the list.
            display = (name && *name) ? AnsiToBstr(name) : nullptr;
            if (!display) hr = E_OUTOFMEMORY;
            else if (SUCCEEDED(hr = app->put_ProcessImageFileName(image)) && SUCCEEDED(hr = app->put_Name(display)))
                hr = apps->Add(app);
        }
    } else if (authorised) {
        hr = apps->Remove(image);
    }
    SysFreeString(display);
    SysFreeString(image);
    ReleaseInterface(app);
    ReleaseInterface(apps);
    return hr;
}

HRESULT ChangeFirewallEntry(BOOL add, LPCSTR path, LPCSTR name) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HRESULT hr = init;
    INetFwProfile *profile = nullptr;
    // A thread already in the other apartment model still gets its entry.
    if (SUCCEEDED(init) || init == RPC_E_CHANGED_MODE) {
        hr = WindowsFirewallInitialize(&profile);
        if (SUCCEEDED(hr)) hr = WindowsFirewallChangeApp(add, profile, path, name);
    }
    WindowsFirewallCleanup(profile);
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

LONG SetFirewallRequest(LPCSTR path, LPCSTR name) {
    ChangeFirewallEntry(TRUE, path, name);
    return 1;
}
