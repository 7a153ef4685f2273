// The exports that apply (and, later, store) the AP configuration record,
// by guard family (api/guards.h).
#pragma once
#include <windows.h>

#include "api/exports.h"
#include "softap/ap_config.h"

// No result: nothing happens when a guard fails. Applies the record to the
// driver and leaves the AP-options, RADIUS and rekey records it built in
// the 112-byte block.
KOVA_EXPORT void KOVA_SetConfigData(pApConfigData *config, ApOidRecords *records);
