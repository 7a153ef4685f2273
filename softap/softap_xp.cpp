// The XP access point: every driver operation is one request of the table
// below, sent through the inherited OIDQueryInfo / OIDSetInfo. Sets may be
// given the query number; OIDSetInfo marks them.
#include "softap/softap_xp.h"

#include <cstdio>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/registry_utils.h"

namespace {
using Request = SoftAP_Table::Request;

// The 2000/XP driver's private identifiers; the configuration and RSSI
// requests are the standard 802.11 ones.
const Request kQueryOpModeRequest = {"QueryOPMode", QN_OID_802_11_QUERY_OP_MODE, 4, false,
                                     "[Korvane] SoftAP_XP:: Query OPMode Oid Successfully!\n",
                                     "[Korvane] SoftAP_XP:: Query OPMode Oid Failed!\n"};
const Request kResetStatistics = {"ResetStatisticsCounter", QN_OID_802_11_RESET_COUNTERS, 4, true,
                                  "[Korvane] SoftAP_XP:: Reset Statistics Counter Successfully!\n",
                                  "[Korvane] SoftAP_XP:: Reset Statistics Counter Failed!\n"};
const Request kQueryMacTableNot11n = {"QueryMacTableNOT_11N", QN_OID_802_11_QUERY_MAC_TABLE, kMacTableSizeNot11n, false,
                                      "[Korvane] SoftAP_XP:: Query MacTable Successfully!\n",
                                      "[Korvane] SoftAP_XP:: Query MacTable Failed!\n"};
const Request kQueryMacTable = {"QueryMacTable", QN_OID_802_11_QUERY_MAC_TABLE, kMacTableSize, false,
                                "[Korvane] SoftAP_XP:: Query MacTable Successfully!\n",
                                "[Korvane] SoftAP_XP:: Query MacTable Failed!\n"};
const Request kSetAcl = {"Set80211ACL", QN_OID_802_11_SET_ACL, kAccessControlListSize, true,
                         "[Korvane] SoftAP_XP:: Set ACL Oid Successfully!\n",
                         "[Korvane] SoftAP_XP:: Set ACL Oid Failed!\n"};
const Request kQueryConfiguration = {"Query80211CONFIGURATION", OID_802_11_CONFIGURATION, sizeof(NDIS_802_11_CONFIGURATION), false,
                                     "[Korvane] SoftAP_XP:: Query OID_802_11_CONFIGURATION Successfully!\n",
                                     "[Korvane] SoftAP_XP:: Query OID_802_11_CONFIGURATION Failed!\n"};
const Request kQueryStaConfig = {"QuerySTAConfig", QN_OID_802_11_QUERY_STA_CONFIG, kStationConfigSize,
                                 false, "[Korvane] SoftAP_XP:: Query STA Config Successfully!\n",
                                 "[Korvane] SoftAP_XP:: Query STA Config Failed!\n"};
const Request kQueryRssi = {"QuerySignalStrength", OID_802_11_RSSI, sizeof(NDIS_802_11_RSSI), false,
                            "[Korvane] SoftAP_XP:: Query OID_802_11_RSSI Successfully!\n",
                            "[Korvane] SoftAP_XP:: Query OID_802_11_RSSI Failed!\n"};
const Request kQueryEventTable = {"QueryEventTable", QN_OID_802_11_QUERY_EVENT_TABLE,
                                  kEventTableSize, false, "[Korvane] SoftAP_XP:: Query Event Table Successfully!\n",
                                  "[Korvane] SoftAP_XP:: Query Event Table Failed!\n"};
const Request kQueryAironetIp = {"QueryAIRONETIP", QN_OID_802_11_QUERY_AIRONETIP_INFO,
                                 kAironetIpInfoSize, false, "[Korvane] SoftAP_XP:: Query AIRONETIP Successfully!\n",
                                 "[Korvane] SoftAP_XP:: Query AIRONETIP Failed!\n"};
const Request kQueryHwReg = {"QueryHWReg", QN_OID_802_11_QUERY_HARDWARE_REGISTER, sizeof(QN_HARDWARE_REGISTER), false,
                             "[Korvane] SoftAP_XP::QueryHWReg(): QueryHWReg Oid Successfully!\n",
                             "[Korvane] SoftAP_XP::QueryHWReg(): QueryHWReg Oid Faild!\n"};
const Request kSetHwReg = {"SetHWReg", QN_OID_802_11_SET_HARDWARE_REGISTER, sizeof(QN_HARDWARE_REGISTER), true,
                           "[Korvane] SoftAP_XP::SetHWReg(): SetHWReg Oid Successfully!\n",
                           "[Korvane] SoftAP_XP::SetHWReg(): SetHWReg Oid Faild!\n"};
const Request kQueryTuning = {"QueryRxAgcVgcTuning", QN_OID_802_11_QUERY_RX_AGC_VGC_TUNING, 4, false,
                              "[Korvane] SoftAP_XP::QueryRxAgcVgcTuning(): QueryRxAgcVgcTuning Oid Successfully!\n",
                              "[Korvane] SoftAP_XP::QueryRxAgcVgcTuning(): QueryRxAgcVgcTuning Oid Faild!\n"};
const Request kSetTuning = {"SetRxAgcVgcTuning", QN_OID_802_11_SET_RX_AGC_VGC_TUNING, 4, true,
                            "[Korvane] SoftAP_XP::SetRxAgcVgcTuning(): SetRxAgcVgcTuning Oid Successfully!\n",
                            "[Korvane] SoftAP_XP::SetRxAgcVgcTuning(): SetRxAgcVgcTuning Oid Faild!\n"};
const Request kSetMicError = {"SetGENMICERROR", QN_OID_802_11_SET_GEN_MIC_ERROR, 0, true,
                              "[Korvane] SoftAP_XP::SetGENMICERROR(): SetGENMICERROR Oid Successfully!\n",
                              "[Korvane] SoftAP_XP::SetGENMICERROR(): SetGENMICERROR Oid Faild!\n"};
const Request kSetImmeBA = {"SetIMMEBA", QN_OID_802_11_SET_IMME_BA, sizeof(ImmeBARecord), true,
                            "[Korvane] SoftAP_XP::SetIMMEBA(): SetIMMEBA Oid Successfully!\n",
                            "[Korvane] SoftAP_XP::SetIMMEBA(): SetIMMEBA Oid Faild!\n"};
const Request kQueryBACap = {"QueryBACap", QN_OID_802_11_QUERY_BA_CAP, sizeof(BACapRecord), false,
                             "[Korvane] SoftAP_XP::QueryBACap(): QueryBACap Oid Successfully!\n",
                             "[Korvane] SoftAP_XP::QueryBACap(): QueryBACap Oid Failed!\n"};
const Request kSetBACap = {"SetBACap", QN_OID_802_11_SET_BA_CAP, sizeof(BACapRecord), true,
                           "[Korvane] SoftAP_XP::SetBACap(): SetBACap Oid Successfully!\n",
                           "[Korvane] SoftAP_XP::SetBACap(): SetBACap Oid Faild!\n"};
const Request kQueryBATable = {"QueryBATable", QN_OID_802_11_QUERY_BA_TABLE, kBaTableSize, false,
                               "[Korvane] SoftAP_XP::QueryBATable(): QueryBATable Oid Successfully!\n",
                               "[Korvane] SoftAP_XP::QueryBATable(): QueryBATable Oid Failed!\n"};
const Request kQueryBandwidth = {"CheckAllowBW40ForBand", QN_OID_802_11_QUERY_EEPROM_BANDWIDTH, 4, false,
                                 "[Korvane] QN_OID_802_11_QUERY_EEPROM_BANDWIDTH Oid Successfully!\n",
                                 "[Korvane] QN_OID_802_11_QUERY_EEPROM_BANDWIDTH Oid Faild!\n"};
const SoftAP_Table::RequestTable kRequests = {kQueryOpModeRequest, kResetStatistics, kQueryMacTableNot11n, kQueryMacTable, kSetAcl,
                                              kQueryConfiguration, kQueryStaConfig, kQueryRssi, kQueryEventTable,
                                              kQueryAironetIp, kQueryHwReg, kSetHwReg, kQueryTuning, kSetTuning,
                                              kSetMicError, kSetImmeBA, kQueryBACap, kSetBACap, kQueryBATable};

}  // namespace

SoftAP_XP::SoftAP_XP(CRegistryClient *registryClient) : SoftAP_Table(registryClient, "SoftAP_XP", kRequests) {
    DebugPrint("[Korvane] --> SoftAP_XP::SoftAP_XP()\n");
    DebugPrint("[Korvane] <-- SoftAP_XP::SoftAP_XP()\n");
}

LONG SoftAP_XP::AdapterSelect(const AdapterRecord *record, LONG reserved1, LONG reserved2) {
    return SoftAP::AdapterSelect(record, reserved1, reserved2);
}

LONG SoftAP_XP::DeInit() { return 1; }

LONG SoftAP_XP::Is80211aSupport() {
    DebugPrint("[Korvane] --> SoftAP_XP::Is80211aSupport()\n");
    LONG answer = TestAModeSupport();
    DebugPrint("[Korvane] <-- SoftAP_XP::Is80211aSupport()\n");
    return answer;
}

LONG SoftAP_XP::SetOPMode(LONG mode) {
    DebugPrint("[Korvane] --> SoftAP_XP::SetOPMode()\n");
    // The stored mode is what the driver starts with; a failed write does
    // not keep the running driver from switching.
    WriteDecimalValue("SetOPMode", nullptr, "OpMode", mode);
    DWORD value = static_cast<DWORD>(mode);
    LONG result = OIDSetInfo(QN_OID_802_11_SET_OP_MODE, &value, sizeof(value));
    DebugPrint("[Korvane] SoftAP_XP:: Set OPMode Oid(Status=%d), QN_OID_802_11_SET_OP_MODE = %d\n", result,
               static_cast<int>(mode));
    return result;
}


LONG SoftAP_XP::QuerySWRadioState(LONG *swOn, LONG *hwOn) {
    // The 2000/XP driver has no radio switch to ask: both radios are on.
    if (swOn) *swOn = 1;
    if (hwOn) *hwOn = 1;
    return 1;
}

LONG SoftAP_XP::SetSWRadioState(LONG on) {
    DebugPrint("[Korvane] --> SoftAP_XP::SetSWRadioState()\n");
    // "Radio" stores whether the radio is off; the driver reads it at its
    // next start, nothing is switched now.
    LONG off = on == 0 ? 1 : 0;
    LONG root = WriteDecimalValue("SetSWRadioState", nullptr, "Radio", off);
    LONG apDefault = WriteDecimalValue("SetSWRadioState", "ApDefault", "Radio", off);
    return (root == REGUTIL_OK && apDefault == REGUTIL_OK) ? 1 : 0;
}

LONG SoftAP_XP::CheckAllowBW40ForBand(DWORD *bandFlags) {
    if (!bandFlags) {
        DebugPrint("[Korvane] SoftAP_XP::CheckAllowBW40ForBand(): no band flags given\n");
        return 0;
    }
    DWORD allowed = 0;
    LONG result = Send(kQueryBandwidth, &allowed);
    if (!result) return 0;
    // Bit 0: 40 MHz allowed in one band, bit 1 in the other; a driver value
    // of 3 or more allows both.
    DWORD bits = allowed >= 3 ? 3 : allowed;
    *bandFlags = (*bandFlags & ~DWORD{3}) | bits;
    return result;
}
