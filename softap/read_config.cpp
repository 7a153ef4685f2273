// SoftAP::ReadConfigData: the live settings of the adapter's driver key into
// the caller's configuration record, value by value (softap/config_registry.h
// has the stored forms).
//
// Every value is independent: one that is missing or cannot be read leaves
// its field as the caller passed it, so a caller that wants defaults for
// the rest fills the record from KOVA_GetAPDefault first. The only
// correction made without a value is the idle-time range. The two key texts
// "RadiusKey" and "WPAPSK" are copied without a terminator (a 64-digit key
// fills its field); a caller that wants terminated texts passes a
// zero-filled record.
#include <cstring>
#include <string>

#include "api/gvar.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/registry_utils.h"
#include "softap/ap_config.h"
#include "softap/config_registry.h"
#include "softap/country_region.h"
#include "softap/softap.h"

namespace {

using namespace config_registry;

// One value of the driver key at a time, in a cleared 256-byte buffer with a
// terminator of its own after it, so a text that fills the buffer still
// ends. The buffer may hold a key: it is wiped when the reader goes.
class DriverKeyReader {
public:
    explicit DriverKeyReader(LPCSTR keyPath) : keyPath_(keyPath) {}
    ~DriverKeyReader() { SecureZeroMemory(buffer_, sizeof(buffer_)); }
    DriverKeyReader(const DriverKeyReader &) = delete;
    DriverKeyReader &operator=(const DriverKeyReader &) = delete;

    // Reads the value; on failure logs the value's failure line with tag.
    // shown: whether its text may appear in the log.
    bool Read(LPCSTR name, LPCSTR tag, bool shown = true) {
        SecureZeroMemory(buffer_, sizeof(buffer_));
        DWORD type = REG_NONE;
        DWORD length = kTextSize;
        LONG rc = QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath_, name, &type, buffer_, &length);
        if (rc == REGUTIL_OK || rc == REGUTIL_READ_FAILED) keyOpened_ = true;
        if (rc != REGUTIL_OK) {
            SecureZeroMemory(buffer_, sizeof(buffer_));
            DebugPrint("[Korvane] SoftAP::ReadConfigData(), %s failed, Status=%d\n", tag, rc);
            return false;
        }
        if (shown) DebugPrint("[Korvane] SoftAP::ReadConfigData(), Read Root Key, %s = %s\n", name, Text());
        else DebugPrint("[Korvane] SoftAP::ReadConfigData(), Read Root Key, %s = (not shown)\n", name);
        return true;
    }
    bool ReadNumber(LPCSTR name, LPCSTR tag, LONG &out) {
        if (!Read(name, tag)) return false;
        out = DecimalValue(Text());
        return true;
    }
    LPCSTR Text() const { return reinterpret_cast<LPCSTR>(buffer_); }
    DWORD TextLength() const { return static_cast<DWORD>(lstrlenA(Text())); }
    DWORD FirstDword() const {
        DWORD value;
        std::memcpy(&value, buffer_, sizeof(value));
        return value;
    }
    // Whether the key itself opened: a missing value is not a failed read.
    bool KeyOpened() const { return keyOpened_; }

private:
    static constexpr DWORD kTextSize = 256;
    LPCSTR keyPath_;
    BYTE buffer_[kTextSize + 1] = {};
    bool keyOpened_ = false;
};

void LogField(LPCSTR field, LONG value) {
    DebugPrint("[Korvane] SoftAP::ReadConfigData(), pApConfigData->%s = %d\n", field, static_cast<int>(value));
}
void LogSecret(LPCSTR field) {
    DebugPrint("[Korvane] SoftAP::ReadConfigData(), pApConfigData->dataDlgAuthSecu.%s = (not shown)\n", field);
}

// A stored key text goes into its 64-byte field without a terminator: at
// most the field's 64 characters, so no byte of the caller's old key stays
// behind a text that fills it. The number of characters copied.
LONG CopyKeyText(const std::string &text, CHAR (&field)[64], LPCSTR tag) {
    size_t count = text.size();
    if (count > sizeof(field)) {
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] SoftAP::ReadConfigData(), %s holds %u characters, %d read\n",
                        tag, static_cast<unsigned>(count), static_cast<int>(sizeof(field)));
        count = sizeof(field);
    }
    std::memcpy(field, text.data(), count);
    return static_cast<LONG>(count);
}

// A WEP key of the stored text by its form: type 0 the digits themselves,
// type 1 the characters the digit pairs stand for, cut at the first zero.
// Both are terminated in the field (at most 63 characters); any other type
// leaves the field alone.
void StoreWepKey(LPCSTR text, LONG type, CHAR (&field)[64]) {
    if (type == 0) {
        lstrcpynA(field, text, sizeof(field));
    } else if (type == 1) {
        BYTE bytes[sizeof(field) - 1] = {};
        LONG count = HexStrToBytes(text, bytes, sizeof(bytes));
        LONG used = 0;
        while (used < count && bytes[used] != 0) ++used;
        std::memcpy(field, bytes, static_cast<size_t>(used));
        field[used] = '\0';
        SecureZeroMemory(bytes, sizeof(bytes));
    }
}

}  // namespace

LONG SoftAP::ReadConfigData(pApConfigData *config) {
    DebugPrint("[Korvane] --> SoftAP::ReadConfigData()\n");
    if (!config) {
        DebugPrint("[Korvane] SoftAP::ReadConfigData(): no configuration record given\n");
        DebugPrint("[Korvane] <-- SoftAP::ReadConfigData()\n");
        return 0;
    }
    if (m_Adapter.szDriverInstance[0] == '\0') {
        // The bare class key holds no adapter's settings.
        DebugPrint("[Korvane] SoftAP::ReadConfigData(): no adapter selected\n");
        DebugPrint("[Korvane] <-- SoftAP::ReadConfigData()\n");
        return 0;
    }
    pApConfigData &c = *config;
    dataDlgAuthSecu &s = c.dataDlgAuthSecu;
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    DriverKeyReader reg(keyPath);
    LONG n = 0;

    if (reg.Read(kSsid, "REGSTR_SSID")) {
        DWORD length = reg.TextLength();
        if (length <= sizeof(c.SSID.Ssid)) {
            c.SSID.SsidLength = length;
            std::memcpy(c.SSID.Ssid, reg.Text(), length);
        } else {
            // Too long for the record: no length may name bytes the
            // record does not hold.
            std::memset(c.SSID.Ssid, 0, sizeof(c.SSID.Ssid));
            c.SSID.SsidLength = 0;
            DebugPrint("[Korvane] SoftAP::ReadConfigData() REGSTR_SSID/memcpy_s() failed\n");
        }
        CHAR ssid[sizeof(c.SSID.Ssid) + 1] = {};
        std::memcpy(ssid, c.SSID.Ssid, c.SSID.SsidLength);
        DebugPrint("[Korvane] SoftAP::ReadConfigData(), pApConfigData->SSID.Ssid = %s\n", ssid);
        LogField("SSID.SsidLength", static_cast<LONG>(c.SSID.SsidLength));
    }
    if (reg.ReadNumber(kWirelessMode, "REGSTR_WIRELESS_MODE", n)) {
        c.wirelessMode = n;
        GetCompensativeWirelessMode(&c.wirelessMode);
        LogField("wirelessMode", c.wirelessMode);
    }
    if (reg.ReadNumber(kChannel, "REGSTR_CHANNEL", n)) {
        c.lFreq = static_cast<LONG>(ChannelToFrequency(static_cast<DWORD>(n)));
        LogField("lFreq", c.lFreq);
    }
    if (Is80211nSupport() == 1) {
        if (reg.ReadNumber(kAllowBW40Capability, "REGSTR_ALLOW_BW40_CAPABILITY", n)) {
            c.bAllowBW40Capability = n;
            LogField("bAllowBW40Capability", n);
        }
        // Read without the text line: the value is a number, not text.
        DWORD type = REG_NONE;
        DWORD data[64] = {};
        DWORD length = sizeof(data);
        LONG rc = QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, kTransmitSetting, &type,
                                reinterpret_cast<LPBYTE>(data), &length);
        if (rc == REGUTIL_OK) {
            c.HT_PhyMode = data[0];
            DebugPrint("[Korvane] SoftAP::ReadConfigData(), Read Root Key, %s = 0x%08x\n", kTransmitSetting,
                       static_cast<unsigned>(data[0]));
            DebugPrint("[Korvane] SoftAP::ReadConfigData(), pApConfigData->HT_PhyMode = 0x%08x\n",
                       static_cast<unsigned>(c.HT_PhyMode));
        } else {
            DebugPrint("[Korvane] SoftAP::ReadConfigData(), %s failed, Status=%d\n", "REGSTR_TRANSMIT_SETTING", rc);
        }
    }
    if (reg.ReadNumber(kTransRate, "REGSTR_TRANS_RATE", n)) {
        c.nTXRate = n < 0 ? 0 : n;
        LogField("nTXRate", c.nTXRate);
    }
    if (reg.ReadNumber(kTxPower, "REGSTR_TX_POWER", n)) LogField("nTXPower", c.nTXPower = n);
    if (reg.ReadNumber(kBgProtection, "REGSTR_BG_PROTECTION", n)) LogField("nBGProtection", c.nBGProtection = n);

    // A region the driver fixes comes from the driver; only the others are
    // the stored ones. Without the driver's word both count as settable.
    DWORD word = 0;
    LONG aSettable = 0, bgSettable = 0;
    if (!QueryCountryRegion(&word, &aSettable, &bgSettable))
        DebugPrint("[Korvane] SoftAP::ReadConfigData(), Query COUNTRY_REGION failed, regions read from the registry\n");
    if (!bgSettable) LogField("nCountryRegion_11BG", c.nCountryRegion_11BG = static_cast<LONG>(Region24Of(word)));
    else if (reg.ReadNumber(kCountryRegion, "REGSTR_COUNTRY_REGION", n))
        LogField("nCountryRegion_11BG", c.nCountryRegion_11BG = n & static_cast<LONG>(kRegionCodeMask));
    if (!aSettable) LogField("nCountryRegion_11A", c.nCountryRegion_11A = static_cast<LONG>(Region5Of(word)));
    else if (reg.ReadNumber(kCountryRegionABand, "REGSTR_COUNTRY_REGION_A_BAND", n))
        LogField("nCountryRegion_11A", c.nCountryRegion_11A = n & static_cast<LONG>(kRegionCodeMask));

    if (reg.ReadNumber(kPreambleType, "REGSTR_PREAMBLE_TYPE", n)) LogField("nTXPreamble", c.nTXPreamble = n > 1 ? 0 : n);
    const struct {
        LPCSTR name, tag, field;
        LONG *target;
    } asStored[] = {
        {kBeaconPeriod, "REGSTR_BEACON_PERIOD", "nBeaconPeriod", &c.nBeaconPeriod},
        {kRtsThresh, "REGSTR_RTS_THRESH", "nRtsThreshold", &c.nRtsThreshold},
        {kFragThresh, "REGSTR_FRAG_THRESH", "nFragThreshold", &c.nFragThreshold},
        {kTxBurst, "REGSTR_TX_BURST", "bTXBurst", &c.bTXBurst},
        {kTurboRate, "REGSTR_TURBO_RATE", "bTurboRate", &c.bTurboRate},
        {kNoForwarding, "REGSTR_NO_FORWARDING", "bNoForwarding", &c.bNoForwarding},
        {kHideSsid, "REGSTR_HIDE_SSID", "bHideSSID", &c.bHideSSID},
        {kShortSlot, "REGSTR_SHORT_SLOT", "bShortSlot", &c.bShortSlot},
        {kAutoChannelSelect, "REGSTR_AUTO_CHANNEL_SELECT", "bAutoChanSel", &c.bAutoChanSel},
    };
    for (const auto &v : asStored)
        if (reg.ReadNumber(v.name, v.tag, n)) LogField(v.field, *v.target = n);

    // The OS code of this moment picks the value names and the numbering.
    const LONG os = gVar.nOSCode;
    if (reg.ReadNumber(AuthModeValueName(os), "REGSTR_AUTHEN_TYPE(REGSTR_AUTHEN_TYPE_VISTA)", n)) {
        s.enumAuthenMode = AuthModeFromDriver(static_cast<DWORD>(n));
        LogField("dataDlgAuthSecu.enumAuthenMode", s.enumAuthenMode);
    }
    if (reg.ReadNumber(EncryptionValueName(os), "REGSTR_ENCRYPTION", n)) {
        s.enumEncryStatus = EncryptionFromDriver(static_cast<DWORD>(n));
        LogField("dataDlgAuthSecu.enumEncryStatus", s.enumEncryStatus);
    }
    if (reg.ReadNumber(kRadiusIp, "REGSTR_RADIUS_IP", n)) {
        s.dwRadiusIP = static_cast<DWORD>(n);
        DebugPrint("[Korvane] SoftAP::ReadConfigData(), pApConfigData->dataDlgAuthSecu.dwRadiusIP = 0x%X\n",
                   static_cast<unsigned>(s.dwRadiusIP));
    }
    if (reg.ReadNumber(kRadiusPort, "REGSTR_RADIUS_PORT", n)) LogField("dataDlgAuthSecu.nRadiusPort", s.nRadiusPort = n);
    if (reg.Read(kRadiusKey, "REGSTR_RADIUS_KEY", false)) {
        // Stored plain; a text that looks scrambled is still the secret.
        std::string key(reg.Text(), reg.TextLength());
        CopyKeyText(key, s.chRadiusKey, "REGSTR_RADIUS_KEY");
        LogSecret("chRadiusKey");
        SecureZeroMemory(key.data(), key.size());
    }
    if (reg.ReadNumber(kRekeyInterval, "REGSTR_REKEY_INTERVAL", n))
        LogField("dataDlgAuthSecu.nRekeyInterval", s.nRekeyInterval = n);
    if (reg.ReadNumber(kRekeyMethod, "REGSTR_REKEY_METHOD", n))
        LogField("dataDlgAuthSecu.nRekeyMethod", s.nRekeyMethod = n);
    if (reg.Read(kWpaPsk, "REGSTR_WPAPSK", false)) {
        std::string key(reg.Text(), reg.TextLength());
        s.nPSKKeyLen = CopyKeyText(key, s.chPSKKey, "REGSTR_WPAPSK");
        LogSecret("chPSKKey");
        LogField("dataDlgAuthSecu.nPSKKeyLen", s.nPSKKeyLen);
        SecureZeroMemory(key.data(), key.size());
    }
    if (reg.ReadNumber(kWepKeyUse, "REGSTR_WEPKEY_USE", n)) {
        if (n <= 0)
            DebugPrint("[Korvane] SoftAP::ReadConfigData(), WEPKeyUse is equal or less than 0 in registry\n");
        // "0" is what an index of -1 (no transmit key, as a missing default
        // reads) is stored as, so a value of 0 or less reads back as -1.
        s.nKeyIndex = n > 0 ? n - 1 : -1;
        LogField("dataDlgAuthSecu.nKeyIndex(zero base)", s.nKeyIndex);
    }
    LONG *const types[4] = {&s.nKey1Type, &s.nKey2Type, &s.nKey3Type, &s.nKey4Type};
    const LPCSTR typeTags[4] = {"REGSTR_WEPKEY1_TYPE", "REGSTR_WEPKEY2_TYPE", "REGSTR_WEPKEY3_TYPE",
                                "REGSTR_WEPKEY4_TYPE"};
    const LPCSTR typeFields[4] = {"dataDlgAuthSecu.nKey1Type", "dataDlgAuthSecu.nKey2Type",
                                  "dataDlgAuthSecu.nKey3Type", "dataDlgAuthSecu.nKey4Type"};
    for (int k = 0; k < 4; ++k)
        if (reg.ReadNumber(kWepKeyTypes[k], typeTags[k], n)) LogField(typeFields[k], *types[k] = n);
    CHAR(*const keys[4])[64] = {&s.chWEPKey1, &s.chWEPKey2, &s.chWEPKey3, &s.chWEPKey4};
    for (int k = 0; k < 4; ++k) {
        if (!reg.Read(kWepKeys[k], "REGSTR_WEPKEY", false)) continue;
        StoreWepKey(reg.Text(), *types[k], *keys[k]);
        DebugPrint("[Korvane] SoftAP::ReadConfigData(), pApConfigData->dataDlgAuthSecu.chWEPKey%d = (not shown)\n",
                   k + 1);
    }
    if (reg.ReadNumber(kIdleTime, "REGSTR_IDLE_TIME", n)) c.nIdleTime = n;
    c.nIdleTime = CheckedIdleTime(c.nIdleTime);
    LogField("nIdleTime", c.nIdleTime);

    // A driver key that does not open is a failed read, not a
    // configuration without values.
    LONG result = reg.KeyOpened() ? 1 : 0;
    if (!result) DebugPrint("[Korvane] SoftAP::ReadConfigData(), the driver key could not be opened\n");
    DebugPrint("[Korvane] <-- SoftAP::ReadConfigData()\n");
    return result;
}
