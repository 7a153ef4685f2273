// The Vista access point through the exports on Windows 7: the object that
// KOVA_Initial creates and how it binds to the WLAN service, which proxy
// identifier and length each operation sends, and the hosted network's
// settings and setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "ap_fixture.h"
#include "wlan_service.h"

using kvtest::call;
using kvtest::KorvaneLibrary;
using kvtest::recordOf;
using sim::driver::Bytes;
using sim::driver::le32;

namespace {

constexpr DWORD kVistaFirmwareProbe = 0xFF0C0005;
const char kSharedAccessKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters";

class VistaAccessPointTest : public kvtest::AccessPointTest {
public:
    VistaAccessPointTest() {
        machine.setWindows(6, 1, 7601);
        machine.files.write(machine.programDirectory() + "HWID.ini",
                            "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
        wlan = &sim::installWlanService(machine);
    }

    // The driver's requests other than the probe guards'.
    std::vector<sim::driver::Request> sent() const {
        std::vector<sim::driver::Request> out;
        for (const auto &r : driver.requests())
            if (r.oid != kVistaFirmwareProbe && r.oid != kvtest::kFirmwareVersionProbe) out.push_back(r);
        return out;
    }

    sim::WlanService *wlan = nullptr;
};

// ---- the object

TEST_F(VistaAccessPointTest, InitialCreatesTheVistaObjectWhichBindsThroughTheWlanService) {
    load();
    ASSERT_EQ(initial(), 1);
    EXPECT_TRUE(machine.debug.contains("SoftAP_Vista::SoftAP_Vista()"));
    EXPECT_TRUE(machine.debug.contains("Load WlanApi.dll successfully"));
    EXPECT_EQ(select(recordOf(adapter)), 1);
    EXPECT_EQ(wlan->openHandles(), 1u);
    EXPECT_EQ(wlan->callsOf("WlanEnumInterfaces").size(), 1u);
    deInitial();
    EXPECT_EQ(wlan->openHandles(), 0u) << "the manager closes its handle with the object";
}

TEST_F(VistaAccessPointTest, AdapterSelectIsMinusTwoWhenNativeWiFiCannotBind) {
    const struct {
        const char *name;
        std::function<void(VistaAccessPointTest &)> arrange;
    } rows[] = {
        {"service stopped", [](VistaAccessPointTest &t) { t.wlan->running = false; }},
        {"interfaces cannot be listed",
         [](VistaAccessPointTest &t) { t.wlan->fail("WlanEnumInterfaces", ERROR_NOT_ENOUGH_MEMORY); }},
        {"no wlanapi.dll in the system directory",
         [](VistaAccessPointTest &t) { t.wlan->module->path = "C:\\Elsewhere\\wlanapi.dll"; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        wlan->running = true;
        wlan->clearFailures();
        row.arrange(*this);
        load();
        ASSERT_EQ(initial(), 1);
        EXPECT_EQ(select(recordOf(adapter)), -2);
        deInitial();
        lib.reset();
    }
}

// A driver that does not answer the probe is not taken over. The manager
// still binds by the record's name; the selection answers 1 only when the
// object keeps an adapter (the one it had), never while it holds none.
TEST_F(VistaAccessPointTest, AdapterSelectWithADriverThatDoesNotAnswerTheProbe) {
    load();
    ASSERT_EQ(initial(), 1);
    driver.failOid(kVistaFirmwareProbe);
    EXPECT_EQ(select(recordOf(adapter)), -2) << "no adapter held";
    EXPECT_EQ(wlan->openHandles(), 1u) << "the manager is bound all the same";
    EXPECT_TRUE(machine.debug.contains("the access point took no adapter record, none selected"));
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 1), 0);
    const std::string classRoot = adapter.classKey().substr(0, adapter.classKey().rfind('\\'));
    EXPECT_FALSE(machine.registry.value(classRoot, "OpMode").has_value()) << "nothing in the class key itself";

    driver.clearScript();
    ASSERT_EQ(select(recordOf(adapter)), 1);
    driver.failOid(kVistaFirmwareProbe);
    EXPECT_EQ(select(recordOf(adapter)), 1) << "the adapter it holds stays selected";
}

// Another adapter whose driver does not answer the probe is not taken over:
// the object still holds the one selected before, so the selection does not
// answer 1, and nothing meant for the new selection reaches the old
// adapter's device or driver key.
TEST_F(VistaAccessPointTest, ASelectionTheObjectDidNotTakeLeavesThePreviousAdapterAlone) {
    sim::Adapter second;
    second.netCfgInstanceId = "{11111111-2222-3333-4444-555555555555}";
    second.driverInstance = "0011";
    sim::Adapter &other = sim::driver::addMakerAdapter(machine, second);
    sim::driver::driverOf(other).failOid(kVistaFirmwareProbe);
    load();
    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(recordOf(adapter)), 1);
    ASSERT_FALSE(machine.registry.value(adapter.classKey(), "OpMode").has_value());

    EXPECT_EQ(select(recordOf(other)), -2);
    driver.clearRequests();
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 1), 0);
    EXPECT_FALSE(machine.registry.value(adapter.classKey(), "OpMode").has_value()) << "the old adapter's key";
    EXPECT_FALSE(machine.registry.value(other.classKey(), "OpMode").has_value());
    EXPECT_TRUE(sent().empty()) << "no request to the old adapter's device";
    EXPECT_TRUE(machine.debug.contains("the access point holds no adapter"));

    ASSERT_EQ(select(recordOf(adapter)), 1);
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 1), 1);
}

// ---- the proxy requests

struct RequestRow {
    const char *name;
    std::function<void(KorvaneLibrary &)> run;
    DWORD oid;
    DWORD length;
};

template <size_t N> void queryInto(KorvaneLibrary &lib, const char *name) {
    BYTE buffer[N] = {};
    call<LONG(LPVOID)>(lib, name, buffer);
}

const ImmeBARecord kImmeBA = {0x11111111, 0x22222222, 0x33333333, 0x4444};
const BACapRecord kBACap = {0x55555555, 0x66666666};

TEST_F(VistaAccessPointTest, EveryVistaOperationSendsItsProxyIdentifierAndLength) {
    const RequestRow rows[] = {
        {"QueryOPMode", [](KorvaneLibrary &l) { call<LONG()>(l, "KOVA_QueryOPMode"); }, 0xFF0C001A, 4},
        {"SetOPMode", [](KorvaneLibrary &l) { call<LONG(LONG)>(l, "KOVA_SetOPMode", 1); }, 0xFF8C001A, 4},
        {"ResetStatisticsCounter", [](KorvaneLibrary &l) { call<LONG()>(l, "KOVA_ResetStatisticsCounter"); },
         0xFF8C000C, 4},
        {"QueryMacTableNOT_11N", [](KorvaneLibrary &l) { queryInto<324>(l, "KOVA_QueryMacTableNOT_11N"); },
         0xFF0C0029, 260},
        {"QueryMacTable", [](KorvaneLibrary &l) { queryInto<324>(l, "KOVA_QueryMacTable"); }, 0xFF0C0029, 324},
        {"Set80211ACL",
         [](KorvaneLibrary &l) {
             BYTE list[264] = {};
             call<void(LPVOID)>(l, "KOVA_Set80211ACL", list);
         },
         0xFF8C0046, 264},
        {"Query80211CONFIGURATION", [](KorvaneLibrary &l) { queryInto<32>(l, "KOVA_Query80211CONFIGURATION"); },
         0xFF0C003B, 32},
        {"QuerySTAConfig", [](KorvaneLibrary &l) { queryInto<32>(l, "KOVA_QuerySTAConfig"); }, 0xFF710111, 32},
        {"QuerySignalStrength", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_QuerySignalStrength"); }, 0xFF0C000F, 4},
        {"QueryEventTable", [](KorvaneLibrary &l) { queryInto<168>(l, "KOVA_QueryEventTable"); }, 0xFF0C0043, 168},
        {"QueryAIRONETIP", [](KorvaneLibrary &l) { queryInto<1>(l, "KOVA_QueryAIRONETIP"); }, 0xFF71011F, 1},
        {"QueryHWReg", [](KorvaneLibrary &l) { queryInto<12>(l, "KOVA_QueryHWReg"); }, 0xFF0C0008, 12},
        {"SetHWReg", [](KorvaneLibrary &l) { queryInto<12>(l, "KOVA_SetHWReg"); }, 0xFF8C0008, 12},
        {"QueryRxAgcVgcTuning", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_QueryRxAgcVgcTuning"); }, 0xFF0C003E, 4},
        {"SetRxAgcVgcTuning", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_SetRxAgcVgcTuning"); }, 0xFF8C003E, 4},
        {"SetGENMICERROR", [](KorvaneLibrary &l) { call<LONG()>(l, "KOVA_SetGENMICERROR"); }, 0xFF8C0047, 0},
        {"SetIMMEBA", [](KorvaneLibrary &l) { call<LONG(ImmeBARecord)>(l, "KOVA_SetIMMEBA", kImmeBA); }, 0xFF8C0025,
         14},
        {"QueryBACap", [](KorvaneLibrary &l) { queryInto<8>(l, "KOVA_QueryBACap"); }, 0xFF0C0026, 8},
        {"SetBACap", [](KorvaneLibrary &l) { call<LONG(BACapRecord)>(l, "KOVA_SetBACap", kBACap); }, 0xFF8C0026, 8},
        {"QueryBATable", [](KorvaneLibrary &l) { queryInto<3076>(l, "KOVA_QueryBATable"); }, 0xFF0C0025, 3076},
        {"CheckAllowBW40ForBand", [](KorvaneLibrary &l) { queryInto<4>(l, "KOVA_CheckAllowBW40ForBand"); },
         0xFF710165, 4},
    };
    bringUp();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearRequests();
        row.run(*lib);
        auto requests = sent();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].oid, row.oid);
        EXPECT_EQ(requests[0].outLength, row.length);
    }
}

TEST_F(VistaAccessPointTest, OperationModeIsReadAndStored) {
    bringUp();
    driver.failOid(0xFF0C001A);
    EXPECT_EQ(call<LONG()>(*lib, "KOVA_QueryOPMode"), 0) << "a failed query leaves the preset 0";
    driver.clearScript();

    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_SetOPMode", 2), 1);
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "OpMode").value_or("?"), "2");
    EXPECT_EQ(sent().back().oid, 0xFF8C001Au);
    EXPECT_EQ(sent().back().bytesIn, le32(2));
}

TEST_F(VistaAccessPointTest, FortyMegahertzBandsFromTheEeprom) {
    bringUp();
    const struct {
        const char *name;
        DWORD driverValue;
        bool fails;
        LONG result;
        DWORD flags;
    } rows[] = {{"none", 0, false, 1, 0xF0}, {"second band", 2, false, 1, 0xF2}, {"above 3", 7, false, 1, 0xF3},
                {"query fails", 2, true, 0, 0xF0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearScript();
        if (row.fails) driver.failOid(0xFF710165);
        else driver.answerOid(0xFF710165, le32(row.driverValue));
        DWORD flags = 0xF0;
        EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_CheckAllowBW40ForBand", &flags), row.result);
        EXPECT_EQ(flags, row.flags);
    }
}

TEST_F(VistaAccessPointTest, FiveGigahertzFromThePhyTypesAndTheCapabilityValue) {
    const DWORD kMissing = 0xFFFFFFFF;
    const struct {
        const char *name;
        DOT11_PHY_TYPE phy;
        bool capabilityFails;
        DWORD countryWirelessMode;
        LONG expected;
    } rows[] = {
        {"OFDM, no capability value", dot11_phy_type_ofdm, false, kMissing, 1},
        {"OFDM, capability 0x1FFFFFFF", dot11_phy_type_ofdm, false, 0x1FFFFFFF, 1},
        {"OFDM, capability 0x20000000", dot11_phy_type_ofdm, false, 0x20000000, 0},
        {"only 2.4 GHz types", dot11_phy_type_erp, false, kMissing, 0},
        {"capability query fails", dot11_phy_type_ofdm, true, kMissing, 0},
    };
    bringUp();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        wlan->clearFailures();
        wlan->interfaces().front().phys = {{dot11_phy_type_hrdsss}, {row.phy}};
        if (row.capabilityFails) wlan->fail("WlanGetInterfaceCapability", ERROR_NOT_SUPPORTED);
        if (row.countryWirelessMode == kMissing) {
            if (auto key = machine.registry.find(driverKey())) key->eraseValue("CountryWirelessMode");
        } else {
            machine.registry.setDword(driverKey(), "CountryWirelessMode", row.countryWirelessMode);
        }
        EXPECT_EQ(call<LONG()>(*lib, "KOVA_Is80211ASupport"), row.expected);
    }
}

// ---- the hosted network

ExtAPConfigData hostedRecord(const std::string &ssid, const std::string &key, LONG channel = 6, DWORD clients = 8) {
    ExtAPConfigData c{};
    c.dwSSIDLength = static_cast<DWORD>(ssid.size());
    std::memcpy(c.SSID, ssid.data(), ssid.size());
    c.nChannel = channel;
    std::memcpy(c.Key, key.data(), key.size());
    c.dwKeyLength = static_cast<DWORD>(key.size());
    c.dwMaxNumOfClient = clients;
    return c;
}

LONG readExtAP(KorvaneLibrary &lib, ExtAPConfigData *out) {
    return call<LONG(ExtAPConfigData *)>(lib, "KOVA_ReadExtAPConfig", out);
}
LONG writeExtAP(KorvaneLibrary &lib, const ExtAPConfigData &c) {
    return call<LONG(ExtAPConfigData)>(lib, "KOVA_WriteExtAPConfig", c);
}
LONG setupHosted(KorvaneLibrary &lib, const ExtAPConfigData &c) {
    return call<LONG(ExtAPConfigData)>(lib, "KOVA_HostedNetworkSetup", c);
}

TEST_F(VistaAccessPointTest, HostedSettingsRoundTripWithTheKeyScrambled) {
    bringUp();
    ExtAPConfigData written = hostedRecord("Lab", "correct horse battery", 11, 5);
    EXPECT_EQ(writeExtAP(*lib, written), 1);
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPSSID").value_or("?"), "Lab");
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPChannel").value_or("?"), "11");
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPMaxNumOfClient").value_or("?"), "5");
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPPskLen").value_or("?"), "21");
    std::string stored = machine.registry.stringValue(driverKey(), "ExtAPPsk").value_or("");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("horse"), std::string::npos) << "the key is never stored in clear";
    EXPECT_FALSE(machine.debug.contains("horse"));

    ExtAPConfigData read;
    std::memset(&read, 0xAB, sizeof read);
    EXPECT_EQ(readExtAP(*lib, &read), 1);
    EXPECT_EQ(read.dwSSIDLength, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(read.SSID), 3), "Lab");
    EXPECT_EQ(read.nChannel, 11);
    EXPECT_EQ(read.dwMaxNumOfClient, 5u);
    EXPECT_EQ(read.dwKeyLength, 21u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(read.Key)), "correct horse battery");
    const ExtAPConfigData zero{};
    EXPECT_EQ(std::memcmp(&read.VMPortNetInfo, &zero.VMPortNetInfo, sizeof zero.VMPortNetInfo), 0)
        << "no virtual miniport: its configuration stays zero";
}

TEST_F(VistaAccessPointTest, HostedRecordIsStoredWholeWithTheKeyInTheFormTheSettingAsks) {
    const std::string passphrase = "correct horse battery";
    for (bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled ? "EncryptedPassword=1" : "EncryptedPassword=0");
        kvtest::writeSettings(machine, scrambled ? "DebugMode=3\r\nEncryptedPassword=1\r\n"
                                                 : "DebugMode=3\r\nEncryptedPassword=0\r\n");
        for (const char *name : {"ExtAPSSID", "ExtAPChannel", "ExtAPMaxNumOfClient", "ExtAPPskLen", "ExtAPPsk"})
            if (auto key = machine.registry.find(driverKey())) key->eraseValue(name);
        bringUp();
        EXPECT_EQ(writeExtAP(*lib, hostedRecord("Lab", passphrase, 11, 5)), 1);
        EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPSSID").value_or("?"), "Lab");
        EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPChannel").value_or("?"), "11");
        EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPMaxNumOfClient").value_or("?"), "5");
        EXPECT_EQ(machine.registry.stringValue(driverKey(), "ExtAPPskLen").value_or("?"), "21");
        std::string stored = machine.registry.stringValue(driverKey(), "ExtAPPsk").value_or("?");
        if (scrambled) {
            EXPECT_EQ(stored.size(), 2 * passphrase.size() + 6);
            EXPECT_EQ(stored.rfind("QU", 0), 0u);
        } else {
            EXPECT_EQ(stored, passphrase) << "plain, as the setting asks";
        }
        EXPECT_FALSE(machine.debug.contains("horse"));
        ExtAPConfigData read{};
        ASSERT_EQ(readExtAP(*lib, &read), 1);
        EXPECT_EQ(read.dwKeyLength, 21u);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(read.Key)), passphrase);
        deInitial();
        lib.reset();
    }
}

TEST_F(VistaAccessPointTest, SixtyFourCharactersThatAreNotHexDigitsAreRefusedBeforeAnythingIsSet) {
    kvtest::writeSettings(machine, "DebugMode=1\r\n");
    bringUp();
    machine.registry.setString(kSharedAccessKey, "StandaloneDhcpAddress", "192.168.173.1");
    const std::string hex(64, 'a');
    const struct {
        const char *name;
        std::string key;
    } rows[] = {
        {"a non-digit at the end", hex.substr(0, 63) + "g"},
        {"a space in the middle", hex.substr(0, 30) + " " + hex.substr(31)},
        {"63 characters and a zero byte", hex.substr(0, 63) + std::string(1, '\0')},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.debug.clear();
        ExtAPConfigData record = hostedRecord("Lab", row.key);
        ASSERT_EQ(record.dwKeyLength, 64u);
        EXPECT_EQ(writeExtAP(*lib, record), 0);
        EXPECT_EQ(setupHosted(*lib, record), 0);
        EXPECT_TRUE(machine.debug.contains("ExtAPPsk of 64 characters is not 64 hexadecimal digits"));
        EXPECT_FALSE(machine.debug.contains(row.key.substr(0, 20))) << "the key never enters the log";
    }
    EXPECT_FALSE(machine.registry.value(driverKey(), "ExtAPSSID"));
    EXPECT_FALSE(machine.registry.value(driverKey(), "ExtAPPsk"));
    EXPECT_EQ(machine.registry.stringValue(kSharedAccessKey, "StandaloneDhcpAddress").value_or("?"), "192.168.173.1");
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkSetProperty").empty());
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkSetSecondaryKey").empty());
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkStartUsing").empty());
    EXPECT_TRUE(sent().empty()) << "no channel request";

    // Upper- and lower-case digits are both a key.
    EXPECT_EQ(writeExtAP(*lib, hostedRecord("Lab", std::string(32, 'A') + std::string(32, 'f'))), 1);
}

TEST_F(VistaAccessPointTest, HostedRecordsThatDoNotFitTheirFieldsAreRefused) {
    bringUp();
    ExtAPConfigData longSsid = hostedRecord("Lab", "password1");
    longSsid.dwSSIDLength = 33;
    ExtAPConfigData longKey = hostedRecord("Lab", "password1");
    longKey.dwKeyLength = 65;
    for (const ExtAPConfigData *c : {&longSsid, &longKey}) {
        SCOPED_TRACE(c == &longSsid ? "SSID" : "key");
        EXPECT_EQ(writeExtAP(*lib, *c), 0);
        EXPECT_EQ(setupHosted(*lib, *c), 0);
    }
    EXPECT_FALSE(machine.registry.value(driverKey(), "ExtAPSSID"));
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkSetProperty").empty());
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkStartUsing").empty());
}

TEST_F(VistaAccessPointTest, ReadingStoredHostedValues) {
    bringUp();
    const std::string key = driverKey();
    // No channel: the read fails as a whole, and the record is cleared.
    ExtAPConfigData read;
    std::memset(&read, 0xAB, sizeof read);
    EXPECT_EQ(readExtAP(*lib, &read), -5);
    const ExtAPConfigData zero{};
    EXPECT_EQ(std::memcmp(&read, &zero, sizeof read), 0);

    machine.registry.setString(key, "ExtAPChannel", "1", false);
    machine.registry.setString(key, "ExtAPSSID", std::string(40, 'S'), false);
    machine.registry.setString(key, "ExtAPPskLen", "100", false);
    machine.registry.setString(key, "ExtAPPsk", std::string(80, 'k'), false);  // stored in clear before scrambling
    ASSERT_EQ(readExtAP(*lib, &read), 1);
    EXPECT_EQ(read.dwMaxNumOfClient, 20u) << "default client limit";
    EXPECT_EQ(read.dwSSIDLength, 32u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(read.SSID), 32), std::string(32, 'S'));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(read.Key), 64), std::string(64, 'k')) << "at most 64 key bytes";
    EXPECT_EQ(read.dwKeyLength, 64u) << "a length past the field reads as the key bytes found";
    EXPECT_EQ(read.VMPortNetInfo.bDHCPEnable, 0);

    // What was read is written back unchanged and reads the same again;
    // a stored length past a shorter key reads as that key's bytes.
    machine.registry.setString(key, "ExtAPPsk", std::string(40, 'k'), false);
    ASSERT_EQ(readExtAP(*lib, &read), 1);
    EXPECT_EQ(read.dwKeyLength, 40u);
    std::string digits;
    for (int i = 0; i < 5; ++i) digits += "0123456789abcdef";
    machine.registry.setString(key, "ExtAPPsk", digits, false);  // 80 digits
    ASSERT_EQ(readExtAP(*lib, &read), 1);
    ASSERT_EQ(read.dwKeyLength, 64u);
    EXPECT_EQ(writeExtAP(*lib, read), 1);
    EXPECT_EQ(machine.registry.stringValue(key, "ExtAPPskLen").value_or("?"), "64");
    ExtAPConfigData again;
    ASSERT_EQ(readExtAP(*lib, &again), 1);
    EXPECT_EQ(std::memcmp(&again, &read, sizeof read), 0);
}

TEST_F(VistaAccessPointTest, HostedNetworkSetupConfiguresAndStartsTheNetwork) {
    bringUp();
    machine.registry.setString(kSharedAccessKey, "StandaloneDhcpAddress", "192.168.173.1");
    std::string passphrase(63, 'p');
    EXPECT_EQ(setupHosted(*lib, hostedRecord("Lab", passphrase, 9, 7)), 1);
    const sim::WlanHostedNetwork &h = wlan->hosted;
    EXPECT_EQ(h.state, wlan_hosted_network_active);
    EXPECT_EQ(h.ssidText(), "Lab");
    EXPECT_EQ(h.maxPeers, 7u);
    EXPECT_TRUE(h.keyIsPassphrase);
    EXPECT_TRUE(h.keyPersistent);
    ASSERT_EQ(h.key.size(), 64u) << "63 characters and the terminator";
    EXPECT_EQ(std::string(h.key.begin(), h.key.end() - 1), passphrase);
    EXPECT_EQ(machine.registry.stringValue(kSharedAccessKey, "StandaloneDhcpAddress").value_or("?"), "");
    auto requests = sent();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().oid, 0xFF8C0006u) << "the hosted network's channel";
    EXPECT_EQ(requests.back().bytesIn, le32(9));
    EXPECT_FALSE(machine.debug.contains(passphrase));
}

TEST_F(VistaAccessPointTest, SixtyFourHexDigitsAreSentAsA32ByteKey) {
    bringUp();
    std::string hex;
    for (int i = 0; i < 32; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", i * 7 + 1);
        hex += pair;
    }
    EXPECT_EQ(setupHosted(*lib, hostedRecord("Lab", hex)), 1);
    const sim::WlanHostedNetwork &h = wlan->hosted;
    EXPECT_FALSE(h.keyIsPassphrase);
    ASSERT_EQ(h.key.size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(h.key[i], static_cast<BYTE>(i * 7 + 1)) << i;
}

TEST_F(VistaAccessPointTest, TheHostedNetworkEndsWhenTheLibraryClosesItsHandle) {
    bringUp();
    // A record without a key starts as well: the service keeps a key of its
    // own and refuses only the empty passphrase.
    ASSERT_EQ(setupHosted(*lib, hostedRecord("Open", "")), 1);
    EXPECT_EQ(wlan->callsOf("WlanHostedNetworkSetSecondaryKey").at(0).result, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(wlan->hosted.ssidText(), "Open");
    ASSERT_EQ(setupHosted(*lib, hostedRecord("Lab", "password1")), 1);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_active);
    EXPECT_EQ(wlan->hosted.users.size(), 2u) << "two starts of one handle, neither stopped";
    deInitial();
    EXPECT_EQ(wlan->openHandles(), 0u);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_idle) << "the network this handle started stops with it";
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkStopUsing").empty());
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkForceStop").empty());
}

TEST_F(VistaAccessPointTest, TheServiceReportsRadioChangesToTheCallersWindow) {
    HWND window = machine.windows.create();
    load();
    ASSERT_EQ((call<LONG(LPCSTR, HWND)>(*lib, "KOVA_Initial", KORVANE_CALLER_TAG, window)), 1);
    ASSERT_EQ(select(recordOf(adapter)), 1);
    sim::WlanInterface &wi = wlan->interfaces().front();
    wi.phys = {{dot11_phy_type_erp}, {dot11_phy_type_ht}};

    // Another program (the system's own radio switch) turns the radio off
    // and on again; the library learns it from the service alone.
    HANDLE other = nullptr;
    DWORD version = 0;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &other), 0u);
    auto setRadio = [&](DWORD phy, DOT11_RADIO_STATE state) {
        WLAN_PHY_RADIO_STATE entry{phy, state, dot11_radio_state_on};
        return WlanSetInterface(other, &wi.guid, wlan_intf_opcode_radio_state, sizeof entry, &entry, nullptr);
    };
    ASSERT_EQ(setRadio(0, dot11_radio_state_off), 0u);
    ASSERT_EQ(setRadio(1, dot11_radio_state_off), 0u);
    ASSERT_EQ(setRadio(0, dot11_radio_state_on), 0u);
    wlan->associate(wi, "Lab", {1, 2, 3, 4, 5, 6});
    wlan->waitForNotifications();
    auto posted = machine.windows.posted(window);
    ASSERT_EQ(posted.size(), 3u) << "one message per radio change; a connection is only logged";
    const UINT expected[] = {WM_USER + 3, WM_USER + 3, WM_USER + 2};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(posted[i].message, expected[i]);
        EXPECT_EQ(posted[i].thread, wlan->serviceThread()) << "posted from the service's thread";
    }
    EXPECT_TRUE(machine.debug.contains("NativeWiFi callback : wlan_notification_acm_connection_complete"));
    EXPECT_TRUE(machine.debug.contains("NativeWiFi callback : SSID is Lab\n"));

    // After KOVA_DeInitial nothing reaches the window any more.
    deInitial();
    ASSERT_EQ(setRadio(0, dot11_radio_state_off), 0u);
    wlan->waitForNotifications();
    EXPECT_EQ(machine.windows.posted(window).size(), 3u);
    WlanCloseHandle(other, nullptr);
}

TEST_F(VistaAccessPointTest, OnlyTheStartDecidesTheSetupResult) {
    bringUp();
    // A refused key leaves the key the service kept from before.
    wlan->hosted.key = {'o', 'l', 'd', 'k', 'e', 'y', '1', '2', 0};
    wlan->fail("WlanHostedNetworkSetSecondaryKey", ERROR_BAD_CONFIGURATION);
    driver.failOid(0xFF8C0006);
    EXPECT_EQ(setupHosted(*lib, hostedRecord("Lab", "password1")), 1);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_active);

    wlan->clearFailures();
    wlan->fail("WlanHostedNetworkStartUsing", ERROR_SERVICE_DISABLED);
    EXPECT_EQ(setupHosted(*lib, hostedRecord("Lab", "password1")), 0);

    wlan->clearFailures();
    wlan->removeExport("WlanHostedNetworkStartUsing");
    // The functions are looked up when the manager first binds.
    deInitial();
    lib.reset();
    bringUp();
    EXPECT_EQ(setupHosted(*lib, hostedRecord("Lab", "password1")), 0) << "no start function";
}

}  // namespace

namespace {

// ---- the Windows profiles of the access point's interface

TEST_F(VistaAccessPointTest, WindowsProfilesOfTheInterface) {
    load();
    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(recordOf(adapter)), 1);
    GUID guid{};
    ASSERT_TRUE(sim::parseGuid(adapter.netCfgInstanceId, guid));
    wlan->profiles.add(guid, u"Old", sim::WlanProfiles::sampleDocument(u"Old"));

    // The access point's profile replaces every profile of the interface.
    call<void(LPCSTR, LONG)>(*lib, "KOVA_SetVistaWindowsProfile", "Lab", 3);
    EXPECT_EQ(wlan->profiles.names(guid), (std::vector<std::u16string>{u"Lab"}));
    // Another program adds one once the service has formed the network.
    wlan->waitForNotifications();
    wlan->profiles.add(guid, u"Home", sim::WlanProfiles::sampleDocument(u"Home"));

    // Only the profiles the library tagged go with this one.
    EXPECT_EQ(call<LONG()>(*lib, "KOVA_WlanDeleteAllQuentaWindowsProfiles"), 1);
    EXPECT_EQ(wlan->profiles.names(guid), (std::vector<std::u16string>{u"Home"}));

    // And every profile of the interface with this one.
    EXPECT_EQ(call<LONG()>(*lib, "KOVA_DeleteVistaWindowsProfile"), 1);
    EXPECT_TRUE(wlan->profiles.names(guid).empty());
}

}  // namespace
