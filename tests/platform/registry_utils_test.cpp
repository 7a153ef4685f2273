// The registry and ini helpers on the library's code: result codes, views
// under WOW64, the ini import, copies, enumeration and the editor's last
// key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library_state_fixture.h"
#include "platform/registry_client.h"
#include "platform/registry_utils.h"

namespace {

const char kKey[] = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\0007";
const char kMachineKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\0007";

std::vector<BYTE> bytesOf(const std::string &text) { return std::vector<BYTE>(text.begin(), text.end()); }

class RegistryUtilsTest : public kvtest::LibraryStateTest {
protected:
    std::string iniPath() const { return machine.programDirectory() + "APDefault.ini"; }
    void writeIni(const std::string &body) { machine.files.write(iniPath(), body); }
    std::vector<BYTE> stored(const std::string &key, const std::string &name) {
        auto v = machine.registry.value(key, name);
        return v ? v->data : std::vector<BYTE>{};
    }
};

TEST_F(RegistryUtilsTest, WriteThenReadAValue) {
    const char text[] = "Quenta AP";
    EXPECT_EQ(SetRegValue(HKEY_LOCAL_MACHINE, kKey, "SSID", reinterpret_cast<const BYTE *>(text), REG_SZ,
                          sizeof(text)),
              1);
    char out[64] = {};
    DWORD type = 0, length = sizeof(out);
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, kKey, "SSID", &type, reinterpret_cast<LPBYTE>(out), &length), 1);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(length, sizeof(text));
    EXPECT_STREQ(out, text);

    length = sizeof(out);
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, kKey, "Missing", &type, reinterpret_cast<LPBYTE>(out), &length), -5);
    length = 2;
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, kKey, "SSID", &type, reinterpret_cast<LPBYTE>(out), &length), -5);
    EXPECT_EQ(SetRegValue(HKEY_LOCAL_MACHINE, kKey, "SSID", nullptr, REG_SZ, 4), -6);
    EXPECT_EQ(machine.handles.openCount(), 0u);
}

// Where the registry service may take over (Vista and later, an
// administrator) an open that fails is answered with no key, so a missing
// key shows as a failed read; on XP an administrator's failed open is final.
TEST_F(RegistryUtilsTest, MissingKeyDependsOnTheServiceRule) {
    char out[16];
    DWORD length = sizeof(out);
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", "A", nullptr, reinterpret_cast<LPBYTE>(out),
                            &length),
              -5);
    machine.setWindows(5, 1, 2600);
    start();
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", "A", nullptr, reinterpret_cast<LPBYTE>(out),
                            &length),
              -4);
    EXPECT_EQ(DeleteRegKey("SYSTEM\\NoSuchKey", "ApDefault"), -4);
    EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", "C"), -4);
    char name[kRegSubKeyNameSize];
    EXPECT_EQ(EnumRegSubKey(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", 0, name), -4);
}

TEST_F(RegistryUtilsTest, PasswordValuesAreStoredScrambledAndReadPlain) {
    const char psk[] = "correct horse";
    ASSERT_EQ(SetRegValue(HKEY_LOCAL_MACHINE, kKey, "WPAPSK", reinterpret_cast<const BYTE *>(psk), REG_SZ,
                          sizeof(psk) - 1),
              1);
    auto raw = machine.registry.stringValue(kMachineKey, "WPAPSK");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->find(psk), std::string::npos);
    char out[256] = {};
    DWORD length = sizeof(out);
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, kKey, "WPAPSK", nullptr, reinterpret_cast<LPBYTE>(out), &length), 1);
    EXPECT_STREQ(out, psk);
    EXPECT_EQ(length, sizeof(psk) - 1);
}

TEST_F(RegistryUtilsTest, WithoutARegistryClient) {
    CRegistryClient *client = gVar.pRegistryClient;
    gVar.pRegistryClient = nullptr;
    BYTE data[4] = {};
    DWORD length = sizeof(data);
    EXPECT_EQ(SetRegValue(HKEY_LOCAL_MACHINE, kKey, "A", data, REG_BINARY, 4), -1);
    EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, kKey, "A", nullptr, data, &length), -1);
    EXPECT_EQ(DeleteRegKey("SYSTEM", "X"), -1);
    EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, kKey, "A"), -1);
    gVar.pRegistryClient = client;
}

// On 64-bit Windows the library is a 32-bit process: reads ask for the
// 32-bit view, writes take the default (redirected) one, and the two delete
// helpers the 64-bit view. SYSTEM is shared and unaffected.
TEST_F(RegistryUtilsTest, ViewsUnderWow64) {
    const struct {
        const char *name;
        bool amd64;
        DWORD major, minor;
        const char *readView, *writeView, *deleteView;
    } rows[] = {
        {"Windows 7 x64", true, 6, 1, "HKLM\\SOFTWARE\\Wow6432Node", "HKLM\\SOFTWARE\\Wow6432Node", "HKLM\\SOFTWARE"},
        {"XP x64", true, 5, 2, "HKLM\\SOFTWARE\\Wow6432Node", "HKLM\\SOFTWARE\\Wow6432Node", "HKLM\\SOFTWARE"},
        {"Windows 7 32-bit", false, 6, 1, "HKLM\\SOFTWARE", "HKLM\\SOFTWARE", "HKLM\\SOFTWARE"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.setArchitecture(row.amd64);
        machine.setWindows(row.major, row.minor, 3790);
        start();
        for (const char *view : {"HKLM\\SOFTWARE\\Wow6432Node", "HKLM\\SOFTWARE"}) {
            machine.registry.removeKey(std::string(view) + "\\Quenta");
            machine.registry.setString(std::string(view) + "\\Quenta\\Radio", "View", view);
        }
        char out[64] = {};
        DWORD length = sizeof(out);
        EXPECT_EQ(QuGetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta\\Radio", "View", nullptr,
                                reinterpret_cast<LPBYTE>(out), &length),
                  1);
        EXPECT_STREQ(out, row.readView);

        const BYTE one[4] = {1, 0, 0, 0};
        EXPECT_EQ(SetRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta\\Radio", "Written", one, REG_DWORD, 4), 1);
        EXPECT_TRUE(machine.registry.dwordValue(std::string(row.writeView) + "\\Quenta\\Radio", "Written"));

        EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenta\\Radio", "View"), 1);
        EXPECT_FALSE(machine.registry.value(std::string(row.deleteView) + "\\Quenta\\Radio", "View"));
        EXPECT_EQ(DeleteRegKey("SOFTWARE\\Quenta", "Radio"), 1);
        EXPECT_FALSE(machine.registry.find(std::string(row.deleteView) + "\\Quenta\\Radio"));
        if (row.amd64) EXPECT_TRUE(machine.registry.find("HKLM\\SOFTWARE\\Wow6432Node\\Quenta\\Radio"));
    }
}

TEST_F(RegistryUtilsTest, DeleteKeyTreeAndValue) {
    machine.registry.setString(std::string(kMachineKey) + "\\ApDefault\\Sub", "A", "1");
    machine.registry.setString(std::string(kMachineKey) + "\\ApDefault", "B", "2");
    EXPECT_EQ(DeleteRegKey(kKey, "ApDefault"), 1);
    EXPECT_FALSE(machine.registry.find(std::string(kMachineKey) + "\\ApDefault"));
    EXPECT_EQ(DeleteRegKey(kKey, "ApDefault"), -5);

    machine.registry.setString(kMachineKey, "C", "3");
    EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, kKey, "C"), 1);
    EXPECT_FALSE(machine.registry.value(kMachineKey, "C"));
    EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, kKey, "C"), -5);
}

// The service's delete request names no root and means HKEY_LOCAL_MACHINE:
// a failed delete under another root keeps its failure and never reaches
// the service, which would delete the HKLM value of the same path. A denied
// delete under HKLM still goes to it.
TEST_F(RegistryUtilsTest, OnlyAMachineDeleteGoesToTheService) {
    const char kRadio[] = "SOFTWARE\\Quenta\\Radio";
    machine.setWindows(5, 1, 2600);
    machine.setStandardUser();
    machine.registryService.install(machine);
    machine.registry.setDword("HKLM\\SOFTWARE\\Quenta\\Radio", "Mode", 1);
    machine.registry.create("HKCU\\SOFTWARE\\Quenta\\Radio");
    start("DebugMode=1\r\nAllowStandardUserSetAdvance=1\r\n");
    EXPECT_EQ(DeleteRegValue(HKEY_CURRENT_USER, kRadio, "Mode"), -5);
    EXPECT_TRUE(machine.registryService.received().empty());
    EXPECT_EQ(machine.registry.dwordValue("HKLM\\SOFTWARE\\Quenta\\Radio", "Mode"), 1u);
    EXPECT_TRUE(machine.debug.contains("outside HKEY_LOCAL_MACHINE, not forwarded"));

    EXPECT_EQ(DeleteRegValue(HKEY_LOCAL_MACHINE, kRadio, "Mode"), 1);
    ASSERT_EQ(machine.registryService.received().size(), 1u);
    EXPECT_EQ(machine.registryService.received()[0][0], REGREQ_DELETE_VALUE);
    EXPECT_FALSE(machine.registry.value("HKLM\\SOFTWARE\\Quenta\\Radio", "Mode"));
}

TEST_F(RegistryUtilsTest, EnumeratingSubkeys) {
    machine.registry.create(std::string(kMachineKey) + "\\Default");
    machine.registry.create(std::string(kMachineKey) + "\\ApDefault");
    char name[kRegSubKeyNameSize];
    std::vector<std::string> names;
    DWORD i = 0;
    for (; EnumRegSubKey(HKEY_LOCAL_MACHINE, kKey, i, name) == 1; ++i) names.push_back(name);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(EnumRegSubKey(HKEY_LOCAL_MACHINE, kKey, i, name), -5);
}

TEST_F(RegistryUtilsTest, CopyKeyToAnExistingOrNewDestination) {
    // On XP an administrator's open of a missing destination fails, and the
    // destination is created and filled directly.
    machine.setWindows(5, 1, 2600);
    start();
    machine.registry.setString(std::string(kMachineKey) + "\\ApDefault", "SSID", "AP");
    machine.registry.setDword(std::string(kMachineKey) + "\\ApDefault\\Sub", "Channel", 6);
    machine.registry.create(std::string(kMachineKey) + "\\Existing");
    EXPECT_EQ(CopyRegKey(kKey, (std::string(kKey) + "\\Existing").c_str(), "ApDefault"), 0);
    EXPECT_EQ(machine.registry.stringValue(std::string(kMachineKey) + "\\Existing", "SSID"), "AP");
    EXPECT_EQ(machine.registry.dwordValue(std::string(kMachineKey) + "\\Existing\\Sub", "Channel"), 6u);

    EXPECT_EQ(CopyRegKey(kKey, (std::string(kKey) + "\\New").c_str(), "ApDefault"), 0);
    EXPECT_EQ(machine.registry.stringValue(std::string(kMachineKey) + "\\New", "SSID"), "AP");
    EXPECT_NE(CopyRegKey("SYSTEM\\NoSuchKey", (std::string(kKey) + "\\New").c_str(), "ApDefault"), 0);
    EXPECT_EQ(machine.handles.openCount(), 0u);
}

TEST_F(RegistryUtilsTest, CopyAllValuesUnchangedIncludingLargeOnes) {
    std::string source = std::string(kMachineKey) + "\\Default", destination = std::string(kMachineKey) + "\\Copy";
    machine.registry.setString(source, "WPAPSK", "plain");  // copied as stored, not scrambled
    machine.registry.setBinary(source, "Big", std::vector<BYTE>(5000, 0xAB));
    machine.registry.setString(source, std::string(300, 'n'), "long name");
    machine.registry.create(destination);
    HKEY from = nullptr, to = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\Default").c_str(), 0, KEY_READ, &from), 0);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kKey) + "\\Copy").c_str(), 0, KEY_ALL_ACCESS, &to), 0);
    EXPECT_EQ(QuCopyRegValues(from, to, (std::string(kKey) + "\\Copy").c_str()), 1);
    RegCloseKey(from);
    RegCloseKey(to);
    EXPECT_EQ(stored(destination, "WPAPSK"), stored(source, "WPAPSK"));
    EXPECT_EQ(stored(destination, "Big"), std::vector<BYTE>(5000, 0xAB));
    EXPECT_EQ(machine.registry.stringValue(destination, std::string(300, 'n')), "long name");
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- QuCopyRegValues(), Return TRUE\n"));
}

// ---- the ini import ----------------------------------------------------------

TEST_F(RegistryUtilsTest, ImportTypesAndLengths) {
    const struct {
        const char *name;
        const char *lines;  // the section's body
        DWORD type;
        std::vector<BYTE> data;
    } rows[] = {
        {"text", "RegName=SSID\r\nRegType=REG_SZ\r\nRegValue=Quenta\r\n", REG_SZ, bytesOf(std::string("Quenta", 7))},
        {"no type is text", "RegName=SSID\r\nRegValue=AP\r\n", REG_SZ, bytesOf(std::string("AP", 3))},
        {"lower-case type is text", "RegName=SSID\r\nRegType=reg_dword\r\nRegValue=42\r\n", REG_SZ,
         bytesOf(std::string("42", 3))},
        {"number", "RegName=SSID\r\nRegType=REG_DWORD\r\nRegValue=42\r\n", REG_DWORD, {42, 0, 0, 0}},
        {"minus one", "RegName=SSID\r\nRegType=REG_DWORD\r\nRegValue=-1\r\n", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"letters", "RegName=SSID\r\nRegType=REG_DWORD\r\nRegValue=abc\r\n", REG_DWORD, {0, 0, 0, 0}},
        {"leading digits", "RegName=SSID\r\nRegType=REG_DWORD\r\nRegValue=12ab\r\n", REG_DWORD, {12, 0, 0, 0}},
        {"too large saturates", "RegName=SSID\r\nRegType=REG_DWORD\r\nRegValue=99999999999\r\n", REG_DWORD,
         {0xFF, 0xFF, 0xFF, 0x7F}},
        {"binary is the text's bytes", "RegName=SSID\r\nRegType=REG_BINARY\r\nRegValue=0102\r\n", REG_BINARY,
         {'0', '1', '0', '2'}},
        {"multi-string", "RegName=SSID\r\nRegType=REG_MULTI_SZ\r\nRegValue=a b\r\n", REG_MULTI_SZ,
         {'a', ' ', 'b', 0}},
        {"empty text", "RegName=SSID\r\nRegValue=\r\n", REG_SZ, {}},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registry.removeKey(kMachineKey);
        writeIni(std::string("[Only]\r\n") + row.lines);
        EXPECT_EQ(ImportIniToRegistry(kKey, iniPath().c_str()), 1);
        auto v = machine.registry.value(kMachineKey, "SSID");
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, row.type);
        EXPECT_EQ(v->data, row.data);
    }
}

TEST_F(RegistryUtilsTest, ImportInFileOrderWithDefaultValue) {
    writeIni(
        "[Second]\r\nRegName=Channel\r\nRegType=REG_DWORD\r\nRegValue=6\r\n"
        "[First]\r\nRegName=Channel\r\nRegType=REG_DWORD\r\nRegValue=11\r\n"
        "[Unnamed]\r\nRegValue=default text\r\n");
    EXPECT_EQ(ImportIniToRegistry(kKey, iniPath().c_str()), 1);
    EXPECT_EQ(machine.registry.dwordValue(kMachineKey, "Channel"), 11u);
    EXPECT_EQ(machine.registry.stringValue(kMachineKey, ""), "default text");
}

TEST_F(RegistryUtilsTest, ImportWithoutFileOrSections) {
    EXPECT_EQ(ImportIniToRegistry(kKey, iniPath().c_str()), -8);
    EXPECT_EQ(ImportIniToRegistry(kKey, nullptr), -8);
    writeIni("; nothing here\r\n");
    EXPECT_EQ(ImportIniToRegistry(kKey, iniPath().c_str()), 1);
    EXPECT_FALSE(machine.registry.find(kMachineKey));
}

TEST_F(RegistryUtilsTest, ImportReadsEverySectionNameHoweverLong) {
    // 80 names of 30 characters: far more than the first 1024-byte buffer.
    std::string body;
    for (int i = 0; i < 80; ++i) {
        char name[40];
        std::snprintf(name, sizeof(name), "Setting_%022d", i);
        body += std::string("[") + name + "]\r\nRegName=V" + std::to_string(i) + "\r\nRegValue=x\r\n";
    }
    writeIni(body);
    EXPECT_EQ(ImportIniToRegistry(kKey, iniPath().c_str()), 1);
    for (int i = 0; i < 80; ++i) EXPECT_TRUE(machine.registry.value(kMachineKey, "V" + std::to_string(i))) << i;
    // A cut name would have read no RegName and written the default value.
    EXPECT_FALSE(machine.registry.value(kMachineKey, ""));
}

TEST_F(RegistryUtilsTest, ImportStopsAtTheFirstFailedWrite) {
    // A password value whose scrambled form cannot be stored fails its write.
    writeIni("[A]\r\nRegName=SSID\r\nRegValue=first\r\n"
             "[B]\r\nRegName=WPAPSK\r\nRegValue=" + std::string(200, 'p') + "\r\n"
             "[C]\r\nRegName=Channel\r\nRegType=REG_DWORD\r\nRegValue=6\r\n");
    EXPECT_EQ(ImportIniToRegistry(kKey, iniPath().c_str()), -6);
    EXPECT_EQ(machine.registry.stringValue(kMachineKey, "SSID"), "first");
    EXPECT_FALSE(machine.registry.value(kMachineKey, "WPAPSK"));
    EXPECT_FALSE(machine.registry.value(kMachineKey, "Channel"));
}

TEST_F(RegistryUtilsTest, ReadIniStringHoldsAtMost255Characters) {
    writeIni("[S]\r\nK=" + std::string(300, 'v') + "\r\n");
    EXPECT_EQ(ReadIniString("S", "K", "d", iniPath().c_str()), std::string(255, 'v'));
    EXPECT_EQ(ReadIniString("S", "Missing", "d", iniPath().c_str()), "d");
}

// ---- the registry editor's last key ---------------------------------------------

TEST_F(RegistryUtilsTest, RegeditLastKeyPointsAtTheAdapter) {
    const char *regedit = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
    CRegeditLastKey lastKey(gVar.pRegistryClient);
    char root[256];
    EXPECT_EQ(lastKey.GetRootName(root), 0);

    machine.registry.setString(regedit, "LastKey", "Computer\\HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(lastKey.GetRootName(root), 1);
    EXPECT_STREQ(root, "Computer");
    lastKey.SetLastKey(kKey);
    auto v = machine.registry.value(regedit, "LastKey");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(machine.registry.stringValue(regedit, "LastKey"),
              std::string("Computer\\HKEY_LOCAL_MACHINE\\") + kKey);

    machine.registry.setString(regedit, "LastKey", "NoBackslash");
    lastKey.SetLastKey(kKey);
    EXPECT_EQ(machine.registry.stringValue(regedit, "LastKey"), "NoBackslash");
    EXPECT_EQ(machine.handles.openCount(), 0u);
}

}  // namespace
