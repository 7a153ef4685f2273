// What the XP and the Vista access points share: their driver operations are
// each one request of a table of the generation's identifiers and log lines,
// sent through the inherited OID operations. Each generation gives its table;
// the operations whose steps differ stay in the generation's own class.
#pragma once
#include "softap/softap.h"

class SoftAP_Table : public SoftAP {
public:
    struct RequestTable {
        DriverRequest queryOpMode, resetStatistics, queryMacTableNot11n, queryMacTable, setAcl, queryConfiguration,
            queryStaConfig, queryRssi, queryEventTable, queryAironetIp, queryHwReg, setHwReg, queryTuning, setTuning,
            setMicError, setImmeBA, queryBACap, setBACap, queryBATable;
    };

    LONG QueryOPMode() override;
    LONG ResetStatisticsCounter() override;
    LONG QueryMacTableNOT_11N(PVOID table) override;
    LONG QueryMacTable(PVOID table) override;
    void Set80211ACL(PVOID list) override;
    LONG Query80211CONFIGURATION(NDIS_802_11_CONFIGURATION *configuration) override;
    LONG QuerySTAConfig(PVOID configuration) override;
    LONG QuerySignalStrength(LONG *rssi) override;
    LONG QueryEventTable(PVOID table) override;
    LONG QueryAIRONETIP(PVOID info) override;
    LONG QueryHWReg(QN_HARDWARE_REGISTER *reg) override;
    LONG SetHWReg(QN_HARDWARE_REGISTER *reg) override;
    LONG QueryRxAgcVgcTuning(DWORD *value) override;
    LONG SetRxAgcVgcTuning(DWORD *value) override;
    LONG SetGENMICERROR() override;
    LONG SetIMMEBA(ImmeBARecord record) override;
    LONG QueryBACap(BACapRecord *capability) override;
    LONG SetBACap(BACapRecord record) override;
    LONG QueryBATable(PVOID table) override;

    using Request = DriverRequest;

protected:
    // className names the generation in log lines; requests lives as long
    // as the object (a table of the generation's file).
    SoftAP_Table(CRegistryClient *registryClient, LPCSTR className, const RequestTable &requests)
        : SoftAP(registryClient), m_ClassName(className), m_Requests(requests) {}

    LONG Send(const Request &request, PVOID buffer) { return SendDriverRequest(m_ClassName, request, buffer); }
    LONG WriteDecimalValue(LPCSTR operation, LPCSTR subKey, LPCSTR valueName, LONG number) {
        return WriteDriverKeyDecimal(m_ClassName, operation, subKey, valueName, number);
    }

private:
    LPCSTR m_ClassName;
    const RequestTable &m_Requests;
};
