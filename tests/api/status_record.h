// The status record as the caller hands it in (every byte preset, so that a
// field left alone is seen) and the driver records a status test arranges.
#pragma once
#include <cstring>

#include "driver/replacement_driver.h"
#include "softap/wlan_status.h"

namespace kvtest {

constexpr BYTE kStatusSentinel = 0xA5;

inline ApWLANStatus sentinelStatus() {
    ApWLANStatus s;
    std::memset(&s, kStatusSentinel, sizeof(s));
    return s;
}

inline bool untouched(const void *field, size_t size) {
    const BYTE *b = static_cast<const BYTE *>(field);
    for (size_t i = 0; i < size; ++i)
        if (b[i] != kStatusSentinel) return false;
    return true;
}

// The driver's link status: rate (500 kbit/s units), quality, byte counters.
inline sim::driver::Bytes linkStatusBytes(DWORD txRate, DWORD quality, DWORD txBytes, DWORD rxBytes) {
    sim::driver::Bytes b(20, 0);
    const DWORD v[] = {txRate, quality, txBytes, rxBytes};
    std::memcpy(b.data(), v, sizeof v);
    return b;
}

}  // namespace kvtest
