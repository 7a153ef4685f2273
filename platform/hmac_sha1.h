// HMAC-SHA1, RFC 2104, with SHA-1's 64-byte block.
//
// A key is turned once into the chaining values after its inner and its
// outer pad block; every MAC under that key starts from them. PBKDF2 runs
// thousands of MACs under one key and so never pads the key again.
#pragma once
#include <windows.h>

#include "platform/sha1.h"

struct HmacSha1Key {
    DWORD inner[5];  // SHA-1 state after (K xor ipad)
    DWORD outer[5];  // SHA-1 state after (K xor opad)
};

// A key longer than the block is first replaced by its digest.
void HmacSha1KeyInit(HmacSha1Key *key, const BYTE *keyBytes, DWORD keyLength);
void HmacSha1WithKey(const HmacSha1Key *key, const BYTE *message, DWORD messageLength, BYTE out[20]);
void HmacSha1(const BYTE *message, DWORD messageLength, const BYTE *keyBytes, DWORD keyLength, BYTE out[20]);
