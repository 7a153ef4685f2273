// The ad hoc network the simulated WLAN service forms after a connection
// request for an independent network.
#include <gtest/gtest.h>

#include <windows.h>
#include <wlanapi.h>

#include <cstring>

#include "driver/replacement_driver.h"
#include "machine.h"
#include "wlan_adhoc.h"
#include "wlan_service.h"

namespace {

class WlanAdhoc : public ::testing::Test {
protected:
    // A connection request as a caller of WlanConnect makes it.
    DWORD requestConnection(DOT11_BSS_TYPE bssType) {
        HANDLE client = nullptr;
        DWORD version = 0;
        if (DWORD e = WlanOpenHandle(2, nullptr, &version, &client)) return e;
        DOT11_SSID ssid{};
        ssid.uSSIDLength = 3;
        std::memcpy(ssid.ucSSID, "Lab", 3);
        WLAN_CONNECTION_PARAMETERS p{};
        p.wlanConnectionMode = wlan_connection_mode_discovery_unsecure;
        p.pDot11Ssid = &ssid;
        p.dot11BssType = bssType;
        DWORD result = WlanConnect(client, &wi->guid, &p, nullptr);
        WlanCloseHandle(client, nullptr);
        return result;
    }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    sim::Adapter &adapter = sim::driver::addMakerAdapter(machine);
    sim::WlanService &wlan = sim::installWlanService(machine);
    sim::WlanInterface *wi = wlan.interfaceOf(adapter);
};

TEST_F(WlanAdhoc, AnIndependentRequestIsFormedOnTheDriversChannel) {
    ASSERT_EQ(requestConnection(dot11_BSS_type_independent), 0u);
    ASSERT_TRUE(sim::formRequestedAdhocNetwork(machine, adapter, "Lab"));
    EXPECT_EQ(wi->state, wlan_interface_state_ad_hoc_network_formed);
    EXPECT_EQ(wi->connection.ssid, "Lab");
    EXPECT_EQ(wi->connection.bssType, dot11_BSS_type_independent);
    EXPECT_EQ(wi->connection.auth, DOT11_AUTH_ALGO_80211_OPEN);
    EXPECT_EQ(wi->connection.cipher, DOT11_CIPHER_ALGO_NONE);
    EXPECT_EQ(wi->connection.channel, 6u);  // the driver's configuration: 2,437,000 kHz
    EXPECT_EQ(0, std::memcmp(wi->connection.bssid, adapter.driver->bytes("currentAddress").data(), 6));
}

TEST_F(WlanAdhoc, NothingIsFormedWithoutAnIndependentRequest) {
    EXPECT_FALSE(sim::formRequestedAdhocNetwork(machine, adapter, "Lab")) << "no request";
    ASSERT_EQ(requestConnection(dot11_BSS_type_infrastructure), 0u);
    EXPECT_FALSE(sim::formRequestedAdhocNetwork(machine, adapter, "Lab")) << "an infrastructure request";
    ASSERT_EQ(requestConnection(dot11_BSS_type_independent), 0u);
    EXPECT_FALSE(sim::formRequestedAdhocNetwork(machine, adapter, std::string(33, 'x'))) << "an SSID too long";
    EXPECT_EQ(wi->state, wlan_interface_state_disconnected);
}

}  // namespace
