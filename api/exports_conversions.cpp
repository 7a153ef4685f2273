// Conversions: no guard, each forwards to one platform function.
//
// KOVA_IPDataToStr writes at most 16 bytes (kIPTextSize: "255.255.255.255"
// and its terminator) into the caller's text.
#include "api/exports_conversions.h"
#include "api/guards.h"
#include "platform/conversions.h"
#include "platform/net_config.h"

KOVA_EXPORT LONG KOVA_FrequencyToChannel(DWORD frequencyKHz) {
    return static_cast<LONG>(FrequencyToChannel(frequencyKHz));
}

KOVA_EXPORT LONG KOVA_ChannelToFrequency(DWORD channel) { return static_cast<LONG>(ChannelToFrequency(channel)); }

KOVA_EXPORT LONG KOVA_StrToIPData(LPCSTR text, BYTE *address) {
    return guard::Unguarded(guard::Given("KOVA_StrToIPData", address), -1, [&] { return StrToIPData(text, address); });
}

KOVA_EXPORT LONG KOVA_IPDataToStr(const BYTE *address, LPSTR text) {
    return guard::Unguarded(guard::Given("KOVA_IPDataToStr", address, text), 0,
                            [&] { return IPDataToStr(address, text); });
}
