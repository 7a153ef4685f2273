// SHA-1 as FIPS 180-4 section 6.1 gives it; the portable compression
// function and the choice between it and the SHA-extension one.
#include "platform/sha1.h"

#include <atomic>
#include <cstring>

#include "platform/secure_wipe.h"

namespace {

inline DWORD Rol(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

inline DWORD LoadBigEndian(const BYTE *p) {
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

inline void StoreBigEndian(BYTE *p, DWORD v) {
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}

Sha1BlocksFn PickAtStart() { return Sha1ProcessorHasShaNi() ? Sha1BlocksShaNi : Sha1BlocksPortable; }

std::atomic<Sha1BlocksFn> &EngineSlot() {
    static std::atomic<Sha1BlocksFn> slot{PickAtStart()};
    return slot;
}

}  // namespace

namespace {

// One compression of the message words in w. The message schedule lives in
// w as a 16-word ring (W[t] = W[t mod 16]), so w is overwritten; the caller
// wipes it when it is done with all its blocks. The five working variables
// rotate by renaming in the round macros.
inline void CompressWords(DWORD state[5], DWORD w[16]) {
    DWORD a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

#define KV_SHA1_W(t) (w[(t) & 15] = Rol(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t) & 15], 1))
#define KV_SHA1_ROUND(a, b, c, d, e, f, k, wt) \
    do {                                       \
        e += Rol(a, 5) + (f) + (k) + (wt);     \
        b = Rol(b, 30);                        \
    } while (0)
#define KV_SHA1_CH(b, c, d) (((c ^ d) & b) ^ d)
#define KV_SHA1_PARITY(b, c, d) (b ^ c ^ d)
#define KV_SHA1_MAJ(b, c, d) (((b | c) & d) | (b & c))
#define KV_SHA1_FIVE(t, F, K, W)                        \
    KV_SHA1_ROUND(a, b, c, d, e, F(b, c, d), K, W(t));     \
    KV_SHA1_ROUND(e, a, b, c, d, F(a, b, c), K, W(t + 1)); \
    KV_SHA1_ROUND(d, e, a, b, c, F(e, a, b), K, W(t + 2)); \
    KV_SHA1_ROUND(c, d, e, a, b, F(d, e, a), K, W(t + 3)); \
    KV_SHA1_ROUND(b, c, d, e, a, F(c, d, e), K, W(t + 4))
#define KV_SHA1_W0(t) w[t]

    KV_SHA1_FIVE(0, KV_SHA1_CH, 0x5A827999u, KV_SHA1_W0);
    KV_SHA1_FIVE(5, KV_SHA1_CH, 0x5A827999u, KV_SHA1_W0);
    KV_SHA1_FIVE(10, KV_SHA1_CH, 0x5A827999u, KV_SHA1_W0);
    KV_SHA1_ROUND(a, b, c, d, e, KV_SHA1_CH(b, c, d), 0x5A827999u, w[15]);
    KV_SHA1_ROUND(e, a, b, c, d, KV_SHA1_CH(a, b, c), 0x5A827999u, KV_SHA1_W(16));
    KV_SHA1_ROUND(d, e, a, b, c, KV_SHA1_CH(e, a, b), 0x5A827999u, KV_SHA1_W(17));
    KV_SHA1_ROUND(c, d, e, a, b, KV_SHA1_CH(d, e, a), 0x5A827999u, KV_SHA1_W(18));
    KV_SHA1_ROUND(b, c, d, e, a, KV_SHA1_CH(c, d, e), 0x5A827999u, KV_SHA1_W(19));
    for (int t = 20; t < 40; t += 5) { KV_SHA1_FIVE(t, KV_SHA1_PARITY, 0x6ED9EBA1u, KV_SHA1_W); }
    for (int t = 40; t < 60; t += 5) { KV_SHA1_FIVE(t, KV_SHA1_MAJ, 0x8F1BBCDCu, KV_SHA1_W); }
    for (int t = 60; t < 80; t += 5) { KV_SHA1_FIVE(t, KV_SHA1_PARITY, 0xCA62C1D6u, KV_SHA1_W); }

#undef KV_SHA1_W0
#undef KV_SHA1_FIVE
#undef KV_SHA1_MAJ
#undef KV_SHA1_PARITY
#undef KV_SHA1_CH
#undef KV_SHA1_ROUND
#undef KV_SHA1_W

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// The 16 message words of a block holding a 20-byte digest after one pad
// block: the digest, 0x80, zeros, and the bit length (64 + 20) * 8 = 672.
inline void DigestBlockWords(DWORD w[16], const DWORD digest[5]) {
    for (int i = 0; i < 5; ++i) w[i] = digest[i];
    w[5] = 0x80000000u;
    for (int i = 6; i < 15; ++i) w[i] = 0;
    w[15] = 672;
}

}  // namespace

void Sha1BlocksPortable(DWORD state[5], const BYTE *blocks, DWORD count) {
    DWORD w[16];
    for (; count; --count, blocks += kSha1BlockSize) {
        for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(blocks + 4 * i);
        CompressWords(state, w);
    }
    WipeSecret(w, sizeof(w));
}

void Sha1HmacChainsPortable(const DWORD inner[5], const DWORD outer[5], DWORD (*chains)[5], DWORD chainCount,
                            DWORD iterations) {
    // All work state of the whole run lives here and is wiped once at its end.
    struct {
        DWORD w[16];
        DWORD u[5];
        DWORD s[5];
    } work;
    for (DWORD k = 0; k < chainCount; ++k) {
        DWORD *t = chains[k];
        std::memcpy(work.u, t, sizeof(work.u));
        for (DWORD j = 1; j < iterations; ++j) {
            DigestBlockWords(work.w, work.u);
            std::memcpy(work.s, inner, sizeof(work.s));
            CompressWords(work.s, work.w);
            DigestBlockWords(work.w, work.s);
            std::memcpy(work.u, outer, sizeof(work.u));
            CompressWords(work.u, work.w);
            for (int i = 0; i < 5; ++i) t[i] ^= work.u[i];
        }
    }
    WipeSecret(&work, sizeof(work));
}

bool Sha1EngineAvailable(Sha1Engine engine) {
    switch (engine) {
    case SHA1_ENGINE_PORTABLE: return true;
    case SHA1_ENGINE_SHA_NI: return Sha1ProcessorHasShaNi();
    }
    return false;
}

Sha1Engine Sha1CurrentEngine() {
    return Sha1CurrentBlocks() == Sha1BlocksShaNi ? SHA1_ENGINE_SHA_NI : SHA1_ENGINE_PORTABLE;
}

bool Sha1UseEngine(Sha1Engine engine) {
    if (!Sha1EngineAvailable(engine)) return false;
    EngineSlot().store(engine == SHA1_ENGINE_SHA_NI ? Sha1BlocksShaNi : Sha1BlocksPortable);
    return true;
}

Sha1BlocksFn Sha1CurrentBlocks() { return EngineSlot().load(std::memory_order_relaxed); }

Sha1HmacChainsFn Sha1CurrentHmacChains() {
    return Sha1CurrentBlocks() == Sha1BlocksShaNi ? Sha1HmacChainsShaNi : Sha1HmacChainsPortable;
}

void Sha1Init(Sha1Context *ctx) {
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xEFCDAB89u;
    ctx->state[2] = 0x98BADCFEu;
    ctx->state[3] = 0x10325476u;
    ctx->state[4] = 0xC3D2E1F0u;
    WipeSecret(ctx->block, sizeof(ctx->block));
    ctx->bitCount = 0;
}

void Sha1Transform(DWORD state[5], const BYTE block[64]) { Sha1CurrentBlocks()(state, block, 1); }

void Sha1Update(Sha1Context *ctx, const BYTE *data, DWORD length) {
    if (!length) return;
    DWORD used = DWORD(ctx->bitCount >> 3) % kSha1BlockSize;
    ctx->bitCount += ULONGLONG(length) << 3;
    Sha1BlocksFn blocks = Sha1CurrentBlocks();
    if (used) {
        DWORD take = kSha1BlockSize - used;
        if (take > length) take = length;
        std::memcpy(ctx->block + used, data, take);
        data += take;
        length -= take;
        if (used + take < kSha1BlockSize) return;
        blocks(ctx->state, ctx->block, 1);
    }
    if (DWORD whole = length / kSha1BlockSize) {
        blocks(ctx->state, data, whole);
        data += whole * kSha1BlockSize;
        length -= whole * kSha1BlockSize;
    }
    if (length) std::memcpy(ctx->block, data, length);
}

void Sha1Final(BYTE digest[20], Sha1Context *ctx) {
    ULONGLONG bits = ctx->bitCount;
    DWORD used = DWORD(bits >> 3) % kSha1BlockSize;
    Sha1BlocksFn blocks = Sha1CurrentBlocks();
    ctx->block[used++] = 0x80;
    if (used > kSha1BlockSize - 8) {
        std::memset(ctx->block + used, 0, kSha1BlockSize - used);
        blocks(ctx->state, ctx->block, 1);
        used = 0;
    }
    std::memset(ctx->block + used, 0, kSha1BlockSize - 8 - used);
    StoreBigEndian(ctx->block + 56, DWORD(bits >> 32));
    StoreBigEndian(ctx->block + 60, DWORD(bits));
    blocks(ctx->state, ctx->block, 1);
    for (int i = 0; i < 5; ++i) StoreBigEndian(digest + 4 * i, ctx->state[i]);
    Sha1Init(ctx);
}
