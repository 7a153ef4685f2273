// PBKDF2 with HMAC-SHA1 (RFC 2898 section 5.2; RFC 8018) and the WPA
// passphrase mapping built on it (IEEE 802.11i, annex H.4):
//
//   PSK = PBKDF2(passphrase, SSID, 4096 iterations, 32 bytes)
//
// i.e. the first 32 bytes of the blocks T1 and T2.
#pragma once
#include <windows.h>

constexpr DWORD kPskIterations = 4096;
constexpr DWORD kPskOutputSize = 40;       // T1 and T2, 20 bytes each
constexpr DWORD kPskKeySize = 32;          // the pre-shared key: the first 32 of them
constexpr DWORD kMaxPassphraseLength = 63; // 64 characters and more are refused
constexpr DWORD kMaxSsidLength = 32;

// Block blockIndex (1 for the first) of PBKDF2: U1 = HMAC(P, S || INT(i)),
// Uj = HMAC(P, Uj-1), T = U1 xor ... xor Uc. 1, or 0 (out untouched) for a
// null argument or zero iterations.
LONG Pbkdf2Sha1Block(const BYTE *password, DWORD passwordLength, const BYTE *salt, DWORD saltLength, DWORD iterations,
                     DWORD blockIndex, BYTE out[20]);
// The same with a text password (its characters without the terminator).
// The salt may be any length (a longer one than the 32 bytes of an SSID only
// costs another SHA-1 block).
LONG Pbkdf2Block(LPCSTR passphrase, const BYTE *salt, DWORD saltLength, DWORD iterations, DWORD blockIndex,
                 BYTE out[20]);
// Fills the 40-byte out with T1 and T2 for the passphrase and the SSID
// bytes. 1, or 0 (out untouched) when the passphrase has 64 or more
// characters, the SSID more than 32 bytes, or an argument is null. No lower
// bound on the passphrase's length: the caller checks that.
LONG PassphraseToPsk(LPCSTR passphrase, const BYTE *ssid, DWORD ssidLength, BYTE out[40]);
// The passphrase's length as PassphraseToPsk counts it: at most
// kMaxPassphraseLength + 1, so a longer one is seen to be too long without
// being read to its end.
DWORD PassphraseLength(LPCSTR passphrase);
