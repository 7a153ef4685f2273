// Joining a network described by a profile record: the record becomes a
// WLAN profile document (profile_xml.h), the document is stored under the
// profile's name with the maker tag (profile_api.h), an 802.1X profile gets
// its EAP user credentials, and the service is asked to connect with the
// stored profile. A zero result means only that the service accepted the
// request; the outcome arrives later as a notification.
//
// The manager owns the object; the client handle, the interface record,
// the builder and the profile API object are the manager's and are read at
// every call.
#pragma once
#include <windows.h>
#include <wlanapi.h>

class CWlanProfileXml;
class CNativeWiFiProfileApi;
struct ProfileData;

typedef DWORD(WINAPI *PFN_WlanConnect)(HANDLE, const GUID *, const PWLAN_CONNECTION_PARAMETERS, PVOID);
typedef DWORD(WINAPI *PFN_WlanSetProfileEapXmlUserData)(HANDLE, const GUID *, LPCWSTR, DWORD, LPCWSTR, PVOID);

class CNativeWiFiConnect {
public:
    CNativeWiFiConnect(HANDLE *clientHandle, WLAN_INTERFACE_INFO *interfaceRecord, CWlanProfileXml *profileXml,
                       CNativeWiFiProfileApi *profileApi, HMODULE wlanApi);
    CNativeWiFiConnect(const CNativeWiFiConnect &) = delete;
    CNativeWiFiConnect &operator=(const CNativeWiFiConnect &) = delete;

    // The manager's interface record, again after it bound the interface.
    void AttachInterface(WLAN_INTERFACE_INFO *interfaceRecord) { m_pInterface = interfaceRecord; }

    // Stores *profile as a tagged WLAN profile and connects with it in
    // profile mode. The result of WlanConnect; ERROR_INVALID_PARAMETER when
    // WlanConnect is missing (after the profile was stored), when there is
    // no record or when the record cannot be made into a document (then
    // nothing is stored). The module handles go to the document builder.
    DWORD Connect(ProfileData **profile, LONG adhocJoinOnly, HMODULE *certMgrModule, HMODULE *eapFastModule);

    // One connection request. mode is a WLAN_CONNECTION_MODE: 0 connects
    // with the stored profile of that name, 1 with the document itself, 3
    // discovers the unsecured network of the SSID (hidden 1 probes for it),
    // 2 and anything else the secured one.
    DWORD ExecConnect(LPCWSTR profileName, LPCWSTR profileXml, LONG bssType, DOT11_SSID ssid, LONG mode,
                      LONG hiddenNetwork, LONG adhocJoinOnly);

    void ClearParameters();
    const WLAN_CONNECTION_PARAMETERS &Parameters() const { return m_Parameters; }

private:
    void LoadConnectFunctions();

    HMODULE m_hWlanApi = nullptr;
    PFN_WlanConnect m_fnWlanConnect = nullptr;
    PFN_WlanSetProfileEapXmlUserData m_fnWlanSetProfileEapXmlUserData = nullptr;
    HANDLE *m_pClientHandle = nullptr;
    WLAN_INTERFACE_INFO *m_pInterface = nullptr;
    WLAN_CONNECTION_PARAMETERS m_Parameters{};
    CWlanProfileXml *m_pProfileXml = nullptr;
    CNativeWiFiProfileApi *m_pProfileApi = nullptr;
};
