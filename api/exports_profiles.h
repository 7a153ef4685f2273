// The Windows profiles of the access point (api/exports_profiles.cpp).
#pragma once
#include "api/exports.h"

KOVA_EXPORT LONG KOVA_DeleteVistaWindowsProfile();
KOVA_EXPORT LONG KOVA_WlanDeleteAllQuentaWindowsProfiles();
// The first length bytes of ssid (at most 32) name the open ad hoc network.
KOVA_EXPORT void KOVA_SetVistaWindowsProfile(LPCSTR ssid, LONG length);
