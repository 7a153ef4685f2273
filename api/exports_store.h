// The exports that read the live configuration from the registry and that
// store and apply it, by guard family (api/guards.h).
#pragma once
#include <windows.h>

#include "api/exports.h"
#include "softap/ap_config.h"

// Boolean: 0 when a guard fails, no record is given, or not one value of
// the driver key could be read; else 1. Fields whose values are missing keep
// what the caller passed.
KOVA_EXPORT LONG KOVA_ReadConfigData(pApConfigData *config);
// No result: nothing happens when a guard fails. The record (548 bytes)
// and the OID-record block (112 bytes) are passed by value.
KOVA_EXPORT void KOVA_WriteandSetConfigData(pApConfigData config, ApOidRecords records);

// Not exported: nothing calls it (no result).
void KOVA_CopyApDefaultToAdapterKey();
