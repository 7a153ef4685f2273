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

#include <cstddef>
#include <utility>

#include "platform/secure_wipe.h"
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

// One chain in registers: every iteration's inner and then outer
// compression, the digest never leaving the registers between iterations.
KV_SHANI_INLINE void RunChain(const Pads &pads, DWORD iterations, Lane &l) {
    for (DWORD j = 1; j < iterations; ++j) {
        RestartOnDigest(l, pads.innerAbcd, pads.innerE);
        Compress(pads.innerAbcd, pads.innerE, l);
        RestartOnDigest(l, pads.outerAbcd, pads.outerE);
        Compress(pads.outerAbcd, pads.outerE, l);
        Accumulate(l);
    }
    Store(l.words, l.tAbcd, l.tE);
}

// Two chains side by side, written out by register so that they fit the
// eight XMM registers of 32-bit x86 (and run the same on 64-bit): chain A's
// ABCD and E in xmm0 and xmm1, chain B's in xmm3 and xmm4; xmm6 and xmm7
// keep each chain's A for its next E. Each chain's message schedule lives
// in memory, one group computed during each group of rounds, four groups
// ahead of its use; the group just computed stays in xmm2 (A) or xmm5 (B)
// for the next step. The rounds take their words straight from memory. The
// two chains take turns group by group, so that the processor overlaps
// their latencies, and the rounds come before the schedule in each group,
// so that the processor, which runs the oldest ready work first, never lets
// the schedule hold up the rounds. The running xors of U and the digests
// between the calls live in the same block of memory.
struct alignas(16) TwoChains {
    __m128i w[2][20];      // each chain's schedule; groups 2 and 3 are constant
    __m128i pads[4];       // inner ABCD, inner E, outer ABCD, outer E
    __m128i lengthWord;    // (0, 0x80000000, 0, 0): word 5 of a digest block
    __m128i digests[4];    // A's ABCD and E, B's ABCD and E
    __m128i xors[4];       // the same order
};
static_assert(offsetof(TwoChains, w) == 0 && offsetof(TwoChains, pads) == 640 &&
              offsetof(TwoChains, lengthWord) == 704 && offsetof(TwoChains, digests) == 720 &&
              offsetof(TwoChains, xors) == 784);

// kvRound G, K: group G (constant K) of both chains, then their schedule
// steps. kvCompress P: one compression of both chains' digest blocks after
// the pad state at offset P (ABCD, then E).
#define KV_SHANI_TWO_CHAIN_MACROS                                   \
    ".macro kvRound G, K\n"                                         \
    ".if \\G\n"                                                   \
    "sha1nexte 16*\\G(%[s]), %%xmm1\n"                            \
    ".endif\n"                                                     \
    "movdqa %%xmm0, %%xmm6\n"                                       \
    "sha1rnds4 $\\K, %%xmm1, %%xmm0\n"                             \
    "movdqa %%xmm6, %%xmm1\n"                                       \
    ".if \\G\n"                                                   \
    "sha1nexte 320+16*\\G(%[s]), %%xmm4\n"                        \
    ".endif\n"                                                     \
    "movdqa %%xmm3, %%xmm7\n"                                       \
    "sha1rnds4 $\\K, %%xmm4, %%xmm3\n"                             \
    "movdqa %%xmm7, %%xmm4\n"                                       \
    ".if \\G < 16\n"                                              \
    "movdqa 16*\\G(%[s]), %%xmm6\n"                               \
    "sha1msg1 16*(\\G+1)(%[s]), %%xmm6\n"                         \
    "pxor 16*(\\G+2)(%[s]), %%xmm6\n"                             \
    "sha1msg2 %%xmm2, %%xmm6\n"                                     \
    "movdqa %%xmm6, 16*(\\G+4)(%[s])\n"                           \
    "movdqa %%xmm6, %%xmm2\n"                                       \
    "movdqa 320+16*\\G(%[s]), %%xmm7\n"                           \
    "sha1msg1 320+16*(\\G+1)(%[s]), %%xmm7\n"                     \
    "pxor 320+16*(\\G+2)(%[s]), %%xmm7\n"                         \
    "sha1msg2 %%xmm5, %%xmm7\n"                                     \
    "movdqa %%xmm7, 320+16*(\\G+4)(%[s])\n"                       \
    "movdqa %%xmm7, %%xmm5\n"                                       \
    ".endif\n"                                                     \
    ".endm\n"                                                      \
    ".macro kvCompress P\n"                                         \
    /* the digest blocks' first two groups; E of group 0 */         \
    "movdqa %%xmm0, 0(%[s])\n"                                      \
    "movdqa %%xmm1, %%xmm6\n"                                       \
    "pblendw $0x3F, 704(%[s]), %%xmm6\n"                            \
    "movdqa %%xmm6, 16(%[s])\n"                                     \
    "movdqa \\P+16(%[s]), %%xmm1\n"                               \
    "paddd %%xmm0, %%xmm1\n"                                        \
    "movdqa \\P(%[s]), %%xmm0\n"                                  \
    "movdqa 48(%[s]), %%xmm2\n"                                     \
    "movdqa %%xmm3, 320(%[s])\n"                                    \
    "movdqa %%xmm4, %%xmm7\n"                                       \
    "pblendw $0x3F, 704(%[s]), %%xmm7\n"                            \
    "movdqa %%xmm7, 336(%[s])\n"                                    \
    "movdqa \\P+16(%[s]), %%xmm4\n"                               \
    "paddd %%xmm3, %%xmm4\n"                                        \
    "movdqa \\P(%[s]), %%xmm3\n"                                  \
    "movdqa 368(%[s]), %%xmm5\n"                                    \
    "kvRound 0,0\n kvRound 1,0\n kvRound 2,0\n kvRound 3,0\n kvRound 4,0\n"       \
    "kvRound 5,1\n kvRound 6,1\n kvRound 7,1\n kvRound 8,1\n kvRound 9,1\n"       \
    "kvRound 10,2\n kvRound 11,2\n kvRound 12,2\n kvRound 13,2\n kvRound 14,2\n"  \
    "kvRound 15,3\n kvRound 16,3\n kvRound 17,3\n kvRound 18,3\n kvRound 19,3\n"  \
    /* group 19 left A of the last round in E: its rotation is the new E */ \
    "sha1nexte \\P+16(%[s]), %%xmm1\n"                            \
    "paddd \\P(%[s]), %%xmm0\n"                                   \
    "sha1nexte \\P+16(%[s]), %%xmm4\n"                            \
    "paddd \\P(%[s]), %%xmm3\n"                                   \
    ".endm\n"

// Runs iterations - 1 > 0 iterations of both chains over the block.
KV_SHANI_TARGET void RunTwoChains(TwoChains *s, DWORD count) {
    __asm__ volatile(KV_SHANI_TWO_CHAIN_MACROS
                     "movdqa 720(%[s]), %%xmm0\n"
                     "movdqa 736(%[s]), %%xmm1\n"
                     "movdqa 752(%[s]), %%xmm3\n"
                     "movdqa 768(%[s]), %%xmm4\n"
                     "1:\n"
                     "kvCompress 640\n"
                     "kvCompress 672\n"
                     "movdqa 784(%[s]), %%xmm6\n"
                     "pxor %%xmm0, %%xmm6\n"
                     "movdqa %%xmm6, 784(%[s])\n"
                     "movdqa 800(%[s]), %%xmm6\n"
                     "pxor %%xmm1, %%xmm6\n"
                     "movdqa %%xmm6, 800(%[s])\n"
                     "movdqa 816(%[s]), %%xmm7\n"
                     "pxor %%xmm3, %%xmm7\n"
                     "movdqa %%xmm7, 816(%[s])\n"
                     "movdqa 832(%[s]), %%xmm7\n"
                     "pxor %%xmm4, %%xmm7\n"
                     "movdqa %%xmm7, 832(%[s])\n"
                     "dec %[n]\n"
                     "jnz 1b\n"
                     ".purgem kvCompress\n"
                     ".purgem kvRound\n"
                     : [n] "+r"(count)
                     : [s] "r"(s)
                     : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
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
    for (; chainCount >= 2 && iterations > 1; chainCount -= 2, chains += 2) {
        TwoChains s;
        for (int k = 0; k < 2; ++k) {
            s.w[k][2] = _mm_setzero_si128();
            s.w[k][3] = _mm_set_epi32(0, 0, 0, 672);
            s.digests[2 * k] = s.xors[2 * k] = LoadAbcd(chains[k]);
            s.digests[2 * k + 1] = s.xors[2 * k + 1] = LoadE(chains[k]);
        }
        s.pads[0] = pads.innerAbcd;
        s.pads[1] = pads.innerE;
        s.pads[2] = pads.outerAbcd;
        s.pads[3] = pads.outerE;
        s.lengthWord = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
        RunTwoChains(&s, iterations - 1);
        Store(chains[0], s.xors[0], s.xors[1]);
        Store(chains[1], s.xors[2], s.xors[3]);
        WipeSecret(&s, sizeof(s));
    }
    // Left: one chain, or chains with a single iteration (U1 alone).
    for (; chainCount; --chainCount, ++chains) {
        Lane a;
        StartChain(a, chains[0]);
        RunChain(pads, iterations, a);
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
