// The access-point object itself, built on an XP machine with the library's
// state in place: the wireless-mode reduction, the radio setting, and the
// base answers that the XP object keeps.
#include <gtest/gtest.h>

#include "driver/replacement_driver.h"
#include "softap/softap_xp.h"
#include "tests/api/ap_fixture.h"
#include "tests/platform/library_state_fixture.h"

namespace {

const DWORD kNetworkTypesSupported = 0x0D010203;

class SoftApXp : public kvtest::LibraryStateTest {
protected:
    void SetUp() override {
        machine.setWindows(5, 1, 2600);
        start();
    }
    // An adapter whose 5 GHz and 802.11n support the test chooses: the
    // capability value allows both, the driver's network types and the
    // chip family decide.
    void arrange(bool aBand, bool elevenN) {
        drv->answerOid(kNetworkTypesSupported,
                       aBand ? sim::driver::Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}
                             : sim::driver::Bytes{1, 0, 0, 0, 1, 0, 0, 0});
        machine.registry.setDword(adapter->classKey(), "CountryWirelessMode", 0x11000000);
        AdapterRecord record = kvtest::recordOf(*adapter, elevenN ? 4 : 0);
        ASSERT_EQ(ap.AdapterSelect(&record, 0, 0), 1);
    }

    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver *drv = &sim::driver::driverOf(*adapter);
    SoftAP_XP ap{gVar.pRegistryClient};
};

TEST_F(SoftApXp, WirelessModeReduction) {
    const struct {
        LONG requested;
        bool a, n;
        LONG expected;
    } rows[] = {
        {0, true, true, 0},   {0, false, false, 0}, {2, true, false, 2},  {2, true, true, 2},
        {2, false, true, 0},  {8, true, true, 8},   {8, true, false, 2},  {8, false, true, 9},
        {8, false, false, 0}, {1, true, true, 9},   {5, false, true, 9},  {9, true, true, 9},
        {10, true, true, 9},  {10, true, false, 0}, {11, false, true, 9}, {-1, true, false, 0},
        {9, false, false, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.requested << " a=" << row.a << " n=" << row.n);
        arrange(row.a, row.n);
        LONG mode = row.requested;
        EXPECT_EQ(ap.GetCompensativeWirelessMode(&mode), 1);
        EXPECT_EQ(mode, row.expected);
    }
}

TEST_F(SoftApXp, ReductionAsksBothCapabilitiesEveryTime) {
    arrange(true, true);
    drv->clearRequests();
    LONG mode = 0;
    ap.GetCompensativeWirelessMode(&mode);
    EXPECT_EQ(drv->requestsFor(kNetworkTypesSupported).size(), 1u) << "mode 0 needs neither, both run anyway";
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP::Is80211nSupport()"));
    EXPECT_EQ(ap.GetCompensativeWirelessMode(nullptr), 0);
}

TEST_F(SoftApXp, WithoutCapabilityValueOnlyBgAndABandSurvive) {
    arrange(true, true);
    machine.registry.create(adapter->classKey())->eraseValue("CountryWirelessMode");
    for (LONG requested : {0, 2, 8, 9, 5}) {
        SCOPED_TRACE(requested);
        LONG mode = requested;
        ap.GetCompensativeWirelessMode(&mode);
        EXPECT_EQ(mode, requested == 2 || requested == 8 ? 2 : 0);
    }
}

TEST_F(SoftApXp, RadioSettingIsStoredInvertedAndNotSentToTheDriver) {
    arrange(false, false);
    drv->clearRequests();
    EXPECT_EQ(ap.SetSWRadioState(0), 1);
    EXPECT_EQ(machine.registry.stringValue(adapter->classKey(), "Radio").value_or("?"), "1");
    EXPECT_EQ(machine.registry.stringValue(adapter->classKey() + "\\ApDefault", "Radio").value_or("?"), "1");
    EXPECT_EQ(ap.SetSWRadioState(1), 1);
    EXPECT_EQ(machine.registry.stringValue(adapter->classKey(), "Radio").value_or("?"), "0");
    EXPECT_EQ(machine.registry.stringValue(adapter->classKey() + "\\ApDefault", "Radio").value_or("?"), "0");
    EXPECT_EQ(drv->requestCount(), 0u);
}

TEST_F(SoftApXp, KeepsTheBaseAnswersOfTheVistaOperations) {
    arrange(false, false);
    drv->clearRequests();
    ExtAPConfigData config{};
    EXPECT_EQ(ap.DeleteVistaWindowsProfile(), 5);
    ap.SetVistaWindowsProfile("QuentaAP", 8);
    EXPECT_EQ(ap.ReadExtAPConfig(&config, "0007"), 0);
    EXPECT_EQ(ap.WriteExtAPConfig(config, "0007"), 0);
    EXPECT_EQ(ap.WlanDeleteAllQuentaWindowsProfiles(), 0);
    EXPECT_NE(ap.HostedNetworkSetup(config, "PCI\\VEN_1814"), 0u) << "a setup that never ran is not a success";
    EXPECT_EQ(drv->requestCount(), 0u);
}

TEST_F(SoftApXp, BeforeAdapterSelectNothingReachesADevice) {
    LONG rssi = 0;
    EXPECT_EQ(ap.QuerySignalStrength(&rssi), 0);
    EXPECT_EQ(ap.QueryOPMode(), 0);
    EXPECT_EQ(drv->opens(), 0u);
}

TEST_F(SoftApXp, AdapterSelectCopiesTheWholeRecordAndIgnoresTheReservedArguments) {
    AdapterRecord record = kvtest::recordOf(*adapter, 7);
    record.reserved[7] = 0x5A;
    EXPECT_EQ(ap.AdapterSelect(&record, 12345, -1), 1);
    EXPECT_EQ(std::memcmp(&ap.Adapter(), &record, sizeof(record)), 0);
}

TEST_F(SoftApXp, NullBuffersAreRefusedWithoutARequest) {
    arrange(false, false);
    drv->clearRequests();
    EXPECT_EQ(ap.QueryMacTable(nullptr), 0);
    EXPECT_EQ(ap.QueryHWReg(nullptr), 0);
    EXPECT_EQ(ap.CheckAllowBW40ForBand(nullptr), 0);
    EXPECT_EQ(drv->requestCount(), 0u);
    EXPECT_EQ(ap.SetGENMICERROR(), 1) << "the one request without data";
}

}  // namespace
