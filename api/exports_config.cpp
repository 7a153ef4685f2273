// The configuration exports: each is its guard family and one call.
#include "api/exports_config.h"

#include "api/guards.h"

KOVA_EXPORT void KOVA_SetConfigData(pApConfigData *config, ApOidRecords *records) {
    guard::NoResult(guard::Given("KOVA_SetConfigData", config, records),
                    [&](SoftAP &ap) { ap.SetConfigData(config, records); });
}
