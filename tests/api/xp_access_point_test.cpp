// The XP access point through the exports: which identifier and length each
// operation sends, the capability tests, and the operations with their own
// logic (operation mode, radio state, 40 MHz bands).
#include <gtest/gtest.h>

#include <functional>

#include "ap_fixture.h"

using kvtest::AccessPointTest;
using kvtest::call;
using kvtest::KorvaneLibrary;
using kvtest::withoutProbe;
using sim::driver::Bytes;
using sim::driver::le32;

namespace {

const DWORD kNetworkTypesSupported = 0x0D010203;

struct RequestRow {
    const char *name;
    std::function<void(KorvaneLibrary &)> run;
    DWORD oid;
    DWORD length;
    bool set;
};

template <size_t N> void queryInto(KorvaneLibrary &lib, const char *name) {
    BYTE buffer[N] = {};
    call<LONG(LPVOID)>(lib, name, buffer);
}

const ImmeBARecord kImmeBA = {0x11111111, 0x22222222, 0x33333333, 0x4444};
const BACapRecord kBACap = {0x55555555, 0x66666666};

std::vector<RequestRow> requestRows() {
    return {
        {"QueryOPMode", [](KorvaneLibrary &l) { call<LONG()>(l, "KOVA_QueryOPMode"); }, 0x0D710126, 4, false},
        {"SetOPMode", [](KorvaneLibrary &l) { call<LONG(LONG)>(l, "KOVA_SetOPMode", 1); }, 0x0DF10126, 4, true},
        {"ResetStatisticsCounter", [](KorvaneLibrary &l) { call<LONG()>(l, "KOVA_ResetStatisticsCounter"); },
         0x0DF10103, 4, true},
        {"QueryMacTableNOT_11N", [](KorvaneLibrary &l) { queryInto<324>(l, "KOVA_QueryMacTableNOT_11N"); },
         0x0D71010B, 260, false},
        {"QueryMacTable", [](KorvaneLibrary &l) { queryInto<324>(l, "KOVA_QueryMacTable"); }, 0x0D71010B, 324, false},
        {"Set80211ACL",
         [](KorvaneLibrary &l) {
             BYTE list[264] = {};
             call<void(LPVOID)>(l, "KOVA_Set80211ACL", list);
         },
         0x0DF10110, 264, true},
        {"Query80211CONFIGURATION", [](KorvaneLibrary &l) { queryInto<32>(l, "KOVA_Query80211CONFIGURATION"); },
         0x0D010211, 32, false},
        {"QuerySTAConfig", [](KorvaneLibrary &l) { queryInto<32>(l, "KOVA_QuerySTAConfig"); }, 0x0D710111, 32, false},
        {"QuerySignalStrength", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_QuerySignalStrength"); }, 0x0D010206, 4,
         false},
        {"QueryEventTable", [](KorvaneLibrary &l) { queryInto<168>(l, "KOVA_QueryEventTable"); }, 0x0D71010A, 168,
         false},
        {"QueryAIRONETIP", [](KorvaneLibrary &l) { queryInto<1>(l, "KOVA_QueryAIRONETIP"); }, 0x0D71011F, 1, false},
        {"QueryHWReg", [](KorvaneLibrary &l) { queryInto<12>(l, "KOVA_QueryHWReg"); }, 0x0D710105, 12, false},
        {"SetHWReg", [](KorvaneLibrary &l) { queryInto<12>(l, "KOVA_SetHWReg"); }, 0x0DF10105, 12, true},
        {"QueryRxAgcVgcTuning", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_QueryRxAgcVgcTuning"); }, 0x0D710109, 4,
         false},
        {"SetRxAgcVgcTuning", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_SetRxAgcVgcTuning"); }, 0x0DF10109, 4,
         true},
        {"SetGENMICERROR", [](KorvaneLibrary &l) { call<LONG()>(l, "KOVA_SetGENMICERROR"); }, 0x0DF10115, 0, true},
        {"SetIMMEBA", [](KorvaneLibrary &l) { call<LONG(ImmeBARecord)>(l, "KOVA_SetIMMEBA", kImmeBA); }, 0x0DF10138,
         14, true},
        {"QueryBACap", [](KorvaneLibrary &l) { queryInto<8>(l, "KOVA_QueryBACap"); }, 0x0D710137, 8, false},
        {"SetBACap", [](KorvaneLibrary &l) { call<LONG(BACapRecord)>(l, "KOVA_SetBACap", kBACap); }, 0x0DF10137, 8,
         true},
        {"QueryBATable", [](KorvaneLibrary &l) { queryInto<3076>(l, "KOVA_QueryBATable"); }, 0x0D710138, 3076, false},
        {"CheckAllowBW40ForBand", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_CheckAllowBW40ForBand"); },
         0x0D710165, 4, false},
    };
}

TEST_F(AccessPointTest, EveryXpOperationSendsItsIdentifierAndLength) {
    bringUp();
    for (const auto &row : requestRows()) {
        SCOPED_TRACE(row.name);
        driver.clearRequests();
        row.run(*lib);
        auto sent = withoutProbe(driver);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].oid, row.oid);
        EXPECT_EQ(sent[0].outLength, row.length);
        EXPECT_EQ(sent[0].set, row.set);
    }
}

TEST_F(AccessPointTest, BlockAckRecordsTravelByValueUnchanged) {
    bringUp();
    call<LONG(ImmeBARecord)>(*lib, "KOVA_SetIMMEBA", kImmeBA);
    auto imme = withoutProbe(driver).back();
    EXPECT_EQ(imme.bytesIn, Bytes(reinterpret_cast<const BYTE *>(&kImmeBA), reinterpret_cast<const BYTE *>(&kImmeBA) + 14));
    call<LONG(BACapRecord)>(*lib, "KOVA_SetBACap", kBACap);
    auto cap = withoutProbe(driver).back();
    EXPECT_EQ(cap.bytesIn, Bytes(reinterpret_cast<const BYTE *>(&kBACap), reinterpret_cast<const BYTE *>(&kBACap) + 8));
}

TEST_F(AccessPointTest, QueryOpModeIsOneOnlyForAccessPointMode) {
    bringUp();
    const struct {
        const char *name;
        DWORD driverValue;
        bool fails;
        LONG expected;
    } rows[] = {{"access point", 1, false, 1}, {"station", 0, false, 0}, {"other", 2, false, 0},
                {"query fails", 1, true, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearScript();
        driver.setDword("opMode", row.driverValue);
        if (row.fails) driver.failOid(0x0D710126);
        EXPECT_EQ(call<LONG()>(*lib, "KOVA_QueryOPMode"), row.expected);
    }
}

TEST_F(AccessPointTest, SetOpModeStoresTheModeAndSendsIt) {
    bringUp();
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 2), 1);
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "OpMode").value_or("?"), "2");
    EXPECT_EQ(withoutProbe(driver).back().bytesIn, le32(2));

    // A mode whose text does not fit three characters is stored empty, and
    // still sent.
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 1000), 1);
    EXPECT_EQ(machine.registry.value(driverKey(), "OpMode")->data.size(), 0u);
    EXPECT_EQ(withoutProbe(driver).back().bytesIn, le32(1000));

    driver.failOid(0x0DF10126);
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 0), 0) << "the set's result";
}

TEST_F(AccessPointTest, SoftwareRadioIsAlwaysReportedOn) {
    bringUp();
    LONG sw = 7, hw = 7;
    EXPECT_EQ(call<LONG(LONG *, LONG *)>(*lib, "KOVA_QuerySWRadioState", &sw, &hw), 1);
    EXPECT_EQ(sw, 1);
    EXPECT_EQ(hw, 1);
    EXPECT_TRUE(withoutProbe(driver).empty());
}

TEST_F(AccessPointTest, FortyMegahertzBandsFromTheEeprom) {
    bringUp();
    const struct {
        const char *name;
        DWORD driverValue;
        bool fails;
        LONG result;
        DWORD flags;
    } rows[] = {{"none", 0, false, 1, 0xF0}, {"first band", 1, false, 1, 0xF1}, {"second band", 2, false, 1, 0xF2},
                {"both", 3, false, 1, 0xF3},  {"above 3", 7, false, 1, 0xF3},    {"query fails", 2, true, 0, 0xF3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearScript();
        if (row.fails) driver.failOid(0x0D710165);
        else driver.answerOid(0x0D710165, le32(row.driverValue));
        DWORD flags = 0xF3;  // both bits start set, so clearing shows too
        EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_CheckAllowBW40ForBand", &flags), row.result);
        EXPECT_EQ(flags, row.flags);
    }
}

// ---- capability tests

Bytes networkTypes(std::initializer_list<DWORD> words) {
    Bytes b;
    for (DWORD w : words) {
        Bytes le = le32(w);
        b.insert(b.end(), le.begin(), le.end());
    }
    return b;
}

TEST_F(AccessPointTest, FiveGigahertzSupport) {
    const DWORD kMissing = 0xFFFFFFFF;
    const struct {
        const char *name;
        Bytes types;
        bool queryFails;
        DWORD countryWirelessMode;
        LONG expected;
    } rows[] = {
        {"OFDM5 listed, no capability value", networkTypes({2, 1, 2}), false, kMissing, 1},
        {"OFDM5 listed, capability 0x10000000", networkTypes({2, 1, 2}), false, 0x10000000, 1},
        {"OFDM5 listed, capability 0x1FFFFFFF", networkTypes({2, 1, 2}), false, 0x1FFFFFFF, 1},
        {"OFDM5 listed, capability 0x20000000", networkTypes({2, 1, 2}), false, 0x20000000, 0},
        {"OFDM5 listed, capability 0x0FFFFFFF", networkTypes({2, 1, 2}), false, 0x0FFFFFFF, 0},
        {"only 2.4 GHz types", networkTypes({2, 1, 3}), false, kMissing, 0},
        {"OFDM5 beyond the count", networkTypes({1, 1, 2}), false, kMissing, 0},
        {"count 7: fourth type examined", networkTypes({7, 1, 1, 1, 2}), false, kMissing, 1},
        {"count 7: fifth type not in the buffer", networkTypes({7, 1, 1, 1, 1, 2}), false, kMissing, 0},
        {"query fails", networkTypes({2, 1, 2}), true, kMissing, 0},
    };
    bringUp();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearScript();
        if (row.queryFails) driver.failOid(kNetworkTypesSupported);
        else driver.answerOid(kNetworkTypesSupported, row.types);
        machine.registry.create(driverKey())->eraseValue("CountryWirelessMode");
        if (row.countryWirelessMode != kMissing)
            machine.registry.setDword(driverKey(), "CountryWirelessMode", row.countryWirelessMode);
        EXPECT_EQ(call<LONG()>(*lib, "KOVA_Is80211ASupport"), row.expected);
    }
}

TEST_F(AccessPointTest, ElevenNSupportByFamilyAndCapability) {
    const DWORD kMissing = 0xFFFFFFFF;
    const struct {
        const char *name;
        LONG model;
        DWORD countryWirelessMode;
        LONG expected;
    } rows[] = {
        {"QN1300, bits 24-27 = 1", 4, 0x01000000, 1}, {"QN1310, bits 8-11 = 1", 5, 0x00000100, 1},
        {"QN1400, both", 7, 0x11000100, 1},           {"QN1410, bits 24-27 = 1", 8, 0x11000000, 1},
        {"QN1300, bits 24-27 = 2", 4, 0x02000000, 0}, {"QN1300, bits 8-11 = 3", 4, 0x00000300, 0},
        {"QN1300, value missing", 4, kMissing, 0},    {"QN1320 is not an 11n family here", 6, 0x01000000, 0},
        {"QN1100", 0, 0x01000000, 0},                 {"QN17", 3, 0x01000000, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registry.create(driverKey())->eraseValue("CountryWirelessMode");
        if (row.countryWirelessMode != kMissing)
            machine.registry.setDword(driverKey(), "CountryWirelessMode", row.countryWirelessMode);
        bringUp(row.model);
        EXPECT_EQ(call<LONG()>(*lib, "KOVA_Is80211NSupport"), row.expected);
        deInitial();
        lib.reset();
    }
}

}  // namespace
