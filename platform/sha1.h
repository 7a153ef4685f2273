// SHA-1, FIPS 180-4 (formerly 180-1): the hash under HMAC-SHA1 and the WPA
// passphrase mapping. Two compression functions compute the same thing: a
// portable one and one on the x86 SHA extensions, picked at first use from
// the processor's features. Tests and benchmarks can pin either.
#pragma once
#include <windows.h>

constexpr DWORD kSha1DigestSize = 20;
constexpr DWORD kSha1BlockSize = 64;

struct Sha1Context {
    DWORD state[5];       // chaining values H0..H4
    BYTE block[64];       // the message block being assembled
    ULONGLONG bitCount;   // message length so far, in bits
};

void Sha1Init(Sha1Context *ctx);
// Compresses one 64-byte block into the chaining values.
void Sha1Transform(DWORD state[5], const BYTE block[64]);
void Sha1Update(Sha1Context *ctx, const BYTE *data, DWORD length);
// Pads, writes the 20-byte digest and leaves the context freshly initialised
// (nothing of the message stays in it).
void Sha1Final(BYTE digest[20], Sha1Context *ctx);

// The compression function over count consecutive 64-byte blocks.
typedef void (*Sha1BlocksFn)(DWORD state[5], const BYTE *blocks, DWORD count);

enum Sha1Engine : int {
    SHA1_ENGINE_PORTABLE = 0,
    SHA1_ENGINE_SHA_NI = 1,  // x86 SHA extensions (cpuid leaf 7, EBX bit 29) with SSE4.1
};

bool Sha1EngineAvailable(Sha1Engine engine);
Sha1Engine Sha1CurrentEngine();
// Runs the given engine from now on; false, and nothing changes, when this
// processor lacks it. For tests and benchmarks.
bool Sha1UseEngine(Sha1Engine engine);
// The current engine's compression function, for loops that call it often.
Sha1BlocksFn Sha1CurrentBlocks();

// The iterations of PBKDF2-HMAC-SHA1 after its first: with the chaining
// values after an HMAC key's inner and outer pad block, each chain k turns
// U = chains[k] (U1 on entry) into HMAC(U) = SHA-1 of one digest block after
// each pad, iterations - 1 times, and leaves U1 xor ... xor Uc in chains[k].
// Up to kSha1MaxChains chains run side by side.
constexpr DWORD kSha1MaxChains = 2;
typedef void (*Sha1HmacChainsFn)(const DWORD inner[5], const DWORD outer[5], DWORD (*chains)[5], DWORD chainCount,
                                 DWORD iterations);
// The current engine's chain function.
Sha1HmacChainsFn Sha1CurrentHmacChains();

// The engines themselves (sha1.cpp, sha1_shani.cpp).
void Sha1BlocksPortable(DWORD state[5], const BYTE *blocks, DWORD count);
void Sha1BlocksShaNi(DWORD state[5], const BYTE *blocks, DWORD count);
void Sha1HmacChainsPortable(const DWORD inner[5], const DWORD outer[5], DWORD (*chains)[5], DWORD chainCount,
                            DWORD iterations);
void Sha1HmacChainsShaNi(const DWORD inner[5], const DWORD outer[5], DWORD (*chains)[5], DWORD chainCount,
                         DWORD iterations);
bool Sha1ProcessorHasShaNi();
