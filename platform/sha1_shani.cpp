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

#include <utility>

#include "platform/sha1.h"

#define KV_SHANI_TARGET __attribute__((target("sha,sse4.1")))

namespace {

// One compression in flight: the chaining values and the message schedule;
// for a PBKDF2 chain also its words and the running xor of its U.
struct Lane {
    __m128i abcd, e0, e1;
    __m128i msg[4];
    DWORD *words;
    __m128i tAbcd, tE;
};

#define KV_SHANI_INLINE KV_SHANI_TARGET __attribute__((always_inline)) inline

template <int G> KV_SHANI_INLINE void Group(Lane &l) {
    __m128i &e = (G % 2 == 0) ? l.e0 : l.e1;     // carries E into these four rounds
    __m128i &next = (G % 2 == 0) ? l.e1 : l.e0;  // keeps A for the next group's E
    __m128i(&msg)[4] = l.msg;
    if constexpr (G == 0)
        e = _mm_add_epi32(e, msg[0]);
    else
        e = _mm_sha1nexte_epu32(e, msg[G % 4]);
    next = l.abcd;
    if constexpr (G >= 3 && G <= 18) msg[(G + 1) % 4] = _mm_sha1msg2_epu32(msg[(G + 1) % 4], msg[G % 4]);
    l.abcd = _mm_sha1rnds4_epu32(l.abcd, e, G / 5);
    if constexpr (G >= 1 && G <= 16) msg[(G + 3) % 4] = _mm_sha1msg1_epu32(msg[(G + 3) % 4], msg[G % 4]);
    if constexpr (G >= 2 && G <= 17) msg[(G + 2) % 4] = _mm_xor_si128(msg[(G + 2) % 4], msg[G % 4]);
}

template <int G, class... L> KV_SHANI_INLINE void GroupOfEach(L &...lanes) { (Group<G>(lanes), ...); }

template <int... G, class... L> KV_SHANI_INLINE void Rounds(std::integer_sequence<int, G...>, L &...lanes) {
    (GroupOfEach<G>(lanes...), ...);
}

KV_SHANI_INLINE void End(Lane &l, const __m128i &abcdStart, const __m128i &eStart) {
    // Group 19 left A of the last round in e0: its rotation is the new E.
    l.e0 = _mm_sha1nexte_epu32(l.e0, eStart);
    l.abcd = _mm_add_epi32(l.abcd, abcdStart);
}

// The 80 rounds of one block in each lane, group by group in turn, so that
// the processor overlaps the lanes' latencies. Every lane starts from the
// chaining values abcdStart and eStart (held in its abcd and e0) with its
// message in msg, and ends with the new chaining values in abcd and e0. A
// shared start keeps one copy of it rather than one per lane: registers are
// few.
template <class... L>
KV_SHANI_INLINE void Compress(const __m128i &abcdStart, const __m128i &eStart, L &...lanes) {
    Rounds(std::make_integer_sequence<int, 20>(), lanes...);
    (End(lanes, abcdStart, eStart), ...);
}

KV_SHANI_INLINE __m128i LoadAbcd(const DWORD state[5]) {
    return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
}
KV_SHANI_INLINE __m128i LoadE(const DWORD state[5]) { return _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0); }
KV_SHANI_INLINE void Store(DWORD state[5], __m128i abcd, __m128i e) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<DWORD>(_mm_extract_epi32(e, 3));
}

// The HMAC key's two pad states.
struct Pads {
    __m128i innerAbcd, innerE, outerAbcd, outerE;
};

// The lane's message becomes the block that holds its 20-byte digest after
// one pad block, straight from the registers: words 0 to 3 are ABCD as it
// stands (A in the highest lane, as a loaded block has word 0), word 4 is E,
// then 0x80, zeros and the bit length (64 + 20) * 8 = 672; and the lane
// starts again from a pad state.
KV_SHANI_INLINE void RestartOnDigest(Lane &l, __m128i padAbcd, __m128i padE) {
    l.msg[0] = l.abcd;
    l.msg[1] = _mm_blend_epi16(l.e0, _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0), 0x3F);
    l.msg[2] = _mm_setzero_si128();
    l.msg[3] = _mm_set_epi32(0, 0, 0, 672);
    l.abcd = padAbcd;
    l.e0 = padE;
}

KV_SHANI_INLINE void StartChain(Lane &l, DWORD *words) {
    l.words = words;
    l.tAbcd = l.abcd = LoadAbcd(words);
    l.tE = l.e0 = LoadE(words);
}

KV_SHANI_INLINE void Accumulate(Lane &l) {
    l.tAbcd = _mm_xor_si128(l.tAbcd, l.abcd);
    l.tE = _mm_xor_si128(l.tE, l.e0);
}

// The chains side by side, one lane each: every iteration's inner and then
// outer compressions of all chains run interleaved, and the digests never
// leave the registers between iterations.
template <class... L> KV_SHANI_INLINE void RunChains(const Pads &pads, DWORD iterations, L &...lanes) {
    for (DWORD j = 1; j < iterations; ++j) {
        (RestartOnDigest(lanes, pads.innerAbcd, pads.innerE), ...);
        Compress(pads.innerAbcd, pads.innerE, lanes...);
        (RestartOnDigest(lanes, pads.outerAbcd, pads.outerE), ...);
        Compress(pads.outerAbcd, pads.outerE, lanes...);
        (Accumulate(lanes), ...);
    }
    (Store(lanes.words, lanes.tAbcd, lanes.tE), ...);
}

}  // namespace

// 32-bit Windows only promises a 4-byte aligned stack; the SSE spills need 16.
KV_SHANI_TARGET __attribute__((force_align_arg_pointer)) void Sha1BlocksShaNi(DWORD state[5], const BYTE *blocks,
                                                                                  DWORD count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    Lane l;
    l.abcd = LoadAbcd(state);
    l.e0 = LoadE(state);
    for (; count; --count, blocks += kSha1BlockSize) {
        for (int i = 0; i < 4; ++i)
            l.msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), byteSwap);
        const __m128i abcdStart = l.abcd, eStart = l.e0;
        Compress(abcdStart, eStart, l);
    }
    Store(state, l.abcd, l.e0);
}

KV_SHANI_TARGET __attribute__((force_align_arg_pointer)) void Sha1HmacChainsShaNi(const DWORD inner[5],
                                                                                      const DWORD outer[5],
                                                                                      DWORD (*chains)[5],
                                                                                      DWORD chainCount,
                                                                                      DWORD iterations) {
    const Pads pads = {LoadAbcd(inner), LoadE(inner), LoadAbcd(outer), LoadE(outer)};
    for (; chainCount >= 2; chainCount -= 2, chains += 2) {
        Lane a, b;
        StartChain(a, chains[0]);
        StartChain(b, chains[1]);
        RunChains(pads, iterations, a, b);
    }
    if (chainCount) {
        Lane a;
        StartChain(a, chains[0]);
        RunChains(pads, iterations, a);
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
