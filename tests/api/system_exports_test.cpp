// The system questions as the caller sees them: each machine is built for
// the case, the library is loaded on it and the export called by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ap_fixture.h"
#include "korvane_library.h"
#include "wlan_service.h"

using kvtest::KorvaneLibrary;
using kvtest::call;

namespace {

struct OsRow {
    const char *name;
    DWORD major, minor, build, platformId;
    BYTE productType;
    int serverR2;
    bool amd64;
    LONG expected;
};

const OsRow kOsRows[] = {
    {"Windows 95", 4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, 0, 0, false, 1},
    {"Windows 98", 4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS, 0, 0, false, 2},
    {"Windows 98 SE", 4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS, 0, 0, false, 3},
    {"Windows Me", 4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS, 0, 0, false, 4},
    {"NT 4", 4, 0, 1381, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 5},
    {"2000 Professional", 5, 0, 2195, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 11},
    {"2000 domain controller", 5, 0, 2195, VER_PLATFORM_WIN32_NT, VER_NT_DOMAIN_CONTROLLER, 0, false, 11},
    {"2000 Server", 5, 0, 2195, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, false, 16},
    {"XP", 5, 1, 2600, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 21},
    {"XP x64", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, true, 24},
    {"Server 2003", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, false, 26},
    {"Server 2003 32-bit workstation type", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 26},
    {"Server 2003 x64", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, true, 27},
    {"Server 2003 x64 domain controller", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_DOMAIN_CONTROLLER, 0, true, 27},
    {"Server 2003 R2", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 1, false, 28},
    {"Server 2003 R2 workstation type", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 1, false, 28},
    {"Server 2003 R2 x64", 5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 1, true, 29},
    {"Vista", 6, 0, 6002, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 31},
    {"Vista domain controller", 6, 0, 6002, VER_PLATFORM_WIN32_NT, VER_NT_DOMAIN_CONTROLLER, 0, false, 31},
    {"Vista x64 domain controller", 6, 0, 6002, VER_PLATFORM_WIN32_NT, VER_NT_DOMAIN_CONTROLLER, 0, true, 34},
    {"Vista x64", 6, 0, 6002, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, true, 34},
    {"Server 2008", 6, 0, 6001, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, false, 36},
    {"Server 2008 x64", 6, 0, 6001, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, true, 36},
    {"Windows 7", 6, 1, 7601, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 41},
    {"Windows 7 x64", 6, 1, 7601, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, true, 44},
    {"Server 2008 R2", 6, 1, 7600, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, false, 48},
    {"Server 2008 R2 x64", 6, 1, 7600, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, 0, true, 49},
    {"Windows 8 reports as 7", 6, 2, 9200, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 41},
    {"major version 3", 3, 51, 1057, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0, false, 0},
};

TEST(SystemExports, OsCodeForEveryRow) {
    for (const auto &row : kOsRows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        m.setWindows(row.major, row.minor, row.build, row.productType);
        m.os.platformId = row.platformId;
        m.os.serverR2 = row.serverR2;
        m.setArchitecture(row.amd64);
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_GetWinOS"), row.expected);
    }
}

TEST(SystemExports, FailedVersionQueryGivesZero) {
    sim::Machine m;
    m.os.versionQueryFails = true;
    KorvaneLibrary lib(m);
    EXPECT_EQ(call<LONG()>(lib, "KOVA_GetWinOS"), 0);
}

TEST(SystemExports, Amd64IsReadExactlyFromTheRegistry) {
    const char *envKey = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const struct {
        const char *value;
        LONG expected;
    } rows[] = {{"AMD64", 44}, {"amd64", 41}, {"AMD64 ", 41}, {"x86", 41}, {"IA64", 41}, {"AMD6", 41}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.value);
        sim::Machine m;
        m.registry.setString(envKey, "PROCESSOR_ARCHITECTURE", row.value);
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_GetWinOS"), row.expected);
    }
}

TEST(SystemExports, Amd64WithoutTheValueOrKeyIsNotAmd64) {
    const char *envKey = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";
    {
        sim::Machine m;
        m.registry.find(envKey)->eraseValue("PROCESSOR_ARCHITECTURE");
        kvtest::writeSettings(m, "DebugMode=1\r\n");
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_GetWinOS"), 41);
        EXPECT_TRUE(m.debug.contains("[Korvane] Get Platform Type Fail!\n"));
    }
    {
        sim::Machine m;
        m.registry.removeKey(envKey);
        kvtest::writeSettings(m, "DebugMode=1\r\n");
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_GetWinOS"), 41);
        EXPECT_TRUE(m.debug.contains("[Korvane] Open Registry Key Fail!\n"));
    }
}

TEST(SystemExports, Wow64NeedsCode24AndTheFunction) {
    const struct {
        const char *name;
        DWORD major, minor;
        BYTE productType;
        bool amd64, wow64, hasFunction;
        LONG expected;
    } rows[] = {
        {"Windows 7 x64", 6, 1, VER_NT_WORKSTATION, true, true, true, 1},
        {"Windows 7 32-bit", 6, 1, VER_NT_WORKSTATION, false, false, true, 0},
        {"XP x64", 5, 2, VER_NT_WORKSTATION, true, true, true, 1},
        {"XP answers 0 even with the function", 5, 1, VER_NT_WORKSTATION, true, true, true, 0},
        {"no IsWow64Process in kernel32", 6, 1, VER_NT_WORKSTATION, true, true, false, 0},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        m.setWindows(row.major, row.minor, 1, row.productType);
        m.setArchitecture(row.amd64);
        m.os.wow64 = row.wow64;
        m.os.hasIsWow64Process = row.hasFunction;
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_IsWow64"), row.expected);
    }
}

TEST(SystemExports, AdministratorAnswer) {
    const struct {
        const char *name;
        std::function<void(sim::Machine &)> arrange;
        LONG expected;
    } rows[] = {
        {"elevated administrator", [](sim::Machine &m) { m.setAdministrator(true); }, 1},
        {"limited token of an Administrators member", [](sim::Machine &m) { m.setAdministrator(false); }, 1},
        {"standard user", [](sim::Machine &m) { m.setStandardUser(); }, 0},
        {"token cannot be opened", [](sim::Machine &m) { m.user.tokenOpenFails = true; }, 0},
        {"Windows 98 has no accounts",
         [](sim::Machine &m) {
             m.setWindows(4, 10, 1998);
             m.setStandardUser();
         },
         1},
        {"many groups need a larger buffer",
         [](sim::Machine &m) {
             m.setStandardUser();
             for (int i = 0; i < 120; ++i) m.user.groups.push_back({"S-1-5-21-1-2-3-" + std::to_string(1000 + i)});
             m.setAdministrator(false);
         },
         1},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        row.arrange(m);
        KorvaneLibrary lib(m);
        size_t handlesBefore = m.handles.openCount();
        EXPECT_EQ(call<LONG()>(lib, "KOVA_DetectUserAdmin"), row.expected);
        EXPECT_EQ(m.handles.openCount(), handlesBefore) << "a handle was left open";
    }
}

TEST(SystemExports, SecondInstanceCountsTheExactName) {
    const struct {
        const char *name;
        std::vector<std::string> processes;
        LONG expected;
    } rows[] = {
        {"one instance", {"Velmar.exe"}, 0},
        {"two instances", {"Velmar.exe", "Velmar.exe"}, 1},
        {"lower case is another program", {"Velmar.exe", "velmar.exe"}, 0},
        {"a longer name is another program", {"Velmar.exe", "Velmar.exe.bak"}, 0},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        for (auto &p : row.processes) m.addProcess(p);
        kvtest::writeSettings(m, "DebugMode=1\r\n");
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_DetectMoreThanOneProcess"), row.expected);
        EXPECT_TRUE(m.debug.contains("[KORVANE] Detect Process Name :explorer.exe\n"));
    }
}

TEST(SystemExports, SecondInstanceWithoutSnapshot) {
    sim::Machine m;
    m.addProcess("Velmar.exe");
    m.addProcess("Velmar.exe");
    m.snapshotFails = true;
    kvtest::writeSettings(m, "DebugMode=1\r\n");
    KorvaneLibrary lib(m);
    EXPECT_EQ(call<LONG()>(lib, "KOVA_DetectMoreThanOneProcess"), 0);
    EXPECT_TRUE(m.debug.contains("[KORVANE] Detect Process CreateToolhelp32Snapshot (of processes)\n"));
}

TEST(SystemExports, FileProbe) {
    sim::Machine m;
    m.files.write("C:\\Program Files\\Quenta\\HWID.ini", "[QN16]\r\n");
    KorvaneLibrary lib(m);
    auto exists = lib.fn<LONG(LPCSTR)>("KOVA_IsFileExist");
    EXPECT_EQ(exists("C:\\Program Files\\Quenta\\HWID.ini"), 1);
    EXPECT_EQ(exists("c:\\program files\\quenta\\hwid.INI"), 1);
    EXPECT_EQ(exists("C:\\Program Files\\Quenta\\*.ini"), 1);
    EXPECT_EQ(exists("C:\\Program Files\\Quenta\\Tirsel.ini"), 0);
    EXPECT_EQ(exists("C:\\Nowhere\\HWID.ini"), 0);
    EXPECT_EQ(exists(""), 0);
    EXPECT_EQ(m.handles.openCount(), 0u);
}

// The stop is asked for in every state but stopped. The service manager
// passes it on except while the service starts or already stops
// (ERROR_SERVICE_CANNOT_ACCEPT_CTRL); the answer says whether the service
// is stopping afterwards.
TEST(SystemExports, ZeroConfigStopUnlessExactlyStopped) {
    const struct {
        DWORD state;
        bool stopReceived;
        LONG stopped;
    } rows[] = {{SERVICE_RUNNING, true, 1},          {SERVICE_STOPPED, false, 1},
                {SERVICE_START_PENDING, false, 0},   {SERVICE_STOP_PENDING, false, 1},
                {SERVICE_PAUSED, true, 1},           {SERVICE_CONTINUE_PENDING, true, 1},
                {SERVICE_PAUSE_PENDING, true, 1}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.state);
        sim::Machine m;
        m.setWindows(5, 1, 2600);
        m.addService("WZCSVC", row.state);
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_StopXpZeroConfig") != 0, row.stopped != 0);
        auto &controls = m.service("WZCSVC")->controlsReceived;
        EXPECT_EQ(controls.size(), row.stopReceived ? 1u : 0u);
        if (row.stopReceived) EXPECT_EQ(controls[0], static_cast<DWORD>(SERVICE_CONTROL_STOP));
        EXPECT_EQ(m.handles.openCount(), 0u);
    }
}

TEST(SystemExports, ZeroConfigStopWithoutServiceOrManager) {
    {
        sim::Machine m;  // no WZCSVC: nothing to do, but the manager opened
        KorvaneLibrary lib(m);
        EXPECT_NE(call<LONG()>(lib, "KOVA_StopXpZeroConfig"), 0);
    }
    {
        sim::Machine m;
        m.addService("WZCSVC", SERVICE_RUNNING);
        m.scmOpenFails = true;
        KorvaneLibrary lib(m);
        EXPECT_EQ(call<LONG()>(lib, "KOVA_StopXpZeroConfig"), 0);
        EXPECT_TRUE(m.service("WZCSVC")->controlsReceived.empty());
    }
}

// The state of the service is anyone's to ask; stopping it is an
// administrator's. A standard user learns the real state, the service
// manager refuses them the stop, and the stop answers 0 as long as the
// service keeps running.
TEST(SystemExports, ZeroConfigStateForEveryUserAndTheStopForAdministrators) {
    const struct {
        const char *user;
        void (*arrange)(sim::Machine &);
        bool stops;
    } users[] = {
        {"administrator", [](sim::Machine &) {}, true},
        {"standard user", [](sim::Machine &m) { m.setStandardUser(); }, false},
    };
    for (const auto &user : users) {
        for (DWORD state : {DWORD{SERVICE_RUNNING}, DWORD{SERVICE_STOPPED}, DWORD{SERVICE_STOP_PENDING}}) {
            SCOPED_TRACE(std::string(user.user) + ", state " + std::to_string(state));
            sim::Machine m;
            m.setWindows(5, 1, 2600);
            sim::Adapter &adapter = sim::driver::addMakerAdapter(m);
            m.modules.add(m.programDirectory() + "Tirsel.dll");
            m.addService("WZCSVC", state);
            user.arrange(m);
            KorvaneLibrary lib(m);
            ASSERT_EQ((call<LONG(LPCSTR, HWND)>(lib, "KOVA_Initial", KORVANE_CALLER_TAG, nullptr)), 1);
            const AdapterRecord record = kvtest::recordOf(adapter);
            ASSERT_EQ((call<LONG(const AdapterRecord *, LONG, LONG)>(lib, "KOVA_AdapterSelect", &record, 0, 0)), 1);
            EXPECT_EQ(call<LONG()>(lib, "KOVA_IsZeroConfig"), state == SERVICE_RUNNING ? 1 : 0);
            // A service already stopping takes no further stop.
            const bool sent = state == SERVICE_RUNNING && user.stops;
            const bool stopping = sent || state != SERVICE_RUNNING;
            EXPECT_EQ(call<LONG()>(lib, "KOVA_StopXpZeroConfig") != 0, stopping);
            EXPECT_EQ(m.service("WZCSVC")->controlsReceived.size(), sent ? 1u : 0u);
            EXPECT_EQ(m.service("WZCSVC")->state, sent ? DWORD{SERVICE_STOP_PENDING} : state);
            EXPECT_EQ(m.handles.openCount(), 0u);
            call<void()>(lib, "KOVA_DeInitial");
        }
    }
}

// Companion libraries come from beside the calling program, whatever valid
// path it has: one of 256 to 259 characters is read in full on every
// system, and a library path of exactly 259 characters is loaded.
TEST(SystemExports, CompanionsBesideAProgramWithALongPath) {
    const struct {
        const char *name;
        DWORD major, minor;
        bool amd64;
    } systems[] = {{"XP", 5, 1, false}, {"Windows 7", 6, 1, false}, {"Windows 7 x64", 6, 1, true}};
    // 243 characters of directory with its backslash: "CiscoEapFast.dll"
    // beside it makes 259.
    const std::string directory = "C:\\" + std::string(239, 'd') + "\\";
    for (const auto &system : systems) {
        for (size_t programLength : {size_t{256}, size_t{259}}) {
            SCOPED_TRACE(std::string(system.name) + ", program path of " + std::to_string(programLength));
            sim::Machine m;
            m.setWindows(system.major, system.minor, system.major < 6 ? 2600 : 7601);
            m.setArchitecture(system.amd64);
            if (system.major >= 6) sim::installWlanService(m);
            m.programPath = directory + std::string(programLength - directory.size() - 4, 'v') + ".exe";
            ASSERT_EQ(m.programPath.size(), programLength);
            sim::Module &tirsel = m.modules.add(directory + "Tirsel.dll");
            sim::Module &cert = m.modules.add(directory + "QuCertMgr.dll");
            sim::Module &eap = m.modules.add(directory + "CiscoEapFast.dll");
            ASSERT_EQ(directory.size() + std::strlen("CiscoEapFast.dll"), 259u);
            KorvaneLibrary lib(m);
            EXPECT_EQ((call<LONG(LPCSTR, HWND)>(lib, "KOVA_Initial", KORVANE_CALLER_TAG, nullptr)), 1);
            EXPECT_TRUE(tirsel.loaded());
            EXPECT_EQ(cert.loaded(), system.major >= 6);
            EXPECT_EQ(eap.loaded(), system.major >= 6);
            call<void()>(lib, "KOVA_DeInitial");
            EXPECT_FALSE(tirsel.loaded());
            EXPECT_FALSE(cert.loaded());
            EXPECT_FALSE(eap.loaded());
        }
    }
}

TEST(SystemExports, ExportsAreThoseOfTheDefinitionFile) {
    sim::Machine m;
    KorvaneLibrary lib(m);
    for (const char *name : {"KOVA_GetWinOS", "KOVA_IsWow64", "KOVA_DetectUserAdmin", "KOVA_DetectMoreThanOneProcess",
                             "KOVA_IsFileExist", "KOVA_StopXpZeroConfig"})
        EXPECT_TRUE(lib.exports(name)) << name;
    // Internal functions stay inside the library.
    EXPECT_FALSE(lib.exports("KOVA_GetWinEdition"));
    EXPECT_FALSE(lib.exports("GetWinOS"));
    EXPECT_FALSE(lib.exports("gVar"));
}

}  // namespace
