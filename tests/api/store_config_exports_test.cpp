// KOVA_WriteandSetConfigData and KOVA_ReadConfigData as the utility calls
// them on Windows XP: every stored value byte for byte in "ApDefault" and in
// the driver key, a full record written and read back, the guards, and the
// storing rules the caller can see.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ap_fixture.h"
#include "tests/softap/set_config_cases.h"

using kvtest::AccessPointTest;
using kvtest::call;
using namespace kvtest::setconfig;

namespace {

// A record that uses every field: WPA2-PSK with a RADIUS server and four
// WEP keys of each form, so that every value has something to store.
pApConfigData fullConfig() {
    pApConfigData c = wpa2PskConfig();
    setSsid(c, "Korvane Cafe");
    c.HT_PhyMode = 0x00012345;
    c.bAllowBW40Capability = 1;
    c.nTXRate = 108;
    c.bTurboRate = 1;
    c.bNoForwarding = 1;
    c.bHideSSID = 1;
    auto &s = c.dataDlgAuthSecu;
    s.dwRadiusIP = 0xC801A8C0;  // 192.168.1.200: above INT_MAX
    s.nRadiusPort = 1812;
    std::strcpy(s.chRadiusKey, "radiussecret");
    s.nKeyIndex = 2;
    s.nKey1Type = 0;
    std::strcpy(s.chWEPKey1, "0102030405");
    s.nKey2Type = 1;
    std::strcpy(s.chWEPKey2, "abcde");
    s.nKey3Type = 1;
    std::strcpy(s.chWEPKey3, "abcdefghijklm");
    s.nKey4Type = 0;
    return c;
}

struct Stored {
    const char *name;
    std::string text;
};

// The values of fullConfig() in the order they are written.
const std::vector<Stored> kFullConfigValues = {
    {"WirelessMode", "9"}, {"TransRate", "108"}, {"TXPower", "1"}, {"Channel", "1"}, {"BeaconPeriod", "100"},
    {"BGProtection", "1"}, {"CountryRegion", "1"}, {"CountryRegionABand", "7"}, {"PreambleType", "1"},
    {"RtsThresh", "2000"}, {"FragThresh", "2200"}, {"TXBurst", "1"}, {"TurboRate", "1"}, {"NoForwarding", "1"},
    {"HideSSID", "1"}, {"ShortSlot", "1"}, {"AuthenType", "7"}, {"Encryption", "6"}, {"RadiusIP", "3355551936"},
    {"RadiusPort", "1812"}, {"RadiusKey", "radiussecret"}, {"RekeyInterval", "3600"}, {"RekeyMethod", "1"},
    {"WPAPSK", "password"}, {"WEPKeyUse", "3"}, {"WEPKey1Type", "0"}, {"WEPKey2Type", "1"}, {"WEPKey3Type", "1"},
    {"WEPKey4Type", "0"}, {"WEPKey1", "0102030405"}, {"WEPKey2", "6162636465"},
    {"WEPKey3", "6162636465666768696A6B6C6D"}, {"WEPKey4", ""}, {"AutoChannelSelect", "0"}, {"SSID", "Korvane Cafe"},
    {"IdleTime", "600"},
};

class StoreConfigExport : public AccessPointTest {
protected:
    StoreConfigExport() { machine.registry.setDword(adapter.classKey(), "CountryWirelessMode", 0x11000000); }
    void writeAndSet(const pApConfigData &c, const ApOidRecords &block = {}) {
        driver.clearRequests();
        call<void(pApConfigData, ApOidRecords)>(*lib, "KOVA_WriteandSetConfigData", c, block);
    }
    LONG read(pApConfigData &c) { return call<LONG(pApConfigData *)>(*lib, "KOVA_ReadConfigData", &c); }
    std::string apDefault() const { return driverKey() + "\\ApDefault"; }
    std::vector<std::string> valueNames(const std::string &key) const {
        std::vector<std::string> names;
        if (auto k = machine.registry.find(key))
            for (const auto &v : k->values) names.push_back(v.name);
        return names;
    }
};

TEST_F(StoreConfigExport, EveryValueIsStoredByteForByteInApDefaultAndTheDriverKey) {
    kvtest::writeSettings(machine, "DebugMode=3\r\nEncryptedPassword=0\r\n");
    bringUp();
    writeAndSet(fullConfig());
    std::vector<std::string> expectedNames;
    for (const auto &v : kFullConfigValues) expectedNames.push_back(v.name);
    expectedNames.push_back("TransmitSetting");
    expectedNames.push_back("AllowBW40Capability");
    EXPECT_EQ(valueNames(apDefault()), expectedNames) << "every value, in the order written";
    for (const std::string &key : {apDefault(), driverKey()}) {
        for (const auto &v : kFullConfigValues) {
            SCOPED_TRACE(key + " " + v.name);
            auto value = machine.registry.value(key, v.name);
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
            EXPECT_EQ(std::string(value->data.begin(), value->data.end()), v.text) << "no terminator stored";
        }
        auto ht = machine.registry.value(key, "TransmitSetting");
        ASSERT_TRUE(ht.has_value());
        EXPECT_EQ(ht->type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(ht->data, (std::vector<BYTE>{0x45, 0x23, 0x01, 0x00}));
        EXPECT_EQ(machine.registry.stringValue(key, "AllowBW40Capability"), "1");
    }
    for (const char *secret : {"password", "radiussecret", "0102030405", "6162636465", "abcde"})
        EXPECT_FALSE(machine.debug.contains(secret)) << secret;
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::WriteandSetConfigData(), Write ApDefault Key(Status=1), RadiusIP = 3355551936\n"));
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::WriteandSetConfigData(), Write ApDefault Key(Status=1), WPAPSK = (not shown)\n"));
}

TEST_F(StoreConfigExport, AFullRecordReadsBackAsWritten) {
    bringUp();  // EncryptedPassword on: the keys are stored scrambled
    const pApConfigData written = fullConfig();
    writeAndSet(written);
    pApConfigData back{};
    machine.debug.clear();
    EXPECT_EQ(read(back), 1);
    EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
    EXPECT_EQ(back.dataDlgAuthSecu.nPSKKeyLen, 8);
    EXPECT_STREQ(back.dataDlgAuthSecu.chWEPKey3, "abcdefghijklm");
    EXPECT_EQ(back.dataDlgAuthSecu.dwRadiusIP, 0xC801A8C0u);
    for (const char *secret : {"password", "radiussecret", "0102030405", "abcde"})
        EXPECT_FALSE(machine.debug.contains(secret)) << secret;
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadConfigData(), Read Root Key, WPAPSK = (not shown)\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadConfigData(), pApConfigData->nTXRate = 108\n"));
}

// EncryptedPassword decides the form of the password values only; the
// driver reads "RadiusKey" from its key, so it is plain under either
// setting. Both keys hold the same bytes, and the record reads back whole.
TEST_F(StoreConfigExport, PasswordsFollowTheSettingAndTheRadiusSecretStaysPlain) {
    const struct {
        const char *settings;
        bool scrambled;
    } rows[] = {{"DebugMode=3\r\n", true}, {"DebugMode=3\r\nEncryptedPassword=2\r\n", true},
                {"DebugMode=3\r\nEncryptedPassword=0\r\n", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.settings);
        if (lib && lib->loaded()) deInitial();
        lib.reset();
        machine.registry.removeKey(apDefault());
        kvtest::writeSettings(machine, row.settings);
        bringUp();
        const pApConfigData written = fullConfig();
        writeAndSet(written);
        for (const std::string &key : {apDefault(), driverKey()}) {
            SCOPED_TRACE(key);
            EXPECT_EQ(machine.registry.value(key, "RadiusKey")->data,
                      (std::vector<BYTE>{'r', 'a', 'd', 'i', 'u', 's', 's', 'e', 'c', 'r', 'e', 't'}));
            for (const auto &[name, plain] : {std::pair<const char *, std::string>{"WPAPSK", "password"},
                                              {"WEPKey1", "0102030405"}, {"WEPKey2", "6162636465"}}) {
                SCOPED_TRACE(name);
                auto stored = machine.registry.stringValue(key, name);
                ASSERT_TRUE(stored.has_value());
                if (row.scrambled) {
                    EXPECT_EQ(stored->rfind("QU", 0), 0u) << *stored;
                    EXPECT_EQ(stored->find(plain), std::string::npos);
                } else {
                    EXPECT_EQ(*stored, plain);
                }
            }
        }
        pApConfigData back{};
        EXPECT_EQ(read(back), 1);
        EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
    }
}

// A RADIUS secret is read back as it is stored, also one that has the
// scrambled form: it may be the administrator's own choice of secret.
TEST_F(StoreConfigExport, ARadiusSecretThatLooksScrambledIsReadAsStored) {
    bringUp();
    pApConfigData c = fullConfig();
    writeAndSet(c);
    // The scrambled form of a WEP key that the client made: a text the
    // scrambler recognises.
    const std::string lookalike = *machine.registry.stringValue(driverKey(), "WEPKey1");
    ASSERT_LT(lookalike.size(), sizeof(c.dataDlgAuthSecu.chRadiusKey));
    std::memset(c.dataDlgAuthSecu.chRadiusKey, 0, sizeof(c.dataDlgAuthSecu.chRadiusKey));
    std::memcpy(c.dataDlgAuthSecu.chRadiusKey, lookalike.data(), lookalike.size());
    writeAndSet(c);
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "RadiusKey"), lookalike);
    pApConfigData back{};
    EXPECT_EQ(read(back), 1);
    EXPECT_EQ(std::string(back.dataDlgAuthSecu.chRadiusKey), lookalike);
}

TEST_F(StoreConfigExport, GuardsLeaveRecordAndRegistryAlone) {
    load();
    pApConfigData c{};
    std::memset(&c, 0x5A, sizeof c);
    const pApConfigData before = c;
    EXPECT_EQ(read(c), 0);
    writeAndSet(fullConfig());
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
    EXPECT_FALSE(machine.registry.find(apDefault()));
    EXPECT_EQ(driver.requestCount(), 0u);

    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(kvtest::recordOf(adapter)), 1);
    driver.vanish();
    EXPECT_EQ(read(c), 0) << "device gone";
    writeAndSet(fullConfig());
    EXPECT_FALSE(machine.registry.find(apDefault()));
    driver.reappear();
    EXPECT_EQ(call<LONG(pApConfigData *)>(*lib, "KOVA_ReadConfigData", nullptr), 0);
}

TEST_F(StoreConfigExport, StoringRulesTheCallerSees) {
    bringUp(2);  // a chip family without 802.11n
    pApConfigData c = fullConfig();
    c.wirelessMode = 5;
    c.nTXRate = -1;
    c.dataDlgAuthSecu.enumAuthenMode = 5;
    c.dataDlgAuthSecu.enumEncryStatus = 6;
    c.dataDlgAuthSecu.nKeyIndex = 0;
    c.dataDlgAuthSecu.nKey4Type = 1;  // an empty characters key
    machine.registry.setString(apDefault(), "CountryRegion", "5", false);
    machine.registry.setString(apDefault(), "TransmitSetting", "kept", false);
    driver.setDword("countryRegion", 0x00000085);  // 2.4 GHz region 5, fixed by the adapter
    machine.debug.clear();
    writeAndSet(c);
    const struct {
        const char *name, *text;
    } rows[] = {
        {"WirelessMode", "0"},   // reduced for the registry
        {"TransRate", "0"},      // -1 is automatic
        {"AuthenType", "5"},     // stored as given
        {"WEPKeyUse", "1"},      // one-based
        {"WEPKey4", ""},         // conversion failed: stored empty
        {"CountryRegion", "5"},  // fixed by the adapter: the old value stays
        {"CountryRegionABand", "7"},
        {"TransmitSetting", "kept"},  // no 802.11n: not written
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto v = machine.registry.value(apDefault(), row.name);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(std::string(v->data.begin(), v->data.end()), row.text);
    }
    EXPECT_FALSE(machine.registry.value(apDefault(), "AllowBW40Capability").has_value());
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::WriteandSetConfigData: StringToHexString() return NOT 0!\n"));
    EXPECT_EQ(driver.dword("phyMode"), 5u) << "the driver gets the mode as passed";
    EXPECT_EQ(driver.bytes("desiredRates"), (sim::driver::Bytes{108, 96, 72, 48, 22, 11, 4, 2}));
    EXPECT_FALSE(machine.debug.contains("Rate value is unexpected"));
    EXPECT_EQ(driver.dword("authenticationMode"), 0u) << "WPA-None runs as open";
    EXPECT_EQ(driver.dword("encryptionStatus"), 1u) << "open takes no AES";
    EXPECT_EQ(driver.dword("countryRegion"), 0x0785u);
}

// The transmit key's index as the caller gives it, also one that names no
// key: stored one-based, read back through the library's own reader, and
// only a key 1 to 4 is marked for transmission. -1 (no transmit key, what a
// missing default reads as) is stored as "0", which reads back as -1.
TEST_F(StoreConfigExport, TheTransmitKeyIndexSurvivesAStoreAndARead) {
    bringUp();
    const struct {
        LONG index;
        const char *stored;
        LONG readBack;
        LONG marked;  // the key number sent with bit 31, 0 for none
    } rows[] = {{0, "1", 0, 1},       {3, "4", 3, 4},       {-1, "0", -1, 0},       {4, "5", 4, 0},
                {5, "5", 4, 0},       {-2, "5", 4, 0},      {INT_MAX, "5", 4, 0}, {INT_MIN, "5", 4, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.index);
        pApConfigData c = wepConfig();
        std::strcpy(c.dataDlgAuthSecu.chWEPKey4, "0102030405");
        c.dataDlgAuthSecu.nKeyIndex = row.index;
        writeAndSet(c);
        EXPECT_EQ(machine.registry.stringValue(apDefault(), "WEPKeyUse"), row.stored);
        LONG marked = 0;
        for (const auto &r : driver.requests()) {
            if (r.oid != 0x0D81011D || r.bytesIn.size() < 8) continue;
            DWORD keyIndex = 0;
            std::memcpy(&keyIndex, r.bytesIn.data() + 4, 4);
            if (keyIndex & 0x80000000u) marked = static_cast<LONG>(keyIndex & 0xFF) + 1;
        }
        EXPECT_EQ(marked, row.marked);
        pApConfigData back{};
        back.dataDlgAuthSecu.nKeyIndex = 77;
        ASSERT_EQ(read(back), 1);
        EXPECT_EQ(back.dataDlgAuthSecu.nKeyIndex, row.readBack);
    }
}

}  // namespace
