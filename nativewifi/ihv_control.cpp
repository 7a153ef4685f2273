#include "nativewifi/ihv_control.h"

#include <cstring>

#include "platform/compat.h"
#include "platform/debug_log.h"

const WCHAR kIhvControlSddlPermissive[] =
    KV_W("O:SYG:SYD:(A;;CCRC;;;BU)(A;;CCDCWPSDRCWD;;;BU)(A;;CCRC;;;NO)(A;;CCDCWPSDRCWD;;;NO)(A;;CCRC;;;BA)")
        KV_W("(A;;CCDCWPSDRCWD;;;BA)(D;;FA;;;WD)");
const WCHAR kIhvControlSddlRestrictive[] =
    KV_W("O:SYG:SYD:(A;;CCRC;;;BU)(A;;CCRC;;;NO)(A;;CCDCWPSDRCWD;;;NO)(A;;CCRC;;;BA)(A;;CCDCWPSDRCWD;;;BA)")
        KV_W("(D;;FA;;;WD)");
static_assert(sizeof kIhvControlSddlPermissive / sizeof(WCHAR) == 131, "130 characters");
static_assert(sizeof kIhvControlSddlRestrictive / sizeof(WCHAR) == 109, "108 characters");

namespace {

const BYTE kDiagOui[3] = {0x00, 0x40, 0x96};
constexpr BYTE kDiagRequestType = 1;

// Result texts by status code; slot 0 is never handed out.
const char *const kResultTexts[34] = {
    "Reserved",
    "The SSID is invalid.",
    "The network settings are invalid.",
    "There is a WLAN capability mismatch.",
    "The user credentials are incorrect.",
    "Please call support.",
    "The problem is resolved.",
    "The problem has not been resolved.",
    "Please try again later.",
    "Please correct the indicated problem.",
    "Troubleshooting is refused by the network.",
    "Retrieving client reports.",
    "Retrieving client logs.",
    "Retrieval complete.",
    "Beginning association test.",
    "Beginning DHCP test.",
    "Beginning network connectivity test.",
    "Beginning DNS ping test.",
    "Beginning name resolution test.",
    "Beginning 802.1X authentication test.",
    "Redirecting client to a specific profile.",
    "Test complete.",
    "Test passed.",
    "Test failed.",
    "Cancel diagnostic channel operation or select a WLAN profile to resume normal operation.",
    "Log retrieval refused by the client.",
    "Client report retrieval refused by the client.",
    "Test request refused by  the client.",
    "Invalid network (IP) setting.",
    "There is a known outage or problem with the network.",
    "Scheduled maintenance period.",
    "The WLAN security method is not correct.",
    "The WLAN encryption method is not correct.",
    "The WLAN authentication method is not correct.",
};

// Event texts for 0x80000000 + slot; slots 0 to 4 are the channel's own
// events, which the caller learns from the window messages instead.
constexpr DWORD kEventBase = 0x80000000;
const char *const kEventTexts[17] = {
    "Connected to diagnostic channel",
    "Failed to connect to diagnostic channel",
    "Failed to reconnect to diagnostic channel",
    "Failed to find profile",
    "Diagnostics complete",
    "Received DNS ping test request.",
    "Received name resolution test request.",
    "Received DHCP test request.",
    "Received name resolution test request.",
    "Received association test request.",
    "Received 802.1x authentication test request.",
    "Performing test.",
    "Test cannot be performed at this time.",
    "Test request is not supported.",
    "Sent test response.",
    "Test was aborted by network.",
    "Network has concluded all tests.",
};
const char kExitedText[] = "Exited diagnostic mode.";
const char kResultPrefix[] = "[DiagServ]";

template <class F> F Lookup(HMODULE module, LPCSTR name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

}  // namespace

CNativeWiFiIhv::CNativeWiFiIhv(HANDLE *clientHandle, const GUID *interfaceGuid, HMODULE wlanApi)
    : m_pInterfaceGuid(interfaceGuid), m_phClient(clientHandle), m_hWlanApi(wlanApi) {
    if (!m_hWlanApi) return;
    m_fnWlanSetSecuritySettings = Lookup<PFN_WlanSetSecuritySettings>(m_hWlanApi, "WlanSetSecuritySettings");
    m_fnWlanIhvControl = Lookup<PFN_WlanIhvControl>(m_hWlanApi, "WlanIhvControl");
}

DWORD CNativeWiFiIhv::IhvControl(LONG driver, DWORD inSize, PVOID in, DWORD outSize, PVOID out,
                                 DWORD *bytesReturned) {
    if (!m_fnWlanIhvControl) return ERROR_INVALID_PARAMETER;
    DWORD ignored = 0;
    return m_fnWlanIhvControl(m_phClient ? *m_phClient : nullptr, m_pInterfaceGuid,
                              driver ? wlan_ihv_control_type_driver : wlan_ihv_control_type_service, inSize, in,
                              outSize, out, bytesReturned ? bytesReturned : &ignored);
}

DWORD CNativeWiFiIhv::SetIhvControlSecurity(BYTE permissive) {
    if (!m_fnWlanSetSecuritySettings) return ERROR_INVALID_PARAMETER;
    return m_fnWlanSetSecuritySettings(m_phClient ? *m_phClient : nullptr, wlan_secure_ihv_control,
                                       permissive ? kIhvControlSddlPermissive : kIhvControlSddlRestrictive);
}

DWORD CNativeWiFiIhv::SendDiagRequest(DWORD command, LPCWSTR profileName, DWORD outSize, PVOID out) {
    DiagnosticRequest request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.oui, kDiagOui, sizeof kDiagOui);
    request.requestType = kDiagRequestType;
    request.command = command;
    if (profileName) lstrcpynW(request.profileName, profileName, kDiagProfileNameChars);
    DWORD bytesReturned = 0;
    return IhvControl(0, sizeof request, &request, outSize, out, &bytesReturned);
}

DWORD CNativeWiFiIhv::SendDiagProfile(LPCWSTR profileName) {
    if (!profileName || lstrlenW(profileName) >= static_cast<int>(kDiagProfileNameChars)) {
        DebugPrint("[Korvane] CNativeWiFiIhv::SendDiagProfile(): profile name missing or longer than %d characters\n",
                   static_cast<int>(kDiagProfileNameChars - 1));
        return ERROR_INVALID_PARAMETER;
    }
    // Without the channel the request is never sent: the rights stay
    // restrictive.
    if (!m_fnWlanIhvControl) return ERROR_INVALID_PARAMETER;
    SetIhvControlSecurity(1);
    BYTE response[kDiagResponseSize] = {};
    return SendDiagRequest(kDiagCommandProfile, profileName, sizeof response, response);
}

DWORD CNativeWiFiIhv::SendDiagProfile(LPCSTR profileName) {
    // Converted into the whole name field, so that any name the request can
    // carry arrives whole; one that does not fit is refused, not cut.
    WCHAR wide[kDiagProfileNameChars] = {};
    if (!profileName ||
        (profileName[0] && MultiByteToWideChar(CP_ACP, 0, profileName, -1, wide, kDiagProfileNameChars) == 0)) {
        DebugPrint("[Korvane] CNativeWiFiIhv::SendDiagProfile(): profile name missing or longer than %d characters\n",
                   static_cast<int>(kDiagProfileNameChars - 1));
        return ERROR_INVALID_PARAMETER;
    }
    return SendDiagProfile(wide);
}

DWORD CNativeWiFiIhv::SendDiagCommand() { return SendDiagRequest(kDiagCommandNoProfile, nullptr, 0, nullptr); }

LONG GetDiagnosticText(DWORD code, LPSTR out) {
    if (!out) return 0;
    if (code >= 1 && code <= 33) {
        lstrcpynA(out, kResultPrefix, 230);
        int used = lstrlenA(out);
        lstrcpynA(out + used, kResultTexts[code], 240 - used);
        return 1;
    }
    if (code == 0x80000004) {
        lstrcpynA(out, kExitedText, 240);
        return 1;
    }
    if (code >= 0x80000005 && code <= 0x80000010) {
        lstrcpynA(out, kEventTexts[code - kEventBase], 230);
        return 1;
    }
    return 0;
}
