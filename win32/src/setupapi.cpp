// setupapi device enumeration over the machine's network adapters: the class
// "Net", its present devices in the order they were added, and the registry
// properties the device manager keeps for each.
#include <setupapi.h>

#include <cstdio>
#include <cstring>

#include "stand_in.h"

using namespace win32;

namespace {

struct DeviceProperties {
    std::vector<std::string> hardwareIds;
    std::string friendlyName, deviceDescription, location, manufacturer, driverKey;
};

// A device information set holds a snapshot: adapters added or removed
// afterwards do not change it, as on Windows.
struct DeviceInfoSet : sim::KernelObject {
    std::vector<DeviceProperties> devices;
};

bool parseGuid(const char *text, GUID &guid) {
    unsigned d1, d2, d3, b[8];
    if (std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7]) != 11)
        return false;
    guid.Data1 = d1;
    guid.Data2 = static_cast<WORD>(d2);
    guid.Data3 = static_cast<WORD>(d3);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(b[i]);
    return true;
}

GUID netClassGuid() {
    GUID guid{};
    parseGuid(sim::kNetClassGuid, guid);
    return guid;
}

bool sameGuid(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The property's registry type and bytes; false when the device has none.
bool propertyData(const DeviceProperties &d, DWORD property, DWORD &type, std::string &bytes) {
    auto text = [&](const std::string &s) {
        if (s.empty()) return false;
        type = REG_SZ;
        bytes = s;
        bytes += '\0';
        return true;
    };
    switch (property) {
    case SPDRP_HARDWAREID:
        if (d.hardwareIds.empty()) return false;
        type = REG_MULTI_SZ;
        bytes.clear();
        for (auto &id : d.hardwareIds) {
            bytes += id;
            bytes += '\0';
        }
        bytes += '\0';
        return true;
    case SPDRP_FRIENDLYNAME: return text(d.friendlyName);
    case SPDRP_DEVICEDESC: return text(d.deviceDescription);
    case SPDRP_LOCATION_INFORMATION: return text(d.location);
    case SPDRP_MFG: return text(d.manufacturer);
    case SPDRP_DRIVER: return text(d.driverKey);
    default: return false;
    }
}

}  // namespace

BOOL WINAPI SetupDiClassGuidsFromNameA(PCSTR className, LPGUID list, DWORD listSize, PDWORD required) {
    if (!className) return fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD count = 0;
    if (!required) required = &count;  // the count is optional
    auto lock = lockMachine();
    if (machine().deviceClassLookupFails) return fail(ERROR_INVALID_DATA, FALSE);
    // Only the network class is installed; an unknown class name succeeds
    // with no identifiers.
    if (!sim::equalNoCase(className, "Net")) {
        *required = 0;
        return TRUE;
    }
    *required = 1;
    if (listSize < 1 || !list) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    list[0] = netClassGuid();
    return TRUE;
}

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID *classGuid, PCSTR enumerator, HWND, DWORD flags) {
    if (enumerator) notImplemented("SetupDiGetClassDevsA with an enumerator");
    if (flags & (DIGCF_DEVICEINTERFACE | DIGCF_PROFILE)) notImplemented("SetupDiGetClassDevsA with these flags");
    if (!classGuid && !(flags & DIGCF_ALLCLASSES)) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    auto lock = lockMachine();
    auto &m = machine();
    if (m.deviceListFails) return fail(ERROR_INVALID_DATA, INVALID_HANDLE_VALUE);
    auto set = std::make_shared<DeviceInfoSet>();
    bool netClass = (flags & DIGCF_ALLCLASSES) || sameGuid(*classGuid, netClassGuid());
    if (netClass) {
        for (auto &a : m.adapters) {
            if ((flags & DIGCF_PRESENT) && !a->present) continue;
            DeviceProperties d;
            d.hardwareIds = a->hardwareIds;
            d.friendlyName = a->friendlyName;
            d.deviceDescription = a->deviceDescription;
            d.location = a->location;
            d.manufacturer = a->manufacturer;
            if (!a->driverInstance.empty()) d.driverKey = std::string(sim::kNetClassGuid) + "\\" + a->driverInstance;
            set->devices.push_back(std::move(d));
        }
    }
    return m.handles.add(set);
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA data) {
    auto set = machine().handles.get<DeviceInfoSet>(handle);
    if (!set) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!data) return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (data->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(ERROR_INVALID_USER_BUFFER, FALSE);
    if (index >= set->devices.size()) return fail(ERROR_NO_MORE_ITEMS, FALSE);
    data->ClassGuid = netClassGuid();
    data->DevInst = index + 1;
    data->Reserved = index;
    return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD property, PDWORD type,
                                              PBYTE buffer, DWORD bufferSize, PDWORD required) {
    auto set = machine().handles.get<DeviceInfoSet>(handle);
    if (!set) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->Reserved >= set->devices.size() ||
        data->DevInst != data->Reserved + 1)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!buffer && bufferSize) return fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD valueType = REG_NONE;
    std::string bytes;
    if (!propertyData(set->devices[data->Reserved], property, valueType, bytes)) return fail(ERROR_INVALID_DATA, FALSE);
    DWORD size = static_cast<DWORD>(bytes.size());
    if (required) *required = size;
    if (type) *type = valueType;
    if (bufferSize < size) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::memcpy(buffer, bytes.data(), size);
    return TRUE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    auto &m = machine();
    if (!m.handles.get<DeviceInfoSet>(handle)) return fail(ERROR_INVALID_HANDLE, FALSE);
    m.handles.close(handle);
    return TRUE;
}
