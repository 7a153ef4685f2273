// The key and authentication-mode exports: each is its guard family and one
// call (api/guards.h).
#include "api/exports_security.h"

#include "api/guards.h"

KOVA_EXPORT LONG KOVA_QueryAuthMode(LONG *mode) {
    return guard::Boolean(guard::Given("KOVA_QueryAuthMode", mode), [&](SoftAP &ap) { return ap.QueryAuthMode(mode); });
}

KOVA_EXPORT LONG KOVA_ReadAuthMode(LONG *mode) {
    return guard::Boolean(guard::Given("KOVA_ReadAuthMode", mode), [&](SoftAP &ap) { return ap.ReadAuthMode(mode); });
}

KOVA_EXPORT void KOVA_SetAuthSecuKey(const dataDlgAuthSecu *security, LPCSTR ssid, LONG ssidLength) {
    guard::NoResult(guard::Given("KOVA_SetAuthSecuKey", security), [&](SoftAP &ap) { ap.SetAuthSecuKey(security, reinterpret_cast<const BYTE *>(ssid), ssidLength); });
}
