// The exports for the Windows profiles of the access point (Vista and
// later; the older object answers with its base behaviour).
#include "api/exports_profiles.h"

#include "api/guards.h"

KOVA_EXPORT LONG KOVA_DeleteVistaWindowsProfile() {
    return guard::Coded([](SoftAP &ap) { return ap.DeleteVistaWindowsProfile(); });
}

KOVA_EXPORT LONG KOVA_WlanDeleteAllQuentaWindowsProfiles() {
    return guard::CodedProbe([](SoftAP &ap) { return ap.WlanDeleteAllQuentaWindowsProfiles(); });
}

KOVA_EXPORT void KOVA_SetVistaWindowsProfile(LPCSTR ssid, LONG length) {
    guard::NoResult(guard::Given("KOVA_SetVistaWindowsProfile", ssid),
                    [&](SoftAP &ap) { ap.SetVistaWindowsProfile(ssid, length); });
}
