// Opening, reading, writing and creating files and folders as the profile
// store does for its blob files and its folder.
#include <windows.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

namespace {
HANDLE open(const std::string &path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
}
}  // namespace

KV_CASE(files_create_dispositions) {
    std::string file = fixture::path("disp.bin");
    fixture::removeFile(file);
    struct Row {
        const char *name;
        DWORD disposition;
        bool before;       // the file exists before the call
        bool opens;
        DWORD error;       // the last error after the call
        const char *after; // the file's bytes afterwards
    } rows[] = {
        {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing", OPEN_EXISTING, true, true, 0, "old"},
        {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"open always, missing", OPEN_ALWAYS, false, true, 0, ""},
        {"create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"create always, missing", CREATE_ALWAYS, false, true, 0, ""},
        {"create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"truncate existing", TRUNCATE_EXISTING, true, true, 0, ""},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        fixture::removeFile(file);
        if (row.before) REQUIRE(fixture::writeFile(file, "old"));
        SetLastError(0xDEAD);
        HANDLE h = open(file, GENERIC_READ | GENERIC_WRITE, row.disposition);
        DWORD error = GetLastError();
        CHECK_EQ(h != INVALID_HANDLE_VALUE, row.opens);
        CHECK_EQ(error, row.error);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (row.after) CHECK_STR(fixture::readFile(file).c_str(), row.after);
        else CHECK(!fixture::fileExists(file));
    }
    fixture::removeFile(file);
    // A folder that does not exist: the path is not found.
    SetLastError(0xDEAD);
    CHECK(open(fixture::path("no folder\\x.bin"), GENERIC_WRITE, CREATE_ALWAYS) == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

KV_CASE(files_read_write_seek) {
    std::string file = fixture::path("rw.bin");
    REQUIRE(fixture::writeFile(file, "abcdef"));
    HANDLE h = open(file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK_EQ(GetFileSize(h, nullptr), 6u);
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    DWORD done = 99;
    CHECK(ReadFile(h, buffer, 4, &done, nullptr));
    CHECK_EQ(done, 4u);
    CHECK(ReadFile(h, buffer + 4, 10, &done, nullptr));
    CHECK_EQ(done, 2u);
    CHECK(ReadFile(h, buffer, 10, &done, nullptr));  // at the end: success, nothing read
    CHECK_EQ(done, 0u);
    CHECK_EQ(std::string(buffer, 7), std::string("abcdef#"));
    CHECK_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 6u);
    CHECK(WriteFile(h, "gh", 2, &done, nullptr));
    CHECK_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
    CHECK(WriteFile(h, "B", 1, &done, nullptr));
    CHECK_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 0u);
    SetLastError(0xDEAD);
    CHECK_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    CHECK_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    CloseHandle(h);
    CHECK_STR(fixture::readFile(file).c_str(), "aBcdefgh");
    // Writing a handle opened for reading only is refused.
    h = open(file, GENERIC_READ, OPEN_EXISTING);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    SetLastError(0xDEAD);
    CHECK(!WriteFile(h, "x", 1, &done, nullptr));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(h);
    fixture::removeFile(file);
}

KV_CASE(files_create_directory) {
    std::string folder = fixture::path("made folder");
    SetLastError(0xDEAD);
    CHECK(CreateDirectoryA(folder.c_str(), nullptr));
    DWORD attributes = GetFileAttributesA(folder.c_str());
    CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    SetLastError(0xDEAD);
    CHECK(!CreateDirectoryA(folder.c_str(), nullptr));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    SetLastError(0xDEAD);
    CHECK(!CreateDirectoryA(fixture::path("no parent\\child").c_str(), nullptr));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // Opening a folder as a file is refused.
    SetLastError(0xDEAD);
    CHECK(open(folder, GENERIC_READ, OPEN_EXISTING) == INVALID_HANDLE_VALUE);
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// Replacing a file by a whole new one: the new file is written beside it,
// flushed, and moved onto it.
KV_CASE(files_move_replace_delete) {
    std::string target = fixture::path("target.bin"), fresh = fixture::path("target.bin~new");
    fixture::removeFile(target);
    fixture::removeFile(fresh);
    REQUIRE(fixture::writeFile(target, "old"));
    REQUIRE(fixture::writeFile(fresh, "new text"));
    // Without MOVEFILE_REPLACE_EXISTING an existing target stays.
    SetLastError(0xDEAD);
    CHECK(!MoveFileExA(fresh.c_str(), target.c_str(), 0));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    CHECK_STR(fixture::readFile(target).c_str(), "old");
    CHECK(MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    CHECK_STR(fixture::readFile(target).c_str(), "new text");
    CHECK(!fixture::fileExists(fresh));
    // A missing source, and a target in a folder that does not exist.
    SetLastError(0xDEAD);
    CHECK(!MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    CHECK_STR(fixture::readFile(target).c_str(), "new text");
    SetLastError(0xDEAD);
    CHECK(!MoveFileExA(target.c_str(), fixture::path("no folder\\t.bin").c_str(), MOVEFILE_REPLACE_EXISTING));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // A missing target is simply made.
    CHECK(MoveFileExA(target.c_str(), fresh.c_str(), MOVEFILE_REPLACE_EXISTING));
    CHECK(!fixture::fileExists(target));
    CHECK_STR(fixture::readFile(fresh).c_str(), "new text");
    // A folder is never replaced.
    std::string folder = fixture::path("a folder");
    CHECK(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    SetLastError(0xDEAD);
    CHECK(!MoveFileExA(fresh.c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CHECK_STR(fixture::readFile(fresh).c_str(), "new text");

    // Flushing needs a handle opened for writing.
    HANDLE h = open(fresh, GENERIC_READ, OPEN_EXISTING);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    SetLastError(0xDEAD);
    CHECK(!FlushFileBuffers(h));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(h);
    h = open(fresh, GENERIC_WRITE, OPEN_EXISTING);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK(FlushFileBuffers(h));
    CloseHandle(h);

    CHECK(DeleteFileA(fresh.c_str()));
    CHECK(!fixture::fileExists(fresh));
    SetLastError(0xDEAD);
    CHECK(!DeleteFileA(fresh.c_str()));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    SetLastError(0xDEAD);
    CHECK(!DeleteFileA(folder.c_str()));
    CHECK_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}
