// SHA-1, HMAC-SHA1, PBKDF2 and the WPA passphrase mapping against their
// published vectors, on every SHA-1 engine this processor has: each test
// runs once per engine, and a differential test checks the engines against
// each other on many lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/hmac_sha1.h"
#include "platform/pbkdf2_sha1.h"
#include "platform/psk_cache.h"
#include "platform/sha1.h"

namespace {

std::vector<BYTE> Bytes(const std::string &s) { return std::vector<BYTE>(s.begin(), s.end()); }
std::vector<BYTE> Repeat(BYTE b, size_t n) { return std::vector<BYTE>(n, b); }

std::string Hex(const BYTE *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string Sha1Hex(const std::vector<BYTE> &message) {
    Sha1Context ctx;
    Sha1Init(&ctx);
    Sha1Update(&ctx, message.data(), static_cast<DWORD>(message.size()));
    BYTE digest[20];
    Sha1Final(digest, &ctx);
    return Hex(digest, sizeof(digest));
}

const char *EngineName(Sha1Engine e) { return e == SHA1_ENGINE_SHA_NI ? "ShaNi" : "Portable"; }

class Sha1Engines : public ::testing::TestWithParam<Sha1Engine> {
protected:
    void SetUp() override {
        saved_ = Sha1CurrentEngine();
        if (!Sha1UseEngine(GetParam())) GTEST_SKIP() << "this processor has no " << EngineName(GetParam());
    }
    void TearDown() override { Sha1UseEngine(saved_); }

private:
    Sha1Engine saved_ = SHA1_ENGINE_PORTABLE;
};

INSTANTIATE_TEST_SUITE_P(Engines, Sha1Engines, ::testing::Values(SHA1_ENGINE_PORTABLE, SHA1_ENGINE_SHA_NI),
                         [](const auto &info) { return std::string(EngineName(info.param)); });

// FIPS 180 examples and the usual companions.
TEST_P(Sha1Engines, Fips180Vectors) {
    const struct {
        const char *name;
        std::vector<BYTE> message;
        const char *digest;
    } rows[] = {
        {"empty", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", Bytes("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"448 bits", Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"896 bits",
         Bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
               "nopqrstu"),
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {"one million a", Repeat('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"quick brown fox", Bytes("The quick brown fox jumps over the lazy dog"),
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Sha1Hex(row.message), row.digest);
    }
}

// Feeding the message in pieces of every size gives the same digest, and
// Final leaves the context ready for the next message.
TEST_P(Sha1Engines, PiecewiseUpdateAndReuse) {
    std::vector<BYTE> message(200);
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<BYTE>(i * 7 + 3);
    const std::string whole = Sha1Hex(message);
    Sha1Context ctx;
    Sha1Init(&ctx);
    for (DWORD piece = 1; piece <= 130; ++piece) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        for (size_t at = 0; at < message.size(); at += piece) {
            DWORD n = static_cast<DWORD>(std::min<size_t>(piece, message.size() - at));
            Sha1Update(&ctx, message.data() + at, n);
        }
        BYTE digest[20];
        Sha1Final(digest, &ctx);
        EXPECT_EQ(Hex(digest, 20), whole);
    }
}

// RFC 2202 section 3.
TEST_P(Sha1Engines, Rfc2202HmacSha1) {
    std::vector<BYTE> key4;
    for (BYTE b = 1; b <= 25; ++b) key4.push_back(b);
    const struct {
        const char *name;
        std::vector<BYTE> key, data;
        const char *mac;
    } rows[] = {
        {"case 1", Repeat(0x0b, 20), Bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"case 2", Bytes("Jefe"), Bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"case 3", Repeat(0xaa, 20), Repeat(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"case 4", key4, Repeat(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"case 5", Repeat(0x0c, 20), Bytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {"case 6 key longer than a block", Repeat(0xaa, 80),
         Bytes("Test Using Larger Than Block-Size Key - Hash Key First"), "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"case 7 key and data longer than a block", Repeat(0xaa, 80),
         Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BYTE mac[20];
        HmacSha1(row.data.data(), static_cast<DWORD>(row.data.size()), row.key.data(),
                 static_cast<DWORD>(row.key.size()), mac);
        EXPECT_EQ(Hex(mac, 20), row.mac);
    }
}

// RFC 6070, all but the 16,777,216-iteration case; a derived key longer
// than 20 bytes continues into block 2.
TEST_P(Sha1Engines, Rfc6070Pbkdf2) {
    const struct {
        const char *name;
        std::string password, salt;
        DWORD iterations;
        const char *key;
    } rows[] = {
        {"1 iteration", "password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"2 iterations", "password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"4096 iterations", "password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
        {"long password and salt, 25 bytes", "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"embedded zeros, 16 bytes", std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const size_t wanted = std::strlen(row.key) / 2;
        BYTE out[40];
        for (DWORD block = 1; block <= 2; ++block)
            ASSERT_EQ(Pbkdf2Sha1Block(reinterpret_cast<const BYTE *>(row.password.data()),
                                      static_cast<DWORD>(row.password.size()),
                                      reinterpret_cast<const BYTE *>(row.salt.data()),
                                      static_cast<DWORD>(row.salt.size()), row.iterations, block, out + 20 * (block - 1)),
                      1);
        EXPECT_EQ(Hex(out, wanted), row.key);
    }
}

// IEEE 802.11i annex H.4, plus the longest passphrase and SSID allowed
// (checked against an independent PBKDF2).
TEST_P(Sha1Engines, PassphraseToPskVectors) {
    const struct {
        const char *name;
        std::string passphrase, ssid;
        const char *psk;
    } rows[] = {
        {"password / IEEE", "password", "IEEE", "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e"},
        {"ThisIsAPassword / ThisIsASSID", "ThisIsAPassword", "ThisIsASSID",
         "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af"},
        {"63 characters / 32-byte SSID", std::string(63, 'a'), std::string(32, 'Z'),
         "2d43d0dabfdd635377172efa1fc4b4b87dbfc4219193909ded9a7cfb89a3097b"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BYTE out[kPskOutputSize];
        ASSERT_EQ(PassphraseToPsk(row.passphrase.c_str(), reinterpret_cast<const BYTE *>(row.ssid.data()),
                                  static_cast<DWORD>(row.ssid.size()), out),
                  1);
        EXPECT_EQ(Hex(out, kPskKeySize), row.psk);
        // The last 8 bytes are the start of block 2 as Pbkdf2Block gives it.
        BYTE block2[20];
        ASSERT_EQ(Pbkdf2Block(row.passphrase.c_str(), reinterpret_cast<const BYTE *>(row.ssid.data()),
                              static_cast<DWORD>(row.ssid.size()), kPskIterations, 2, block2),
                  1);
        EXPECT_EQ(Hex(out + 20, 20), Hex(block2, 20));
    }
}

TEST(Sha1EngineChoice, EnginesAgreeOnEveryLength) {
    if (!Sha1EngineAvailable(SHA1_ENGINE_SHA_NI)) GTEST_SKIP() << "this processor has no SHA extensions";
    const Sha1Engine saved = Sha1CurrentEngine();
    std::vector<BYTE> message(300);
    DWORD x = 0x12345678;
    for (auto &b : message) b = static_cast<BYTE>((x = x * 1103515245 + 12345) >> 16);
    for (size_t n = 0; n <= message.size(); ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        std::vector<BYTE> part(message.begin(), message.begin() + n);
        Sha1UseEngine(SHA1_ENGINE_PORTABLE);
        const std::string portable = Sha1Hex(part);
        Sha1UseEngine(SHA1_ENGINE_SHA_NI);
        EXPECT_EQ(Sha1Hex(part), portable);
    }
    Sha1UseEngine(saved);
}

// The chain functions side by side, on the chain counts and iteration
// counts where the SHA-extension one takes different roads: two chains run
// together, an odd one alone, a single iteration leaves U1 as it is.
TEST(Sha1EngineChoice, HmacChainsAgreeOnChainAndIterationCounts) {
    if (!Sha1EngineAvailable(SHA1_ENGINE_SHA_NI)) GTEST_SKIP() << "this processor has no SHA extensions";
    HmacSha1Key key;
    const std::vector<BYTE> password = Bytes("chains of every count");
    HmacSha1KeyInit(&key, password.data(), static_cast<DWORD>(password.size()));
    for (DWORD chainCount : {1u, 2u}) {
        for (DWORD iterations : {1u, 2u, 3u, 4096u}) {
            SCOPED_TRACE(std::to_string(chainCount) + " chains, " + std::to_string(iterations) + " iterations");
            DWORD portable[kSha1MaxChains][5], shaNi[kSha1MaxChains][5];
            for (DWORD k = 0; k < kSha1MaxChains; ++k)
                for (DWORD i = 0; i < 5; ++i) portable[k][i] = shaNi[k][i] = 0x9E3779B9u * (5 * k + i + 1);
            Sha1HmacChainsPortable(key.inner, key.outer, portable, chainCount, iterations);
            Sha1HmacChainsShaNi(key.inner, key.outer, shaNi, chainCount, iterations);
            EXPECT_EQ(0, std::memcmp(portable, shaNi, sizeof(portable)));
        }
    }
}

TEST(Sha1EngineChoice, ProcessorDecidesTheDefault) {
    // The choice made at start follows cpuid; a pinned engine that the
    // processor lacks is refused and the current one stays.
    const Sha1Engine saved = Sha1CurrentEngine();
    EXPECT_TRUE(Sha1EngineAvailable(SHA1_ENGINE_PORTABLE));
    if (!Sha1ProcessorHasShaNi()) {
        EXPECT_FALSE(Sha1UseEngine(SHA1_ENGINE_SHA_NI));
        EXPECT_EQ(Sha1CurrentEngine(), saved);
    }
    EXPECT_TRUE(Sha1UseEngine(SHA1_ENGINE_PORTABLE));
    EXPECT_EQ(Sha1CurrentEngine(), SHA1_ENGINE_PORTABLE);
    Sha1UseEngine(saved);
}

TEST(PassphraseToPsk, LengthLimitsAndBadArguments) {
    const BYTE ssid[33] = {'n', 'e', 't'};
    const struct {
        const char *name;
        std::string passphrase;
        DWORD ssidLength;
        LONG expected;
    } rows[] = {
        {"63 characters", std::string(63, 'p'), 3, 1},
        {"64 characters", std::string(64, 'p'), 3, 0},
        {"200 characters", std::string(200, 'p'), 3, 0},
        {"empty passphrase has no lower bound", "", 3, 1},
        {"SSID of 32 bytes", "passphrase", 32, 1},
        {"SSID of 33 bytes", "passphrase", 33, 0},
        {"empty SSID", "passphrase", 0, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BYTE out[kPskOutputSize + 1];
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(PassphraseToPsk(row.passphrase.c_str(), ssid, row.ssidLength, out), row.expected);
        if (!row.expected) {
            EXPECT_EQ(out[0], 0xEE) << "a refused mapping writes nothing";
        }
        EXPECT_EQ(out[kPskOutputSize], 0xEE) << "written past the 40 bytes";
    }
    BYTE out[kPskOutputSize];
    EXPECT_EQ(PassphraseToPsk(nullptr, ssid, 3, out), 0);
    EXPECT_EQ(PassphraseToPsk("passphrase", nullptr, 3, out), 0);
    EXPECT_EQ(PassphraseToPsk("passphrase", ssid, 3, nullptr), 0);
    EXPECT_EQ(Pbkdf2Block("passphrase", ssid, 3, 0, 1, out), 0) << "zero iterations";
}

// The key kept for a repeated apply: every step of the sequence must give
// what a fresh mapping gives, so a changed passphrase or SSID (a prefix, an
// extra byte, a zero byte, the two swapped) is never served the kept key.
std::string FreshPsk(const std::string &passphrase, const std::string &ssid) {
    BYTE out[kPskOutputSize];
    EXPECT_EQ(PassphraseToPsk(passphrase.c_str(), reinterpret_cast<const BYTE *>(ssid.data()),
                              static_cast<DWORD>(ssid.size()), out),
              1);
    return Hex(out, sizeof(out));
}

std::string CachedPsk(const std::string &passphrase, const std::string &ssid) {
    BYTE out[kPskOutputSize + 1];
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(CachedPassphraseToPsk(passphrase.c_str(), reinterpret_cast<const BYTE *>(ssid.data()),
                                    static_cast<DWORD>(ssid.size()), out),
              1);
    EXPECT_EQ(out[kPskOutputSize], 0xEE) << "written past the 40 bytes";
    return Hex(out, kPskOutputSize);
}

TEST(PskCache, ChangedPassphraseOrSsidIsNeverServedTheKeptKey) {
    const struct {
        const char *name;
        std::string passphrase, ssid;
    } steps[] = {
        {"first", "password", "IEEE"},
        {"repeated", "password", "IEEE"},
        {"passphrase changed", "passwore", "IEEE"},
        {"passphrase one longer", "passwore1", "IEEE"},
        {"passphrase a prefix", "passwor", "IEEE"},
        {"SSID changed", "passwor", "IEEF"},
        {"SSID with a trailing zero byte", "passwor", std::string("IEEF\0", 5)},
        {"SSID empty", "passwor", ""},
        {"passphrase and SSID swapped", "IEEE", "password"},
        {"back to the first", "password", "IEEE"},
        {"repeated again", "password", "IEEE"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(CachedPsk(step.passphrase, step.ssid), FreshPsk(step.passphrase, step.ssid));
    }
    EXPECT_TRUE(PskCacheHoldsEntry());
    ClearPskCache();
    EXPECT_FALSE(PskCacheHoldsEntry());
    EXPECT_EQ(CachedPsk("password", "IEEE"), FreshPsk("password", "IEEE"));
    ClearPskCache();
}

TEST(PskCache, RefusedMappingsAreRefusedAndNotKept) {
    ClearPskCache();
    const BYTE ssid[33] = {'n', 'e', 't'};
    BYTE out[kPskOutputSize];
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(CachedPassphraseToPsk(std::string(64, 'p').c_str(), ssid, 3, out), 0);
    EXPECT_EQ(CachedPassphraseToPsk("passphrase", ssid, 33, out), 0);
    EXPECT_EQ(CachedPassphraseToPsk(nullptr, ssid, 3, out), 0);
    EXPECT_EQ(CachedPassphraseToPsk("passphrase", nullptr, 3, out), 0);
    EXPECT_EQ(CachedPassphraseToPsk("passphrase", ssid, 3, nullptr), 0);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_FALSE(PskCacheHoldsEntry());
}

TEST(PskCache, ThreadsMappingDifferentPairsEachGetTheirOwnKey) {
    ClearPskCache();
    const std::string pairs[3][2] = {{"alpha passphrase", "NetA"}, {"beta passphrase", "NetB"}, {"alpha passphrase", "NetB"}};
    std::string expected[3];
    for (int i = 0; i < 3; ++i) expected[i] = FreshPsk(pairs[i][0], pairs[i][1]);
    std::vector<std::thread> threads;
    std::vector<int> wrong(3, 0);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                const int i = (t + round) % 3;
                BYTE out[kPskOutputSize];
                CachedPassphraseToPsk(pairs[i][0].c_str(), reinterpret_cast<const BYTE *>(pairs[i][1].data()),
                                      static_cast<DWORD>(pairs[i][1].size()), out);
                if (Hex(out, sizeof(out)) != expected[i]) ++wrong[t];
            }
        });
    for (auto &thread : threads) thread.join();
    for (int t = 0; t < 3; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    ClearPskCache();
}

}  // namespace
