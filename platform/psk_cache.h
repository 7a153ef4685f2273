// The pre-shared key of the last passphrase and SSID that were mapped.
// Every WPA-PSK apply needs the key, and the mapping costs 16384 SHA-1
// compressions; a repeated apply with the same passphrase and SSID takes the
// kept key instead. One entry is kept: a mapping of another pair replaces it,
// and the old key, passphrase and SSID are wiped. Safe from any thread.
#pragma once
#include <windows.h>

// PassphraseToPsk's arguments and result (1, or 0 with out untouched),
// served from the kept entry when passphrase and SSID bytes equal it.
LONG CachedPassphraseToPsk(LPCSTR passphrase, const BYTE *ssid, DWORD ssidLength, BYTE out[40]);
// Wipes the kept entry; the library's unload calls it.
void ClearPskCache();
// Whether an entry is kept (for tests).
bool PskCacheHoldsEntry();
