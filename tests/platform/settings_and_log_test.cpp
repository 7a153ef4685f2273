// The settings object and the debug log, over the library's code directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/gvar.h"
#include "korvane_library.h"
#include "platform/debug_log.h"
#include "platform/settings.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

TEST_F(SettingsTest, DefaultsWithoutFile) {
    CIniSettings s;
    EXPECT_EQ(s.GetAllowStandardUserSetAdvance(), 1);
    EXPECT_EQ(s.GetAllowStandardUserSetProfile(), 0);
    EXPECT_EQ(s.GetDebugMode(), 0);
    EXPECT_EQ(s.GetSupplicant(), 0);
    EXPECT_EQ(s.GetEncryptedPassword(), 1);
}

TEST_F(SettingsTest, ValueRules) {
    const struct {
        const char *lines;
        int advance, profile, debug, supplicant, encrypted;
    } rows[] = {
        {"AllowStandardUserSetAdvance=2\r\nEncryptedPassword=2\r\n", 0, 0, 0, 0, 2},
        {"AllowStandardUserSetAdvance=1\r\nAllowStandardUserSetProfile=1\r\n", 1, 1, 0, 0, 1},
        {"AllowStandardUserSetProfile=2\r\nEncryptedPassword=0\r\n", 1, 0, 0, 0, 0},
        {"AllowStandardUserSetAdvance=yes\r\n", 0, 0, 0, 0, 1},   // a word reads as 0
        {"DebugMode=3\r\nSupplicant=7\r\n", 1, 0, 3, 7, 1},
        {"DebugMode=-1\r\n", 1, 0, -1, 0, 1},
        {"AllowStandardUserSetAdvance=\r\n", 1, 0, 0, 0, 1},      // empty: the default
        {"AllowStandardUserSetAdvance=01\r\nDebugMode= 2 \r\n", 1, 0, 2, 0, 1},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.lines);
        kvtest::writeSettings(machine, row.lines);
        CIniSettings s;
        EXPECT_EQ(s.GetAllowStandardUserSetAdvance(), row.advance);
        EXPECT_EQ(s.GetAllowStandardUserSetProfile(), row.profile);
        EXPECT_EQ(s.GetDebugMode(), row.debug);
        EXPECT_EQ(s.GetSupplicant(), row.supplicant);
        EXPECT_EQ(s.GetEncryptedPassword(), row.encrypted);
    }
}

TEST_F(SettingsTest, ReadersReturnWhatTheyRead) {
    kvtest::writeSettings(machine, "AllowStandardUserSetAdvance=2\r\n");
    CIniSettings s;
    EXPECT_EQ(s.ReadAllowStandardUserSetAdvance(), 2);
    EXPECT_EQ(s.GetAllowStandardUserSetAdvance(), 0);
}

TEST_F(SettingsTest, IniHelpersUseTheExtension) {
    machine.files.write(machine.programDirectory() + "Korvane.cfg", "[Net]\r\nPort=77\r\nName=\"ap one\"\r\n");
    EXPECT_EQ(ReadSettingsIniInt("Net", "Port", 5, "cfg"), 77);
    EXPECT_EQ(ReadSettingsIniInt("Net", "Missing", 5, "cfg"), 5);
    EXPECT_EQ(ReadSettingsIniInt("Net", "Port", 5, "ini"), 5);
    char out[256];
    ReadSettingsIniString("Net", "Name", "none", out, "cfg");
    EXPECT_STREQ(out, "ap one");
    ReadSettingsIniString("Net", "Other", "none", out, "cfg");
    EXPECT_STREQ(out, "none");
}

// Korvane.ini is read only beside a program whose path fits 256 bytes with
// its terminator; a longer one gives the defaults rather than a file
// elsewhere (a bare name would be looked up in the Windows directory). The
// files and libraries beside the program take any valid path.
TEST_F(SettingsTest, SettingsFileNeedsAProgramPathOfAtMost255Characters) {
    const std::string directory = "C:\\" + std::string(200, 'd') + "\\";
    machine.files.write("C:\\Windows\\Korvane.ini", "[Settings]\r\nDebugMode=2\r\n");
    const struct {
        size_t programLength;
        int debugMode;
    } rows[] = {{255, 1}, {256, 0}, {259, 0}, {300, 0}};
    for (DWORD major : {5u, 6u}) {
        for (const auto &row : rows) {
            SCOPED_TRACE("Windows " + std::to_string(major) + ", program path of " + std::to_string(row.programLength));
            machine.setWindows(major, 1, major < 6 ? 2600 : 7601);
            machine.programPath = directory + std::string(row.programLength - directory.size() - 4, 'v') + ".exe";
            kvtest::writeSettings(machine, "DebugMode=1\r\n");
            CIniSettings s;
            EXPECT_EQ(s.GetDebugMode(), row.debugMode);
            EXPECT_EQ(GetHostProgramPath(), machine.programPath);
            char path[MAX_PATH];
            EXPECT_TRUE(BuildHostProgramFilePath("HWID.ini", path, sizeof(path)));
            EXPECT_EQ(std::string(path), directory + "HWID.ini");
        }
    }
}

// A file beside the program takes the whole room of its buffer and no more:
// the separator is the program directory's own.
TEST_F(SettingsTest, FileBesideTheProgramFitsItsBufferExactly) {
    machine.programPath = "C:\\Tools\\Velmar.exe";
    char path[20];
    std::memset(path, 'x', sizeof(path));
    EXPECT_TRUE(BuildHostProgramFilePath("Tirsel.dll", path, sizeof(path)));  // 9 + 10 + terminator
    EXPECT_STREQ(path, "C:\\Tools\\Tirsel.dll");
    EXPECT_FALSE(BuildHostProgramFilePath("Tirsel.dlls", path, sizeof(path)));
    EXPECT_STREQ(path, "");
    machine.programPath = "Velmar.exe";  // no directory to tell
    EXPECT_FALSE(BuildHostProgramFilePath("Tirsel.dll", path, sizeof(path)));
    EXPECT_STREQ(path, "");
}

class DebugLogTest : public SettingsTest {
protected:
    void useDebugMode(int mode) {
        kvtest::writeSettings(machine, "DebugMode=" + std::to_string(mode) + "\r\n");
        settings = std::make_unique<CIniSettings>();
        gVar.pSettings = settings.get();
        machine.debug.clear();
    }
    void TearDown() override { gVar.pSettings = nullptr; }
    std::unique_ptr<CIniSettings> settings;
};

TEST_F(DebugLogTest, Thresholds) {
    const struct {
        int mode;
        bool plain, error, warning, trace;
    } rows[] = {{0, false, false, false, false},
                {1, true, true, false, false},
                {2, true, true, true, false},
                {3, true, true, true, true},
                {9, true, true, true, true},
                {-1, true, false, false, false}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.mode);
        useDebugMode(row.mode);
        DebugPrint("[Korvane] plain %d\n", 1);
        DebugPrintLevel(1, "[Korvane] error\n");
        DebugPrintLevel(2, "[Korvane] warning\n");
        DebugPrintLevel(3, "[Korvane] trace\n");
        EXPECT_EQ(machine.debug.contains("plain 1\n"), row.plain);
        EXPECT_EQ(machine.debug.contains("error\n"), row.error);
        EXPECT_EQ(machine.debug.contains("warning\n"), row.warning);
        EXPECT_EQ(machine.debug.contains("trace\n"), row.trace);
    }
}

TEST_F(DebugLogTest, LongLinesAreCut) {
    useDebugMode(3);
    std::string longText(3000, 'x');
    DebugPrint("[Korvane] %s\n", longText.c_str());
    DebugPrintLevel(1, "[Korvane] %s\n", longText.c_str());
    auto lines = machine.debug.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1023u);
    EXPECT_EQ(lines[0].substr(0, 10), "[Korvane] ");
    EXPECT_EQ(lines[1].size(), 511u);
}

TEST_F(DebugLogTest, NothingWithoutSettings) {
    useDebugMode(3);
    gVar.pSettings = nullptr;
    DebugPrint("[Korvane] dropped\n");
    DebugPrintLevel(1, "[Korvane] dropped\n");
    EXPECT_TRUE(machine.debug.lines().empty());
}

TEST_F(DebugLogTest, OutsideTextIsAnArgumentNotAFormat) {
    useDebugMode(1);
    DebugPrint("[Korvane] SSID %s\n", "%s%s%n");
    EXPECT_TRUE(machine.debug.contains("[Korvane] SSID %s%s%n\n"));
}

}  // namespace
