// An ad hoc network the WLAN service forms itself. When a connection
// request for an independent (IBSS) network finds no station offering it,
// Windows starts the network on the interface: the interface state becomes
// wlan_interface_state_ad_hoc_network_formed and the current connection
// names the requested network, with the interface's own address as BSSID.
// The stand-in accepts connection requests without completing them (see
// WlanConnect in win32/src/wlanapi_profiles.cpp); this completes the last
// one for an adapter, as the radio would a moment later.
#pragma once
#include <string>

namespace sim {

class Machine;
struct Adapter;

// True when the adapter's interface had an accepted request for an
// independent network, which now is formed with this SSID (open, no
// cipher, as the requested profile) on the channel the driver is
// configured for; false, with nothing changed, otherwise.
bool formRequestedAdhocNetwork(Machine &machine, const Adapter &adapter, const std::string &ssid);

}  // namespace sim
