// String copies and file searches the library builds paths and probes
// files with.
#include <windows.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

KV_CASE(strings_lstrcpyn) {
    struct Row {
        const char *name;
        int max;
        const char *expected;  // NULL: the buffer stays untouched
    } rows[] = {
        {"fits", 16, "abcdef"},
        {"exactly fits", 7, "abcdef"},
        {"cut", 4, "abc"},
        {"one byte", 1, ""},
        {"zero", 0, nullptr},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        char buffer[32];
        std::memset(buffer, '#', sizeof(buffer));
        CHECK(lstrcpynA(buffer, "abcdef", row.max) == buffer);
        if (row.expected) {
            CHECK_STR(buffer, row.expected);
            CHECK_EQ(buffer[std::strlen(row.expected) + 1], '#');
        } else {
            CHECK_EQ(buffer[0], '#');
        }
    }
    CHECK_EQ(lstrlenA(nullptr), 0);
    CHECK_EQ(lstrlenA("abc"), 3);
    CHECK_EQ(lstrcmpiA("Velmar.EXE", "velmar.exe"), 0);
}

KV_CASE(files_find_first) {
    std::string file = fixture::path("Probe File.txt");
    std::string other = fixture::path("noext");
    std::string brackets = fixture::path("a[1].txt");
    REQUIRE(fixture::writeFile(file, "x"));
    REQUIRE(fixture::writeFile(other, "y"));
    REQUIRE(fixture::writeFile(brackets, "z"));
    struct Row {
        const char *name;
        std::string pattern;
        bool found;
        DWORD error;
    } rows[] = {
        {"the file", file, true, 0},
        {"another case", fixture::path("PROBE file.TXT"), true, 0},
        {"wildcard", fixture::path("probe*.txt"), true, 0},
        {"'?'", fixture::path("Probe Fil?.txt"), true, 0},
        {"*.* matches a name without a dot", fixture::path("noe*.*"), true, 0},
        {"brackets are no wildcard", fixture::path("a[1].txt"), true, 0},
        {"brackets match only themselves", fixture::path("[a]*"), false, ERROR_FILE_NOT_FOUND},
        {"missing file", fixture::path("absent.txt"), false, ERROR_FILE_NOT_FOUND},
        {"missing folder", fixture::path("absent\\file.txt"), false, ERROR_PATH_NOT_FOUND},
        {"no match", fixture::path("*.none"), false, ERROR_FILE_NOT_FOUND},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        WIN32_FIND_DATAA data;
        SetLastError(0xdeadbeef);
        HANDLE find = FindFirstFileA(row.pattern.c_str(), &data);
        CHECK_EQ(find != INVALID_HANDLE_VALUE, row.found);
        if (find != INVALID_HANDLE_VALUE) {
            CHECK(FindClose(find));
        } else {
            CHECK_EQ(GetLastError(), row.error);
        }
    }
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(fixture::path("probe file.txt").c_str(), &data);
    REQUIRE(find != INVALID_HANDLE_VALUE);
    CHECK_STR(data.cFileName, "Probe File.txt");  // the name as stored
    CHECK_EQ(data.nFileSizeLow, 1u);
    CHECK_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(find);
    fixture::removeFile(file);
    fixture::removeFile(other);
    fixture::removeFile(brackets);
}
