// A tiny test framework for the conformance cases. They build twice, on the
// host against the stand-in and with mingw-w64 against the real system, so
// this uses nothing but the C++ standard library.
//
// Usage (in a tests/conformance/cases_<area>.cpp):
//
//     #include "check.h"
//     #include "fixture.h"
//
//     KV_CASE(profile_int_reads_leading_digits) {
//         std::string ini = fixture::path("int.ini");    // a file in the test directory
//         fixture::writeFile(ini, "[s]\r\nk=42A\r\n");
//         CHECK_EQ(GetPrivateProfileIntA("s", "k", 7, ini.c_str()), 42u);
//         fixture::removeFile(ini);
//     }
//
//     KV_CASE(table_of_rows) {
//         for (auto &row : rows) {
//             KV_ROW(row.name);                          // failures name the row
//             CHECK_STR(buffer, row.expected);
//         }
//     }
//
// Checks: CHECK(cond), CHECK_EQ(actual, expected) for integers, enums and
// strings (char pointers compare as C strings, NULL as "(null)"), CHECK_STR
// (C strings), CHECK_MEM(actual, expected, n) for raw bytes, and
// CHECK_EQ_W(actual, windows, wine) where Wine is known to differ from
// Windows: Windows' value is asserted on the host and on Windows, Wine's
// under Wine; SKIP_UNDER_WINE(why) ends a case under Wine where Wine only
// stubs what it checks, and the case counts as skipped, not passed. A failed
// check reports file:line, the case and the row, and the case goes on;
// REQUIRE(cond) ends the case instead. main() runs every case (or those whose
// name contains argv[1]) and ends with "N passed, N failed, N skipped".
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace fixture {
bool underWine();
}

namespace kvc {

struct Case {
    const char *name;
    void (*run)();
};

inline std::vector<Case> &registry() {
    static std::vector<Case> cases;
    return cases;
}

struct Registrar {
    Registrar(const char *name, void (*run)()) { registry().push_back(Case{name, run}); }
};

struct State {
    const char *caseName = "";
    std::vector<std::string> rows;
    int failures = 0;
    bool skipped = false;
};

inline State &state() {
    static State s;
    return s;
}

// Names a row of a table for the failures reported while it is in scope.
class Row {
public:
    explicit Row(const std::string &name) { state().rows.push_back(name); }
    ~Row() { state().rows.pop_back(); }
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;
};

struct Abort {};

inline void report(const char *file, int line, const std::string &what) {
    State &s = state();
    std::string where = s.caseName;
    for (auto &r : s.rows) where += " / " + r;
    std::printf("%s:%d: FAILED [%s]: %s\n", file, line, where.c_str(), what.c_str());
    std::fflush(stdout);
    ++s.failures;
}

inline std::string show(const char *s) {
    if (!s) return "(null)";
    std::string out = "\"";
    for (const char *p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
inline std::string show(char *s) { return show(static_cast<const char *>(s)); }
inline std::string show(const std::string &s) { return show(s.c_str()); }
template <class T> std::string show(const T &v) {
    if constexpr (std::is_enum_v<T>) {
        return show(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<T>) {
        char hex[24];
        std::snprintf(hex, sizeof(hex), " (0x%llX)", static_cast<unsigned long long>(v));
        return std::to_string(static_cast<unsigned long long>(v)) + hex;
    } else {
        return "(value)";
    }
}

template <class T> constexpr bool isText = std::is_same_v<std::decay_t<T>, const char *> ||
                                          std::is_same_v<std::decay_t<T>, char *> ||
                                          std::is_same_v<std::decay_t<T>, std::string>;

inline const char *textOf(const char *s) { return s; }
inline const char *textOf(const std::string &s) { return s.c_str(); }

template <class A, class B> bool equal(const A &a, const B &b) {
    if constexpr (isText<A> && isText<B>) {
        const char *x = textOf(a), *y = textOf(b);
        if (!x || !y) return x == y;
        return std::strcmp(x, y) == 0;
    } else if constexpr (std::is_enum_v<A> || std::is_enum_v<B>) {
        return static_cast<long long>(a) == static_cast<long long>(b);
    } else if constexpr (std::is_integral_v<A> && std::is_integral_v<B>) {
        return std::cmp_equal(+a, +b);  // + promotes char and bool
    } else {
        return a == b;
    }
}

template <class A, class B>
void checkEqual(const char *file, int line, const char *expr, const A &actual, const B &expected) {
    if (!equal(actual, expected)) report(file, line, std::string(expr) + ": got " + show(actual) + ", expected " + show(expected));
}

inline std::string showBytes(const void *p, size_t n) {
    std::string out;
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%02X", b[i]);
        if (i) out += ' ';
        out += hex;
    }
    return out;
}

inline void checkMemory(const char *file, int line, const char *expr, const void *actual, const void *expected, size_t n) {
    if (std::memcmp(actual, expected, n) != 0)
        report(file, line, std::string(expr) + ": got [" + showBytes(actual, n) + "], expected [" + showBytes(expected, n) + "]");
}

// Runs the registered cases; returns the process exit code.
inline int runAll(const char *filter) {
    int passed = 0, failed = 0, skipped = 0;
    for (auto &c : registry()) {
        if (filter && !std::strstr(c.name, filter)) continue;
        State &s = state();
        s.caseName = c.name;
        s.rows.clear();
        s.failures = 0;
        s.skipped = false;
        try {
            c.run();
        } catch (const Abort &) {
        } catch (...) {
            report(__FILE__, __LINE__, "unexpected exception");
        }
        if (s.failures) {
            ++failed;
            std::printf("FAIL %s\n", c.name);
        } else if (s.skipped) {
            ++skipped;
            std::printf("skip %s\n", c.name);
        } else {
            ++passed;
            std::printf("ok   %s\n", c.name);
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    std::fflush(stdout);
    return failed ? 1 : 0;
}

}  // namespace kvc

#define KV_CAT2(a, b) a##b
#define KV_CAT(a, b) KV_CAT2(a, b)

#define KV_CASE(name)                                                    \
    static void kv_case_##name();                                        \
    static const ::kvc::Registrar kv_registrar_##name(#name, &kv_case_##name); \
    static void kv_case_##name()

#define KV_ROW(text) const ::kvc::Row KV_CAT(kv_row_, __LINE__)(text)

#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) ::kvc::report(__FILE__, __LINE__, "CHECK(" #cond ")"); \
    } while (0)

#define REQUIRE(cond)                                                         \
    do {                                                                      \
        if (!(cond)) {                                                        \
            ::kvc::report(__FILE__, __LINE__, "REQUIRE(" #cond ")");          \
            throw ::kvc::Abort{};                                             \
        }                                                                     \
    } while (0)

#define CHECK_EQ(actual, expected) \
    ::kvc::checkEqual(__FILE__, __LINE__, #actual " == " #expected, (actual), (expected))

#define CHECK_STR(actual, expected)                                                                 \
    ::kvc::checkEqual(__FILE__, __LINE__, #actual " == " #expected, static_cast<const char *>(actual), \
                      static_cast<const char *>(expected))

#define CHECK_MEM(actual, expected, n) \
    ::kvc::checkMemory(__FILE__, __LINE__, "bytes of " #actual " == " #expected, (actual), (expected), (n))

// Where Wine is known to differ from Windows' documented behaviour.
#define CHECK_EQ_W(actual, windows, wine)                                                          \
    do {                                                                                           \
        if (::fixture::underWine())                                                                \
            ::kvc::checkEqual(__FILE__, __LINE__, #actual " == " #wine " (Wine)", (actual), (wine)); \
        else                                                                                       \
            ::kvc::checkEqual(__FILE__, __LINE__, #actual " == " #windows, (actual), (windows));    \
    } while (0)

// Ends a case under Wine where Wine only stubs the calls it checks: the case
// states what Windows documents and is checked on the host and on Windows.
#define SKIP_UNDER_WINE(why)                                                                    \
    do {                                                                                        \
        if (::fixture::underWine()) {                                                           \
            std::printf("     %s: not under Wine (%s)\n", ::kvc::state().caseName, why);        \
            ::kvc::state().skipped = true;                                                      \
            return;                                                                             \
        }                                                                                       \
    } while (0)
