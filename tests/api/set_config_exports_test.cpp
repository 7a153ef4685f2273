// KOVA_SetConfigData as the utility calls it on Windows XP: the guard, the
// whole request sequence for each kind of security, the block it fills,
// and a second identical call.
#include <gtest/gtest.h>

#include <cstring>

#include "ap_fixture.h"
#include "tests/softap/set_config_cases.h"

using kvtest::AccessPointTest;
using kvtest::call;
using kvtest::withoutProbe;
using namespace kvtest::setconfig;

namespace {

class SetConfigExport : public AccessPointTest {
protected:
    SetConfigExport() { machine.registry.setDword(adapter.classKey(), "CountryWirelessMode", 0x11000000); }
    void setConfigData(pApConfigData config) {
        driver.clearRequests();
        machine.debug.clear();
        call<void(pApConfigData *, ApOidRecords *)>(*lib, "KOVA_SetConfigData", &config, &block);
    }
    ApOidRecords block{};
};

TEST_F(SetConfigExport, NothingIsSentBeforeInitialisation) {
    load();
    pApConfigData c = openConfig();
    setConfigData(c);
    EXPECT_EQ(driver.requestCount(), 0u);
    ASSERT_EQ(initial(), 1);
    setConfigData(c);
    EXPECT_EQ(driver.requestCount(), 0u) << "no adapter selected: no device to open";
}

TEST_F(SetConfigExport, SequencesOnXp) {
    bringUp();
    for (const auto &scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        // A driver in its default state for each row.
        adapter.driver.reset();
        sim::driver::ReplacementDriver &fresh = sim::driver::attachDriver(adapter);
        pApConfigData c = scenario.config();
        machine.debug.clear();
        call<void(pApConfigData *, ApOidRecords *)>(*lib, "KOVA_SetConfigData", &c, &block);
        EXPECT_TRUE(SameRequests(withoutProbe(fresh), sequence(scenario.tail), 21));
        for (const char *secret : kSecrets) EXPECT_FALSE(machine.debug.contains(secret)) << secret;
    }
}

TEST_F(SetConfigExport, FillsTheBlockAndSecondCallSendsNoComparedSet) {
    bringUp();
    pApConfigData c = wpaRadiusConfig(8);
    setConfigData(c);
    EXPECT_EQ(block.apConfig.EnableTxBurst, 1u);
    EXPECT_EQ(block.apConfig.AgeoutTime, 600);
    EXPECT_EQ(block.radiusData.RediusPort, 1812u) << "WPA and WPA2 with 802.1X also get their server";
    EXPECT_EQ(block.wpaRekey.ReKeyInterval, 600u);
    EXPECT_EQ(driver.record<QN_802_11_RADIUS_DATA>("radiusData").RediusIP, 0x0100000Au);
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP::SetConfigData()\n"));

    setConfigData(c);
    std::vector<DWORD> sets, expected;
    for (const auto &r : driver.requests())
        if (r.set) sets.push_back(r.oid);
    for (const Step &s : sequence({kRadiusQuery, kRadiusSet, kRekeyQuery, kRekeySet}))
        if (s.set && !s.compared) expected.push_back(s.xp);
    EXPECT_EQ(sets, expected);
}

// The caller's block may lie at any address, here an odd one inside a
// buffer with guard bytes: it is filled byte for byte as an aligned block
// is, the bytes the operation does not build keep the caller's, and the
// driver gets the same records.
TEST_F(SetConfigExport, ABlockAtAnOddAddressIsFilledAsAnAlignedOne) {
    bringUp();
    const pApConfigData c = wpaRadiusConfig(8);
    std::memset(&block, 0x5A, sizeof block);
    setConfigData(c);
    const QN_802_11_RADIUS_DATA alignedSent = driver.record<QN_802_11_RADIUS_DATA>("radiusData");

    adapter.driver.reset();
    sim::driver::ReplacementDriver &fresh = sim::driver::attachDriver(adapter);
    constexpr size_t kOffset = 1;
    BYTE buffer[kOffset + sizeof(ApOidRecords) + 1];
    std::memset(buffer, 0xEE, sizeof buffer);
    std::memset(buffer + kOffset, 0x5A, sizeof(ApOidRecords));
    pApConfigData config = c;
    call<void(pApConfigData *, ApOidRecords *)>(*lib, "KOVA_SetConfigData", &config,
                                                reinterpret_cast<ApOidRecords *>(buffer + kOffset));
    EXPECT_EQ(std::memcmp(buffer + kOffset, &block, sizeof block), 0);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[kOffset + sizeof(ApOidRecords)], 0xEE);
    EXPECT_EQ(buffer[kOffset + 26], 0x5A) << "the reserved bytes stay the caller's";
    const QN_802_11_RADIUS_DATA oddSent = fresh.record<QN_802_11_RADIUS_DATA>("radiusData");
    EXPECT_EQ(std::memcmp(&oddSent, &alignedSent, sizeof oddSent), 0);
}

}  // namespace
