#include "softap/config_steps.h"

#include <cstring>

#include "platform/debug_log.h"

namespace config_steps {

namespace {

// The automatic rate lists, in 500 kbit/s units, fastest first.
const BYTE kMixedRates[NDIS_802_11_LENGTH_RATES] = {108, 96, 72, 48, 22, 11, 4, 2};
const BYTE kCckRates[NDIS_802_11_LENGTH_RATES] = {22, 11, 4, 2, 0, 0, 0, 0};
const BYTE kOfdmRates[NDIS_802_11_LENGTH_RATES] = {108, 96, 72, 48, 36, 24, 18, 12};

bool IsOfdmRate(LONG rate) {
    switch (rate) {
    case 12: case 18: case 24: case 36: case 48: case 72: case 96: case 108: return true;
    default: return false;
    }
}
bool IsCckRate(LONG rate) { return rate == 2 || rate == 4 || rate == 11 || rate == 22; }

// The largest record a compare step reads back.
constexpr DWORD kLargestCompared = sizeof(QN_802_11_RADIUS_DATA);

// Reads the driver's record into current (zero-filled first, so a failed
// query compares against zeros), then sends wanted when the bytes differ.
// The set's status, or -1 when nothing was sent.
LONG SetWhenDifferent(SoftAP &ap, DWORD queryOid, DWORD setOid, PVOID wanted, DWORD length) {
    BYTE current[kLargestCompared] = {};
    ULONG returned = 0;
    ap.OIDQueryInfo(queryOid, current, length, &returned);
    bool same = std::memcmp(current, wanted, length) == 0;
    // The driver's RADIUS record carries its shared secret.
    SecureZeroMemory(current, sizeof(current));
    if (same) return -1;
    return ap.OIDSetInfo(setOid, wanted, length);
}

DWORD LittleEndianWord(const BYTE *b) {
    return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}

}  // namespace

// ---------------------------------------------------------------- values

LONG TxPowerPercent(LONG index) {
    switch (index) {
    case 1: return 75;
    case 2: return 50;
    case 3: return 25;
    case 4: return 12;
    default: return 100;
    }
}

OID_SET_HT_PHYMODE UnpackHtPhyMode(DWORD w) {
    OID_SET_HT_PHYMODE rec = {};
    rec.PhyMode = HtPhyModeBits::PhyMode(w);
    rec.TransmitNo = static_cast<UCHAR>(HtPhyModeBits::TransmitNo(w));
    rec.HtMode = static_cast<UCHAR>(HtPhyModeBits::HtMode(w));
    rec.ExtOffset = static_cast<UCHAR>(HtPhyModeBits::ExtOffset(w));
    rec.MCS = static_cast<UCHAR>(HtPhyModeBits::MCS(w));
    rec.BW = static_cast<UCHAR>(HtPhyModeBits::BW(w));
    rec.STBC = static_cast<UCHAR>(HtPhyModeBits::STBC(w));
    rec.SHORTGI = static_cast<UCHAR>(HtPhyModeBits::ShortGI(w));
    return rec;
}

bool BuildDesiredRates(LONG mode, LONG rate, NDIS_802_11_RATES rates, const ApplyLog &log) {
    if (mode == AP_WMODE_N) return false;
    const BYTE *automatic = kMixedRates;
    bool valid = false;
    bool unknownMode = false;
    switch (mode) {
    case AP_WMODE_A: case AP_WMODE_G: case AP_WMODE_GN: case AP_WMODE_AN: case AP_WMODE_AGN:
        automatic = kOfdmRates;
        valid = IsOfdmRate(rate);
        break;
    case AP_WMODE_B:
        automatic = kCckRates;
        valid = IsOfdmRate(rate) || IsCckRate(rate);
        break;
    case AP_WMODE_BG: case AP_WMODE_ABG: case AP_WMODE_ABGN: case AP_WMODE_BGN:
        valid = IsOfdmRate(rate) || IsCckRate(rate);
        break;
    default:
        // The reduction never lets such a mode through; treated as mixed.
        DebugPrint(log.ratesModeInvalid);
        valid = IsOfdmRate(rate) || IsCckRate(rate);
        unknownMode = true;
        break;
    }
    std::memset(rates, 0, NDIS_802_11_LENGTH_RATES);
    if (rate != 0 && valid) {
        rates[0] = static_cast<UCHAR>(rate);
        return true;
    }
    if (rate != 0) DebugPrint(log.ratesUnexpected);
    if (unknownMode) DebugPrint(log.ratesPhyModeError);
    std::memcpy(rates, automatic, NDIS_802_11_LENGTH_RATES);
    return true;
}

void BuildApOptions(const pApConfigData &config, LONG mode, QN_802_11_AP_CONFIG &rec) {
    rec.EnableTxBurst = static_cast<ULONG>(config.bTXBurst);
    rec.EnableTurboRate = static_cast<ULONG>(config.bTurboRate);
    rec.IsolateInterStaTraffic = static_cast<ULONG>(config.bNoForwarding);
    rec.HideSsid = static_cast<ULONG>(config.bHideSSID);
    rec.UseBGProtection = (mode == AP_WMODE_BG || mode == AP_WMODE_ABG) ? static_cast<ULONG>(config.nBGProtection) : 0;
    rec.UseShortSlotTime = static_cast<ULONG>(config.bShortSlot);
    rec.AgeoutTime = static_cast<USHORT>(config.nIdleTime & 0xFFFF);
}

void BuildRadiusData(const dataDlgAuthSecu &security, QN_802_11_RADIUS_DATA &rec, const ApplyLog &log) {
    rec.RediusIP = security.dwRadiusIP;
    rec.RediusPort = static_cast<ULONG>(security.nRadiusPort);
    const DWORD room = sizeof(rec.RediusKey);
    DWORD length = 0;
    while (length < room && security.chRadiusKey[length] != '\0') ++length;
    if (length >= room) {
        std::memset(rec.RediusKey, 0, room);
        DebugPrint(log.radiusKeyTooLong);
        return;
    }
    std::memcpy(rec.RediusKey, security.chRadiusKey, length + 1);
}

void BuildRekey(const dataDlgAuthSecu &security, QN_802_11_WPA_REKEY &rec) {
    rec.ReKeyMethod = static_cast<ULONG>(security.nRekeyMethod);
    rec.ReKeyInterval = static_cast<ULONG>(security.nRekeyInterval);
}

DWORD SsidLengthToSend(const NDIS_802_11_SSID &ssid, const ApplyLog &log) {
    const DWORD room = sizeof(ssid.Ssid);
    if (ssid.SsidLength <= room) return ssid.SsidLength;
    DebugPrint(log.ssidTooLong, ssid.SsidLength);
    return room;
}

bool UsesRadius(LONG a) { return a == AP_AUTH_WPA || a == AP_AUTH_WPA2 || a == AP_AUTH_WPA_WPA2; }
bool UsesPreSharedKey(LONG a) { return a == AP_AUTH_WPA_PSK || a == AP_AUTH_WPA2_PSK || a == AP_AUTH_WPA_WPA2_PSK; }
bool UsesRekey(LONG a) { return UsesRadius(a) || UsesPreSharedKey(a); }
LONG CorrectedEncryption(LONG auth, LONG encryption) {
    switch (auth) {
    case AP_AUTH_OPEN: case AP_AUTH_SHARED: case AP_AUTH_AUTO:
        return encryption > AP_ENCRYPTION_NONE ? AP_ENCRYPTION_NONE : encryption;
    case AP_AUTH_WPA: case AP_AUTH_WPA_PSK: case AP_AUTH_WPA2: case AP_AUTH_WPA2_PSK: case AP_AUTH_WPA_WPA2:
    case AP_AUTH_WPA_WPA2_PSK:
        return (encryption == AP_ENCRYPTION_TKIP || encryption == AP_ENCRYPTION_AES ||
                encryption == AP_ENCRYPTION_TKIP_AES)
                   ? encryption
                   : AP_ENCRYPTION_TKIP;
    default:
        return encryption;
    }
}
bool UsesWepKeys(LONG a, LONG e) { return e == AP_ENCRYPTION_WEP || a == AP_AUTH_SHARED || a == AP_AUTH_AUTO; }

// ---------------------------------------------------------------- requests

void SendPhyMode(SoftAP &ap, LONG os, LONG mode, const ApplyLog &log) {
    DWORD oid = PhyModeSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &mode, sizeof(mode));
    DebugPrint(log.phyMode, oid, status, mode);
}

void ApplyConfiguration(SoftAP &ap, LONG os, const pApConfigData &config, bool second, const ApplyLog &log) {
    NDIS_802_11_CONFIGURATION reported = {};
    ULONG returned = 0;
    ap.OIDQueryInfo(ConfigurationQueryOid(os), &reported, sizeof(reported), &returned);
    NDIS_802_11_CONFIGURATION wanted = reported;
    if (!config.bAutoChanSel) wanted.DSConfig = static_cast<ULONG>(config.lFreq);
    wanted.BeaconPeriod = static_cast<ULONG>(config.nBeaconPeriod);
    if (std::memcmp(&wanted, &reported, sizeof(wanted)) == 0) return;
    DWORD oid = ConfigurationSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &wanted, sizeof(wanted));
    DebugPrint(second ? log.configurationBeacon2 : log.configurationBeacon, oid, status, wanted.BeaconPeriod);
    DebugPrint(second ? log.configurationDsConfig2 : log.configurationDsConfig, oid, status, wanted.DSConfig);
}

void SendHtPhyMode(SoftAP &ap, LONG os, DWORD htPhyMode, const ApplyLog &log) {
    OID_SET_HT_PHYMODE rec = UnpackHtPhyMode(htPhyMode);
    DWORD oid = HtPhyModeSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &rec, sizeof(rec));
    const struct {
        LPCSTR name;
        DWORD value;
    } fields[] = {
        {"PhyMode", rec.PhyMode}, {"TransmitNo", rec.TransmitNo}, {"HtMode", rec.HtMode}, {"ExtOffset", rec.ExtOffset},
        {"MCS", rec.MCS},         {"BW", rec.BW},                 {"STBC", rec.STBC},     {"SHORTGI", rec.SHORTGI},
    };
    for (const auto &f : fields) DebugPrint(log.htPhyMode, oid, status, f.name, f.value);
}

void ApplyCountryRegion(SoftAP &ap, LONG os, const pApConfigData &config, const ApplyLog &log) {
    DWORD word = 0;
    LONG aSettable = 0, bgSettable = 0;
    // Without the driver's word there is nothing safe to send back: its
    // fixed bits and upper half would be made up.
    if (!ap.QueryCountryRegion(&word, &aSettable, &bgSettable)) {
        DebugPrint(log.countryRegionUnknown);
        return;
    }
    bool replaced = false;
    if (bgSettable) {
        word = (word & ~DWORD(0xFF)) | (static_cast<DWORD>(config.nCountryRegion_11BG) & 0xFF);
        replaced = true;
    }
    if (aSettable) {
        word = (word & ~DWORD(0xFF00)) | ((static_cast<DWORD>(config.nCountryRegion_11A) & 0xFF) << 8);
        replaced = true;
    }
    if (!replaced) return;
    DWORD oid = CountryRegionSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &word, sizeof(word));
    DebugPrint(log.countryRegion, oid, status, word);
}

void SendTxPower(SoftAP &ap, LONG os, LONG powerIndex, const ApplyLog &log) {
    LONG percent = TxPowerPercent(powerIndex);
    DWORD oid = TxPowerSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &percent, sizeof(percent));
    DebugPrint(log.txPower, oid, status, percent);
}

void SendDesiredRates(SoftAP &ap, LONG os, LONG mode, LONG rate, const ApplyLog &log) {
    NDIS_802_11_RATES rates;
    if (!BuildDesiredRates(mode, rate, rates, log)) return;
    DWORD oid = DesiredRatesSetOid(os);
    LONG status = ap.OIDSetInfo(oid, rates, sizeof(rates));
    DebugPrint(log.rates, oid, status, LittleEndianWord(rates + 4), LittleEndianWord(rates));
}

void ApplyValue(SoftAP &ap, DWORD queryOid, DWORD setOid, LONG value, LPCSTR line) {
    LONG status = SetWhenDifferent(ap, queryOid, setOid, &value, sizeof(value));
    if (status >= 0) DebugPrint(line, setOid, status, value);
}

void ApplyApOptions(SoftAP &ap, LONG os, QN_802_11_AP_CONFIG &rec, const ApplyLog &log) {
    DWORD oid = ApConfigSetOid(os);
    LONG status = SetWhenDifferent(ap, ApConfigQueryOid(os), oid, &rec, sizeof(rec));
    if (status < 0) return;
    const struct {
        LPCSTR name;
        ULONG value;
    } fields[] = {
        {"EnableTxBurst", rec.EnableTxBurst},
        {"EnableTurboRate", rec.EnableTurboRate},
        {"IsolateInterStaTraffic(NoFowarding)", rec.IsolateInterStaTraffic},
        {"HideSsid", rec.HideSsid},
        {"UseBGProtection", rec.UseBGProtection},
        {"UseShortSlotTime", rec.UseShortSlotTime},
        {"AgeoutTime(IdleTime)", rec.AgeoutTime},
    };
    for (const auto &f : fields) DebugPrint(log.apConfig, oid, status, f.name, f.value);
}

void ApplyRadiusData(SoftAP &ap, LONG os, QN_802_11_RADIUS_DATA &rec, DWORD setOid, const ApplyLog &log) {
    LONG status = SetWhenDifferent(ap, RadiusQueryOid(os), setOid, &rec, sizeof(rec));
    if (status < 0) return;
    DebugPrint(log.radiusIp, setOid, status, rec.RediusIP);
    DebugPrint(log.radiusPort, setOid, status, rec.RediusPort);
    DebugPrint(log.radiusKey, setOid, status);
}

void ApplyRekey(SoftAP &ap, LONG os, QN_802_11_WPA_REKEY &rec, const ApplyLog &log) {
    DWORD oid = RekeySetOid(os);
    LONG status = SetWhenDifferent(ap, RekeyQueryOid(os), oid, &rec, sizeof(rec));
    if (status < 0) return;
    DebugPrint(log.rekeyMethod, oid, status, rec.ReKeyMethod);
    DebugPrint(log.rekeyInterval, oid, status, rec.ReKeyInterval);
}

void SendAuthMode(SoftAP &ap, LONG os, LONG authMode, const ApplyLog &log) {
    DWORD code = SoftAP::AuthModeToDriver(authMode);
    DWORD oid = AuthModeSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &code, sizeof(code));
    DebugPrint(log.authMode, oid, status, code);
}

void SendEncryption(SoftAP &ap, LONG os, LONG encryption, const ApplyLog &log) {
    DWORD code = SoftAP::EncryptionToDriver(encryption);
    DWORD oid = EncryptionSetOid(os);
    LONG status = ap.OIDSetInfo(oid, &code, sizeof(code));
    DebugPrint(log.encryption, oid, status, code);
}

void SendSsid(SoftAP &ap, const NDIS_802_11_SSID &ssid, DWORD ssidLength, const ApplyLog &log) {
    NDIS_802_11_SSID rec = ssid;
    if (ssidLength > sizeof(rec.Ssid)) ssidLength = sizeof(rec.Ssid);
    rec.SsidLength = ssidLength;
    DWORD oid = OID_802_11_SSID;
    LONG status = ap.OIDSetInfo(oid, &rec, sizeof(rec));
    // The SSID is not terminated in the record and may hold any bytes: the
    // line gets a terminated copy of exactly the bytes sent.
    CHAR text[sizeof(rec.Ssid) + 1] = {};
    std::memcpy(text, rec.Ssid, ssidLength);
    DebugPrint(log.ssidLength, oid, status, ssidLength);
    DebugPrint(log.ssid, oid, status, text);
}

}  // namespace config_steps
