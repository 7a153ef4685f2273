// The hosted-network functions of wlanapi.dll (Windows 7 and later) over the
// machine's WLAN service (sim/wlan_hosted.h). Each one checks its arguments
// in the documented order, then the client handle, then acts; every call is
// recorded with its result. The failure reason, where asked for, is set on
// every return that gets past the argument checks.
#include <wlanapi.h>

#include <cstring>
#include <vector>

#include "stand_in.h"
#include "wlan_service.h"

using win32::lockMachine;
using win32::machine;

namespace {

sim::WlanService *service() { return machine().wlan.get(); }

DWORD done(sim::WlanService &s, const char *function, DWORD result, DWORD opcode = 0) {
    s.record(function, result, opcode);
    return result;
}

// The scripted failure, then the handle. 0 when the call may go on.
DWORD check(sim::WlanService &s, const char *function, HANDLE client) {
    if (DWORD scripted = s.scriptedFailure(function)) return scripted;
    if (!client) return ERROR_INVALID_PARAMETER;
    if (!s.isOpen(client)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

void setReason(PWLAN_HOSTED_NETWORK_REASON reason, WLAN_HOSTED_NETWORK_REASON value) {
    if (reason) *reason = value;
}

// Start, stop and the forced pair share their shape: the argument and
// handle checks, then act on the network under the machine's lock; the
// state change it made is raised for the service's thread.
template <class Act>
DWORD changeState(const char *function, HANDLE client, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved, Act act) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved) return done(*s, function, ERROR_INVALID_PARAMETER);
    if (DWORD error = check(*s, function, client)) return done(*s, function, error);
    WLAN_HOSTED_NETWORK_REASON why = wlan_hosted_network_reason_success;
    std::vector<BYTE> change;
    DWORD result = act(s->hosted, why, change);
    setReason(reason, why);
    sim::raiseHostedChange(*s, std::move(change));
    return done(*s, function, result);
}

// A start is refused while the network is disabled, by its enable property
// or by group policy.
DWORD refuseDisabled(const sim::WlanHostedNetwork &h, WLAN_HOSTED_NETWORK_REASON &why) {
    if (h.policyDenied) {
        why = wlan_hosted_network_reason_gp_denied;
        return ERROR_INVALID_STATE;
    }
    if (!h.allowed) {
        why = wlan_hosted_network_reason_unspecified;
        return ERROR_INVALID_STATE;
    }
    return ERROR_SUCCESS;
}

}  // namespace

DWORD WINAPI WlanHostedNetworkStartUsing(HANDLE client, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    return changeState("WlanHostedNetworkStartUsing", client, reason, reserved,
                       [client](sim::WlanHostedNetwork &h, WLAN_HOSTED_NETWORK_REASON &why,
                                std::vector<BYTE> &change) -> DWORD {
                           if (DWORD error = refuseDisabled(h, why)) return error;
                           h.initSettings();
                           h.users.insert(client);
                           change = h.moveTo(wlan_hosted_network_active, wlan_hosted_network_reason_success);
                           return ERROR_SUCCESS;
                       });
}

DWORD WINAPI WlanHostedNetworkStopUsing(HANDLE client, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    return changeState("WlanHostedNetworkStopUsing", client, reason, reserved,
                       [client](sim::WlanHostedNetwork &h, WLAN_HOSTED_NETWORK_REASON &why,
                                std::vector<BYTE> &change) -> DWORD {
                           auto use = h.users.find(client);
                           if (use == h.users.end()) {
                               why = wlan_hosted_network_reason_stop_before_start;
                               return ERROR_INVALID_STATE;
                           }
                           h.users.erase(use);
                           change = h.stopWhenUnused(wlan_hosted_network_reason_user_action);
                           return ERROR_SUCCESS;
                       });
}

DWORD WINAPI WlanHostedNetworkForceStart(HANDLE client, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    return changeState("WlanHostedNetworkForceStart", client, reason, reserved,
                       [](sim::WlanHostedNetwork &h, WLAN_HOSTED_NETWORK_REASON &why,
                          std::vector<BYTE> &change) -> DWORD {
                           if (!win32::callerHasAdminRights()) {
                               why = wlan_hosted_network_reason_elevation_required;
                               return ERROR_ACCESS_DENIED;
                           }
                           if (DWORD error = refuseDisabled(h, why)) return error;
                           h.initSettings();
                           change = h.moveTo(wlan_hosted_network_active, wlan_hosted_network_reason_success);
                           h.forced = true;
                           return ERROR_SUCCESS;
                       });
}

DWORD WINAPI WlanHostedNetworkForceStop(HANDLE client, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    return changeState("WlanHostedNetworkForceStop", client, reason, reserved,
                       [](sim::WlanHostedNetwork &h, WLAN_HOSTED_NETWORK_REASON &,
                          std::vector<BYTE> &change) -> DWORD {
                           if (h.state == wlan_hosted_network_active)
                               change = h.moveTo(wlan_hosted_network_idle, wlan_hosted_network_reason_user_action);
                           return ERROR_SUCCESS;
                       });
}

DWORD WINAPI WlanHostedNetworkInitSettings(HANDLE client, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    return changeState("WlanHostedNetworkInitSettings", client, reason, reserved,
                       [](sim::WlanHostedNetwork &h, WLAN_HOSTED_NETWORK_REASON &, std::vector<BYTE> &) -> DWORD {
                           h.initSettings();
                           return ERROR_SUCCESS;
                       });
}

DWORD WINAPI WlanHostedNetworkSetProperty(HANDLE client, WLAN_HOSTED_NETWORK_OPCODE opcode, DWORD dataSize,
                                          PVOID data, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    const char *fn = "WlanHostedNetworkSetProperty";
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved || !data) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
    if (DWORD error = check(*s, fn, client)) return done(*s, fn, error, opcode);
    sim::WlanHostedNetwork &h = s->hosted;
    setReason(reason, wlan_hosted_network_reason_bad_parameters);
    switch (opcode) {
    case wlan_hosted_network_opcode_connection_settings: {
        if (dataSize != sizeof(WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS)) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
        WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS settings;
        std::memcpy(&settings, data, sizeof settings);
        if (settings.hostedNetworkSSID.uSSIDLength == 0 || settings.hostedNetworkSSID.uSSIDLength > DOT11_SSID_MAX_LENGTH ||
            settings.dwMaxNumberOfPeers == 0)
            return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
        h.ssid = settings.hostedNetworkSSID;
        h.maxPeers = settings.dwMaxNumberOfPeers;
        h.configured = true;
        break;
    }
    case wlan_hosted_network_opcode_enable: {
        if (dataSize != sizeof(BOOL)) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
        // Enabling and disabling need an elevated caller, and group policy
        // may forbid it altogether.
        if (!win32::callerHasAdminRights()) {
            setReason(reason, wlan_hosted_network_reason_elevation_required);
            return done(*s, fn, ERROR_ACCESS_DENIED, opcode);
        }
        if (h.policyDenied) {
            setReason(reason, wlan_hosted_network_reason_gp_denied);
            return done(*s, fn, ERROR_ACCESS_DENIED, opcode);
        }
        BOOL on;
        std::memcpy(&on, data, sizeof on);
        sim::raiseHostedChange(*s, h.setAllowed(on != FALSE));
        break;
    }
    default:  // the security settings and the station profile are read-only
        return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
    }
    setReason(reason, wlan_hosted_network_reason_success);
    return done(*s, fn, ERROR_SUCCESS, opcode);
}

DWORD WINAPI WlanHostedNetworkQueryProperty(HANDLE client, WLAN_HOSTED_NETWORK_OPCODE opcode, PDWORD dataSize,
                                            PVOID *data, PWLAN_OPCODE_VALUE_TYPE valueType, PVOID reserved) {
    const char *fn = "WlanHostedNetworkQueryProperty";
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved || !dataSize || !data) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
    if (DWORD error = check(*s, fn, client)) return done(*s, fn, error, opcode);
    const sim::WlanHostedNetwork &h = s->hosted;
    BYTE *block = nullptr;
    DWORD size = 0;
    switch (opcode) {
    case wlan_hosted_network_opcode_connection_settings: {
        WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS settings{h.ssid, h.maxPeers};
        size = sizeof settings;
        block = s->allocate(size);
        std::memcpy(block, &settings, size);
        break;
    }
    case wlan_hosted_network_opcode_security_settings: {
        WLAN_HOSTED_NETWORK_SECURITY_SETTINGS settings{DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP};
        size = sizeof settings;
        block = s->allocate(size);
        std::memcpy(block, &settings, size);
        break;
    }
    case wlan_hosted_network_opcode_enable: {
        BOOL allowed = h.allowed ? TRUE : FALSE;
        size = sizeof allowed;
        block = s->allocate(size);
        std::memcpy(block, &allowed, size);
        break;
    }
    default:
        return done(*s, fn, ERROR_INVALID_PARAMETER, opcode);
    }
    *dataSize = size;
    *data = block;
    if (valueType) *valueType = wlan_opcode_value_type_set_by_user;
    return done(*s, fn, ERROR_SUCCESS, opcode);
}

DWORD WINAPI WlanHostedNetworkQueryStatus(HANDLE client, PWLAN_HOSTED_NETWORK_STATUS *status, PVOID reserved) {
    const char *fn = "WlanHostedNetworkQueryStatus";
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved || !status) return done(*s, fn, ERROR_INVALID_PARAMETER);
    if (DWORD error = check(*s, fn, client)) return done(*s, fn, error);
    const sim::WlanHostedNetwork &h = s->hosted;
    DWORD peers = h.state == wlan_hosted_network_active ? static_cast<DWORD>(h.peers.size()) : 0;
    DWORD bytes = static_cast<DWORD>(offsetof(WLAN_HOSTED_NETWORK_STATUS, PeerList) +
                                     (peers ? peers : 1) * sizeof(WLAN_HOSTED_NETWORK_PEER_STATE));
    auto *out = reinterpret_cast<PWLAN_HOSTED_NETWORK_STATUS>(s->allocate(bytes));
    out->HostedNetworkState = h.state;
    out->IPDeviceID = h.ipDevice;
    std::memcpy(out->wlanHostedNetworkBSSID, h.bssid, sizeof h.bssid);
    out->dot11PhyType = dot11_phy_type_erp;
    out->ulChannelFrequency = h.channelFrequency;
    out->dwNumberOfPeers = peers;
    for (DWORD i = 0; i < peers; ++i) {
        std::memcpy(out->PeerList[i].PeerMacAddress, h.peers[i].mac, 6);
        out->PeerList[i].PeerAuthState =
            h.peers[i].authenticated ? wlan_hosted_network_peer_state_authenticated : wlan_hosted_network_peer_state_invalid;
    }
    *status = out;
    return done(*s, fn, ERROR_SUCCESS);
}

DWORD WINAPI WlanHostedNetworkQuerySecondaryKey(HANDLE client, PDWORD keyLength, PUCHAR *keyData, PBOOL isPassphrase,
                                                PBOOL persistent, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    const char *fn = "WlanHostedNetworkQuerySecondaryKey";
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved || !keyLength || !keyData || !isPassphrase || !persistent) return done(*s, fn, ERROR_INVALID_PARAMETER);
    if (DWORD error = check(*s, fn, client)) return done(*s, fn, error);
    const sim::WlanHostedNetwork &h = s->hosted;
    // No key set: length 0 and no block.
    *keyLength = static_cast<DWORD>(h.key.size());
    *keyData = nullptr;
    if (!h.key.empty()) {
        *keyData = s->allocate(*keyLength);
        std::memcpy(*keyData, h.key.data(), h.key.size());
    }
    *isPassphrase = h.keyIsPassphrase ? TRUE : FALSE;
    *persistent = h.keyPersistent ? TRUE : FALSE;
    setReason(reason, wlan_hosted_network_reason_success);
    return done(*s, fn, ERROR_SUCCESS);
}

DWORD WINAPI WlanHostedNetworkSetSecondaryKey(HANDLE client, DWORD keyLength, PUCHAR keyData, BOOL isPassphrase,
                                              BOOL persistent, PWLAN_HOSTED_NETWORK_REASON reason, PVOID reserved) {
    const char *fn = "WlanHostedNetworkSetSecondaryKey";
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved || !keyData) return done(*s, fn, ERROR_INVALID_PARAMETER);
    if (DWORD error = check(*s, fn, client)) return done(*s, fn, error);
    // A passphrase is 8 to 63 characters counted with its terminator; a
    // binary key is 32 bytes.
    bool valid = isPassphrase ? (keyLength >= 9 && keyLength <= 64 && keyData[keyLength - 1] == 0 &&
                                 std::memchr(keyData, 0, keyLength - 1) == nullptr)
                              : keyLength == 32;
    if (!valid) {
        setReason(reason, wlan_hosted_network_reason_bad_parameters);
        return done(*s, fn, ERROR_INVALID_PARAMETER);
    }
    sim::WlanHostedNetwork &h = s->hosted;
    h.key.assign(keyData, keyData + keyLength);
    h.keyIsPassphrase = isPassphrase != FALSE;
    h.keyPersistent = persistent != FALSE;
    setReason(reason, wlan_hosted_network_reason_success);
    return done(*s, fn, ERROR_SUCCESS);
}
