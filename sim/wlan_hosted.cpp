#include "wlan_hosted.h"

#include <cstring>
#include <random>

#include "modules.h"
#include "wlan_service.h"

namespace sim {

void WlanHostedNetwork::initSettings() {
    if (!configured) {
        ssid = DOT11_SSID{};
        ssid.uSSIDLength = static_cast<ULONG>(std::strlen(kDefaultSsid));
        std::memcpy(ssid.ucSSID, kDefaultSsid, ssid.uSSIDLength);
        maxPeers = 100;
        configured = true;
    }
    if (primaryKey.empty()) {
        std::random_device source;
        primaryKey.resize(32);
        for (BYTE &b : primaryKey) b = static_cast<BYTE>(source());
    }
}

std::vector<BYTE> WlanHostedNetwork::moveTo(WLAN_HOSTED_NETWORK_STATE next, WLAN_HOSTED_NETWORK_REASON reason) {
    if (next == state) return {};
    WLAN_HOSTED_NETWORK_STATE_CHANGE change{state, next, reason};
    if (state == wlan_hosted_network_active) {
        ++stops;
        if (!keyPersistent) key.clear();
    }
    if (next == wlan_hosted_network_active) ++starts;
    if (next != wlan_hosted_network_active) {
        users.clear();
        forced = false;
    }
    state = next;
    std::vector<BYTE> out(sizeof change);
    std::memcpy(out.data(), &change, sizeof change);
    return out;
}

std::vector<BYTE> WlanHostedNetwork::stopWhenUnused(WLAN_HOSTED_NETWORK_REASON reason) {
    if (!users.empty() || forced) return {};
    return moveTo(wlan_hosted_network_idle, reason);
}

std::vector<BYTE> WlanHostedNetwork::release(HANDLE client) {
    if (!users.erase(client)) return {};
    return stopWhenUnused(wlan_hosted_network_reason_client_abort);
}

std::vector<BYTE> WlanHostedNetwork::setAllowed(bool on) {
    allowed = on;
    if (!on) return moveTo(wlan_hosted_network_unavailable, wlan_hosted_network_reason_user_action);
    if (state == wlan_hosted_network_unavailable && !policyDenied)
        return moveTo(wlan_hosted_network_idle, wlan_hosted_network_reason_user_action);
    return {};
}

void raiseHostedChange(WlanService &service, std::vector<BYTE> change) {
    if (change.empty()) return;
    service.raise(GUID{}, WLAN_NOTIFICATION_SOURCE_HNWK, wlan_hosted_network_state_change, std::move(change));
}

void exportHostedNetworkFunctions(Module &module) {
    module.exportFunction("WlanHostedNetworkStartUsing", &WlanHostedNetworkStartUsing);
    module.exportFunction("WlanHostedNetworkStopUsing", &WlanHostedNetworkStopUsing);
    module.exportFunction("WlanHostedNetworkForceStart", &WlanHostedNetworkForceStart);
    module.exportFunction("WlanHostedNetworkForceStop", &WlanHostedNetworkForceStop);
    module.exportFunction("WlanHostedNetworkInitSettings", &WlanHostedNetworkInitSettings);
    module.exportFunction("WlanHostedNetworkQueryProperty", &WlanHostedNetworkQueryProperty);
    module.exportFunction("WlanHostedNetworkSetProperty", &WlanHostedNetworkSetProperty);
    module.exportFunction("WlanHostedNetworkQueryStatus", &WlanHostedNetworkQueryStatus);
    module.exportFunction("WlanHostedNetworkQuerySecondaryKey", &WlanHostedNetworkQuerySecondaryKey);
    module.exportFunction("WlanHostedNetworkSetSecondaryKey", &WlanHostedNetworkSetSecondaryKey);
}

}  // namespace sim
