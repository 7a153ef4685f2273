/*
 * Manages the Windows WLAN profiles of one interface and reads single values out of their stored
 * XML. The constructor looks the WLAN functions up by name, and each operation tests the pointers
 * it needs before calling. The client handle and interface record are kept as pointers to the
 * manager's own, so they must outlive this object. List-based work goes through ForEachProfile,
 * while the XML questions fetch a profile with GetProfile and pass it to ReadXmlNodeText, which
 * needs COM on the calling thread.
 */
#include "nativewifi/profile_api.h"

#include <msxml.h>
#include <objbase.h>
#include <ole2.h>

#include <cstring>
#include <vector>

#include "nativewifi/proc_lookup.h"
#include "platform/compat.h"

CNativeWiFiProfileApi::CNativeWiFiProfileApi(HANDLE *clientHandle, WLAN_INTERFACE_INFO *interfaceRecord,
                                             HMODULE wlanApi)
    : m_hWlanApi(wlanApi), m_pClientHandle(clientHandle), m_pInterface(interfaceRecord) {
    // A thread already in another apartment refuses; the object works on
    // and owes no CoUninitialize then.
    m_bComInitialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_OK;
    // A name the module does not export leaves its pointer null, which disables just the
    // operations that depend on it.
    m_fnWlanSetProfile = LookupProc<PFN_WlanSetProfile>(m_hWlanApi, "WlanSetProfile");
    m_fnWlanDeleteProfile = LookupProc<PFN_WlanDeleteProfile>(m_hWlanApi, "WlanDeleteProfile");
    m_fnWlanGetProfile = LookupProc<PFN_WlanGetProfile>(m_hWlanApi, "WlanGetProfile");
    m_fnWlanGetProfileList = LookupProc<PFN_WlanGetProfileList>(m_hWlanApi, "WlanGetProfileList");
    m_fnWlanSetProfilePosition = LookupProc<PFN_WlanSetProfilePosition>(m_hWlanApi, "WlanSetProfilePosition");
    m_fnWlanFreeMemory = LookupProc<PFN_WlanFreeMemory>(m_hWlanApi, "WlanFreeMemory");
    m_fnWlanSetProfileCustomUserData =
        LookupProc<PFN_WlanSetProfileCustomUserData>(m_hWlanApi, "WlanSetProfileCustomUserData");
    m_fnWlanGetProfileCustomUserData =
        LookupProc<PFN_WlanGetProfileCustomUserData>(m_hWlanApi, "WlanGetProfileCustomUserData");
}

// COM counts initialisation per thread, so the object has to be destroyed on the thread that
// constructed it.
CNativeWiFiProfileApi::~CNativeWiFiProfileApi() {
    if (m_bComInitialised) CoUninitialize();
    m_bComInitialised = false;
}

// Flags of 0 store an all-user profile, and TRUE lets it replace one of the same name. The WLAN
// reason code is received but not passed on, so a rejected profile shows only as the Win32 error.
DWORD CNativeWiFiProfileApi::SetProfile(LPCWSTR profileXml) {
    if (!m_fnWlanSetProfile) return ERROR_INVALID_PARAMETER;
    DWORD reason = 0;
    return m_fnWlanSetProfile(Client(), InterfaceGuid(), 0, profileXml, nullptr, TRUE, nullptr, &reason);
}

DWORD CNativeWiFiProfileApi::DeleteProfile(LPCWSTR profileName) {
    if (!m_fnWlanDeleteProfile) return ERROR_INVALID_PARAMETER;
    return m_fnWlanDeleteProfile(Client(), InterfaceGuid(), profileName, nullptr);
}

// The capacity is in characters and includes the terminator: 99 characters fit a capacity of 100,
// while 100 give ERROR_INSUFFICIENT_BUFFER. Once the arguments pass, every failure leaves xml as
// an empty string. The free function is required up front because the service allocates the block.
DWORD CNativeWiFiProfileApi::GetProfile(LPCWSTR profileName, LPWSTR xml, DWORD capacity) {
    if (!m_fnWlanGetProfile || !m_fnWlanFreeMemory || !xml || capacity == 0) return ERROR_INVALID_PARAMETER;
    xml[0] = 0;
    LPWSTR stored = nullptr;
    DWORD access = 0;
    DWORD result = m_fnWlanGetProfile(Client(), InterfaceGuid(), profileName, nullptr, &stored, nullptr, &access);
    if (result == ERROR_SUCCESS) {
        if (!stored) {
            result = ERROR_INVALID_DATA;
        } else {
            DWORD length = static_cast<DWORD>(lstrlenW(stored));
            if (length >= capacity) result = ERROR_INSUFFICIENT_BUFFER;
            else std::memcpy(xml, stored, (length + 1) * sizeof(WCHAR));
        }
    }
    // All outcomes of the call meet here, so the service's block is released even when the text
    // did not fit.
    if (stored) m_fnWlanFreeMemory(stored);
    return result;
}

// Positions count from 0, the most preferred place in the interface's list.
DWORD CNativeWiFiProfileApi::SetProfilePosition(LPCWSTR profileName, DWORD position) {
    if (!m_fnWlanSetProfilePosition) return ERROR_INVALID_PARAMETER;
    return m_fnWlanSetProfilePosition(Client(), InterfaceGuid(), profileName, position, nullptr);
}

// Calls visit with each profile name until it returns true. The list is a snapshot allocated by
// the service, so visit may delete profiles during the walk without disturbing it. A failed list
// query looks the same to callers as an empty list.
template <class Visit> void CNativeWiFiProfileApi::ForEachProfile(Visit visit) {
    if (!m_fnWlanGetProfileList || !m_fnWlanFreeMemory) return;
    PWLAN_PROFILE_INFO_LIST list = nullptr;
    DWORD result = m_fnWlanGetProfileList(Client(), InterfaceGuid(), nullptr, &list);
    if (result == ERROR_SUCCESS && list) {
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            // A name that fills the whole field has no terminator: end it
            // in a copy rather than read past the entry.
            WCHAR name[WLAN_MAX_NAME_LENGTH];
            std::memcpy(name, list->ProfileInfo[i].strProfileName, sizeof name);
            name[WLAN_MAX_NAME_LENGTH - 1] = 0;
            if (visit(static_cast<LPCWSTR>(name))) break;
        }
    }
    if (list) m_fnWlanFreeMemory(list);
}

// Returning false keeps the walk going, so one profile that cannot be deleted does not stop the
// rest.
void CNativeWiFiProfileApi::DeleteAllProfiles() {
    ForEachProfile([&](LPCWSTR name) {
        DeleteProfile(name);
        return false;
    });
}

void CNativeWiFiProfileApi::DeleteQuentaProfiles() {
    ForEachProfile([&](LPCWSTR name) {
        if (IsQuentaProfile(name) == 1) DeleteProfile(name);
        return false;
    });
}

// A profile counts as tagged only if its custom user data equals the tag in both size and content.
// The size is compared first so that memcmp cannot read past a shorter block. Any failure answers
// 0, which makes DeleteQuentaProfiles leave that profile alone.
LONG CNativeWiFiProfileApi::IsQuentaProfile(LPCWSTR profileName) {
    if (!m_fnWlanGetProfileCustomUserData || !m_fnWlanFreeMemory) return 0;
    DWORD size = 0;
    PBYTE data = nullptr;
    DWORD result = m_fnWlanGetProfileCustomUserData(Client(), InterfaceGuid(), profileName, nullptr, &size, &data);
    LONG tagged = result == ERROR_SUCCESS && data && size == kQuentaTagSize &&
                  std::memcmp(data, kQuentaTag, kQuentaTagSize) == 0;
    if (data) m_fnWlanFreeMemory(data);
    return tagged;
}

DWORD CNativeWiFiProfileApi::SetQuentaTag(LPCWSTR profileName) {
    if (!m_fnWlanSetProfileCustomUserData) return ERROR_INVALID_PARAMETER;
    BYTE tag[kQuentaTagSize];
    std::memcpy(tag, kQuentaTag, sizeof tag);
    return m_fnWlanSetProfileCustomUserData(Client(), InterfaceGuid(), profileName, kQuentaTagSize, tag, nullptr);
}

namespace {
// The name in the ANSI code page into a zero-filled buffer of
// kProfileApiNameUnits units; false when it is missing or does not fit.
bool WideName(LPCSTR name, WCHAR (&wide)[kProfileApiNameUnits]) {
    // The length of -1 makes the conversion include the terminator, so a name that only fits
    // without it is refused.
    std::memset(wide, 0, sizeof wide);
    if (!name) return false;
    return MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kProfileApiNameUnits) > 0;
}
}  // namespace

LONG CNativeWiFiProfileApi::ProfileExists(LPCSTR profileName) {
    WCHAR wide[kProfileApiNameUnits];
    if (!WideName(profileName, wide)) return 0;
    LONG found = 0;
    // The comparison is exact and case-sensitive. "Home" against "Home2" stops at index 4, where
    // the terminator differs from '2', so a prefix is no match. A match returns true and ends the
    // walk.
    ForEachProfile([&](LPCWSTR name) {
        DWORD i = 0;
        while (i < kProfileApiNameUnits - 1 && name[i] && name[i] == wide[i]) ++i;
        found = name[i] == wide[i] ? 1 : 0;
        return found == 1;
    });
    return found;
}

DWORD CNativeWiFiProfileApi::GetProfileXml(LPCSTR profileName, LPWSTR xml, DWORD capacity) {
    WCHAR wide[kProfileApiNameUnits];
    // A name that cannot be converted is refused before GetProfile runs, so xml is not emptied in
    // that case.
    if (!WideName(profileName, wide)) return ERROR_INVALID_PARAMETER;
    return GetProfile(wide, xml, capacity);
}

// Returns 1 only when the node exists and its whole text fits with the terminator; text that is
// too long is not cut, and out stays empty.
LONG CNativeWiFiProfileApi::ReadXmlNodeText(LPCWSTR xml, LPCWSTR xpath, LPWSTR out, DWORD capacity) {
    if (!xml || !xpath || !out || capacity == 0) return 0;
    out[0] = 0;
    IXMLDOMDocument *document = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void **>(&document))) ||
        !document)
        return 0;
    LONG found = 0;
    BSTR xmlText = SysAllocString(xml);
    BSTR query = SysAllocString(xpath);
    IXMLDOMElement *element = nullptr;
    IXMLDOMNode *node = nullptr;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (xmlText && query) {
        HRESULT hr = document->loadXML(xmlText, &loaded);
        // The chain stops at the first step that yields nothing. Comparing with S_OK matters
        // because selectSingleNode reports no match as S_FALSE, which SUCCEEDED would accept.
        if ((hr == S_OK || loaded == VARIANT_TRUE) && document->get_documentElement(&element) == S_OK && element &&
            element->selectSingleNode(query, &node) == S_OK && node) {
            BSTR text = nullptr;
            if (node->get_text(&text) == S_OK && text) {
                DWORD length = static_cast<DWORD>(lstrlenW(text));
                if (length < capacity) {
                    for (DWORD i = 0; i <= length; ++i) out[i] = text[i];
                    found = 1;
                }
            }
            if (text) SysFreeString(text);
        }
    }
    // Failures above fall through to this point instead of returning, so each interface and string
    // obtained is released once.
    if (node) node->Release();
    if (element) element->Release();
    document->Release();
    if (xmlText) SysFreeString(xmlText);
    if (query) SysFreeString(query);
    return found;
}

namespace {
// The text at xpath of the stored profile; false when either is missing.
bool ReadStoredNode(CNativeWiFiProfileApi &api, LPCWSTR profileName, LPCWSTR xpath, std::vector<WCHAR> &text) {
    // Both buffers start zeroed, so text shorter than the buffer is followed by zeros and callers
    // can compare a fixed number of units.
    std::vector<WCHAR> xml(kProfileApiXmlUnits, 0);
    text.assign(kProfileApiNodeUnits, 0);
    if (api.GetProfile(profileName, xml.data(), kProfileApiXmlUnits) != ERROR_SUCCESS) return false;
    return api.ReadXmlNodeText(xml.data(), xpath, text.data(), kProfileApiNodeUnits) == 1;
}
}  // namespace

// Only the node's presence decides the answer; its text is read and then ignored.
LONG CNativeWiFiProfileApi::HasCcxDiagnostics(LPCWSTR profileName) {
    std::vector<WCHAR> text;
    return ReadStoredNode(*this, profileName, KV_W("/WLANProfile/IHV/connectivity/CCX/Diagnostics"), text) ? 1 : 0;
}

LONG CNativeWiFiProfileApi::HasCcxDiagnostics(LPCSTR profileName) {
    WCHAR wide[kProfileApiNameUnits];
    if (!WideName(profileName, wide)) return 0;
    return HasCcxDiagnostics(static_cast<LPCWSTR>(wide));
}

LONG CNativeWiFiProfileApi::IsIbssProfile(LPCWSTR profileName) {
    std::vector<WCHAR> text;
    if (!ReadStoredNode(*this, profileName, KV_W("/WLANProfile/connectionType"), text)) return 0;
    static const WCHAR kIbss[] = KV_W("IBSS");
    // Five units cover the four letters and the terminator, so "ESS" fails at index 0 and a longer
    // word beginning with "IBSS" fails at index 4.
    for (DWORD i = 0; i < 5; ++i)
        if (text[i] != kIbss[i]) return 0;
    return 1;
}
