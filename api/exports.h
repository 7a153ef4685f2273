// The exported functions: extern "C", the default C calling convention,
// exported by their plain names through Korvane.def.
#pragma once
#include <windows.h>

#define KOVA_EXPORT extern "C"

KOVA_EXPORT LONG KOVA_GetWinOS();
KOVA_EXPORT LONG KOVA_IsWow64();
KOVA_EXPORT LONG KOVA_DetectUserAdmin();
KOVA_EXPORT LONG KOVA_DetectMoreThanOneProcess();
KOVA_EXPORT LONG KOVA_IsFileExist(LPCSTR path);
KOVA_EXPORT LONG KOVA_StopXpZeroConfig();

// Adapter discovery (no guard).
struct AdapterRecord;
struct AdapterList;
KOVA_EXPORT LONG KOVA_GetAvailableAdapters(AdapterList *list, LONG capacity);
KOVA_EXPORT LONG KOVA_IsDeviceExist(const AdapterRecord *record);
// out holds 256 bytes.
KOVA_EXPORT LONG KOVA_GetDriverPath(const AdapterRecord *record, LPSTR out);

// Registry values (no guard).
KOVA_EXPORT LONG KOVA_ReadRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPDWORD type, LPBYTE data,
                                   LPDWORD dataLength);
KOVA_EXPORT LONG KOVA_WriteRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, const BYTE *data, DWORD type,
                                    DWORD dataLength);

// Not exported: nothing calls it.
LONG KOVA_GetWinEdition();
