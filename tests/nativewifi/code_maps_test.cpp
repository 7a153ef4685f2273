// The Native Wi-Fi code maps, each direction as one table of the documented
// pairs and fixed answers.
#include <gtest/gtest.h>

#include "nativewifi/ie_parser.h"

namespace {

using Map = DWORD (*)(DWORD);

struct MapRow {
    const char *name;
    Map map;
    DWORD input;
    DWORD expected;
};

void CheckRows(const MapRow *rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const MapRow &row = rows[i];
        SCOPED_TRACE(testing::Message() << row.name << "(0x" << std::hex << row.input << ")");
        EXPECT_EQ(row.map(row.input), row.expected);
    }
}

constexpr Map kAuthToMode = CNativeWiFiIEParser::Dot11AuthToAuthMode;
constexpr Map kCipherToEncryption = CNativeWiFiIEParser::Dot11CipherToEncryption;
constexpr Map kBssTypeToMode = CNativeWiFiIEParser::Dot11BssTypeToNetworkMode;
constexpr Map kModeToAuth = CNativeWiFiIEParser::AuthModeToDot11Auth;
constexpr Map kEncryptionToCipher = CNativeWiFiIEParser::EncryptionToDot11Cipher;
constexpr Map kModeToBssType = CNativeWiFiIEParser::NetworkModeToDot11BssType;

TEST(CodeMaps, NativeWiFiToNdis) {
    const MapRow rows[] = {
        {"Dot11AuthToAuthMode", kAuthToMode, 1, 0},
        {"Dot11AuthToAuthMode", kAuthToMode, 2, 1},
        {"Dot11AuthToAuthMode", kAuthToMode, 3, 3},
        {"Dot11AuthToAuthMode", kAuthToMode, 4, 4},
        {"Dot11AuthToAuthMode", kAuthToMode, 5, 5},
        {"Dot11AuthToAuthMode", kAuthToMode, 6, 6},
        {"Dot11AuthToAuthMode", kAuthToMode, 7, 7},
        {"Dot11AuthToAuthMode", kAuthToMode, 0x80000004, 2},
        {"Dot11AuthToAuthMode", kAuthToMode, 0x80000102, 10},
        {"Dot11AuthToAuthMode", kAuthToMode, 0x80000103, 11},
        {"Dot11AuthToAuthMode", kAuthToMode, 0x80000001, 13},
        {"Dot11AuthToAuthMode", kAuthToMode, 0, 0},
        {"Dot11AuthToAuthMode", kAuthToMode, 8, 0},
        {"Dot11AuthToAuthMode", kAuthToMode, 0x80000000, 0},
        {"Dot11AuthToAuthMode", kAuthToMode, 0xFFFFFFFF, 0},

        {"Dot11CipherToEncryption", kCipherToEncryption, 0, 1},
        {"Dot11CipherToEncryption", kCipherToEncryption, 2, 4},
        {"Dot11CipherToEncryption", kCipherToEncryption, 4, 6},
        {"Dot11CipherToEncryption", kCipherToEncryption, 0x101, 0},
        {"Dot11CipherToEncryption", kCipherToEncryption, 0x80000001, 11},
        {"Dot11CipherToEncryption", kCipherToEncryption, 0x80000002, 10},
        {"Dot11CipherToEncryption", kCipherToEncryption, 0x80000003, 9},
        {"Dot11CipherToEncryption", kCipherToEncryption, 1, 1},  // WEP-40
        {"Dot11CipherToEncryption", kCipherToEncryption, 5, 1},  // WEP-104
        {"Dot11CipherToEncryption", kCipherToEncryption, 0x100, 1},
        {"Dot11CipherToEncryption", kCipherToEncryption, 0x80000000, 1},

        {"Dot11BssTypeToNetworkMode", kBssTypeToMode, 2, 0},
        {"Dot11BssTypeToNetworkMode", kBssTypeToMode, 1, 1},
        {"Dot11BssTypeToNetworkMode", kBssTypeToMode, 3, 1},
        {"Dot11BssTypeToNetworkMode", kBssTypeToMode, 0, 1},
    };
    CheckRows(rows, std::size(rows));
}

TEST(CodeMaps, NdisToNativeWiFi) {
    const MapRow rows[] = {
        {"AuthModeToDot11Auth", kModeToAuth, 0, 1},
        {"AuthModeToDot11Auth", kModeToAuth, 1, 2},
        {"AuthModeToDot11Auth", kModeToAuth, 2, 0x80000004},
        {"AuthModeToDot11Auth", kModeToAuth, 3, 3},
        {"AuthModeToDot11Auth", kModeToAuth, 4, 4},
        {"AuthModeToDot11Auth", kModeToAuth, 5, 5},
        {"AuthModeToDot11Auth", kModeToAuth, 6, 6},
        {"AuthModeToDot11Auth", kModeToAuth, 7, 7},
        {"AuthModeToDot11Auth", kModeToAuth, 8, 1},
        {"AuthModeToDot11Auth", kModeToAuth, 9, 1},
        {"AuthModeToDot11Auth", kModeToAuth, 10, 0x80000102},
        {"AuthModeToDot11Auth", kModeToAuth, 11, 0x80000103},
        {"AuthModeToDot11Auth", kModeToAuth, 12, 1},
        {"AuthModeToDot11Auth", kModeToAuth, 13, 0x80000001},
        {"AuthModeToDot11Auth", kModeToAuth, 14, 1},
        {"AuthModeToDot11Auth", kModeToAuth, 0xFFFFFFFF, 1},

        {"EncryptionToDot11Cipher", kEncryptionToCipher, 0, 0x101},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 4, 2},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 6, 4},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 9, 0x80000003},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 10, 0x80000002},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 11, 0x80000001},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 1, 0},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 2, 0},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 8, 0},
        {"EncryptionToDot11Cipher", kEncryptionToCipher, 0xFFFFFFFF, 0},

        {"NetworkModeToDot11BssType", kModeToBssType, 0, 2},
        {"NetworkModeToDot11BssType", kModeToBssType, 1, 1},
        {"NetworkModeToDot11BssType", kModeToBssType, 2, 1},
        {"NetworkModeToDot11BssType", kModeToBssType, 0xFFFFFFFF, 1},
    };
    CheckRows(rows, std::size(rows));
}

}  // namespace
