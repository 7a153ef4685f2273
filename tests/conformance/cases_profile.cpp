// The profile (ini) reading functions as the library relies on them.
#include <windows.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

namespace {

// A file in the test directory, written behind the API and removed at the
// end of the case.
class IniFile {
public:
    IniFile(const std::string &name, const std::string &bytes) : path_(fixture::path(name)) {
        REQUIRE(fixture::writeFile(path_, bytes));
    }
    ~IniFile() { fixture::removeFile(path_); }
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

const char kSample[] =
    "[section1]\r\n"
    "name1=val1\r\n"
    "name2=\r\n"
    "noequals\r\n"
    "Quoted=\"a b\"\r\n"
    "spaced =  inner  text  \r\n"
    "[ section2 ]\r\n"
    "number=42A\r\n"
    "[empty]\r\n";

// A buffer filled with a sentinel, so that what a call wrote, and where it
// stopped, can be seen byte by byte.
struct Buffer {
    static constexpr size_t kSize = 64;
    char bytes[kSize];
    Buffer() { std::memset(bytes, '#', sizeof(bytes)); }
    bool untouchedFrom(size_t at) const {
        for (size_t i = at; i < kSize; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

}  // namespace

KV_CASE(profile_string_cut_to_buffer) {
    IniFile ini("cut.ini", kSample);
    struct Row {
        DWORD size;
        const char *expected;
        DWORD result;
    } rows[] = {{64, "val1", 4}, {5, "val1", 4}, {4, "val", 3}, {2, "v", 1}, {1, "", 0}};
    for (auto &row : rows) {
        KV_ROW("size " + std::to_string(row.size));
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA("section1", "name1", "def", b.bytes, row.size, ini.path()), row.result);
        CHECK_STR(b.bytes, row.expected);
        CHECK(b.untouchedFrom(std::strlen(row.expected) + 1));  // the guard bytes
    }
    Buffer b;
    CHECK_EQ(GetPrivateProfileStringA("section1", "name1", "def", b.bytes, 0, ini.path()), 0u);
    CHECK(b.untouchedFrom(0));
    // A default is cut the same way.
    CHECK_EQ(GetPrivateProfileStringA("section1", "missing", "default", b.bytes, 4, ini.path()), 3u);
    CHECK_STR(b.bytes, "def");
    CHECK(b.untouchedFrom(4));
}

KV_CASE(profile_string_defaults) {
    IniFile ini("defaults.ini", kSample);
    std::string missingFile = fixture::path("no-such-file.ini");
    struct Row {
        const char *name;
        const char *section;
        const char *key;
        const char *def;
        const char *file;
        const char *expected;
    } rows[] = {
        {"missing key", "section1", "nokey", "dflt", ini.path(), "dflt"},
        {"missing section", "nosection", "name1", "dflt", ini.path(), "dflt"},
        {"missing file", "section1", "name1", "dflt", missingFile.c_str(), "dflt"},
        {"NULL file name", "section1", "name1", "dflt", nullptr, "dflt"},
        {"empty file name", "section1", "name1", "dflt", "", "dflt"},
        {"empty section name", "", "name1", "dflt", ini.path(), "dflt"},
        {"empty key name", "section1", "", "dflt", ini.path(), "dflt"},
        {"NULL default", "section1", "nokey", nullptr, ini.path(), ""},
        {"trailing blanks of the default", "section1", "nokey", "default  ", ini.path(), "default"},
        {"inner blanks of the default", "section1", "nokey", "de fault  ", ini.path(), "de fault"},
        {"line without '=' is no key", "section1", "noequals", "dflt", ini.path(), "dflt"},
        {"key of an empty section", "empty", "name1", "dflt", ini.path(), "dflt"},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        Buffer b;
        DWORD n = GetPrivateProfileStringA(row.section, row.key, row.def, b.bytes, Buffer::kSize, row.file);
        CHECK_STR(b.bytes, row.expected);
        CHECK_EQ(n, std::strlen(row.expected));
    }
}

KV_CASE(profile_string_values) {
    IniFile ini("values.ini", kSample);
    struct Row {
        const char *name;
        const char *section;
        const char *key;
        const char *expected;
    } rows[] = {
        {"exact", "section1", "name1", "val1"},
        {"key regardless of case", "section1", "NAME1", "val1"},
        {"section regardless of case", "SECTION1", "name1", "val1"},
        {"empty value", "section1", "name2", ""},
        {"surrounding quotes removed", "section1", "quoted", "a b"},
        {"blanks around key and value cut", "section1", "spaced", "inner  text"},
        {"section header's blanks cut", "section2", "number", "42A"},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        Buffer b;
        DWORD n = GetPrivateProfileStringA(row.section, row.key, "dflt", b.bytes, Buffer::kSize, ini.path());
        CHECK_STR(b.bytes, row.expected);
        CHECK_EQ(n, std::strlen(row.expected));
    }
}

// One pair of surrounding quotes goes, single or double; the blanks inside
// them stay.
KV_CASE(profile_string_quotes) {
    IniFile ini("quotes.ini",
                "[q]\r\n"
                "double=\" a b \"\r\n"
                "single=' a b '\r\n"
                "doubled=''x''\r\n"
                "unpaired='a b\"\r\n"
                "lone='\r\n");
    struct Row {
        const char *key;
        const char *expected;
    } rows[] = {
        {"double", " a b "}, {"single", " a b "}, {"doubled", "'x'"}, {"unpaired", "'a b\""}, {"lone", "'"},
    };
    for (auto &row : rows) {
        KV_ROW(row.key);
        Buffer b;
        DWORD n = GetPrivateProfileStringA("q", row.key, "dflt", b.bytes, Buffer::kSize, ini.path());
        CHECK_STR(b.bytes, row.expected);
        CHECK_EQ(n, std::strlen(row.expected));
    }
}

KV_CASE(profile_line_endings) {
    struct Row {
        const char *name;
        const char *bytes;
    } rows[] = {
        {"CRLF", "[s]\r\na=1\r\nb=two\r\n"},
        {"CR only", "[s]\ra=1\rb=two\r"},
        {"LF only", "[s]\na=1\nb=two\n"},
        {"no final line break", "[s]\r\na=1\r\nb=two"},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        IniFile ini("endings.ini", row.bytes);
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA("s", "b", "", b.bytes, Buffer::kSize, ini.path()), 3u);
        CHECK_STR(b.bytes, "two");
        CHECK_EQ(GetPrivateProfileIntA("s", "a", 9, ini.path()), 1u);
    }
}

KV_CASE(profile_bare_name_is_in_windows_directory) {
    std::string inWindows = fixture::windowsDirectory() + "\\kvconf-bare.ini";
    REQUIRE(fixture::writeFile(inWindows, "[s]\r\nk=windows\r\n"));
    Buffer b;
    DWORD n = GetPrivateProfileStringA("s", "k", "dflt", b.bytes, Buffer::kSize, "kvconf-bare.ini");
    CHECK_STR(b.bytes, "windows");
    CHECK_EQ(n, 7u);
    fixture::removeFile(inWindows);
}

// Lists: each name NUL-terminated, then a final NUL that the result leaves
// out. A list fits only with a byte to spare: otherwise the result is
// nSize-2 and the list is cut to nSize-2 bytes followed by two NULs.
// (W) Wine writes only the first of those two NULs.
KV_CASE(profile_section_names) {
    IniFile ini("names.ini", kSample);
    const char all[] = "section1\0section2\0empty\0";  // plus the literal's own NUL
    const DWORD length = sizeof(all) - 1;               // 24
    {
        KV_ROW("NULL section, fits");
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA(nullptr, "ignored", "dflt", b.bytes, Buffer::kSize, ini.path()), length);
        CHECK_MEM(b.bytes, all, length + 1);
    }
    {
        KV_ROW("GetPrivateProfileSectionNamesA, fits");
        Buffer b;
        CHECK_EQ(GetPrivateProfileSectionNamesA(b.bytes, length + 2, ini.path()), length);
        CHECK_MEM(b.bytes, all, length + 1);
        CHECK(b.untouchedFrom(length + 1));
    }
    {
        // Room for the names and the final NUL counts as not fitting.
        KV_ROW("no byte to spare");
        Buffer b;
        CHECK_EQ(GetPrivateProfileSectionNamesA(b.bytes, length + 1, ini.path()), length - 1);
        CHECK_MEM(b.bytes, all, length);
        CHECK_EQ_W(b.bytes[length], '\0', '#');
        CHECK(b.untouchedFrom(length + 1));
    }
    {
        // "section1\0secti\0\0": the names that fit, then the cut one
        // terminated, then the final NUL.
        KV_ROW("cut");
        Buffer b;
        CHECK_EQ(GetPrivateProfileSectionNamesA(b.bytes, 16, ini.path()), 14u);
        CHECK_MEM(b.bytes, "section1\0secti", 15);
        CHECK_EQ_W(b.bytes[15], '\0', '#');
        CHECK(b.untouchedFrom(16));
    }
    {
        KV_ROW("NULL section, cut");
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, b.bytes, 12, ini.path()), 10u);
        CHECK_MEM(b.bytes, "section1\0s", 11);
        CHECK_EQ_W(b.bytes[11], '\0', '#');
        CHECK(b.untouchedFrom(12));
    }
    {
        KV_ROW("missing file");
        Buffer b;
        std::string missing = fixture::path("no-such-file.ini");
        CHECK_EQ(GetPrivateProfileSectionNamesA(b.bytes, Buffer::kSize, missing.c_str()), 0u);
        CHECK_EQ(b.bytes[0], '\0');
        CHECK(b.untouchedFrom(1));
    }
}

KV_CASE(profile_key_names) {
    IniFile ini("keys.ini", kSample);
    const char all[] = "name1\0name2\0Quoted\0spaced\0";
    const DWORD length = sizeof(all) - 1;
    {
        KV_ROW("NULL key, fits");
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA("SECTION1", nullptr, "dflt", b.bytes, Buffer::kSize, ini.path()), length);
        CHECK_MEM(b.bytes, all, length + 1);
        CHECK(b.untouchedFrom(length + 1));
    }
    {
        KV_ROW("NULL key, cut");
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA("section1", nullptr, "dflt", b.bytes, 10, ini.path()), 8u);
        CHECK_MEM(b.bytes, "name1\0na", 9);
        CHECK_EQ_W(b.bytes[9], '\0', '#');
        CHECK(b.untouchedFrom(10));
    }
    {
        KV_ROW("NULL key, section without keys");
        Buffer b;
        CHECK_EQ(GetPrivateProfileStringA("empty", nullptr, "", b.bytes, Buffer::kSize, ini.path()), 0u);
        CHECK_EQ(b.bytes[0], '\0');
    }
}

KV_CASE(profile_int) {
    IniFile ini("int.ini",
                "[n]\r\n"
                "plain=42\r\n"
                "trailing=42A\r\n"
                "plus=+1\r\n"
                "minus=-5\r\n"
                "letters=abc\r\n"
                "empty=\r\n"
                "blank=   17\r\n"
                "wraps=4294967297\r\n"
                "wrapsToZero=4294967296\r\n"
                "wrapsNegative=-4294967297\r\n"
                "quoted=\"12\"\r\n");
    struct Row {
        const char *key;
        UINT expected;
    } rows[] = {
        {"plain", 42},    {"trailing", 42}, {"plus", 1},       {"minus", static_cast<UINT>(-5)},
        {"letters", 0},   {"empty", 77},    {"blank", 17},     {"wraps", 1},
        {"quoted", 12},   {"missing", 77},  {"wrapsToZero", 0}, {"wrapsNegative", 4294967295u},
    };
    for (auto &row : rows) {
        KV_ROW(row.key);
        CHECK_EQ(GetPrivateProfileIntA("n", row.key, 77, ini.path()), row.expected);
    }
    {
        KV_ROW("missing section");
        CHECK_EQ(GetPrivateProfileIntA("none", "plain", -3, ini.path()), static_cast<UINT>(-3));
    }
    {
        // The name lists are read as the text, which starts with a letter.
        KV_ROW("NULL names");
        CHECK_EQ(GetPrivateProfileIntA("n", nullptr, 5, ini.path()), 0u);
        CHECK_EQ(GetPrivateProfileIntA(nullptr, "plain", 5, ini.path()), 0u);
        std::string missing = fixture::path("no-such-file.ini");
        CHECK_EQ(GetPrivateProfileIntA("n", nullptr, 5, missing.c_str()), 5u);
        CHECK_EQ(GetPrivateProfileIntA(nullptr, nullptr, -1, missing.c_str()), 4294967295u);
    }
}

KV_CASE(profile_file_read_afresh) {
    IniFile ini("afresh.ini", "[s]\r\nk=one\r\n");
    Buffer b;
    CHECK_EQ(GetPrivateProfileStringA("s", "k", "", b.bytes, Buffer::kSize, ini.path()), 3u);
    REQUIRE(fixture::writeFile(ini.path(), "[s]\r\nk=second\r\n"));
    CHECK_EQ(GetPrivateProfileStringA("s", "k", "", b.bytes, Buffer::kSize, ini.path()), 6u);
    CHECK_STR(b.bytes, "second");
    REQUIRE(fixture::removeFile(ini.path()));
    CHECK_EQ(GetPrivateProfileStringA("s", "k", "gone", b.bytes, Buffer::kSize, ini.path()), 4u);
    CHECK_STR(b.bytes, "gone");
}
