// Escaping and the fixed-size UTF-16 texts the documents are joined in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nativewifi/xml_text.h"
#include "machine.h"
#include "tests/nativewifi/xml_test_support.h"

namespace {

using kvtest::Narrow;

class XmlText : public ::testing::Test {
protected:
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

TEST_F(XmlText, EscapingReplacesEachCharacterOnceWithTheAmpersandFirst) {
    const struct {
        const char *text, *escaped;
    } rows[] = {
        {"plain", "plain"},
        {"a b&c", "a&#32;b&amp;c"},
        // Entities brought in by later replacements keep their ampersand.
        {"&<>\"' ", "&amp;&lt;&gt;&quot;&apos;&#32;"},
        {"&amp;", "&amp;amp;"},
        {"&#32;", "&amp;#32;"},
        {"", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        char buffer[64] = {};
        std::strcpy(buffer, row.text);
        ASSERT_TRUE(EscapeXmlText(buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, row.escaped);
    }
}

TEST_F(XmlText, EscapingThatWouldOverflowLeavesTheTextAlone) {
    // "<<" grows to 8 characters: a 9-byte buffer holds it, 8 bytes do not.
    char fits[10] = "<<";
    fits[9] = 'G';
    EXPECT_TRUE(EscapeXmlText(fits, 9));
    EXPECT_STREQ(fits, "&lt;&lt;");
    EXPECT_EQ(fits[9], 'G');

    char tight[10] = "<<";
    tight[8] = 'G';
    EXPECT_FALSE(EscapeXmlText(tight, 8));
    EXPECT_STREQ(tight, "<<");
    EXPECT_EQ(tight[8], 'G');

    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(EscapeXmlText(unterminated, sizeof(unterminated)));
    EXPECT_EQ(std::memcmp(unterminated, "abcd", 4), 0);
}

TEST_F(XmlText, TextFillingItsBufferExactlyIsTakenOneUnitMoreIsRefused) {
    WCHAR units[6];
    for (WCHAR &u : units) u = 'G';
    WideText text(units, 5);
    text.Clear();
    EXPECT_TRUE(text.Append(KV_W("ab")));
    EXPECT_TRUE(text.AppendAnsi("cd", 2));
    EXPECT_EQ(Narrow(units), "abcd");
    EXPECT_FALSE(text.overflowed());
    // Full: even one more unit is refused, and so is everything after it.
    EXPECT_FALSE(text.Append(KV_W("e")));
    EXPECT_TRUE(text.overflowed());
    EXPECT_FALSE(text.Append(KV_W("")));
    EXPECT_EQ(Narrow(units), "abcd");
    EXPECT_EQ(units[4], 0);
    EXPECT_EQ(units[5], 'G');

    WideText hex(units, 5);
    hex.Clear();
    const BYTE bytes[] = {0x0A, 0xFF, 0x01};
    EXPECT_FALSE(hex.AppendHex(bytes, 3, WideText::HexCase::Lower));
    EXPECT_EQ(Narrow(units), "");
    hex.Clear();
    EXPECT_TRUE(hex.AppendHex(bytes, 2, WideText::HexCase::Lower));
    EXPECT_TRUE(hex.AppendHex(bytes, 0, WideText::HexCase::Upper));
    EXPECT_EQ(Narrow(units), "0aff");
    EXPECT_EQ(units[5], 'G');
}

// Clear wipes every unit a text ever reached (pieces cut off again, a piece
// refused halfway, the text the buffer held when the view was made) and
// leaves the units beyond alone; a text written afterwards still ends in a
// terminator.
TEST_F(XmlText, ClearWipesWhatWasWrittenAndNothingElse) {
    WCHAR units[32];
    for (WCHAR &u : units) u = 'G';
    units[0] = 0;
    WideText text(units, 24);
    const BYTE bytes[] = {0x0A, 0xFF};
    ASSERT_TRUE(text.Append(KV_W("secret key")));
    ASSERT_TRUE(text.AppendHex(bytes, 2, WideText::HexCase::Lower));
    EXPECT_EQ(Narrow(units), "secret key0aff");
    EXPECT_EQ(units[15], 'G');
    text.Truncate(6);
    EXPECT_FALSE(text.AppendAnsi("pass\x1b", 5));
    text.Clear();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(units[i], 0) << i;
    for (int i = 15; i < 32; ++i) EXPECT_EQ(units[i], 'G') << i;
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(text.overflowed());
    ASSERT_TRUE(text.Append(KV_W("ab")));
    EXPECT_EQ(Narrow(units), "ab");

    WCHAR held[16];
    for (WCHAR &u : held) u = 'G';
    const char old[] = "old password";
    for (int i = 0; i <= 12; ++i) held[i] = static_cast<WCHAR>(old[i]);
    WideText before(held, 16);
    before.Clear();
    for (int i = 0; i < 13; ++i) EXPECT_EQ(held[i], 0) << i;
    EXPECT_EQ(held[13], 'G');

    // A buffer without a terminator is the caller's text throughout.
    WCHAR full[8];
    for (WCHAR &u : full) u = 'G';
    WideText unterminated(full, 8);
    unterminated.Clear();
    for (WCHAR u : full) EXPECT_EQ(u, 0);
}

TEST_F(XmlText, AnsiTextIsConvertedWithTheMachineCodePage) {
    FixedWideText<8> text;
    EXPECT_TRUE(text.AppendAnsi("\x80\xE9", 2));
    EXPECT_EQ(text.c_str()[0], 0x20AC);
    EXPECT_EQ(text.c_str()[1], 0x00E9);
}

TEST_F(XmlText, EscapedFieldMustFitItsWorkingBuffer) {
    // 3 quotes grow to 18 bytes: they fit a working buffer of 19, not 18.
    FixedWideText<64> out;
    EXPECT_TRUE(AppendEscapedField("\"\"\"", 8, 19, out));
    EXPECT_EQ(Narrow(out.c_str()), "&quot;&quot;&quot;");
    FixedWideText<64> refused;
    EXPECT_FALSE(AppendEscapedField("\"\"\"", 8, 18, refused));
    EXPECT_TRUE(refused.overflowed());
    EXPECT_TRUE(refused.empty());
    // A field with no terminator is read to its size only.
    const char field[4] = {'a', 'b', 'c', 'd'};
    FixedWideText<64> bounded;
    EXPECT_TRUE(AppendEscapedField(field, 3, 19, bounded));
    EXPECT_EQ(Narrow(bounded.c_str()), "abc");
}

// What an XML 1.0 document carries and reads back unchanged; a refused
// text leaves the document text as it was.
TEST_F(XmlText, OnlyCharactersXmlCarriesEnterADocument) {
    const struct {
        std::u16string text;
        bool carried;
    } rows[] = {
        {u"a\tb\nc", true},   {u"\xE9\x20AC", true}, {u"\xD83D\xDE00", true},  // a surrogate pair
        {std::u16string(u"a\0b", 3), false}, {u"\x01", false},  {u"\x1F", false},
        {u"x\r", false},        {u"\xFFFE", false},     {u"\xFFFF", false},
        {u"\xD83D", false},     {u"\xDE00" u"a", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(Narrow(row.text.c_str(), row.text.size()));
        EXPECT_EQ(XmlCanCarry(row.text.data(), static_cast<DWORD>(row.text.size())), row.carried);
    }
    FixedWideText<16> out;
    out.Append(KV_W("["));
    EXPECT_FALSE(out.AppendAnsi("a\x1b", 2));
    EXPECT_TRUE(out.overflowed());
    EXPECT_EQ(Narrow(out.c_str()), "[");
    EXPECT_TRUE(XmlCanCarryAnsi("caf\xE9", 4));
    EXPECT_FALSE(XmlCanCarryAnsi("a\0", 2));
}

}  // namespace
