// Finding the maker's adapters among the machine's network devices. Which
// devices count is not built in: HWID.ini beside the calling program lists
// hardware-ID patterns per chip family. A search walks the present devices
// of the network class, matches each device's first hardware ID against
// every pattern and fills one adapter record per match whose device path
// opens. The patterns are read once and cached in gVar until
// ReleaseHwidTable (KOVA_DeInitial).
#pragma once
#include <windows.h>

#include "platform/adapter_record.h"

// Result codes.
enum AdapterResult : LONG {
    ADAPTER_OK = 1,
    ADAPTER_NO_DEVICE_LIST = -7,   // the present devices cannot be listed
    ADAPTER_NO_DRIVER_FILE = -8,   // the driver file does not exist
    ADAPTER_NO_DEVICE = -9,        // no device or service found
    ADAPTER_NO_ROOM = -10,         // more entries than the caller's room
    ADAPTER_NO_CLASS = -99,        // the network class cannot be resolved / empty pattern
};

// Chip families: the model index of a record and the sections of HWID.ini.
enum ModelIndex : LONG {
    MODEL_QN1100 = 0, MODEL_QN1100USB, MODEL_QN16, MODEL_QN17, MODEL_QN1300,
    MODEL_QN1310, MODEL_QN1320, MODEL_QN1400, MODEL_QN1410, MODEL_COUNT
};

// The bytes of an adapter list with room for capacity records.
constexpr DWORD AdapterListSize(LONG capacity) {
    return static_cast<DWORD>(sizeof(LONG) + (capacity > 0 ? capacity : 0) * sizeof(AdapterRecord));
}

// Reads the patterns of HWID.ini into list (pattern and model index of each
// record). The number found, or -10 when it exceeds capacity; the list's
// count holds the number found and only capacity records are written.
LONG LoadHwidTable(AdapterList *list, LONG capacity);
// Frees the cached table and clears its loaded mark, so that the next
// search reads HWID.ini again.
void ReleaseHwidTable();

// Fills list with the present adapters of the maker whose device opens.
// 1, -10 (more than capacity; the count says how many), -7, -99; 0 for a
// null list.
LONG GetAvailableAdapters(AdapterList *list, LONG capacity);
// 1 when the device path opens, else 0.
LONG IsDeviceExist(LPCSTR devicePath);
// "\\.\" and the adapter's NetCfgInstanceId, for the driver instance
// ("0007"). 1, or 0 when the identifier cannot be read or the path does not
// fit devicePathSize (the path is then empty).
LONG BuildDevicePath(LPCSTR driverInstance, LPSTR devicePath, DWORD devicePathSize);
// The adapter's NetCfgInstanceId and "\Device\" followed by it. 1, or 0
// (both empty) when it cannot be read or does not fit, and always 0 on
// Windows 9x.
LONG BuildNtDeviceName(LPCSTR driverInstance, LPSTR netCfgInstanceId, DWORD netCfgInstanceIdSize,
                       LPSTR ntDeviceName, DWORD ntDeviceNameSize);
// The root of the network adapters' class key under HKEY_LOCAL_MACHINE,
// with a trailing backslash; an adapter's driver key is this root followed
// by its driver instance. out holds kClassKeyRootSize bytes.
void GetClassKeyRoot(LPSTR out);
constexpr DWORD kClassKeyRootSize = 128;
// The adapter's driver key under HKEY_LOCAL_MACHINE: the class-key root and
// the record's driver instance, cut to outSize bytes (the instance is read
// only within its field).
void BuildDriverKeyPath(const AdapterRecord &record, LPSTR out, DWORD outSize);
// The operating system's virtual Wi-Fi miniport (the hosted network's
// adapter): 2 absent, 1 present and its device opens, 0 present but it does
// not open; -7, -99 as a search. When record is given, its name, friendly
// name, driver instance, location, manufacturer, device path and
// NetCfgInstanceId are set; its other fields are left alone.
LONG GetVMPortStatus(AdapterRecord *record);
// The driver file of the device whose hardware ID matches pattern, as a full
// path. out holds kDriverPathSize bytes. 1, -99 (empty pattern), -9 (no
// device or service), -8 (no such file, or the path does not fit), or the
// failing registry read's code.
LONG GetDriverPath(LPCSTR pattern, LPSTR out);
constexpr DWORD kDriverPathSize = 256;
// The NetCfgInstanceId of the connection named netName (exact match) into
// out (outSize bytes). 1 found, 0 not (out is then empty).
LONG GetNetCfgInstanceIdFromNetName(LPCSTR netName, LPSTR out, DWORD outSize);
// The driver description of the connection named netName into out. 1
// found, 0 not.
LONG GetDevDescFromNetName(LPCSTR netName, LPSTR out, DWORD outSize);
void ZeroBuffer(LPVOID buffer, DWORD length);
