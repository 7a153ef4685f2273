// The hosted network of the simulated WLAN service (Windows 7's "virtual
// Wi-Fi" access point): the settings a client stored, the secondary key and
// whether the network runs. It lives in sim::WlanService::hosted and is
// changed only by the hosted-network functions of
// win32/src/wlanapi_hosted.cpp, under the service's lock; tests arrange and
// read it directly:
//
//   sim::WlanService &wlan = sim::installWlanService(machine);
//   wlan.fail("WlanHostedNetworkSetSecondaryKey", ERROR_BAD_CONFIGURATION);
//   ... run the library ...
//   EXPECT_EQ(wlan.hosted.state, wlan_hosted_network_active);
//   EXPECT_EQ(wlan.hosted.ssidText(), "Lab");
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <string>
#include <vector>

namespace sim {

struct Module;

struct WlanHostedPeer {
    BYTE mac[6] = {};
    bool authenticated = true;
};

struct WlanHostedNetwork {
    bool allowed = true;             // the enable property
    bool configured = false;         // connection settings have been set
    DOT11_SSID ssid{};
    DWORD maxPeers = 100;
    std::vector<BYTE> key;           // as handed over: with its terminator for a passphrase
    bool keyIsPassphrase = false;
    bool keyPersistent = false;
    WLAN_HOSTED_NETWORK_STATE state = wlan_hosted_network_idle;
    unsigned starts = 0;
    unsigned stops = 0;
    GUID ipDevice{};
    BYTE bssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ULONG channelFrequency = 2437000;
    std::vector<WlanHostedPeer> peers;

    std::string ssidText() const {
        return std::string(reinterpret_cast<const char *>(ssid.ucSSID), ssid.uSSIDLength <= 32 ? ssid.uSSIDLength : 32);
    }
};

// Adds the hosted-network functions to the exports of wlanapi.dll.
void exportHostedNetworkFunctions(Module &module);

}  // namespace sim
