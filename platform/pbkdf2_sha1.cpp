// PBKDF2-HMAC-SHA1 (RFC 2898 / RFC 8018) and the IEEE 802.11i passphrase
// mapping.
//
// From U2 on, every HMAC input is one 20-byte digest, so the inner and the
// outer hash are each exactly one SHA-1 block after the precomputed pad
// state: the loop runs the compression function twice per iteration on a
// block whose padding never changes.
#include "platform/pbkdf2_sha1.h"

#include <cstring>

#include "platform/debug_log.h"
#include "platform/hmac_sha1.h"
#include "platform/secure_wipe.h"

namespace {

void StoreDigest(BYTE *p, const DWORD state[5]) {
    for (int i = 0; i < 5; ++i) {
        p[4 * i] = BYTE(state[i] >> 24);
        p[4 * i + 1] = BYTE(state[i] >> 16);
        p[4 * i + 2] = BYTE(state[i] >> 8);
        p[4 * i + 3] = BYTE(state[i]);
    }
}

void LoadDigest(DWORD state[5], const BYTE *p) {
    for (int i = 0; i < 5; ++i)
        state[i] = (DWORD(p[4 * i]) << 24) | (DWORD(p[4 * i + 1]) << 16) | (DWORD(p[4 * i + 2]) << 8) | p[4 * i + 3];
}

// A 20-byte message after one pad block: 0x80, zeros, then the bit length
// of pad block plus message, (64 + 20) * 8 = 672.
void PrepareDigestBlock(BYTE block[64]) {
    std::memset(block, 0, kSha1BlockSize);
    block[kSha1DigestSize] = 0x80;
    block[62] = 0x02;
    block[63] = 0xA0;
}

void DeriveBlock(const HmacSha1Key *key, const BYTE *salt, DWORD saltLength, DWORD iterations, DWORD blockIndex,
                 BYTE out[20]) {
    // U1 over salt || INT(i) goes the general way.
    BYTE block[kSha1BlockSize];
    PrepareDigestBlock(block);
    {
        Sha1Context ctx;
        Sha1Init(&ctx);
        std::memcpy(ctx.state, key->inner, sizeof(ctx.state));
        ctx.bitCount = ULONGLONG(kSha1BlockSize) * 8;
        const BYTE index[4] = {BYTE(blockIndex >> 24), BYTE(blockIndex >> 16), BYTE(blockIndex >> 8), BYTE(blockIndex)};
        Sha1Update(&ctx, salt, saltLength);
        Sha1Update(&ctx, index, sizeof(index));
        Sha1Final(block, &ctx);
        std::memcpy(ctx.state, key->outer, sizeof(ctx.state));
        ctx.bitCount = ULONGLONG(kSha1BlockSize) * 8;
        Sha1Update(&ctx, block, kSha1DigestSize);
        Sha1Final(block, &ctx);
        WipeSecret(&ctx, sizeof(ctx));
    }
    DWORD t[5], s[5];
    LoadDigest(t, block);

    Sha1BlocksFn compress = Sha1CurrentBlocks();
    for (DWORD j = 1; j < iterations; ++j) {
        std::memcpy(s, key->inner, sizeof(s));
        compress(s, block, 1);
        StoreDigest(block, s);
        std::memcpy(s, key->outer, sizeof(s));
        compress(s, block, 1);
        StoreDigest(block, s);
        for (int i = 0; i < 5; ++i) t[i] ^= s[i];
    }
    StoreDigest(out, t);
    WipeSecret(block, sizeof(block));
    WipeSecret(t, sizeof(t));
    WipeSecret(s, sizeof(s));
}

}  // namespace

LONG Pbkdf2Sha1Block(const BYTE *password, DWORD passwordLength, const BYTE *salt, DWORD saltLength, DWORD iterations,
                     DWORD blockIndex, BYTE out[20]) {
    if ((!password && passwordLength) || (!salt && saltLength) || !out || !iterations) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] Pbkdf2Block: invalid argument\n");
        return 0;
    }
    HmacSha1Key key;
    HmacSha1KeyInit(&key, password, passwordLength);
    DeriveBlock(&key, salt, saltLength, iterations, blockIndex, out);
    WipeSecret(&key, sizeof(key));
    return 1;
}

LONG Pbkdf2Block(LPCSTR passphrase, const BYTE *salt, DWORD saltLength, DWORD iterations, DWORD blockIndex,
                 BYTE out[20]) {
    if (!passphrase) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] Pbkdf2Block: no passphrase\n");
        return 0;
    }
    return Pbkdf2Sha1Block(reinterpret_cast<const BYTE *>(passphrase), static_cast<DWORD>(std::strlen(passphrase)),
                           salt, saltLength, iterations, blockIndex, out);
}

LONG PassphraseToPsk(LPCSTR passphrase, const BYTE *ssid, DWORD ssidLength, BYTE out[40]) {
    if (!passphrase || (!ssid && ssidLength) || !out) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] PassphraseToPsk: invalid argument\n");
        return 0;
    }
    DWORD length = 0;
    while (length <= kMaxPassphraseLength && passphrase[length]) ++length;
    if (length > kMaxPassphraseLength) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] PassphraseToPsk: passphrase longer than %d characters\n",
                        static_cast<int>(kMaxPassphraseLength));
        return 0;
    }
    if (ssidLength > kMaxSsidLength) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] PassphraseToPsk: SSID of %u bytes, at most %u allowed\n",
                        static_cast<unsigned>(ssidLength), static_cast<unsigned>(kMaxSsidLength));
        return 0;
    }
    HmacSha1Key key;
    HmacSha1KeyInit(&key, reinterpret_cast<const BYTE *>(passphrase), length);
    DeriveBlock(&key, ssid, ssidLength, kPskIterations, 1, out);
    DeriveBlock(&key, ssid, ssidLength, kPskIterations, 2, out + kSha1DigestSize);
    WipeSecret(&key, sizeof(key));
    return 1;
}
