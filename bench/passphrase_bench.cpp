// PassphraseToPsk against OpenSSL's PKCS5_PBKDF2_HMAC_SHA1 on the same
// passphrases and SSIDs, in one run: the time per mapping of each and their
// ratio (ours / OpenSSL; the goal is at most 1.1). The portable SHA-1 engine
// is timed too, for reference.
//
//   bench_passphrase_bench [rounds]
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pbkdf2_sha1.h"
#include "platform/sha1.h"

namespace {

struct Input {
    std::string passphrase, ssid;
};

const std::vector<Input> kInputs = {
    {"password", "IEEE"},
    {"ThisIsAPassword", "ThisIsASSID"},
    {"correct horse battery staple", "HomeNetwork"},
    {std::string(63, 'a'), std::string(32, 'Z')},
};

using Clock = std::chrono::steady_clock;

template <class F> double SecondsPerMapping(F &&map, int repeats) {
    auto start = Clock::now();
    for (int r = 0; r < repeats; ++r)
        for (const auto &in : kInputs) map(in);
    return std::chrono::duration<double>(Clock::now() - start).count() / (repeats * kInputs.size());
}

volatile BYTE g_sink;

void Ours(const Input &in) {
    BYTE out[kPskOutputSize];
    PassphraseToPsk(in.passphrase.c_str(), reinterpret_cast<const BYTE *>(in.ssid.data()),
                    static_cast<DWORD>(in.ssid.size()), out);
    g_sink = out[0];
}

void OpenSsl(const Input &in) {
    unsigned char out[kPskKeySize];
    PKCS5_PBKDF2_HMAC_SHA1(in.passphrase.data(), static_cast<int>(in.passphrase.size()),
                           reinterpret_cast<const unsigned char *>(in.ssid.data()), static_cast<int>(in.ssid.size()),
                           static_cast<int>(kPskIterations), sizeof(out), out);
    g_sink = out[0];
}

bool SameKeys() {
    for (const auto &in : kInputs) {
        BYTE ours[kPskOutputSize];
        unsigned char theirs[kPskKeySize];
        PassphraseToPsk(in.passphrase.c_str(), reinterpret_cast<const BYTE *>(in.ssid.data()),
                        static_cast<DWORD>(in.ssid.size()), ours);
        PKCS5_PBKDF2_HMAC_SHA1(in.passphrase.data(), static_cast<int>(in.passphrase.size()),
                               reinterpret_cast<const unsigned char *>(in.ssid.data()),
                               static_cast<int>(in.ssid.size()), static_cast<int>(kPskIterations), sizeof(theirs),
                               theirs);
        if (std::memcmp(ours, theirs, sizeof(theirs)) != 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int repeats = 50;
    if (!SameKeys()) {
        std::printf("FAIL: the keys differ from OpenSSL's\n");
        return 1;
    }
    const Sha1Engine engine = Sha1CurrentEngine();
    // Interleaved rounds, best of each, so that a busy moment of the machine
    // does not land on one side only.
    double ours = 1e9, openssl = 1e9, portable = 1e9;
    for (int r = 0; r < rounds; ++r) {
        ours = std::min(ours, SecondsPerMapping(Ours, repeats));
        openssl = std::min(openssl, SecondsPerMapping(OpenSsl, repeats));
    }
    Sha1UseEngine(SHA1_ENGINE_PORTABLE);
    portable = SecondsPerMapping(Ours, repeats / 5 + 1);
    Sha1UseEngine(engine);

    std::printf("PassphraseToPsk (%s SHA-1): %8.1f us per mapping\n",
                engine == SHA1_ENGINE_SHA_NI ? "SHA extensions" : "portable", ours * 1e6);
    std::printf("OpenSSL PKCS5_PBKDF2_HMAC_SHA1: %8.1f us per mapping\n", openssl * 1e6);
    std::printf("PassphraseToPsk (portable SHA-1): %8.1f us per mapping\n", portable * 1e6);
    std::printf("ratio ours / OpenSSL: %.3f (goal <= 1.1)\n", ours / openssl);
    return 0;
}
