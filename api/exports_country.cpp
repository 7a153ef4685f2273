// The country-region exports: each is its guard family and one call
// (api/guards.h).
#include "api/exports_country.h"

#include "api/guards.h"

KOVA_EXPORT LONG KOVA_CheckIEEE80211H() {
    return guard::Boolean([](SoftAP &ap) { return ap.CheckIEEE80211H(); });
}

KOVA_EXPORT LONG KOVA_QueryCountryRegion(LPDWORD region, LONG *aBandSettable, LONG *bgBandSettable) {
    return guard::Boolean(guard::Given("KOVA_QueryCountryRegion", region, aBandSettable, bgBandSettable),
                          [&](SoftAP &ap) { return ap.QueryCountryRegion(region, aBandSettable, bgBandSettable); });
}

KOVA_EXPORT void KOVA_GetCountryChannel(LPBYTE list5, LPBYTE list24, LONG *count24, LONG *count5, LONG region24,
                                        LONG region5) {
    guard::NoResult(guard::Given("KOVA_GetCountryChannel", list5, list24, count24, count5),
                    [&](SoftAP &ap) { ap.GetCountryChannel(list5, list24, count24, count5, region24, region5); });
}

LONG KOVA_CheckAllowBW40InBGBand() {
    return guard::Boolean([](SoftAP &ap) { return ap.CheckAllowBW40InBGBand(); });
}
