// The Vista access point: every driver operation is one request of the
// table below, sent through the inherited OIDQueryInfo / OIDSetInfo; the
// radio, the WLAN interface and the hosted network go through the Native
// Wi-Fi manager.
#include "softap/softap_vista.h"

#include "nativewifi/vista_profiles.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "nativewifi/native_wifi_mgr.h"
#include "platform/debug_log.h"
#include "platform/oid_request.h"
#include "platform/registry_utils.h"

namespace {
using Request = SoftAP_Table::Request;

const Request kQueryOpMode = {"QueryOPMode", QN_OID_QUERY_OP_MODE, 4, false,
                              "[Korvane] SoftAP_Vista:: Query OPMode Oid Successfully!\n",
                              "[Korvane] SoftAP_Vista:: Query OPMode Oid Failed!\n"};
const Request kResetStatistics = {"ResetStatisticsCounter", QN_OID_RESET_COUNTERS, 4, true,
                                  "[Korvane] SoftAP_Vista:: Reset Statistics Counter Successfully!\n",
                                  "[Korvane] SoftAP_Vista:: Reset Statistics Counter Failed!\n"};
const Request kQueryMacTableNot11n = {"QueryMacTableNOT_11N", QN_OID_QUERY_MAC_TABLE, kMacTableSizeNot11n, false,
                                      "[Korvane] SoftAP_Vista:: Query MacTable Successfully!\n",
                                      "[Korvane] SoftAP_Vista:: Query MacTable Failed!\n"};
const Request kQueryMacTable = {"QueryMacTable", QN_OID_QUERY_MAC_TABLE, kMacTableSize, false,
                                "[Korvane] SoftAP_Vista:: Query MacTable Successfully!\n",
                                "[Korvane] SoftAP_Vista:: Query MacTable Failed!\n"};
const Request kSetAcl = {"Set80211ACL", QN_OID_SET_ACL, kAccessControlListSize, true,
                         "[Korvane] SoftAP_Vista:: Set ACL Oid Successfully!\n",
                         "[Korvane] SoftAP_Vista:: Set ACL Oid Failed!\n"};
const Request kQueryConfiguration = {"Query80211CONFIGURATION", QN_OID_QUERY_CONFIGURATION,
                                     sizeof(NDIS_802_11_CONFIGURATION), false,
                                     "[Korvane] SoftAP_Vista:: Query QN_OID_QUERY_CONFIGURATION Successfully!\n",
                                     "[Korvane] SoftAP_Vista:: Query QN_OID_QUERY_CONFIGURATION Failed!\n"};
const Request kQueryStaConfig = {"QuerySTAConfig", QN_OID_QUERY_STA_CONFIG, kStationConfigSize, false,
                                 "[Korvane] SoftAP_Vista:: Query STA Config Successfully!\n",
                                 "[Korvane] SoftAP_Vista:: Query STA Config Failed!\n"};
const Request kQueryRssi = {"QuerySignalStrength", QN_OID_QUERY_RSSI, 4, false,
                            "[Korvane] SoftAP_Vista:: Query QN_OID_QUERY_RSSI Successfully!\n",
                            "[Korvane] SoftAP_Vista:: Query QN_OID_QUERY_RSSI Failed!\n"};
const Request kQueryEventTable = {"QueryEventTable", QN_OID_QUERY_EVENT_TABLE, kEventTableSize, false,
                                  "[Korvane] SoftAP_Vista:: Query Event Table Successfully!\n",
                                  "[Korvane] SoftAP_Vista:: Query Event Table Failed!\n"};
const Request kQueryAironetIp = {"QueryAIRONETIP", QN_OID_QUERY_AIRONETIP_INFO, kAironetIpInfoSize, false,
                                 "[Korvane] SoftAP_Vista:: Query AIRONETIP Successfully!\n",
                                 "[Korvane] SoftAP_Vista:: Query AIRONETIP Failed!\n"};
const Request kQueryHwReg = {"QueryHWReg", QN_OID_QUERY_HARDWARE_REGISTER, sizeof(QN_HARDWARE_REGISTER), false,
                             "[Korvane] SoftAP_Vista::QueryHWReg(): QueryHWReg Oid Successfully!\n",
                             "[Korvane] SoftAP_Vista::QueryHWReg(): QueryHWReg Oid Faild!\n"};
const Request kSetHwReg = {"SetHWReg", QN_OID_SET_HARDWARE_REGISTER, sizeof(QN_HARDWARE_REGISTER), true,
                           "[Korvane] SoftAP_Vista::SetHWReg(): SetHWReg Oid Successfully!\n",
                           "[Korvane] SoftAP_Vista::SetHWReg(): SetHWReg Oid Faild!\n"};
const Request kQueryTuning = {"QueryRxAgcVgcTuning", QN_OID_QUERY_RX_AGC_VGC_TUNING, 4, false,
                              "[Korvane] SoftAP_Vista::QueryRxAgcVgcTuning(): QueryRxAgcVgcTuning Oid Successfully!\n",
                              "[Korvane] SoftAP_Vista::QueryRxAgcVgcTuning(): QueryRxAgcVgcTuning Oid Faild!\n"};
const Request kSetTuning = {"SetRxAgcVgcTuning", QN_OID_SET_RX_AGC_VGC_TUNING, 4, true,
                            "[Korvane] SoftAP_Vista::SetRxAgcVgcTuning(): SetRxAgcVgcTuning Oid Successfully!\n",
                            "[Korvane] SoftAP_Vista::SetRxAgcVgcTuning(): SetRxAgcVgcTuning Oid Faild!\n"};
const Request kSetMicError = {"SetGENMICERROR", QN_OID_SET_GEN_MIC_ERROR, 0, true,
                              "[Korvane] SoftAP_Vista::SetGENMICERROR(): SetGENMICERROR Oid Successfully!\n",
                              "[Korvane] SoftAP_Vista::SetGENMICERROR(): SetGENMICERROR Oid Faild!\n"};
const Request kSetImmeBA = {"SetIMMEBA", QN_OID_SET_IMME_BA, sizeof(ImmeBARecord), true,
                            "[Korvane] SoftAP_Vista::SetIMMEBA(): SetIMMEBA Oid Successfully!\n",
                            "[Korvane] SoftAP_Vista::SetIMMEBA(): SetIMMEBA Oid Faild!\n"};
const Request kQueryBACap = {"QueryBACap", QN_OID_QUERY_BA_CAP, sizeof(BACapRecord), false,
                             "[Korvane] SoftAP_Vista::QueryBACap(): QueryBACap Oid Successfully!\n",
                             "[Korvane] SoftAP_Vista::QueryBACap(): QueryBACap Oid Failed!\n"};
const Request kSetBACap = {"SetBACap", QN_OID_SET_BA_CAP, sizeof(BACapRecord), true,
                           "[Korvane] SoftAP_Vista::SetBACap(): SetBACap Oid Successfully!\n",
                           "[Korvane] SoftAP_Vista::SetBACap(): SetBACap Oid Faild!\n"};
const Request kQueryBATable = {"QueryBATable", QN_OID_QUERY_BA_TABLE, kBaTableSize, false,
                               "[Korvane] SoftAP_Vista::QueryBATable(): QueryBATable Oid Successfully!\n",
                               "[Korvane] SoftAP_Vista::QueryBATable(): QueryBATable Oid Failed!\n"};
const Request kQueryBandwidth = {"CheckAllowBW40ForBand", QN_OID_QUERY_EEPROM_BANDWIDTH, 4, false,
                                 "[Korvane] QN_OID_QUERY_EEPROM_BANDWIDTH Oid Successfully!\n",
                                 "[Korvane] QN_OID_QUERY_EEPROM_BANDWIDTH Oid Faild!\n"};
const SoftAP_Table::RequestTable kRequests = {kQueryOpMode, kResetStatistics, kQueryMacTableNot11n, kQueryMacTable, kSetAcl,
                                              kQueryConfiguration, kQueryStaConfig, kQueryRssi, kQueryEventTable,
                                              kQueryAironetIp, kQueryHwReg, kSetHwReg, kQueryTuning, kSetTuning,
                                              kSetMicError, kSetImmeBA, kQueryBACap, kSetBACap, kQueryBATable};

}  // namespace

SoftAP_Vista::SoftAP_Vista(HWND notifyWindow, CRegistryClient *registryClient, LONG encryptedPassword)
    : SoftAP_Table(registryClient, "SoftAP_Vista", kRequests), m_nEncryptedPassword(encryptedPassword) {
    DebugPrint("[Korvane] --> SoftAP_Vista::SoftAP_Vista()\n");
    m_hWlanApi = LoadWlanApi();
    if (m_hWlanApi) {
        DebugPrint("[Korvane] Load WlanApi.dll successfully\n");
        m_pNativeWiFiMgr =
            new (std::nothrow) CNativeWiFiMgr(notifyWindow, this, m_hWlanApi, registryClient, m_nEncryptedPassword);
    } else {
        DebugPrint("[Korvane] Load WlanApi.dll failed!\n");
    }
    DebugPrint("[Korvane] <-- SoftAP_Vista::SoftAP_Vista()\n");
}

SoftAP_Vista::~SoftAP_Vista() {
    // The manager looks its functions up in the module: it goes first.
    delete m_pNativeWiFiMgr;
    m_pNativeWiFiMgr = nullptr;
    if (m_hWlanApi) FreeLibrary(m_hWlanApi);
    m_hWlanApi = nullptr;
}

LONG SoftAP_Vista::AdapterSelect(const AdapterRecord *record, LONG, LONG) {
    if (!record) return 0;
    // A device that does not answer is not taken over; the manager is still
    // bound by the given name, as the caller chose that adapter.
    if (IsDriverResponding(record->szDevicePath)) std::memcpy(&m_Adapter, record, sizeof(m_Adapter));
    if (!m_pNativeWiFiMgr) return -2;
    char name[sizeof(record->szName) + 1] = {};
    std::memcpy(name, record->szName, sizeof(record->szName));
    DWORD result = m_pNativeWiFiMgr->Init(name, m_Adapter.nModelIndex);
    if (result != ERROR_SUCCESS) {
        DebugPrint("[Korvane] SoftAP_Vista::AdapterSelect(): CNativeWiFiMgr::Init() return value = 0x%X\n", result);
        return -2;
    }
    return 1;
}

LONG SoftAP_Vista::DeInit() { return 1; }

LONG SoftAP_Vista::Is80211aSupport() {
    DebugPrint("[Korvane] --> SoftAP_Vista::Is80211aSupport()\n");
    if (!m_pNativeWiFiMgr) return 0;
    LONG supported = 0;
    if (m_pNativeWiFiMgr->IsSupportAMode(&supported) != ERROR_SUCCESS) return 0;
    if (supported != 1) return supported;
    DWORD mode = 0;
    if (!GetCountryWirelessModeInfoFromReg(&mode)) return 1;
    return (mode >> 28) == 0x1 ? 1 : 0;
}

LONG SoftAP_Vista::SetOPMode(LONG mode) {
    DebugPrint("[Korvane] --> SoftAP_Vista::SetOPMode()\n");
    // The stored mode is what the driver starts with; a failed write does
    // not keep the running driver from switching.
    WriteDecimalValue("SetOPMode", nullptr, "OpMode", mode);
    DWORD value = static_cast<DWORD>(mode);
    LONG result = OIDSetInfo(QN_OID_SET_OP_MODE, &value, sizeof(value));
    DebugPrint("[Korvane] SoftAP_Vista:: Set OPMode Oid(Status=%d), QN_OID_SET_OP_MODE = %d\n", result,
               static_cast<int>(mode));
    return result;
}


LONG SoftAP_Vista::CheckAllowBW40ForBand(DWORD *bandFlags) {
    if (!bandFlags) {
        DebugPrint("[Korvane] SoftAP_Vista::CheckAllowBW40ForBand(): no band flags given\n");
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

LONG SoftAP_Vista::QuerySWRadioState(LONG *swOn, LONG *hwOn) {
    if (!m_pNativeWiFiMgr) return 0;
    DWORD result = m_pNativeWiFiMgr->GetSWRadioState(swOn, hwOn);
    DebugPrint("[Korvane] SoftAP_Vista::QuerySWRadioState(), CNativeWiFiMgr::GetSWRadioState() return value = 0x%X\n",
               result);
    return result == ERROR_SUCCESS ? 1 : 0;
}

LONG SoftAP_Vista::SetSWRadioState(LONG on) {
    DebugPrint("[Korvane] --> SoftAP_Vista::SetSWRadioState()\n");
    DWORD radio = m_pNativeWiFiMgr ? m_pNativeWiFiMgr->SetSWRadioState(on) : ERROR_INVALID_PARAMETER;
    DebugPrint("[Korvane] SoftAP_Vista::SetSWRadioState(), CNativeWiFiMgr::SetSWRadioState() return value = 0x%X\n",
               radio);
    // "Radio" stores whether the radio is off, for the driver's next start:
    // only a switch the service made is recorded.
    if (radio != ERROR_SUCCESS) return 0;
    LONG off = on == 0 ? 1 : 0;
    LONG root = WriteDecimalValue("SetSWRadioState", nullptr, "Radio", off);
    LONG apDefault = WriteDecimalValue("SetSWRadioState", "ApDefault", "Radio", off);
    return (root == REGUTIL_OK && apDefault == REGUTIL_OK) ? 1 : 0;
}

LONG SoftAP_Vista::ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance) {
    return m_pNativeWiFiMgr ? m_pNativeWiFiMgr->ReadExtAPConfig(config, driverInstance) : 0;
}

DWORD SoftAP_Vista::HostedNetworkSetup(ExtAPConfigData config, LPCSTR hardwareIdPattern) {
    return m_pNativeWiFiMgr ? m_pNativeWiFiMgr->HostedNetworkSetup(config, hardwareIdPattern)
                            : ERROR_INVALID_PARAMETER;
}

LONG SoftAP_Vista::WriteExtAPConfig(ExtAPConfigData config, LPCSTR driverInstance) {
    return m_pNativeWiFiMgr ? m_pNativeWiFiMgr->WriteExtAPConfig(config, driverInstance) : 0;
}

LONG SoftAP_Vista::DeleteVistaWindowsProfile() { return RemoveAllWindowsProfiles(m_pNativeWiFiMgr); }

void SoftAP_Vista::SetVistaWindowsProfile(LPCSTR ssid, LONG length) {
    ConnectOpenAdhocWindowsProfile(m_pNativeWiFiMgr, ssid, length);
}

LONG SoftAP_Vista::WlanDeleteAllQuentaWindowsProfiles() { return RemoveQuentaWindowsProfiles(m_pNativeWiFiMgr); }
