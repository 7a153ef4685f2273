// The exported key and authentication-mode operations of the access-point
// object (api/exports_security.cpp).
#pragma once
#include <windows.h>

#include "api/exports.h"
#include "softap/ap_config.h"

// Boolean family (0 when a guard fails): 1 when the driver answered; *mode
// is the record code of the driver's authentication mode.
KOVA_EXPORT LONG KOVA_QueryAuthMode(LONG *mode);
// Boolean family: the registry read's result (1, -1, -4, -5); *mode is the
// record code of the stored mode and is changed only on 1.
KOVA_EXPORT LONG KOVA_ReadAuthMode(LONG *mode);
// No-result family: installs the pre-shared key and the WEP keys of the
// sub-record; the SSID bytes are those the passphrase is mapped with.
KOVA_EXPORT void KOVA_SetAuthSecuKey(const dataDlgAuthSecu *security, LPCSTR ssid, LONG ssidLength);
