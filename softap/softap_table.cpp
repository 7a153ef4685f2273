#include "softap/softap_table.h"

LONG SoftAP_Table::QueryOPMode() {
    DWORD mode = 0;
    // A failed query leaves the preset 0, which reads as "not an access
    // point", so its own result needs no test.
    Send(m_Requests.queryOpMode, &mode);
    return mode == 1 ? 1 : 0;
}

LONG SoftAP_Table::ResetStatisticsCounter() {
    DWORD zero = 0;
    return Send(m_Requests.resetStatistics, &zero);
}

LONG SoftAP_Table::QueryMacTableNOT_11N(PVOID table) { return Send(m_Requests.queryMacTableNot11n, table); }
LONG SoftAP_Table::QueryMacTable(PVOID table) { return Send(m_Requests.queryMacTable, table); }
void SoftAP_Table::Set80211ACL(PVOID list) { Send(m_Requests.setAcl, list); }
LONG SoftAP_Table::Query80211CONFIGURATION(NDIS_802_11_CONFIGURATION *configuration) {
    return Send(m_Requests.queryConfiguration, configuration);
}
LONG SoftAP_Table::QuerySTAConfig(PVOID configuration) { return Send(m_Requests.queryStaConfig, configuration); }
LONG SoftAP_Table::QuerySignalStrength(LONG *rssi) { return Send(m_Requests.queryRssi, rssi); }
LONG SoftAP_Table::QueryEventTable(PVOID table) { return Send(m_Requests.queryEventTable, table); }
LONG SoftAP_Table::QueryAIRONETIP(PVOID info) { return Send(m_Requests.queryAironetIp, info); }
LONG SoftAP_Table::QueryHWReg(QN_HARDWARE_REGISTER *reg) { return Send(m_Requests.queryHwReg, reg); }
LONG SoftAP_Table::SetHWReg(QN_HARDWARE_REGISTER *reg) { return Send(m_Requests.setHwReg, reg); }
LONG SoftAP_Table::QueryRxAgcVgcTuning(DWORD *value) { return Send(m_Requests.queryTuning, value); }
LONG SoftAP_Table::SetRxAgcVgcTuning(DWORD *value) { return Send(m_Requests.setTuning, value); }
LONG SoftAP_Table::SetGENMICERROR() { return Send(m_Requests.setMicError, nullptr); }
LONG SoftAP_Table::SetIMMEBA(ImmeBARecord record) { return Send(m_Requests.setImmeBA, &record); }
LONG SoftAP_Table::QueryBACap(BACapRecord *capability) { return Send(m_Requests.queryBACap, capability); }
LONG SoftAP_Table::SetBACap(BACapRecord record) { return Send(m_Requests.setBACap, &record); }
LONG SoftAP_Table::QueryBATable(PVOID table) { return Send(m_Requests.queryBATable, table); }
