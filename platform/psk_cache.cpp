#include "platform/psk_cache.h"

#include <cstring>

#include "platform/pbkdf2_sha1.h"
#include "platform/secure_wipe.h"
#include "afx/afxmt.h"

namespace {

struct Entry {
    bool valid;
    DWORD passphraseLength;
    DWORD ssidLength;
    CHAR passphrase[kMaxPassphraseLength];
    BYTE ssid[kMaxSsidLength];
    BYTE psk[kPskOutputSize];
};

// Built on first use, so that a caller during the module's static
// initialisation finds it ready.
CCriticalSection &g_lock() {
    static CCriticalSection section;
    return section;
}
Entry g_entry;  // under g_lock

bool Matches(const Entry &e, LPCSTR passphrase, DWORD passphraseLength, const BYTE *ssid, DWORD ssidLength) {
    return e.valid && e.passphraseLength == passphraseLength && e.ssidLength == ssidLength &&
           std::memcmp(e.passphrase, passphrase, passphraseLength) == 0 &&
           (ssidLength == 0 || std::memcmp(e.ssid, ssid, ssidLength) == 0);
}

}  // namespace

LONG CachedPassphraseToPsk(LPCSTR passphrase, const BYTE *ssid, DWORD ssidLength, BYTE out[40]) {
    // Anything the mapping refuses is refused by it, with its log line, and
    // never kept.
    const DWORD length = passphrase ? PassphraseLength(passphrase) : 0;
    const bool keepable = passphrase && out && (ssid || !ssidLength) && length <= kMaxPassphraseLength &&
                          ssidLength <= kMaxSsidLength;
    if (!keepable) return PassphraseToPsk(passphrase, ssid, ssidLength, out);
    {
        CSingleLock hold(g_lock());
        if (Matches(g_entry, passphrase, length, ssid, ssidLength)) {
            std::memcpy(out, g_entry.psk, kPskOutputSize);
            return 1;
        }
    }
    // Mapped outside the lock: another thread's apply does not wait 16384
    // compressions for this one.
    Entry fresh{};
    if (PassphraseToPsk(passphrase, ssid, ssidLength, fresh.psk) != 1) {
        WipeSecret(&fresh, sizeof(fresh));
        return 0;
    }
    fresh.valid = true;
    fresh.passphraseLength = length;
    fresh.ssidLength = ssidLength;
    std::memcpy(fresh.passphrase, passphrase, length);
    if (ssidLength) std::memcpy(fresh.ssid, ssid, ssidLength);
    std::memcpy(out, fresh.psk, kPskOutputSize);
    {
        CSingleLock hold(g_lock());
        WipeSecret(&g_entry, sizeof(g_entry));
        g_entry = fresh;
    }
    WipeSecret(&fresh, sizeof(fresh));
    return 1;
}

void ClearPskCache() {
    CSingleLock hold(g_lock());
    WipeSecret(&g_entry, sizeof(g_entry));
}

bool PskCacheHoldsEntry() {
    CSingleLock hold(g_lock());
    return g_entry.valid;
}
