// The access-point object on Windows Vista and later (OS code above 30): the
// driver's private proxy requests (queries 0xFF0C/0xFF71, sets 0xFF8C) and
// a Native Wi-Fi manager for the WLAN interface of the selected adapter, its
// software radio and the Windows hosted network.
//
// The manager exists only when wlanapi.dll loads; without it the object
// still answers every driver request, but AdapterSelect reports -2 and the
// operations that need the WLAN service answer as failures.
#pragma once
#include "softap/softap.h"

class CNativeWiFiMgr;

class SoftAP_Vista : public SoftAP {
public:
    SoftAP_Vista(HWND notifyWindow, CRegistryClient *registryClient, LONG encryptedPassword);
    ~SoftAP_Vista() override;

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
    LONG ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance) override;
    DWORD HostedNetworkSetup(ExtAPConfigData config, LPCSTR hardwareIdPattern) override;
    LONG CheckAllowBW40ForBand(DWORD *bandFlags) override;
    LONG WriteExtAPConfig(ExtAPConfigData config, LPCSTR driverInstance) override;
    // The Windows profiles of the access point's interface.
    LONG DeleteVistaWindowsProfile() override;
    void SetVistaWindowsProfile(LPCSTR ssid, LONG length) override;
    LONG WlanDeleteAllQuentaWindowsProfiles() override;

    CNativeWiFiMgr *Manager() const { return m_pNativeWiFiMgr; }

    // One driver request of the table in softap_vista.cpp.
    using Request = DriverRequest;

private:
    LONG Send(const Request &request, PVOID buffer) { return SendDriverRequest("SoftAP_Vista", request, buffer); }
    LONG WriteDecimalValue(LPCSTR operation, LPCSTR subKey, LPCSTR valueName, LONG number) {
        return WriteDriverKeyDecimal("SoftAP_Vista", operation, subKey, valueName, number);
    }

    HMODULE m_hWlanApi = nullptr;
    LONG m_nEncryptedPassword = 0;
    CNativeWiFiMgr *m_pNativeWiFiMgr = nullptr;
};
