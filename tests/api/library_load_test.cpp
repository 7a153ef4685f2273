// Loading and unloading the library as the caller's process does.
#include <gtest/gtest.h>

#include "korvane_library.h"

using kvtest::KorvaneLibrary;
using kvtest::call;

namespace {

// Logging is the caller-visible effect of the settings read at load.
bool exportLogs(KorvaneLibrary &lib, sim::Machine &m) {
    m.debug.clear();
    call<LONG()>(lib, "KOVA_DetectMoreThanOneProcess");
    return !m.debug.lines().empty();
}

TEST(LibraryLoad, SettingsAreReadOnceAtLoad) {
    sim::Machine m;
    kvtest::writeSettings(m, "DebugMode=1\r\n");
    KorvaneLibrary lib(m);
    EXPECT_TRUE(exportLogs(lib, m));
    // A change to the file takes effect at the next load only.
    kvtest::writeSettings(m, "DebugMode=0\r\n");
    EXPECT_TRUE(exportLogs(lib, m));
    ASSERT_TRUE(lib.unload());
    KorvaneLibrary again(m);
    EXPECT_FALSE(exportLogs(again, m));
}

TEST(LibraryLoad, NoSettingsFileMeansNoLog) {
    sim::Machine m;
    KorvaneLibrary lib(m);
    EXPECT_FALSE(exportLogs(lib, m));
}

TEST(LibraryLoad, OnlyTheFileBesideTheCallingProgramIsRead) {
    sim::Machine m;
    m.programPath = "C:\\Tools\\Caller\\Velmar.exe";
    // Beside the library, in the Windows folder and in the old program folder:
    // none of them is the calling program's directory.
    m.files.write("C:\\Program Files\\Quenta\\Korvane.ini", "[Settings]\r\nDebugMode=1\r\n");
    m.files.write("C:\\Windows\\Korvane.ini", "[Settings]\r\nDebugMode=1\r\n");
    m.files.write("C:\\Windows\\System32\\Korvane.ini", "[Settings]\r\nDebugMode=1\r\n");
    {
        KorvaneLibrary lib(m);
        EXPECT_FALSE(exportLogs(lib, m));
    }
    m.files.write("C:\\Tools\\Caller\\korvane.INI", "[settings]\r\ndebugmode=1\r\n");
    KorvaneLibrary lib(m);
    EXPECT_TRUE(exportLogs(lib, m));
}

TEST(LibraryLoad, LoadWritesNothingBeforeTheSettingsExist) {
    // The OS code is computed first; its registry failure line would be the
    // first line of the load, but no settings object exists yet.
    sim::Machine m;
    m.registry.removeKey("HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment");
    kvtest::writeSettings(m, "DebugMode=3\r\n");
    KorvaneLibrary lib(m);
    // Later during the load the registry client asks for the administrator
    // answer, which computes the OS code again with the settings present.
    auto lines = m.debug.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("[Korvane] Open Registry Key Fail!\n")), 1);
}

TEST(LibraryLoad, LoadAndUnloadLeaveNoHandleOpen) {
    sim::Machine m;
    kvtest::writeSettings(m, "DebugMode=3\r\n");
    {
        KorvaneLibrary lib(m);
        EXPECT_EQ(m.handles.openCount(), 0u);
    }
    EXPECT_EQ(m.handles.openCount(), 0u);
}

}  // namespace
