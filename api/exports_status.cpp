// The status exports: each is its guard family and one call (api/guards.h).
#include "api/exports_status.h"

#include "api/guards.h"
#include "softap/wlan_status.h"

KOVA_EXPORT LONG KOVA_QueryApWLANStatus(ApWLANStatus *status) {
    return guard::Boolean(guard::Given("KOVA_QueryApWLANStatus", status),
                          [&](SoftAP &ap) { return ap.QueryApWLANStatus(status); });
}

KOVA_EXPORT LONG KOVA_ConvertRssiToSignalQuality(LONG rssi) {
    return guard::Coded([&](SoftAP &) { return SoftAP::ConvertRssiToSignalQuality(rssi); });
}

KOVA_EXPORT void KOVA_QueryHTStatus(WORD *htWord) {
    guard::NoResult(guard::Given("KOVA_QueryHTStatus", htWord), [&](SoftAP &ap) { ap.QueryHTStatus(htWord); });
}
