// The access-point object on Windows 2000, XP and the Server 2003 family
// (OS code 11 to 30): the driver's 2000/XP private requests and a few
// standard 802.11 ones. It has no Native Wi-Fi, so the WLAN-profile and
// hosted-network operations keep the base answers.
#pragma once
#include "softap/softap_table.h"

class SoftAP_XP : public SoftAP_Table {
public:
    explicit SoftAP_XP(CRegistryClient *registryClient);

    LONG AdapterSelect(const AdapterRecord *record, LONG reserved1, LONG reserved2) override;
    LONG DeInit() override;
    LONG Is80211aSupport() override;
    LONG SetOPMode(LONG mode) override;
    LONG QuerySWRadioState(LONG *swOn, LONG *hwOn) override;
    LONG SetSWRadioState(LONG on) override;
    LONG CheckAllowBW40ForBand(DWORD *bandFlags) override;
    // wlan_status.cpp: the base query, then the adapter's GetNetConfig
    // result in place of the extra-information flag.
    LONG QueryApWLANStatus(ApWLANStatus *status) override;


private:
};
