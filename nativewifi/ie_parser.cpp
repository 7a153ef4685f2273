// The summary walks the variable elements after the fixed fields once. RSN,
// WPA (and the vendor forms laid out like it) and WAPI elements are read as
// lists of 4-byte suites, OUI first and type last; WPS elements as a list of
// attributes whose type and length are big-endian. A list whose count says
// more than its element holds is read as far as it goes.
#include "nativewifi/ie_parser.h"

#include <cstdio>
#include <cstring>

#include "platform/debug_log.h"

bool ByteSpan::Take(DWORD count, ByteSpan *head) {
    if (count > size) return false;
    head->data = data;
    head->size = count;
    data += count;
    size -= count;
    return true;
}

bool ByteSpan::Skip(DWORD count) {
    ByteSpan ignored;
    return Take(count, &ignored);
}

bool ByteSpan::TakeByte(BYTE *value) {
    if (size < 1) return false;
    *value = data[0];
    ++data;
    --size;
    return true;
}

bool ByteSpan::TakeLe16(WORD *value) {
    if (size < 2) return false;
    *value = static_cast<WORD>(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    return true;
}

bool ByteSpan::TakeBe16(WORD *value) {
    if (size < 2) return false;
    *value = static_cast<WORD>((data[0] << 8) | data[1]);
    data += 2;
    size -= 2;
    return true;
}

bool InfoElementReader::Next(InfoElement *element) {
    if (rest_.size < 2) return false;
    DWORD length = rest_.data[1];
    if (rest_.size - 2 < length) return false;
    element->id = rest_.data[0];
    element->body.data = rest_.data + 2;
    element->body.size = length;
    rest_.data += 2 + length;
    rest_.size -= 2 + length;
    return true;
}

namespace {

struct Oui {
    BYTE b0, b1, b2;
};
constexpr Oui kOuiIeee = {0x00, 0x0F, 0xAC};
constexpr Oui kOuiWifiAlliance = {0x00, 0x50, 0xF2};
constexpr Oui kOuiCisco = {0x00, 0x40, 0x96};
constexpr Oui kOuiWapi = {0x00, 0x14, 0x72};
constexpr Oui kOuiPreStandardHt = {0x00, 0x90, 0x4C};

constexpr DWORD kSuiteSize = 4;

// A suite (or a vendor element's OUI and type): three OUI bytes, then a type.
struct Suite {
    const BYTE *bytes;
    bool Is(Oui oui) const { return bytes[0] == oui.b0 && bytes[1] == oui.b1 && bytes[2] == oui.b2; }
    BYTE type() const { return bytes[3]; }
};

bool TakeSuite(ByteSpan *span, Suite *suite) {
    ByteSpan head;
    if (!span->Take(kSuiteSize, &head)) return false;
    suite->bytes = head.data;
    return true;
}

// A counted suite list: as many whole suites as both the count and the
// span allow. The span then stands after the whole list, or at its end when
// the list runs past it.
ByteSpan TakeSuiteList(ByteSpan *span) {
    WORD count = 0;
    ByteSpan list;
    if (!span->TakeLe16(&count)) return list;
    if (!span->Take(static_cast<DWORD>(count) * kSuiteSize, &list)) {
        list = *span;
        list.size -= list.size % kSuiteSize;
        *span = ByteSpan{};
    }
    return list;
}

// Pairwise and group cipher types of the RSN and WPA suites: 2 TKIP, 3 WRAP
// and 4 CCMP (both counted as CCMP).
DWORD CipherOfSuiteType(BYTE type) {
    if (type == 2) return kCipherTkip;
    if (type == 3 || type == 4) return kCipherCcmp;
    return 0;
}

// The mode is the driver's raw 32-bit value: any value but IBSS is not ad
// hoc, and it is read as a number, not as the enumeration it may lie outside.
bool IsAdHoc(const NDIS_WLAN_BSSID_EX &entry) {
    ULONG mode = 0;
    std::memcpy(&mode, &entry.InfrastructureMode, sizeof(mode));
    return mode == Ndis802_11IBSS;
}

// Key management types of the RSN and WPA suites: 1 802.1X; 2 PSK, and 0
// counted as PSK.
DWORD KeyMgmtOfSuiteType(BYTE type, bool adHoc, DWORD dot1x, DWORD psk, DWORD pskAdHoc) {
    if (type == 1) return dot1x;
    if (type == 0 || type == 2) return adHoc ? pskAdHoc : psk;
    return 0;
}

void ParseHtCapabilities(ByteSpan body, BssIeSummary *out) {
    constexpr DWORD kHtCapabilitiesLength = 26;
    if (body.size != kHtCapabilitiesLength) return;
    WORD caps = 0;
    BYTE ampdu = 0;
    ByteSpan mcs;
    body.TakeLe16(&caps);
    body.TakeByte(&ampdu);
    body.Take(sizeof(out->McsSet), &mcs);
    out->bHtCapPresent = 1;
    out->bLdpc = caps & 0x0001;
    out->byChannelWidth = static_cast<BYTE>((caps >> 1) & 0x1);
    out->bySmPowerSave = static_cast<BYTE>((caps >> 2) & 0x3);
    out->bGreenfield = (caps >> 4) & 0x1;
    out->bShortGi20 = (caps >> 5) & 0x1;
    out->bShortGi40 = (caps >> 6) & 0x1;
    out->bTxStbc = (caps >> 7) & 0x1;
    out->byRxStbc = static_cast<BYTE>((caps >> 8) & 0x3);
    out->bDelayedBlockAck = (caps >> 10) & 0x1;
    out->byMaxAmsduLength = static_cast<BYTE>((caps >> 11) & 0x1);
    out->bDsssCck40 = (caps >> 12) & 0x1;
    out->bCapBit13 = (caps >> 13) & 0x1;
    out->b40MhzIntolerant = (caps >> 14) & 0x1;
    out->bLSigTxopProtection = (caps >> 15) & 0x1;
    out->byAmpduLengthExponent = static_cast<BYTE>(ampdu & 0x03);
    out->byAmpduSpacingBits = static_cast<BYTE>(ampdu & 0x0C);
    std::memcpy(out->McsSet, mcs.data, sizeof(out->McsSet));
    out->nMcsSetByte12 = out->McsSet[12];
}

void ParseRsn(ByteSpan body, const NDIS_WLAN_BSSID_EX &entry, BssIeSummary *out) {
    // Version, group suite, a pairwise count and one pairwise suite.
    constexpr DWORD kRsnMinLength = 12;
    Suite suite{};
    if (body.size < kRsnMinLength || !body.Skip(2) || !TakeSuite(&body, &suite) || !suite.Is(kOuiIeee)) return;
    out->dwCiphers |= CipherOfSuiteType(suite.type());

    ByteSpan pairwise = TakeSuiteList(&body);
    while (TakeSuite(&pairwise, &suite) && suite.Is(kOuiIeee)) out->dwCiphers |= CipherOfSuiteType(suite.type());

    ByteSpan akm = TakeSuiteList(&body);
    while (TakeSuite(&akm, &suite)) {
        if (!suite.Is(kOuiIeee)) continue;
        out->dwKeyManagement |=
            KeyMgmtOfSuiteType(suite.type(), IsAdHoc(entry), kKeyMgmtRsn8021X, kKeyMgmtRsnPsk, kKeyMgmtRsnPskAdHoc);
    }
}

void ParseWapi(ByteSpan body, BssIeSummary *out) {
    if (!body.Skip(2)) return;  // version
    Suite suite{};
    ByteSpan akm = TakeSuiteList(&body);
    while (TakeSuite(&akm, &suite)) {
        if (!suite.Is(kOuiWapi)) continue;
        if (suite.type() == 2) out->dwKeyManagement = kKeyMgmtWapiPsk;
        if (suite.type() == 1) out->dwKeyManagement = kKeyMgmtWapiCertificate;
    }
    ByteSpan unicast = TakeSuiteList(&body);
    while (TakeSuite(&unicast, &suite))
        if (suite.Is(kOuiWapi) && suite.type() == 1) out->dwCiphers = kCipherSms4;
}

// The WPA element and the vendor elements laid out like it; body starts
// after the OUI and type.
void ParseWpaLike(ByteSpan body, const NDIS_WLAN_BSSID_EX &entry, BssIeSummary *out) {
    Suite suite{};
    if (!body.Skip(2) || !TakeSuite(&body, &suite)) return;  // version, first suite
    if (suite.Is(kOuiWifiAlliance)) {
        out->dwCiphers |= CipherOfSuiteType(suite.type());
    } else if (suite.Is(kOuiCisco)) {
        if (suite.type() == 0 || suite.type() == 1) out->bVendorSuiteB = 1;
        if (suite.type() == 1 || suite.type() == 2) out->bVendorSuiteA = 1;
    } else {
        return;
    }

    // Pairwise suites whose second and third bytes are 00 03 are read as
    // WPA suites too.
    ByteSpan pairwise = TakeSuiteList(&body);
    while (TakeSuite(&pairwise, &suite) &&
           (suite.Is(kOuiWifiAlliance) || (suite.bytes[1] == 0x00 && suite.bytes[2] == 0x03)))
        out->dwCiphers |= CipherOfSuiteType(suite.type());

    ByteSpan akm = TakeSuiteList(&body);
    while (TakeSuite(&akm, &suite)) {
        if (!suite.Is(kOuiWifiAlliance)) continue;
        out->dwKeyManagement |=
            KeyMgmtOfSuiteType(suite.type(), IsAdHoc(entry), kKeyMgmtWpa8021X, kKeyMgmtWpaPsk, kKeyMgmtWpaPskAdHoc);
    }
}

// Writes a text into a field, cut to the field and always terminated.
template <size_t N> void SetText(CHAR (&field)[N], LPCSTR text) {
    size_t length = std::strlen(text);
    if (length > N - 1) length = N - 1;
    std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

template <size_t N> void SetHex16(CHAR (&field)[N], WORD value) {
    CHAR text[8];
    std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(value));
    SetText(field, text);
}

LPCSTR TrueFalse(BYTE value) { return value ? "TRUE" : "FALSE"; }

enum WpsAttribute : WORD {
    WPS_ATTR_RF_BANDS = 0x103C,
    WPS_ATTR_CONFIG_METHODS = 0x1008,
    WPS_ATTR_DEVICE_PASSWORD_ID = 0x1012,
    WPS_ATTR_SELECTED_REGISTRAR = 0x1041,
    WPS_ATTR_WPS_STATE = 0x1044,
    WPS_ATTR_UUID_E = 0x1047,
    WPS_ATTR_VERSION = 0x104A,
    WPS_ATTR_SELECTED_REGISTRAR_CONFIG_METHODS = 0x1053,
    WPS_ATTR_AP_SETUP_LOCKED = 0x1057,
};
constexpr DWORD kWpsUuidSize = 16;

// One attribute; an attribute shorter than its value is ignored. The
// enrollee nonce is not kept: the summary has no field for it.
void ParseWpsAttribute(WORD type, ByteSpan value, BssIeSummary *out) {
    WORD word = 0;
    BYTE byte = 0;
    switch (type) {
    case WPS_ATTR_CONFIG_METHODS:
    case WPS_ATTR_SELECTED_REGISTRAR_CONFIG_METHODS:
        if (value.TakeBe16(&word)) SetHex16(out->szWpsConfigMethods, word);
        break;
    case WPS_ATTR_DEVICE_PASSWORD_ID:
        if (value.TakeBe16(&word)) SetHex16(out->szWpsDevicePasswordId, word);
        break;
    case WPS_ATTR_SELECTED_REGISTRAR:
        if (value.TakeByte(&byte)) SetText(out->szWpsSelectedRegistrar, TrueFalse(byte));
        break;
    case WPS_ATTR_AP_SETUP_LOCKED:
        if (value.TakeByte(&byte)) SetText(out->szWpsApSetupLocked, TrueFalse(byte));
        break;
    case WPS_ATTR_WPS_STATE:
        if (value.TakeByte(&byte)) SetText(out->szWpsState, byte == 1 ? "Unconfigured" : byte == 2 ? "Configured" : "");
        break;
    case WPS_ATTR_VERSION:
        if (value.TakeByte(&byte)) {
            CHAR text[8];
            std::snprintf(text, sizeof(text), "%u.%u", unsigned(byte >> 4), unsigned(byte & 0x0F));
            SetText(out->szWpsVersion, text);
        }
        break;
    case WPS_ATTR_RF_BANDS:
        if (value.TakeByte(&byte))
            SetText(out->szWpsRfBands, byte == 1 ? "0x01 (2.4GHz)" : byte == 2 ? "0x02 (5GHz)" : byte == 3 ? "0x03" : "");
        break;
    case WPS_ATTR_UUID_E: {
        ByteSpan uuid;
        if (!value.Take(kWpsUuidSize, &uuid)) break;
        CHAR text[2 * kWpsUuidSize + 1];
        for (DWORD i = 0; i < kWpsUuidSize; ++i) std::snprintf(text + 2 * i, 3, "%02X", unsigned(uuid.data[i]));
        SetText(out->szWpsUuidE, text);
        break;
    }
    default:
        break;
    }
}

void ParseWps(ByteSpan body, BssIeSummary *out) {
    out->bWpsPresent = 1;
    WORD type = 0;
    WORD length = 0;
    ByteSpan value;
    while (body.TakeBe16(&type) && body.TakeBe16(&length) && body.Take(length, &value))
        ParseWpsAttribute(type, value, out);
}

void ParseVendorSpecific(ByteSpan body, const NDIS_WLAN_BSSID_EX &entry, BssIeSummary *out) {
    // OUI and type, version, the first suite, a pairwise count and one suite.
    constexpr DWORD kWpaMinLength = 16;
    constexpr DWORD kVendorHtCapabilitiesLength = 30;
    constexpr DWORD kVendorHtInformationMinLength = 26;
    DWORD length = body.size;
    Suite vendor{};
    if (!TakeSuite(&body, &vendor)) return;
    if ((vendor.Is(kOuiWifiAlliance) && (vendor.type() == 1 || vendor.type() == 2)) || vendor.Is(kOuiCisco)) {
        if (length >= kWpaMinLength) ParseWpaLike(body, entry, out);
    } else if (vendor.Is(kOuiWifiAlliance) && vendor.type() == 4) {
        ParseWps(body, out);
    } else if (vendor.Is(kOuiPreStandardHt) && vendor.type() == 0x33) {
        if (length == kVendorHtCapabilitiesLength) out->bHtCapPresent = 1;
    } else if (vendor.Is(kOuiPreStandardHt) && vendor.type() == 0x34) {
        if (length >= kVendorHtInformationMinLength) out->bHtInfoPresent = 1;
    }
}

// The bytes of the IE area that lie inside the entry: IELength, cut to what
// the entry's Length and the caller's size leave after the header.
ByteSpan IeArea(const NDIS_WLAN_BSSID_EX &entry, DWORD readable) {
    DWORD bound = entry.Length < readable ? entry.Length : readable;
    if (bound < kBssEntryHeaderSize) return ByteSpan{};
    DWORD room = bound - kBssEntryHeaderSize;
    return ByteSpan{entry.IEs, entry.IELength < room ? entry.IELength : room};
}

LONG Summarise(const NDIS_WLAN_BSSID_EX &entry, DWORD readable, BssIeSummary *out) {
    ByteSpan area = IeArea(entry, readable);
    DWORD walked = 0;
    ByteSpan fixed;
    if (area.Take(kFixedIeSize, &fixed)) {
        std::memcpy(&out->ullTimestamp, fixed.data, sizeof(out->ullTimestamp));
        out->wBeaconInterval = static_cast<WORD>(fixed.data[8] | (fixed.data[9] << 8));
        out->wCapabilityInfo = static_cast<WORD>(fixed.data[10] | (fixed.data[11] << 8));

        InfoElementReader reader(area);
        InfoElement element;
        while (reader.Next(&element)) {
            switch (element.id) {
            case kIeIdHtCapabilities: ParseHtCapabilities(element.body, out); break;
            case kIeIdRsn: ParseRsn(element.body, entry, out); break;
            case kIeIdWapi: ParseWapi(element.body, out); break;
            case kIeIdVendorSpecific: ParseVendorSpecific(element.body, entry, out); break;
            default: break;
            }
        }
        walked = kFixedIeSize + area.size - reader.Left();
    }
    // An IE area that ends inside the fixed fields or inside an element, or
    // that claims more bytes than the entry holds.
    if (walked != entry.IELength)
        DebugPrintLevel(DEBUG_LEVEL_WARNING,
                        "[Korvane] CNativeWiFiIEParser::ParseBssEntry(), IE area damaged: IELength=%u, Length=%u, "
                        "walked=%u\n",
                        static_cast<unsigned>(entry.IELength), static_cast<unsigned>(entry.Length),
                        static_cast<unsigned>(walked));

    if (entry.Privacy != 0 && out->dwCiphers == 0) out->dwCiphers = kCipherWep;
    return 1;
}

}  // namespace

LONG CNativeWiFiIEParser::ParseBssEntry(const NDIS_WLAN_BSSID_EX *entry, BssIeSummary *out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof(*out));
    if (!entry) return 0;
    // The header is there by the entry's type; Length bounds only the IEs.
    return Summarise(*entry, entry->Length, out);
}

LONG CNativeWiFiIEParser::ParseBssEntry(const NDIS_WLAN_BSSID_EX *entry, DWORD entrySize, BssIeSummary *out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof(*out));
    if (!entry || entrySize < kBssEntryHeaderSize) return 0;
    return Summarise(*entry, entrySize, out);
}
