// user32 wvsprintfA: the documented conversions only (no floating point),
// output limited to 1024 bytes including the terminator.
#include <cstring>
#include <string>

#include "stand_in.h"

namespace {

constexpr size_t kLimit = 1024;

std::string formatUnsigned(uint32_t value, unsigned base, bool upper) {
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[value % base]);
        value /= base;
    } while (value);
    return s;
}

}  // namespace

int WINAPI wvsprintfA(LPSTR output, LPCSTR format, va_list args) {
    if (!output || !format) return 0;
    std::string out;
    const char *f = format;
    while (*f && out.size() < kLimit - 1) {
        if (*f != '%') {
            out += *f++;
            continue;
        }
        ++f;
        bool left = false, zero = false, prefix = false;
        for (;; ++f) {
            if (*f == '-') left = true;
            else if (*f == '#') prefix = true;
            else if (*f == '0') zero = true;
            else break;
        }
        unsigned width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + static_cast<unsigned>(*f++ - '0');
        int precision = -1;
        if (*f == '.') {
            ++f;
            precision = 0;
            while (*f >= '0' && *f <= '9') precision = precision * 10 + (*f++ - '0');
        }
        if (*f == 'h' || *f == 'l' || *f == 'w') ++f;  // ANSI output: sizes are all 32-bit
        char type = *f;
        if (!type) break;
        ++f;
        std::string field;
        bool numeric = false;
        switch (type) {
        case 'c':
        case 'C':
            field = std::string(1, static_cast<char>(va_arg(args, int)));
            break;
        case 's':
        case 'S': {
            const char *s = va_arg(args, const char *);
            if (!s) s = "(null)";
            size_t n = std::strlen(s);
            if (precision >= 0 && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
            field.assign(s, n);
            break;
        }
        case 'd':
        case 'i': {
            int32_t v = static_cast<int32_t>(va_arg(args, int));
            uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            field = formatUnsigned(magnitude, 10, false);
            if (precision >= 0 && field.size() < static_cast<size_t>(precision))
                field.insert(0, static_cast<size_t>(precision) - field.size(), '0');
            if (v < 0) field.insert(field.begin(), '-');
            numeric = true;
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t v = static_cast<uint32_t>(va_arg(args, unsigned int));
            field = formatUnsigned(v, type == 'u' ? 10 : 16, type == 'X');
            if (precision >= 0 && field.size() < static_cast<size_t>(precision))
                field.insert(0, static_cast<size_t>(precision) - field.size(), '0');
            if (prefix && type != 'u') field.insert(0, type == 'X' ? "0X" : "0x");
            numeric = true;
            break;
        }
        case 'p': {
            uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void *));
            field = formatUnsigned(static_cast<uint32_t>(v), 16, true);
            field.insert(0, 8 - field.size(), '0');
            break;
        }
        default:  // '%%' and unknown types print the character itself
            field = std::string(1, type);
            break;
        }
        if (field.size() < width) {
            size_t pad = width - field.size();
            if (left) field.append(pad, ' ');
            else if (zero && numeric) {
                size_t at = (!field.empty() && field[0] == '-') ? 1 : 0;
                field.insert(at, pad, '0');
            } else field.insert(0, pad, ' ');
        }
        out += field;
    }
    if (out.size() > kLimit - 1) out.resize(kLimit - 1);
    std::memcpy(output, out.data(), out.size());
    output[out.size()] = '\0';
    return static_cast<int>(out.size());
}

int wsprintfA(LPSTR output, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(output, format, args);
    va_end(args);
    return n;
}
