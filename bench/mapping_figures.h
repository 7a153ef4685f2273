// The passphrase mapping's figures, as bench_korvane_bench's first part and
// the 32-bit Windows benchmark (bench/windows/mapping_bench.cpp) print them:
// the mapping on each SHA-1 engine, against a reference implementation where
// the program has one, and against its limit. One mapping runs two
// independent PBKDF2 chains (its two output blocks), so two compressions in
// flight at a time is what it can reach: the limit is 16384 compressions at
// the two-in-flight time. One compression is also timed chained (each waits
// for the one before) and four at a time.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pbkdf2_sha1.h"
#include "platform/sha1.h"

namespace kvbench {

// The program's clock (seconds) and its number of rounds.
struct Timing {
    double (*seconds)();
    int rounds;
};

// Seconds per call of each function, the best of the rounds; the functions
// take turns within every round, so that a busy moment of a shared machine
// does not land on one side only.
inline std::vector<double> BestOf(const Timing &timing, const std::vector<std::function<void()>> &fns, int calls) {
    std::vector<double> best(fns.size(), 1e30);
    for (int r = 0; r < timing.rounds; ++r)
        for (size_t i = 0; i < fns.size(); ++i) {
            double start = timing.seconds();
            for (int c = 0; c < calls; ++c) fns[i]();
            best[i] = std::min(best[i], (timing.seconds() - start) / calls);
        }
    return best;
}

inline const char *Verdict(bool met) { return met ? "met" : "NOT MET"; }

struct Pair {
    std::string passphrase, ssid;
};
inline const std::vector<Pair> &MappingPairs() {
    static const std::vector<Pair> pairs = {
        {"password", "IEEE"},
        {"ThisIsAPassword", "ThisIsASSID"},
        {"correct horse battery staple", "HomeNetwork"},
        {std::string(63, 'a'), std::string(32, 'Z')},
    };
    return pairs;
}

// Another implementation of the mapping to compare with: its name, and a
// function that writes the 32-byte key.
struct Reference {
    const char *name;
    void (*derive)(const Pair &in, BYTE key[kPskKeySize]);
};

inline volatile BYTE g_sink;

inline void Ours(const Pair &in) {
    BYTE out[kPskOutputSize];
    PassphraseToPsk(in.passphrase.c_str(), reinterpret_cast<const BYTE *>(in.ssid.data()),
                    static_cast<DWORD>(in.ssid.size()), out);
    g_sink = out[0];
}

// The keys of the test vectors of IEEE 802.11i annex H.4 and RFC 6070.
inline bool KnownKeys() {
    struct Vector {
        const char *passphrase, *ssid;
        BYTE first[8];
    } const vectors[] = {
        {"password", "IEEE", {0xf4, 0x2c, 0x6f, 0xc5, 0x2d, 0xf0, 0xeb, 0xef}},
        {"ThisIsAPassword", "ThisIsASSID", {0x0d, 0xc0, 0xd6, 0xeb, 0x90, 0x55, 0x5e, 0xd6}},
    };
    for (const auto &v : vectors) {
        BYTE out[kPskOutputSize];
        PassphraseToPsk(v.passphrase, reinterpret_cast<const BYTE *>(v.ssid), static_cast<DWORD>(std::strlen(v.ssid)),
                        out);
        if (std::memcmp(out, v.first, sizeof(v.first)) != 0) return false;
    }
    return true;
}

inline bool SameKeys(const Reference &reference) {
    for (const auto &in : MappingPairs()) {
        BYTE ours[kPskOutputSize], theirs[kPskKeySize];
        PassphraseToPsk(in.passphrase.c_str(), reinterpret_cast<const BYTE *>(in.ssid.data()),
                        static_cast<DWORD>(in.ssid.size()), ours);
        reference.derive(in, theirs);
        if (std::memcmp(ours, theirs, sizeof(theirs)) != 0) return false;
    }
    return true;
}

struct CompressionTimes {
    double chained, two, four;
};

// The compression measurements, to run in the same rounds as the mappings.
struct CompressionRuns {
    BYTE data[64 * 256];
    DWORD states[4][5] = {};
    Sha1BlocksFn blocks;
    explicit CompressionRuns(Sha1BlocksFn fn) : blocks(fn) {
        for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<BYTE>(i * 31 + 7);
    }
    // 256 compressions each call.
    void chained() { blocks(states[0], data, 256); }
    void independent(int n) {
        for (int b = 0; b < 256 / n; ++b)
            for (int k = 0; k < n; ++k) blocks(states[k], data + 64 * ((b * n + k) & 255), 1);
    }
};

// Prints the table; false when the keys are wrong.
inline bool MappingFigures(const Timing &timing, const Reference *reference) {
    std::printf("1. Passphrase mapping (4096 iterations, 2 blocks = 16384 SHA-1 compressions), us per mapping\n");
    if (!KnownKeys() || (reference && !SameKeys(*reference))) {
        std::printf("   FAIL: the keys differ from the known ones%s%s\n", reference ? " or from " : "",
                    reference ? reference->name : "");
        return false;
    }
    const char *refName = reference ? reference->name : "reference";
    const Sha1Engine saved = Sha1CurrentEngine();
    std::printf("   %-16s %10s %10s %12s %10s %10s\n", "engine", "ours", refName, "limit", "ours/ref", "ours/limit");
    for (Sha1Engine engine : {SHA1_ENGINE_SHA_NI, SHA1_ENGINE_PORTABLE}) {
        const char *name = engine == SHA1_ENGINE_SHA_NI ? "SHA extensions" : "portable";
        if (!Sha1UseEngine(engine)) {
            std::printf("   %-16s (not on this processor)\n", name);
            continue;
        }
        // The compressions are timed in the same rounds as the mappings, so
        // that both see the machine alike, each for about as long.
        auto runs = std::make_unique<CompressionRuns>(Sha1CurrentBlocks());
        const int mappings = engine == SHA1_ENGINE_SHA_NI ? 10 : 3, compressionRuns = 16 * mappings;
        auto repeat = [&](auto fn) {
            return [fn, compressionRuns] {
                for (int i = 0; i < compressionRuns; ++i) fn();
            };
        };
        auto ours = [] {
            for (const auto &in : MappingPairs()) Ours(in);
        };
        auto theirs = [reference] {
            if (!reference) return;
            BYTE key[kPskKeySize];
            for (const auto &in : MappingPairs()) reference->derive(in, key);
            g_sink = key[0];
        };
        CompressionRuns &r = *runs;
        std::vector<double> t = BestOf(timing,
                                       {ours, theirs, repeat([&r] { r.chained(); }),
                                        repeat([&r] { r.independent(2); }), repeat([&r] { r.independent(4); })},
                                       mappings);
        g_sink = static_cast<BYTE>(r.states[0][0] ^ r.states[3][4]);
        const double compressionsPerCall = 256.0 * compressionRuns, count = double(MappingPairs().size());
        const CompressionTimes c = {t[2] / compressionsPerCall, t[3] / compressionsPerCall,
                                    t[4] / compressionsPerCall};
        const double mapping = t[0] / count, limit = 16384 * c.two;
        std::printf("   %-16s %10.1f ", name, mapping * 1e6);
        if (reference)
            std::printf("%10.1f %12.1f %10.3f", t[1] / count * 1e6, limit * 1e6, mapping / (t[1] / count));
        else
            std::printf("%10s %12.1f %10s", "-", limit * 1e6, "-");
        std::printf(" %10.3f", mapping / limit);
        if (engine == SHA1_ENGINE_SHA_NI) std::printf("   goal <= 1.1x limit: %s", Verdict(mapping / limit <= 1.1));
        std::printf("\n   %-16s one compression: %.1f ns chained, %.1f ns two at a time, %.1f ns four at a time;"
                    " mapping %.1f ns per compression\n",
                    "", c.chained * 1e9, c.two * 1e9, c.four * 1e9, mapping / 16384 * 1e9);
    }
    Sha1UseEngine(saved);
    return true;
}

}  // namespace kvbench
