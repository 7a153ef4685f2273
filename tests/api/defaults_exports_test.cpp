// KOVA_GetAPDefault, KOVA_InitAPSettings and KOVA_RestoreStationSetting as
// the utility calls them on Windows XP: the defaults with and without
// APDefault.ini beside the program, the first preparation of "ApDefault"
// from the file, the switch of the driver key to the access point and back
// to the station copy.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ap_fixture.h"
#include "softap/ap_config.h"

using kvtest::AccessPointTest;
using kvtest::call;

namespace {

// One section of APDefault.ini, in the form the utility ships.
std::string section(const std::string &name, const std::string &value, const std::string &type = "REG_SZ") {
    return "[" + name + "]\r\nRegName=" + name + "\r\nRegType=" + type + "\r\nRegValue=" + value + "\r\n";
}

// An adapter in its station settings: the hardware's values and the
// station settings of the driver key, the radio property definition, and a
// MAC address ending in 0x7A.
void arrangeStation(sim::Machine &m, sim::driver::ReplacementDriver &driver, const std::string &driverKey) {
    kvtest::writeSettings(m, "DebugMode=3\r\nEncryptedPassword=0\r\n");
    sim::driver::Bytes mac = driver.bytes("currentAddress");
    mac[5] = 0x7A;
    driver.setBytes("currentAddress", mac);
    auto text = [&](const std::string &key, const char *name, const char *value) {
        m.registry.setString(key, name, value, false);
    };
    text(driverKey, "WirelessMode", "9");
    text(driverKey, "AllowBW40Capability", "1");
    text(driverKey, "CountryRegion", "0");
    text(driverKey, "CountryRegionABand", "7");
    text(driverKey, "OpMode", "0");
    text(driverKey, "Channel", "6");
    m.registry.setDword(driverKey, "CountryWirelessMode", 0x00001110);  // b/g/n
    m.registry.setDword(driverKey, "TransmitSetting", 0x00000805);
    text(driverKey + "\\NDI\\params\\Radio", "ParamDesc", "Radio");
    text(driverKey + "\\NDI\\params\\Radio\\enum", "0", "Off");
}

class Defaults : public AccessPointTest {
protected:
    Defaults() { arrangeStation(machine, driver, driverKey()); }

    void setText(const std::string &key, const char *name, const std::string &text) {
        machine.registry.setString(key, name, text, false);
    }
    void writeIni(const std::string &body) { machine.files.write(machine.programDirectory() + "APDefault.ini", body); }
    LONG getDefault(pApConfigData &c) { return call<LONG(pApConfigData *)>(*lib, "KOVA_GetAPDefault", &c); }
    LONG initAPSettings() { return call<LONG()>(*lib, "KOVA_InitAPSettings"); }
    void restoreStation() { call<void()>(*lib, "KOVA_RestoreStationSetting"); }

    std::string apDefault() const { return driverKey() + "\\ApDefault"; }
    std::string radioKey() const { return driverKey() + "\\NDI\\params\\Radio"; }
    static constexpr const char *kParked = "HKLM\\Software\\Quenta\\Radio";
    // The stored bytes of a value as text, "(missing)" when absent.
    std::string stored(const std::string &key, const char *name) const {
        auto v = machine.registry.value(key, name);
        return v ? std::string(v->data.begin(), v->data.end()) : "(missing)";
    }
    // A text value up to its terminator, for values the import stored.
    std::string textOf(const std::string &key, const char *name) const {
        return machine.registry.stringValue(key, name).value_or("(missing)");
    }
    bool exists(const std::string &key) const { return machine.registry.find(key) != nullptr; }
};

pApConfigData sentinelRecord() {
    pApConfigData c;
    std::memset(&c, 0xCC, sizeof(c));
    return c;
}

constexpr LONG kSentinel = static_cast<LONG>(0xCCCCCCCC);

TEST_F(Defaults, WithoutTheFileEveryFieldTakesItsFallbackAndTheHardwareValues) {
    setText(driverKey(), "CountryRegion", "129");  // the fixed-region bit is not a code
    bringUp();
    pApConfigData c = sentinelRecord();
    ASSERT_EQ(getDefault(c), 1);
    EXPECT_EQ(c.SSID.SsidLength, 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(c.SSID.Ssid), 9), "SoftAP-7A");
    EXPECT_EQ(c.SSID.Ssid[9], 0xCC) << "no terminator is written";
    EXPECT_EQ(c.lFreq, 2412000);
    EXPECT_EQ(c.nRtsThreshold, 2347);
    EXPECT_EQ(c.nFragThreshold, 2346);
    EXPECT_EQ(c.dataDlgAuthSecu.nRekeyInterval, 60);
    EXPECT_EQ(c.nIdleTime, 300);
    EXPECT_EQ(c.bShortSlot, 1);
    EXPECT_EQ(c.bTXBurst, 1);
    EXPECT_EQ(c.nBeaconPeriod, 0);
    EXPECT_EQ(c.nTXRate, 0);
    EXPECT_EQ(c.dataDlgAuthSecu.nKeyIndex, -1);
    EXPECT_EQ(c.dataDlgAuthSecu.enumAuthenMode, AP_AUTH_OPEN);
    EXPECT_EQ(c.dataDlgAuthSecu.enumEncryStatus, AP_ENCRYPTION_NONE);
    EXPECT_EQ(c.dataDlgAuthSecu.nPSKKeyLen, 0);
    EXPECT_EQ(c.dataDlgAuthSecu.dwRadiusIP, 0u);
    EXPECT_EQ(c.wirelessMode, 9);
    EXPECT_EQ(c.bAllowBW40Capability, 1);
    EXPECT_EQ(c.nCountryRegion_11BG, 1);
    EXPECT_EQ(c.nCountryRegion_11A, 7);
    EXPECT_EQ(c.HT_PhyMode, 0xCCCCCCCCu) << "the 802.11n word is not a default";
    EXPECT_EQ(static_cast<BYTE>(c.dataDlgAuthSecu.chPSKKey[0]), 0xCC);
    // Nothing is written anywhere.
    EXPECT_FALSE(exists(apDefault()));
}

TEST_F(Defaults, TheFileGivesTheValuesOfItsSectionsAndTheXpNames) {
    writeIni(section("SSID", "Cafe") + section("Channel", "6") + section("PreambleType", "2") +
             section("AuthenType", "7") + section("AuthMode", "3") + section("Encryption", "6") +
             section("WPAPSK", "password") + section("WEPKeyUse", "2") + section("WEPKey1Type", "1") +
             section("WEPKey1", "abcde") + section("RadiusIP", "3355551936") + section("RadiusKey", "secret") +
             section("BeaconPeriod", "100") + section("TXBurst", "0") + section("IdleTime", "600"));
    bringUp();
    pApConfigData c = sentinelRecord();
    ASSERT_EQ(getDefault(c), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(c.SSID.Ssid), c.SSID.SsidLength), "Cafe-7A");
    EXPECT_EQ(c.lFreq, 2437000);
    EXPECT_EQ(c.nTXPreamble, 0) << "a preamble above 1 is not a preamble";
    const auto &s = c.dataDlgAuthSecu;
    EXPECT_EQ(s.enumAuthenMode, AP_AUTH_WPA2_PSK) << "XP reads AuthenType";
    EXPECT_EQ(s.enumEncryStatus, AP_ENCRYPTION_AES);
    EXPECT_EQ(s.nPSKKeyLen, 8);
    EXPECT_EQ(std::string(s.chPSKKey, 8), "password");
    EXPECT_EQ(s.nKeyIndex, 1);
    EXPECT_EQ(s.nKey1Type, 1);
    EXPECT_EQ(s.nKey2Type, 0);
    EXPECT_EQ(std::string(s.chWEPKey1, 5), "abcde");
    EXPECT_EQ(s.dwRadiusIP, 0xC801A8C0u);
    EXPECT_EQ(std::string(s.chRadiusKey, 6), "secret");
    EXPECT_EQ(c.nBeaconPeriod, 100);
    EXPECT_EQ(c.bTXBurst, 0);
    EXPECT_EQ(c.nIdleTime, 600);
    EXPECT_EQ(c.nCountryRegion_11A, 7);
    EXPECT_EQ(machine.debug.text().find("secret"), std::string::npos);
    EXPECT_EQ(machine.debug.text().find("password"), std::string::npos);
}

TEST_F(Defaults, TextsThatDoNotFitStopTheDefaultsWhereTheyAre) {
    bringUp();
    struct Row {
        const char *name;
        std::string ini;
        LONG result;
        ULONG ssidLength;  // 0xCCCCCCCC: not written
        bool keyFieldsWritten;
    } rows[] = {
        {"SSID of 29 fills the field with its suffix", section("SSID", std::string(29, 's')), 1, 32, true},
        {"SSID of 30 is refused, its length unwritten", section("SSID", std::string(30, 's')), -105, 0xCCCCCCCC,
         false},
        {"a 64-digit key fits exactly", section("WPAPSK", std::string(64, 'A')), 1, 9, true},
        {"a 65-character key is refused", section("WPAPSK", std::string(65, 'A')), -105, 9, false},
        {"a 65-character RADIUS secret is refused", section("RadiusKey", std::string(65, 'r')), -105, 9, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        writeIni(r.ini);
        pApConfigData c = sentinelRecord();
        EXPECT_EQ(getDefault(c), r.result);
        EXPECT_EQ(c.SSID.SsidLength, r.ssidLength);
        // The fields before the failure are written, those after it not.
        EXPECT_EQ(c.nTXRate, r.ssidLength == 0xCCCCCCCC ? kSentinel : 0);
        EXPECT_EQ(c.dataDlgAuthSecu.nKey1Type, r.keyFieldsWritten ? 0 : kSentinel);
        EXPECT_EQ(c.nIdleTime, r.result == 1 ? 300 : kSentinel);
    }
}

TEST_F(Defaults, TheTransmitKeyIsTheFilesNumberMinusOne) {
    bringUp();
    const struct {
        const char *text;
        LONG index;
    } rows[] = {{"1", 0}, {"4", 3}, {"0", -1}, {"-2147483648", INT_MAX}, {"2147483647", INT_MAX - 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        writeIni(section("WEPKeyUse", row.text));
        pApConfigData c = sentinelRecord();
        EXPECT_EQ(getDefault(c), 1);
        EXPECT_EQ(c.dataDlgAuthSecu.nKeyIndex, row.index);
    }
}

TEST_F(Defaults, AMissingHardwareValueOrMacAddressFailsWithMinus5) {
    machine.registry.find(driverKey())->eraseValue("CountryRegionABand");
    bringUp();
    pApConfigData c = sentinelRecord();
    EXPECT_EQ(getDefault(c), -5);
    EXPECT_EQ(c.nIdleTime, 300) << "every file value is written before the driver key is read";
    EXPECT_EQ(c.nCountryRegion_11BG, 0);
    EXPECT_EQ(c.nCountryRegion_11A, kSentinel);

    driver.failOid(0x01010102);
    c = sentinelRecord();
    EXPECT_EQ(getDefault(c), -5);
    pApConfigData untouched = sentinelRecord();
    EXPECT_EQ(std::memcmp(&c, &untouched, sizeof(c)), 0) << "nothing is written without the address";
}

TEST_F(Defaults, GuardsComeFirst) {
    load();
    pApConfigData c = sentinelRecord();
    EXPECT_EQ(getDefault(c), -2);
    EXPECT_EQ(initAPSettings(), -2);
    restoreStation();
    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(kvtest::recordOf(adapter)), 1);
    driver.vanish();
    EXPECT_EQ(getDefault(c), -9);
    EXPECT_EQ(initAPSettings(), -9);
    restoreStation();
    EXPECT_FALSE(exists(apDefault()));
    EXPECT_TRUE(exists(radioKey()));
}

TEST_F(Defaults, WithoutTheFileTheFirstSwitchChangesNothing) {
    bringUp();
    EXPECT_EQ(initAPSettings(), -8);
    EXPECT_FALSE(exists(apDefault()));
    EXPECT_EQ(stored(driverKey(), "OpMode"), "0");
    EXPECT_TRUE(exists(radioKey()));
    EXPECT_FALSE(exists(kParked));
}

TEST_F(Defaults, TheFirstSwitchPreparesApDefaultFromTheFileAndMovesToTheAccessPoint) {
    writeIni(section("SSID", "Cafe") + section("Channel", "13") + section("AllowBW40Capability", "1") +
             section("WEPKey1Type", "1") + section("WEPKey1", "abcde") + section("WEPKey2Type", "0") +
             section("WEPKey2", "0102030405") + section("WEPKey3Type", "2") + section("WEPKey3", "xyz") +
             section("AccessControlList", "a|b", "REG_MULTI_SZ") + section("BeaconPeriod", "100") +
             section("WPAPSK", "password"));
    bringUp();
    ASSERT_EQ(initAPSettings(), 1);

    EXPECT_EQ(stored(apDefault(), "SSID"), "Cafe-7A");
    EXPECT_EQ(stored(apDefault(), "WEPKey1"), "6162636465") << "characters become hexadecimal text";
    EXPECT_EQ(stored(apDefault(), "WEPKey2"), "0102030405");
    EXPECT_EQ(stored(apDefault(), "WEPKey3"), "") << "a type of no known form stores nothing";
    EXPECT_EQ(stored(apDefault(), "WEPKey4"), "");
    auto acl = machine.registry.value(apDefault(), "AccessControlList");
    ASSERT_TRUE(acl);
    EXPECT_EQ(acl->type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(acl->data, (std::vector<BYTE>{'a', 0, 'b', 0}));
    EXPECT_EQ(machine.registry.value(apDefault(), "WdsList")->data, std::vector<BYTE>{0});
    EXPECT_EQ(stored(apDefault(), "WirelessMode"), "9");
    EXPECT_EQ(stored(apDefault(), "CountryRegion"), "0");
    EXPECT_EQ(stored(apDefault(), "CountryRegionABand"), "7");
    EXPECT_EQ(stored(apDefault(), "Channel"), "1") << "13 is not a channel of region 0";
    EXPECT_EQ(textOf(apDefault(), "BeaconPeriod"), "100");

    // The driver key holds the access point's settings.
    for (const char *name : {"SSID", "Channel", "WEPKey1", "WirelessMode", "BeaconPeriod", "WPAPSK"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored(driverKey(), name), stored(apDefault(), name));
    }
    EXPECT_EQ(stored(driverKey(), "OpMode"), "1");
    EXPECT_EQ(machine.registry.dwordValue(driverKey(), "TransmitSetting"), 0x00000809u)
        << "the phy-mode bits take the reduced mode, 40 MHz stays (9 and 13 are partners)";
    // The radio definition is parked, whole.
    EXPECT_FALSE(exists(radioKey()));
    EXPECT_EQ(stored(kParked, "ParamDesc"), "Radio");
    EXPECT_EQ(stored(std::string(kParked) + "\\enum", "0"), "Off");
    EXPECT_EQ(machine.debug.text().find("password"), std::string::npos);
    EXPECT_EQ(machine.debug.text().find("abcde"), std::string::npos);
}

// A fault of the file is found before anything is written: ApDefault is
// not made, the driver key keeps the station's settings, and once the file
// is mended the next call prepares and switches.
TEST_F(Defaults, FileFaultsStoreNothingAndTheNextCallPreparesFromTheMendedFile) {
    bringUp();
    struct Row {
        const char *name;
        std::string ini;
        LONG result;
    } rows[] = {
        {"an empty character key", section("WEPKey2Type", "1"), -106},
        {"a character key of 32", section("WEPKey1Type", "1") + section("WEPKey1", std::string(32, 'k')), -106},
        {"an access list of 512", section("AccessControlList", std::string(512, 'a'), "REG_MULTI_SZ"), -105},
        {"a WDS list of 512", section("WdsList", std::string(512, 'w'), "REG_MULTI_SZ"), -105},
        {"an SSID of 30 and its suffix", section("SSID", std::string(30, 's')), -105},
        {"a list of 511 fits", section("WdsList", std::string(511, 'w'), "REG_MULTI_SZ"), 1},
        {"an SSID of 29 and its suffix fits", section("SSID", std::string(29, 's')), 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        machine.registry.removeKey(apDefault());
        setText(driverKey(), "OpMode", "0");
        writeIni(r.ini);
        EXPECT_EQ(initAPSettings(), r.result);
        EXPECT_EQ(exists(apDefault()), r.result == 1);
        EXPECT_EQ(stored(driverKey(), "OpMode"), r.result == 1 ? "1" : "0");
    }
    machine.registry.removeKey(apDefault());
    setText(driverKey(), "OpMode", "0");
    writeIni(section("WEPKey2Type", "1"));
    ASSERT_EQ(initAPSettings(), -106);
    writeIni(section("WEPKey2Type", "1") + section("WEPKey2", "abcde"));
    EXPECT_EQ(initAPSettings(), 1);
    EXPECT_EQ(stored(apDefault(), "WEPKey2"), "6162636465");
    EXPECT_EQ(stored(apDefault(), "SSID"), "SoftAP-7A");
    EXPECT_EQ(stored(driverKey(), "OpMode"), "1");
}

TEST_F(Defaults, APreparedApDefaultNeedsNoFile) {
    setText(apDefault(), "SSID", "Stored");
    setText(apDefault(), "Channel", "14");
    setText(apDefault(), "WirelessMode", "9");
    bringUp();
    EXPECT_EQ(initAPSettings(), 1);
    EXPECT_EQ(stored(apDefault(), "Channel"), "1");
    EXPECT_EQ(stored(driverKey(), "SSID"), "Stored");
    EXPECT_EQ(stored(driverKey(), "Channel"), "1");
    EXPECT_EQ(stored(driverKey(), "OpMode"), "1");
    EXPECT_FALSE(exists(radioKey()));
    EXPECT_TRUE(exists(kParked));
}

TEST_F(Defaults, WithoutCountryWirelessModeTheModeIs0AndTheResultMinus5AfterEveryStep) {
    machine.registry.find(driverKey())->eraseValue("CountryWirelessMode");
    writeIni(section("SSID", "Cafe"));
    bringUp();
    EXPECT_EQ(initAPSettings(), -5);
    EXPECT_EQ(stored(apDefault(), "WirelessMode"), "0");
    EXPECT_EQ(stored(driverKey(), "SSID"), "Cafe-7A");
    EXPECT_EQ(stored(driverKey(), "OpMode"), "1");
    EXPECT_FALSE(exists(radioKey()));
}

TEST_F(Defaults, RestoringTheStationPutsBackTheDefaultCopyAndTheRadioDefinition) {
    writeIni(section("SSID", "Cafe") + section("Channel", "11"));
    bringUp();
    ASSERT_EQ(initAPSettings(), 1);
    ASSERT_EQ(stored(driverKey(), "OpMode"), "1");
    setText(driverKey() + "\\Default", "OpMode", "0");
    setText(driverKey() + "\\Default", "Channel", "6");

    restoreStation();
    EXPECT_EQ(stored(driverKey(), "OpMode"), "0");
    EXPECT_EQ(stored(driverKey(), "Channel"), "6");
    EXPECT_EQ(stored(radioKey(), "ParamDesc"), "Radio");
    EXPECT_EQ(stored(radioKey() + "\\enum", "0"), "Off");
    EXPECT_FALSE(exists(kParked));
    EXPECT_TRUE(exists(apDefault())) << "the access point's copy survives the switch back";

    // Back and forth again: the same two states.
    ASSERT_EQ(initAPSettings(), 1);
    EXPECT_EQ(stored(driverKey(), "OpMode"), "1");
    EXPECT_EQ(textOf(driverKey(), "Channel"), "11");
    EXPECT_FALSE(exists(radioKey()));
    restoreStation();
    EXPECT_EQ(stored(driverKey(), "OpMode"), "0");
    EXPECT_TRUE(exists(radioKey()));
}

TEST_F(Defaults, RestoringWithoutDefaultOrParkedRadioChangesNothing) {
    bringUp();
    restoreStation();
    EXPECT_EQ(stored(driverKey(), "OpMode"), "0");
    EXPECT_EQ(stored(radioKey(), "ParamDesc"), "Radio");
}

// Every value under the adapter's driver key and HKLM\Software, by key and
// name: type and stored bytes.
std::map<std::string, std::string> snapshot(const sim::Machine &m, const std::string &driverKey) {
    std::map<std::string, std::string> out;
    std::function<void(const sim::RegKey &, const std::string &)> walk = [&](const sim::RegKey &key,
                                                                            const std::string &path) {
        for (const auto &v : key.values)
            out[path + "|" + v.name] = std::to_string(v.type) + ":" + std::string(v.data.begin(), v.data.end());
        for (const auto &[name, child] : key.subkeys) walk(*child, path + "\\" + name);
    };
    for (const std::string &root : {driverKey, std::string("HKLM\\Software")})
        if (auto key = m.registry.find(root)) walk(*key, root);
    return out;
}

// The first switch to the access point with each of its registry writes
// failing in turn, and with the MAC query failing, each on a fresh machine:
// a run that reports success has done all of it, every run leaves the radio
// definition whole in one of its places, and a failed run's next call
// without the fault ends in exactly the state of a run that never failed.
struct StationMachine : AccessPointTest {
    using AccessPointTest::driver;
    using AccessPointTest::driverKey;
    using AccessPointTest::machine;
    // A first switch with the secrets and lists of the file, the file's
    // channel and, on an adapter of this chip family.
    explicit StationMachine(const std::string &channel = "6", LONG model = 4) {
        arrangeStation(machine, driver, driverKey());
        machine.files.write(machine.programDirectory() + "APDefault.ini",
                            section("SSID", "Cafe") + section("Channel", channel) +
                                section("AllowBW40Capability", "1") + section("WEPKey1Type", "1") +
                                section("WEPKey1", "abcde") + section("WPAPSK", "password") +
                                section("RadiusKey", "radiussecret") +
                                section("AccessControlList", "a|b", "REG_MULTI_SZ"));
        bringUp(model);
        machine.registry.writesSeen = 0;
    }
    ~StationMachine() override { TearDown(); }
    void TestBody() override {}
    LONG initAPSettings() { return call<LONG()>(*lib, "KOVA_InitAPSettings"); }
    std::map<std::string, std::string> state() const { return snapshot(machine, driverKey()); }
    bool radioWhole() const {
        for (const std::string &place : {driverKey() + "\\NDI\\params\\Radio", std::string("HKLM\\Software\\Quenta\\Radio")}) {
            auto desc = machine.registry.stringValue(place, "ParamDesc");
            auto off = machine.registry.stringValue(place + "\\enum", "0");
            if (desc == "Radio" && off == "Off") return true;
        }
        return false;
    }
};

TEST(PreparationFaults, EveryFailedWriteIsReportedAndTheNextCallFinishes) {
    const struct {
        const char *name;
        const char *channel;
        LONG model;
    } cases[] = {
        {"802.11n, a listed channel with a 40 MHz partner", "6", 4},
        {"802.11n, a channel the region does not list", "13", 4},
        {"no 802.11n: the 40 MHz capability is cleared", "6", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> reference;
        unsigned writes = 0;
        {
            StationMachine first(c.channel, c.model);
            ASSERT_EQ(first.initAPSettings(), 1);
            reference = first.state();
            writes = first.machine.registry.writesSeen;
            EXPECT_EQ(first.machine.registry.stringValue(first.driverKey() + "\\ApDefault", "RadiusKey"),
                      "radiussecret");
        }
        unsigned failures = 0;
        for (unsigned n = 1; n <= writes; ++n) {
            SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes));
            StationMachine run(c.channel, c.model);
            run.machine.registry.failWriteAt = n;
            const LONG result = run.initAPSettings();
            run.machine.registry.failWriteAt = 0;
            ASSERT_GE(run.machine.registry.writesSeen, n);
            EXPECT_TRUE(run.radioWhole());
            if (result == 1) {
                // A refused key creation that the copy makes again itself.
                EXPECT_EQ(run.state(), reference) << "a success did all of it";
                continue;
            }
            ++failures;
            EXPECT_EQ(run.initAPSettings(), 1);
            EXPECT_EQ(run.state(), reference) << "the next call finished it";
        }
        std::printf("[ figures ] InitAPSettings, %s: %u writes failed in turn, %u reported as failures, none lost\n",
                    c.name, writes, failures);
    }
}

TEST(PreparationFaults, AFailedMacQueryStoresNothing) {
    StationMachine run;
    const auto station = run.state();
    run.driver.failOid(0x01010102);
    EXPECT_EQ(run.initAPSettings(), -5);
    EXPECT_EQ(run.state(), station);
    run.driver.clearScript();
    EXPECT_EQ(run.initAPSettings(), 1);
    EXPECT_EQ(run.machine.registry.stringValue(run.driverKey() + "\\ApDefault", "SSID"), "Cafe-7A");
    EXPECT_EQ(run.machine.registry.stringValue(run.driverKey(), "OpMode"), "1");
}

}  // namespace
