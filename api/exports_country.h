// The exported country-region operations of the access-point object
// (api/exports_country.cpp); softap/country_region.h tells what they do.
#pragma once
#include <windows.h>

#include "api/exports.h"

// Boolean family (0 when a guard fails).
KOVA_EXPORT LONG KOVA_CheckIEEE80211H();
// 1 when the driver answered; on 0 *region is 0, not the driver's word.
KOVA_EXPORT LONG KOVA_QueryCountryRegion(LPDWORD region, LONG *aBandSettable, LONG *bgBandSettable);
// No-result family; list5 holds 28 bytes, list24 14.
KOVA_EXPORT void KOVA_GetCountryChannel(LPBYTE list5, LPBYTE list24, LONG *count24, LONG *count5, LONG region24,
                                        LONG region5);

// Not exported: nothing calls it (boolean family).
LONG KOVA_CheckAllowBW40InBGBand();
