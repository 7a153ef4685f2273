// HMAC-SHA1 (RFC 2104): H(K xor opad, H(K xor ipad, message)).
#include "platform/hmac_sha1.h"

#include <cstring>

#include "platform/secure_wipe.h"

namespace {

// The state after one pad block, as a context that message bytes continue.
void ResumeAfterPad(Sha1Context *ctx, const DWORD state[5]) {
    Sha1Init(ctx);
    std::memcpy(ctx->state, state, sizeof(ctx->state));
    ctx->bitCount = ULONGLONG(kSha1BlockSize) * 8;
}

}  // namespace

void HmacSha1KeyInit(HmacSha1Key *key, const BYTE *keyBytes, DWORD keyLength) {
    BYTE block[kSha1BlockSize] = {};
    if (keyLength > kSha1BlockSize) {
        Sha1Context ctx;
        Sha1Init(&ctx);
        Sha1Update(&ctx, keyBytes, keyLength);
        Sha1Final(block, &ctx);
    } else if (keyLength) {
        std::memcpy(block, keyBytes, keyLength);
    }
    Sha1Context pad;
    Sha1Init(&pad);
    for (BYTE &b : block) b ^= 0x36;
    Sha1Transform(pad.state, block);
    std::memcpy(key->inner, pad.state, sizeof(key->inner));
    Sha1Init(&pad);
    for (BYTE &b : block) b ^= 0x36 ^ 0x5C;
    Sha1Transform(pad.state, block);
    std::memcpy(key->outer, pad.state, sizeof(key->outer));
    WipeSecret(block, sizeof(block));
    WipeSecret(&pad, sizeof(pad));
}

void HmacSha1WithKey(const HmacSha1Key *key, const BYTE *message, DWORD messageLength, BYTE out[20]) {
    Sha1Context ctx;
    BYTE innerDigest[kSha1DigestSize];
    ResumeAfterPad(&ctx, key->inner);
    Sha1Update(&ctx, message, messageLength);
    Sha1Final(innerDigest, &ctx);
    ResumeAfterPad(&ctx, key->outer);
    Sha1Update(&ctx, innerDigest, sizeof(innerDigest));
    Sha1Final(out, &ctx);
    WipeSecret(innerDigest, sizeof(innerDigest));
    WipeSecret(&ctx, sizeof(ctx));
}

void HmacSha1(const BYTE *message, DWORD messageLength, const BYTE *keyBytes, DWORD keyLength, BYTE out[20]) {
    HmacSha1Key key;
    HmacSha1KeyInit(&key, keyBytes, keyLength);
    HmacSha1WithKey(&key, message, messageLength, out);
    WipeSecret(&key, sizeof(key));
}
