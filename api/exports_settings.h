// The exported stored-settings operations of the access-point object
// (api/exports_settings.cpp); softap/stored_settings.h tells what is stored
// where.
#pragma once
#include <windows.h>

#include "api/exports.h"

// Boolean family (0 when a guard fails); 1 when the value was read or
// every copy was written.
// The policy's decimal characters, without terminator (at most 11).
KOVA_EXPORT LONG KOVA_ReadAccessPolicy(LPSTR policy);
// list holds 1024 bytes: the stored multi-string followed by zeros.
KOVA_EXPORT LONG KOVA_ReadAccessList(LPBYTE list);
KOVA_EXPORT LONG KOVA_WriteAccessPolicy(LONG policy);
// length bytes (0 to 1024) of a multi-string, stored as given.
KOVA_EXPORT LONG KOVA_WriteAccessList(LPCSTR list, LONG length);
KOVA_EXPORT LONG KOVA_ReadBACap(LPDWORD value);
// No-result family.
KOVA_EXPORT void KOVA_WriteBACap(DWORD value);
// No-result family; mac receives 6 bytes.
KOVA_EXPORT void KOVA_ConvertMACStrToByte(LPCSTR macText, LPBYTE mac);

// Not exported: nothing calls it (no-result family). out holds outSize
// bytes.
void KOVA_ReadTGnWiFiTest(LPSTR out, DWORD outSize);
