// SoftAP::SetConfigData: the configuration record made live on the driver,
// without touching the registry. The steps are those of config_steps.h, in
// this flow's order; the caller's OID-record block receives the AP-options,
// RADIUS and rekey records as built and they are sent from there, so the
// caller can hand the same block to the storing flow afterwards.
#include <cstring>

#include "api/gvar.h"
#include "platform/debug_log.h"
#include "softap/config_steps.h"
#include "softap/softap.h"

namespace {

const ApplyLog kSetConfigDataLog = {
    .phyMode = "[Korvane] SoftAP::SetConfigData(), SET_PHY_MODE Oid = 0x%08x (Status=%d), QN_802_11_PHY_MODE = %d\n",
    .configurationBeacon =
        "[Korvane] SoftAP::SetConfigData(), Set QN_OID_SET_CONFIGURATION Oid = 0x%08x (Status=%d), "
        "NDIS_802_11_CONFIGURATION.BeaconPeriod = %d\n",
    .configurationDsConfig =
        "[Korvane] SoftAP::SetConfigData(), Set QN_OID_SET_CONFIGURATION Oid = 0x%08x (Status=%d), "
        "NDIS_802_11_CONFIGURATION.DSConfig = %d\n",
    .configurationBeacon2 = "[Korvane] SoftAP::SetConfigData(), Set CONFIGURATION Oid = 0x%08x (Status=%d), "
        "NDIS_802_11_CONFIGURATION.BeaconPeriod = %d\n",
    .configurationDsConfig2 = "[Korvane] SoftAP::SetConfigData(), Set CONFIGURATION Oid = 0x%08x (Status=%d), "
        "NDIS_802_11_CONFIGURATION.DSConfig = %d\n",
    .htPhyMode =
        "[Korvane] SoftAP::SetConfigData(), SET_HT_PHYMODE Oid = 0x%08x (Status=%d), OID_SET_HT_PHYMODE.%s = 0x%X\n",
    .countryRegion =
        "[Korvane] SoftAP::SetConfigData(), SET_COUNTRY_REGION Oid = 0x%08x (Status=%d), Country Region = 0x%X\n",
    .countryRegionUnknown =
        "[Korvane] SoftAP::SetConfigData(), Query COUNTRY_REGION failed, Country Region not set\n",
    .txPower =
        "[Korvane] SoftAP::SetConfigData(), SET_TX_POWER_LEVEL_1 Oid = 0x%08x (Status=%d), TX Power Percent = %d\n",
    .ratesModeInvalid = "[Korvane]SoftAP::SetConfigData(): Set TX Rate Oid Failed!\n",
    .ratesUnexpected = "[Korvane]SoftAP::SetConfigData(): Set Rates ERROR! Rate value is unexpected\n",
    .ratesPhyModeError = "[Velmar]PhyMode ERROR\n",
    .rates =
        "[Korvane] SoftAP::SetConfigData(), SET_DESIRED_RATES Oid = 0x%08x (Status=%d), NDIS_802_11_RATES = 0x%X%X\n",
    .preamble =
        "[Korvane] SoftAP::SetConfigData(), Set TX Preamble Oid QN_OID_802_11_QUERY_PREAMBLE = 0x%08x (Status=%d), "
        "QN_802_11_PREAMBLE = %d\n",
    .rtsThreshold =
        "[Korvane] SoftAP::SetConfigData(), Set RTS_THRESHOLD Oid = 0x%08x (Status=%d), "
        "NDIS_802_11_RTS_THRESHOLD = %d\n",
    .fragThreshold = "[Korvane] SoftAP::SetConfigData(), Set FRAGMENTATION_THRESHOLD Oid = 0x%08x (Status=%d), "
        "NDIS_802_11_FRAGMENTATION_THRESHOLD = %d\n",
    .apConfig =
        "[Korvane] SoftAP::SetConfigData(), SET_AP_CONFIG Oid = 0x%08x (Status=%d), QN_802_11_AP_CONFIG.%s = %d\n",
    .authMode =
        "[Korvane] SoftAP::SetConfigData(), SET_AUTHENTICATION_MODE Oid = 0x%08x (Status=%d), "
        "Authentication Mode = %d\n",
    .encryption =
        "[Korvane] SoftAP::SetConfigData(), SET_ENCRYPTION_STATUS Oid = 0x%08x (Status=%d), Encryption Status = %d\n",
    .radiusIp = "[Korvane] SoftAP::SetConfigData(), Set Radius Data Oid QUERY_RADIUS_DATA = 0x%08x (Status=%d), "
        "QN_802_11_RADIUS_DATA.RediusIP = 0x%X\n",
    .radiusPort = "[Korvane] SoftAP::SetConfigData(), Set Radius Data Oid QUERY_RADIUS_DATA = 0x%08x (Status=%d), "
        "QN_802_11_RADIUS_DATA.RediusPort = %d\n",
    .radiusKey = "[Korvane] SoftAP::SetConfigData(), Set Radius Data Oid QUERY_RADIUS_DATA = 0x%08x (Status=%d), "
        "QN_802_11_RADIUS_DATA.RediusKey = (not shown)\n",
    .radiusKeyTooLong = "[Korvane] SoftAP::SetConfigData(): Set Radius Data Oid, memcpy_s() failed\n",
    .rekeyMethod =
        "[Korvane] SetConfigData(), SET_WPA_REKEY Oid = 0x%08x (Status=%d), QN_802_11_WPA_REKEY.ReKeyMethod = %d\n",
    .rekeyInterval =
        "[Korvane] SetConfigData(), SET_WPA_REKEY Oid = 0x%08x (Status=%d), QN_802_11_WPA_REKEY.ReKeyInterval = %d\n",
    .ssidTooLong =
        "[Korvane] SoftAP::SetConfigData(): SsidLength %u is above 32, only 32 bytes of the SSID are used\n",
    .ssidLength =
        "[Korvane] SetConfigData(), Set SSID Oid OID_802_11_SSID = 0x%08x (Status=%d), "
        "NDIS_802_11_SSID.SsidLength = %d\n",
    .ssid =
        "[Korvane] SetConfigData(), Set SSID Oid OID_802_11_SSID = 0x%08x (Status=%d), NDIS_802_11_SSID.Ssid = %s\n",
    .keys = kSetConfigDataKeyLog,
};

}  // namespace

void SoftAP::SetConfigData(pApConfigData *config, ApOidRecords *records) {
    using namespace config_steps;
    const ApplyLog &log = kSetConfigDataLog;
    DebugPrint("[Korvane] --> SoftAP::SetConfigData()\n");
    if (!config || !records) {
        DebugPrint("[Korvane] SoftAP::SetConfigData(): no configuration record or OID-record block given\n");
        DebugPrint("[Korvane] <-- SoftAP::SetConfigData()\n");
        return;
    }
    OneApplyScope oneRead(*this);
    const LONG os = gVar.nOSCode;
    const pApConfigData &c = *config;
    const dataDlgAuthSecu &security = c.dataDlgAuthSecu;
    const DWORD ssidLength = SsidLengthToSend(c.SSID, log);

    LONG mode = c.wirelessMode;
    GetCompensativeWirelessMode(&mode);
    SendPhyMode(*this, os, mode, log);
    ApplyConfiguration(*this, os, c, false, log);
    if (Is80211nSupport() == 1) SendHtPhyMode(*this, os, c.HT_PhyMode, log);
    ApplyCountryRegion(*this, os, c, log);
    ApplyConfiguration(*this, os, c, true, log);
    SendTxPower(*this, os, c.nTXPower, log);
    SendDesiredRates(*this, os, mode, c.nTXRate, log);
    ApplyValue(*this, QN_OID_802_11_QUERY_PREAMBLE, QN_OID_802_11_QUERY_PREAMBLE, c.nTXPreamble, log.preamble);
    ApplyValue(*this, RtsThresholdQueryOid(os), SelectOid(os, OID_802_11_RTS_THRESHOLD, QN_OID_SET_RTS_THRESHOLD),
               c.nRtsThreshold, log.rtsThreshold);
    ApplyValue(*this, FragThresholdQueryOid(os),
               SelectOid(os, OID_802_11_FRAGMENTATION_THRESHOLD, QN_OID_SET_FRAGMENTATION_THRESHOLD),
               c.nFragThreshold, log.fragThreshold);
    BuildApOptions(c, mode, records->apConfig);
    ApplyApOptions(*this, os, records->apConfig, log);

    const LONG auth = security.enumAuthenMode;
    const LONG encryption = CorrectedEncryption(auth, security.enumEncryStatus);
    SendAuthMode(*this, os, auth, log);
    SendEncryption(*this, os, encryption, log);
    // Every 802.1X mode gets its server, so the driver never keeps the one
    // of an earlier configuration.
    if (UsesRadius(auth)) {
        BuildRadiusData(security, records->radiusData, log);
        ApplyRadiusData(*this, os, records->radiusData, RadiusQueryOid(os), log);
    }
    if (UsesPreSharedKey(auth)) InstallPskKey(security, c.SSID.Ssid, ssidLength, log.keys);
    if (UsesRekey(auth)) {
        BuildRekey(security, records->wpaRekey);
        ApplyRekey(*this, os, records->wpaRekey, log);
    }
    if (UsesWepKeys(auth, encryption)) InstallWepKeys(security, log.keys);
    // Vista and later take the SSID through Native Wi-Fi, not here.
    if (os <= kLastOsCodeOf2000XpOids) SendSsid(*this, c.SSID, ssidLength, log);
    DebugPrint("[Korvane] <-- SoftAP::SetConfigData()\n");
}
