#include "nativewifi/wlan_connect.h"

#include <cstring>
#include <vector>

#include "nativewifi/proc_lookup.h"
#include "nativewifi/profile_api.h"
#include "nativewifi/profile_data.h"
#include "nativewifi/profile_xml.h"
#include "platform/compat.h"
#include "platform/debug_log.h"
#include "platform/secure_wipe.h"

CNativeWiFiConnect::CNativeWiFiConnect(HANDLE *clientHandle, WLAN_INTERFACE_INFO *interfaceRecord,
                                       CWlanProfileXml *profileXml, CNativeWiFiProfileApi *profileApi,
                                       HMODULE wlanApi)
    : m_hWlanApi(wlanApi), m_pClientHandle(clientHandle), m_pInterface(interfaceRecord),
      m_pProfileXml(profileXml), m_pProfileApi(profileApi) {
    LoadConnectFunctions();
}

void CNativeWiFiConnect::LoadConnectFunctions() {
    m_fnWlanConnect = nullptr;
    m_fnWlanSetProfileEapXmlUserData = nullptr;
    if (!m_hWlanApi) return;
    m_fnWlanConnect = LookupProc<PFN_WlanConnect>(m_hWlanApi, "WlanConnect");
    m_fnWlanSetProfileEapXmlUserData =
        LookupProc<PFN_WlanSetProfileEapXmlUserData>(m_hWlanApi, "WlanSetProfileEapXmlUserData");
}

void CNativeWiFiConnect::ClearParameters() { std::memset(&m_Parameters, 0, sizeof m_Parameters); }

DWORD CNativeWiFiConnect::Connect(ProfileData **profile, LONG adhocJoinOnly, HMODULE *certMgrModule,
                                  HMODULE *eapFastModule) {
    if (!profile || !*profile || !m_pProfileXml) {
        DebugPrint("[KORVAN] CNativeWiFiConnect::Connect : no profile record or no profile builder\n");
        return ERROR_INVALID_PARAMETER;
    }
    const ProfileData &record = **profile;
    LONG bssType = kDot11BssTypeInfrastructure;
    // The documents carry the profile's keys and credentials: they live on
    // the heap only for this call and are wiped before they go.
    std::vector<WCHAR> name(kWlanProfileNameUnits, 0), document(kWlanProfileXmlUnits, 0),
        userXml(kWlanUserXmlUnits, 0);
    auto wipe = [&] {
        WipeSecret(document.data(), static_cast<DWORD>(document.size() * sizeof(WCHAR)));
        WipeSecret(userXml.data(), static_cast<DWORD>(userXml.size() * sizeof(WCHAR)));
    };
    if (!m_pProfileXml->BuildProfileXml(name.data(), &record, &bssType, document.data(), userXml.data(),
                                        certMgrModule, eapFastModule)) {
        // Storing the empty texts would only fail at the service; leave any
        // profile of the network as it is.
        DebugPrint("[KORVAN] CNativeWiFiConnect::Connect : the profile record cannot be made into a profile\n");
        wipe();
        return ERROR_INVALID_PARAMETER;
    }
    if (m_pProfileApi) {
        m_pProfileApi->DeleteProfile(name.data());
        m_pProfileApi->SetProfile(document.data());
        m_pProfileApi->SetQuentaTag(name.data());
    }
    if (record.Use8021X != 0 && record.UseSmartCard == 0 && userXml[0] != 0 && m_fnWlanSetProfileEapXmlUserData)
        m_fnWlanSetProfileEapXmlUserData(m_pClientHandle ? *m_pClientHandle : nullptr,
                                         m_pInterface ? &m_pInterface->InterfaceGuid : nullptr, name.data(), 0,
                                         userXml.data(), nullptr);
    DOT11_SSID ssid{};
    ssid.uSSIDLength = record.SSIDLength < DOT11_SSID_MAX_LENGTH ? record.SSIDLength : DOT11_SSID_MAX_LENGTH;
    std::memcpy(ssid.ucSSID, record.SSID, ssid.uSSIDLength);
    DWORD result = ExecConnect(name.data(), document.data(), bssType, ssid, wlan_connection_mode_profile, 0,
                               adhocJoinOnly);
    wipe();
    return result;
}

DWORD CNativeWiFiConnect::ExecConnect(LPCWSTR profileName, LPCWSTR profileXml, LONG bssType, DOT11_SSID ssid,
                                      LONG mode, LONG hiddenNetwork, LONG adhocJoinOnly) {
    if (!m_fnWlanConnect) {
        DebugPrint("[KORVAN] CNativeWiFiConnect::ExecConnect : ERROR_INVALID_PARAMETER ( NULL == fnWlanConnect");
        return ERROR_INVALID_PARAMETER;
    }
    static const WCHAR kEmpty[] = KV_W("");
    ClearParameters();
    m_Parameters.dot11BssType = static_cast<DOT11_BSS_TYPE>(bssType);
    m_Parameters.dwFlags = adhocJoinOnly != 0 ? WLAN_CONNECTION_ADHOC_JOIN_ONLY : 0;
    m_Parameters.pDesiredBssidList = nullptr;
    // The SSID copy lives until the request is made.
    DOT11_SSID ssidCopy{};
    ssidCopy.uSSIDLength = ssid.uSSIDLength < DOT11_SSID_MAX_LENGTH ? ssid.uSSIDLength : DOT11_SSID_MAX_LENGTH;
    std::memcpy(ssidCopy.ucSSID, ssid.ucSSID, ssidCopy.uSSIDLength);
    switch (mode) {
    case wlan_connection_mode_profile:
        m_Parameters.wlanConnectionMode = wlan_connection_mode_profile;
        m_Parameters.strProfile = profileName;
        DebugPrint("[KORVAN] CNativeWiFiConnect::ExecConnect : connMode = wlan_connection_mode_profile");
        break;
    case wlan_connection_mode_temporary_profile:
        m_Parameters.wlanConnectionMode = wlan_connection_mode_temporary_profile;
        m_Parameters.strProfile = profileXml;
        DebugPrint("[KORVAN] CNativeWiFiConnect::ExecConnect : connMode = wlan_connection_mode_temporary_profile");
        break;
    case wlan_connection_mode_discovery_unsecure:
        m_Parameters.wlanConnectionMode = wlan_connection_mode_discovery_unsecure;
        m_Parameters.strProfile = kEmpty;
        m_Parameters.pDot11Ssid = &ssidCopy;
        if (hiddenNetwork == 1) m_Parameters.dwFlags = WLAN_CONNECTION_HIDDEN_NETWORK;
        DebugPrint("[KORVAN] CNativeWiFiConnect::ExecConnect : connMode = wlan_connection_mode_discovery_unsecure");
        break;
    default:
        m_Parameters.wlanConnectionMode = wlan_connection_mode_discovery_secure;
        m_Parameters.strProfile = kEmpty;
        m_Parameters.pDot11Ssid = &ssidCopy;
        DebugPrint("[KORVAN] CNativeWiFiConnect::ExecConnect : connMode = wlan_connection_mode_discovery_secure");
        break;
    }
    DWORD result = m_fnWlanConnect(m_pClientHandle ? *m_pClientHandle : nullptr,
                                   m_pInterface ? &m_pInterface->InterfaceGuid : nullptr, &m_Parameters, nullptr);
    DebugPrint("[KORVAN] CNativeWiFiConnect::ExecConnect : fnWlanConnect return %d", result);
    // The texts and the SSID copy belong to this call, not to the object.
    m_Parameters.strProfile = nullptr;
    m_Parameters.pDot11Ssid = nullptr;
    return result;
}
