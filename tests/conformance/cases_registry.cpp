// The registry functions as the library relies on them: exact value
// lengths with and without terminator, the error codes, what is written into
// the caller's buffer and what is left alone. Everything happens below one
// key of HKEY_CURRENT_USER, created and removed by each case.
#include <windows.h>

#include <shlwapi.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

namespace {

const char kRoot[] = "Software\\KorvaneConformance";

class TestKey {
public:
    TestKey() {
        SHDeleteKeyA(HKEY_CURRENT_USER, kRoot);
        REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) ==
                ERROR_SUCCESS);
    }
    ~TestKey() {
        RegCloseKey(key_);
        SHDeleteKeyA(HKEY_CURRENT_USER, kRoot);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A buffer prefilled with a sentinel, with room to see a write past the
// length that was handed over.
struct Buffer {
    BYTE bytes[32];
    Buffer() { std::memset(bytes, '#', sizeof(bytes)); }
    bool untouchedFrom(size_t at) const {
        for (size_t i = at; i < sizeof(bytes); ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

DWORD storedSize(HKEY key, const char *name) {
    DWORD size = 0xdead;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return 0xffffffff;
    return size;
}

}  // namespace

KV_CASE(registry_string_terminator_rule) {
    TestKey key;
    struct Row {
        const char *name;
        const char *data;  // bytes handed over, the byte past the count included
        DWORD count;
        DWORD stored;
    } rows[] = {
        {"count without terminator, NUL after", "abc\0", 3, 4},
        {"count with terminator", "abc\0", 4, 4},
        {"no NUL after the count", "abcx", 3, 3},
        {"embedded NUL kept", "a\0b\0", 3, 4},
        {"count 0", "abc\0", 0, 0},
    };
    for (auto &row : rows) {
        KV_ROW(row.name);
        CHECK_EQ(RegSetValueExA(key.get(), "v", 0, REG_SZ, reinterpret_cast<const BYTE *>(row.data), row.count),
                 ERROR_SUCCESS);
        CHECK_EQ(storedSize(key.get(), "v"), row.stored);
    }
}

KV_CASE(registry_query_lengths_and_errors) {
    TestKey key;
    REQUIRE(RegSetValueExA(key.get(), "Text", 0, REG_SZ, reinterpret_cast<const BYTE *>("hello"), 6) == ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // No buffer: success and the stored size.
    CHECK_EQ(RegQueryValueExA(key.get(), "text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    CHECK_EQ(size, 6u);
    CHECK_EQ(type, static_cast<DWORD>(REG_SZ));
    // Too small: ERROR_MORE_DATA and the size needed.
    Buffer b;
    size = 3;
    CHECK_EQ(RegQueryValueExA(key.get(), "Text", nullptr, nullptr, b.bytes, &size), ERROR_MORE_DATA);
    CHECK_EQ(size, 6u);
    CHECK(b.untouchedFrom(3));
    // Exact size.
    Buffer exact;
    size = 6;
    CHECK_EQ(RegQueryValueExA(key.get(), "TEXT", nullptr, nullptr, exact.bytes, &size), ERROR_SUCCESS);
    CHECK_MEM(exact.bytes, "hello", 6);
    CHECK(exact.untouchedFrom(6));
    // Missing value, missing key.
    size = sizeof(b.bytes);
    CHECK_EQ(RegQueryValueExA(key.get(), "Missing", nullptr, nullptr, b.bytes, &size), ERROR_FILE_NOT_FOUND);
    HKEY missing = nullptr;
    CHECK_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KorvaneConformance\\Missing", 0, KEY_READ, &missing),
             ERROR_FILE_NOT_FOUND);
    // A successful query leaves the last error alone.
    SetLastError(1234);
    size = sizeof(b.bytes);
    CHECK_EQ(RegQueryValueExA(key.get(), "Text", nullptr, nullptr, b.bytes, &size), ERROR_SUCCESS);
    CHECK_EQ(GetLastError(), 1234u);
}

KV_CASE(registry_string_without_terminator) {
    TestKey key;
    REQUIRE(RegSetValueExA(key.get(), "Raw", 0, REG_SZ, reinterpret_cast<const BYTE *>("abcx"), 3) == ERROR_SUCCESS);
    Buffer exact;
    DWORD size = 3;
    CHECK_EQ(RegQueryValueExA(key.get(), "Raw", nullptr, nullptr, exact.bytes, &size), ERROR_SUCCESS);
    CHECK_EQ(size, 3u);
    CHECK_MEM(exact.bytes, "abc", 3);
    CHECK(exact.untouchedFrom(3));  // no terminator, nothing past the buffer
    Buffer spare;
    size = 4;
    CHECK_EQ(RegQueryValueExA(key.get(), "Raw", nullptr, nullptr, spare.bytes, &size), ERROR_SUCCESS);
    CHECK_EQ(size, 3u);  // the stored size, not the terminated one
    CHECK_MEM(spare.bytes, "abc\0", 4);
    CHECK(spare.untouchedFrom(4));
}

KV_CASE(registry_empty_value) {
    TestKey key;
    REQUIRE(RegSetValueExA(key.get(), "Empty", 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 0) == ERROR_SUCCESS);
    Buffer b;
    DWORD size = sizeof(b.bytes), type = 0;
    CHECK_EQ(RegQueryValueExA(key.get(), "Empty", nullptr, &type, b.bytes, &size), ERROR_SUCCESS);
    CHECK_EQ(size, 0u);
    CHECK_EQ(type, static_cast<DWORD>(REG_SZ));
    CHECK(b.untouchedFrom(0));
}

KV_CASE(registry_delete_and_enumerate) {
    TestKey key;
    HKEY child = nullptr;
    REQUIRE(RegCreateKeyExA(key.get(), "Parent\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr) ==
            ERROR_SUCCESS);
    RegCloseKey(child);
    REQUIRE(RegSetValueExA(key.get(), "v", 0, REG_SZ, reinterpret_cast<const BYTE *>("1"), 2) == ERROR_SUCCESS);
    CHECK_EQ(RegDeleteValueA(key.get(), "V"), ERROR_SUCCESS);
    CHECK_EQ(RegDeleteValueA(key.get(), "v"), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(RegDeleteKeyA(key.get(), "Parent"), ERROR_ACCESS_DENIED);  // it has a subkey
    CHECK_EQ(RegDeleteKeyA(key.get(), "Nothing"), ERROR_FILE_NOT_FOUND);

    char name[16];
    DWORD size = sizeof(name);
    CHECK_EQ(RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    CHECK_STR(name, "Parent");
    CHECK_EQ(size, 6u);
    size = 6;  // no room for the terminator
    CHECK_EQ(RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    size = sizeof(name);
    CHECK_EQ(RegEnumKeyExA(key.get(), 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    CHECK_EQ(SHDeleteKeyA(key.get(), "Parent"), static_cast<DWORD>(ERROR_SUCCESS));
    size = sizeof(name);
    CHECK_EQ(RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    CHECK_EQ(SHDeleteKeyA(key.get(), "Parent"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

KV_CASE(registry_copy_keeps_exact_bytes) {
    TestKey key;
    HKEY source = nullptr, destination = nullptr;
    REQUIRE(RegCreateKeyExA(key.get(), "Source\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &source, nullptr) ==
            ERROR_SUCCESS);
    REQUIRE(RegSetValueExA(source, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE *>("abcx"), 3) == ERROR_SUCCESS);
    RegCloseKey(source);
    REQUIRE(RegCreateKeyExA(key.get(), "Destination", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &destination, nullptr) ==
            ERROR_SUCCESS);
    CHECK_EQ(SHCopyKeyA(key.get(), "Source", destination, 0), static_cast<DWORD>(ERROR_SUCCESS));
    HKEY deep = nullptr;
    REQUIRE(RegOpenKeyExA(destination, "Deep", 0, KEY_READ, &deep) == ERROR_SUCCESS);
    CHECK_EQ(storedSize(deep, "Raw"), 3u);
    RegCloseKey(deep);
    RegCloseKey(destination);
}
