#include "platform/conversions.h"

#include <cstdlib>
#include <cstring>

#include "platform/debug_log.h"

namespace {

constexpr DWORD kChannel1KHz = 2412000;
constexpr DWORD kChannel14KHz = 2484000;
constexpr DWORD kBand5GHzBaseKHz = 5000000;
constexpr DWORD kChannelSpacingKHz = 5000;

}  // namespace

DWORD FrequencyToChannel(DWORD f) {
    if (f > kBand5GHzBaseKHz) return (f - kBand5GHzBaseKHz) / kChannelSpacingKHz;
    // Unsigned on purpose: a frequency below channel 1 wraps far above 13.
    DWORD n = (f - kChannel1KHz) / kChannelSpacingKHz + 1;
    return n > 13 ? 14 : n;
}

DWORD ChannelToFrequency(DWORD c) {
    if (c > 14) return kBand5GHzBaseKHz + kChannelSpacingKHz * c;
    if (c == 14) return kChannel14KHz;
    return kChannel1KHz - kChannelSpacingKHz + kChannelSpacingKHz * c;
}

LONG HexStrToBytes(LPCSTR text, BYTE *out, DWORD outSize) {
    if (!text || (!out && outSize)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] HexStrToBytes: invalid argument\n");
        return 0;
    }
    DWORD written = 0;
    for (; written < outSize && text[0] && text[1]; text += 2) {
        const char pair[3] = {text[0], text[1], '\0'};
        out[written++] = static_cast<BYTE>(std::strtol(pair, nullptr, 16));
    }
    return static_cast<LONG>(written);
}

BYTE HexDigitValue(CHAR c) {
    if (c >= '0' && c <= '9') return static_cast<BYTE>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<BYTE>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<BYTE>(c - 'a' + 10);
    return 255;
}

bool AllHexDigits(const CHAR *text, DWORD count) {
    for (DWORD i = 0; i < count; ++i)
        if (HexDigitValue(text[i]) > 15) return false;
    return true;
}

void HexToBytes(LPCSTR text, BYTE *out, DWORD count) {
    if (!out) return;
    bool ended = !text;
    auto next = [&]() -> DWORD {
        if (ended) return 255;
        CHAR c = *text++;
        if (!c) ended = true;
        return HexDigitValue(c);
    };
    for (DWORD i = 0; i < count; ++i) {
        DWORD high = next();
        DWORD low = next();
        out[i] = static_cast<BYTE>(16 * high + low);
    }
}

LONG AsciiToHexText(LPSTR out, DWORD outSize, LPCSTR text) {
    if (!text || !text[0]) return -1;
    const size_t length = std::strlen(text);
    if (!out || outSize == 0 || length > (outSize - 1) / 2) return -2;  // 2 * length + 1 > outSize
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        const BYTE b = static_cast<BYTE>(text[i]);
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 15];
    }
    out[2 * length] = '\0';
    return 0;
}

LONG RssiToQuality(LONG r) {
    // Integer steps of 2.6 so that whole results are not lost to rounding.
    if (r >= -50) return 100;
    if (r >= -80) return (r + 80) * 26 / 10 + 24;
    if (r >= -90) return (r + 90) * 26 / 10;
    return 0;
}
