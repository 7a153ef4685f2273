#include "wlan_adhoc.h"

#include <cstring>
#include <mutex>

#include <ntddndis.h>

#include "adapter.h"
#include "driver/replacement_driver.h"
#include "machine.h"
#include "wlan_service.h"

namespace sim {

bool formRequestedAdhocNetwork(Machine &machine, const Adapter &adapter, const std::string &ssid) {
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    if (!machine.wlan || ssid.empty() || ssid.size() > DOT11_SSID_MAX_LENGTH) return false;
    WlanService &service = *machine.wlan;
    WlanInterface *wi = service.interfaceOf(adapter);
    if (!wi) return false;
    const WlanConnectRequest *last = nullptr;
    for (const auto &request : service.profiles.connects)
        if (sameGuid(request.guid, wi->guid)) last = &request;
    if (!last || last->bssType != dot11_BSS_type_independent) return false;

    wi->state = wlan_interface_state_ad_hoc_network_formed;
    WlanConnection &c = wi->connection;
    c.ssid = ssid;
    std::memset(c.bssid, 0, sizeof c.bssid);
    if (adapter.driver) {
        driver::Bytes mac = adapter.driver->bytes("currentAddress");
        std::memcpy(c.bssid, mac.data(), mac.size() < sizeof c.bssid ? mac.size() : sizeof c.bssid);
    }
    // The network runs on the channel the driver was configured with.
    if (adapter.driver && adapter.driver->has("configuration")) {
        DWORD kHz = adapter.driver->record<NDIS_802_11_CONFIGURATION>("configuration").DSConfig;
        if (kHz == 2484000) c.channel = 14;
        else if (kHz >= 2412000 && kHz < 2484000) c.channel = (kHz - 2407000) / 5000;
        else if (kHz > 5000000 && kHz < 6000000) c.channel = (kHz - 5000000) / 5000;
    }
    c.bssType = dot11_BSS_type_independent;
    c.securityEnabled = FALSE;
    c.oneXEnabled = FALSE;
    c.auth = DOT11_AUTH_ALGO_80211_OPEN;
    c.cipher = DOT11_CIPHER_ALGO_NONE;
    return true;
}

}  // namespace sim
