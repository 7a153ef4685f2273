// How the WLAN service carries out a connection request that WlanConnect
// accepted (win32/src/wlanapi_profiles.cpp), on the service's own thread, a
// moment after the call returned. The request looks for its network among
// the stations in range: found, the interface joins it; an independent
// (IBSS) network that no station offers is formed on the interface itself,
// unless the request may only join; anything else fails. Every step is
// reported to the clients registered for it:
//
//   ACM connection_start, then
//   joined or formed: MSM associating, associated, connected, ACM
//                     connection_complete (formed: the ad hoc flag set);
//   failed:           ACM connection_attempt_fail and connection_complete,
//                     both with the reason code.
//
// A connected interface leaves its network first (ACM disconnecting, MSM
// disconnected, ACM disconnected), as for WlanDisconnect.
#include <cstring>
#include <mutex>

#include <ntddndis.h>

#include "adapter.h"
#include "driver/replacement_driver.h"
#include "machine.h"
#include "wlan_service.h"

namespace sim {
namespace {

bool associated(const WlanInterface &wi) {
    return wi.state == wlan_interface_state_connected || wi.state == wlan_interface_state_ad_hoc_network_formed;
}

// The profile's authentication and encryption texts as the service reports
// them in the connection's security attributes.
DOT11_AUTH_ALGORITHM authOf(const std::string &text) {
    static const struct {
        const char *text;
        DOT11_AUTH_ALGORITHM auth;
    } kRows[] = {{"open", DOT11_AUTH_ALGO_80211_OPEN}, {"shared", DOT11_AUTH_ALGO_80211_SHARED_KEY},
                 {"WPA", DOT11_AUTH_ALGO_WPA},         {"WPAPSK", DOT11_AUTH_ALGO_WPA_PSK},
                 {"WPA2", DOT11_AUTH_ALGO_RSNA},       {"WPA2PSK", DOT11_AUTH_ALGO_RSNA_PSK}};
    for (const auto &row : kRows)
        if (text == row.text) return row.auth;
    return DOT11_AUTH_ALGO_80211_OPEN;
}

DOT11_CIPHER_ALGORITHM cipherOf(const std::string &text) {
    static const struct {
        const char *text;
        DOT11_CIPHER_ALGORITHM cipher;
    } kRows[] = {{"none", DOT11_CIPHER_ALGO_NONE}, {"WEP", DOT11_CIPHER_ALGO_WEP},
                 {"TKIP", DOT11_CIPHER_ALGO_TKIP}, {"AES", DOT11_CIPHER_ALGO_CCMP}};
    for (const auto &row : kRows)
        if (text == row.text) return row.cipher;
    return DOT11_CIPHER_ALGO_NONE;
}

// The channel of a DSConfig frequency in kHz; 0 for none.
ULONG channelOf(DWORD kHz) {
    if (kHz == 2484000) return 14;
    if (kHz >= 2412000 && kHz < 2484000) return (kHz - 2407000) / 5000;
    if (kHz > 5000000 && kHz < 6000000) return (kHz - 5000000) / 5000;
    return 0;
}

}  // namespace

void WlanService::connectLater(WlanInterface &wi, const WlanConnectRequest &request) {
    unsigned attempt = ++wi.attempt;
    GUID guid = wi.guid;
    enqueue(guid, WLAN_NOTIFICATION_SOURCE_NONE, 0, {},
            [this, guid, request, attempt] { carryOut(guid, request, attempt); });
}

void WlanService::disconnect(WlanInterface &wi) {
    ++wi.attempt;
    if (associated(wi)) {
        raise(wi.guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_disconnecting, connectionData(wi, false));
        raise(wi.guid, WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_disconnected, connectionData(wi, true));
        raise(wi.guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_disconnected, connectionData(wi, false));
    }
    wi.state = wlan_interface_state_disconnected;
}

void WlanService::carryOut(const GUID &guid, const WlanConnectRequest &request, unsigned attempt) {
    std::lock_guard<std::recursive_mutex> machineLock(machine_.mutex);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WlanInterface *wi = find(guid);
    if (!wi || wi->attempt != attempt) return;  // superseded or disconnected meanwhile
    if (associated(*wi)) {
        disconnect(*wi);
        wi->attempt = attempt;
    }

    // What the request looks for: the profile's network and security, or
    // in discovery mode the SSID given, open when unsecure.
    DWORD reason = 0;
    std::string ssid = request.ssid;
    DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_80211_OPEN;
    DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_NONE;
    std::u16string profileName;
    bool withProfile = request.mode == wlan_connection_mode_profile ||
                       request.mode == wlan_connection_mode_temporary_profile;
    if (withProfile) {
        const WlanProfile *stored =
            request.mode == wlan_connection_mode_profile ? profiles.find(guid, request.profile) : nullptr;
        const std::u16string &xml = stored ? stored->xml : request.profile;
        WlanProfileTarget target = WlanProfiles::target(xml);
        if (request.mode == wlan_connection_mode_profile && !stored) {
            reason = kReasonProfileChangedOrDeleted;
        } else if (!target.valid) {
            reason = WlanProfiles::check(xml).reason;
        } else {
            profileName = stored ? stored->name : WlanProfiles::check(xml).name;
            if (!request.hasSsid) ssid = target.ssid;
            auth = authOf(target.authentication);
            cipher = cipherOf(target.encryption);
        }
    }

    WlanConnection &c = wi->connection;
    c = WlanConnection{};
    c.mode = request.mode;
    c.profileName = profileName;
    c.ssid = ssid;
    c.bssType = request.bssType;
    c.auth = auth;
    c.cipher = cipher;
    c.securityEnabled = withProfile ? auth != DOT11_AUTH_ALGO_80211_OPEN || cipher != DOT11_CIPHER_ALGO_NONE
                                    : request.mode == wlan_connection_mode_discovery_secure;
    c.oneXEnabled = FALSE;
    raise(guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_start, connectionData(*wi, false));

    // With every radio off nothing is in range and nothing can be formed.
    if (!reason && !wi->radioOn()) reason = kReasonNetworkNotAvailable;
    const WlanNetwork *found = nullptr;
    for (const WlanNetwork &n : networks)
        if (!found && n.ssid == ssid && n.bssType == request.bssType) found = &n;
    if (!reason && found) {
        // A profile connects only to a network of its own security; an
        // unsecure discovery only to an open one.
        bool fits = withProfile ? found->auth == auth && found->cipher == cipher
                    : request.mode == wlan_connection_mode_discovery_unsecure
                        ? found->auth == DOT11_AUTH_ALGO_80211_OPEN && found->cipher == DOT11_CIPHER_ALGO_NONE
                        : true;
        if (!fits) {
            reason = kReasonNetworkNotAvailable;
        } else {
            wi->state = wlan_interface_state_connected;
            std::memcpy(c.bssid, found->bssid.data(), found->bssid.size() < 6 ? found->bssid.size() : 6);
            c.channel = found->channel;
            c.auth = found->auth;
            c.cipher = found->cipher;
            c.securityEnabled = found->auth != DOT11_AUTH_ALGO_80211_OPEN || found->cipher != DOT11_CIPHER_ALGO_NONE;
            c.signalQuality = found->signalQuality;
            raiseAssociation(*wi);
            return;
        }
    } else if (!reason && request.bssType == dot11_BSS_type_independent &&
               !(request.flags & WLAN_CONNECTION_ADHOC_JOIN_ONLY)) {
        // The first station of the network: its own address is the BSSID,
        // and it runs on the channel the driver was configured with.
        for (const auto &adapter : machine_.adapters) {
            GUID of;
            if (!parseGuid(adapter->netCfgInstanceId, of) || !sameGuid(of, guid) || !adapter->driver) continue;
            driver::Bytes mac = adapter->driver->bytes("currentAddress");
            std::memcpy(c.bssid, mac.data(), mac.size() < sizeof c.bssid ? mac.size() : sizeof c.bssid);
            if (adapter->driver->has("configuration"))
                if (ULONG channel =
                        channelOf(adapter->driver->record<NDIS_802_11_CONFIGURATION>("configuration").DSConfig))
                    c.channel = channel;
        }
        wi->state = wlan_interface_state_ad_hoc_network_formed;
        raiseAssociation(*wi, kConnectionAdhocNetworkFormed);
        return;
    } else if (!reason) {
        reason = kReasonNetworkNotAvailable;
    }
    raise(guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_attempt_fail,
          connectionData(*wi, false, reason));
    raise(guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete,
          connectionData(*wi, false, reason));
}

}  // namespace sim
