// The access-point object on Windows 2000, XP and the Server 2003 family
// (OS code 11 to 30): the driver's 2000/XP private requests and a few
// standard 802.11 ones. It has no Native Wi-Fi, so the WLAN-profile and
// hosted-network operations keep the base answers.
#pragma once
#include "softap/softap.h"

class SoftAP_XP : public SoftAP {
public:
    explicit SoftAP_XP(CRegistryClient *registryClient);

    LONG AdapterSelect(const AdapterRecord *record, LONG reserved1, LONG reserved2) override;
    LONG DeInit() override;
    LONG Is80211aSupport() override;
    LONG QueryOPMode() override;
    LONG SetOPMode(LONG mode) override;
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
    LONG QuerySWRadioState(LONG *swOn, LONG *hwOn) override;
    LONG SetSWRadioState(LONG on) override;
    LONG CheckAllowBW40ForBand(DWORD *bandFlags) override;
    // wlan_status.cpp: the base query, then the adapter's GetNetConfig
    // result in place of the extra-information flag.
    LONG QueryApWLANStatus(ApWLANStatus *status) override;

    // One driver request of the table in softap_xp.cpp.
    using Request = DriverRequest;

private:
    LONG Send(const Request &request, PVOID buffer) { return SendDriverRequest("SoftAP_XP", request, buffer); }
    LONG WriteDecimalValue(LPCSTR operation, LPCSTR subKey, LPCSTR valueName, LONG number) {
        return WriteDriverKeyDecimal("SoftAP_XP", operation, subKey, valueName, number);
    }
};
