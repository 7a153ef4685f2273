// The stand-in registry: the 32- and 64-bit views of a 64-bit machine, the
// rights of a standard user, deletion, enumeration and the shell's tree
// functions.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <cstring>
#include <string>

#include "machine.h"

namespace {

class RegistryStandIn : public ::testing::Test {
protected:
    LONG create(HKEY root, const char *path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExA(root, path, 0, nullptr, 0, sam, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS) RegCloseKey(key);
        return rc;
    }
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

TEST_F(RegistryStandIn, ViewsOfA64BitMachine) {
    const struct {
        const char *name;
        bool amd64;
        REGSAM extra;
        const char *path;
        const char *lands;
    } rows[] = {
        {"32-bit SOFTWARE is redirected", true, 0, "SOFTWARE\\Quenta", "HKLM\\SOFTWARE\\Wow6432Node\\Quenta"},
        {"KEY_WOW64_32KEY says the same", true, KEY_WOW64_32KEY, "Software\\Quenta", "HKLM\\SOFTWARE\\Wow6432Node\\Quenta"},
        {"KEY_WOW64_64KEY reaches the 64-bit key", true, KEY_WOW64_64KEY, "SOFTWARE\\Quenta", "HKLM\\SOFTWARE\\Quenta"},
        {"SYSTEM is shared", true, 0, "SYSTEM\\CurrentControlSet\\Q", "HKLM\\SYSTEM\\CurrentControlSet\\Q"},
        {"a 32-bit machine has one view", false, 0, "SOFTWARE\\Quenta", "HKLM\\SOFTWARE\\Quenta"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registry.removeKey("HKLM\\SOFTWARE\\Quenta");
        machine.registry.removeKey("HKLM\\SOFTWARE\\Wow6432Node\\Quenta");
        machine.setArchitecture(row.amd64);
        ASSERT_EQ(create(HKEY_LOCAL_MACHINE, row.path, KEY_ALL_ACCESS | row.extra), ERROR_SUCCESS);
        EXPECT_NE(machine.registry.find(row.lands), nullptr);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, row.path, 0, KEY_READ | row.extra, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The other view does not see it.
    machine.setArchitecture(true);
    ASSERT_EQ(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Only32"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Only32", 0, KEY_READ | KEY_WOW64_64KEY, &key),
              ERROR_FILE_NOT_FOUND);
    // HKEY_CURRENT_USER\Software is shared as well.
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Quenta"), ERROR_SUCCESS);
    EXPECT_NE(machine.registry.find("HKCU\\Software\\Quenta"), nullptr);
}

TEST_F(RegistryStandIn, StandardUserRights) {
    machine.registry.setDword("HKLM\\SOFTWARE\\Quenta", "V", 1);
    machine.registry.create("HKLM\\SOFTWARE\\Open")->standardUserWritable = true;
    machine.setStandardUser();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta\\New"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(machine.registry.find("HKLM\\SOFTWARE\\Quenta\\New"), nullptr);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD v = 2;
    EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "V", 0, REG_DWORD, reinterpret_cast<BYTE *>(&v), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta"), ERROR_ACCESS_DENIED);
    EXPECT_NE(machine.registry.find("HKLM\\SOFTWARE\\Quenta"), nullptr);
    EXPECT_EQ(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Open\\Mine"), ERROR_SUCCESS);
    EXPECT_EQ(create(HKEY_CURRENT_USER, "Software\\Quenta"), ERROR_SUCCESS);
    // A non-elevated administrator is refused alike.
    machine.setAdministrator(false);
    EXPECT_EQ(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta\\New"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryStandIn, DeleteAndEnumerate) {
    machine.registry.setDword("HKLM\\SOFTWARE\\Q\\beta", "b", 2);
    machine.registry.setDword("HKLM\\SOFTWARE\\Q\\Alpha", "a", 1);
    machine.registry.setString("HKLM\\SOFTWARE\\Q", "Second", "2");
    machine.registry.setString("HKLM\\SOFTWARE\\Q", "first", "1");
    HKEY q = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Q", 0, KEY_ALL_ACCESS, &q), ERROR_SUCCESS);
    char name[8];
    DWORD size = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(q, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(size, 5u);
    size = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(q, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "beta");
    size = sizeof(name);
    EXPECT_EQ(RegEnumKeyExA(q, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    size = 5;  // "Alpha" needs room for its terminator
    EXPECT_EQ(RegEnumKeyExA(q, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    BYTE data[4];
    DWORD dataSize = sizeof(data), type = 0;
    size = sizeof(name);
    ASSERT_EQ(RegEnumValueA(q, 0, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Second");  // values in the order they were written
    EXPECT_EQ(dataSize, 2u);
    DWORD subKeys = 0, values = 0;
    EXPECT_EQ(RegQueryInfoKeyA(q, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(values, 2u);

    EXPECT_EQ(RegDeleteValueA(q, "first"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(q, "first"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Q"), ERROR_ACCESS_DENIED);  // it has subkeys
    EXPECT_EQ(RegDeleteKeyA(q, "Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(q, "Alpha"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Q"), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(machine.registry.find("HKLM\\SOFTWARE\\Q"), nullptr);
    EXPECT_EQ(RegSetValueExA(q, "x", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2), ERROR_KEY_DELETED);
    EXPECT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Q"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(q);
}

TEST_F(RegistryStandIn, CopyKeepsExactBytes) {
    machine.registry.setString("HKLM\\SOFTWARE\\S\\Sub", "NoNul", "abc", false);
    machine.registry.setBinary("HKLM\\SOFTWARE\\S\\Sub\\Deep", "Bin", {0, 1, 0});
    machine.registry.setDword("HKLM\\SOFTWARE\\D", "Kept", 7);
    HKEY s = nullptr, d = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\S", 0, KEY_READ, &s), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", 0, KEY_ALL_ACCESS, &d), ERROR_SUCCESS);
    EXPECT_EQ(SHCopyKeyA(s, "Sub", d, 0), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(machine.registry.value("HKLM\\SOFTWARE\\D", "NoNul")->data, (std::vector<BYTE>{'a', 'b', 'c'}));
    EXPECT_EQ(machine.registry.value("HKLM\\SOFTWARE\\D\\Deep", "Bin")->data, (std::vector<BYTE>{0, 1, 0}));
    EXPECT_EQ(machine.registry.dwordValue("HKLM\\SOFTWARE\\D", "Kept"), 7u);
    EXPECT_EQ(SHCopyKeyA(s, "Missing", d, 0), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(d);
    // A destination opened for reading is not written.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", 0, KEY_READ, &d), ERROR_SUCCESS);
    EXPECT_EQ(SHCopyKeyA(s, "Sub", d, 0), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    RegCloseKey(d);
    RegCloseKey(s);
}

}  // namespace

// The read fault of the tests: each kind of read counts, and the chosen one
// fails with the scripted error and hands back nothing.
TEST(RegistryReadFault, TheNthReadFailsAndReturnsNothing) {
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    machine.registry.setString("HKLM\\SOFTWARE\\Quenta", "Value", "text");
    machine.registry.create("HKLM\\SOFTWARE\\Quenta\\Sub");
    const char *const kinds[] = {"open", "query", "info", "enum value", "enum key"};
    for (unsigned n = 1; n <= 5; ++n) {
        SCOPED_TRACE(kinds[n - 1]);
        machine.registry.readsSeen = 0;
        machine.registry.failReadAt = n;
        HKEY key = nullptr;
        LONG rc[5];
        rc[0] = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta", 0, KEY_READ, &key);
        if (rc[0] != ERROR_SUCCESS) RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta", 0, KEY_READ, &key);
        char data[16] = "untouched";
        DWORD size = sizeof data;
        rc[1] = RegQueryValueExA(key, "Value", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size);
        DWORD values = 99;
        rc[2] = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                                 nullptr, nullptr);
        char name[16] = "untouched";
        DWORD nameSize = sizeof name;
        rc[3] = RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        char sub[16] = "untouched";
        DWORD subSize = sizeof sub;
        rc[4] = RegEnumKeyExA(key, 0, sub, &subSize, nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(rc[i], i + 1 == n ? ERROR_ACCESS_DENIED : ERROR_SUCCESS) << kinds[i];
        if (n == 2) EXPECT_STREQ(data, "untouched");
        if (n == 3) EXPECT_EQ(values, 99u);
        if (n == 4) EXPECT_STREQ(name, "untouched");
        if (n == 5) EXPECT_STREQ(sub, "untouched");
    }
    machine.registry.failReadAt = 0;
}
