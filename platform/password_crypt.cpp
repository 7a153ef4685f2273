#include "password_crypt.h"

#include <random>
#include "afx/afxmt.h"

namespace {

const char kPrefix0 = 'Q';
const char kPrefix1 = 'U';
const char kUpperDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two digits at text[0], text[1]; -1 when either is not a digit.
int HexPair(LPCSTR text) {
    int high = HexValue(text[0]);
    int low = HexValue(text[1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

DWORD TextLength(LPCSTR text) {
    DWORD n = 0;
    while (text[n]) ++n;
    return n;
}

// Only upper-case "QU" counts as the prefix, and every character after it
// must be a digit: anything else is a plain value that merely looks alike.
bool HasScrambledShape(LPCSTR text, DWORD length) {
    if (length < CPasswordCrypt::ScrambledLength(1) || length % 2 != 0) return false;
    if (text[0] != kPrefix0 || text[1] != kPrefix1) return false;
    for (DWORD i = 2; i < length; ++i)
        if (HexValue(text[i]) < 0) return false;
    return true;
}

BYTE KeyOf(LPCSTR text, DWORD length) {
    return static_cast<BYTE>(HexValue(text[2]) * 16 + HexValue(text[length - 3]));
}

}  // namespace

BYTE CPasswordCrypt::KeystreamByte(BYTE key, DWORD index) {
    return static_cast<BYTE>(key * 0x6Du + index * 0x9Bu + 0x35u);
}

BYTE CPasswordCrypt::CheckByte(BYTE key) { return static_cast<BYTE>((key ^ 0x5Cu) * 0x1Bu + 0x71u); }

BYTE CPasswordCrypt::DrawKey() {
    // The library's own generator, so that the caller's rand() sequence is
    // left alone; seeded once per process from the time, the process and the
    // thread (the key only varies the scrambled form, it guards nothing).
    // Not std::random_device: on Windows its source needs XP or later.
    static CCriticalSection mutex;
    static std::minstd_rand generator([] {
        DWORD seed = GetTickCount() * 2654435761u;
        seed ^= GetCurrentProcessId() * 40503u;
        seed ^= GetCurrentThreadId() << 16;
        return static_cast<std::minstd_rand::result_type>(seed) | 1u;
    }());
    CSingleLock lock(mutex);
    return static_cast<BYTE>(generator() >> 7);
}

int CPasswordCrypt::IsEncrypted(LPCSTR text) const {
    if (!text) return 0;
    DWORD length = TextLength(text);
    if (!HasScrambledShape(text, length)) return 0;
    return HexPair(text + length - 2) == CheckByte(KeyOf(text, length)) ? 1 : 0;
}

DWORD CPasswordCrypt::Encrypt(const BYTE *plain, DWORD n, LPSTR out, DWORD outSize) const {
    if (!plain || !out || n == 0 || outSize == 0 || n > (outSize - 1) / 2 || ScrambledLength(n) + 1 > outSize) return 0;
    BYTE key = DrawKey();
    DWORD pos = 0;
    out[pos++] = kPrefix0;
    out[pos++] = kPrefix1;
    out[pos++] = kUpperDigits[key >> 4];
    for (DWORD i = 0; i < n; ++i) {
        BYTE b = static_cast<BYTE>(plain[i] ^ KeystreamByte(key, i));
        out[pos++] = kUpperDigits[b >> 4];
        out[pos++] = kUpperDigits[b & 0x0F];
    }
    out[pos++] = kUpperDigits[key & 0x0F];
    BYTE check = CheckByte(key);
    out[pos++] = kUpperDigits[check >> 4];
    out[pos++] = kUpperDigits[check & 0x0F];
    out[pos] = '\0';
    return pos;
}

DWORD CPasswordCrypt::Decrypt(LPCSTR text, DWORD textLength, LPSTR out, DWORD outSize) const {
    if (!out || outSize == 0) return 0;
    out[0] = '\0';
    if (!text) return 0;
    DWORD length = 0;
    while (length < textLength && text[length]) ++length;
    bool scrambled = HasScrambledShape(text, length) &&
                     HexPair(text + length - 2) == CheckByte(KeyOf(text, length));
    if (!scrambled) {
        if (length + 1 > outSize) return 0;
        for (DWORD i = 0; i < length; ++i) out[i] = text[i];
        out[length] = '\0';
        return length;
    }
    DWORD n = (length - 6) / 2;
    if (n + 1 > outSize) return 0;
    BYTE key = KeyOf(text, length);
    for (DWORD i = 0; i < n; ++i)
        out[i] = static_cast<char>(static_cast<BYTE>(HexPair(text + 3 + 2 * i)) ^ KeystreamByte(key, i));
    out[n] = '\0';
    return n;
}
