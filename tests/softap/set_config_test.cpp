// Applying a configuration record to the driver, on the access-point object
// itself: the request sequence on 2000/XP (OS code 21) and Vista (31), the
// records built into the caller's block, the compare-then-set steps, the
// rate lists and the corrections.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "driver/replacement_driver.h"
#include "softap/config_steps.h"
#include "softap/softap_vista.h"
#include "softap/softap_xp.h"
#include "tests/api/ap_fixture.h"
#include "tests/support/os_generation.h"
#include "wlan_service.h"
#include "tests/platform/library_state_fixture.h"
#include "tests/softap/set_config_cases.h"

namespace {

using namespace kvtest::setconfig;
using sim::driver::Bytes;
using sim::driver::le32;

class SetConfig : public kvtest::LibraryStateTest {
protected:
    void SetUp() override {
        machine.setWindows(5, 1, 2600);
        start();
        // A-band and 802.11n: the chip family and the capability value allow
        // both, and the default driver reports 5 GHz OFDM.
        machine.registry.setDword(adapter->classKey(), "CountryWirelessMode", 0x11000000);
        AdapterRecord record = kvtest::recordOf(*adapter, 4);
        ASSERT_EQ(ap.AdapterSelect(&record, 0, 0), 1);
        // Vista numbers are applied by the Vista object, which learns the
        // 5 GHz band from the WLAN interface's PHYs.
        sim::installWlanService(machine).interfaceOf(*adapter)->phys = {{dot11_phy_type_ofdm}, {dot11_phy_type_ht}};
        vistaAp = std::make_unique<SoftAP_Vista>(nullptr, gVar.pRegistryClient, 0);
        ASSERT_EQ(vistaAp->AdapterSelect(&record, 0, 0), 1);
        drv->clearRequests();
        machine.debug.clear();
    }
    void onOs(LONG os) { kvtest::runOnOsCode(machine, os); }
    // Runs check for every configuration on each generation, each on a
    // driver in its default state, so that every compared setting differs.
    template <class Check> void forEachScenario(Check &&check) {
        for (LONG os : {21, 31}) {
            for (const auto &scenario : scenarios()) {
                SCOPED_TRACE(testing::Message() << scenario.name << " on OS code " << os);
                adapter->driver.reset();
                drv = &sim::driver::attachDriver(*adapter);
                onOs(os);
                check(os, scenario);
            }
        }
    }
    void apply(pApConfigData config) {
        drv->clearRequests();
        machine.debug.clear();
        SoftAP &object = gVar.nOSCode > 30 ? static_cast<SoftAP &>(*vistaAp) : ap;
        object.SetConfigData(&config, &block);
    }
    // The set requests of the last run, by identifier as received.
    std::vector<DWORD> setOids() const {
        std::vector<DWORD> out;
        for (const auto &r : drv->requests())
            if (r.set) out.push_back(r.oid);
        return out;
    }
    const sim::driver::Request *lastSetOf(DWORD oid) const {
        last_ = drv->requestsFor(oid);
        return last_.empty() ? nullptr : &last_.back();
    }
    template <class Record> Record sentAs(DWORD oid) const {
        Record r{};
        const auto *req = lastSetOf(oid);
        EXPECT_NE(req, nullptr) << std::hex << oid;
        if (req) std::memcpy(&r, req->bytesIn.data(), std::min(sizeof r, req->bytesIn.size()));
        return r;
    }

    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver *drv = &sim::driver::driverOf(*adapter);
    SoftAP_XP ap{gVar.pRegistryClient};
    std::unique_ptr<SoftAP_Vista> vistaAp;
    ApOidRecords block{};
    mutable std::vector<sim::driver::Request> last_;
};

TEST_F(SetConfig, FullSequenceOnEachGeneration) {
    forEachScenario([&](LONG os, const Scenario &scenario) {
        apply(scenario.config());
        EXPECT_TRUE(SameRequests(drv->requests(), sequence(scenario.tail), os));
        for (const char *secret : kSecrets) EXPECT_FALSE(machine.debug.contains(secret)) << secret;
        EXPECT_TRUE(machine.debug.contains("[Korvane] <-- SoftAP::SetConfigData()"));
    });
}

TEST_F(SetConfig, RecordsOnTheWireOn2000Xp) {
    onOs(21);
    pApConfigData c = openConfig();
    apply(c);
    auto configuration = drv->record<NDIS_802_11_CONFIGURATION>("configuration");
    EXPECT_EQ(configuration.DSConfig, 2412000u);
    EXPECT_EQ(configuration.BeaconPeriod, 100u);
    EXPECT_EQ(configuration.FHConfig.Length, 16u) << "fields not patched go back as the driver reported them";
    EXPECT_EQ(drv->dword("phyMode"), 9u);
    EXPECT_EQ(drv->dword("countryRegion"), 0x0701u);
    EXPECT_EQ(drv->dword("txPowerLevel"), 75u);
    EXPECT_EQ(drv->bytes("desiredRates"), (Bytes{108, 96, 72, 48, 22, 11, 4, 2}));
    EXPECT_EQ(drv->dword("preamble"), 1u);
    EXPECT_EQ(drv->dword("rtsThreshold"), 2000u);
    EXPECT_EQ(drv->dword("fragThreshold"), 2200u);
    EXPECT_EQ(drv->dword("authenticationMode"), 0u);
    EXPECT_EQ(drv->dword("encryptionStatus"), 1u);
    auto ssid = drv->record<NDIS_802_11_SSID>("ssid");
    EXPECT_EQ(ssid.SsidLength, 11u);
    EXPECT_EQ(std::memcmp(ssid.Ssid, "KorvaneTest", 11), 0);
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::SetConfigData(), SET_DESIRED_RATES Oid = 0x0d010210 (Status=1), "
        "NDIS_802_11_RATES = 0x2040B163048606C\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] SetConfigData(), Set SSID Oid OID_802_11_SSID = 0x0d010102 "
                                       "(Status=1), NDIS_802_11_SSID.Ssid = KorvaneTest\n"));
}

TEST_F(SetConfig, ApOptionsAreBuiltInTheBlockKeepingItsReservedBytes) {
    onOs(21);
    pApConfigData c = openConfig();
    c.wirelessMode = 0;  // B/G protection only counts in modes 0 and 3
    c.nIdleTime = 0x12345;
    std::memset(&block, 0xAB, sizeof block);
    apply(c);
    const auto &rec = block.apConfig;
    EXPECT_EQ(rec.EnableTxBurst, 1u);
    EXPECT_EQ(rec.UseBGProtection, 1u);
    EXPECT_EQ(rec.UseShortSlotTime, 1u);
    EXPECT_EQ(rec.AgeoutTime, 0x2345) << "the low 16 bits of the idle time";
    for (BYTE b : rec.Reserved) EXPECT_EQ(b, 0xAB);
    const BYTE *recBytes = reinterpret_cast<const BYTE *>(&rec);
    EXPECT_EQ(drv->bytes("apConfig"), Bytes(recBytes, recBytes + sizeof rec));
    BYTE untouched[sizeof block.radiusData];
    std::memset(untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(std::memcmp(&block.radiusData, untouched, sizeof untouched), 0) << "open: no RADIUS record built";
    EXPECT_TRUE(machine.debug.contains("QN_802_11_AP_CONFIG.AgeoutTime(IdleTime) = 9029\n"));

    c.wirelessMode = 9;
    apply(c);
    EXPECT_EQ(block.apConfig.UseBGProtection, 0u);
}

TEST_F(SetConfig, SecondIdenticalRunSendsOnlyTheUncomparedSets) {
    forEachScenario([&](LONG os, const Scenario &scenario) {
        apply(scenario.config());
        apply(scenario.config());
        // The steps without a query always send; every compared one now
        // finds what the driver holds.
        std::vector<DWORD> expected;
        for (const Step &s : sequence(scenario.tail)) {
            DWORD oid = os > 30 ? s.vista : s.xp;
            if (s.set && !s.compared && oid != 0) expected.push_back(oid);
        }
        EXPECT_EQ(setOids(), expected);
        EXPECT_FALSE(machine.debug.contains("Set CONFIGURATION Oid"));
    });
}

TEST_F(SetConfig, HtTransmitRecordIsUnpackedFromTheSettingsWord) {
    onOs(21);
    pApConfigData c = openConfig();
    // PhyMode 3, MCS 15, BW 1, short GI 1, STBC 0, two streams, HT mode 1,
    // extension offset 3.
    c.HT_PhyMode = 3 | 15u << 4 | 1u << 11 | 1u << 12 | 2u << 14 | 1u << 16 | 3u << 17 | 0xFFF80000u;
    apply(c);
    const auto *req = lastSetOf(0x0DF1013B);
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->bytesIn, (Bytes{3, 0, 0, 0, 2, 1, 3, 15, 1, 0, 1, 0}));
    EXPECT_EQ(drv->bytes("htPhyMode"), req->bytesIn);
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::SetConfigData(), SET_HT_PHYMODE Oid = 0x0df1013b "
                                       "(Status=1), OID_SET_HT_PHYMODE.MCS = 0xF\n"));

    // Without 802.11n the record is not sent.
    AdapterRecord record = kvtest::recordOf(*adapter, 2);
    ap.AdapterSelect(&record, 0, 0);
    apply(c);
    EXPECT_TRUE(drv->requestsFor(0x0DF1013B).empty());
}

TEST_F(SetConfig, EachApplyReadsTheStoredWirelessModeAfresh) {
    onOs(21);
    pApConfigData c = openConfig();
    c.wirelessMode = WMODE_AN;
    const std::string key = adapter->classKey();
    const struct {
        const char *name;
        bool stored;
        DWORD countryWirelessMode;
        DWORD phyMode;   // what the mode reduction sends
        bool htRecord;   // whether the 802.11n record is sent
    } rows[] = {
        {"A band and 802.11n", true, 0x11000000, WMODE_AN, true},
        {"neither", true, 0x00000000, WMODE_BG, false},
        {"802.11n only", true, 0x01000000, WMODE_BGN, true},
        {"not stored: A band by the driver's list, no 802.11n", false, 0, WMODE_A, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stored) machine.registry.setDword(key, "CountryWirelessMode", row.countryWirelessMode);
        else machine.registry.find(key)->eraseValue("CountryWirelessMode");
        apply(c);
        ASSERT_NE(lastSetOf(0x0DF1010C), nullptr);
        EXPECT_EQ(sentAs<DWORD>(0x0DF1010C), row.phyMode);
        EXPECT_EQ(!drv->requestsFor(0x0DF1013B).empty(), row.htRecord);
        // The A-band test and the two 802.11n tests each still log their read.
        size_t reads = 0;
        for (const auto &line : machine.debug.lines())
            reads += line == "[Korvane] --> SoftAP::GetCountryWirelessModeInfoFromReg()\n";
        EXPECT_EQ(reads, 3u);
    }
}

TEST_F(SetConfig, RateLists) {
    const ApplyLog log = {.ratesModeInvalid = "mode-invalid\n", .ratesUnexpected = "unexpected\n",
                          .ratesPhyModeError = "phymode-error\n"};
    const Bytes mixed{108, 96, 72, 48, 22, 11, 4, 2}, cck{22, 11, 4, 2, 0, 0, 0, 0},
        ofdm{108, 96, 72, 48, 36, 24, 18, 12};
    const struct {
        LONG mode, rate;
        Bytes rates;
        const char *lines;
    } rows[] = {
        {0, 0, mixed, ""},
        {9, 22, {22, 0, 0, 0, 0, 0, 0, 0}, ""},
        {3, 108, {108, 0, 0, 0, 0, 0, 0, 0}, ""},
        {5, 5, mixed, "unexpected\n"},
        {2, 0, ofdm, ""},
        {8, 22, ofdm, "unexpected\n"},
        {4, 12, {12, 0, 0, 0, 0, 0, 0, 0}, ""},
        {10, -1, ofdm, "unexpected\n"},
        {1, 0, cck, ""},
        {1, 11, {11, 0, 0, 0, 0, 0, 0, 0}, ""},
        {1, 3, cck, "unexpected\n"},
        {11, 0, mixed, "mode-invalid\nphymode-error\n"},
        {11, 4, {4, 0, 0, 0, 0, 0, 0, 0}, "mode-invalid\n"},
        {12, 7, mixed, "mode-invalid\nunexpected\nphymode-error\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " rate " << row.rate);
        machine.debug.clear();
        NDIS_802_11_RATES rates;
        std::memset(rates, 0xEE, sizeof rates);
        ASSERT_TRUE(config_steps::BuildDesiredRates(row.mode, row.rate, rates, log));
        EXPECT_EQ(Bytes(rates, rates + 8), row.rates);
        EXPECT_EQ(machine.debug.text(), row.lines);
    }
    NDIS_802_11_RATES rates;
    EXPECT_FALSE(config_steps::BuildDesiredRates(6, 0, rates, log)) << "802.11n only: no list";
}

TEST_F(SetConfig, UnexpectedRateOfTheReducedModeFallsBackToItsList) {
    onOs(21);
    // No 802.11n: mode 8 on an A-band adapter reduces to 2 (OFDM only).
    AdapterRecord record = kvtest::recordOf(*adapter, 2);
    ap.AdapterSelect(&record, 0, 0);
    pApConfigData c = openConfig();
    c.wirelessMode = 8;
    c.nTXRate = 22;
    apply(c);
    EXPECT_EQ(drv->dword("phyMode"), 2u);
    EXPECT_EQ(drv->bytes("desiredRates"), (Bytes{108, 96, 72, 48, 36, 24, 18, 12}));
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane]SoftAP::SetConfigData(): Set Rates ERROR! Rate value is unexpected\n"));

    c.wirelessMode = 0;
    apply(c);
    EXPECT_EQ(drv->bytes("desiredRates"), (Bytes{22, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(machine.debug.contains("Rate value is unexpected"));
}

TEST_F(SetConfig, TransmitPowerPercent) {
    const LONG expected[] = {100, 75, 50, 25, 12, 100, 100, 100};
    for (LONG index = 0; index < 8; ++index) EXPECT_EQ(config_steps::TxPowerPercent(index), expected[index]) << index;
    EXPECT_EQ(config_steps::TxPowerPercent(-1), 100);
}

TEST_F(SetConfig, AutomaticChannelAndUnchangedBeaconSendNoConfiguration) {
    onOs(21);
    pApConfigData c = openConfig();
    c.bAutoChanSel = 1;
    apply(c);
    EXPECT_EQ(drv->requestsFor(0x0D810211).size(), 0u);
    EXPECT_EQ(drv->requestsFor(0x0D010211).size(), 2u);
    EXPECT_EQ(drv->record<NDIS_802_11_CONFIGURATION>("configuration").DSConfig, 2437000u);
}

TEST_F(SetConfig, CountryRegionKeepsWhatTheDriverFixes) {
    onOs(21);
    const struct {
        DWORD driverWord, sent;
        bool set;
    } rows[] = {
        {0x00030000, 0x00030701, true},  // upper half sent back unchanged
        {0x00000085, 0x00000785, true},  // 2.4 GHz fixed
        {0x00008200, 0x00008201, true},  // 5 GHz fixed
        {0x00008185, 0x00008185, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.driverWord);
        drv->setDword("countryRegion", row.driverWord);
        apply(openConfig());
        EXPECT_EQ(drv->requestsFor(0x0DF10107).size(), row.set ? 1u : 0u);
        EXPECT_EQ(drv->dword("countryRegion"), row.sent);
    }
}

TEST_F(SetConfig, FailedCountryRegionQuerySendsNoWord) {
    for (LONG os : {21, 31}) {
        SCOPED_TRACE(os);
        onOs(os);
        drv->failOid(os > 30 ? 0xFF0C0003 : 0x0D710107);
        apply(openConfig());
        EXPECT_TRUE(drv->requestsFor(os > 30 ? 0xFF8C0003 : 0x0DF10107).empty());
        EXPECT_TRUE(machine.debug.contains("Query COUNTRY_REGION failed, Country Region not set"));
        EXPECT_TRUE(drv->lastRequest()->set) << "the sequence runs to its end";
        drv->clearScript();
    }
}

TEST_F(SetConfig, EncryptionCorrectionAndKeyRecords) {
    onOs(21);
    const struct {
        LONG auth, encryption;
        DWORD sentEncryption;
        bool wep, psk, radius, rekey;
    } rows[] = {
        {0, 4, 1, false, false, false, false}, {0, 0, 0, true, false, false, false},
        {1, 4, 1, true, false, false, false},  {2, 8, 1, true, false, false, false},
        {3, 1, 4, false, false, true, true},   {4, 0, 4, false, true, false, true},
        {5, 6, 6, false, false, false, false}, {5, 0, 0, true, false, false, false},
        {6, 6, 6, false, false, true, true},   {7, 1, 4, false, true, false, true},
        {8, 8, 8, false, false, true, true},   {9, 4, 4, false, true, false, true},
        {12, 6, 6, false, false, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "auth " << row.auth << " encryption " << row.encryption);
        pApConfigData c = wpaRadiusConfig(row.auth);
        std::strcpy(c.dataDlgAuthSecu.chPSKKey, "password");
        c.dataDlgAuthSecu.nPSKKeyLen = 8;
        c.dataDlgAuthSecu.enumEncryStatus = row.encryption;
        drv->setBytes("radiusData", Bytes(72, 0));
        drv->setBytes("wpaRekey", Bytes(8, 0));
        apply(c);
        EXPECT_EQ(drv->dword("encryptionStatus"), row.sentEncryption);
        EXPECT_EQ(drv->dword("authenticationMode"), static_cast<DWORD>(row.auth > 9 ? 0 : row.auth));
        EXPECT_EQ(drv->requestsFor(0x0D81011E).size() + drv->requestsFor(0x0D81011D).size() -
                      (row.psk ? 1u : 0u),
                  row.wep ? 4u : 0u);
        auto adds = drv->requestsFor(0x0D81011D);
        EXPECT_EQ(!adds.empty() && adds.front().outLength == 71, row.psk);
        EXPECT_EQ(drv->requestsFor(0x0DF10113).size(), row.radius ? 1u : 0u) << "802.1X modes 3, 6 and 8";
        EXPECT_EQ(drv->requestsFor(0x0DF10114).size(), row.rekey ? 1u : 0u);
    }
}

TEST_F(SetConfig, RadiusRecordInTheBlockAndOnTheWire) {
    for (LONG os : {21, 31}) {
        SCOPED_TRACE(os);
        onOs(os);
        drv->setBytes("radiusData", Bytes(72, 0));
        std::memset(&block, 0xCD, sizeof block);
        apply(wpaRadiusConfig());
        const auto &rec = block.radiusData;
        EXPECT_EQ(rec.RediusIP, 0x0100000Au);
        EXPECT_EQ(rec.RediusPort, 1812u);
        EXPECT_STREQ(reinterpret_cast<const char *>(rec.RediusKey), "radiussecret");
        EXPECT_EQ(rec.RediusKey[13], 0xCD) << "bytes after the terminator keep the caller's";
        EXPECT_EQ(block.wpaRekey.ReKeyMethod, 1u);
        EXPECT_EQ(block.wpaRekey.ReKeyInterval, 600u);
        DWORD setOid = os > 30 ? 0xFF8C003A : 0x0DF10113;
        auto sent = sentAs<QN_802_11_RADIUS_DATA>(setOid);
        EXPECT_EQ(std::memcmp(&sent, &rec, sizeof rec), 0);
        EXPECT_EQ(drv->bytes("radiusData"), Bytes(reinterpret_cast<const BYTE *>(&rec),
                                                  reinterpret_cast<const BYTE *>(&rec) + sizeof rec));
        char line[160];
        std::snprintf(line, sizeof line,
                      "Set Radius Data Oid QUERY_RADIUS_DATA = 0x%08x (Status=1), QN_802_11_RADIUS_DATA.RediusIP = "
                      "0x100000A\n",
                      os > 30 ? 0xFF0C003Au : 0x0D710113u);
        EXPECT_TRUE(machine.debug.contains(line)) << line;
        EXPECT_TRUE(machine.debug.contains("RediusKey = (not shown)"));
        EXPECT_FALSE(machine.debug.contains("radiussecret"));
    }
}

TEST_F(SetConfig, RadiusSecretWithoutTerminatorIsNotSent) {
    onOs(21);
    pApConfigData c = wpaRadiusConfig();
    std::memset(c.dataDlgAuthSecu.chRadiusKey, 'k', sizeof c.dataDlgAuthSecu.chRadiusKey);
    std::memset(&block, 0xCD, sizeof block);
    apply(c);
    for (BYTE b : block.radiusData.RediusKey) EXPECT_EQ(b, 0);
    EXPECT_TRUE(
        machine.debug.contains("[Korvane] SoftAP::SetConfigData(): Set Radius Data Oid, memcpy_s() failed\n"));
    EXPECT_FALSE(machine.debug.contains("kkkkkkkk"));
}

TEST_F(SetConfig, PreSharedKeyFromThePassphraseVector) {
    for (LONG os : {21, 31}) {
        SCOPED_TRACE(os);
        onOs(os);
        apply(wpa2PskConfig());
        auto adds = drv->requestsFor(os > 30 ? 0xFF8C0038 : 0x0D81011D);
        ASSERT_EQ(adds.size(), 1u);
        ASSERT_EQ(adds[0].bytesIn.size(), 71u);
        EXPECT_EQ(std::memcmp(adds[0].bytesIn.data() + 32, kIeeePsk, 32), 0);
        EXPECT_EQ(drv->bytes("pairwiseKey"), Bytes(kIeeePsk, kIeeePsk + 32));
        EXPECT_EQ(drv->dword("encryptionStatus"), os > 30 ? 4u : 6u) << "AES in each numbering";
        EXPECT_EQ(drv->dword("authenticationMode"), 7u);
    }
}

TEST_F(SetConfig, OverlongSsidIsCutTo32Bytes) {
    onOs(21);
    pApConfigData c = wpa2PskConfig();
    std::memset(c.SSID.Ssid, 'S', 32);
    c.SSID.SsidLength = 40;
    apply(c);
    auto ssid = drv->record<NDIS_802_11_SSID>("ssid");
    EXPECT_EQ(ssid.SsidLength, 32u);
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::SetConfigData(): SsidLength 40 is above 32, only 32 bytes of the SSID are used\n"));
    EXPECT_TRUE(machine.debug.contains("NDIS_802_11_SSID.SsidLength = 32\n"));
    EXPECT_TRUE(machine.debug.contains("NDIS_802_11_SSID.Ssid = " + std::string(32, 'S') + "\n"));
    EXPECT_EQ(drv->requestsFor(0x0D81011D).size(), 1u) << "the key is made from the 32 bytes";
}

TEST_F(SetConfig, SsidLineShowsOnlyTheCountedBytes) {
    onOs(21);
    pApConfigData c = openConfig();
    std::memset(c.SSID.Ssid, 'Z', 32);
    std::memcpy(c.SSID.Ssid, "Home", 4);
    c.SSID.SsidLength = 4;
    apply(c);
    EXPECT_TRUE(machine.debug.contains("NDIS_802_11_SSID.Ssid = Home\n"));
}

TEST_F(SetConfig, NoSsidOnVista) {
    onOs(31);
    apply(openConfig());
    for (const auto &r : drv->requests()) EXPECT_NE(r.oid & 0xFFFF, 0x0102u) << std::hex << r.oid;
    EXPECT_FALSE(machine.debug.contains("Set SSID Oid"));
}

TEST_F(SetConfig, FailedRequestsAreLoggedAndTheSequenceGoesOn) {
    onOs(21);
    drv->failOid(0x0DF1010C);
    drv->failOid(0x0D010211);  // both configuration queries: compared against zeros
    apply(openConfig());
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::SetConfigData(), SET_PHY_MODE Oid = 0x0df1010c (Status=0), QN_802_11_PHY_MODE = 9\n"));
    EXPECT_EQ(drv->requestsFor(0x0D810211).size(), 2u);
    EXPECT_TRUE(SameRequests(
        drv->requests(),
        [] {
            auto s = sequence({});
            s.insert(s.begin() + 8, {"configuration set again", 0x0D810211, 0xFF8C003B, 32, true});
            return s;
        }(),
        21));
}

TEST_F(SetConfig, MissingRecordOrBlockSendsNothing) {
    onOs(21);
    pApConfigData c = openConfig();
    ap.SetConfigData(nullptr, &block);
    ap.SetConfigData(&c, nullptr);
    EXPECT_EQ(drv->requestCount(), 0u);
    EXPECT_TRUE(machine.debug.contains("no configuration record or OID-record block given"));
}

}  // namespace
