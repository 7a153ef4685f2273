// The defaults and settings-switch exports: each is its guard family and
// one call.
#include "api/exports_defaults.h"

#include <cstring>
#include <string>

#include "api/guards.h"
#include "platform/registry_utils.h"
#include "softap/switch_settings.h"

namespace {
// The selected record's driver instance, cut at its field's end when the
// caller's record had no terminator there.
std::string DriverInstanceOf(const AdapterRecord &record) {
    const char *begin = record.szDriverInstance;
    const void *end = std::memchr(begin, 0, sizeof(record.szDriverInstance));
    return std::string(begin, end ? static_cast<const char *>(end) : begin + sizeof(record.szDriverInstance));
}
}  // namespace

KOVA_EXPORT LONG KOVA_GetAPDefault(pApConfigData *config) {
    return guard::Coded(guard::Given("KOVA_GetAPDefault", config), REGUTIL_READ_FAILED, [&](SoftAP &ap) { return ap.GetAPDefault(config); });
}

KOVA_EXPORT LONG KOVA_InitAPSettings() {
    return guard::Coded([](SoftAP &) {
        const AdapterRecord &a = guard::Selected();
        return InitAPSettings(DriverInstanceOf(a).c_str(), a.szDevicePath);
    });
}

KOVA_EXPORT void KOVA_RestoreStationSetting() {
    guard::NoResult([](SoftAP &ap) { ap.RestoreStationSetting(); });
}

void KOVA_CheckAPSettings() {
    guard::NoResult([](SoftAP &) {
        const AdapterRecord &a = guard::Selected();
        CheckAPSettings(DriverInstanceOf(a).c_str(), a.szDevicePath);
    });
}
