// The BSS entry summary: the walk over damaged IE areas, and what each kind
// of element contributes. Entries are built byte by byte as a driver would
// report them; ASan catches any read past the entry.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "nativewifi/ie_parser.h"
#include "tests/platform/library_state_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
Bytes Element(BYTE id, const Bytes &body) { return Cat({{id, static_cast<BYTE>(body.size())}, body}); }
Bytes Le16(WORD value) { return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)}; }
Bytes Be16(WORD value) { return {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)}; }

const Bytes kIeee = {0x00, 0x0F, 0xAC};
const Bytes kWfa = {0x00, 0x50, 0xF2};
const Bytes kCisco = {0x00, 0x40, 0x96};
const Bytes kWapiOui = {0x00, 0x14, 0x72};
const Bytes kPreStandardHt = {0x00, 0x90, 0x4C};
Bytes Suite(const Bytes &oui, BYTE type) { return Cat({oui, {type}}); }
Bytes Suites(std::initializer_list<Bytes> suites) {
    return Cat({Le16(static_cast<WORD>(suites.size())), Cat(suites)});
}

// RSN body: version 1, group, pairwise list, AKM list.
Bytes Rsn(const Bytes &group, const Bytes &pairwise, const Bytes &akm) {
    return Element(48, Cat({Le16(1), group, pairwise, akm}));
}
// WPA-like vendor body: OUI and type, version 1, group, pairwise, AKM.
Bytes Wpa(const Bytes &header, const Bytes &group, const Bytes &pairwise, const Bytes &akm) {
    return Element(221, Cat({header, Le16(1), group, pairwise, akm}));
}
Bytes WpsAttribute(WORD type, const Bytes &value) {
    return Cat({Be16(type), Be16(static_cast<WORD>(value.size())), value});
}
Bytes Wps(const Bytes &attributes) { return Element(221, Cat({Suite(kWfa, 4), attributes})); }

const Bytes kFixedFields = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x64, 0x00, 0x31, 0x04};

// An entry of a BSSID list in aligned storage: header, then the IE area.
class BssEntry {
public:
    explicit BssEntry(const Bytes &elements, ULONG privacy = 0,
                      NDIS_802_11_NETWORK_INFRASTRUCTURE mode = Ndis802_11Infrastructure)
        : BssEntry(Cat({kFixedFields, elements}), privacy, mode, true) {}
    // The IE area as given, fixed fields included.
    static BssEntry Raw(const Bytes &area, ULONG privacy = 0) {
        return BssEntry(area, privacy, Ndis802_11Infrastructure, true);
    }

    NDIS_WLAN_BSSID_EX *get() { return reinterpret_cast<NDIS_WLAN_BSSID_EX *>(storage_.data()); }
    BssIeSummary Parse() {
        BssIeSummary summary;
        std::memset(&summary, 0xAB, sizeof(summary));
        EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(get(), &summary), 1);
        return summary;
    }

private:
    BssEntry(const Bytes &area, ULONG privacy, NDIS_802_11_NETWORK_INFRASTRUCTURE mode, bool) {
        DWORD length = kBssEntryHeaderSize + static_cast<DWORD>(area.size());
        storage_.assign((length + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG), 0);
        NDIS_WLAN_BSSID_EX *entry = get();
        entry->Length = length;
        entry->Privacy = privacy;
        entry->InfrastructureMode = mode;
        entry->IELength = static_cast<ULONG>(area.size());
        if (!area.empty()) std::memcpy(entry->IEs, area.data(), area.size());
    }
    std::vector<ULONGLONG> storage_;
};

class IeParserTest : public kvtest::LibraryStateTest {};

TEST_F(IeParserTest, FixedFieldsAndPrivacyAlone) {
    BssIeSummary s = BssEntry({}, 1).Parse();
    EXPECT_EQ(s.dwCiphers, kCipherWep);
    EXPECT_EQ(s.dwKeyManagement, 0u);
    EXPECT_EQ(ULONGLONG{s.ullTimestamp}, 0x8877665544332211ull);
    EXPECT_EQ(s.wBeaconInterval, 100);
    EXPECT_EQ(s.wCapabilityInfo, 0x0431);
    // Everything else was cleared over the sentinel.
    BssIeSummary expected = {};
    expected.dwCiphers = kCipherWep;
    expected.ullTimestamp = s.ullTimestamp;
    expected.wBeaconInterval = 100;
    expected.wCapabilityInfo = 0x0431;
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof(s)), 0);
    EXPECT_TRUE(machine.debug.lines().empty());
}

TEST_F(IeParserTest, PrivacyFlagYieldsToFoundCiphers) {
    BssIeSummary s =
        BssEntry(Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)})), 1).Parse();
    EXPECT_EQ(s.dwCiphers, kCipherCcmp);
}

struct SecurityRow {
    const char *name;
    Bytes elements;
    NDIS_802_11_NETWORK_INFRASTRUCTURE mode;
    DWORD keyManagement;
    DWORD ciphers;
};

void CheckSecurityRows(const std::vector<SecurityRow> &rows) {
    for (const SecurityRow &row : rows) {
        SCOPED_TRACE(row.name);
        BssIeSummary s = BssEntry(row.elements, 0, row.mode).Parse();
        EXPECT_EQ(s.dwKeyManagement, row.keyManagement);
        EXPECT_EQ(s.dwCiphers, row.ciphers);
    }
}

constexpr auto kInfra = Ndis802_11Infrastructure;
constexpr auto kAdHoc = Ndis802_11IBSS;

TEST_F(IeParserTest, RsnSuites) {
    CheckSecurityRows({
        {"CCMP with PSK", Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)})), kInfra,
         kKeyMgmtRsnPsk, kCipherCcmp},
        {"PSK on an ad hoc entry", Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)})),
         kAdHoc, kKeyMgmtRsnPskAdHoc, kCipherCcmp},
        {"auto-unknown mode counts as infrastructure",
         Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 0)})), Ndis802_11AutoUnknown,
         kKeyMgmtRsnPsk, kCipherCcmp},
        {"TKIP group, WRAP pairwise, 802.1X and PSK",
         Rsn(Suite(kIeee, 2), Suites({Suite(kIeee, 3)}), Suites({Suite(kIeee, 1), Suite(kIeee, 2)})), kInfra,
         kKeyMgmtRsn8021X | kKeyMgmtRsnPsk, kCipherTkip | kCipherCcmp},
        {"group suite of another OUI: element ignored",
         Rsn(Suite(kWfa, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)})), kInfra, 0, 0},
        {"shorter than 12 bytes: ignored", Element(48, Cat({Le16(1), Suite(kIeee, 4), Le16(1), {0x00, 0x0F, 0xAC}})),
         kInfra, 0, 0},
        {"pairwise list stops at a foreign suite, AKM list still found",
         Rsn(Suite(kIeee, 1), Suites({Suite(kWfa, 2), Suite(kIeee, 4)}), Suites({Suite(kIeee, 1)})), kInfra,
         kKeyMgmtRsn8021X, 0},
        {"foreign AKM suites are skipped",
         Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kWfa, 1), Suite(kIeee, 2)})), kInfra,
         kKeyMgmtRsnPsk, kCipherCcmp},
        {"pairwise count past the element: the suites there, no AKM",
         Element(48, Cat({Le16(1), Suite(kIeee, 2), Le16(50), Suite(kIeee, 4), {0x00, 0x0F}})), kInfra, 0,
         kCipherTkip | kCipherCcmp},
        {"AKM count past the element",
         Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Cat({Le16(9), Suite(kIeee, 1)})), kInfra, kKeyMgmtRsn8021X,
         kCipherCcmp},
        {"no AKM list", Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), {}), kInfra, 0, kCipherCcmp},
    });
}

TEST_F(IeParserTest, ModeOutsideTheEnumerationIsInfrastructure) {
    BssEntry entry(Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)})));
    const ULONG mode = 0xFFFFFFFF;
    std::memcpy(&entry.get()->InfrastructureMode, &mode, sizeof(mode));
    EXPECT_EQ(entry.Parse().dwKeyManagement, kKeyMgmtRsnPsk);
}

TEST_F(IeParserTest, WpaAndVendorSuites) {
    CheckSecurityRows({
        {"WPA TKIP with PSK", Wpa(Suite(kWfa, 1), Suite(kWfa, 2), Suites({Suite(kWfa, 2)}), Suites({Suite(kWfa, 2)})),
         kInfra, kKeyMgmtWpaPsk, kCipherTkip},
        {"WPA PSK ad hoc, CCMP", Wpa(Suite(kWfa, 1), Suite(kWfa, 4), Suites({Suite(kWfa, 4)}), Suites({Suite(kWfa, 0)})),
         kAdHoc, kKeyMgmtWpaPskAdHoc, kCipherCcmp},
        {"WPA 802.1X, foreign AKM skipped",
         Wpa(Suite(kWfa, 1), Suite(kWfa, 2), Suites({Suite(kWfa, 2)}), Suites({Suite(kCisco, 1), Suite(kWfa, 1)})),
         kInfra, kKeyMgmtWpa8021X, kCipherTkip},
        {"pairwise suite 7F-00-03 is read as a WPA suite",
         Wpa(Suite(kWfa, 1), Suite(kWfa, 2), Suites({Suite({0x7F, 0x00, 0x03}, 4)}), Suites({Suite(kWfa, 2)})),
         kInfra, kKeyMgmtWpaPsk, kCipherTkip | kCipherCcmp},
        {"group suite of another OUI ends the element",
         Wpa(Suite(kWfa, 1), Suite(kIeee, 2), Suites({Suite(kWfa, 2)}), Suites({Suite(kWfa, 2)})), kInfra, 0, 0},
        {"shorter than 16 bytes: ignored", Element(221, Cat({Suite(kWfa, 1), Le16(1), Suite(kWfa, 2), Le16(1)})),
         kInfra, 0, 0},
        {"WPA pairwise count past the element",
         Element(221, Cat({Suite(kWfa, 1), Le16(1), Suite(kWfa, 2), Le16(40), Suite(kWfa, 4), {0x00}})), kInfra, 0,
         kCipherTkip | kCipherCcmp},
        {"WAPI PSK with SMS4 replaces what came before",
         Cat({Wpa(Suite(kWfa, 1), Suite(kWfa, 2), Suites({Suite(kWfa, 2)}), Suites({Suite(kWfa, 2)})),
              Element(68, Cat({Le16(1), Suites({Suite(kWapiOui, 2)}), Suites({Suite(kWapiOui, 1)}),
                               Suite(kWapiOui, 1), Le16(0)}))}),
         kInfra, kKeyMgmtWapiPsk, kCipherSms4},
        {"WAPI certificate", Element(68, Cat({Le16(1), Suites({Suite(kWapiOui, 1)}), Suites({Suite(kWapiOui, 1)})})),
         kInfra, kKeyMgmtWapiCertificate, kCipherSms4},
        {"WAPI with only a version", Element(68, Le16(1)), kInfra, 0, 0},
        {"WAPI suites of another OUI", Element(68, Cat({Le16(1), Suites({Suite(kIeee, 1)}), Suites({Suite(kIeee, 1)})})),
         kInfra, 0, 0},
    });
}

TEST_F(IeParserTest, CiscoFirstSuiteFlags) {
    const struct {
        BYTE type;
        LONG a, b;
    } rows[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 0}, {3, 0, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "first suite 00-40-96 type " << int(row.type));
        BssIeSummary s =
            BssEntry(Wpa(Suite(kCisco, 0x7), Suite(kCisco, row.type), Suites({Suite(kWfa, 4)}), Suites({Suite(kWfa, 1)})))
                .Parse();
        EXPECT_EQ(s.bVendorSuiteA, row.a);
        EXPECT_EQ(s.bVendorSuiteB, row.b);
        // The lists after a Cisco first suite are still read.
        EXPECT_EQ(s.dwCiphers, kCipherCcmp);
        EXPECT_EQ(s.dwKeyManagement, kKeyMgmtWpa8021X);
    }
}

TEST_F(IeParserTest, HtCapabilities) {
    Bytes mcs = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0x05, 0, 0, 0};
    Bytes body = Cat({Le16(0xA56B), {0x1F}, mcs, Bytes(7, 0xEE)});
    BssIeSummary s = BssEntry(Element(45, body)).Parse();
    EXPECT_EQ(s.bHtCapPresent, 1);
    // 0xA56B = 1010 0101 0110 1011
    EXPECT_EQ(s.bLdpc, 1);
    EXPECT_EQ(s.byChannelWidth, 1);
    EXPECT_EQ(s.bySmPowerSave, 2);
    EXPECT_EQ(s.bGreenfield, 0);
    EXPECT_EQ(s.bShortGi20, 1);
    EXPECT_EQ(s.bShortGi40, 1);
    EXPECT_EQ(s.bTxStbc, 0);
    EXPECT_EQ(s.byRxStbc, 1);
    EXPECT_EQ(s.bDelayedBlockAck, 1);
    EXPECT_EQ(s.byMaxAmsduLength, 0);
    EXPECT_EQ(s.bDsssCck40, 0);
    EXPECT_EQ(s.bCapBit13, 1);
    EXPECT_EQ(s.b40MhzIntolerant, 0);
    EXPECT_EQ(s.bLSigTxopProtection, 1);
    EXPECT_EQ(s.byAmpduLengthExponent, 3);
    EXPECT_EQ(s.byAmpduSpacingBits, 0x0C);
    EXPECT_EQ(s.nMcsSetByte12, 5);
    EXPECT_EQ(Bytes(s.McsSet, s.McsSet + 16), mcs);
    EXPECT_EQ(s.bHtInfoPresent, 0);
}

TEST_F(IeParserTest, HtPresenceByLength) {
    const struct {
        const char *name;
        Bytes element;
        LONG capPresent, infoPresent;
    } rows[] = {
        {"standard, 25 bytes", Element(45, Bytes(25, 0xFF)), 0, 0},
        {"standard, 27 bytes", Element(45, Bytes(27, 0xFF)), 0, 0},
        {"vendor capabilities, 30 bytes", Element(221, Cat({Suite(kPreStandardHt, 0x33), Bytes(26, 0xFF)})), 1, 0},
        {"vendor capabilities, 31 bytes", Element(221, Cat({Suite(kPreStandardHt, 0x33), Bytes(27, 0xFF)})), 0, 0},
        {"vendor information, 26 bytes", Element(221, Cat({Suite(kPreStandardHt, 0x34), Bytes(22, 0)})), 0, 1},
        {"vendor information, 40 bytes", Element(221, Cat({Suite(kPreStandardHt, 0x34), Bytes(36, 0)})), 0, 1},
        {"vendor information, 25 bytes", Element(221, Cat({Suite(kPreStandardHt, 0x34), Bytes(21, 0)})), 0, 0},
        {"vendor element of three bytes", Element(221, {0x00, 0x90, 0x4C}), 0, 0},
        {"vendor element without body", Element(221, {}), 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BssIeSummary s = BssEntry(row.element).Parse();
        EXPECT_EQ(s.bHtCapPresent, row.capPresent);
        EXPECT_EQ(s.bHtInfoPresent, row.infoPresent);
        // The vendor form sets only its flag.
        EXPECT_EQ(s.bShortGi20, 0);
        EXPECT_EQ(s.McsSet[0], 0);
    }
}

TEST_F(IeParserTest, WpsAttributes) {
    Bytes uuid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    BssIeSummary s = BssEntry(Wps(Cat({
                                  WpsAttribute(0x104A, {0x10}),
                                  WpsAttribute(0x1044, {0x02}),
                                  WpsAttribute(0x103C, {0x01}),
                                  WpsAttribute(0x1057, {0x00}),
                                  WpsAttribute(0x1041, {0x01}),
                                  WpsAttribute(0x1012, Be16(0x0004)),
                                  WpsAttribute(0x1008, Be16(0x0188)),
                                  WpsAttribute(0x101A, Bytes(16, 0x5A)),  // enrollee nonce: not kept
                                  WpsAttribute(0x1053, Be16(0x4288)),
                                  WpsAttribute(0x1047, uuid),
                                  WpsAttribute(0x2000, {}),
                              })))
                         .Parse();
    EXPECT_EQ(s.bWpsPresent, 1);
    EXPECT_STREQ(s.szWpsVersion, "1.0");
    EXPECT_STREQ(s.szWpsState, "Configured");
    EXPECT_STREQ(s.szWpsRfBands, "0x01 (2.4GHz)");
    EXPECT_STREQ(s.szWpsApSetupLocked, "FALSE");
    EXPECT_STREQ(s.szWpsSelectedRegistrar, "TRUE");
    EXPECT_STREQ(s.szWpsDevicePasswordId, "0x0004");
    EXPECT_STREQ(s.szWpsConfigMethods, "0x4288");  // the later of the two
    EXPECT_STREQ(s.szWpsUuidE, "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(s.dwKeyManagement, 0u);
}

TEST_F(IeParserTest, WpsValueTexts) {
    const struct {
        WORD type;
        BYTE value;
        const char *expected;
    } rows[] = {
        {0x1044, 0x01, "Unconfigured"}, {0x1044, 0x03, ""},     {0x103C, 0x02, "0x02 (5GHz)"}, {0x103C, 0x03, "0x03"},
        {0x103C, 0x04, ""},             {0x104A, 0x2A, "2.10"}, {0x1057, 0x07, "TRUE"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << row.type << " value " << int(row.value));
        BssIeSummary s = BssEntry(Wps(WpsAttribute(row.type, {row.value}))).Parse();
        std::string text = row.type == 0x1044   ? s.szWpsState
                           : row.type == 0x103C ? s.szWpsRfBands
                           : row.type == 0x104A ? s.szWpsVersion
                                                : s.szWpsApSetupLocked;
        EXPECT_EQ(text, row.expected);
    }
}

TEST_F(IeParserTest, WpsDamagedAttributes) {
    // A value shorter than the attribute needs is ignored; an attribute that
    // runs past its element ends the walk.
    BssIeSummary s = BssEntry(Cat({Wps(Cat({WpsAttribute(0x1008, {0x01}), WpsAttribute(0x1047, Bytes(15, 0x11)),
                                            WpsAttribute(0x1044, {0x02}), Be16(0x104A), Be16(9), {0x10}})),
                                   Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)}))}))
                         .Parse();
    EXPECT_EQ(s.bWpsPresent, 1);
    EXPECT_STREQ(s.szWpsConfigMethods, "");
    EXPECT_STREQ(s.szWpsUuidE, "");
    EXPECT_STREQ(s.szWpsState, "Configured");
    EXPECT_STREQ(s.szWpsVersion, "");
    // The element after it is still read.
    EXPECT_EQ(s.dwKeyManagement, kKeyMgmtRsnPsk);
}

const Bytes kRsnPsk = Rsn(Suite(kIeee, 4), Suites({Suite(kIeee, 4)}), Suites({Suite(kIeee, 2)}));

TEST_F(IeParserTest, ElementWalk) {
    const struct {
        const char *name;
        Bytes elements;
        DWORD keyManagement;
        bool damaged;
    } rows[] = {
        {"unknown IDs are skipped", Cat({Element(0, {'a', 'p'}), Element(1, {0x82, 0x84}), Element(200, Bytes(255, 7)),
                                         kRsnPsk, Element(3, {6})}),
         kKeyMgmtRsnPsk, false},
        {"a zero-length element (hidden SSID) does not end the walk", Cat({Element(0, {}), Element(7, {}), kRsnPsk}),
         kKeyMgmtRsnPsk, false},
        {"a zero-length RSN or vendor element is ignored", Cat({Element(48, {}), Element(221, {}), kRsnPsk}),
         kKeyMgmtRsnPsk, false},
        {"an element running past the area ends the walk", Cat({kRsnPsk, {221, 40}, Suite(kWfa, 1), Le16(1)}),
         kKeyMgmtRsnPsk, true},
        {"a lone ID byte at the end", Cat({kRsnPsk, {48}}), kKeyMgmtRsnPsk, true},
        {"nothing after the truncated element is read",
         Cat({{50, 200}, kRsnPsk}), 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.debug.clear();
        BssIeSummary s = BssEntry(row.elements).Parse();
        EXPECT_EQ(s.dwKeyManagement, row.keyManagement);
        EXPECT_EQ(s.wBeaconInterval, 100);
        EXPECT_EQ(machine.debug.contains("IE area damaged"), row.damaged);
    }
}

TEST_F(IeParserTest, LengthsOfTheEntry) {
    {
        SCOPED_TRACE("IELength beyond the entry's Length: only the bytes inside are read");
        BssEntry entry(Cat({kRsnPsk, Element(221, Cat({Suite(kPreStandardHt, 0x34), Bytes(22, 0)}))}));
        entry.get()->Length -= 20;
        BssIeSummary s = entry.Parse();
        EXPECT_EQ(s.dwKeyManagement, kKeyMgmtRsnPsk);
        EXPECT_EQ(s.bHtInfoPresent, 0);
        EXPECT_TRUE(machine.debug.contains("IE area damaged: IELength=60, Length=156, walked=32"));
    }
    {
        SCOPED_TRACE("Length inside the header: no IE area");
        BssEntry entry(kRsnPsk, 1);
        entry.get()->Length = 104;
        BssIeSummary s = entry.Parse();
        EXPECT_EQ(s.dwKeyManagement, 0u);
        EXPECT_EQ(s.wBeaconInterval, 0);
        EXPECT_EQ(s.dwCiphers, kCipherWep);
    }
    {
        SCOPED_TRACE("IE area shorter than the fixed fields");
        BssIeSummary s = BssEntry::Raw({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x64, 0x00, 0x31}).Parse();
        EXPECT_EQ(ULONGLONG{s.ullTimestamp}, 0u);
        EXPECT_EQ(s.wBeaconInterval, 0);
    }
    {
        SCOPED_TRACE("IELength 4: nothing walked");
        BssIeSummary s = BssEntry::Raw({48, 2, 1, 0}).Parse();
        EXPECT_EQ(s.dwKeyManagement, 0u);
        EXPECT_EQ(ULONGLONG{s.ullTimestamp}, 0u);
    }
    {
        SCOPED_TRACE("IELength 0");
        machine.debug.clear();
        BssIeSummary s = BssEntry::Raw({}, 1).Parse();
        EXPECT_EQ(s.dwCiphers, kCipherWep);
        EXPECT_FALSE(machine.debug.contains("IE area damaged"));
    }
}

TEST_F(IeParserTest, BoundedByTheCallersSize) {
    BssEntry entry(Cat({Element(0, {}), kRsnPsk}));
    NDIS_WLAN_BSSID_EX *bss = entry.get();
    BssIeSummary s;
    // The caller's size ends inside the RSN element: it is not read.
    EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(bss, bss->Length - 1, &s), 1);
    EXPECT_EQ(s.dwKeyManagement, 0u);
    EXPECT_EQ(s.wBeaconInterval, 100);
    EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(bss, bss->Length, &s), 1);
    EXPECT_EQ(s.dwKeyManagement, kKeyMgmtRsnPsk);

    // Too small for the header, or no entry: 0 and a cleared summary.
    std::memset(&s, 0xAB, sizeof(s));
    EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(bss, kBssEntryHeaderSize - 1, &s), 0);
    EXPECT_EQ(s.dwKeyManagement, 0u);
    EXPECT_EQ(ULONGLONG{s.ullTimestamp}, 0u);
    std::memset(&s, 0xAB, sizeof(s));
    EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(nullptr, &s), 0);
    EXPECT_EQ(s.dwCiphers, 0u);
    EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(bss, nullptr), 0);
    EXPECT_EQ(CNativeWiFiIEParser::ParseBssEntry(bss, bss->Length, nullptr), 0);
}

TEST(InfoElementReader, WalksWholeElementsOnly) {
    const BYTE area[] = {0, 0, 221, 3, 1, 2, 3, 48, 5, 1, 2};
    InfoElementReader reader(ByteSpan{area, sizeof(area)});
    InfoElement e;
    ASSERT_TRUE(reader.Next(&e));
    EXPECT_EQ(e.id, 0);
    EXPECT_EQ(e.body.size, 0u);
    ASSERT_TRUE(reader.Next(&e));
    EXPECT_EQ(e.id, 221);
    EXPECT_EQ(e.body.data, area + 4);  // points into the area, not a copy
    EXPECT_EQ(e.body.size, 3u);
    EXPECT_FALSE(reader.Next(&e));
    EXPECT_FALSE(reader.Complete());
    EXPECT_EQ(reader.Left(), 4u);

    InfoElementReader exact(ByteSpan{area, 7});
    while (exact.Next(&e)) {
    }
    EXPECT_TRUE(exact.Complete());
}

}  // namespace
