// The exports of the access point's defaults and of the switch between the
// station and access-point settings, by guard family (api/guards.h).
#pragma once
#include <windows.h>

#include "api/exports.h"
#include "softap/ap_config.h"

// Coded: -2 / -9 when a guard fails, else the access-point object's result
// (1; -5 MAC address or a hardware value of the driver key not read; -103
// path of APDefault.ini too long; -105 a text does not fit its field).
// Fills the caller's record field by field; it is not cleared first and
// its texts get no terminator.
KOVA_EXPORT LONG KOVA_GetAPDefault(pApConfigData *config);
// Coded: -2 / -9, else InitAPSettings' result for the selected adapter.
KOVA_EXPORT LONG KOVA_InitAPSettings();
// No result: nothing happens when a guard fails.
KOVA_EXPORT void KOVA_RestoreStationSetting();

// Not exported: nothing calls it (no result).
void KOVA_CheckAPSettings();
