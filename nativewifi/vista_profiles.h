// The Windows profiles the Vista access point leaves in the WLAN service
// and removes again, through its Native Wi-Fi manager. The access point's
// DeleteVistaWindowsProfile, SetVistaWindowsProfile and
// WlanDeleteAllQuentaWindowsProfiles are each one call of these; a null
// manager (wlanapi.dll did not load) or a manager without its profile
// member deletes nothing.
#pragma once
#include <windows.h>

class CNativeWiFiMgr;

// Disconnects the interface, then deletes every one of its profiles.
// Always 1: neither failure is the caller's to handle.
LONG RemoveAllWindowsProfiles(CNativeWiFiMgr *manager);

// Replaces every profile of the interface by an open ad hoc profile of the
// SSID (the first length bytes of ssid, at most 32) and connects with it.
// An empty or missing SSID, or a negative length, changes nothing.
void ConnectOpenAdhocWindowsProfile(CNativeWiFiMgr *manager, LPCSTR ssid, LONG length);

// Deletes the profiles that carry the maker tag. Always 1.
LONG RemoveQuentaWindowsProfiles(CNativeWiFiMgr *manager);
