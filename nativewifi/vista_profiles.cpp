#include "nativewifi/vista_profiles.h"

#include <cstring>

#include "nativewifi/native_wifi_mgr.h"
#include "nativewifi/profile_api.h"
#include "nativewifi/profile_data.h"
#include "platform/debug_log.h"

LONG RemoveAllWindowsProfiles(CNativeWiFiMgr *manager) {
    if (!manager) return 1;
    manager->Disconnect();
    if (CNativeWiFiProfileApi *profiles = manager->ProfileApi()) profiles->DeleteAllProfiles();
    return 1;
}

void ConnectOpenAdhocWindowsProfile(CNativeWiFiMgr *manager, LPCSTR ssid, LONG length) {
    if (!manager || !ssid || ssid[0] == 0 || length <= 0) return;
    CNativeWiFiProfileApi *profiles = manager->ProfileApi();
    if (!profiles) return;
    profiles->DeleteAllProfiles();
    // Only the SSID's own bytes are read: the text may be shorter than the
    // length claims, and the record holds 32.
    DWORD copy = static_cast<DWORD>(length) < kProfileSsidSize ? static_cast<DWORD>(length) : kProfileSsidSize;
    DWORD textLength = static_cast<DWORD>(strnlen(ssid, copy));
    if (textLength < copy) {
        DebugPrint("[Korvane] SoftAP_Vista::SetVistaWindowsProfile(): SSID shorter than its length, cut to %d\n",
                   textLength);
        copy = textLength;
    }
    ProfileData profile{};
    profile.SSIDLength = copy;
    std::memcpy(profile.SSID, ssid, copy);
    profile.NetworkType = 0;  // ad hoc
    profile.AuthMode = 0;     // open
    profile.CipherMode = 1;   // no encryption
    manager->ApConnect(&profile);
}

LONG RemoveQuentaWindowsProfiles(CNativeWiFiMgr *manager) {
    if (!manager) return 1;
    if (CNativeWiFiProfileApi *profiles = manager->ProfileApi()) profiles->DeleteQuentaProfiles();
    return 1;
}
