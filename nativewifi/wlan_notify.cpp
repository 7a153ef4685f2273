#include "nativewifi/wlan_notify.h"

#include <cstddef>
#include <cstring>

#include "platform/debug_log.h"

namespace {

// Notification codes, as wlanapi publishes them.
constexpr DWORD kAcmBssTypeChange = 5;
constexpr DWORD kAcmPowerSettingChange = 6;
constexpr DWORD kAcmScanFail = 8;
constexpr DWORD kAcmConnectionStart = 9;
constexpr DWORD kAcmConnectionComplete = 10;
constexpr DWORD kAcmConnectionAttemptFail = 11;
constexpr DWORD kAcmInterfaceArrival = 13;
constexpr DWORD kAcmInterfaceRemoval = 14;
constexpr DWORD kAcmDisconnecting = 20;
constexpr DWORD kAcmDisconnected = 21;
constexpr DWORD kMsmRadioStateChange = 7;

// Indexed by code; null where a code is not logged.
const char *const kAcmNames[] = {
    nullptr,
    "wlan_notification_acm_autoconf_enabled",
    "wlan_notification_acm_autoconf_disabled",
    "wlan_notification_acm_background_scan_enabled",
    "wlan_notification_acm_background_scan_disabled",
    "wlan_notification_acm_bss_type_change",
    "wlan_notification_acm_power_setting_change",
    nullptr,  // scan complete
    "wlan_notification_acm_scan_fail",
    "wlan_notification_acm_connection_start",
    "wlan_notification_acm_connection_complete",
    "wlan_notification_acm_connection_attempt_fail",
    "wlan_notification_acm_filter_list_change",
    "wlan_notification_acm_interface_arrival",
    "wlan_notification_acm_interface_removal",
    "wlan_notification_acm_profile_change",
    "wlan_notification_acm_profile_name_change",
    "wlan_notification_acm_profiles_exhausted",
    "wlan_notification_acm_network_not_available",
    "wlan_notification_acm_network_available",
    "wlan_notification_acm_disconnecting",
    "wlan_notification_acm_disconnected",
};
const char *const kMsmNames[] = {
    "wlan_notification_msm_start",
    "wlan_notification_msm_associating",
    "wlan_notification_msm_associated",
    "wlan_notification_msm_authenticating",
    "wlan_notification_msm_connected",
    "wlan_notification_msm_roaming_start",
    "wlan_notification_msm_roaming_end",
    "wlan_notification_msm_radio_state_change",
    nullptr,  // signal quality change
    "wlan_notification_msm_disassociating",
    "wlan_notification_msm_disconnected",
    "wlan_notification_msm_peer_join",
    "wlan_notification_msm_peer_leave",
};

template <size_t N> const char *NameOf(const char *const (&names)[N], DWORD code) {
    return code < N ? names[code] : nullptr;
}

const char *BssTypeText(DWORD type) {
    switch (type) {
    case 1: return "dot11_BSS_type_infrastructure\n";
    case 2: return "dot11_BSS_type_independent\n";
    case 3: return "dot11_BSS_type_any\n";
    default: return "unknown\n";
    }
}

const char *PowerSettingText(DWORD setting) {
    static const char *const texts[] = {"wlan_power_setting_no_saving\n", "wlan_power_setting_low_saving\n",
                                        "wlan_power_setting_medium_saving\n", "wlan_power_setting_maximum_saving\n",
                                        "wlan_power_setting_invalid\n"};
    return setting < 5 ? texts[setting] : "unknown\n";
}

const char *ConnectionModeText(DWORD mode) {
    static const char *const texts[] = {"wlan_connection_mode_profile\n",
                                        "wlan_connection_mode_temporary_profile\n",
                                        "wlan_connection_mode_discovery_secure\n",
                                        "wlan_connection_mode_discovery_unsecure\n",
                                        "wlan_connection_mode_auto\n",
                                        "wlan_connection_mode_invalid\n"};
    return mode < 6 ? texts[mode] : "unknown\n";
}

// The notification's data as a T, or null when the service sent less than
// the fields read: a short block is never read past its end.
template <class T> const T *DataAs(const WLAN_NOTIFICATION_DATA &data, size_t needed = sizeof(T)) {
    return data.pData && data.dwDataSize >= needed ? static_cast<const T *>(data.pData) : nullptr;
}

bool ReadDword(const WLAN_NOTIFICATION_DATA &data, DWORD *value) {
    const DWORD *p = DataAs<DWORD>(data);
    if (p) std::memcpy(value, p, sizeof *value);
    return p != nullptr;
}

// The connection fields that both connection and MSM data carry.
void LogConnectionFields(DWORD mode, const DOT11_SSID &ssid, DWORD bssType, BOOL securityEnabled) {
    DebugPrint("NativeWiFi callback : Connection mode is %s", ConnectionModeText(mode));
    char text[DOT11_SSID_MAX_LENGTH + 1] = {};
    std::memcpy(text, ssid.ucSSID, DOT11_SSID_MAX_LENGTH);
    DebugPrint("NativeWiFi callback : SSID is %s\n", text);
    DebugPrint("NativeWiFi callback : BSS type is %s", BssTypeText(bssType));
    DebugPrint("NativeWiFi callback : Security is %s", securityEnabled == 1 ? "TRUE\n" : "FALSE\n");
}

// The connection data up to its reason code: the fields that are read.
constexpr size_t kConnectionDataRead =
    offsetof(WLAN_CONNECTION_NOTIFICATION_DATA, wlanReasonCode) + sizeof(WLAN_REASON_CODE);

}  // namespace

CNativeWiFiNotify::CNativeWiFiNotify(CNativeWiFiMgr *manager, HANDLE *clientHandle,
                                     const WLAN_INTERFACE_INFO *interfaceRecord, HWND notifyWindow, HMODULE wlanApi)
    : m_pManager(manager), m_hWlanApi(wlanApi), m_phClient(clientHandle), m_pInterface(interfaceRecord),
      m_hNotifyWindow(notifyWindow) {
    if (interfaceRecord) m_InterfaceGuid = interfaceRecord->InterfaceGuid;
    LoadNotifyFunctions();
    RegisterNotifications();
}

CNativeWiFiNotify::~CNativeWiFiNotify() { Unregister(); }

bool CNativeWiFiNotify::Unregister() {
    if (!m_fnWlanRegisterNotification || !m_bRegistered) return true;
    HANDLE client = m_phClient ? *m_phClient : nullptr;
    DWORD result = m_fnWlanRegisterNotification(client, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, this, nullptr,
                                                nullptr);
    if (result == ERROR_SUCCESS) {
        DebugPrint("UnRegister notification call back Successfully!\n");
        m_bRegistered = false;
    } else {
        DebugPrint("UnRegister notification call back Failed!\n");
    }
    return !m_bRegistered;
}

void CNativeWiFiNotify::RegistrationEnded() { m_bRegistered = false; }

void CNativeWiFiNotify::LoadNotifyFunctions() {
    m_fnWlanRegisterNotification = nullptr;
    m_fnWlanReasonCodeToString = nullptr;
    if (!m_hWlanApi) return;
    m_fnWlanRegisterNotification = reinterpret_cast<PFN_WlanRegisterNotification>(
        reinterpret_cast<void *>(GetProcAddress(m_hWlanApi, "WlanRegisterNotification")));
    m_fnWlanReasonCodeToString = reinterpret_cast<PFN_WlanReasonCodeToString>(
        reinterpret_cast<void *>(GetProcAddress(m_hWlanApi, "WlanReasonCodeToString")));
}

void CNativeWiFiNotify::AttachInterface(const WLAN_INTERFACE_INFO *interfaceRecord) {
    m_pInterface = interfaceRecord;
    CSingleLock lock(m_guidLock);
    m_InterfaceGuid = interfaceRecord ? interfaceRecord->InterfaceGuid : GUID{};
}

void CNativeWiFiNotify::RegisterNotifications() {
    if (!m_fnWlanRegisterNotification) return;
    HANDLE client = m_phClient ? *m_phClient : nullptr;
    if (m_fnWlanRegisterNotification(client, kNotifySources, TRUE, &CNativeWiFiNotify::NotificationCallback, this,
                                     nullptr, nullptr) == ERROR_SUCCESS)
        m_bRegistered = true;
}

VOID WINAPI CNativeWiFiNotify::NotificationCallback(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    if (!context) return;
    static_cast<CNativeWiFiNotify *>(context)->HandleNotification(data, context);
}

bool CNativeWiFiNotify::OnInterface(const GUID &guid) const {
    CSingleLock lock(m_guidLock);
    return std::memcmp(&guid, &m_InterfaceGuid, sizeof guid) == 0;
}

void CNativeWiFiNotify::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    // Without a live window there is nobody to tell; a post with a null
    // handle would land in the queue of the service's own thread.
    if (IsWindow(m_hNotifyWindow)) PostMessageA(m_hNotifyWindow, message, wParam, lParam);
}

void CNativeWiFiNotify::HandleNotification(const WLAN_NOTIFICATION_DATA *data, const void *context) {
    if (!data || context != this) return;
    switch (data->NotificationSource) {
    case WLAN_NOTIFICATION_SOURCE_ACM: HandleAcm(*data); break;
    case WLAN_NOTIFICATION_SOURCE_MSM: HandleMsm(*data); break;
    case WLAN_NOTIFICATION_SOURCE_IHV: {
        DWORD words[2] = {};
        if (!data->pData || data->dwDataSize < sizeof words[0]) break;
        std::memcpy(words, data->pData, data->dwDataSize < sizeof words ? sizeof words[0] : sizeof words);
        HandleIhvNotification(words[0], words[1]);
        break;
    }
    default: break;
    }
}

void CNativeWiFiNotify::HandleAcm(const WLAN_NOTIFICATION_DATA &data) {
    DWORD code = data.NotificationCode;
    const char *name = NameOf(kAcmNames, code);
    if (!name) return;
    bool anyInterface = code == kAcmInterfaceArrival || code == kAcmInterfaceRemoval;
    if (!anyInterface && !OnInterface(data.InterfaceGuid)) return;
    DWORD value = 0;
    switch (code) {
    case kAcmBssTypeChange:
        DebugPrint("NativeWiFi callback : %s\n", name);
        if (ReadDword(data, &value)) DebugPrint("NativeWiFi callback : BSS Type is %s", BssTypeText(value));
        break;
    case kAcmPowerSettingChange:
        DebugPrint("NativeWiFi callback : %s\n", name);
        if (ReadDword(data, &value)) DebugPrint("NativeWiFi callback : Power setting is %s", PowerSettingText(value));
        break;
    case kAcmScanFail:
        Post(WM_USER + 1, 0, 0);
        DebugPrint("NativeWiFi callback : %s\n", name);
        if (ReadDword(data, &value)) LogReasonCode(value);
        break;
    case kAcmConnectionComplete: {
        const auto *connection = DataAs<WLAN_CONNECTION_NOTIFICATION_DATA>(data, kConnectionDataRead);
        DebugPrint("NativeWiFi callback : %s, ConnData Reason Code = 0x%X\n", name,
                   connection ? connection->wlanReasonCode : 0);
        LogConnectionData(data);
        break;
    }
    case kAcmConnectionStart:
    case kAcmConnectionAttemptFail:
    case kAcmDisconnecting:
    case kAcmDisconnected:
        DebugPrint("NativeWiFi callback : %s\n", name);
        LogConnectionData(data);
        break;
    default: DebugPrint("NativeWiFi callback : %s\n", name); break;
    }
}

void CNativeWiFiNotify::HandleMsm(const WLAN_NOTIFICATION_DATA &data) {
    DWORD code = data.NotificationCode;
    const char *name = NameOf(kMsmNames, code);
    if (!name || !OnInterface(data.InterfaceGuid)) return;
    if (code == kMsmRadioStateChange) {
        if (const auto *radio = DataAs<WLAN_PHY_RADIO_STATE>(data)) {
            // Only the software switch is the user's to report; the hardware
            // switch is the caller's own business.
            if (radio->dot11SoftwareRadioState == dot11_radio_state_on) {
                Post(WM_USER + 2, 0, 0);
                DebugPrint("NativeWiFi callback : Radio state is ON\n");
            } else if (radio->dot11SoftwareRadioState == dot11_radio_state_off) {
                Post(WM_USER + 3, 0, 0);
                DebugPrint("NativeWiFi callback : Radio state is OFF\n");
            }
        }
        DebugPrint("NativeWiFi callback : %s\n", name);
        return;
    }
    DebugPrint("NativeWiFi callback : %s\n", name);
    LogMsmData(data);
}

DWORD CNativeWiFiNotify::HandleIhvNotification(DWORD code, DWORD) {
    if (code == 0x80000001) Post(WM_USER + 4, 0, 0);
    else if (code == 0x80000000) Post(WM_USER + 4, 0, 1);
    else if (code == 0x80000004) Post(WM_USER + 5, 0, 0);
    else if ((code >= 1 && code <= 33) || (code >= 0x80000005 && code <= 0x80000010)) Post(WM_USER + 6, code, 0);
    else if (code == 0x80000003) Post(WM_USER + 7, 0, 0);
    return 0;
}

void CNativeWiFiNotify::LogConnectionData(const WLAN_NOTIFICATION_DATA &data) {
    const auto *connection = DataAs<WLAN_CONNECTION_NOTIFICATION_DATA>(data, kConnectionDataRead);
    if (!connection) return;
    LogConnectionFields(connection->wlanConnectionMode, connection->dot11Ssid, connection->dot11BssType,
                        connection->bSecurityEnabled);
    LogReasonCode(connection->wlanReasonCode);
}

void CNativeWiFiNotify::LogMsmData(const WLAN_NOTIFICATION_DATA &data) {
    const auto *msm = DataAs<WLAN_MSM_NOTIFICATION_DATA>(data);
    if (!msm) return;
    LogConnectionFields(msm->wlanConnectionMode, msm->dot11Ssid, msm->dot11BssType, msm->bSecurityEnabled);
}

void CNativeWiFiNotify::LogReasonCode(DWORD reasonCode) {
    constexpr int kTextLength = 1024;
    WCHAR wide[kTextLength] = {};
    char text[kTextLength] = {};
    if (m_fnWlanReasonCodeToString) {
        m_fnWlanReasonCodeToString(reasonCode, kTextLength, wide, nullptr);
        wide[kTextLength - 1] = 0;
        if (wide[0]) WideCharToMultiByte(CP_ACP, 0, wide, -1, text, kTextLength - 1, nullptr, nullptr);
    }
    if (text[0]) DebugPrint("NativeWiFi callback : The reason is %s\n", text);
    else DebugPrint("NativeWiFi callback : The reason is %s", "unknown\n");
}
