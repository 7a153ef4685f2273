// The Native Wi-Fi client functions over the machine's WLAN service
// (sim/wlan_service.h). The library never links to them: it finds them by
// name in the module "wlanapi.dll" that installWlanService places in the
// system directory. Each one checks its arguments in the documented order,
// then its handle and interface, then acts; every call is recorded with its
// result. Blocks handed out are the service's until WlanFreeMemory.
#include <wlanapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "stand_in.h"
#include "wlan_service.h"

using win32::lockMachine;
using win32::machine;
using win32::notImplemented;

namespace {

sim::WlanService *service() { return machine().wlan.get(); }

// The checks every function that names a client handle makes.
DWORD checkClient(sim::WlanService &s, HANDLE client) {
    if (!client) return ERROR_INVALID_PARAMETER;
    if (!s.isOpen(client)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

// Client handle, interface and scripted failure, in that order.
DWORD checkInterface(sim::WlanService &s, const char *function, HANDLE client, const GUID *guid,
                     sim::WlanInterface **found) {
    *found = nullptr;
    if (DWORD scripted = s.scriptedFailure(function)) return scripted;
    if (DWORD error = checkClient(s, client)) return error;
    if (!guid) return ERROR_INVALID_PARAMETER;
    *found = s.find(*guid);
    return *found ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

DWORD done(sim::WlanService &s, const char *function, DWORD result, DWORD opcode = 0, const GUID *guid = nullptr) {
    s.record(function, result, opcode, guid);
    return result;
}

bool associated(const sim::WlanInterface &wi) {
    return wi.state == wlan_interface_state_connected || wi.state == wlan_interface_state_ad_hoc_network_formed;
}

template <class T> BYTE *blockOf(sim::WlanService &s, const T &value, DWORD *size) {
    BYTE *block = s.allocate(sizeof value);
    std::memcpy(block, &value, sizeof value);
    *size = sizeof value;
    return block;
}

DWORD phyCount(const sim::WlanInterface &wi) {
    return wi.phys.size() < WLAN_MAX_PHY_INDEX ? static_cast<DWORD>(wi.phys.size()) : WLAN_MAX_PHY_INDEX;
}

WLAN_CONNECTION_ATTRIBUTES connectionOf(const sim::WlanInterface &wi) {
    WLAN_CONNECTION_ATTRIBUTES a{};
    const sim::WlanConnection &c = wi.connection;
    a.isState = wi.state;
    a.wlanConnectionMode = c.mode;
    size_t name = c.profileName.size() < WLAN_MAX_NAME_LENGTH ? c.profileName.size() : WLAN_MAX_NAME_LENGTH;
    std::memcpy(a.strProfileName, c.profileName.data(), name * sizeof(WCHAR));
    WLAN_ASSOCIATION_ATTRIBUTES &assoc = a.wlanAssociationAttributes;
    assoc.dot11Ssid.uSSIDLength = c.ssid.size() < DOT11_SSID_MAX_LENGTH ? static_cast<ULONG>(c.ssid.size())
                                                                       : DOT11_SSID_MAX_LENGTH;
    std::memcpy(assoc.dot11Ssid.ucSSID, c.ssid.data(), assoc.dot11Ssid.uSSIDLength);
    assoc.dot11BssType = c.bssType;
    std::memcpy(assoc.dot11Bssid, c.bssid, sizeof assoc.dot11Bssid);
    assoc.dot11PhyType = c.phyType;
    assoc.uDot11PhyIndex = c.phyIndex;
    assoc.wlanSignalQuality = c.signalQuality;
    assoc.ulRxRate = c.rxRate;
    assoc.ulTxRate = c.txRate;
    a.wlanSecurityAttributes.bSecurityEnabled = c.securityEnabled;
    a.wlanSecurityAttributes.bOneXEnabled = c.oneXEnabled;
    a.wlanSecurityAttributes.dot11AuthAlgorithm = c.auth;
    a.wlanSecurityAttributes.dot11CipherAlgorithm = c.cipher;
    return a;
}

// The block of one interface query, or the error that replaces it.
DWORD queryBlock(sim::WlanService &s, const sim::WlanInterface &wi, WLAN_INTF_OPCODE opcode, BYTE **block,
                 DWORD *size) {
    switch (opcode) {
    case wlan_intf_opcode_autoconf_enabled: *block = blockOf(s, wi.autoConfig, size); return ERROR_SUCCESS;
    case wlan_intf_opcode_bss_type: *block = blockOf(s, wi.bssType, size); return ERROR_SUCCESS;
    case wlan_intf_opcode_interface_state: *block = blockOf(s, wi.state, size); return ERROR_SUCCESS;
    case wlan_intf_opcode_radio_state: {
        WLAN_RADIO_STATE radio{};
        radio.dwNumberOfPhys = phyCount(wi);
        for (DWORD i = 0; i < radio.dwNumberOfPhys; ++i) {
            radio.PhyRadioState[i].dwPhyIndex = i;
            radio.PhyRadioState[i].dot11SoftwareRadioState = wi.phys[i].software;
            radio.PhyRadioState[i].dot11HardwareRadioState = wi.phys[i].hardware;
        }
        *block = blockOf(s, radio, size);
        return ERROR_SUCCESS;
    }
    case wlan_intf_opcode_current_connection:
        if (!associated(wi)) return ERROR_INVALID_STATE;
        *block = blockOf(s, connectionOf(wi), size);
        return ERROR_SUCCESS;
    case wlan_intf_opcode_channel_number:
        if (!associated(wi)) return ERROR_INVALID_STATE;
        *block = blockOf(s, wi.connection.channel, size);
        return ERROR_SUCCESS;
    case wlan_intf_opcode_supported_adhoc_auth_cipher_pairs: {
        DWORD count = static_cast<DWORD>(wi.adhocPairs.size());
        DWORD bytes = sizeof(DWORD) + (count ? count : 1) * sizeof(DOT11_AUTH_CIPHER_PAIR);
        *block = s.allocate(bytes);
        std::memcpy(*block, &count, sizeof count);
        if (count) std::memcpy(*block + sizeof count, wi.adhocPairs.data(), count * sizeof(DOT11_AUTH_CIPHER_PAIR));
        *size = bytes;
        return ERROR_SUCCESS;
    }
    case wlan_intf_opcode_statistics: {
        DWORD phys = phyCount(wi);
        DWORD bytes = static_cast<DWORD>(offsetof(WLAN_STATISTICS, PhyCounters) +
                                         (phys ? phys : 1) * sizeof(WLAN_PHY_FRAME_STATISTICS));
        *block = s.allocate(bytes);
        WLAN_STATISTICS *stats = reinterpret_cast<WLAN_STATISTICS *>(*block);
        stats->MacUcastCounters = wi.unicastCounters;
        stats->dwNumberOfPhys = phys;
        *size = bytes;
        return ERROR_SUCCESS;
    }
    case wlan_intf_opcode_background_scan_enabled:
    case wlan_intf_opcode_media_streaming_mode:
    case wlan_intf_opcode_supported_infrastructure_auth_cipher_pairs:
    case wlan_intf_opcode_supported_country_or_region_string_list:
    case wlan_intf_opcode_current_operation_mode:
    case wlan_intf_opcode_rssi:
        notImplemented("WlanQueryInterface for this opcode");
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace

DWORD WINAPI WlanOpenHandle(DWORD clientVersion, PVOID reserved, PDWORD negotiatedVersion, PHANDLE client) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (DWORD scripted = s->scriptedFailure("WlanOpenHandle")) return done(*s, "WlanOpenHandle", scripted);
    if (reserved || !negotiatedVersion || !client) return done(*s, "WlanOpenHandle", ERROR_INVALID_PARAMETER);
    // A stopped service answers before the version is looked at.
    if (!s->running) return done(*s, "WlanOpenHandle", ERROR_SERVICE_NOT_ACTIVE);
    // Version 1 is the client of Windows XP's WLAN API, 2 that of Vista and later.
    if (clientVersion != 1 && clientVersion != 2) return done(*s, "WlanOpenHandle", ERROR_NOT_SUPPORTED);
    *negotiatedVersion = clientVersion;
    *client = s->openHandle();
    return done(*s, "WlanOpenHandle", ERROR_SUCCESS);
}

DWORD WINAPI WlanCloseHandle(HANDLE client, PVOID reserved) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (DWORD scripted = s->scriptedFailure("WlanCloseHandle")) return done(*s, "WlanCloseHandle", scripted);
    if (reserved) return done(*s, "WlanCloseHandle", ERROR_INVALID_PARAMETER);
    if (DWORD error = checkClient(*s, client)) return done(*s, "WlanCloseHandle", error);
    s->closeHandle(client);
    // What the handle started ends with it.
    sim::raiseHostedChange(*s, s->hosted.release(client));
    done(*s, "WlanCloseHandle", ERROR_SUCCESS);
    // A callback of this client still running is waited for, without the
    // machine's lock, which the callback may need.
    lock.unlock();
    s->waitForCallbacks(client);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanEnumInterfaces(HANDLE client, PVOID reserved, PWLAN_INTERFACE_INFO_LIST *list) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (DWORD scripted = s->scriptedFailure("WlanEnumInterfaces")) return done(*s, "WlanEnumInterfaces", scripted);
    if (reserved || !list) return done(*s, "WlanEnumInterfaces", ERROR_INVALID_PARAMETER);
    if (DWORD error = checkClient(*s, client)) return done(*s, "WlanEnumInterfaces", error);
    auto &all = s->interfaces();
    DWORD count = static_cast<DWORD>(all.size());
    DWORD bytes = static_cast<DWORD>(offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) +
                                     (count ? count : 1) * sizeof(WLAN_INTERFACE_INFO));
    auto *out = reinterpret_cast<PWLAN_INTERFACE_INFO_LIST>(s->allocate(bytes));
    out->dwNumberOfItems = count;
    out->dwIndex = 0;
    for (DWORD i = 0; i < count; ++i) {
        WLAN_INTERFACE_INFO &info = out->InterfaceInfo[i];
        info.InterfaceGuid = all[i].guid;
        // A description of 256 characters fills the field without a
        // terminator, as the service's record allows.
        size_t n = all[i].description.size() < WLAN_MAX_NAME_LENGTH ? all[i].description.size() : WLAN_MAX_NAME_LENGTH;
        std::memcpy(info.strInterfaceDescription, all[i].description.data(), n * sizeof(WCHAR));
        info.isState = all[i].state;
    }
    *list = out;
    return done(*s, "WlanEnumInterfaces", ERROR_SUCCESS);
}

DWORD WINAPI WlanQueryInterface(HANDLE client, const GUID *guid, WLAN_INTF_OPCODE opcode, PVOID reserved,
                                PDWORD dataSize, PVOID *data, PWLAN_OPCODE_VALUE_TYPE valueType) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanQueryInterface";
    if (reserved || !dataSize || !data) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
    sim::WlanInterface *wi = nullptr;
    if (DWORD error = checkInterface(*s, fn, client, guid, &wi)) return done(*s, fn, error, opcode, guid);
    if (DWORD scripted = s->queryFailure(opcode)) return done(*s, fn, scripted, opcode, guid);
    BYTE *block = nullptr;
    DWORD size = 0;
    DWORD result = queryBlock(*s, *wi, opcode, &block, &size);
    if (result != ERROR_SUCCESS) return done(*s, fn, result, opcode, guid);
    *data = block;
    *dataSize = size;
    if (valueType)
        *valueType = opcode == wlan_intf_opcode_autoconf_enabled || opcode == wlan_intf_opcode_bss_type
                         ? wlan_opcode_value_type_set_by_user
                         : wlan_opcode_value_type_query_only;
    return done(*s, fn, ERROR_SUCCESS, opcode, guid);
}

DWORD WINAPI WlanSetInterface(HANDLE client, const GUID *guid, WLAN_INTF_OPCODE opcode, DWORD dataSize,
                              const PVOID data, PVOID reserved) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanSetInterface";
    if (reserved || !data || dataSize == 0) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
    sim::WlanInterface *wi = nullptr;
    if (DWORD error = checkInterface(*s, fn, client, guid, &wi)) return done(*s, fn, error, opcode, guid);
    switch (opcode) {
    case wlan_intf_opcode_radio_state: {
        WLAN_PHY_RADIO_STATE entry;
        if (dataSize != sizeof entry) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
        std::memcpy(&entry, data, sizeof entry);
        wi->radioSets.push_back(entry);
        if (entry.dwPhyIndex >= wi->phys.size()) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
        if (entry.dot11SoftwareRadioState != dot11_radio_state_on && entry.dot11SoftwareRadioState != dot11_radio_state_off)
            return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
        sim::WlanPhy &phy = wi->phys[entry.dwPhyIndex];
        if (phy.software != entry.dot11SoftwareRadioState) {
            phy.software = entry.dot11SoftwareRadioState;
            s->raiseRadioState(wi->guid, {entry.dwPhyIndex, phy.software, phy.hardware});
            // With the last radio off the interface leaves its network.
            if (!wi->radioOn()) s->disconnect(*wi);
        }
        return done(*s, fn, ERROR_SUCCESS, opcode, guid);
    }
    case wlan_intf_opcode_autoconf_enabled:
        if (dataSize != sizeof(BOOL)) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
        std::memcpy(&wi->autoConfig, data, sizeof(BOOL));
        return done(*s, fn, ERROR_SUCCESS, opcode, guid);
    case wlan_intf_opcode_bss_type:
        if (dataSize != sizeof(DOT11_BSS_TYPE)) return done(*s, fn, ERROR_INVALID_PARAMETER, opcode, guid);
        std::memcpy(&wi->bssType, data, sizeof(DOT11_BSS_TYPE));
        return done(*s, fn, ERROR_SUCCESS, opcode, guid);
    default:
        notImplemented("WlanSetInterface for this opcode");
    }
}

DWORD WINAPI WlanScan(HANDLE client, const GUID *guid, const DOT11_SSID *, const WLAN_RAW_DATA *, PVOID reserved) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    if (reserved) return done(*s, "WlanScan", ERROR_INVALID_PARAMETER, 0, guid);
    sim::WlanInterface *wi = nullptr;
    if (DWORD error = checkInterface(*s, "WlanScan", client, guid, &wi)) return done(*s, "WlanScan", error, 0, guid);
    ++wi->scans;
    // The scan itself ends later, reported to the clients that listen.
    if (wi->scanFailure) {
        std::vector<BYTE> reason(sizeof(WLAN_REASON_CODE));
        std::memcpy(reason.data(), &wi->scanFailure, sizeof(WLAN_REASON_CODE));
        s->raise(wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail, std::move(reason));
    } else {
        s->raise(wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete);
    }
    return done(*s, "WlanScan", ERROR_SUCCESS, 0, guid);
}

DWORD WINAPI WlanDisconnect(HANDLE client, const GUID *guid, PVOID reserved) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanDisconnect";
    if (reserved) return done(*s, fn, ERROR_INVALID_PARAMETER, 0, guid);
    sim::WlanInterface *wi = nullptr;
    if (DWORD error = checkInterface(*s, fn, client, guid, &wi)) return done(*s, fn, error, 0, guid);
    ++wi->disconnects;
    // A request not yet carried out is dropped with the connection.
    s->disconnect(*wi);
    return done(*s, fn, ERROR_SUCCESS, 0, guid);
}

DWORD WINAPI WlanGetInterfaceCapability(HANDLE client, const GUID *guid, PVOID reserved,
                                        PWLAN_INTERFACE_CAPABILITY *capability) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanGetInterfaceCapability";
    if (reserved || !capability) return done(*s, fn, ERROR_INVALID_PARAMETER, 0, guid);
    sim::WlanInterface *wi = nullptr;
    if (DWORD error = checkInterface(*s, fn, client, guid, &wi)) return done(*s, fn, error, 0, guid);
    WLAN_INTERFACE_CAPABILITY c{};
    c.interfaceType = wlan_interface_type_native_802_11;
    c.bDot11DSupported = FALSE;
    c.dwMaxDesiredSsidListSize = 1;
    c.dwMaxDesiredBssidListSize = 1;
    c.dwNumberOfSupportedPhys = phyCount(*wi);
    for (DWORD i = 0; i < c.dwNumberOfSupportedPhys; ++i) c.dot11PhyTypes[i] = wi->phys[i].type;
    DWORD size = 0;
    *capability = reinterpret_cast<PWLAN_INTERFACE_CAPABILITY>(blockOf(*s, c, &size));
    return done(*s, fn, ERROR_SUCCESS, 0, guid);
}

DWORD WINAPI WlanRegisterNotification(HANDLE client, DWORD sources, BOOL ignoreDuplicate,
                                      WLAN_NOTIFICATION_CALLBACK callback, PVOID context, PVOID reserved,
                                      PDWORD previousSources) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanRegisterNotification";
    if (DWORD scripted = s->scriptedFailure(fn)) return done(*s, fn, scripted);
    if (reserved || (sources != WLAN_NOTIFICATION_SOURCE_NONE && !callback))
        return done(*s, fn, ERROR_INVALID_PARAMETER);
    if (DWORD error = checkClient(*s, client)) return done(*s, fn, error);
    if (previousSources) {
        *previousSources = WLAN_NOTIFICATION_SOURCE_NONE;
        for (auto &r : s->registrations())
            if (r.client == client) *previousSources = r.sources;
    }
    s->registerNotification({client, sources, callback, context, ignoreDuplicate});
    done(*s, fn, ERROR_SUCCESS);
    if (sources == WLAN_NOTIFICATION_SOURCE_NONE) {
        // Unregistering waits for a callback of this client in flight.
        lock.unlock();
        s->waitForCallbacks(client);
    }
    return ERROR_SUCCESS;
}

VOID WINAPI WlanFreeMemory(PVOID memory) {
    auto lock = lockMachine();
    if (sim::WlanService *s = service()) s->release(memory);
}

DWORD WINAPI WlanGetNetworkBssList(HANDLE, const GUID *, const DOT11_SSID *, DOT11_BSS_TYPE, BOOL, PVOID,
                                   PWLAN_BSS_LIST *) {
    notImplemented("WlanGetNetworkBssList");
}

DWORD WINAPI WlanGetAvailableNetworkList(HANDLE, const GUID *, DWORD, PVOID, PWLAN_AVAILABLE_NETWORK_LIST *) {
    notImplemented("WlanGetAvailableNetworkList");
}
