// The stored-password scrambling: its fixed format, round trips and the
// texts it must not take for scrambled ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/password_crypt.h"

namespace {

std::string scramble(const std::string &plain) {
    char out[512];
    DWORD n = CPasswordCrypt().Encrypt(reinterpret_cast<const BYTE *>(plain.data()), static_cast<DWORD>(plain.size()),
                                       out, sizeof(out));
    return std::string(out, n);
}

std::string unscramble(const std::string &text) {
    char out[512];
    DWORD n = CPasswordCrypt().Decrypt(text.c_str(), static_cast<DWORD>(text.size()), out, sizeof(out));
    return std::string(out, n);
}

// Values stored by any build must stay readable: these pin the rules.
TEST(PasswordCrypt, StoredFormatIsFixed) {
    // Key 0x00: keystream 0x35, 0xD0; check byte 0x25.
    EXPECT_EQ(unscramble("QU074" "0" "25"), "A");
    EXPECT_EQ(unscramble("QU0" "74" "B2" "0" "25"), "Ab");
    // Key 0xA7: high digit A, low digit 7.
    BYTE key = 0xA7;
    BYTE c0 = static_cast<BYTE>('z' ^ CPasswordCrypt::KeystreamByte(key, 0));
    EXPECT_EQ(CPasswordCrypt::KeystreamByte(key, 0), static_cast<BYTE>(0xA7 * 0x6D + 0x35));
    EXPECT_EQ(CPasswordCrypt::CheckByte(key), static_cast<BYTE>((0xA7 ^ 0x5C) * 0x1B + 0x71));
    char text[16];
    std::snprintf(text, sizeof(text), "QUA%02X7%02X", c0, CPasswordCrypt::CheckByte(key));
    EXPECT_EQ(unscramble(text), "z");
    // Digits are accepted in lower case too, the prefix only in upper case.
    std::string lower = text;
    for (size_t i = 2; i < lower.size(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    EXPECT_EQ(unscramble(lower), "z");
}

TEST(PasswordCrypt, RoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string rows[] = {"a", "12345678", "a passphrase with spaces", std::string(124, 'x'), all.substr(0, 124),
                                all.substr(124, 124), all.substr(248)};
    CPasswordCrypt crypt;
    for (auto &plain : rows) {
        SCOPED_TRACE(plain.size());
        std::string s = scramble(plain);
        ASSERT_EQ(s.size(), CPasswordCrypt::ScrambledLength(static_cast<DWORD>(plain.size())));
        EXPECT_EQ(s.substr(0, 2), "QU");
        EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
        EXPECT_EQ(crypt.IsEncrypted(s.c_str()), 1);
        EXPECT_EQ(unscramble(s), plain);
    }
    // Scrambling a scrambled text scrambles it again.
    std::string twice = scramble(scramble("pw"));
    EXPECT_EQ(unscramble(unscramble(twice)), "pw");
}

TEST(PasswordCrypt, KeysVaryAndLeaveRandAlone) {
    std::srand(42);
    int expected = std::rand();
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) seen.insert(scramble("same"));
    EXPECT_GT(seen.size(), 16u);
    std::srand(42);
    EXPECT_EQ(std::rand(), expected);
}

TEST(PasswordCrypt, PlainTextsThatLookAlike) {
    const char *rows[] = {
        "QU07425",    // odd length
        "QU0740",     // 6 characters: no plain byte
        "qu074025",   // lower-case prefix
        "QU07402G",   // a character that is no digit
        "QU0 4025",   // a blank
        "QU0740FF",   // check byte disagrees
        "Password1",  // ordinary text
        "",
    };
    CPasswordCrypt crypt;
    for (const char *text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(crypt.IsEncrypted(text), 0);
        EXPECT_EQ(unscramble(text), text);
    }
    EXPECT_EQ(crypt.IsEncrypted("QU074025"), 1);
    EXPECT_EQ(crypt.IsEncrypted(nullptr), 0);
}

TEST(PasswordCrypt, BuffersAreRespected) {
    CPasswordCrypt crypt;
    char out[16];
    std::memset(out, 'x', sizeof(out));
    // "abcde" needs 16 characters and a terminator.
    EXPECT_EQ(crypt.Encrypt(reinterpret_cast<const BYTE *>("abcde"), 5, out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(crypt.Encrypt(reinterpret_cast<const BYTE *>("abcd"), 4, out, sizeof(out)), 14u);
    EXPECT_EQ(crypt.Encrypt(reinterpret_cast<const BYTE *>(""), 0, out, sizeof(out)), 0u);
    // Decrypt reads only textLength characters.
    char plain[8];
    EXPECT_EQ(crypt.Decrypt("QU074025trailing", 8, plain, sizeof(plain)), 1u);
    EXPECT_STREQ(plain, "A");
    EXPECT_EQ(crypt.Decrypt("longer than eight", 17, plain, sizeof(plain)), 0u);
    EXPECT_STREQ(plain, "");
}

}  // namespace
