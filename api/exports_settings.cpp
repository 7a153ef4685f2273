// The stored-settings exports: each is its guard family and one call
// (api/guards.h).
#include "api/exports_settings.h"

#include "api/guards.h"

KOVA_EXPORT LONG KOVA_ReadAccessPolicy(LPSTR policy) {
    return guard::Boolean(guard::Given("KOVA_ReadAccessPolicy", policy),
                          [&](SoftAP &ap) { return ap.ReadAccessPolicy(policy); });
}

KOVA_EXPORT LONG KOVA_ReadAccessList(LPBYTE list) {
    return guard::Boolean(guard::Given("KOVA_ReadAccessList", list), [&](SoftAP &ap) { return ap.ReadAccessList(list); });
}

KOVA_EXPORT LONG KOVA_WriteAccessPolicy(LONG policy) {
    return guard::Boolean([&](SoftAP &ap) { return ap.WriteAccessPolicy(policy); });
}

KOVA_EXPORT LONG KOVA_WriteAccessList(LPCSTR list, LONG length) {
    // A null list of length 0 clears the stored list.
    return guard::Boolean(
        [&](SoftAP &ap) { return ap.WriteAccessList(reinterpret_cast<const BYTE *>(list), length); });
}

KOVA_EXPORT LONG KOVA_ReadBACap(LPDWORD value) {
    return guard::Boolean(guard::Given("KOVA_ReadBACap", value), [&](SoftAP &ap) { return ap.ReadBACap(value); });
}

KOVA_EXPORT void KOVA_WriteBACap(DWORD value) {
    guard::NoResult([&](SoftAP &ap) { ap.WriteBACap(value); });
}

KOVA_EXPORT void KOVA_ConvertMACStrToByte(LPCSTR macText, LPBYTE mac) {
    guard::NoResult(guard::Given("KOVA_ConvertMACStrToByte", mac),
                    [&](SoftAP &) { SoftAP::ConvertMACStrToByte(macText, mac); });
}

void KOVA_ReadTGnWiFiTest(LPSTR out, DWORD outSize) {
    guard::NoResult(guard::Given("KOVA_ReadTGnWiFiTest", out), [&](SoftAP &ap) { ap.ReadTGnWiFiTest(out, outSize); });
}
