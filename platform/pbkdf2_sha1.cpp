// PBKDF2-HMAC-SHA1 (RFC 2898 / RFC 8018) and the IEEE 802.11i passphrase
// mapping.
//
// From U2 on, every HMAC input is one 20-byte digest, so the inner and the
// outer hash are each exactly one SHA-1 block after the precomputed pad
// state: the SHA-1 engine's chain function runs the compression function
// twice per iteration on a block whose padding never changes, for the
// mapping's two blocks side by side.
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

// U1 = HMAC(P, S || INT(i)) as five chaining words, the general way.
void FirstU(const HmacSha1Key *key, const BYTE *salt, DWORD saltLength, DWORD blockIndex, DWORD u1[5]) {
    BYTE digest[kSha1DigestSize];
    Sha1Context ctx;
    Sha1Init(&ctx);
    std::memcpy(ctx.state, key->inner, sizeof(ctx.state));
    ctx.bitCount = ULONGLONG(kSha1BlockSize) * 8;
    const BYTE index[4] = {BYTE(blockIndex >> 24), BYTE(blockIndex >> 16), BYTE(blockIndex >> 8), BYTE(blockIndex)};
    Sha1Update(&ctx, salt, saltLength);
    Sha1Update(&ctx, index, sizeof(index));
    Sha1Final(digest, &ctx);
    std::memcpy(ctx.state, key->outer, sizeof(ctx.state));
    ctx.bitCount = ULONGLONG(kSha1BlockSize) * 8;
    Sha1Update(&ctx, digest, kSha1DigestSize);
    Sha1Final(digest, &ctx);
    LoadDigest(u1, digest);
    WipeSecret(&ctx, sizeof(ctx));
    WipeSecret(digest, sizeof(digest));
}

// Blocks firstIndex, firstIndex + 1, ... of PBKDF2 into out, 20 bytes
// each, at most kSha1MaxChains of them, computed side by side.
void DeriveBlocks(const HmacSha1Key *key, const BYTE *salt, DWORD saltLength, DWORD iterations, DWORD firstIndex,
                  DWORD count, BYTE *out) {
    DWORD chains[kSha1MaxChains][5];
    for (DWORD k = 0; k < count; ++k) FirstU(key, salt, saltLength, firstIndex + k, chains[k]);
    Sha1CurrentHmacChains()(key->inner, key->outer, chains, count, iterations);
    for (DWORD k = 0; k < count; ++k) StoreDigest(out + kSha1DigestSize * k, chains[k]);
    WipeSecret(chains, sizeof(chains));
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
    DeriveBlocks(&key, salt, saltLength, iterations, blockIndex, 1, out);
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

DWORD PassphraseLength(LPCSTR passphrase) {
    DWORD length = 0;
    while (length <= kMaxPassphraseLength && passphrase[length]) ++length;
    return length;
}

LONG PassphraseToPsk(LPCSTR passphrase, const BYTE *ssid, DWORD ssidLength, BYTE out[40]) {
    if (!passphrase || (!ssid && ssidLength) || !out) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] PassphraseToPsk: invalid argument\n");
        return 0;
    }
    const DWORD length = PassphraseLength(passphrase);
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
    DeriveBlocks(&key, ssid, ssidLength, kPskIterations, 1, 2, out);
    WipeSecret(&key, sizeof(key));
    return 1;
}
