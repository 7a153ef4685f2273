// The base access-point object. Only its subclasses are ever created; the
// base answers below are what an operation does on a generation that has no
// request for it.
#include "softap/softap.h"

#include <cstdio>
#include <cstring>

#include "api/gvar.h"
#include "platform/adapter_discovery.h"
#include "platform/debug_log.h"
#include "platform/oid_request.h"
#include "platform/registry_utils.h"
#include "platform/system_info.h"

namespace {
const char kCountryWirelessMode[] = "CountryWirelessMode";
// The 5 GHz band is allowed when the top nibble of "CountryWirelessMode" is 1.
bool AllowsABand(DWORD countryWirelessMode) { return (countryWirelessMode >> 28) == 0x1; }

// Operations whose base belongs to work not done yet fail visibly, never
// pretend to succeed.
[[maybe_unused]] void NotAvailable(LPCSTR operation) {
    DebugPrint("[Korvane] SoftAP::%s(): not available in this build\n", operation);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}
}  // namespace

SoftAP::SoftAP(CRegistryClient *registryClient) : m_pRegistryClient(registryClient) {
    DebugPrint("[Korvane] --> SoftAP::SoftAP()\n");
    std::memset(&m_Adapter, 0, sizeof(m_Adapter));
    DebugPrint("[Korvane] <-- SoftAP::SoftAP()\n");
}

SoftAP::~SoftAP() = default;

LONG SoftAP::AdapterSelect(const AdapterRecord *record, LONG, LONG) {
    if (!record) return 0;
    std::memcpy(&m_Adapter, record, sizeof(m_Adapter));
    return 1;
}

LONG SoftAP::DeInit() { return 1; }

LONG SoftAP::OIDQueryInfo(ULONG oid, PVOID buffer, ULONG length, PULONG bytesReturned) {
    return ::OIDQueryInfo(m_Adapter.szDevicePath, oid, buffer, length, bytesReturned);
}

LONG SoftAP::OIDSetInfo(ULONG oid, PVOID buffer, ULONG length) {
    return ::OIDSetInfo(m_Adapter.szDevicePath, oid, buffer, length);
}

LONG SoftAP::TestAModeSupport() {
    // A count followed by room for four network types.
    DWORD types[5] = {};
    ULONG returned = 0;
    if (!OIDQueryInfo(OID_802_11_NETWORK_TYPES_SUPPORTED, types, sizeof(types), &returned)) return 0;
    DWORD count = types[0] < 4 ? types[0] : 4;
    bool ofdm5 = false;
    for (DWORD i = 0; i < count; ++i)
        if (types[1 + i] == Ndis802_11OFDM5) ofdm5 = true;
    if (!ofdm5) return 0;
    DWORD countryWirelessMode = 0;
    if (!GetCountryWirelessModeInfoFromReg(&countryWirelessMode)) return 1;
    return AllowsABand(countryWirelessMode) ? 1 : 0;
}

LONG SoftAP::Is80211aSupport() {
    DebugPrint("[Korvane] --> SoftAP::Is80211aSupport()\n");
    LONG answer = TestAModeSupport();
    DebugPrint("[Korvane] <-- SoftAP::Is80211aSupport(): %d\n", answer);
    DebugPrint("[Korvane] <-- SoftAP::Is80211aSupport()\n");
    return answer;
}

LONG SoftAP::QueryOPMode() { return 0; }
LONG SoftAP::SetOPMode(LONG) { return 0; }
LONG SoftAP::ResetStatisticsCounter() { return 0; }
LONG SoftAP::QueryMacTableNOT_11N(PVOID) { return 0; }
LONG SoftAP::QueryMacTable(PVOID) { return 0; }
void SoftAP::Set80211ACL(PVOID) {}
LONG SoftAP::Query80211CONFIGURATION(NDIS_802_11_CONFIGURATION *) { return 0; }

// QueryApWLANStatus and the statistics: softap/wlan_status.cpp.

LONG SoftAP::QuerySTAConfig(PVOID) { return 0; }

// ReadConfigData: softap/read_config.cpp.
// WriteandSetConfigData: softap/write_and_set_config.cpp.
// SetConfigData: softap/set_config.cpp.

// 5 is what Windows 2000/XP, which have no WLAN profiles, answer.
LONG SoftAP::DeleteVistaWindowsProfile() { return 5; }
void SoftAP::SetVistaWindowsProfile(LPCSTR, LONG) {}
LONG SoftAP::QuerySignalStrength(LONG *) { return 0; }
LONG SoftAP::QueryEventTable(PVOID) { return 0; }
LONG SoftAP::QueryAIRONETIP(PVOID) { return 0; }
LONG SoftAP::QueryHWReg(QN_HARDWARE_REGISTER *) { return 0; }
LONG SoftAP::SetHWReg(QN_HARDWARE_REGISTER *) { return 0; }
LONG SoftAP::QueryRxAgcVgcTuning(DWORD *) { return 0; }
LONG SoftAP::SetRxAgcVgcTuning(DWORD *) { return 0; }
LONG SoftAP::SetGENMICERROR() { return 0; }
LONG SoftAP::SetIMMEBA(ImmeBARecord) { return 0; }
LONG SoftAP::QueryBACap(BACapRecord *) { return 0; }
LONG SoftAP::SetBACap(BACapRecord) { return 0; }
LONG SoftAP::QueryBATable(PVOID) { return 0; }

// GetAPDefault: softap/ap_defaults.cpp.

LONG SoftAP::QuerySWRadioState(LONG *, LONG *) { return 0; }
LONG SoftAP::SetSWRadioState(LONG) { return 0; }
LONG SoftAP::ReadExtAPConfig(ExtAPConfigData *, LPCSTR) { return 0; }
// The setup reports a Win32-style code (0 is success); a system without the
// hosted network must not report success for a setup that never ran.
DWORD SoftAP::HostedNetworkSetup(ExtAPConfigData, LPCSTR) { return ERROR_NOT_SUPPORTED; }
LONG SoftAP::CheckAllowBW40ForBand(DWORD *) { return 0; }
LONG SoftAP::WriteExtAPConfig(ExtAPConfigData, LPCSTR) { return 0; }
LONG SoftAP::WlanDeleteAllQuentaWindowsProfiles() { return 0; }

void SoftAP::GetDriverKeyPath(LPSTR out) const { BuildDriverKeyPath(m_Adapter, out, kDriverKeyPathSize); }

LONG SoftAP::GetCountryWirelessModeInfoFromReg(DWORD *value) {
    DebugPrint("[Korvane] --> SoftAP::GetCountryWirelessModeInfoFromReg()\n");
    KeptRead *kept = OneApplyScope::Of(*this);
    LONG result = 0;
    DWORD stored = 0;
    if (kept && kept->done) {
        result = kept->result;
        stored = kept->value;
    } else {
        char keyPath[kDriverKeyPathSize] = {};
        GetDriverKeyPath(keyPath);
        BYTE data[256] = {};
        DWORD type = 0;
        DWORD length = sizeof(data);
        result = QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, kCountryWirelessMode, &type, data, &length) == REGUTIL_OK
                     ? 1
                     : 0;
        std::memcpy(&stored, data, sizeof(stored));
        if (kept) *kept = {true, true, result, stored};
    }
    if (!result) {
        DebugPrint("[QC][Telm] <-- SoftAP::GetCountryWirelessModeInfoFromReg() Failed\n");
        return 0;
    }
    if (value) *value = stored;
    DebugPrint("[Korvane] <-- SoftAP::GetCountryWirelessModeInfoFromReg() Successfully\n");
    return 1;
}

LONG SoftAP::Is80211nSupport() {
    DebugPrint("[Korvane] --> SoftAP::Is80211nSupport()\n");
    if (gVar.nOSCode < WINOS_2000_PRO) {
        DebugPrint("[Korvane] SoftAP::Is80211nSupport(): WinOS < WIN2000\n");
        DebugPrint("[Korvane] <-- SoftAP::Is80211nSupport()\n");
        return 0;
    }
    LONG result = 0;
    LONG model = m_Adapter.nModelIndex;
    bool nFamily = model == MODEL_QN1300 || model == MODEL_QN1310 || model == MODEL_QN1400 || model == MODEL_QN1410;
    DWORD countryWirelessMode = 0;
    if (nFamily && GetCountryWirelessModeInfoFromReg(&countryWirelessMode)) {
        bool high = ((countryWirelessMode >> 24) & 0xF) == 1;
        bool low = ((countryWirelessMode >> 8) & 0xF) == 1;
        result = (high || low) ? 1 : 0;
    }
    DebugPrint("[Korvane] SoftAP::Is80211nSupport(): %d\n", result);
    DebugPrint("[Korvane] <-- SoftAP::Is80211nSupport()\n");
    return result;
}

LONG SoftAP::GetCompensativeWirelessMode(LONG *mode) {
    DebugPrint("[Korvane] --> SoftAP::GetCompensativeWirelessMode()\n");
    if (!mode) {
        DebugPrint("[Korvane] SoftAP::GetCompensativeWirelessMode(): no mode given\n");
        return 0;
    }
    // Both tests run on every call, the A band first.
    LONG a = Is80211aSupport();
    LONG n = Is80211nSupport();
    {
        LONG requested = *mode;
        LONG reduced;
        if (requested == WMODE_BG) reduced = WMODE_BG;
        else if (requested == WMODE_A) reduced = a ? WMODE_A : WMODE_BG;
        else if (requested == WMODE_AN) reduced = a ? (n ? WMODE_AN : WMODE_A) : (n ? WMODE_BGN : WMODE_BG);
        else reduced = n ? WMODE_BGN : WMODE_BG;
        *mode = reduced;
        DebugPrint("[Korvane] SoftAP::GetCompensativeWirelessMode(): QNPhyMode = %d\n", reduced);
    }
    DebugPrint("[Korvane] <-- SoftAP::GetCompensativeWirelessMode()\n");
    return 1;
}

LONG SoftAP::SendDriverRequest(LPCSTR className, const DriverRequest &request, PVOID buffer) {
    DebugPrint("[Korvane] --> %s::%s()\n", className, request.operation);
    if (!buffer && request.length != 0) {
        DebugPrint("[Korvane] %s::%s(): no buffer given\n", className, request.operation);
        return 0;
    }
    LONG result;
    if (request.set) {
        result = OIDSetInfo(request.oid, buffer, request.length);
    } else {
        ULONG returned = 0;
        result = OIDQueryInfo(request.oid, buffer, request.length, &returned);
    }
    DebugPrint(result ? request.successLine : request.failureLine);
    return result;
}

LONG SoftAP::WriteDriverKeyDecimal(LPCSTR className, LPCSTR operation, LPCSTR subKey, LPCSTR valueName,
                                   LONG number) {
    char text[4] = {};
    int written = std::snprintf(text, sizeof(text), "%d", static_cast<int>(number));
    if (written < 0 || written >= static_cast<int>(sizeof(text))) {
        DebugPrint("[Korvane] %s::%s(): %d does not fit the value %s\n", className, operation,
                   static_cast<int>(number), valueName);
        text[0] = '\0';
    }
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    if (subKey) {
        int used = lstrlenA(keyPath);
        std::snprintf(keyPath + used, sizeof(keyPath) - used, "\\%s", subKey);
    }
    LONG result = SetRegValue(HKEY_LOCAL_MACHINE, keyPath, valueName, reinterpret_cast<const BYTE *>(text), REG_SZ,
                              static_cast<DWORD>(lstrlenA(text)));
    DebugPrint("[Korvane] %s::%s(), Write %s Key(Status=%d), %s = %s\n", className, operation,
               subKey ? subKey : "Root", result, valueName, text);
    return result;
}
