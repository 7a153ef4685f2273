// Connecting with a profile record: the stored, tagged profile, the EAP
// user credentials of an 802.1X profile, the connection request of each
// mode, and a wlanapi.dll without WlanConnect.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "nativewifi/profile_api.h"
#include "nativewifi/profile_data.h"
#include "nativewifi/wlan_connect.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace {

using kvtest::NativeWiFiTest;
using Names = std::vector<std::u16string>;

class WlanConnectTest : public NativeWiFiTest {
protected:
    void SetUp() override {
        NativeWiFiTest::SetUp();
        bind();
        connection = mgr->Connection();
        ASSERT_NE(connection, nullptr);
        guid = iface().guid;
    }
    static ProfileData record(const std::string &ssid, LONG networkType) {
        ProfileData p{};
        p.SSIDLength = static_cast<ULONG>(ssid.size());
        std::memcpy(p.SSID, ssid.data(), ssid.size());
        p.NetworkType = networkType;
        p.AuthMode = 0;
        p.CipherMode = 1;
        return p;
    }
    static ProfileData peapRecord(LONG smartCard) {
        ProfileData p = record("Corp", 1);
        p.AuthMode = 6;
        p.CipherMode = 6;
        p.Use8021X = 1;
        p.AuthenProtocol = 0;
        p.TunnelProtocol = 26;
        p.UseSmartCard = smartCard;
        std::strcpy(p.ID, "jo");
        std::strcpy(p.Password, "SecretPw");
        return p;
    }
    DWORD connect(ProfileData profile, LONG adhocJoinOnly = 0) {
        ProfileData *p = &profile;
        HMODULE certMgr = nullptr, eapFast = nullptr;
        return connection->Connect(&p, adhocJoinOnly, &certMgr, &eapFast);
    }
    std::vector<std::string> profileCalls() const {
        std::vector<std::string> out;
        for (const sim::WlanCall &c : wlan->calls())
            if (c.function.find("Profile") != std::string::npos || c.function == "WlanConnect")
                out.push_back(c.function);
        return out;
    }

    CNativeWiFiConnect *connection = nullptr;
    GUID guid{};
};

TEST_F(WlanConnectTest, AdhocRecordIsStoredTaggedUnderItsSsidAndConnectedInProfileMode) {
    // A profile of the same name that the user made is replaced.
    wlan->profiles.add(guid, u"Lab", sim::WlanProfiles::sampleDocument(u"Lab"));
    ASSERT_EQ(connect(record("Lab", 0)), 0u);
    EXPECT_EQ(profileCalls(), (std::vector<std::string>{"WlanDeleteProfile", "WlanSetProfile",
                                                        "WlanSetProfileCustomUserData", "WlanConnect"}));
    EXPECT_EQ(wlan->profiles.names(guid), Names{u"Lab"});
    EXPECT_EQ(mgr->ProfileApi()->IsQuentaProfile(u"Lab"), 1);
    EXPECT_NE(wlan->profiles.find(guid, u"Lab")->xml.find(u"IBSS"), std::u16string::npos);
    ASSERT_EQ(wlan->profiles.connects.size(), 1u);
    const sim::WlanConnectRequest &r = wlan->profiles.connects[0];
    EXPECT_EQ(r.mode, wlan_connection_mode_profile);
    EXPECT_EQ(r.profile, u"Lab");
    EXPECT_EQ(r.bssType, dot11_BSS_type_independent);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_FALSE(r.hasSsid);
    EXPECT_FALSE(r.hasBssidList);
    EXPECT_TRUE(machine.debug.contains("[KORVAN] CNativeWiFiConnect::ExecConnect : connMode = wlan_connection_mode_profile"));
    EXPECT_TRUE(machine.debug.contains("[KORVAN] CNativeWiFiConnect::ExecConnect : fnWlanConnect return 0"));
    // The request's texts were the call's own.
    EXPECT_EQ(connection->Parameters().strProfile, nullptr);
    // No station offers the network: the service forms it a moment later.
    wlan->waitForNotifications();
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    EXPECT_EQ(iface().state, wlan_interface_state_ad_hoc_network_formed);
    EXPECT_EQ(iface().connection.ssid, "Lab");
}

TEST_F(WlanConnectTest, AdhocJoinOnlyAndInfrastructureReachTheRequest) {
    ASSERT_EQ(connect(record("Lab", 0), 1), 0u);
    ASSERT_EQ(connect(record("Home", 1)), 0u);
    ASSERT_EQ(wlan->profiles.connects.size(), 2u);
    EXPECT_EQ(wlan->profiles.connects[0].flags, static_cast<DWORD>(WLAN_CONNECTION_ADHOC_JOIN_ONLY));
    EXPECT_EQ(wlan->profiles.connects[1].bssType, dot11_BSS_type_infrastructure);
    EXPECT_EQ(wlan->profiles.connects[1].flags, 0u);
}

TEST_F(WlanConnectTest, EmptySsidIsRefusedBeforeTheService) {
    // A document without an SSID is one the service would refuse: the
    // builder makes none, and nothing reaches the service.
    EXPECT_EQ(connect(record("", 0)), 87u);
    EXPECT_TRUE(profileCalls().empty());
    EXPECT_TRUE(wlan->profiles.connects.empty());
    EXPECT_EQ(mgr->ApConnect(nullptr), 0);
    ProfileData empty = record("", 0);
    EXPECT_EQ(mgr->ApConnect(&empty), 0);
    EXPECT_TRUE(machine.debug.contains("[KORVANE] CNativeWiFiMgr::ApConnect fail ("));
}

TEST_F(WlanConnectTest, EapUserCredentialsOnlyForAnEapProfileWithoutSmartCard) {
    ASSERT_EQ(connect(peapRecord(0)), 0u);
    sim::WlanProfile *stored = wlan->profiles.find(guid, u"Corp");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->hasEapUserData);
    EXPECT_NE(stored->eapUserXml.find(u"SecretPw"), std::u16string::npos);
    EXPECT_FALSE(machine.debug.contains("SecretPw"));

    wlan->waitForNotifications();
    wlan->profiles.remove(guid, u"Corp");
    ASSERT_EQ(connect(peapRecord(1)), 0u);
    stored = wlan->profiles.find(guid, u"Corp");
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->hasEapUserData);
    EXPECT_EQ(wlan->callsOf("WlanSetProfileEapXmlUserData").size(), 1u);
}

TEST_F(WlanConnectTest, WithoutTheEapUserDataFunctionAnEapProfileConnectsWithoutIt) {
    wlan->removeExport("WlanSetProfileEapXmlUserData");
    bind();
    connection = mgr->Connection();
    ASSERT_EQ(connect(peapRecord(0)), 0u);
    EXPECT_FALSE(wlan->profiles.find(guid, u"Corp")->hasEapUserData);
    EXPECT_EQ(wlan->profiles.connects.size(), 1u);
}

TEST_F(WlanConnectTest, WithoutWlanConnectTheProfileIsStoredAndTheAnswerIs87) {
    wlan->removeExport("WlanConnect");
    bind();
    connection = mgr->Connection();
    EXPECT_EQ(connect(record("Lab", 0)), 87u);
    EXPECT_EQ(mgr->ProfileApi()->IsQuentaProfile(u"Lab"), 1);
    EXPECT_TRUE(machine.debug.contains(
        "[KORVAN] CNativeWiFiConnect::ExecConnect : ERROR_INVALID_PARAMETER ( NULL == fnWlanConnect"));
    CNativeWiFiConnect bare(nullptr, nullptr, nullptr, nullptr, nullptr);
    ProfileData p = record("Lab", 0);
    ProfileData *pp = &p;
    EXPECT_EQ(bare.Connect(&pp, 0, nullptr, nullptr), 87u);
    EXPECT_EQ(bare.ExecConnect(u"Lab", u"", 2, DOT11_SSID{}, 0, 0, 0), 87u);
}

TEST_F(WlanConnectTest, ARecordTheBuilderRefusesLeavesTheServiceAlone) {
    wlan->profiles.add(guid, u"Lab", sim::WlanProfiles::sampleDocument(u"Lab"));
    ProfileData p = record("Lab", 1);
    p.SSIDLength = 40;
    EXPECT_EQ(connect(p), 87u);
    EXPECT_TRUE(profileCalls().empty());
    EXPECT_EQ(wlan->profiles.names(guid), Names{u"Lab"});
}

TEST_F(WlanConnectTest, EachModeFillsTheRequestItsOwnWay) {
    wlan->profiles.add(guid, u"Lab", sim::WlanProfiles::sampleDocument(u"Lab"));
    DOT11_SSID ssid{};
    ssid.uSSIDLength = 3;
    std::memcpy(ssid.ucSSID, "Lab", 3);
    struct Row {
        LONG mode, hidden, joinOnly;
        WLAN_CONNECTION_MODE sent;
        bool withSsid;
        DWORD flags;
        const char *log;
    } rows[] = {
        {0, 1, 0, wlan_connection_mode_profile, false, 0, "connMode = wlan_connection_mode_profile"},
        {1, 0, 1, wlan_connection_mode_temporary_profile, false, 2, "connMode = wlan_connection_mode_temporary_profile"},
        {3, 1, 1, wlan_connection_mode_discovery_unsecure, true, 1, "connMode = wlan_connection_mode_discovery_unsecure"},
        {3, 0, 1, wlan_connection_mode_discovery_unsecure, true, 2, "connMode = wlan_connection_mode_discovery_unsecure"},
        {2, 1, 0, wlan_connection_mode_discovery_secure, true, 0, "connMode = wlan_connection_mode_discovery_secure"},
        {9, 0, 1, wlan_connection_mode_discovery_secure, true, 2, "connMode = wlan_connection_mode_discovery_secure"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + " hidden " + std::to_string(row.hidden));
        machine.debug.clear();
        wlan->profiles.connects.clear();
        ASSERT_EQ(connection->ExecConnect(u"Lab", u"<WLANProfile/>", 2, ssid, row.mode, row.hidden, row.joinOnly),
                  0u);
        ASSERT_EQ(wlan->profiles.connects.size(), 1u);
        const sim::WlanConnectRequest &r = wlan->profiles.connects[0];
        EXPECT_EQ(r.mode, row.sent);
        EXPECT_EQ(r.hasSsid, row.withSsid);
        if (row.withSsid) EXPECT_EQ(r.ssid, "Lab");
        EXPECT_EQ(r.profile, row.mode == 0 ? u"Lab" : row.mode == 1 ? u"<WLANProfile/>" : u"");
        EXPECT_EQ(r.flags, row.flags);
        EXPECT_TRUE(machine.debug.contains(row.log));
    }
}

}  // namespace
