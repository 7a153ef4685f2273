// A search, step by step: the HWID table is loaded once (HWID.ini beside
// the calling program, nine sections in model-index order); the network
// class "Net" is resolved and its present devices listed; each device's
// first hardware ID, upper-cased, is tested against every pattern of the
// table, and a match fills a record from the device's properties and its
// driver key. A record is listed only when its device path opens.
#include "platform/adapter_discovery.h"

#include <setupapi.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/gvar.h"
#include "platform/debug_log.h"
#include "platform/registry_utils.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "afx/afxmt.h"

namespace {

const char kNetClassKeyNt[] = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";
const char kNetClassKey9x[] = "SYSTEM\\CurrentControlSet\\Services\\Class\\Net";
const char kNetworkKey[] = "System\\CurrentControlSet\\Control\\Network\\{4d36e972-e325-11ce-bfc1-08002be10318}";
const char kClassKeyLower[] = "System\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
const char kVirtualMiniportId[] = "{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP";

const char *const kHwidSections[MODEL_COUNT] = {"QN1100", "QN1100USB", "QN16",   "QN17",  "QN1300",
                                                "QN1310", "QN1320",    "QN1400", "QN1410"};

bool isWin9x() { return IsWin9xCode(gVar.nOSCode); }

void upperAscii(std::string &text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Copies text into a fixed field, cut to the field and always terminated.
template <size_t N> void copyField(CHAR (&field)[N], const std::string &text) {
    lstrcpynA(field, text.c_str(), static_cast<int>(N));
}

// Joins parts into out only when the whole fits; else out is empty.
bool joinInto(LPSTR out, DWORD outSize, std::initializer_list<LPCSTR> parts) {
    std::string text;
    for (LPCSTR p : parts) text += p ? p : "";
    if (!out || outSize == 0) return false;
    if (text.size() >= outSize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The present devices of the network class, released on every path.
class NetDeviceList {
public:
    // 1, -99 when the class cannot be resolved, -7 when it cannot be listed.
    LONG Open() {
        GUID guids[3];
        DWORD required = 0;
        if (!SetupDiClassGuidsFromNameA("Net", guids, 3, &required) || required == 0) return ADAPTER_NO_CLASS;
        m_hDevInfo = SetupDiGetClassDevsA(&guids[0], nullptr, nullptr, DIGCF_PRESENT);
        if (m_hDevInfo == INVALID_HANDLE_VALUE) return ADAPTER_NO_DEVICE_LIST;
        return ADAPTER_OK;
    }
    ~NetDeviceList() {
        if (m_hDevInfo != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(m_hDevInfo);
    }
    bool Next(SP_DEVINFO_DATA &data) {
        data = {};
        data.cbSize = sizeof(SP_DEVINFO_DATA);
        return SetupDiEnumDeviceInfo(m_hDevInfo, m_nIndex++, &data) != FALSE;
    }
    // A text property; empty when the device has none. A property longer
    // than the usual 256 bytes is read whole, so that the fields can cut it
    // rather than lose it. For a multi-string property this is its first
    // string.
    std::string Property(SP_DEVINFO_DATA &data, DWORD property) {
        std::vector<BYTE> buffer(256, 0);
        DWORD required = 0;
        if (!SetupDiGetDeviceRegistryPropertyA(m_hDevInfo, &data, property, nullptr, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), &required)) {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required <= buffer.size() || required > 65536)
                return {};
            buffer.assign(required, 0);
            if (!SetupDiGetDeviceRegistryPropertyA(m_hDevInfo, &data, property, nullptr, buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), &required))
                return {};
        }
        size_t n = 0;
        while (n < buffer.size() && buffer[n]) ++n;
        return std::string(reinterpret_cast<const char *>(buffer.data()), n);
    }

private:
    HDEVINFO m_hDevInfo = INVALID_HANDLE_VALUE;
    DWORD m_nIndex = 0;
};

// The adapter's subkey under the class key: what follows the last
// backslash of its driver key name ("{4D36E972-...}\0007" gives "0007").
// Empty when it would not fit the record's field, since a cut instance
// would name another adapter's key.
std::string driverInstanceOf(const std::string &driverKey) {
    auto slash = driverKey.find_last_of('\\');
    std::string instance = slash == std::string::npos ? driverKey : driverKey.substr(slash + 1);
    if (instance.size() >= sizeof(AdapterRecord{}.szDriverInstance)) return {};
    return instance;
}

// The fields a search and the virtual miniport share.
void fillDeviceFields(NetDeviceList &devices, SP_DEVINFO_DATA &data, AdapterRecord &record) {
    std::string friendly = devices.Property(data, SPDRP_FRIENDLYNAME);
    copyField(record.szFriendlyName, friendly);
    copyField(record.szName, friendly.empty() ? devices.Property(data, SPDRP_DEVICEDESC) : friendly);
    copyField(record.szDriverInstance, driverInstanceOf(devices.Property(data, SPDRP_DRIVER)));
    copyField(record.szLocation, devices.Property(data, SPDRP_LOCATION_INFORMATION));
    copyField(record.szManufacturer, devices.Property(data, SPDRP_MFG));
    if (record.szDriverInstance[0]) BuildDevicePath(record.szDriverInstance, record.szDevicePath, sizeof(record.szDevicePath));
}

std::string hwidIniPath() {
    // Without the program's directory a bare name would be looked up in the
    // Windows directory; an impossible name finds nothing instead.
    char path[MAX_PATH];
    if (!BuildHostProgramFilePath("HWID.ini", path, sizeof(path))) return {};
    return path;
}

// Guards the cached table and its loaded flag: two first searches on two
// threads load it once, and a release never frees it under a search.
// Built on first use, so that a caller during the module's static
// initialisation finds it ready.
CCriticalSection &g_hwidTableLock() {
    static CCriticalSection section;
    return section;
}

// Loads the cache (under g_hwidTableLock): the table is sized by a first pass with room for one
// pattern. The held count never exceeds the room, even when the file grew
// between the two passes.
void loadHwidCache() {
    LONG capacity = 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto *table = static_cast<AdapterList *>(::operator new(AdapterListSize(capacity), std::nothrow));
        if (!table) return;
        LONG found = LoadHwidTable(table, capacity);
        if (found != ADAPTER_NO_ROOM || attempt == 2) {
            if (table->nCount > capacity) table->nCount = capacity;
            gVar.pHwidTable = table;
            gVar.bHwidTableLoaded = true;
            return;
        }
        capacity = table->nCount;
        ::operator delete(table);
    }
}

}  // namespace

LONG LoadHwidTable(AdapterList *list, LONG capacity) {
    if (!list) return 0;
    if (capacity < 0) capacity = 0;
    std::string path = hwidIniPath();
    LONG count = 0;
    list->nCount = 0;
    for (LONG model = 0; model < MODEL_COUNT && !path.empty(); ++model) {
        for (int n = 1;; ++n) {
            char key[32];
            char pattern[64] = {};
            wsprintfA(key, "DeviceID_%d", n);
            GetPrivateProfileStringA(kHwidSections[model], key, "", pattern, sizeof(pattern), path.c_str());
            if (!pattern[0]) break;
            if (count < capacity) {
                AdapterRecord &record = list->records[count];
                std::memset(&record, 0, sizeof(record));
                std::string upper = pattern;
                upperAscii(upper);
                copyField(record.szHardwareIdPattern, upper);
                record.nModelIndex = model;
            }
            ++count;
        }
    }
    list->nCount = count;
    return count > capacity ? ADAPTER_NO_ROOM : count;
}

void ReleaseHwidTable() {
    CSingleLock lock(g_hwidTableLock());
    ::operator delete(gVar.pHwidTable);
    gVar.pHwidTable = nullptr;
    gVar.bHwidTableLoaded = false;
}

LONG GetAvailableAdapters(AdapterList *list, LONG capacity) {
    DebugPrint("[Korvane] --> GetAvailableAdapters()\n");
    if (!list) {
        DebugPrint("[Korvane] <-- GetAvailableAdapters(), no adapter list\n");
        return 0;
    }
    if (capacity < 0) capacity = 0;
    CSingleLock lock(g_hwidTableLock());
    if (!gVar.bHwidTableLoaded) loadHwidCache();
    list->nCount = 0;
    NetDeviceList devices;
    LONG rc = devices.Open();
    if (rc != ADAPTER_OK) {
        DebugPrint("[Korvane] <-- GetAvailableAdapters(), the network devices cannot be listed (%d)\n", rc);
        return rc;
    }
    const AdapterList *table = gVar.pHwidTable;
    LONG patterns = table ? table->nCount : 0;
    LONG count = 0;
    SP_DEVINFO_DATA data;
    while (devices.Next(data)) {
        std::string hardwareId = devices.Property(data, SPDRP_HARDWAREID);
        upperAscii(hardwareId);
        if (hardwareId.empty()) continue;
        for (LONG i = 0; i < patterns; ++i) {
            const AdapterRecord &entry = table->records[i];
            if (!entry.szHardwareIdPattern[0] || hardwareId.find(entry.szHardwareIdPattern) == std::string::npos)
                continue;
            AdapterRecord record;
            std::memset(&record, 0, sizeof(record));
            copyField(record.szHardwareIdPattern, entry.szHardwareIdPattern);
            record.nModelIndex = entry.nModelIndex;
            fillDeviceFields(devices, data, record);
            if (record.szDriverInstance[0])
                BuildNtDeviceName(record.szDriverInstance, record.szNetCfgInstanceId, sizeof(record.szNetCfgInstanceId),
                                  record.szNtDeviceName, sizeof(record.szNtDeviceName));
            if (!IsDeviceExist(record.szDevicePath)) continue;
            if (count < capacity) list->records[count] = record;
            ++count;
        }
    }
    list->nCount = count;
    if (count == 0) DebugPrint("[Korvane] No Available Adapter\n");
    if (count > capacity) return ADAPTER_NO_ROOM;
    DebugPrint("[Korvane] <-- GetAvailableAdapters(), Available adapter number = %d\n", count);
    return ADAPTER_OK;
}

LONG IsDeviceExist(LPCSTR devicePath) {
    if (!devicePath || !devicePath[0]) return 0;
    HANDLE device = CreateFileA(devicePath, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(device);
    return 1;
}

LONG BuildDevicePath(LPCSTR driverInstance, LPSTR devicePath, DWORD devicePathSize) {
    if (!devicePath || devicePathSize == 0) return 0;
    devicePath[0] = '\0';
    if (!driverInstance) return 0;
    std::string key = std::string(isWin9x() ? kNetClassKey9x : kNetClassKeyNt) + "\\" + driverInstance;
    char value[256];
    if (QuGetRegText(HKEY_LOCAL_MACHINE, key.c_str(), isWin9x() ? "DeviceVxDs" : "NetCfgInstanceId", value,
                     sizeof(value)) != REGUTIL_OK)
        return 0;
    return joinInto(devicePath, devicePathSize, {"\\\\.\\", value}) ? 1 : 0;
}

LONG BuildNtDeviceName(LPCSTR driverInstance, LPSTR netCfgInstanceId, DWORD netCfgInstanceIdSize, LPSTR ntDeviceName,
                       DWORD ntDeviceNameSize) {
    if (!netCfgInstanceId || !ntDeviceName || netCfgInstanceIdSize == 0 || ntDeviceNameSize == 0) return 0;
    netCfgInstanceId[0] = '\0';
    ntDeviceName[0] = '\0';
    if (!driverInstance || isWin9x()) return 0;
    std::string key = std::string(kNetClassKeyNt) + "\\" + driverInstance;
    char value[128];
    if (QuGetRegText(HKEY_LOCAL_MACHINE, key.c_str(), "NetCfgInstanceId", value, sizeof(value)) != REGUTIL_OK) return 0;
    if (!joinInto(netCfgInstanceId, netCfgInstanceIdSize, {value}) ||
        !joinInto(ntDeviceName, ntDeviceNameSize, {"\\Device\\", value})) {
        netCfgInstanceId[0] = '\0';
        ntDeviceName[0] = '\0';
        return 0;
    }
    return 1;
}

void GetClassKeyRoot(LPSTR out) {
    if (!out) return;
    joinInto(out, kClassKeyRootSize, {isWin9x() ? kNetClassKey9x : kNetClassKeyNt, "\\"});
}

LONG GetVMPortStatus(AdapterRecord *record) {
    NetDeviceList devices;
    LONG rc = devices.Open();
    if (rc != ADAPTER_OK) return rc;
    SP_DEVINFO_DATA data;
    while (devices.Next(data)) {
        std::string hardwareId = devices.Property(data, SPDRP_HARDWAREID);
        upperAscii(hardwareId);
        if (hardwareId != kVirtualMiniportId) continue;
        AdapterRecord found;
        std::memset(&found, 0, sizeof(found));
        fillDeviceFields(devices, data, found);
        if (found.szDriverInstance[0]) {
            char ntName[256];
            BuildNtDeviceName(found.szDriverInstance, found.szNetCfgInstanceId, sizeof(found.szNetCfgInstanceId),
                              ntName, sizeof(ntName));
        }
        if (record) {
            std::memcpy(record->szName, found.szName, sizeof(found.szName));
            std::memcpy(record->szFriendlyName, found.szFriendlyName, sizeof(found.szFriendlyName));
            std::memcpy(record->szDriverInstance, found.szDriverInstance, sizeof(found.szDriverInstance));
            std::memcpy(record->szLocation, found.szLocation, sizeof(found.szLocation));
            std::memcpy(record->szManufacturer, found.szManufacturer, sizeof(found.szManufacturer));
            std::memcpy(record->szDevicePath, found.szDevicePath, sizeof(found.szDevicePath));
            std::memcpy(record->szNetCfgInstanceId, found.szNetCfgInstanceId, sizeof(found.szNetCfgInstanceId));
        }
        return IsDeviceExist(found.szDevicePath);
    }
    return 2;
}

namespace {

// The service (NT) or driver (9x) of the first device instance below
// HKLM\enumKey whose device key name contains the identifiers.
bool findDeviceService(const std::string &enumKey, const std::string &identifiers, char (&service)[64]) {
    char device[kRegSubKeyNameSize];
    for (DWORD i = 0; EnumRegSubKey(HKEY_LOCAL_MACHINE, enumKey.c_str(), i, device) == REGUTIL_OK; ++i) {
        std::string upper = device;
        upperAscii(upper);
        if (upper.find(identifiers) == std::string::npos) continue;
        std::string deviceKey = enumKey + "\\" + device;
        char instance[kRegSubKeyNameSize];
        for (DWORD j = 0; EnumRegSubKey(HKEY_LOCAL_MACHINE, deviceKey.c_str(), j, instance) == REGUTIL_OK; ++j) {
            std::string instanceKey = deviceKey + "\\" + instance;
            if (QuGetRegText(HKEY_LOCAL_MACHINE, instanceKey.c_str(), isWin9x() ? "Driver" : "Service", service,
                             sizeof(service)) == REGUTIL_OK &&
                service[0])
                return true;
        }
    }
    return false;
}

bool startsWithNoCase(const std::string &text, const char *prefix) {
    std::string head = text.substr(0, std::strlen(prefix)), expected = prefix;
    upperAscii(head);
    upperAscii(expected);
    return head == expected;
}

// The driver file's full path from a service's ImagePath: a path relative
// to the Windows directory (the usual "system32\DRIVERS\x.sys"), one below
// "\SystemRoot\" or "%SystemRoot%\", an NT path "\??\C:\..." or a drive path.
std::string driverFileFromImagePath(const std::string &imagePath, const char *windowsDirectory) {
    if (isWin9x()) return std::string(windowsDirectory) + "\\System\\" + imagePath;
    if (startsWithNoCase(imagePath, "\\SystemRoot\\"))
        return std::string(windowsDirectory) + imagePath.substr(std::strlen("\\SystemRoot"));
    if (startsWithNoCase(imagePath, "%SystemRoot%\\"))
        return std::string(windowsDirectory) + imagePath.substr(std::strlen("%SystemRoot%"));
    if (imagePath.rfind("\\??\\", 0) == 0) return imagePath.substr(4);
    if (imagePath.size() >= 3 && imagePath[1] == ':' && imagePath[2] == '\\') return imagePath;
    return std::string(windowsDirectory) + "\\" + imagePath;
}

}  // namespace

LONG GetDriverPath(LPCSTR pattern, LPSTR out) {
    if (out) out[0] = '\0';
    if (!pattern || !pattern[0]) return ADAPTER_NO_CLASS;
    auto failed = [](LONG rc) {
        DebugPrint("[Korvane] Get Driver Path Failed!\n");
        return rc;
    };
    if (!out) return failed(ADAPTER_NO_DRIVER_FILE);
    // The bus is what precedes the first backslash ("PCI", "USB"); a pattern
    // without one names no device.
    std::string text = pattern;
    auto slash = text.find('\\');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return failed(ADAPTER_NO_DEVICE);
    std::string bus = text.substr(0, slash), identifiers = text.substr(slash + 1);
    upperAscii(identifiers);
    std::string enumKey = (isWin9x() ? "Enum\\" : "SYSTEM\\CurrentControlSet\\Enum\\") + bus;

    char service[64] = {};
    if (!findDeviceService(enumKey, identifiers, service)) return failed(ADAPTER_NO_DEVICE);

    std::string serviceKey = isWin9x() ? std::string("SYSTEM\\CurrentControlSet\\Services\\Class\\") + service
                                       : std::string("SYSTEM\\CurrentControlSet\\Services\\") + service;
    char imagePath[MAX_PATH];
    LONG rc = QuGetRegText(HKEY_LOCAL_MACHINE, serviceKey.c_str(), isWin9x() ? "DeviceVxDs" : "ImagePath", imagePath,
                           sizeof(imagePath));
    if (rc != REGUTIL_OK) return failed(rc);
    if (!imagePath[0]) return failed(ADAPTER_NO_DRIVER_FILE);

    char windowsDirectory[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windowsDirectory, sizeof(windowsDirectory));
    if (n == 0 || n >= sizeof(windowsDirectory)) return failed(ADAPTER_NO_DRIVER_FILE);
    std::string path = driverFileFromImagePath(imagePath, windowsDirectory);
    if (path.size() >= kDriverPathSize || !IsFileExist(path.c_str())) return failed(ADAPTER_NO_DRIVER_FILE);
    std::memcpy(out, path.c_str(), path.size() + 1);
    DebugPrint("[Korvane] Get Driver Path = %s\n", out);
    return ADAPTER_OK;
}

namespace {
// Walks the network connections for the one named netName (exact match).
bool findConnection(LPCSTR netName, char (&id)[kRegSubKeyNameSize]) {
    if (!netName) return false;
    for (DWORD i = 0; EnumRegSubKey(HKEY_LOCAL_MACHINE, kNetworkKey, i, id) == REGUTIL_OK; ++i) {
        std::string connectionKey = std::string(kNetworkKey) + "\\" + id + "\\Connection";
        char name[128];
        if (QuGetRegText(HKEY_LOCAL_MACHINE, connectionKey.c_str(), "Name", name, sizeof(name)) == REGUTIL_OK &&
            std::strcmp(name, netName) == 0)
            return true;
    }
    return false;
}
}  // namespace

LONG GetNetCfgInstanceIdFromNetName(LPCSTR netName, LPSTR out, DWORD outSize) {
    DebugPrint("[Korvane] --> GetNetCfgInstanceIdFromNetName()\n");
    char id[kRegSubKeyNameSize];
    LONG rc = 0;
    if (out && outSize) {
        out[0] = '\0';
        if (findConnection(netName, id) && joinInto(out, outSize, {id})) rc = 1;
    }
    DebugPrint("[Korvane] <-- GetNetCfgInstanceIdFromNetName(), Return Value = %d\n", rc);
    return rc;
}

LONG GetDevDescFromNetName(LPCSTR netName, LPSTR out, DWORD outSize) {
    DebugPrint("[Korvane] --> GetDevDescFromNetName()\n");
    LONG rc = 0;
    char id[kRegSubKeyNameSize];
    if (out && outSize && findConnection(netName, id)) {
        char instance[kRegSubKeyNameSize];
        for (DWORD i = 0; EnumRegSubKey(HKEY_LOCAL_MACHINE, kClassKeyLower, i, instance) == REGUTIL_OK; ++i) {
            std::string key = std::string(kClassKeyLower) + "\\" + instance;
            char value[128];
            if (QuGetRegText(HKEY_LOCAL_MACHINE, key.c_str(), "NetCfgInstanceId", value, sizeof(value)) != REGUTIL_OK ||
                std::strcmp(value, id) != 0)
                continue;
            if (QuGetRegText(HKEY_LOCAL_MACHINE, key.c_str(), "DriverDesc", out, outSize) == REGUTIL_OK) {
                rc = 1;
                break;
            }
        }
    }
    DebugPrint("[Korvane] <-- GetDevDescFromNetName()\n");
    return rc;
}

void ZeroBuffer(LPVOID buffer, DWORD length) {
    if (buffer) std::memset(buffer, 0, length);
}

void BuildDriverKeyPath(const AdapterRecord &record, LPSTR out, DWORD outSize) {
    if (!out || outSize == 0) return;
    char root[kClassKeyRootSize] = {};
    GetClassKeyRoot(root);
    lstrcpynA(out, root, static_cast<int>(outSize));
    char instance[sizeof(record.szDriverInstance) + 1] = {};
    std::memcpy(instance, record.szDriverInstance, sizeof(record.szDriverInstance));
    int used = lstrlenA(out);
    lstrcpynA(out + used, instance, static_cast<int>(outSize) - used);
}
