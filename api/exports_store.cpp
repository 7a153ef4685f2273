// The storing and reading exports: each is its guard family and one call.
#include "api/exports_store.h"

#include "api/guards.h"

KOVA_EXPORT LONG KOVA_ReadConfigData(pApConfigData *config) {
    return guard::Boolean(guard::Given("KOVA_ReadConfigData", config), [&](SoftAP &ap) { return ap.ReadConfigData(config); });
}

KOVA_EXPORT void KOVA_WriteandSetConfigData(pApConfigData config, ApOidRecords records) {
    guard::NoResult([&](SoftAP &ap) { ap.WriteandSetConfigData(config, records); });
}

void KOVA_CopyApDefaultToAdapterKey() {
    guard::NoResult([](SoftAP &ap) { ap.CopyApDefaultToAdapterKey(); });
}
