// The hosted network of the simulated WLAN service (Windows 7's "virtual
// Wi-Fi" access point): the settings a client stored, the secondary key and
// whether the network runs. As Windows runs it: a network started with
// WlanHostedNetworkStartUsing runs while some handle that started it is
// open and has not stopped it (closing the handle stops it); one started
// with WlanHostedNetworkForceStart runs until WlanHostedNetworkForceStop.
// A start needs no key: the service keeps a primary key of its own, made
// with the settings (WlanHostedNetworkInitSettings) when none were set, and
// a secondary key is optional. Every change of state is raised as a
// wlan_hosted_network_state_change notification. It lives in
// sim::WlanService::hosted and is changed only by the hosted-network
// functions of win32/src/wlanapi_hosted.cpp and by WlanCloseHandle, under
// the machine's lock; tests arrange and read it directly:
//
//   sim::WlanService &wlan = sim::installWlanService(machine);
//   wlan.fail("WlanHostedNetworkSetSecondaryKey", ERROR_BAD_CONFIGURATION);
//   ... run the library ...
//   EXPECT_EQ(wlan.hosted.state, wlan_hosted_network_active);
//   EXPECT_EQ(wlan.hosted.ssidText(), "Lab");
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <set>
#include <string>
#include <vector>

namespace sim {

struct Module;
class WlanService;

struct WlanHostedPeer {
    BYTE mac[6] = {};
    bool authenticated = true;
};

struct WlanHostedNetwork {
    static constexpr const char *kDefaultSsid = "HostedNetwork";

    bool allowed = true;             // the enable property (set it with setAllowed)
    bool policyDenied = false;       // group policy forbids the hosted network
    bool configured = false;         // connection settings have been set
    DOT11_SSID ssid{};
    DWORD maxPeers = 100;
    std::vector<BYTE> key;           // the secondary key as handed over: with its terminator for a passphrase
    bool keyIsPassphrase = false;
    bool keyPersistent = false;
    std::vector<BYTE> primaryKey;    // the service's own, 32 bytes once made
    WLAN_HOSTED_NETWORK_STATE state = wlan_hosted_network_idle;
    std::multiset<HANDLE> users;     // one entry per StartUsing not yet matched by StopUsing
    bool forced = false;             // running through ForceStart
    unsigned starts = 0;
    unsigned stops = 0;
    GUID ipDevice{};
    BYTE bssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ULONG channelFrequency = 2437000;
    std::vector<WlanHostedPeer> peers;

    // What WlanHostedNetworkInitSettings does: settings when none were
    // configured, and the primary key.
    void initSettings();
    // Moves to next; the state-change notification's data, empty when the
    // state stays. Leaving the active state forgets a key that was not
    // persistent.
    std::vector<BYTE> moveTo(WLAN_HOSTED_NETWORK_STATE next, WLAN_HOSTED_NETWORK_REASON reason);
    // The network stops (for reason) when no handle's start and no forced
    // start keeps it running. The change, as moveTo gives it.
    std::vector<BYTE> stopWhenUnused(WLAN_HOSTED_NETWORK_REASON reason);
    // The client's starts end (its handle closes): the network stops when
    // nobody else keeps it running. The change, as moveTo gives it.
    std::vector<BYTE> release(HANDLE client);
    // The enable property: off makes the network unavailable (stopping it),
    // on makes it idle again.
    std::vector<BYTE> setAllowed(bool on);

    std::string ssidText() const {
        return std::string(reinterpret_cast<const char *>(ssid.ucSSID), ssid.uSSIDLength <= 32 ? ssid.uSSIDLength : 32);
    }
};

// Adds the hosted-network functions to the exports of wlanapi.dll.
void exportHostedNetworkFunctions(Module &module);
// Raises the state change that moveTo, release or setAllowed gave (nothing
// for an empty one).
void raiseHostedChange(WlanService &service, std::vector<BYTE> change);

}  // namespace sim
