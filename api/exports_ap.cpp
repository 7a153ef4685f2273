// The exports that forward to the access-point object, and those that use
// only the selected adapter's device path. Each is its guard family and one
// call (api/guards.h).
#include "api/exports_ap.h"

#include <cstring>

#include "api/guards.h"
#include "platform/debug_log.h"
#include "platform/net_config.h"
#include "platform/oid_request.h"
#include "platform/system_info.h"

using guard::OneOrZero;

namespace {
// Private requests the exported layer sends itself, by generation.
const DWORD kQueryInitialState2000Xp = 0x0D710181;
const DWORD kQueryInitialStateVista = 0xFF710181;
const DWORD kQueryAntennaNumber2000Xp = 0x0D7101BF;
const DWORD kQueryAntennaNumberVista = 0xFF7101BF;

// A 4-byte query through KOVA_OIDQueryInfo, which runs the coded guards
// again; only its success counts as 1.
LONG QueryDword(DWORD oid2000Xp, DWORD oidVista, LPDWORD out) {
    DWORD returned = 0;
    return KOVA_OIDQueryInfo(SelectOid(gVar.nOSCode, oid2000Xp, oidVista), out, sizeof(DWORD), &returned) == 1 ? 1
                                                                                                               : 0;
}
}  // namespace

// ---- coded

KOVA_EXPORT LONG KOVA_OIDQueryInfo(DWORD oid, LPVOID buffer, DWORD length, LPDWORD bytesReturned) {
    return guard::Coded([&](SoftAP &ap) { return ap.OIDQueryInfo(oid, buffer, length, bytesReturned); });
}

KOVA_EXPORT LONG KOVA_OIDSetInfo(DWORD oid, LPVOID buffer, DWORD length) {
    return guard::Coded([&](SoftAP &ap) { return ap.OIDSetInfo(oid, buffer, length); });
}

KOVA_EXPORT LONG KOVA_GetMacAddrs(LPBYTE macAddress) {
    return guard::CodedAdapter(guard::Given("KOVA_GetMacAddrs", macAddress), -99,
                               [&](const AdapterRecord &a) { return GetMacAddrs(a.szDevicePath, macAddress) ? 1 : -99; });
}

KOVA_EXPORT LONG KOVA_GetNetConfig(const AdapterRecord *adapterRecord, NetInfo *info) {
    return guard::CodedAdapter(guard::Given("KOVA_GetNetConfig", adapterRecord, info), -99, [&](const AdapterRecord &) {
        // The caller's record may fill its fields: hand on terminated texts.
        char name[sizeof(adapterRecord->szName) + 1] = {};
        char id[sizeof(adapterRecord->szNetCfgInstanceId) + 1] = {};
        std::memcpy(name, adapterRecord->szName, sizeof(adapterRecord->szName));
        std::memcpy(id, adapterRecord->szNetCfgInstanceId, sizeof(adapterRecord->szNetCfgInstanceId));
        return GetNetConfig(name, id, info);
    });
}

// ---- coded + probe

KOVA_EXPORT LONG KOVA_ReadExtAPConfig(ExtAPConfigData *config) {
    return guard::CodedProbe(guard::Given("KOVA_ReadExtAPConfig", config), -5, [&](SoftAP &ap) {
        return ap.ReadExtAPConfig(config, guard::Selected().szDriverInstance) != 0 ? 1 : -5;
    });
}

KOVA_EXPORT LONG KOVA_HostedNetworkSetup(ExtAPConfigData config) {
    return guard::CodedProbe([&](SoftAP &ap) {
        return ap.HostedNetworkSetup(config, guard::Selected().szHardwareIdPattern) == 0 ? 1 : 0;
    });
}

KOVA_EXPORT LONG KOVA_CheckAllowBW40ForBand(LPDWORD bandFlags) {
    return guard::CodedProbe(guard::Given("KOVA_CheckAllowBW40ForBand", bandFlags), 0,
                             [&](SoftAP &ap) { return ap.CheckAllowBW40ForBand(bandFlags); });
}

KOVA_EXPORT LONG KOVA_WriteExtAPConfig(ExtAPConfigData config) {
    return guard::CodedProbe(
        [&](SoftAP &ap) { return ap.WriteExtAPConfig(config, guard::Selected().szDriverInstance); });
}

// ---- boolean

KOVA_EXPORT LONG KOVA_Is80211NSupport() {
    return guard::Boolean([](SoftAP &ap) { return ap.Is80211nSupport(); });
}
KOVA_EXPORT LONG KOVA_Is80211ASupport() {
    return guard::Boolean([](SoftAP &ap) { return ap.Is80211aSupport(); });
}
KOVA_EXPORT LONG KOVA_QueryOPMode() {
    return guard::Boolean([](SoftAP &ap) { return ap.QueryOPMode(); });
}
KOVA_EXPORT LONG KOVA_SetOPMode(LONG mode) {
    return guard::Boolean([&](SoftAP &ap) { return ap.SetOPMode(mode); });
}
KOVA_EXPORT LONG KOVA_ResetStatisticsCounter() {
    return guard::Boolean([](SoftAP &ap) { return ap.ResetStatisticsCounter(); });
}
KOVA_EXPORT LONG KOVA_QueryMacTableNOT_11N(LPVOID table) {
    return guard::Boolean(guard::Given("KOVA_QueryMacTableNOT_11N", table),
                          [&](SoftAP &ap) { return ap.QueryMacTableNOT_11N(table); });
}
KOVA_EXPORT LONG KOVA_QueryMacTable(LPVOID table) {
    return guard::Boolean(guard::Given("KOVA_QueryMacTable", table),
                          [&](SoftAP &ap) { return ap.QueryMacTable(table); });
}
KOVA_EXPORT LONG KOVA_QuerySTAConfig(LPVOID configuration) {
    return guard::Boolean(guard::Given("KOVA_QuerySTAConfig", configuration),
                          [&](SoftAP &ap) { return ap.QuerySTAConfig(configuration); });
}
KOVA_EXPORT LONG KOVA_Query80211CONFIGURATION(NDIS_802_11_CONFIGURATION *configuration) {
    return guard::Boolean(guard::Given("KOVA_Query80211CONFIGURATION", configuration),
                          [&](SoftAP &ap) { return ap.Query80211CONFIGURATION(configuration); });
}
KOVA_EXPORT LONG KOVA_QuerySignalStrength(LONG *rssi) {
    return guard::Boolean(guard::Given("KOVA_QuerySignalStrength", rssi),
                          [&](SoftAP &ap) { return ap.QuerySignalStrength(rssi); });
}
KOVA_EXPORT LONG KOVA_QueryEventTable(LPVOID table) {
    return guard::Boolean(guard::Given("KOVA_QueryEventTable", table),
                          [&](SoftAP &ap) { return ap.QueryEventTable(table); });
}
KOVA_EXPORT LONG KOVA_QueryAIRONETIP(LPVOID info) {
    return guard::Boolean(guard::Given("KOVA_QueryAIRONETIP", info),
                          [&](SoftAP &ap) { return ap.QueryAIRONETIP(info); });
}
KOVA_EXPORT LONG KOVA_QueryHWReg(QN_HARDWARE_REGISTER *reg) {
    return guard::Boolean(guard::Given("KOVA_QueryHWReg", reg),
                          [&](SoftAP &ap) { return ap.QueryHWReg(reg); });
}
KOVA_EXPORT LONG KOVA_SetHWReg(QN_HARDWARE_REGISTER *reg) {
    return guard::Boolean(guard::Given("KOVA_SetHWReg", reg),
                          [&](SoftAP &ap) { return ap.SetHWReg(reg); });
}
KOVA_EXPORT LONG KOVA_QueryRxAgcVgcTuning(LPDWORD value) {
    return guard::Boolean(guard::Given("KOVA_QueryRxAgcVgcTuning", value),
                          [&](SoftAP &ap) { return ap.QueryRxAgcVgcTuning(value); });
}
KOVA_EXPORT LONG KOVA_SetRxAgcVgcTuning(LPDWORD value) {
    return guard::Boolean(guard::Given("KOVA_SetRxAgcVgcTuning", value),
                          [&](SoftAP &ap) { return ap.SetRxAgcVgcTuning(value); });
}
KOVA_EXPORT LONG KOVA_SetGENMICERROR() {
    return guard::Boolean([](SoftAP &ap) { return ap.SetGENMICERROR(); });
}
KOVA_EXPORT LONG KOVA_SetIMMEBA(ImmeBARecord record) {
    return guard::Boolean([&](SoftAP &ap) { return ap.SetIMMEBA(record); });
}
KOVA_EXPORT LONG KOVA_QueryBACap(BACapRecord *capability) {
    return guard::Boolean(guard::Given("KOVA_QueryBACap", capability),
                          [&](SoftAP &ap) { return ap.QueryBACap(capability); });
}
KOVA_EXPORT LONG KOVA_SetBACap(BACapRecord record) {
    return guard::Boolean([&](SoftAP &ap) { return ap.SetBACap(record); });
}
KOVA_EXPORT LONG KOVA_QueryBATable(LPVOID table) {
    return guard::Boolean(guard::Given("KOVA_QueryBATable", table),
                          [&](SoftAP &ap) { return ap.QueryBATable(table); });
}
KOVA_EXPORT LONG KOVA_QuerySWRadioState(LONG *swOn, LONG *hwOn) {
    return guard::Boolean(guard::Given("KOVA_QuerySWRadioState", swOn, hwOn),
                          [&](SoftAP &ap) { return ap.QuerySWRadioState(swOn, hwOn); });
}
KOVA_EXPORT LONG KOVA_QueryInitialState(LPDWORD state) {
    return guard::Boolean(guard::Given("KOVA_QueryInitialState", state), [&](SoftAP &) {
        return QueryDword(kQueryInitialState2000Xp, kQueryInitialStateVista, state);
    });
}

// Boolean exports that need only the selected adapter.
KOVA_EXPORT LONG KOVA_IsZeroConfig() {
    return guard::BooleanAdapter([](const AdapterRecord &) { return OneOrZero(IsZeroConfig()); });
}
KOVA_EXPORT LONG KOVA_GetCurrentDeviceModel(LONG *modelIndex) {
    return guard::BooleanAdapter(guard::Given("KOVA_GetCurrentDeviceModel", modelIndex), [&](const AdapterRecord &a) {
        *modelIndex = a.nModelIndex;
        return 1;
    });
}
KOVA_EXPORT LONG KOVA_GetEEPROMVer(LPDWORD version) {
    return guard::BooleanAdapter(guard::Given("KOVA_GetEEPROMVer", version), [&](const AdapterRecord &a) {
        return OneOrZero(GetEEPROMVer(a.szDevicePath, version));
    });
}
KOVA_EXPORT LONG KOVA_GetFirmwareVer(LPDWORD version) {
    return guard::BooleanAdapter(guard::Given("KOVA_GetFirmwareVer", version), [&](const AdapterRecord &a) {
        return OneOrZero(GetFirmwareVer(a.szDevicePath, version));
    });
}
KOVA_EXPORT LONG KOVA_GetSideBandParaFromE2PROM_BG(LPLONG sideBand) {
    return guard::BooleanAdapter(guard::Given("KOVA_GetSideBandParaFromE2PROM_BG", sideBand), [&](const AdapterRecord &a) {
        return OneOrZero(GetSideBandParaFromE2PROM_BG(a.szDevicePath, sideBand));
    });
}

// ---- boolean + probe

KOVA_EXPORT LONG KOVA_QueryAntennaNumber(LPDWORD antennas) {
    return guard::BooleanProbe(guard::Given("KOVA_QueryAntennaNumber", antennas), [&](SoftAP &) {
        return QueryDword(kQueryAntennaNumber2000Xp, kQueryAntennaNumberVista, antennas);
    });
}

// ---- no result

KOVA_EXPORT void KOVA_Set80211ACL(LPVOID list) {
    guard::NoResult(guard::Given("KOVA_Set80211ACL", list), [&](SoftAP &ap) { ap.Set80211ACL(list); });
}

// ---- not exported

LONG KOVA_GetCompensativeWirelessMode(LONG *mode) {
    return guard::Boolean(guard::Given("KOVA_GetCompensativeWirelessMode", mode),
                          [&](SoftAP &ap) { return ap.GetCompensativeWirelessMode(mode); });
}

LONG KOVA_SetSWRadioState(LONG on) {
    return guard::Boolean([&](SoftAP &ap) { return ap.SetSWRadioState(on); });
}
