// The access point's defaults and the switch of the adapter's settings on
// the library code itself, on Windows Vista (OS code 31): the Vista value
// names, the built-in "ApDefault", the channel and 40 MHz repairs against
// the region's channel list, and the results of moving the radio
// definition back, also when a copy cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/gvar.h"
#include "driver/replacement_driver.h"
#include "softap/ap_config.h"
#include "softap/softap.h"
#include "softap/softap_vista.h"
#include "softap/switch_settings.h"
#include "tests/api/ap_fixture.h"
#include "tests/platform/library_state_fixture.h"
#include "wlan_service.h"

namespace {

constexpr DWORD kABGN = 0x11101110;  // "CountryWirelessMode" of an a/b/g/n adapter

class SwitchSettings : public kvtest::LibraryStateTest {
protected:
    void SetUp() override {
        machine.setWindows(6, 0, 6000);
        // The Vista object learns the 5 GHz band from the interface's PHYs.
        sim::installWlanService(machine).interfaceOf(*adapter)->phys = {{dot11_phy_type_ofdm}, {dot11_phy_type_ht}};
        start("DebugMode=3\r\nEncryptedPassword=0\r\n");
        ASSERT_EQ(gVar.nOSCode, 31);
        setText(driverKey(), "CountryRegion", "0");
        setText(driverKey(), "CountryRegionABand", "0");
        machine.registry.setDword(driverKey(), "CountryWirelessMode", kABGN);
        machine.registry.setDword(driverKey(), "TransmitSetting", 0x00000805);
        setText(radioKey(), "ParamDesc", "Radio");
        selectModel(4);
    }
    void TearDown() override {
        gVar.pSoftAP = nullptr;
        ap.reset();
        LibraryStateTest::TearDown();
    }
    // The object is made after the library state so that it holds the
    // process's registry client, and is the global object the free
    // functions use.
    void selectModel(LONG model) {
        ap.reset();
        ap = std::make_unique<SoftAP_Vista>(nullptr, gVar.pRegistryClient, 0);
        gVar.pSoftAP = ap.get();
        AdapterRecord record = kvtest::recordOf(*adapter, model);
        ASSERT_EQ(ap->AdapterSelect(&record, 0, 0), 1);
        machine.debug.clear();
    }
    void setText(const std::string &key, const char *name, const std::string &text) {
        machine.registry.setString(key, name, text, false);
    }
    std::string stored(const std::string &key, const char *name) const {
        auto v = machine.registry.value(key, name);
        return v ? std::string(v->data.begin(), v->data.end()) : "(missing)";
    }
    bool exists(const std::string &key) const { return machine.registry.find(key) != nullptr; }
    void check() { CheckAPSettings(adapter->driverInstance.c_str(), adapter->devicePath().c_str()); }

    std::string driverKey() const { return adapter->classKey(); }
    std::string apDefault() const { return driverKey() + "\\ApDefault"; }
    std::string radioKey() const { return driverKey() + "\\NDI\\params\\Radio"; }
    static constexpr const char *kQuenta = "HKLM\\Software\\Quenta";
    static constexpr const char *kParked = "HKLM\\Software\\Quenta\\Radio";

    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver *drv = &sim::driver::driverOf(*adapter);
    std::unique_ptr<SoftAP> ap;
};

TEST_F(SwitchSettings, DefaultsReadTheVistaSectionsAndNameTheVistaObject) {
    machine.files.write(machine.programDirectory() + "APDefault.ini",
                        "[AuthMode]\r\nRegValue=7\r\n[AuthenType]\r\nRegValue=3\r\n"
                        "[CipherMode]\r\nRegValue=0\r\n[Encryption]\r\nRegValue=6\r\n");
    setText(driverKey(), "WirelessMode", "9");
    setText(driverKey(), "AllowBW40Capability", "0");
    pApConfigData c{};
    ASSERT_EQ(ap->GetAPDefault(&c), 1);
    EXPECT_EQ(c.dataDlgAuthSecu.enumAuthenMode, AP_AUTH_WPA2_PSK);
    EXPECT_EQ(c.dataDlgAuthSecu.enumEncryStatus, AP_ENCRYPTION_NONE) << "Vista cipher 0 is none";
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP_Vista::GetAPDefault()\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- SoftAP_Vista::GetAPDefault(), Return Value = 1\n"));
}

TEST_F(SwitchSettings, AFilePathOver256BytesIsRefused) {
    // 245 characters of directory: the program's own path still fits.
    machine.programPath = "C:\\" + std::string(241, 'p') + "\\V.exe";
    pApConfigData c{};
    std::memset(&c, 0xCC, sizeof(c));
    EXPECT_EQ(ap->GetAPDefault(&c), -103);
    EXPECT_EQ(c.SSID.SsidLength, 0xCCCCCCCCu);
    EXPECT_EQ(InitAPSettings(adapter->driverInstance.c_str(), adapter->devicePath().c_str()), -103);
    EXPECT_FALSE(exists(apDefault()));
    EXPECT_EQ(ap->GetAPDefault(nullptr), -5);
}

TEST_F(SwitchSettings, CheckCreatesTheBuiltInApDefaultAndCopiesIt) {
    drv->failOid(0x01010102);
    check();
    struct Row {
        const char *name;
        std::string bytes;
    } rows[] = {
        {"SSID", "SoftAP-00"}, {"Radio", "0"}, {"WirelessMode", "9"}, {"Channel", "1"}, {"RtsThresh", "2347"},
        {"AuthMode", "0"}, {"CipherMode", "1"}, {"WPAPSK", ""}, {"WEPKeyUse", "1"}, {"WEPKey4Type", "0"},
        {"RadiusIP", ""}, {"RadiusPort", ""}, {"WdsEnable", "1"}, {"BeaconPeriod", "100"}, {"IdleTime", "300"},
        {"AccessControlList", std::string(1, '\0')}, {"WdsList", std::string(1, '\0')},
        {"AuthenType", "(missing)"}, {"Encryption", "(missing)"}, {"TXBurst", "(missing)"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(stored(apDefault(), r.name), r.bytes);
        EXPECT_EQ(stored(driverKey(), r.name), r.bytes);
    }
    EXPECT_EQ(machine.registry.value(apDefault(), "WdsList")->type, static_cast<DWORD>(REG_MULTI_SZ));
}

TEST_F(SwitchSettings, CheckCompletesAnExistingApDefaultAndKeepsItsValues) {
    setText(apDefault(), "SSID", "Mine");
    setText(apDefault(), "AllowBW40Capability", "0");
    setText(apDefault(), "CountryRegionABand", "3");
    check();
    EXPECT_EQ(stored(apDefault(), "CountryRegion"), "0");
    EXPECT_EQ(stored(apDefault(), "SSID"), "Mine");
    EXPECT_EQ(stored(apDefault(), "AllowBW40Capability"), "0");
    EXPECT_EQ(stored(apDefault(), "CountryRegionABand"), "3");
    EXPECT_EQ(stored(apDefault(), "Channel"), "(missing)") << "only the three hardware values are added";
    EXPECT_EQ(stored(driverKey(), "SSID"), "Mine");
    EXPECT_EQ(stored(driverKey(), "CountryRegion"), "0");
    EXPECT_EQ(stored(driverKey(), "CountryRegionABand"), "3");
}

TEST_F(SwitchSettings, TheChannelRepairTakesTheRegionsFirstChannel) {
    struct Row {
        const char *name;
        std::optional<std::string> mode, channel;
        std::string region24, region5;
        DWORD driverWord;
        std::string expected;
    } rows[] = {
        {"13 is not in region 0", "9", "13", "0", "0", 0, "1"},
        {"11 is", "9", "11", "0", "0", 0, "11"},
        {"no channel", "9", std::nullopt, "0", "0", 0, "1"},
        {"no mode counts as b/g", std::nullopt, "13", "0", "0", 0, "1"},
        {"a 5 GHz mode uses the 5 GHz region", "2", "36", "0", "4", 0, "149"},
        {"a 5 GHz channel in its list", "8", "161", "0", "4", 0, "161"},
        {"the driver's fixed region wins over the stored one", "9", "13", "0", "0", 0x81, "13"},
        {"an unknown stored region reads as region 0", "9", "13", "129", "0", 0, "1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        machine.registry.removeKey(apDefault());
        if (r.mode) setText(apDefault(), "WirelessMode", *r.mode);
        if (r.channel) setText(apDefault(), "Channel", *r.channel);
        setText(driverKey(), "CountryRegion", r.region24);
        setText(driverKey(), "CountryRegionABand", r.region5);
        drv->setDword("countryRegion", r.driverWord);
        ap->ResetRegChnValueByCtryRgn();
        EXPECT_EQ(stored(apDefault(), "Channel"), r.expected);
    }
}

TEST_F(SwitchSettings, FortyMegahertzStaysOnlyWithAPartnerChannel) {
    struct Row {
        const char *name;
        std::string mode, region5, channel;
        bool kept;
    } rows[] = {
        {"2.4 GHz channel 1 has 5", "9", "0", "1", true},
        {"2.4 GHz channel 11 has 7", "9", "0", "11", true},
        {"5 GHz 165 has 161", "8", "10", "165", true},
        {"5 GHz 149 has 153", "8", "10", "149", true},
        {"5 GHz 40 without 36 and 44 is scanned past", "8", "4", "40", false},
        {"a channel that does not read", "9", "0", "", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        machine.registry.removeKey(apDefault());
        setText(apDefault(), "WirelessMode", r.mode);
        setText(apDefault(), "AllowBW40Capability", "1");
        if (!r.channel.empty()) setText(apDefault(), "Channel", r.channel);
        setText(driverKey(), "CountryRegionABand", r.region5);
        machine.registry.setDword(driverKey(), "TransmitSetting", 0x00000805);
        ap->ResetRegAllowBW40ValueByChn();
        EXPECT_EQ(stored(apDefault(), "AllowBW40Capability"), r.kept ? "1" : "0");
        EXPECT_EQ(machine.registry.dwordValue(driverKey(), "TransmitSetting"), r.kept ? 0x805u : 0x005u);
    }
}

TEST_F(SwitchSettings, WithoutTheNModeOnlyTheStoredCapabilityIsCleared) {
    selectModel(0);  // a b/g chip family
    setText(apDefault(), "AllowBW40Capability", "1");
    setText(apDefault(), "Channel", "1");
    ap->ResetRegAllowBW40ValueByChn();
    EXPECT_EQ(stored(apDefault(), "AllowBW40Capability"), "0");
    EXPECT_EQ(machine.registry.dwordValue(driverKey(), "TransmitSetting"), 0x805u);
}

TEST_F(SwitchSettings, RestoringReportsWhereTheParkedDefinitionWas) {
    EXPECT_EQ(ap->RestoreStationSetting(), -4) << "no Software\\Quenta";
    machine.registry.create(kQuenta);
    EXPECT_EQ(ap->RestoreStationSetting(), -5) << "nothing parked under it";
    EXPECT_EQ(stored(radioKey(), "ParamDesc"), "Radio");

    setText(apDefault(), "Channel", "6");
    ASSERT_EQ(InitAPSettings(adapter->driverInstance.c_str(), adapter->devicePath().c_str()), 1);
    ASSERT_FALSE(exists(radioKey()));
    EXPECT_EQ(ap->RestoreStationSetting(), 1);
    EXPECT_EQ(stored(radioKey(), "ParamDesc"), "Radio");
    EXPECT_FALSE(exists(kParked));
}

// A standard user without the registry service may change the adapter's
// key but not HKEY_LOCAL_MACHINE\Software: the radio definition must not be
// lost on the way out or back.
TEST_F(SwitchSettings, ARadioDefinitionThatCannotBeCopiedIsNotDeleted) {
    setText(apDefault(), "Channel", "6");
    machine.setStandardUser();
    start("DebugMode=3\r\nEncryptedPassword=0\r\nAllowStandardUserSetAdvance=1\r\n");
    selectModel(4);
    for (const std::string &key : {driverKey(), apDefault(), driverKey() + "\\NDI", driverKey() + "\\NDI\\params",
                                   radioKey()})
        machine.registry.find(key)->standardUserWritable = true;

    EXPECT_EQ(InitAPSettings(adapter->driverInstance.c_str(), adapter->devicePath().c_str()), 1)
        << "a definition that stays in place does not fail the switch";
    EXPECT_EQ(stored(driverKey(), "OpMode"), "1");
    EXPECT_EQ(stored(radioKey(), "ParamDesc"), "Radio");
    EXPECT_FALSE(exists(kParked));

    // Parked, then the way back is closed: the parked copy stays.
    machine.registry.find(radioKey())->standardUserWritable = false;
    machine.registry.create(kParked)->standardUserWritable = true;
    machine.registry.find(kQuenta)->standardUserWritable = true;
    setText(kParked, "ParamDesc", "Radio");
    machine.registry.removeKey(radioKey());
    machine.registry.find(driverKey() + "\\NDI\\params")->standardUserWritable = false;
    EXPECT_EQ(ap->RestoreStationSetting(), -5);
    EXPECT_EQ(stored(kParked, "ParamDesc"), "Radio");
}

}  // namespace
