// Channel and frequency, hexadecimal text and bytes, signal quality: the
// edge cases, and that nothing is written past the sizes given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/conversions.h"

namespace {

TEST(Conversions, ChannelAndFrequency) {
    const struct {
        DWORD channel, kHz;
    } both[] = {{1, 2412000}, {6, 2437000}, {13, 2472000}, {14, 2484000}, {36, 5180000}, {165, 5825000}};
    for (const auto &row : both) {
        SCOPED_TRACE("channel " + std::to_string(row.channel));
        EXPECT_EQ(ChannelToFrequency(row.channel), row.kHz);
        EXPECT_EQ(FrequencyToChannel(row.kHz), row.channel);
    }
    const struct {
        const char *name;
        DWORD kHz, channel;
    } toChannel[] = {
        {"between 13 and 14", 2477000, 14}, {"below channel 1 wraps to 14", 2407000, 14}, {"zero", 0, 14},
        {"5 GHz base itself is not above it", 5000000, 14}, {"just above 5 GHz base", 5004999, 0},
        {"largest frequency", 0xFFFFFFFFu, (0xFFFFFFFFu - 5000000u) / 5000u},
    };
    for (const auto &row : toChannel) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FrequencyToChannel(row.kHz), row.channel);
    }
    EXPECT_EQ(ChannelToFrequency(0), 2407000u);
    EXPECT_EQ(ChannelToFrequency(15), 5075000u);
}

TEST(Conversions, HexDigitsAndHexToBytes) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), 255);
    EXPECT_EQ(HexDigitValue('\0'), 255);

    BYTE out[4];
    HexToBytes("G0", out, 1);
    EXPECT_EQ(out[0], 0xF0);
    HexToBytes("a1B2c3D4", out, 4);
    EXPECT_EQ(std::memcmp(out, "\xA1\xB2\xC3\xD4", 4), 0);

    // A text shorter than the count is not read past its terminator: the
    // digits after it here would give 0x12; two non-digits give
    // (16 * 255 + 255) & 0xFF.
    const char shortText[] = {'A', 'B', '\0', '1', '2'};
    std::memset(out, 0, sizeof(out));
    HexToBytes(shortText, out, 2);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xEF);
}

TEST(Conversions, HexStrToBytesStaysInsideItsBuffer) {
    BYTE out[8];
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(HexStrToBytes("0a1B2", out, sizeof(out)), 2) << "an odd last character is ignored";
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x1B);
    EXPECT_EQ(out[2], 0xEE);

    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(HexStrToBytes("11223344556677", out, 3), 3);
    EXPECT_EQ(std::memcmp(out, "\x11\x22\x33\xEE", 4), 0);

    EXPECT_EQ(HexStrToBytes("zz", out, sizeof(out)), 1);
    EXPECT_EQ(out[0], 0) << "strtol reads no digit";
    EXPECT_EQ(HexStrToBytes("", out, sizeof(out)), 0);
    EXPECT_EQ(HexStrToBytes(nullptr, out, sizeof(out)), 0);
}

TEST(Conversions, AsciiToHexText) {
    const struct {
        const char *name;
        std::string text;
        DWORD outSize;
        LONG expected;
        const char *hex;
    } rows[] = {
        {"byte above 0x7F", "\xC3", 3, 0, "C3"},
        {"upper-case digits", "a~", 5, 0, "617E"},
        {"31 characters fit 64 bytes", std::string(31, 'Z'), 64, 0, nullptr},
        {"32 characters do not", std::string(32, 'Z'), 64, -2, nullptr},
        {"one byte short", "abc", 6, -2, nullptr},
        {"empty text", "", 64, -1, nullptr},
        {"no room at all", "a", 0, -2, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        char out[80];
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(AsciiToHexText(out, row.outSize, row.text.c_str()), row.expected);
        if (row.expected == 0) {
            EXPECT_EQ(std::strlen(out), 2 * row.text.size());
            if (row.hex) EXPECT_STREQ(out, row.hex);
        } else {
            EXPECT_EQ(out[0], '#') << "a refused conversion writes nothing";
        }
        EXPECT_EQ(out[row.outSize], '#') << "written past the size given";
    }
    EXPECT_EQ(AsciiToHexText(nullptr, 10, "ab"), -2);
    char out[4];
    EXPECT_EQ(AsciiToHexText(out, sizeof(out), nullptr), -1);
}

TEST(Conversions, RssiToQuality) {
    const struct {
        LONG rssi, quality;
    } rows[] = {{-10, 100}, {-50, 100}, {-51, 99}, {-60, 76}, {-75, 37}, {-80, 24},
                {-81, 23},  {-85, 13},  {-89, 2},  {-90, 0},  {-91, 0},  {-200, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE("rssi " + std::to_string(row.rssi));
        EXPECT_EQ(RssiToQuality(row.rssi), row.quality);
    }
}

}  // namespace
