// kernel32 string functions.
#include <cctype>
#include <cstring>

#include "stand_in.h"

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcpy(dst, src);
}

LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) {
    if (!dst || !src || max <= 0) return dst;
    int i = 0;
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcat(dst, src);
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

int WINAPI lstrlenW(LPCWSTR s) {
    if (!s) return 0;
    int n = 0;
    while (s[n]) ++n;
    return n;
}

LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
    if (!dst || !src || max <= 0) return dst;
    int i = 0;
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

// The machine's ANSI code page is Windows-1252: bytes map to the same code
// point except 0x80-0x9F, whose five unassigned bytes pass through as Windows
// passes them.
static WCHAR windows1252ToUtf16(unsigned char byte) {
    static const WCHAR kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<WCHAR>(byte);
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcLength, LPWSTR dst, int dstLength) {
    if (codePage != CP_ACP && codePage != 1252) return win32::fail(ERROR_INVALID_PARAMETER, 0);
    if (!src || srcLength == 0 || srcLength < -1 || dstLength < 0 || (dstLength > 0 && !dst))
        return win32::fail(ERROR_INVALID_PARAMETER, 0);
    // -1: the text up to and including its terminator.
    int count = srcLength == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcLength;
    if (dstLength == 0) return count;
    int n = count < dstLength ? count : dstLength;
    for (int i = 0; i < n; ++i) dst[i] = windows1252ToUtf16(static_cast<unsigned char>(src[i]));
    if (count > dstLength) return win32::fail(ERROR_INSUFFICIENT_BUFFER, 0);
    return count;
}

// Characters without a byte in Windows-1252 become the default character
// ('?' unless the caller names one), as Windows converts them.
static bool utf16ToWindows1252(WCHAR c, char &out) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<char>(c);
        return true;
    }
    for (int b = 0x80; b < 0xA0; ++b)
        if (windows1252ToUtf16(static_cast<unsigned char>(b)) == c) {
            out = static_cast<char>(b);
            return true;
        }
    return false;
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLength, LPSTR dst, int dstLength,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (codePage != CP_ACP && codePage != 1252) return win32::fail(ERROR_INVALID_PARAMETER, 0);
    if (!src || srcLength == 0 || srcLength < -1 || dstLength < 0 || (dstLength > 0 && !dst))
        return win32::fail(ERROR_INVALID_PARAMETER, 0);
    int count = srcLength == -1 ? lstrlenW(src) + 1 : srcLength;
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    if (dstLength == 0) return count;
    int n = count < dstLength ? count : dstLength;
    for (int i = 0; i < n; ++i)
        if (!utf16ToWindows1252(src[i], dst[i])) {
            dst[i] = defaultChar ? *defaultChar : '?';
            if (usedDefaultChar) *usedDefaultChar = TRUE;
        }
    if (count > dstLength) return win32::fail(ERROR_INSUFFICIENT_BUFFER, 0);
    return count;
}
