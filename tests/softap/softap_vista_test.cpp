// The Vista access point itself on Windows 7 with the WLAN service: the
// software radio (switched through the WLAN interface and stored as an
// off flag), the 5 GHz test, and the object without wlanapi.dll.
#include <gtest/gtest.h>

#include <functional>

#include "driver/replacement_driver.h"
#include "softap/softap_vista.h"
#include "tests/api/ap_fixture.h"
#include "tests/platform/library_state_fixture.h"
#include "wlan_service.h"

namespace {

class SoftApVista : public kvtest::LibraryStateTest {
protected:
    void SetUp() override {
        machine.setWindows(6, 1, 7601);
        wlan = &sim::installWlanService(machine);
        start();
        ap = std::make_unique<SoftAP_Vista>(nullptr, gVar.pRegistryClient, 1);
        AdapterRecord record = kvtest::recordOf(*adapter);
        ASSERT_EQ(ap->AdapterSelect(&record, 0, 0), 1);
        drv->clearRequests();
    }
    void TearDown() override {
        ap.reset();
        LibraryStateTest::TearDown();
    }

    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver *drv = &sim::driver::driverOf(*adapter);
    sim::WlanService *wlan = nullptr;
    std::unique_ptr<SoftAP_Vista> ap;
};

TEST_F(SoftApVista, SoftwareRadioSwitchesTheInterfaceAndStoresTheOffFlag) {
    sim::WlanInterface &wi = wlan->interfaces().front();
    const std::string key = adapter->classKey();
    const struct {
        LONG on;
        const char *stored;
        DOT11_RADIO_STATE state;
    } rows[] = {{1, "0", dot11_radio_state_on}, {0, "1", dot11_radio_state_off}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.on);
        wi.radioSets.clear();
        EXPECT_EQ(ap->SetSWRadioState(row.on), 1);
        EXPECT_EQ(machine.registry.stringValue(key, "Radio").value_or("?"), row.stored);
        EXPECT_EQ(machine.registry.stringValue(key + "\\ApDefault", "Radio").value_or("?"), row.stored);
        ASSERT_FALSE(wi.radioSets.empty());
        EXPECT_EQ(wi.radioSets.back().dot11SoftwareRadioState, row.state);
    }

    // A switch the service refuses, or a radio that cannot be read, makes
    // the result 0 and leaves both stored values as they were.
    const struct {
        const char *what;
        std::function<void()> arrange;
    } refusals[] = {
        {"set refused", [&] { wlan->fail("WlanSetInterface", ERROR_ACCESS_DENIED); }},
        {"radio unreadable", [&] { wlan->failQuery(wlan_intf_opcode_radio_state, ERROR_INVALID_STATE); }},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        wlan->clearFailures();
        refusal.arrange();
        machine.registry.setString(key, "Radio", "x", false);
        machine.registry.setString(key + "\\ApDefault", "Radio", "x", false);
        EXPECT_EQ(ap->SetSWRadioState(1), 0);
        EXPECT_EQ(machine.registry.stringValue(key, "Radio").value_or("?"), "x");
        EXPECT_EQ(machine.registry.stringValue(key + "\\ApDefault", "Radio").value_or("?"), "x");
    }
    EXPECT_EQ(drv->requestCount(), 0u) << "the radio is switched through the WLAN service only";
}

TEST_F(SoftApVista, SoftwareRadioStateComesFromTheInterface) {
    wlan->interfaces().front().phys = {{dot11_phy_type_erp, dot11_radio_state_off, dot11_radio_state_on}};
    LONG sw = 7, hw = 7;
    EXPECT_EQ(ap->QuerySWRadioState(&sw, &hw), 1);
    EXPECT_EQ(sw, 0);
    EXPECT_EQ(hw, 1);
    wlan->failQuery(wlan_intf_opcode_radio_state, ERROR_INVALID_STATE);
    EXPECT_EQ(ap->QuerySWRadioState(&sw, &hw), 0);
}

TEST_F(SoftApVista, WithoutWlanApiTheObjectAnswersAsFailures) {
    wlan->module->path = "C:\\Elsewhere\\wlanapi.dll";
    SoftAP_Vista bare(nullptr, gVar.pRegistryClient, 1);
    EXPECT_EQ(bare.Manager(), nullptr);
    EXPECT_TRUE(machine.debug.contains("Load WlanApi.dll failed!"));
    AdapterRecord record = kvtest::recordOf(*adapter);
    EXPECT_EQ(bare.AdapterSelect(&record, 0, 0), -2);
    LONG sw = 7, hw = 7;
    EXPECT_EQ(bare.QuerySWRadioState(&sw, &hw), 0);
    EXPECT_EQ(bare.Is80211aSupport(), 0);
    ExtAPConfigData config{};
    EXPECT_EQ(bare.ReadExtAPConfig(&config, "0007"), 0);
    EXPECT_EQ(bare.WriteExtAPConfig(config, "0007"), 0);
    EXPECT_NE(bare.HostedNetworkSetup(config, ""), 0u);
    // Its driver requests still work: the record was taken over.
    DWORD flags = 0;
    drv->answerOid(0xFF710165, sim::driver::le32(3));
    EXPECT_EQ(bare.CheckAllowBW40ForBand(&flags), 1);
    EXPECT_EQ(flags, 3u);
}

}  // namespace
