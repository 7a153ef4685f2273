// wvsprintfA as the debug log uses it: the conversions, flags, widths and
// the 1024-byte output limit.
#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

namespace {

constexpr size_t kBufferSize = 1100;

struct Output {
    std::string text;
    int result;
    bool pastEndUntouched;  // nothing written after the terminator
};

// Formats into a sentinel-filled buffer larger than the output limit.
Output format(const char *fmt, ...) {
    static char buffer[kBufferSize];
    std::memset(buffer, '#', sizeof(buffer));
    va_list args;
    va_start(args, fmt);
    int n = wvsprintfA(buffer, fmt, args);
    va_end(args);
    size_t length = strnlen(buffer, kBufferSize);
    Output out{std::string(buffer, length), n, true};
    for (size_t i = length + 1; i < kBufferSize; ++i)
        if (buffer[i] != '#') out.pastEndUntouched = false;
    return out;
}

}  // namespace

KV_CASE(format_conversions) {
    const char *nullText = nullptr;
    const LONG minusSeven = -7;
    const DWORD big = 4000000000u, hex = 0xABCDEF01u;
    struct Row {
        const char *name;
        Output out;
        const char *expected;
    } rows[] = {
        {"%d", format("%d", -5), "-5"},
        {"%d minimum", format("%d", static_cast<int>(0x80000000u)), "-2147483648"},
        {"%i", format("%i", 12), "12"},
        {"%u", format("%u", 4294967295u), "4294967295"},
        {"%x", format("%x", 0xbeefu), "beef"},
        {"%X", format("%X", 0xbeefu), "BEEF"},
        {"%s", format("[%s]", "abc"), "[abc]"},
        {"%c", format("%c%c", 'Z', 'a'), "Za"},
        {"%ld", format("%ld", minusSeven), "-7"},
        {"%lu", format("%lu", big), "4000000000"},
        {"%lx", format("%lx", hex), "abcdef01"},
        {"%lX", format("%lX", hex), "ABCDEF01"},
        {"%%", format("100%%"), "100%"},
        {"width", format("[%5d]", 42), "[   42]"},
        {"width of a string", format("[%6s]", "ab"), "[    ab]"},
        {"'-'", format("[%-5d]", 42), "[42   ]"},
        {"'-' on a string", format("[%-6s]", "ab"), "[ab    ]"},
        {"'0'", format("[%05d]", 42), "[00042]"},
        {"'0' negative", format("[%05d]", -42), "[-0042]"},
        {"'0' hex", format("%08X", 0xbeefu), "0000BEEF"},
        {"'0' and '-'", format("[%-05d]", 42), "[42   ]"},
        {"'#'", format("%#x %#X", 0x1fu, 0x1fu), "0x1f 0X1F"},
        {"precision of a string", format("[%.2s]", "abcdef"), "[ab]"},
        {"width and precision", format("[%8.3s]", "abcdef"), "[     abc]"},
        {"precision of a number", format("[%.3d]", 7), "[007]"},
        {"precision of a hex number", format("[%.4x]", 0xau), "[000a]"},
        {"NULL %s", format("[%s]", nullText), "[(null)]"},
        {"several", format("Oid = 0x%X, GetLastError() = %d", 0xFF8C001Au, 31), "Oid = 0xFF8C001A, GetLastError() = 31"},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        CHECK_EQ(row.out.text, row.expected);
        CHECK_EQ(row.out.result, std::strlen(row.expected));
        CHECK(row.out.pastEndUntouched);
    }
}

// Pointers print as eight upper-case hex digits in a 32-bit process.
KV_CASE(format_pointer) {
    Output out = format("%p", reinterpret_cast<void *>(static_cast<uintptr_t>(0x1234ABCDu)));
    CHECK_EQ(out.text, "1234ABCD");
    out = format("[%p]", reinterpret_cast<void *>(static_cast<uintptr_t>(0x10u)));
    CHECK_EQ(out.text, "[00000010]");
}

// Output stops at 1023 characters and a terminator, from a long argument as
// well as from a long format; what such a call returns differs between
// systems, so it is not asserted.
KV_CASE(format_long_output_is_cut) {
    std::string longText(2000, 'a');
    struct Row {
        const char *name;
        Output out;
    } rows[] = {
        {"long %s", format("%s", longText.c_str())},
        {"long %s after text", format("log: %s!", longText.c_str())},
        {"long format", format(longText.c_str())},
        {"long width", format("%1500d", 1)},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        CHECK_EQ(row.out.text.size(), 1023u);
        CHECK(row.out.pastEndUntouched);
    }
    CHECK_EQ(rows[0].out.text, std::string(1023, 'a'));
    CHECK_EQ(rows[1].out.text, "log: " + std::string(1018, 'a'));

    // Just at the limit nothing is lost (Wine counts this call as cut too).
    Output fits = format("%s", std::string(1023, 'b').c_str());
    CHECK_EQ(fits.text, std::string(1023, 'b'));
    CHECK(fits.pastEndUntouched);
}
