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

template <int... G>
KV_SHANI_TARGET __attribute__((always_inline)) inline void AllGroups(__m128i &abcd, __m128i &e0, __m128i &e1,
                                                                     __m128i (&msg)[4]) {
    (Group<G>(abcd, e0, e1, msg), ...);
}

}  // namespace

// 32-bit Windows only promises a 4-byte aligned stack; the SSE spills need 16.
KV_SHANI_TARGET __attribute__((force_align_arg_pointer)) void Sha1BlocksShaNi(DWORD state[5], const BYTE *blocks,
                                                                                  DWORD count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count; --count, blocks += kSha1BlockSize) {
        const __m128i abcdSaved = abcd, eSaved = e0;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), byteSwap);
        __m128i e1;
        AllGroups<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19>(abcd, e0, e1, msg);
        // Group 19 left A of the last round in e0: its rotation is the new E.
        e0 = _mm_sha1nexte_epu32(e0, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<DWORD>(_mm_extract_epi32(e0, 3));
}

bool Sha1ProcessorHasShaNi() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & bit_SSSE3, sse41 = ecx & bit_SSE4_1;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}
