// The access-point object on Windows Vista and later (OS code above 30): the
// driver's private proxy requests (queries 0xFF0C/0xFF71, sets 0xFF8C) and
// a Native Wi-Fi manager for the WLAN interface of the selected adapter, its
// software radio and the Windows hosted network.
//
// The manager exists only when wlanapi.dll loads; without it the object
// still answers every driver request, but AdapterSelect reports -2 and the
// operations that need the WLAN service answer as failures.
#pragma once
#include "softap/softap_table.h"

class CNativeWiFiMgr;

class SoftAP_Vista : public SoftAP_Table {
public:
    SoftAP_Vista(HWND notifyWindow, CRegistryClient *registryClient, LONG encryptedPassword);
    ~SoftAP_Vista() override;

    LONG AdapterSelect(const AdapterRecord *record, LONG reserved1, LONG reserved2) override;
    LONG DeInit() override;
    LONG Is80211aSupport() override;
    LONG SetOPMode(LONG mode) override;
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

    // wlan_status.cpp: the connection, signal and counters through the
    // Native Wi-Fi manager. 0 with only the media-state flag written when
    // the interface state cannot be read.
    LONG QueryApWLANStatus(ApWLANStatus *status) override;

    CNativeWiFiMgr *Manager() const { return m_pNativeWiFiMgr; }

private:
    // The manager's code maps of the connection's security and BSS type
    // into the status record's codes; 1.
    LONG MapAuthentication(LONG algorithm, DWORD *mode);
    LONG MapCipher(LONG algorithm, DWORD *encryption);
    LONG MapBssType(LONG bssType, LONG *networkMode);

    HMODULE m_hWlanApi = nullptr;
    LONG m_nEncryptedPassword = 0;
    CNativeWiFiMgr *m_pNativeWiFiMgr = nullptr;
};
