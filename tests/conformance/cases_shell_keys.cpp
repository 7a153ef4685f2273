// The shell's registry tree functions as the library relies on them when it
// parks and restores a key: SHCopyKeyA copies values with their exact types
// and lengths and every subkey into the destination, merging with what is
// there; SHDeleteKeyA removes a whole tree. Everything happens below one key
// of HKEY_CURRENT_USER, removed by each case.
#include <windows.h>

#include <shlwapi.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

namespace {

const char kRoot[] = "Software\\KorvaneConformanceShell";

std::string below(const char *path) { return std::string(kRoot) + "\\" + path; }

void setValue(const char *path, const char *name, DWORD type, const void *data, DWORD size) {
    HKEY key;
    REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, below(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS);
    REQUIRE(RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size) == ERROR_SUCCESS);
    RegCloseKey(key);
}

// The stored type and bytes of a value; type 0xFFFFFFFF when it is missing.
struct Stored {
    DWORD type = 0xFFFFFFFF;
    DWORD size = 0;
    BYTE bytes[32] = {};
};

Stored stored(const char *path, const char *name) {
    Stored s;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, below(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
    s.size = sizeof(s.bytes);
    if (RegQueryValueExA(key, name, nullptr, &s.type, s.bytes, &s.size) != ERROR_SUCCESS) s.type = 0xFFFFFFFF;
    RegCloseKey(key);
    return s;
}

bool exists(const char *path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, below(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

struct CleanRoot {
    CleanRoot() { SHDeleteKeyA(HKEY_CURRENT_USER, kRoot); }
    ~CleanRoot() { SHDeleteKeyA(HKEY_CURRENT_USER, kRoot); }
};

}  // namespace

KV_CASE(shell_copy_key_copies_the_tree_exactly_and_merges) {
    CleanRoot clean;
    // Stored without a terminator (the byte past the count is not a zero,
    // which RegSetValueExA would take in).
    setValue("Source", "Text", REG_SZ, "abcX", 3);
    const DWORD number = 0x01020304;
    setValue("Source", "Number", REG_DWORD, &number, sizeof number);
    setValue("Source\\Child\\Grandchild", "Deep", REG_BINARY, "\x01\x00\x02", 3);
    setValue("Target", "Kept", REG_SZ, "old", 4);
    setValue("Target", "Text", REG_SZ, "replaced", 9);

    HKEY target;
    REQUIRE(RegOpenKeyExA(HKEY_CURRENT_USER, below("Target").c_str(), 0, KEY_ALL_ACCESS, &target) == ERROR_SUCCESS);
    CHECK_EQ(SHCopyKeyA(HKEY_CURRENT_USER, below("Source").c_str(), target, 0), static_cast<DWORD>(ERROR_SUCCESS));
    RegCloseKey(target);

    Stored text = stored("Target", "Text");
    CHECK_EQ(text.type, static_cast<DWORD>(REG_SZ));
    CHECK_EQ(text.size, 3u);
    CHECK_MEM(text.bytes, "abc", 3);
    Stored n = stored("Target", "Number");
    CHECK_EQ(n.type, static_cast<DWORD>(REG_DWORD));
    CHECK_EQ(n.size, 4u);
    CHECK_MEM(n.bytes, &number, 4);
    Stored deep = stored("Target\\Child\\Grandchild", "Deep");
    CHECK_EQ(deep.type, static_cast<DWORD>(REG_BINARY));
    CHECK_EQ(deep.size, 3u);
    CHECK_MEM(deep.bytes, "\x01\x00\x02", 3);
    Stored kept = stored("Target", "Kept");
    CHECK_EQ(kept.size, 4u);
    CHECK_STR(reinterpret_cast<const char *>(kept.bytes), "old");
    CHECK(exists("Source\\Child\\Grandchild"));
}

KV_CASE(shell_copy_key_without_a_subkey_copies_the_key_itself) {
    CleanRoot clean;
    setValue("Source", "Value", REG_SZ, "x", 2);
    setValue("Source\\Sub", "Inner", REG_SZ, "y", 2);
    HKEY source, target;
    REQUIRE(RegOpenKeyExA(HKEY_CURRENT_USER, below("Source").c_str(), 0, KEY_READ, &source) == ERROR_SUCCESS);
    REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, below("Copy").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                            nullptr) == ERROR_SUCCESS);
    CHECK_EQ(SHCopyKeyA(source, nullptr, target, 0), static_cast<DWORD>(ERROR_SUCCESS));
    RegCloseKey(source);
    RegCloseKey(target);
    CHECK_EQ(stored("Copy", "Value").size, 2u);
    CHECK_EQ(stored("Copy\\Sub", "Inner").size, 2u);
}

KV_CASE(shell_delete_key_removes_the_whole_tree) {
    CleanRoot clean;
    setValue("Tree\\A\\B", "v", REG_SZ, "1", 2);
    setValue("Tree\\C", "v", REG_SZ, "2", 2);
    setValue("Tree", "v", REG_SZ, "3", 2);
    setValue("Sibling", "v", REG_SZ, "4", 2);
    CHECK_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, below("Tree").c_str()), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK(!exists("Tree"));
    CHECK(!exists("Tree\\A\\B"));
    CHECK(exists("Sibling"));
}

KV_CASE(shell_key_functions_report_a_missing_key) {
    CleanRoot clean;
    setValue("Present", "v", REG_SZ, "1", 2);
    HKEY target;
    REQUIRE(RegOpenKeyExA(HKEY_CURRENT_USER, below("Present").c_str(), 0, KEY_ALL_ACCESS, &target) == ERROR_SUCCESS);
    CHECK_EQ(SHCopyKeyA(HKEY_CURRENT_USER, below("Missing").c_str(), target, 0),
             static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(target);
    CHECK_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, below("Missing").c_str()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    CHECK_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, below("Missing\\Deeper").c_str()),
             static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    CHECK(exists("Present"));
}
