// Stored-password scrambling: a reversible text form that hides password
// values from a casual look at the registry or a profile file. It is not
// encryption; the key travels inside the text.
//
//   "QU" K1 (C0 C1 ... Cn-1) K2 XX        all after "QU" hexadecimal digits
//
//   K1, K2  the high and low digit of the key byte K
//   Ci      two digits of plain byte i XOR keystream byte i
//   XX      two digits of the check byte
//
// The rules below are the stored format: a build that changes them can no
// longer read the values that earlier builds wrote.
#pragma once
#include <windows.h>

class CPasswordCrypt {
public:
    CPasswordCrypt() = default;
    ~CPasswordCrypt() = default;

    // Keystream byte i: key * 0x6D + i * 0x9B + 0x35 (mod 256).
    static BYTE KeystreamByte(BYTE key, DWORD index);
    // Check byte: (key XOR 0x5C) * 0x1B + 0x71 (mod 256).
    static BYTE CheckByte(BYTE key);

    // The length of the scrambled form of n plain bytes, without terminator.
    static constexpr DWORD ScrambledLength(DWORD n) { return 2 * n + 6; }

    // 1 when the text has the scrambled form: even length of at least 8
    // (one plain byte or more), the upper-case prefix "QU", hexadecimal digits
    // in either case after it, and a check byte that agrees with the key.
    int IsEncrypted(LPCSTR text) const;
    // Scrambles n plain bytes (n at least 1) into out, terminated; the result
    // is the scrambled length, or 0 (out untouched) when n is 0 or outSize
    // has no room for the scrambled form and its terminator.
    DWORD Encrypt(const BYTE *plain, DWORD n, LPSTR out, DWORD outSize) const;
    // Unscrambles the first textLength characters of text into out,
    // terminated; a text not in the scrambled form is copied unchanged. The
    // result is the out text's length; 0 with out = "" when outSize has no
    // room for the result and its terminator.
    DWORD Decrypt(LPCSTR text, DWORD textLength, LPSTR out, DWORD outSize) const;

private:
    // A key byte from the library's own generator.
    static BYTE DrawKey();
};
