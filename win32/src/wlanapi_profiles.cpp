// The profile and connect functions of wlanapi.dll over the machine's WLAN
// service (sim/wlan_profiles.h). Each one checks its arguments in the
// documented order, then the scripted failure, the client handle and the
// interface, then acts; every call is recorded with its result. Lists, texts
// and data blocks handed out are the service's until WlanFreeMemory.
#include <wlanapi.h>

#include <cstring>
#include <string>

#include "stand_in.h"
#include "wlan_service.h"

using win32::lockMachine;
using win32::machine;

namespace {

sim::WlanService *service() { return machine().wlan.get(); }

bool isWindows7OrLater() {
    const sim::OsIdentity &os = machine().os;
    return os.major > 6 || (os.major == 6 && os.minor >= 1);
}

// WLAN_WRITE_ACCESS, which the library never reads.
constexpr DWORD kWriteAccess = 0x00070023;

DWORD done(sim::WlanService &s, const char *function, DWORD result, const GUID *guid) {
    s.record(function, result, 0, guid);
    return result;
}

// Scripted failure, client handle, interface, in that order.
DWORD checkInterface(sim::WlanService &s, const char *function, HANDLE client, const GUID *guid) {
    if (DWORD scripted = s.scriptedFailure(function)) return scripted;
    if (!client || !guid) return ERROR_INVALID_PARAMETER;
    if (!s.isOpen(client)) return ERROR_INVALID_HANDLE;
    return s.find(*guid) ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

// A profile name as the service takes it: terminated within the WLAN limit.
bool readName(LPCWSTR text, std::u16string &name) {
    if (!text) return false;
    size_t length = 0;
    while (length < WLAN_MAX_NAME_LENGTH && text[length]) ++length;
    if (length == 0 || length == WLAN_MAX_NAME_LENGTH) return false;
    name.assign(text, length);
    return true;
}

// Runs act on the named profile of the interface after the common checks;
// ERROR_NOT_FOUND when there is no such profile.
template <class Act>
DWORD onProfile(const char *function, HANDLE client, const GUID *guid, LPCWSTR profileName, bool argumentsValid,
                Act act) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    std::u16string name;
    if (!argumentsValid || !readName(profileName, name)) return done(*s, function, ERROR_INVALID_PARAMETER, guid);
    if (DWORD error = checkInterface(*s, function, client, guid)) return done(*s, function, error, guid);
    sim::WlanProfile *profile = s->profiles.find(*guid, name);
    if (!profile) return done(*s, function, ERROR_NOT_FOUND, guid);
    return done(*s, function, act(*s, *profile), guid);
}

}  // namespace

DWORD WINAPI WlanSetProfile(HANDLE client, const GUID *guid, DWORD flags, LPCWSTR xml, LPCWSTR security,
                            BOOL overwrite, PVOID reserved, DWORD *reasonCode) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanSetProfile";
    if (!xml || !reasonCode || reserved || (flags & ~static_cast<DWORD>(WLAN_PROFILE_USER)))
        return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    if (DWORD error = checkInterface(*s, fn, client, guid)) return done(*s, fn, error, guid);
    (void)security;
    *reasonCode = 0;
    std::u16string document(xml);
    // The service stores only what passes its check of the document.
    sim::WlanProfileCheck checked = sim::WlanProfiles::check(document);
    if (checked.error != ERROR_SUCCESS) {
        *reasonCode = checked.reason;
        return done(*s, fn, checked.error, guid);
    }
    const std::u16string &name = checked.name;
    if (sim::WlanProfile *existing = s->profiles.find(*guid, name)) {
        if (!overwrite) return done(*s, fn, ERROR_ALREADY_EXISTS, guid);
        // A replaced profile starts afresh: its custom and EAP user data go.
        *existing = sim::WlanProfile{};
        existing->name = name;
        existing->xml = document;
        existing->flags = flags;
        return done(*s, fn, ERROR_SUCCESS, guid);
    }
    s->profiles.add(*guid, name, document).flags = flags;
    return done(*s, fn, ERROR_SUCCESS, guid);
}

DWORD WINAPI WlanDeleteProfile(HANDLE client, const GUID *guid, LPCWSTR profileName, PVOID reserved) {
    return onProfile("WlanDeleteProfile", client, guid, profileName, !reserved,
                     [&](sim::WlanService &s, sim::WlanProfile &profile) -> DWORD {
                         std::u16string name = profile.name;
                         s.profiles.remove(*guid, name);
                         return ERROR_SUCCESS;
                     });
}

DWORD WINAPI WlanGetProfile(HANDLE client, const GUID *guid, LPCWSTR profileName, PVOID reserved, LPWSTR *xml,
                            DWORD *flags, PDWORD grantedAccess) {
    return onProfile("WlanGetProfile", client, guid, profileName, !reserved && xml,
                     [&](sim::WlanService &s, sim::WlanProfile &profile) -> DWORD {
                         DWORD units = static_cast<DWORD>(profile.xml.size()) + 1;
                         BYTE *block = s.allocate(units * sizeof(WCHAR));
                         std::memcpy(block, profile.xml.data(), profile.xml.size() * sizeof(WCHAR));
                         *xml = reinterpret_cast<LPWSTR>(block);
                         if (flags) *flags = profile.flags;
                         if (grantedAccess) *grantedAccess = kWriteAccess;
                         return ERROR_SUCCESS;
                     });
}

DWORD WINAPI WlanGetProfileList(HANDLE client, const GUID *guid, PVOID reserved, PWLAN_PROFILE_INFO_LIST *list) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanGetProfileList";
    if (reserved || !list) return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    if (DWORD error = checkInterface(*s, fn, client, guid)) return done(*s, fn, error, guid);
    const std::vector<sim::WlanProfile> &profiles = s->profiles.of(*guid);
    DWORD count = static_cast<DWORD>(profiles.size());
    DWORD size = offsetof(WLAN_PROFILE_INFO_LIST, ProfileInfo) + (count ? count : 1) * sizeof(WLAN_PROFILE_INFO);
    auto *out = reinterpret_cast<WLAN_PROFILE_INFO_LIST *>(s->allocate(size));
    out->dwNumberOfItems = count;
    out->dwIndex = 0;
    for (DWORD i = 0; i < count; ++i) {
        std::memcpy(out->ProfileInfo[i].strProfileName, profiles[i].name.data(),
                    profiles[i].name.size() * sizeof(WCHAR));
        out->ProfileInfo[i].dwFlags = profiles[i].flags;
    }
    *list = out;
    return done(*s, fn, ERROR_SUCCESS, guid);
}

DWORD WINAPI WlanSetProfilePosition(HANDLE client, const GUID *guid, LPCWSTR profileName, DWORD position,
                                    PVOID reserved) {
    return onProfile("WlanSetProfilePosition", client, guid, profileName, !reserved,
                     [&](sim::WlanService &s, sim::WlanProfile &profile) -> DWORD {
                         std::vector<sim::WlanProfile> &list = s.profiles.of(*guid);
                         if (position >= list.size()) return ERROR_INVALID_PARAMETER;
                         sim::WlanProfile moved = profile;
                         s.profiles.remove(*guid, moved.name);
                         list.insert(list.begin() + position, std::move(moved));
                         return ERROR_SUCCESS;
                     });
}

DWORD WINAPI WlanSetProfileCustomUserData(HANDLE client, const GUID *guid, LPCWSTR profileName, DWORD size,
                                          const PBYTE data, PVOID reserved) {
    return onProfile("WlanSetProfileCustomUserData", client, guid, profileName, !reserved && (data || size == 0),
                     [&](sim::WlanService &, sim::WlanProfile &profile) -> DWORD {
                         profile.hasCustomData = size != 0;
                         profile.customData.assign(data, data + size);
                         return ERROR_SUCCESS;
                     });
}

DWORD WINAPI WlanGetProfileCustomUserData(HANDLE client, const GUID *guid, LPCWSTR profileName, PVOID reserved,
                                          DWORD *size, PBYTE *data) {
    return onProfile("WlanGetProfileCustomUserData", client, guid, profileName, !reserved && size && data,
                     [&](sim::WlanService &s, sim::WlanProfile &profile) -> DWORD {
                         *size = 0;
                         *data = nullptr;
                         if (!profile.hasCustomData) return ERROR_FILE_NOT_FOUND;
                         DWORD length = static_cast<DWORD>(profile.customData.size());
                         *data = s.allocate(length);
                         std::memcpy(*data, profile.customData.data(), length);
                         *size = length;
                         return ERROR_SUCCESS;
                     });
}

DWORD WINAPI WlanSetProfileEapXmlUserData(HANDLE client, const GUID *guid, LPCWSTR profileName, DWORD flags,
                                          LPCWSTR userXml, PVOID reserved) {
    return onProfile("WlanSetProfileEapXmlUserData", client, guid, profileName, !reserved && userXml,
                     [&](sim::WlanService &, sim::WlanProfile &profile) -> DWORD {
                         (void)flags;
                         // Windows 7 keeps EAP user data only for a profile
                         // that authenticates with 802.1X.
                         if (isWindows7OrLater() && !sim::WlanProfiles::usesOneX(profile.xml))
                             return ERROR_NOT_SUPPORTED;
                         profile.hasEapUserData = true;
                         profile.eapUserXml = userXml;
                         return ERROR_SUCCESS;
                     });
}

// The connection flags a request may carry: hidden network, ad hoc join
// only, ignore privacy bit, EAPOL passthrough, and from Windows 7 on the
// three that persist a discovery profile.
constexpr DWORD kVistaConnectionFlags = 0x0000000F;
constexpr DWORD kWindows7ConnectionFlags = 0x0000007F;

// Returns as soon as the service has accepted the request; the service's
// thread carries it out and reports it through notifications
// (sim/wlan_connect.cpp).
DWORD WINAPI WlanConnect(HANDLE client, const GUID *guid, const PWLAN_CONNECTION_PARAMETERS parameters,
                         PVOID reserved) {
    auto lock = lockMachine();
    sim::WlanService *s = service();
    if (!s) return ERROR_SERVICE_NOT_ACTIVE;
    const char *fn = "WlanConnect";
    if (reserved || !parameters) return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    if (DWORD error = checkInterface(*s, fn, client, guid)) return done(*s, fn, error, guid);
    const WLAN_CONNECTION_PARAMETERS &p = *parameters;
    if (p.dwFlags & ~(isWindows7OrLater() ? kWindows7ConnectionFlags : kVistaConnectionFlags))
        return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    sim::WlanConnectRequest request;
    request.guid = *guid;
    request.mode = p.wlanConnectionMode;
    if (p.strProfile) request.profile = p.strProfile;
    request.hasSsid = p.pDot11Ssid != nullptr;
    if (p.pDot11Ssid) {
        if (p.pDot11Ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH) return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
        request.ssid.assign(reinterpret_cast<const char *>(p.pDot11Ssid->ucSSID), p.pDot11Ssid->uSSIDLength);
    }
    request.hasBssidList = p.pDesiredBssidList != nullptr;
    request.bssType = p.dot11BssType;
    request.flags = p.dwFlags;
    if (p.wlanConnectionMode == wlan_connection_mode_profile) {
        std::u16string name;
        if (!readName(p.strProfile, name)) return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
        if (!s->profiles.find(*guid, name)) return done(*s, fn, ERROR_NOT_FOUND, guid);
        request.profile = name;
    } else if (p.wlanConnectionMode == wlan_connection_mode_temporary_profile) {
        if (!p.strProfile) return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    } else if (p.wlanConnectionMode == wlan_connection_mode_discovery_secure ||
               p.wlanConnectionMode == wlan_connection_mode_discovery_unsecure) {
        if (!p.pDot11Ssid || p.dot11BssType == dot11_BSS_type_any) return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    } else {
        return done(*s, fn, ERROR_INVALID_PARAMETER, guid);
    }
    s->profiles.connects.push_back(request);
    s->connectLater(*s->find(*guid), request);
    return done(*s, fn, ERROR_SUCCESS, guid);
}
