// The conversion exports as the caller reaches them: by name, with no
// guard, so also before KOVA_Initial.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "korvane_library.h"

using kvtest::KorvaneLibrary;
using kvtest::call;

namespace {

using ChannelFn = LONG(DWORD);
using StrToIPFn = LONG(LPCSTR, BYTE *);
using IPToStrFn = LONG(const BYTE *, LPSTR);

TEST(ConversionExports, ChannelAndFrequency) {
    sim::Machine m;
    KorvaneLibrary lib(m);
    const struct {
        DWORD channel, kHz;
    } rows[] = {{1, 2412000}, {13, 2472000}, {14, 2484000}, {36, 5180000}};
    for (const auto &row : rows) {
        SCOPED_TRACE("channel " + std::to_string(row.channel));
        EXPECT_EQ(call<ChannelFn>(lib, "KOVA_ChannelToFrequency", row.channel), static_cast<LONG>(row.kHz));
        EXPECT_EQ(call<ChannelFn>(lib, "KOVA_FrequencyToChannel", row.kHz), static_cast<LONG>(row.channel));
    }
    EXPECT_EQ(call<ChannelFn>(lib, "KOVA_FrequencyToChannel", 2477000u), 14);
    EXPECT_EQ(call<ChannelFn>(lib, "KOVA_FrequencyToChannel", 1000000u), 14) << "below channel 1";
}

TEST(ConversionExports, AddressTexts) {
    sim::Machine m;
    KorvaneLibrary lib(m);
    const struct {
        const char *text;
        LONG expected;
        BYTE bytes[4];
    } rows[] = {
        {"192.168.1.1", 1, {192, 168, 1, 1}}, {"1.2.3.4x", 1, {1, 2, 3, 4}}, {"192.168.1", -1, {}},
        {"192.168.1.1.5", -1, {}},            {"256.1.1.1", -1, {}},          {"", -1, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(call<StrToIPFn>(lib, "KOVA_StrToIPData", row.text, out), row.expected);
        EXPECT_EQ(std::memcmp(out, row.bytes, 4), 0);
    }

    // The text output holds 16 bytes: the longest address fills them.
    const BYTE widest[4] = {255, 255, 255, 255};
    char text[20];
    std::memset(text, '#', sizeof(text));
    EXPECT_EQ(call<IPToStrFn>(lib, "KOVA_IPDataToStr", widest, text), 15);
    EXPECT_STREQ(text, "255.255.255.255");
    EXPECT_EQ(text[16], '#');
    const BYTE small[4] = {10, 0, 0, 1};
    EXPECT_EQ(call<IPToStrFn>(lib, "KOVA_IPDataToStr", small, text), 8);
    EXPECT_STREQ(text, "10.0.0.1");
}

TEST(ConversionExports, NullArgumentsFailWithoutCrashing) {
    sim::Machine m;
    KorvaneLibrary lib(m);
    BYTE out[4];
    char text[16];
    EXPECT_EQ(call<StrToIPFn>(lib, "KOVA_StrToIPData", nullptr, out), -1);
    EXPECT_EQ(call<StrToIPFn>(lib, "KOVA_StrToIPData", "1.2.3.4", nullptr), -1);
    EXPECT_EQ(call<IPToStrFn>(lib, "KOVA_IPDataToStr", nullptr, text), 0);
    EXPECT_EQ(call<IPToStrFn>(lib, "KOVA_IPDataToStr", out, nullptr), 0);
}

}  // namespace
