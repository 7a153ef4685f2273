// The Native Wi-Fi manager on the simulated WLAN service: loading the WLAN
// API, binding to the adapter's interface, the interface queries, the radio,
// the capability test, and the driver statistics through the owner.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "nativewifi/profile_data.h"
#include "nativewifi/native_wifi_oid.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace {

using kvtest::NativeWiFiTest;

const char kSecondGuid[] = "{11111111-2222-3333-4444-555555555555}";
const char kSecondName[] = "Quenta 802.11n USB Adapter";

GUID guidOf(const std::string &text) {
    GUID g{};
    EXPECT_TRUE(sim::parseGuid(text, g)) << text;
    return g;
}

bool boundTo(const CNativeWiFiMgr &m, const std::string &guid) {
    return sim::sameGuid(m.Interface().InterfaceGuid, guidOf(guid));
}

TEST(GuidText, ParsesBracedTextAndRefusesOtherForms) {
    GUID g{};
    ASSERT_TRUE(sim::parseGuid("{6a1b3c2d-4E5F-4071-8293-A4B5C6D7E8F9}", g));
    EXPECT_EQ(g.Data1, 0x6A1B3C2Du);
    EXPECT_EQ(g.Data2, 0x4E5F);
    EXPECT_EQ(g.Data3, 0x4071);
    EXPECT_EQ(g.Data4[0], 0x82);
    EXPECT_EQ(g.Data4[7], 0xF9);
    EXPECT_EQ(sim::guidText(g), "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}");
    for (const char *bad : {"6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9", "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F}",
                            "{6A1B3C2D-4E5F-4071-8293A-4B5C6D7E8F9}", "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8FG}", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::parseGuid(bad, g));
    }
}

// ------------------------------------------------------------ loading

TEST_F(NativeWiFiTest, WlanApiComesFromTheSystemDirectoryOnly) {
    // A wlanapi.dll beside the program must not be taken for the system's.
    sim::Module &impostor = machine.modules.add(machine.programDirectory() + "wlanapi.dll");
    HMODULE h = LoadWlanApi();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(machine.modules.loadRequests().back(), "C:\\Windows\\System32\\wlanapi.dll");
    EXPECT_EQ(impostor.loads, 0);
    FreeLibrary(h);
}

TEST_F(NativeWiFiTest, WithoutWlanApiEveryOperationAnswers87) {
    machine.modules.find("C:\\Windows\\System32\\wlanapi.dll")->path = "C:\\Windows\\System32\\wlanapi.old";
    EXPECT_EQ(LoadWlanApi(), nullptr);
    // The owner creates no manager then; one made on a null module calls nothing.
    CNativeWiFiMgr m(nullptr, &ap, nullptr, gVar.pRegistryClient, 1);
    EXPECT_EQ(m.Init(adapter->deviceDescription.c_str(), 4), 87u);
    LONG a = 5, b = 5;
    EXPECT_EQ(m.IsInterfaceConnected(&a), 87u);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(m.GetSWRadioState(&a, &b), 87u);
    EXPECT_EQ(m.SetSWRadioState(1), 87u);
    EXPECT_EQ(m.Disconnect(), 87u);
    EXPECT_EQ(m.IsSupportAMode(&a), 50u);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(m.SupportsAdhocWpa2Psk(), 87u);
    EXPECT_TRUE(wlan->calls().empty());
}

// ------------------------------------------------------------ binding

TEST_F(NativeWiFiTest, BindsToTheInterfaceWhoseDescriptionIsTheAdapterName) {
    sim::Adapter second;
    second.netCfgInstanceId = kSecondGuid;
    second.deviceDescription = kSecondName;
    second.driverInstance = "0008";
    wlan->addInterface(sim::driver::addMakerAdapter(machine, second));

    makeManager();
    EXPECT_EQ(mgr->Init(kSecondName, 5), 0u);
    EXPECT_TRUE(boundTo(*mgr, kSecondGuid));
    EXPECT_EQ(mgr->ModelIndex(), 5);
    EXPECT_NE(mgr->OidRequests(), nullptr);
    EXPECT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), 0u);
    EXPECT_TRUE(boundTo(*mgr, adapter->netCfgInstanceId));
    // One client handle for the manager's whole life.
    EXPECT_EQ(wlan->callsOf("WlanOpenHandle").size(), 1u);
    EXPECT_EQ(wlan->openHandles(), 1u);
    mgr.reset();
    EXPECT_EQ(wlan->openHandles(), 0u);
}

TEST_F(NativeWiFiTest, NameMatchIsExactAndTheFirstOfTwoEqualDescriptionsWins) {
    wlan->addInterface(kSecondGuid, adapter->deviceDescription);
    makeManager();
    EXPECT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), 0u);
    EXPECT_TRUE(boundTo(*mgr, adapter->netCfgInstanceId));

    std::string lower = adapter->deviceDescription;
    for (auto &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string &name : {lower, adapter->deviceDescription + " ", adapter->deviceDescription.substr(1)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mgr->Init(name.c_str(), 4), 0u);
        EXPECT_TRUE(boundTo(*mgr, "{00000000-0000-0000-0000-000000000000}"));
    }
}

TEST_F(NativeWiFiTest, AnAdapterWithoutInterfaceIsNotServedByThePreviousOne) {
    bind();
    LONG connected = 0;
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    machine.debug.clear();
    // Selecting an adapter the service does not know: bound to nothing, so
    // the service's error comes back instead of the other adapter's state.
    EXPECT_EQ(mgr->Init("Another Adapter", 4), 0u);
    EXPECT_TRUE(boundTo(*mgr, "{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(mgr->SetSWRadioState(0), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_TRUE(iface().radioSets.empty());
    EXPECT_TRUE(machine.debug.contains("no WLAN interface named Another Adapter"));
}

TEST_F(NativeWiFiTest, DescriptionsAreComparedInTheAnsiCodePage) {
    const std::string ansi = "Quenta Wi\xE9 \x80 Adapter";  // e-acute and the euro sign in Windows-1252
    iface().description = u"Quenta Wi\u00E9 \u20AC Adapter";
    makeManager();
    EXPECT_EQ(mgr->Init(ansi.c_str(), 4), 0u);
    EXPECT_TRUE(boundTo(*mgr, adapter->netCfgInstanceId));
    // A description that fills its whole field has no terminator to stop at.
    iface().description = std::u16string(WLAN_MAX_NAME_LENGTH, u'A');
    EXPECT_EQ(mgr->Init(std::string(255, 'A').c_str(), 4), 0u);
    EXPECT_TRUE(boundTo(*mgr, adapter->netCfgInstanceId));
    // The service's own name of an adapter whose name holds bytes 0x80 to
    // 0x9F (the trade-mark sign is 0x99) comes back to the same bytes.
    const char kTradeMarked[] = "{5A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}";
    wlan->addInterface(kTradeMarked, "Quenta\x99 Wireless\x85 N");
    EXPECT_EQ(mgr->Init("Quenta\x99 Wireless\x85 N", 4), 0u);
    EXPECT_TRUE(boundTo(*mgr, kTradeMarked));
}

TEST_F(NativeWiFiTest, AFailedEnumerationIsInitsResult) {
    wlan->fail("WlanEnumInterfaces", ERROR_NOT_ENOUGH_MEMORY);
    makeManager();
    EXPECT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    wlan->clearFailures();
    wlan->running = false;
    makeManager();
    // No handle: the enumeration names none and says so.
    EXPECT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(wlan->openHandles(), 0u);
}

// A manager built on a wlanapi.dll that lacks one function: the operation
// that needs it answers 87 and reaches the service not at all.
TEST_F(NativeWiFiTest, AMissingFunctionAnswers87WithoutCallingAnything) {
    struct Row {
        const char *missing;
        const char *operation;
        DWORD (*run)(CNativeWiFiMgr &);
        DWORD expected;
    };
    const Row rows[] = {
        {"WlanQueryInterface", "IsInterfaceConnected",
         [](CNativeWiFiMgr &m) { LONG c; return m.IsInterfaceConnected(&c); }, 87},
        {"WlanQueryInterface", "GetSWRadioState", [](CNativeWiFiMgr &m) { LONG s, h; return m.GetSWRadioState(&s, &h); }, 87},
        {"WlanFreeMemory", "GetChannelNumber", [](CNativeWiFiMgr &m) { DWORD c; return m.GetChannelNumber(&c); }, 87},
        {"WlanSetInterface", "SetSWRadioState", [](CNativeWiFiMgr &m) { return m.SetSWRadioState(0); }, 87},
        {"WlanDisconnect", "Disconnect", [](CNativeWiFiMgr &m) { return m.Disconnect(); }, 87},
        {"WlanScan", "Scan", [](CNativeWiFiMgr &m) { return m.Scan(); }, 87},
        {"WlanGetInterfaceCapability", "GetSupportedPhyTypes",
         [](CNativeWiFiMgr &m) { DWORD t[kMaxPhyTypes], c; return m.GetSupportedPhyTypes(t, &c); }, 87},
        {"WlanGetInterfaceCapability", "IsSupportAMode", [](CNativeWiFiMgr &m) { LONG s; return m.IsSupportAMode(&s); }, 50},
        {"WlanQueryInterface", "SupportsAdhocWpa2Psk", [](CNativeWiFiMgr &m) { return m.SupportsAdhocWpa2Psk(); }, 87},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.missing) + " missing, " + row.operation);
        wlan = &sim::installWlanService(machine);
        wlan->removeExport(row.missing);
        makeManager();
        mgr->Init(adapter->deviceDescription.c_str(), 4);  // 87 itself without WlanFreeMemory
        size_t before = wlan->calls().size();
        EXPECT_EQ(row.run(*mgr), row.expected);
        EXPECT_EQ(wlan->calls().size(), before) << "the service was called";
    }
    wlan = &sim::installWlanService(machine);
    wlan->removeExport("WlanEnumInterfaces");
    makeManager();
    EXPECT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), 87u);
    EXPECT_TRUE(wlan->callsOf("WlanEnumInterfaces").empty());
}

// ------------------------------------------------------------ state and connection

TEST_F(NativeWiFiTest, InterfaceStateAndCurrentConnection) {
    bind();
    LONG connected = 7;
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(mgr->IsInterfaceStateReadable(), 1);

    // Not associated: the service refuses the connection facts and every
    // output stays as the caller left it.
    DOT11_SSID ssid;
    std::memset(&ssid, 0xAB, sizeof ssid);
    BYTE bssid[6];
    std::memset(bssid, 0xAB, sizeof bssid);
    LONG auth = -1, cipher = -1, bss = -1, mode = -1, oneX = -1;
    WCHAR name[8] = {u'x', 0};
    EXPECT_EQ(mgr->GetConnectionAttributes(&ssid, bssid, &auth, &cipher, &bss, &mode, name, 8, &oneX),
              static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(ssid.uSSIDLength, 0xABABABABu);
    EXPECT_EQ(auth, -1);
    EXPECT_EQ(name[0], u'x');
    DWORD channel = 99;
    EXPECT_EQ(mgr->GetChannelNumber(&channel), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(channel, 99u);
    EXPECT_EQ(mgr->GetCurrentSsid(&ssid), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(ssid.uSSIDLength, 0u) << "zeroed first";

    sim::WlanInterface &wi = iface();
    wi.connect("KorvaneLab", {0x00, 0x0C, 0x43, 0x12, 0x34, 0x56});
    wi.connection.profileName = u"KorvaneLabProfile";
    wi.connection.mode = wlan_connection_mode_temporary_profile;
    wi.connection.bssType = dot11_BSS_type_independent;
    wi.connection.oneXEnabled = TRUE;
    wi.connection.channel = 11;
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(mgr->GetConnectionAttributes(&ssid, bssid, &auth, &cipher, &bss, &mode, name, 8, &oneX), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(ssid.ucSSID), ssid.uSSIDLength), "KorvaneLab");
    EXPECT_EQ(bssid[0], 0x00);
    EXPECT_EQ(bssid[5], 0x56);
    EXPECT_EQ(auth, DOT11_AUTH_ALGO_RSNA_PSK);
    EXPECT_EQ(cipher, DOT11_CIPHER_ALGO_CCMP);
    EXPECT_EQ(bss, dot11_BSS_type_independent);
    EXPECT_EQ(mode, wlan_connection_mode_temporary_profile);
    EXPECT_EQ(oneX, 1);
    EXPECT_TRUE(std::u16string(name) == u"Korvane") << "cut to the capacity less one";
    EXPECT_EQ(mgr->GetChannelNumber(&channel), 0u);
    EXPECT_EQ(channel, 11u);
    BYTE current[6] = {};
    EXPECT_EQ(mgr->GetCurrentBssid(current), 0u);
    EXPECT_EQ(std::memcmp(current, wi.connection.bssid, 6), 0);

    EXPECT_EQ(mgr->Disconnect(), 0u);
    EXPECT_EQ(wi.disconnects, 1u);
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    EXPECT_EQ(connected, 0);
}

TEST_F(NativeWiFiTest, QueryFailuresStillFreeTheBlockAndReportTheError) {
    bind();
    wlan->failQuery(wlan_intf_opcode_interface_state, ERROR_ACCESS_DENIED);
    LONG connected = 1;
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(mgr->IsInterfaceStateReadable(), 0);
    // The fixture's teardown checks that no block was left behind.
}

TEST_F(NativeWiFiTest, StationGettersReadOneAttributeEach) {
    bind();
    // Not associated: the mapped getters still write their preset's code.
    LONG mode = -1, status = -1, infra = -1, bss = -1;
    EXPECT_EQ(mgr->GetAuthMode(&mode), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(mode, 0) << "802.11 open";
    EXPECT_EQ(mgr->GetEncryptionStatus(&status), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(status, 1) << "encryption disabled";
    EXPECT_EQ(mgr->IsInfrastructureConnection(&infra), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(infra, 1);

    iface().connect("Lab", {1, 2, 3, 4, 5, 6});
    iface().connection.phyType = dot11_phy_type_ht;
    iface().connection.phyIndex = 1;
    EXPECT_EQ(mgr->GetAuthMode(&mode), 0u);
    EXPECT_EQ(mode, 7) << "WPA2-PSK";
    EXPECT_EQ(mgr->GetEncryptionStatus(&status), 0u);
    EXPECT_EQ(status, 6) << "AES";
    LONG type = 0, index = 0;
    EXPECT_EQ(mgr->GetPhyTypeAndIndex(&type, &index), 0u);
    EXPECT_EQ(type, dot11_phy_type_ht);
    EXPECT_EQ(index, 1);
    iface().connection.bssType = dot11_BSS_type_independent;
    EXPECT_EQ(mgr->IsInfrastructureConnection(&infra), 0u);
    EXPECT_EQ(infra, 0);
    WCHAR name[WLAN_MAX_NAME_LENGTH];
    iface().connection.profileName = std::u16string(WLAN_MAX_NAME_LENGTH, u'p');
    EXPECT_EQ(mgr->GetProfileName(name), 0u);
    EXPECT_EQ(std::u16string(name).size(), static_cast<size_t>(WLAN_MAX_NAME_LENGTH - 1)) << "kept within its field";

    const struct {
        DOT11_BSS_TYPE type;
        LONG expected;
    } rows[] = {{dot11_BSS_type_infrastructure, 1}, {dot11_BSS_type_independent, 0}, {dot11_BSS_type_any, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        iface().bssType = row.type;
        EXPECT_EQ(mgr->GetBssType(&bss), 0u);
        EXPECT_EQ(bss, row.expected);
    }
}

// ------------------------------------------------------------ radio

TEST_F(NativeWiFiTest, SoftwareAndHardwareRadioFromThePhys) {
    using P = sim::WlanPhy;
    const auto on = dot11_radio_state_on, off = dot11_radio_state_off, unknown = dot11_radio_state_unknown;
    const struct {
        const char *name;
        std::vector<P> phys;
        LONG sw, hw;
    } rows[] = {
        {"one PHY on", {{dot11_phy_type_erp, on, on}}, 1, 1},
        {"one PHY software off", {{dot11_phy_type_erp, off, on}}, 0, 1},
        {"first off, second on", {{dot11_phy_type_erp, off, on}, {dot11_phy_type_ht, on, on}}, 1, 1},
        {"first on with hardware off decides", {{dot11_phy_type_erp, on, off}, {dot11_phy_type_ht, on, on}}, 0, 0},
        {"software unknown", {{dot11_phy_type_erp, unknown, on}}, 1, 0},
        {"all off", {{dot11_phy_type_erp, off, on}, {dot11_phy_type_ht, off, on}}, 0, 1},
        {"no PHY", {}, 0, 1},
    };
    bind();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        iface().phys = row.phys;
        LONG sw = 7, hw = 7;
        EXPECT_EQ(mgr->GetSWRadioState(&sw, &hw), 0u);
        EXPECT_EQ(sw, row.sw);
        EXPECT_EQ(hw, row.hw);
    }
    wlan->failQuery(wlan_intf_opcode_radio_state, ERROR_INVALID_STATE);
    LONG sw = 7, hw = 7;
    EXPECT_EQ(mgr->GetSWRadioState(&sw, &hw), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(sw, 0);
    EXPECT_EQ(hw, 1);
}

TEST_F(NativeWiFiTest, SwitchingTheRadioSetsEveryPhyOneEntryAtATime) {
    bind();
    sim::WlanInterface &wi = iface();
    wi.phys = {{dot11_phy_type_erp}, {dot11_phy_type_ht}};
    EXPECT_EQ(mgr->SetSWRadioState(0), 0u);
    ASSERT_EQ(wi.radioSets.size(), 2u);
    for (DWORD i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wi.radioSets[i].dwPhyIndex, i);
        EXPECT_EQ(wi.radioSets[i].dot11SoftwareRadioState, dot11_radio_state_off);
        EXPECT_EQ(wi.phys[i].software, dot11_radio_state_off);
    }
    for (const auto &call : wlan->callsOf("WlanSetInterface")) EXPECT_EQ(call.opcode, 4u);
    EXPECT_EQ(mgr->SetSWRadioState(5), 0u);
    EXPECT_EQ(wi.radioSets.back().dot11SoftwareRadioState, dot11_radio_state_on);
    LONG sw = 0, hw = 0;
    mgr->GetSWRadioState(&sw, &hw);
    EXPECT_EQ(sw, 1);

    // A set the service refuses fails the switch with the service's error,
    // and the other PHYs are still switched; a failed query sends none.
    wlan->fail("WlanSetInterface", ERROR_ACCESS_DENIED);
    size_t before = wlan->callsOf("WlanSetInterface").size();
    EXPECT_EQ(mgr->SetSWRadioState(0), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(wlan->callsOf("WlanSetInterface").size(), before + 2);
    wlan->clearFailures();
    wlan->failQuery(wlan_intf_opcode_radio_state, ERROR_INVALID_STATE);
    size_t sets = wi.radioSets.size();
    EXPECT_EQ(mgr->SetSWRadioState(0), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(wi.radioSets.size(), sets);
}

// With its radio switched off the interface is no longer connected, and a
// connection asked for meanwhile does not form the network.
TEST_F(NativeWiFiTest, WithTheRadioOffTheInterfaceIsNotConnected) {
    bind();
    sim::WlanInterface &wi = iface();
    wi.phys = {{dot11_phy_type_erp}};
    wi.connect("Lab", {1, 2, 3, 4, 5, 6});
    LONG connected = 0;
    ASSERT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    ASSERT_EQ(connected, 1);
    ASSERT_EQ(mgr->SetSWRadioState(0), 0u);
    wlan->waitForNotifications();
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    EXPECT_EQ(connected, 0);
    DOT11_SSID ssid{};
    EXPECT_EQ(mgr->GetCurrentSsid(&ssid), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(ssid.uSSIDLength, 0u);

    ProfileData profile{};
    profile.SSIDLength = 4;
    std::memcpy(profile.SSID, "home", 4);
    profile.CipherMode = 1;
    EXPECT_EQ(mgr->ApConnect(&profile), 1) << "the service takes the request";
    wlan->waitForNotifications();
    EXPECT_EQ(mgr->IsInterfaceConnected(&connected), 0u);
    EXPECT_EQ(connected, 0);
    EXPECT_NE(wi.state, wlan_interface_state_ad_hoc_network_formed);
}

// ------------------------------------------------------------ capabilities

TEST_F(NativeWiFiTest, FiveGigahertzSupportIsAnOfdmPhy) {
    const struct {
        const char *name;
        std::vector<DOT11_PHY_TYPE> types;
        LONG supports;
    } rows[] = {
        {"ERP and HT", {dot11_phy_type_hrdsss, dot11_phy_type_ht}, 0},
        {"OFDM among others", {dot11_phy_type_erp, dot11_phy_type_ofdm}, 1},
        {"none", {}, 0},
    };
    bind();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        iface().phys.clear();
        for (auto t : row.types) iface().phys.push_back({t});
        LONG supports = 7;
        EXPECT_EQ(mgr->IsSupportAMode(&supports), 0u);
        EXPECT_EQ(supports, row.supports);
    }
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> CNativeWiFiMgr::GetSupportedPhyTypes phyType = 4 , phyIndex = 1 \n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- CNativeWiFiMgr::IsSupportAMode(): bIsSupportAMode = 1\n"));

    wlan->fail("WlanGetInterfaceCapability", ERROR_NOT_SUPPORTED);
    LONG supports = 7;
    EXPECT_EQ(mgr->IsSupportAMode(&supports), 50u);
    EXPECT_EQ(supports, 0);
    DWORD types[kMaxPhyTypes], count = 99;
    EXPECT_EQ(mgr->GetSupportedPhyTypes(types, &count), 0u);
    EXPECT_EQ(count, 99u);
}

TEST_F(NativeWiFiTest, AdhocWpa2PskIsOfferedOnlyWithCcmp) {
    bind();
    EXPECT_EQ(mgr->SupportsAdhocWpa2Psk(), 1u);
    iface().adhocPairs = {{DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_TKIP}, {DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP}};
    EXPECT_EQ(mgr->SupportsAdhocWpa2Psk(), 0u);
}

// ------------------------------------------------------------ driver statistics

TEST_F(NativeWiFiTest, StatisticsCopyOnlyTheCountersTheDriverFills) {
    bind();
    sim::driver::Bytes answer(184);
    for (size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<BYTE>(i);
    drv->answerOid(kOidQueryStatistics, answer);
    NDIS_802_11_STATISTICS stats;
    std::memset(&stats, 0xEE, sizeof stats);
    ULONGLONG icv = 0;
    EXPECT_EQ(mgr->QueryStatistics(&stats, &icv), 1);
    const BYTE *out = reinterpret_cast<const BYTE *>(&stats);
    for (size_t i = 0; i < sizeof stats; ++i) {
        bool copied = (i >= 8 && i < 80) || (i >= 88 && i < 104);
        ASSERT_EQ(out[i], copied ? static_cast<BYTE>(i) : 0xEE) << "byte " << i;
    }
    ULONGLONG expected;
    std::memcpy(&expected, answer.data() + 176, 8);
    EXPECT_EQ(icv, expected);
    auto requests = drv->requestsFor(kOidQueryStatistics);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].outLength, 184u);

    drv->failOid(kOidQueryStatistics);
    std::memset(&stats, 0xEE, sizeof stats);
    icv = 5;
    EXPECT_EQ(mgr->QueryStatistics(&stats, &icv), 0);
    EXPECT_EQ(out[8], 0xEE);
    EXPECT_EQ(icv, 5u);
}

TEST_F(NativeWiFiTest, WepIcvErrorsNeedAnAssociation) {
    bind();
    LONG errors = 7;
    EXPECT_EQ(mgr->HasWepIcvErrors(&errors), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(errors, 0);
    iface().connect("Lab", {1, 2, 3, 4, 5, 6});
    iface().unicastCounters.ullWEPICVErrorCount = 3;
    EXPECT_EQ(mgr->HasWepIcvErrors(&errors), 0u);
    EXPECT_EQ(errors, 1);
}

// ------------------------------------------------------------ lifetime and helpers

TEST_F(NativeWiFiTest, CompanionLibrariesComeFromTheProgramDirectoryAndAreFreed) {
    sim::Module &cert = machine.modules.add(machine.programDirectory() + "QuCertMgr.dll");
    sim::Module &eap = machine.modules.add(machine.programDirectory() + "CiscoEapFast.dll");
    bind();
    EXPECT_NE(mgr->CertMgrModule(), nullptr);
    EXPECT_NE(mgr->EapFastModule(), nullptr);
    EXPECT_EQ(mgr->ApConnect(nullptr), 0);
    mgr.reset();
    EXPECT_EQ(cert.loads, 1);
    EXPECT_EQ(cert.refCount, 0);
    EXPECT_EQ(eap.refCount, 0);
    EXPECT_EQ(wlan->openHandles(), 0u);
}

TEST_F(NativeWiFiTest, HexTextShorterThanTheCountIsNotReadPastItsEnd) {
    BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    CNativeWiFiMgr::HexToBytes("a1B", out, 3);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[1], 0xB0);
    EXPECT_EQ(out[2], 0x00);
    EXPECT_EQ(out[3], 0xEE);
}

// One NDIS BSSID-list entry: SSID, BSSID, mode and DS frequency; its
// length field says declared bytes (the header alone when 0).
void putEntry(std::vector<BYTE> &list, const std::string &ssid, BYTE lastMacByte, ULONG mode, ULONG kHz,
              ULONG declared = 0) {
    const ULONG header = offsetof(NDIS_WLAN_BSSID_EX, IEs);
    NDIS_WLAN_BSSID_EX e{};
    e.Length = declared ? declared : header;
    e.MacAddress[5] = lastMacByte;
    e.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(e.Ssid.Ssid, ssid.data(), ssid.size());
    e.InfrastructureMode = static_cast<NDIS_802_11_NETWORK_INFRASTRUCTURE>(mode);
    e.Configuration.DSConfig = kHz;
    const BYTE *p = reinterpret_cast<const BYTE *>(&e);
    list.insert(list.end(), p, p + header);
    if (e.Length > header && e.Length < 4096) list.resize(list.size() + e.Length - header);
    ULONG count;
    std::memcpy(&count, list.data(), 4);
    ++count;
    std::memcpy(list.data(), &count, 4);
}

TEST_F(NativeWiFiTest, AdhocLookupAndFrequenciesReadTheBssidListWithinItsEntries) {
    bind();
    std::vector<BYTE> list(4, 0);
    putEntry(list, "LabNetwork", 1, Ndis802_11IBSS, 2412000, 130);
    putEntry(list, "Lab", 2, Ndis802_11Infrastructure, 2437000);
    putEntry(list, "Other", 1, Ndis802_11IBSS, 5180000);
    std::memcpy(mgr->BssidListBuffer(), list.data(), list.size());

    DOT11_SSID lab{3, {'L', 'a', 'b'}};
    EXPECT_EQ(mgr->FindAdhocNetwork(lab), 0) << "only an infrastructure network is called Lab; LabNetwork is another";
    DOT11_SSID other{5, {'O', 't', 'h', 'e', 'r'}};
    EXPECT_EQ(mgr->FindAdhocNetwork(other), 1);
    std::vector<DWORD> freqs{1, 2, 3};
    BYTE mac[6] = {0, 0, 0, 0, 0, 1};
    mgr->CollectBssidFrequencies(freqs, mac);
    EXPECT_EQ(freqs, (std::vector<DWORD>{2412000, 5180000}));

    // A damaged length ends the walk: nothing beyond it is read.
    std::vector<BYTE> damaged(4, 0);
    putEntry(damaged, "Other", 1, Ndis802_11IBSS, 2412000, 0xFFFFFF00);
    std::memcpy(mgr->BssidListBuffer(), damaged.data(), damaged.size());
    EXPECT_EQ(mgr->FindAdhocNetwork(other), 0);
}

}  // namespace
