// SoftAP::WriteandSetConfigData: a configuration made permanent and live in
// one call.
//
//   1. every setting of the record goes into the adapter's "ApDefault"
//      subkey (stored forms: softap/config_registry.h);
//   2. "ApDefault" is copied into the driver key, where the driver reads it
//      when it starts;
//   3. the running driver gets the settings through the steps of
//      config_steps.h, in this flow's order. Unlike SoftAP::SetConfigData it
//      sends the wireless mode as passed (the registry gets the reduced
//      one), treats rate -1 as automatic, sends the preamble as 1 or 0,
//      uses the proxy numbers for the Vista threshold sets, and sends the
//      AP-options, RADIUS and rekey records from the caller's block as they
//      are.
//
// Nothing reaches the caller: every registry write and driver request logs
// its status and none stops the flow.
#include <cstring>
#include <string>

#include "api/gvar.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/registry_client.h"
#include "platform/registry_utils.h"
#include "softap/config_registry.h"
#include "softap/config_steps.h"
#include "softap/country_region.h"
#include "softap/security_keys.h"
#include "softap/softap.h"
#include "softap/switch_settings.h"

namespace {

using namespace config_registry;

const ApplyLog kWriteandSetConfigDataLog = {
    .phyMode = "[Korvane] SoftAP::WriteandSetConfigData(), SET_PHY_MODE Oid = 0x%08x (Status=%d), "
               "QN_802_11_PHY_MODE WirelessMode = %d\n",
    .configurationBeacon = "[Korvane] SoftAP::WriteandSetConfigData(), SET_CONFIGURATION Oid = 0x%08x (Status=%d), "
                           "NDIS_802_11_CONFIGURATION.BeaconPeriod = %d\n",
    .configurationDsConfig = "[Korvane] SoftAP::WriteandSetConfigData(), SET_CONFIGURATION Oid = 0x%08x (Status=%d), "
                             "NDIS_802_11_CONFIGURATION.DSConfig = %d\n",
    .configurationBeacon2 = "[Korvane] SoftAP::WriteandSetConfigData(), Set CONFIGURATION Oid  = 0x%08x (Status=%d), "
                            "NDIS_802_11_CONFIGURATION.BeaconPeriod = %d\n",
    .configurationDsConfig2 = "[Korvane] SoftAP::WriteandSetConfigData(), Set CONFIGURATION Oid  = 0x%08x (Status=%d), "
                              "NDIS_802_11_CONFIGURATION.DSConfig = %d\n",
    .htPhyMode = "[Korvane] SoftAP::WriteandSetConfigData(), SET_HT_PHYMODE Oid = 0x%08x (Status=%d), "
                 "OID_SET_HT_PHYMODE.%s = 0x%X\n",
    .countryRegion = "[Korvane] SoftAP::WriteandSetConfigData(), SET_COUNTRY_REGION Oid = 0x%08x (Status=%d), "
                     "Country Region = 0x%X\n",
    .countryRegionUnknown =
        "[Korvane] SoftAP::WriteandSetConfigData(), Query COUNTRY_REGION failed, Country Region not set\n",
    .txPower = "[Korvane] SoftAP::WriteandSetConfigData(), Set TX_POWER_LEVEL_1 Oid = 0x%08x (Status=%d), "
               "TX Power Percent = %d\n",
    .ratesModeInvalid = "[Korvane]SoftAP::WriteandSetConfigData: Set TX Rate Failed!\n",
    .ratesUnexpected = "[Korvane]SoftAP::WriteandSetConfigData: Set Rates ERROR! Rate value is unexpected\n",
    .ratesPhyModeError = "[Velmar]PhyMode ERROR",
    .rates = "[Korvane] SoftAP::WriteandSetConfigData(), Set DESIRED_RATES Oid = 0x%08x (Status=%d), "
             "NDIS_802_11_RATES = 0x%X%X\n",
    .preamble = "[Korvane] SoftAP::WriteandSetConfigData(), Set TX Preamble by QUERY_PREAMBLE Oid = 0x%08x "
                "(Status=%d), QN_802_11_PREAMBLE = %d\n",
    .rtsThreshold = "[Korvane] SoftAP::WriteandSetConfigData(), Set _RTS_THRESHOLD Oid = 0x%08x (Status=%d), "
                    "NDIS_802_11_RTS_THRESHOLD = %d\n",
    .fragThreshold = "[Korvane] SoftAP::WriteandSetConfigData(), Set FRAGMENTATION_THRESHOLD Oid = 0x%08x "
                     "(Status=%d), NDIS_802_11_FRAGMENTATION_THRESHOLD = %d\n",
    .apConfig = "[Korvane] SoftAP::WriteandSetConfigData(), Set AP_CONFIG Oid = 0x%08x (Status=%d), "
                "QN_802_11_AP_CONFIG.%s = %d\n",
    .authMode = "[Korvane] SoftAP::WriteandSetConfigData(), Set AUTHENTICATION_MODE Oid = 0x%08x (Status=%d), "
                "Authentication Mode = %d\n",
    .encryption = "[Korvane] SoftAP::WriteandSetConfigData(), Set SET_ENCRYPTION_STATUS Oid = 0x%08x (Status=%d), "
                  "Encryption Status = %d\n",
    .radiusIp = "[Korvane] SoftAP::WriteandSetConfigData(), Set SET_RADIUS_DATA Oid = 0x%08x (Status=%d), "
                "QN_802_11_RADIUS_DATA.RediusIP = 0x%X\n",
    .radiusPort = "[Korvane] SoftAP::WriteandSetConfigData(), Set SET_RADIUS_DATA Oid = 0x%08x (Status=%d), "
                  "QN_802_11_RADIUS_DATA.RediusPort = %d\n",
    .radiusKey = "[Korvane] SoftAP::WriteandSetConfigData(), Set SET_RADIUS_DATA Oid = 0x%08x (Status=%d), "
                 "QN_802_11_RADIUS_DATA.RediusKey = (not shown)\n",
    .radiusKeyTooLong = "[Korvane] SoftAP::WriteandSetConfigData(): Set Radius Data Oid, memcpy_s() failed\n",
    .rekeyMethod = "[Korvane] WriteandSetConfigData(), Set SET_WPA_REKEY Oid = 0x%08x (Status=%d), "
                   "QN_802_11_WPA_REKEY.ReKeyMethod = %d\n",
    .rekeyInterval = "[Korvane] WriteandSetConfigData(), Set SET_WPA_REKEY Oid = 0x%08x (Status=%d), "
                     "QN_802_11_WPA_REKEY.ReKeyInterval = %d\n",
    .ssidTooLong = "[Korvane] SoftAP::WriteandSetConfigData(): SsidLength %u is above 32, only 32 bytes of the SSID "
                   "are used\n",
    .ssidLength = "[Korvane] WriteandSetConfigData(), Set SSID Oid = 0x%08x (Status=%d), "
                  "NDIS_802_11_SSID.SsidLength = %d\n",
    .ssid = "[Korvane] WriteandSetConfigData(), Set SSID Oid = 0x%08x (Status=%d), NDIS_802_11_SSID.Ssid = %s\n",
    .keys = kWriteandSetConfigDataKeyLog,
};

// Writes the values of "ApDefault", each logged with its status. Texts are
// stored without their terminator: the byte after the counted ones is not a
// zero, so the registry does not take one in. A writer that may not store
// writes nothing.
class ApDefaultWriter {
public:
    ApDefaultWriter(LPCSTR keyPath, bool mayStore) : keyPath_(keyPath), mayStore_(mayStore) {}

    bool MayStore() const { return mayStore_; }

    void Text(LPCSTR name, const std::string &text, bool shown = true) {
        if (!mayStore_) return;
        std::string data = text + '\x01';
        LONG rc = SetRegValue(HKEY_LOCAL_MACHINE, keyPath_, name, reinterpret_cast<const BYTE *>(data.data()),
                              REG_SZ, static_cast<DWORD>(text.size()));
        SecureZeroMemory(data.data(), data.size());
        if (shown)
            DebugPrint("[Korvane] SoftAP::WriteandSetConfigData(), Write ApDefault Key(Status=%d), %s = %s\n", rc, name,
                       text.c_str());
        else
            DebugPrint("[Korvane] SoftAP::WriteandSetConfigData(), Write ApDefault Key(Status=%d), %s = (not shown)\n",
                       rc, name);
    }
    void Decimal(LPCSTR name, LONG value) { Text(name, std::to_string(value)); }
    void Dword(LPCSTR name, DWORD value) {
        if (!mayStore_) return;
        BYTE data[4];
        for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(value >> (8 * i));
        LONG rc = SetRegValue(HKEY_LOCAL_MACHINE, keyPath_, name, data, REG_DWORD, sizeof(data));
        DebugPrint("[Korvane] SoftAP::WriteandSetConfigData(), Write ApDefault Key(Status=%d), %s = 0x%08x\n", rc, name,
                   static_cast<unsigned>(value));
    }
    void NotWritten(LPCSTR name, LPCSTR why) {
        DebugPrint("[Korvane] SoftAP::WriteandSetConfigData(), %s not written: %s\n", name, why);
    }

private:
    LPCSTR keyPath_;
    bool mayStore_;
};

// A text field read up to its terminator or its end, never past it.
template <size_t N> std::string FieldText(const CHAR (&field)[N], size_t count = N) {
    size_t length = 0;
    while (length < count && length < N && field[length] != '\0') ++length;
    return std::string(field, length);
}

void Wipe(std::string &s) { SecureZeroMemory(s.data(), s.size()); }

// The stored form of a WEP key by its type: its own digits for type 0, two
// upper-case hexadecimal digits per character for type 1 (in a 64-byte
// buffer, so at most 31 characters). Any other type has no stored form.
bool WepKeyToStore(const CHAR (&field)[64], LONG type, std::string &out) {
    std::string text = FieldText(field);
    bool ok = true;
    if (type == 0) {
        out = text;
    } else if (type == 1) {
        CHAR hex[64] = {};
        if (AsciiToHexText(hex, sizeof(hex), text.c_str()) != 0) {
            DebugPrint("[Korvane] SoftAP::WriteandSetConfigData: StringToHexString() return NOT 0!\n");
            out.clear();
        } else {
            out = hex;
        }
        SecureZeroMemory(hex, sizeof(hex));
    } else {
        out.clear();
        ok = false;
    }
    Wipe(text);
    return ok;
}

}  // namespace

void SoftAP::CopyApDefaultToAdapterKey() {
    DebugPrint("[Korvane] --> SoftAP::CopyApDefaultToAdapterKey()\n");
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    std::string apDefault = std::string(driverKey) + "\\" + kApDefaultSubKey;
    HKEY source = nullptr;
    HKEY destination = nullptr;
    if (!m_pRegistryClient) {
        DebugPrint("[Korvane] SoftAP::CopyApDefaultToAdapterKey(), no registry client\n");
    } else if (LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE, &source);
               rc != ERROR_SUCCESS) {
        source = nullptr;
        DebugPrint("[Korvane] SoftAP::CopyApDefaultToAdapterKey(), open ApDefault failed (%d), nothing copied\n",
                   static_cast<int>(rc));
    } else if (LONG rc2 = m_pRegistryClient->OpenKey(HKEY_LOCAL_MACHINE, driverKey, 0, KEY_ALL_ACCESS, &destination,
                                                     REG_KIND_ADVANCE);
               rc2 != ERROR_SUCCESS) {
        destination = nullptr;
        DebugPrint("[Korvane] SoftAP::CopyApDefaultToAdapterKey(), open driver key failed (%d), nothing copied\n",
                   static_cast<int>(rc2));
    } else if (!QuCopyRegValues(source, destination, driverKey)) {
        DebugPrint("[Korvane] SoftAP::CopyApDefaultToAdapterKey(), not every value was copied\n");
    }
    if (destination) RegCloseKey(destination);
    if (source) RegCloseKey(source);
    DebugPrint("[Korvane] <-- SoftAP::CopyApDefaultToAdapterKey()\n");
}

void SoftAP::WriteandSetConfigData(pApConfigData config, ApOidRecords records) {
    using namespace config_steps;
    const ApplyLog &log = kWriteandSetConfigDataLog;
    DebugPrint("[Korvane] --> SoftAP::WriteandSetConfigData()\n");
    OneApplyScope oneRead(*this);
    const LONG os = gVar.nOSCode;
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    const std::string apDefault = std::string(driverKey) + "\\" + kApDefaultSubKey;
    const dataDlgAuthSecu &s = config.dataDlgAuthSecu;
    // -1 is the caller's "automatic", here and for the driver.
    if (config.nTXRate == -1) config.nTXRate = 0;

    // The caller's configuration ends a preparation that stopped partway,
    // before any of it is stored: while the preparation's mark stays, the
    // next switch would replace what is stored by the defaults file, so
    // nothing is stored then (the driver still gets the configuration).
    const bool mayStore = EndPendingPreparation(apDefault.c_str());
    if (!mayStore)
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] SoftAP::WriteandSetConfigData(), the preparation of ApDefault is still pending: "
                        "the configuration is not stored\n");
    ApDefaultWriter reg(apDefault.c_str(), mayStore);
    LONG storedMode = config.wirelessMode;
    GetCompensativeWirelessMode(&storedMode);
    reg.Decimal(kWirelessMode, storedMode);
    reg.Decimal(kTransRate, config.nTXRate);
    reg.Decimal(kTxPower, config.nTXPower);
    reg.Decimal(kChannel, static_cast<LONG>(FrequencyToChannel(static_cast<DWORD>(config.lFreq))));
    reg.Decimal(kBeaconPeriod, config.nBeaconPeriod);
    reg.Decimal(kBgProtection, config.nBGProtection);
    // A region the driver fixes keeps its stored value.
    DWORD word = 0;
    LONG aSettable = 0, bgSettable = 0;
    if (!QueryCountryRegion(&word, &aSettable, &bgSettable))
        DebugPrint("[Korvane] SoftAP::WriteandSetConfigData(), Query COUNTRY_REGION failed, regions stored as given\n");
    if (bgSettable) reg.Decimal(kCountryRegion, config.nCountryRegion_11BG);
    if (aSettable) reg.Decimal(kCountryRegionABand, config.nCountryRegion_11A);
    reg.Decimal(kPreambleType, config.nTXPreamble);
    reg.Decimal(kRtsThresh, config.nRtsThreshold);
    reg.Decimal(kFragThresh, config.nFragThreshold);
    reg.Decimal(kTxBurst, config.bTXBurst);
    reg.Decimal(kTurboRate, config.bTurboRate);
    reg.Decimal(kNoForwarding, config.bNoForwarding);
    reg.Decimal(kHideSsid, config.bHideSSID);
    reg.Decimal(kShortSlot, config.bShortSlot);
    // Codes of Vista's IHV range are stored as signed numbers.
    reg.Decimal(AuthModeValueName(os), static_cast<LONG>(AuthModeToDriver(s.enumAuthenMode)));
    reg.Decimal(EncryptionValueName(os), static_cast<LONG>(EncryptionToDriver(s.enumEncryStatus)));
    reg.Text(kRadiusIp, std::to_string(static_cast<unsigned long>(s.dwRadiusIP)));
    reg.Decimal(kRadiusPort, s.nRadiusPort);
    {
        // Read by the driver from its key: always the plain text.
        std::string plain = FieldText(s.chRadiusKey);
        reg.Text(kRadiusKey, plain, false);
        Wipe(plain);
    }
    reg.Decimal(kRekeyInterval, s.nRekeyInterval);
    reg.Decimal(kRekeyMethod, s.nRekeyMethod);
    {
        // The text of the field, as the key installed below: nPSKKeyLen does
        // not cut it.
        PassphraseLengthAgrees(s, "SoftAP::WriteandSetConfigData()");
        std::string psk = FieldText(s.chPSKKey);
        reg.Text(kWpaPsk, psk, false);
        Wipe(psk);
    }
    // One-based. An index from -1 to 4 is stored as itself plus one; any
    // other names no key and is stored as "5", which reads back as index 4,
    // no transmit key, without arithmetic on the caller's number.
    if (s.nKeyIndex >= -1 && s.nKeyIndex <= kWepKeyCount) {
        reg.Decimal(kWepKeyUse, s.nKeyIndex + 1);
    } else {
        DebugPrint("[Korvane] SoftAP::WriteandSetConfigData(): nKeyIndex %d names no key, WEPKeyUse = %d\n",
                   static_cast<int>(s.nKeyIndex), static_cast<int>(kWepKeyCount + 1));
        reg.Decimal(kWepKeyUse, kWepKeyCount + 1);
    }
    const LONG types[4] = {s.nKey1Type, s.nKey2Type, s.nKey3Type, s.nKey4Type};
    for (int k = 0; k < 4; ++k) reg.Decimal(kWepKeyTypes[k], types[k]);
    const CHAR(*const keys[4])[64] = {&s.chWEPKey1, &s.chWEPKey2, &s.chWEPKey3, &s.chWEPKey4};
    for (int k = 0; k < 4; ++k) {
        std::string stored;
        // A key of an unknown form is stored empty: never another key's text.
        if (!WepKeyToStore(*keys[k], types[k], stored)) reg.NotWritten(kWepKeys[k], "key type is not 0 or 1, stored empty");
        reg.Text(kWepKeys[k], stored, false);
        Wipe(stored);
    }
    reg.Decimal(kAutoChannelSelect, config.bAutoChanSel);
    const DWORD ssidLength = SsidLengthToSend(config.SSID, log);
    {
        CHAR ssid[sizeof(config.SSID.Ssid) + 1] = {};
        std::memcpy(ssid, config.SSID.Ssid, ssidLength);
        reg.Text(kSsid, ssid);
    }
    reg.Decimal(kIdleTime, config.nIdleTime);
    const bool has11n = Is80211nSupport() == 1;
    if (has11n) {
        reg.Dword(kTransmitSetting, config.HT_PhyMode);
        reg.Decimal(kAllowBW40Capability, config.bAllowBW40Capability);
    }

    if (reg.MayStore()) CopyApDefaultToAdapterKey();

    // The driver gets the mode as passed; the reduction is for the registry.
    SendPhyMode(*this, os, config.wirelessMode, log);
    ApplyConfiguration(*this, os, config, false, log);
    if (has11n) SendHtPhyMode(*this, os, config.HT_PhyMode, log);
    ApplyCountryRegion(*this, os, config, log);
    ApplyConfiguration(*this, os, config, true, log);
    SendDesiredRates(*this, os, config.wirelessMode, config.nTXRate, log);
    ApplyValue(*this, QN_OID_802_11_QUERY_PREAMBLE, QN_OID_802_11_QUERY_PREAMBLE, config.nTXPreamble == 1 ? 1 : 0,
               log.preamble);
    ApplyValue(*this, RtsThresholdQueryOid(os), MarkSetOid(os, RtsThresholdQueryOid(os)), config.nRtsThreshold,
               log.rtsThreshold);
    ApplyValue(*this, FragThresholdQueryOid(os), MarkSetOid(os, FragThresholdQueryOid(os)), config.nFragThreshold,
               log.fragThreshold);
    SendTxPower(*this, os, config.nTXPower, log);
    // Aligned copies of the caller's records, sent as passed.
    OidRecordSet passed = LoadOidRecords(&records);
    ApplyApOptions(*this, os, passed.apConfig, log);

    // WPA-None (an ad hoc mode) and unknown codes run as open.
    const LONG auth = s.enumAuthenMode >= AP_AUTH_OPEN && s.enumAuthenMode <= AP_AUTH_WPA_WPA2_PSK &&
                              s.enumAuthenMode != AP_AUTH_WPA_NONE
                          ? s.enumAuthenMode
                          : AP_AUTH_OPEN;
    const LONG encryption = CorrectedEncryption(auth, s.enumEncryStatus);
    SendAuthMode(*this, os, auth, log);
    SendEncryption(*this, os, encryption, log);
    if (UsesRadius(auth)) ApplyRadiusData(*this, os, passed.radiusData, MarkSetOid(os, RadiusQueryOid(os)), log);
    if (UsesPreSharedKey(auth)) InstallPskKey(s, config.SSID.Ssid, ssidLength, log.keys);
    if (UsesRekey(auth)) ApplyRekey(*this, os, passed.wpaRekey, log);
    if (UsesWepKeys(auth, encryption)) InstallWepKeys(s, log.keys);
    if (os <= kLastOsCodeOf2000XpOids) SendSsid(*this, config.SSID, ssidLength, log);
    SecureZeroMemory(&config.dataDlgAuthSecu, sizeof(config.dataDlgAuthSecu));
    DebugPrint("[Korvane] <-- SoftAP::WriteandSetConfigData()\n");
}
