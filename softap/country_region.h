// Country regions and the channels they allow.
//
// The driver knows the adapter's two region codes, packed in one 32-bit
// country-region word; the library owns the tables that turn a code into its
// channel list. The members are declared in softap/softap.h:
//
//     QueryCountryRegion(&word, &aSettable, &bgSettable)
//         1 when the driver answered. On failure the result is 0 and word
//         keeps what the caller put there (never a partial answer). The
//         flags are always derived from word as it then stands (bit 7
//         clear: the 2.4 GHz code may be changed; bit 15 clear: the 5 GHz
//         code may be changed). The library's own callers start the word at
//         zero, so after a failure both flags read 1; they never send the
//         word back to the driver or take region codes from it then.
//     GetCountryChannel(list5, list24, &count24, &count5, region24, region5)
//         list24 holds kMaxChannels24 bytes, list5 kMaxChannels5. Unknown
//         codes give region 0's list; region 30 asks the driver for its
//         self-defined channels; "IEEE80211H" = "1" in the driver key
//         selects the 5 GHz lists without the radar-detection channels.
//     GetSelfDefCtryRegnChns, FilterSelfDefChns: the self-defined region 30.
//     CheckIEEE80211H(), CheckAllowBW40InBGBand(): the two driver-key switches.
#pragma once
#include <windows.h>

#include <cstddef>

#include "softap/softap.h"

// The country-region word.
constexpr DWORD kRegionCodeMask = 0x7F;
constexpr DWORD kRegion24FixedBit = 0x00000080;  // the 2.4 GHz code is the adapter's
constexpr DWORD kRegion5FixedBit = 0x00008000;   // the 5 GHz code is the adapter's
constexpr DWORD Region24Of(DWORD word) { return word & kRegionCodeMask; }
constexpr DWORD Region5Of(DWORD word) { return (word >> 8) & kRegionCodeMask; }

// The code of the region whose channels the driver reports as bitmaps.
constexpr LONG kSelfDefinedRegion = 30;

constexpr DWORD kMaxChannels24 = 14;
constexpr DWORD kMaxChannels5 = 28;

// The driver's self-defined channel bitmaps (6 bytes).
#pragma pack(push, 1)
struct SelfDefinedChannels {
    WORD bitmap24;  // bit j: channel j + 1 (bits 0 to 13)
    DWORD bitmap5;  // bit k: entry k of the 5 GHz self-defined table (bits 0 to 27)
};
#pragma pack(pop)
static_assert(sizeof(SelfDefinedChannels) == 6);
static_assert(offsetof(SelfDefinedChannels, bitmap5) == 2);
