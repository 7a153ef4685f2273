// OID requests: the only code that talks to the adapter's device.
//
// Each request opens the device path ("\\.\" + the adapter's
// NetCfgInstanceId), sends one IOCTL_NDIS_QUERY_GLOBAL_STATS whose input is
// the 4-byte identifier and whose output buffer is the value, and closes the
// device again; nothing is cached between calls, so any thread may call.
// Results are 1 for success and 0 for failure; the Win32 error goes to the
// debug log, not to the caller. Identifiers are in platform/ndis_oids.h.
#pragma once
#include <windows.h>

#include "platform/ndis_oids.h"

// Reads the value of oid into buffer (length bytes). *bytesReturned is set to
// 0 before the request and then holds the count the driver reports; a null
// bytesReturned is allowed.
LONG OIDQueryInfo(LPCSTR devicePath, DWORD oid, LPVOID buffer, DWORD length, LPDWORD bytesReturned);
// Hands buffer (length bytes, 0 allowed) to the driver for oid, after adding
// the set mark of the running OS code (MarkSetOid).
LONG OIDSetInfo(LPCSTR devicePath, DWORD oid, LPVOID buffer, DWORD length);

// 1 when the driver answers the private firmware-version query: the maker's
// driver runs behind the device.
LONG IsDriverResponding(LPCSTR devicePath);
// The adapter's current MAC address (6 bytes).
LONG GetMacAddrs(LPCSTR devicePath, LPBYTE macAddress);
LONG GetEEPROMVer(LPCSTR devicePath, LPDWORD version);
LONG GetFirmwareVer(LPCSTR devicePath, LPDWORD version);
// Reads the EEPROM word of the 2.4 GHz side-band setting; *sideBand is 1
// whether or not the read succeeds (the result tells them apart).
LONG GetSideBandParaFromE2PROM_BG(LPCSTR devicePath, LPLONG sideBand);

// The hardware-register read behind GetSideBandParaFromE2PROM_BG.
constexpr ULONG kSideBandEepromOffset = 0x36;
