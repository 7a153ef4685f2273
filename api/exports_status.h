// The exported status operations (api/exports_status.cpp).
#pragma once
#include <windows.h>

#include "api/exports.h"

struct ApWLANStatus;  // softap/wlan_status.h

// Boolean family (0 when a guard fails): fills the caller's status record
// (464 bytes on Windows 2000/XP, 540 on Vista and later); 1 when filled.
KOVA_EXPORT LONG KOVA_QueryApWLANStatus(ApWLANStatus *status);
// Coded family (-2 not initialised, -9 device gone): RSSI in dBm to a
// signal quality of 0 to 100.
KOVA_EXPORT LONG KOVA_ConvertRssiToSignalQuality(LONG rssi);
// No-result family: the driver's HT transmit setting word; 0 for chips
// without 802.11n.
KOVA_EXPORT void KOVA_QueryHTStatus(WORD *htWord);
