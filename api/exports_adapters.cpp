// Adapter discovery: no guard, each forwards to one platform function.
#include <cstring>

#include "api/exports.h"
#include "api/guards.h"
#include "platform/adapter_discovery.h"

KOVA_EXPORT LONG KOVA_GetAvailableAdapters(AdapterList *list, LONG capacity) {
    return GetAvailableAdapters(list, capacity);
}

KOVA_EXPORT LONG KOVA_IsDeviceExist(const AdapterRecord *record) {
    // A path without a terminator in its field names no device; reading on
    // would run into the record's other fields.
    return guard::Unguarded(guard::Given("KOVA_IsDeviceExist", record), 0, [&]() -> LONG {
        if (!std::memchr(record->szDevicePath, 0, sizeof(record->szDevicePath))) return 0;
        return IsDeviceExist(record->szDevicePath);
    });
}

KOVA_EXPORT LONG KOVA_GetDriverPath(const AdapterRecord *record, LPSTR out) {
    // The record's pattern field is copied so that a record without a
    // terminator in it cannot be read past.
    return guard::Unguarded(guard::Given("KOVA_GetDriverPath", record), -99, [&] {
        char pattern[sizeof(record->szHardwareIdPattern)] = {};
        lstrcpynA(pattern, record->szHardwareIdPattern, sizeof(pattern));
        return GetDriverPath(pattern, out);
    });
}
