// The SHA-1 compression function on the x86 SHA extensions (SHA1RNDS4,
// SHA1NEXTE, SHA1MSG1, SHA1MSG2). Only the functions here are compiled for
// those instructions; the caller reaches them after cpuid said they exist.
//
// Register layout: ABCD holds A in the highest lane, E sits in the highest
// lane of its own register. Each group of four rounds g (0..19) consumes the
// message words 4g..4g+3 in msg[g % 4] while the schedule for the groups
// ahead is computed in the other three registers.
#include <cpuid.h>
#include <immintrin.h>

#include "platform/sha1.h"

#define KV_SHANI_TARGET __attribute__((target("sha,sse4.1")))

namespace {

template <int G>
KV_SHANI_TARGET __attribute__((always_inline)) inline void Group(__m128i &abcd, __m128i &e0, __m128i &e1,
                                                                 __m128i (&msg)[4]) {
    __m128i &e = (G % 2 == 0) ? e0 : e1;      // carries E into these four rounds
    __m128i &next = (G % 2 == 0) ? e1 : e0;   // keeps A for the next group's E
    if constexpr (G == 0)
        e = _mm_add_epi32(e, msg[0]);
    else
        e = _mm_sha1nexte_epu32(e, msg[G % 4]);
    next = abcd;
    if constexpr (G >= 3 && G <= 18) msg[(G + 1) % 4] = _mm_sha1msg2_epu32(msg[(G + 1) % 4], msg[G % 4]);
    abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
    if constexpr (G >= 1 && G <= 16) msg[(G + 3) % 4] = _mm_sha1msg1_epu32(msg[(G + 3) % 4], msg[G % 4]);
    if constexpr (G >= 2 && G <= 17) msg[(G + 2) % 4] = _mm_xor_si128(msg[(G + 2) % 4], msg[G % 4]);
}


template <int G, int N>
KV_SHANI_TARGET __attribute__((always_inline)) inline void GroupOfEach(__m128i (&abcd)[N], __m128i (&e0)[N],
                                                                       __m128i (&e1)[N], __m128i (&msg)[N][4]) {
    for (int k = 0; k < N; ++k) Group<G>(abcd[k], e0[k], e1[k], msg[k]);
}

// The 80 rounds of one block for each of N independent compressions, group
// by group in turn, so that the processor overlaps the chains' latencies.
// abcd and e hold the chaining values on entry and the new ones on return.
template <int N, int... G>
KV_SHANI_TARGET __attribute__((always_inline)) inline void CompressN(__m128i (&abcd)[N], __m128i (&e)[N],
                                                                     __m128i (&msg)[N][4]) {
    __m128i abcdSaved[N], eSaved[N], e1[N];
    for (int k = 0; k < N; ++k) {
        abcdSaved[k] = abcd[k];
        eSaved[k] = e[k];
    }
    (GroupOfEach<G, N>(abcd, e, e1, msg), ...);
    for (int k = 0; k < N; ++k) {
        // Group 19 left A of the last round in e: its rotation is the new E.
        e[k] = _mm_sha1nexte_epu32(e[k], eSaved[k]);
        abcd[k] = _mm_add_epi32(abcd[k], abcdSaved[k]);
    }
}

template <int N>
KV_SHANI_TARGET __attribute__((always_inline)) inline void Compress(__m128i (&abcd)[N], __m128i (&e)[N],
                                                                    __m128i (&msg)[N][4]) {
    CompressN<N, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19>(abcd, e, msg);
}

KV_SHANI_TARGET inline __m128i LoadAbcd(const DWORD state[5]) {
    return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
}
KV_SHANI_TARGET inline __m128i LoadE(const DWORD state[5]) { return _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0); }
KV_SHANI_TARGET inline void Store(DWORD state[5], __m128i abcd, __m128i e) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<DWORD>(_mm_extract_epi32(e, 3));
}

// The message of a block that holds a 20-byte digest after one pad block,
// straight from the digest's registers: words 0 to 3 are ABCD as it stands
// (A in the highest lane, as a loaded block has word 0), word 4 is E, then
// 0x80, zeros and the bit length (64 + 20) * 8 = 672.
KV_SHANI_TARGET __attribute__((always_inline)) inline void DigestMessage(__m128i (&msg)[4], __m128i abcd, __m128i e) {
    msg[0] = abcd;
    msg[1] = _mm_blend_epi16(e, _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0), 0x3F);
    msg[2] = _mm_setzero_si128();
    msg[3] = _mm_set_epi32(0, 0, 0, 672);
}

// Both chains of a mapping side by side: each iteration's two inner and two
// outer compressions run interleaved, and the digests never leave the
// registers between iterations.
template <int N>
KV_SHANI_TARGET __attribute__((always_inline)) inline void Chains(const DWORD inner[5], const DWORD outer[5],
                                                                  DWORD (*chains)[5], DWORD iterations) {
    const __m128i innerAbcd = LoadAbcd(inner), innerE = LoadE(inner);
    const __m128i outerAbcd = LoadAbcd(outer), outerE = LoadE(outer);
    __m128i uAbcd[N], uE[N], tAbcd[N], tE[N];
    for (int k = 0; k < N; ++k) {
        tAbcd[k] = uAbcd[k] = LoadAbcd(chains[k]);
        tE[k] = uE[k] = LoadE(chains[k]);
    }
    for (DWORD j = 1; j < iterations; ++j) {
        __m128i abcd[N], e[N], msg[N][4];
        for (int k = 0; k < N; ++k) {
            DigestMessage(msg[k], uAbcd[k], uE[k]);
            abcd[k] = innerAbcd;
            e[k] = innerE;
        }
        Compress<N>(abcd, e, msg);
        for (int k = 0; k < N; ++k) {
            DigestMessage(msg[k], abcd[k], e[k]);
            uAbcd[k] = outerAbcd;
            uE[k] = outerE;
        }
        Compress<N>(uAbcd, uE, msg);
        for (int k = 0; k < N; ++k) {
            tAbcd[k] = _mm_xor_si128(tAbcd[k], uAbcd[k]);
            tE[k] = _mm_xor_si128(tE[k], uE[k]);
        }
    }
    for (int k = 0; k < N; ++k) Store(chains[k], tAbcd[k], tE[k]);
}

}  // namespace

// 32-bit Windows only promises a 4-byte aligned stack; the SSE spills need 16.
KV_SHANI_TARGET __attribute__((force_align_arg_pointer)) void Sha1BlocksShaNi(DWORD state[5], const BYTE *blocks,
                                                                                  DWORD count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd[1] = {LoadAbcd(state)}, e[1] = {LoadE(state)};
    for (; count; --count, blocks += kSha1BlockSize) {
        __m128i msg[1][4];
        for (int i = 0; i < 4; ++i)
            msg[0][i] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), byteSwap);
        Compress<1>(abcd, e, msg);
    }
    Store(state, abcd[0], e[0]);
}

KV_SHANI_TARGET __attribute__((force_align_arg_pointer)) void Sha1HmacChainsShaNi(const DWORD inner[5],
                                                                                      const DWORD outer[5],
                                                                                      DWORD (*chains)[5],
                                                                                      DWORD chainCount,
                                                                                      DWORD iterations) {
    if (chainCount >= 2) {
        Chains<2>(inner, outer, chains, iterations);
        if (chainCount > 2) Sha1HmacChainsShaNi(inner, outer, chains + 2, chainCount - 2, iterations);
    } else if (chainCount == 1) {
        Chains<1>(inner, outer, chains, iterations);
    }
}

bool Sha1ProcessorHasShaNi() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & bit_SSSE3, sse41 = ecx & bit_SSE4_1;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}
