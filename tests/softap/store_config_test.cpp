// Reading the configuration from the driver key and storing-and-applying it,
// on the access-point object itself: the Vista value names and codes (OS
// code 31), the read rules value by value, the request sequence of the
// storing flow against the applying flow's, and the records it sends.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "driver/replacement_driver.h"
#include "platform/registry_client.h"
#include "softap/config_registry.h"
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

class StoreConfig : public kvtest::LibraryStateTest {
protected:
    void SetUp() override {
        machine.setWindows(5, 1, 2600);
        start("DebugMode=3\r\nEncryptedPassword=0\r\n");
        ap = std::make_unique<SoftAP_XP>(gVar.pRegistryClient);
        // Vista numbers are applied by the Vista object, which learns the
        // 5 GHz band from the WLAN interface's PHYs.
        sim::installWlanService(machine).interfaceOf(*adapter)->phys = {{dot11_phy_type_ofdm}, {dot11_phy_type_ht}};
        vistaAp = std::make_unique<SoftAP_Vista>(nullptr, gVar.pRegistryClient, 0);
        machine.registry.setDword(adapter->classKey(), "CountryWirelessMode", 0x11000000);
        selectModel(4);
    }
    void selectModel(LONG model) {
        AdapterRecord record = kvtest::recordOf(*adapter, model);
        ASSERT_EQ(ap->AdapterSelect(&record, 0, 0), 1);
        ASSERT_EQ(vistaAp->AdapterSelect(&record, 0, 0), 1);
        drv->clearRequests();
        machine.debug.clear();
    }
    void onOs(LONG os) { kvtest::runOnOsCode(machine, os); }
    void freshDriver() {
        adapter->driver.reset();
        drv = &sim::driver::attachDriver(*adapter);
    }
    void writeAndSet(const pApConfigData &c, const ApOidRecords &block) {
        drv->clearRequests();
        machine.debug.clear();
        SoftAP &object = gVar.nOSCode > 30 ? static_cast<SoftAP &>(*vistaAp) : *ap;
        object.WriteandSetConfigData(c, block);
    }
    std::string driverKey() const { return adapter->classKey(); }
    std::string apDefault() const { return driverKey() + "\\ApDefault"; }
    std::string stored(const std::string &key, const char *name) const {
        auto v = machine.registry.value(key, name);
        return v ? std::string(v->data.begin(), v->data.end()) : "(missing)";
    }
    void store(const char *name, const char *text) { machine.registry.setString(driverKey(), name, text, false); }

    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver *drv = &sim::driver::driverOf(*adapter);
    // Made after the library state, so that it holds the process's registry client.
    std::unique_ptr<SoftAP_XP> ap;
    std::unique_ptr<SoftAP_Vista> vistaAp;
};

// A block that differs from the replacement driver's default state in each
// of its three records, and from what the record itself would build.
ApOidRecords blockOfOwn() {
    ApOidRecords b{};
    b.apConfig.EnableTurboRate = 1;
    b.apConfig.HideSsid = 1;
    b.apConfig.AgeoutTime = 900;
    b.radiusData.RediusIP = 0x0200000A;
    b.radiusData.RediusPort = 1645;
    std::strcpy(reinterpret_cast<char *>(b.radiusData.RediusKey), "blocksecret");
    b.wpaRekey.ReKeyMethod = 2;
    b.wpaRekey.ReKeyInterval = 1200;
    return b;
}

// The storing flow's sequence: the applying flow's head with the storing
// flow's two questions first (the mode reduction and the region word for
// the registry), transmit power moved after the thresholds, and the Vista
// threshold sets by their proxy numbers.
std::vector<Step> storingSequence(const std::vector<Step> &tail) {
    const Step regionQuery = {"country-region query (storing)", 0x0D710107, 0xFF0C0003, 4, false};
    std::vector<Step> steps = {kHead[0], regionQuery};
    Step txPower{};
    for (size_t i = 1; i < kHead.size(); ++i) {
        Step s = kHead[i];
        if (std::string(s.name) == "SET_TX_POWER_LEVEL_1") {
            txPower = s;
            continue;
        }
        if (std::string(s.name) == "RTS set") s.vista = 0xFF8C003C;
        if (std::string(s.name) == "fragmentation set") s.vista = 0xFF8C003D;
        steps.push_back(s);
        if (std::string(s.name) == "fragmentation set") steps.push_back(txPower);
    }
    steps.insert(steps.end(), tail.begin(), tail.end());
    steps.push_back(kSsid);
    return steps;
}

TEST_F(StoreConfig, RequestSequenceIsTheApplyingOnesWithItsDifferences) {
    for (LONG os : {21, 31}) {
        for (const auto &scenario : scenarios()) {
            SCOPED_TRACE(testing::Message() << scenario.name << " on OS code " << os);
            freshDriver();
            onOs(os);
            writeAndSet(scenario.config(), blockOfOwn());
            EXPECT_TRUE(SameRequests(drv->requests(), storingSequence(scenario.tail), os));
            for (const auto &r : drv->requests()) EXPECT_TRUE(r.ok) << "the driver answers 0x" << std::hex << r.oid;
            for (const char *secret : kSecrets) EXPECT_FALSE(machine.debug.contains(secret)) << secret;
            EXPECT_FALSE(machine.debug.contains("blocksecret"));
            EXPECT_TRUE(machine.debug.contains("[Korvane] <-- SoftAP::WriteandSetConfigData()\n"));
        }
    }
}

TEST_F(StoreConfig, BlockRecordsAreSentAsPassed) {
    for (LONG os : {21, 31}) {
        SCOPED_TRACE(os);
        freshDriver();
        onOs(os);
        const ApOidRecords block = blockOfOwn();
        writeAndSet(wpaRadiusConfig(6), block);
        auto bytesOf = [](const auto &rec) {
            return Bytes(reinterpret_cast<const BYTE *>(&rec), reinterpret_cast<const BYTE *>(&rec) + sizeof rec);
        };
        EXPECT_EQ(drv->bytes("apConfig"), bytesOf(block.apConfig)) << "not the record's options";
        EXPECT_EQ(drv->bytes("radiusData"), bytesOf(block.radiusData)) << "WPA2 with 802.1X gets its server";
        EXPECT_EQ(drv->bytes("wpaRekey"), bytesOf(block.wpaRekey));
        EXPECT_EQ(stored(apDefault(), "RadiusKey"), "radiussecret") << "the record's settings go to the registry";
        EXPECT_EQ(stored(apDefault(), "RadiusPort"), "1812");
        EXPECT_TRUE(machine.debug.contains(os > 30 ? "Set SET_RADIUS_DATA Oid = 0xff8c003a (Status=1)"
                                                   : "Set SET_RADIUS_DATA Oid = 0x0df10113 (Status=1)"));
    }
}

TEST_F(StoreConfig, ValuesSentDifferFromTheApplyingFlowsWhereListed) {
    onOs(21);
    selectModel(2);  // no 802.11n: mode 5 reduces to 0
    const struct {
        const char *name;
        std::function<void(pApConfigData &)> change;
        const char *item;
        DWORD applied, stored;  // what SetConfigData sends, what WriteandSetConfigData sends
    } rows[] = {
        {"mode as passed", [](pApConfigData &c) { c.wirelessMode = 5; }, "phyMode", 0, 5},
        {"preamble other than 1 is 0", [](pApConfigData &c) { c.nTXPreamble = 3; }, "preamble", 3, 0},
        {"WPA-None runs open", [](pApConfigData &c) { c.dataDlgAuthSecu.enumAuthenMode = 5; }, "authenticationMode",
         5, 0},
        {"unknown authentication runs open", [](pApConfigData &c) { c.dataDlgAuthSecu.enumAuthenMode = 12; },
         "authenticationMode", 0, 0},
        // The WPA family never runs without a cipher, in either flow.
        {"WPA and WPA2 with 802.1X without cipher",
         [](pApConfigData &c) {
             c.dataDlgAuthSecu.enumAuthenMode = 8;
             c.dataDlgAuthSecu.enumEncryStatus = 1;
         },
         "encryptionStatus", 4, 4},
        {"WPA2-PSK with an unknown cipher",
         [](pApConfigData &c) {
             c.dataDlgAuthSecu.enumAuthenMode = 7;
             c.dataDlgAuthSecu.enumEncryStatus = 5;
         },
         "encryptionStatus", 4, 4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pApConfigData c = wpa2PskConfig();
        row.change(c);
        freshDriver();
        ApOidRecords block{};
        ap->SetConfigData(&c, &block);
        EXPECT_EQ(drv->dword(row.item), row.applied) << "SetConfigData";
        freshDriver();
        writeAndSet(c, blockOfOwn());
        EXPECT_EQ(drv->dword(row.item), row.stored) << "WriteandSetConfigData";
    }
}

TEST_F(StoreConfig, AutomaticRateMinusOne) {
    onOs(21);
    pApConfigData c = openConfig();
    c.nTXRate = -1;
    c.wirelessMode = 2;
    writeAndSet(c, blockOfOwn());
    EXPECT_EQ(drv->bytes("desiredRates"), (Bytes{108, 96, 72, 48, 36, 24, 18, 12}));
    EXPECT_FALSE(machine.debug.contains("unexpected"));
    EXPECT_EQ(stored(apDefault(), "TransRate"), "0");
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::WriteandSetConfigData(), Set DESIRED_RATES Oid = 0x0d010210 (Status=1), "
        "NDIS_802_11_RATES = 0xC1218243048606C\n"));
}

TEST_F(StoreConfig, VistaNamesAndCodes) {
    onOs(31);
    const struct {
        LONG auth, encryption;
        const char *authText, *cipherText;
    } rows[] = {
        {0, 1, "1", "0"},
        {1, 0, "2", "257"},
        {2, 6, "-2147483644", "4"},
        {7, 4, "7", "2"},
        {8, 8, "-2147483648", "-2147483648"},
        {9, 6, "-2147483647", "4"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "auth " << row.auth << " encryption " << row.encryption);
        pApConfigData c = wpa2PskConfig();
        c.dataDlgAuthSecu.enumAuthenMode = row.auth;
        c.dataDlgAuthSecu.enumEncryStatus = row.encryption;
        writeAndSet(c, blockOfOwn());
        for (const std::string &key : {apDefault(), driverKey()}) {
            EXPECT_EQ(stored(key, "AuthMode"), row.authText);
            EXPECT_EQ(stored(key, "CipherMode"), row.cipherText);
            EXPECT_FALSE(machine.registry.value(key, "AuthenType").has_value());
            EXPECT_FALSE(machine.registry.value(key, "Encryption").has_value());
        }
        pApConfigData back{};
        EXPECT_EQ(ap->ReadConfigData(&back), 1);
        EXPECT_EQ(back.dataDlgAuthSecu.enumAuthenMode, row.auth);
        EXPECT_EQ(back.dataDlgAuthSecu.enumEncryStatus, row.encryption);
    }
    EXPECT_TRUE(drv->requestsFor(0x0D810102).empty()) << "no SSID request on Vista";
    // Stored codes without a record code.
    store("AuthMode", "0");
    store("CipherMode", "5");
    pApConfigData back{};
    ap->ReadConfigData(&back);
    EXPECT_EQ(back.dataDlgAuthSecu.enumAuthenMode, 0);
    EXPECT_EQ(back.dataDlgAuthSecu.enumEncryStatus, 1);
}

TEST_F(StoreConfig, EachStoringApplyReadsTheStoredWirelessModeAfresh) {
    onOs(21);
    pApConfigData c = openConfig();
    c.wirelessMode = WMODE_AN;
    const struct {
        DWORD countryWirelessMode;
        const char *storedMode;
        bool htRecord;
    } rows[] = {{0x11000000, "8", true}, {0x00000000, "0", false}, {0x01000000, "9", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.countryWirelessMode);
        machine.registry.setDword(driverKey(), "CountryWirelessMode", row.countryWirelessMode);
        writeAndSet(c, blockOfOwn());
        EXPECT_EQ(stored(apDefault(), "WirelessMode"), row.storedMode);
        EXPECT_EQ(!drv->requestsFor(0x0DF1013B).empty(), row.htRecord);
    }
}

TEST_F(StoreConfig, ReadRulesValueByValue) {
    onOs(21);
    using Field = std::function<LONG(const pApConfigData &)>;
    const Field mode = [](const pApConfigData &c) { return c.wirelessMode; };
    const Field freq = [](const pApConfigData &c) { return c.lFreq; };
    const Field idle = [](const pApConfigData &c) { return c.nIdleTime; };
    const Field keyIndex = [](const pApConfigData &c) { return c.dataDlgAuthSecu.nKeyIndex; };
    const Field preamble = [](const pApConfigData &c) { return c.nTXPreamble; };
    const struct {
        const char *name, *text;
        Field field;
        LONG expected;
    } rows[] = {
        {"WirelessMode", "5", mode, 9},
        {"WirelessMode", "8", mode, 8},
        {"Channel", "14", freq, 2484000},
        {"Channel", "36", freq, 5180000},
        {"Channel", "1", freq, 2412000},
        {"TransRate", "-1", [](const pApConfigData &c) { return c.nTXRate; }, 0},
        {"PreambleType", "2", preamble, 0},
        {"PreambleType", "-1", preamble, -1},
        {"CountryRegion", "200", [](const pApConfigData &c) { return c.nCountryRegion_11BG; }, 72},
        {"CountryRegionABand", "129", [](const pApConfigData &c) { return c.nCountryRegion_11A; }, 1},
        {"WEPKeyUse", "0", keyIndex, -1},
        {"WEPKeyUse", "1", keyIndex, 0},
        {"WEPKeyUse", "4", keyIndex, 3},
        {"WEPKeyUse", "5", keyIndex, 4},
        {"IdleTime", "30", idle, 300},
        {"IdleTime", "3600", idle, 3600},
        {"IdleTime", "-60", idle, 300},
        {"BeaconPeriod", " +42ms", [](const pApConfigData &c) { return c.nBeaconPeriod; }, 42},
        {"RtsThresh", "none", [](const pApConfigData &c) { return c.nRtsThreshold; }, 0},
        {"RadiusIP", "4294967295", [](const pApConfigData &c) { return LONG(c.dataDlgAuthSecu.dwRadiusIP); }, -1},
        {"AuthenType", "12", [](const pApConfigData &c) { return c.dataDlgAuthSecu.enumAuthenMode; }, 0},
        {"Encryption", "2", [](const pApConfigData &c) { return c.dataDlgAuthSecu.enumEncryStatus; }, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " = \"" << row.text << "\"");
        store(row.name, row.text);
        pApConfigData c{};
        c.nRtsThreshold = 77;
        EXPECT_EQ(ap->ReadConfigData(&c), 1);
        EXPECT_EQ(row.field(c), row.expected);
        machine.registry.find(driverKey())->eraseValue(row.name);
    }
    store("WEPKeyUse", "0");
    pApConfigData c{};
    ap->ReadConfigData(&c);
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::ReadConfigData(), WEPKeyUse is equal or less than 0 in registry\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadConfigData(), REGSTR_SSID failed, Status=-5\n"));
    EXPECT_EQ(c.nIdleTime, 300) << "missing and 0: corrected without a value";

    // Without 802.11n, A band only.
    selectModel(2);
    store("WirelessMode", "5");
    ap->ReadConfigData(&c);
    EXPECT_EQ(c.wirelessMode, 0);
    store("WirelessMode", "8");
    ap->ReadConfigData(&c);
    EXPECT_EQ(c.wirelessMode, 2);
}

TEST_F(StoreConfig, ReadTextsAndKeys) {
    onOs(21);
    pApConfigData c;
    std::memset(&c, 0x5A, sizeof c);
    const pApConfigData passed = c;
    EXPECT_EQ(ap->ReadConfigData(&c), 1) << "the driver key has other values";
    EXPECT_EQ(std::memcmp(&c.SSID, &passed.SSID, sizeof c.SSID), 0) << "no SSID: left as passed";
    EXPECT_EQ(std::memcmp(&c.dataDlgAuthSecu, &passed.dataDlgAuthSecu, sizeof c.dataDlgAuthSecu), 0);

    store("SSID", std::string(33, 'S').c_str());
    ap->ReadConfigData(&c);
    EXPECT_EQ(c.SSID.SsidLength, 0u) << "no length beyond the 32 bytes the record holds";
    EXPECT_EQ(std::memcmp(c.SSID.Ssid, std::string(32, '\0').data(), 32), 0);
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadConfigData() REGSTR_SSID/memcpy_s() failed\n"));

    const std::string hex64(64, 'a');
    store("WPAPSK", hex64.c_str());
    store("RadiusKey", "shared");
    store("WEPKey1Type", "1");
    store("WEPKey1", "6162636465");
    store("WEPKey2Type", "0");
    store("WEPKey2", "0102030405");
    store("WEPKey3Type", "7");
    store("WEPKey3", "6162636465");
    store("WEPKey4Type", "1");
    store("WEPKey4", "610062");  // cut at the zero byte
    ap->ReadConfigData(&c);
    const auto &s = c.dataDlgAuthSecu;
    EXPECT_EQ(s.nPSKKeyLen, 64);
    EXPECT_EQ(std::string(s.chPSKKey, 64), hex64) << "no terminator inside the field";
    EXPECT_EQ(std::string(s.chRadiusKey, 7), std::string("shared") + char(0x5A)) << "copied without terminator";
    EXPECT_STREQ(s.chWEPKey1, "abcde");
    EXPECT_STREQ(s.chWEPKey2, "0102030405");
    EXPECT_EQ(std::memcmp(s.chWEPKey3, passed.dataDlgAuthSecu.chWEPKey3, 64), 0) << "unknown form: left alone";
    EXPECT_STREQ(s.chWEPKey4, "a");
    for (const char *secret : {"shared", "abcde", "0102030405", "aaaaaaaa"})
        EXPECT_FALSE(machine.debug.contains(secret)) << secret;

    // A text longer than its field: its first 64 characters.
    store("WPAPSK", std::string(65, 'b').c_str());
    ap->ReadConfigData(&c);
    EXPECT_EQ(std::string(c.dataDlgAuthSecu.chPSKKey, 64), std::string(64, 'b'));
    EXPECT_EQ(c.dataDlgAuthSecu.nPSKKeyLen, 64);
    // A text longer than the 256-byte buffer cannot be read.
    store("RtsThresh", std::string(300, '1').c_str());
    c.nRtsThreshold = 5;
    ap->ReadConfigData(&c);
    EXPECT_EQ(c.nRtsThreshold, 5);
    EXPECT_TRUE(machine.debug.contains("REGSTR_RTS_THRESH failed, Status=-5\n"));
}

TEST_F(StoreConfig, CountryRegionsTheDriverFixesComeFromTheDriver) {
    onOs(21);
    store("CountryRegion", "3");
    store("CountryRegionABand", "4");
    const struct {
        DWORD word;
        LONG bg, a;
    } rows[] = {
        {0x00000000, 3, 4},
        {0x00000085, 5, 4},  // 2.4 GHz fixed: the registry is not read
        {0x00008A00, 3, 10},
        {0x00008A85, 5, 10},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.word);
        drv->setDword("countryRegion", row.word);
        pApConfigData c{};
        ap->ReadConfigData(&c);
        EXPECT_EQ(c.nCountryRegion_11BG, row.bg);
        EXPECT_EQ(c.nCountryRegion_11A, row.a);
    }
    drv->failOid(0x0D710107);
    pApConfigData c{};
    ap->ReadConfigData(&c);
    EXPECT_EQ(c.nCountryRegion_11BG, 3) << "without the driver's word the stored regions count";
    EXPECT_EQ(c.nCountryRegion_11A, 4);
}

TEST_F(StoreConfig, NoDriverKeyIsAFailure) {
    onOs(21);
    SoftAP_XP unselected{gVar.pRegistryClient};
    pApConfigData c{};
    EXPECT_EQ(unselected.ReadConfigData(&c), 0);
    EXPECT_EQ(c.nIdleTime, 0) << "nothing is touched";
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadConfigData(): no adapter selected\n"));

    machine.registry.removeKey(driverKey());
    EXPECT_EQ(ap->ReadConfigData(&c), 0);
    EXPECT_EQ(c.nIdleTime, 300) << "only the idle-time correction";
    EXPECT_TRUE(machine.debug.contains("REGSTR_SSID failed, Status=-4\n"));
    EXPECT_TRUE(machine.debug.contains("the driver key could not be opened"));
    EXPECT_EQ(ap->ReadConfigData(nullptr), 0);
}

TEST_F(StoreConfig, StoringTextsNeverReadsPastTheirFields) {
    onOs(21);
    pApConfigData c = wpa2PskConfig();
    auto &s = c.dataDlgAuthSecu;
    std::memset(c.SSID.Ssid, 'S', sizeof c.SSID.Ssid);
    c.SSID.SsidLength = 40;
    std::memset(s.chRadiusKey, 'r', sizeof s.chRadiusKey);  // no terminator
    s.nKey1Type = 0;
    std::memset(s.chWEPKey1, 'A', sizeof s.chWEPKey1);
    s.nKey2Type = 1;
    std::memset(s.chWEPKey2, 'k', 32);  // 32 characters: 64 digits do not fit with a terminator
    s.nKey3Type = 2;                     // no stored form
    std::strcpy(s.chWEPKey3, "secretkey");
    writeAndSet(c, blockOfOwn());
    EXPECT_EQ(stored(apDefault(), "SSID"), std::string(32, 'S'));
    EXPECT_EQ(stored(apDefault(), "RadiusKey"), std::string(64, 'r'));
    EXPECT_EQ(stored(apDefault(), "WEPKey1"), std::string(64, 'A'));
    EXPECT_EQ(stored(apDefault(), "WEPKey2"), "");
    EXPECT_EQ(stored(apDefault(), "WEPKey3"), "") << "never the text formatted for another key";
    EXPECT_TRUE(machine.debug.contains("WEPKey3 not written: key type is not 0 or 1, stored empty"));

    // The passphrase stored is the one installed: the field's text, whatever
    // nPSKKeyLen says.
    for (LONG length : {-1, 0, 4, 65}) {
        SCOPED_TRACE(length);
        s.nPSKKeyLen = length;
        machine.registry.setString(apDefault(), "WPAPSK", "before", false);
        writeAndSet(c, blockOfOwn());
        EXPECT_EQ(stored(apDefault(), "WPAPSK"), "password");
        EXPECT_TRUE(machine.debug.contains("nPSKKeyLen " + std::to_string(length) + " does not match chPSKKey"));
    }
}

TEST_F(StoreConfig, RefusedWritesLeaveTheDriverKeyAndStillApply) {
    machine.setStandardUser();  // XP, AllowStandardUserSetAdvance off: HKLM is not writable
    start("DebugMode=3\r\n");
    onOs(21);
    AdapterRecord record = kvtest::recordOf(*adapter, 4);
    SoftAP_XP user{gVar.pRegistryClient};
    ASSERT_EQ(user.AdapterSelect(&record, 0, 0), 1);
    store("SSID", "Before");
    drv->clearRequests();
    machine.debug.clear();
    user.WriteandSetConfigData(openConfig(), blockOfOwn());
    EXPECT_FALSE(machine.registry.find(apDefault()));
    EXPECT_EQ(stored(driverKey(), "SSID"), "Before");
    EXPECT_TRUE(machine.debug.contains("Write ApDefault Key(Status=-4), SSID = KorvaneTest\n"));
    EXPECT_TRUE(machine.debug.contains("open ApDefault failed"));
    EXPECT_EQ(drv->dword("phyMode"), 9u) << "the driver part still runs";
    EXPECT_EQ(drv->record<NDIS_802_11_SSID>("ssid").SsidLength, 11u);
}

}  // namespace
