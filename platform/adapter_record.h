// The adapter record: one per adapter of the maker, handed to the caller by
// KOVA_GetAvailableAdapters and back by KOVA_AdapterSelect, so its layout is
// part of the exported interface.
#pragma once
#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)
struct AdapterRecord {
    CHAR szName[64];             // friendly name, or the device description
    CHAR szHardwareIdPattern[64];  // the HWID.ini pattern that matched, upper case
    CHAR szDriverInstance[8];    // "0007": the subkey under the class key
    CHAR szFriendlyName[256];
    CHAR szDevicePath[64];       // "\\.\{NetCfgInstanceId}"
    CHAR szNetCfgInstanceId[64];
    CHAR szNtDeviceName[256];    // "\Device\{NetCfgInstanceId}"
    CHAR szLocation[256];
    CHAR szManufacturer[256];
    LONG nModelIndex;            // chip family
    BYTE reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(AdapterRecord) == 1300);
static_assert(offsetof(AdapterRecord, szHardwareIdPattern) == 64);
static_assert(offsetof(AdapterRecord, szDriverInstance) == 128);
static_assert(offsetof(AdapterRecord, szFriendlyName) == 136);
static_assert(offsetof(AdapterRecord, szDevicePath) == 392);
static_assert(offsetof(AdapterRecord, szNetCfgInstanceId) == 456);
static_assert(offsetof(AdapterRecord, szNtDeviceName) == 520);
static_assert(offsetof(AdapterRecord, szLocation) == 776);
static_assert(offsetof(AdapterRecord, szManufacturer) == 1032);
static_assert(offsetof(AdapterRecord, nModelIndex) == 1288);

// An adapter list: a count followed by the caller's room for records. The
// count is the number found, also when it exceeds the room.
#pragma pack(push, 1)
struct AdapterList {
    LONG nCount;
    AdapterRecord records[1];
};
#pragma pack(pop)
static_assert(offsetof(AdapterList, records) == 4);
