// Machine files: a description of a simulated PC, and clear faults.
#include <gtest/gtest.h>

#include <fstream>

#include "machine.h"

namespace {

std::string writeTemp(const std::string &content) {
    static int n = 0;
    auto path = std::filesystem::temp_directory_path() / ("kvmachine-test-" + std::to_string(getpid()) + "-" +
                                                          std::to_string(n++) + ".ini");
    std::ofstream(path) << content;
    return path.string();
}

TEST(MachineFile, DescribesThePc) {
    std::string path = writeTemp(
        "; an XP laptop\n"
        "[System]\n"
        "Version=5.1.2600\n"
        "ProductType=1\n"
        "SuiteMask=0x0300\n"
        "Architecture=amd64\n"
        "[User]\n"
        "Rights=limited-administrator\n"
        "[Program]\n"
        "Path=C:\\Tools\\Velmar.exe\n"
        "[Processes]\n"
        "Run=Velmar.exe, Velmar.exe\n"
        "[Services]\n"
        "WZCSVC=stop-pending\n"
        "[Registry HKLM\\SOFTWARE\\Quenta\\Radio]\n"
        "Radio=dword:1\n"
        "Name=sz:ap one\n"
        "Blob=hex:01 ff 20\n"
        "[File C:\\Tools\\Korvane.ini]\n"
        "|[Settings]\n"
        "|DebugMode=3\n");
    std::string error;
    auto m = sim::loadMachineFile(path, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->os.major, 5u);
    EXPECT_EQ(m->os.minor, 1u);
    EXPECT_EQ(m->os.build, 2600u);
    EXPECT_EQ(m->os.suiteMask, 0x0300);
    EXPECT_EQ(m->os.productType, VER_NT_WORKSTATION);
    EXPECT_TRUE(m->os.amd64);
    EXPECT_TRUE(m->os.wow64);
    EXPECT_TRUE(m->user.inAdministrators());
    EXPECT_FALSE(m->user.elevated);
    EXPECT_EQ(m->programDirectory(), "C:\\Tools\\");
    EXPECT_EQ(std::count_if(m->processes.begin(), m->processes.end(),
                            [](const sim::Process &p) { return p.exeFile == "Velmar.exe"; }),
              2);
    ASSERT_NE(m->service("wzcsvc"), nullptr);
    EXPECT_EQ(m->service("WZCSVC")->state, static_cast<DWORD>(SERVICE_STOP_PENDING));
    EXPECT_EQ(m->registry.dwordValue("HKLM\\SOFTWARE\\Quenta\\Radio", "Radio"), 1u);
    EXPECT_EQ(m->registry.stringValue("HKLM\\SOFTWARE\\Quenta\\Radio", "name"), "ap one");
    EXPECT_EQ(m->registry.value("HKLM\\SOFTWARE\\Quenta\\Radio", "Blob")->data, (std::vector<BYTE>{1, 0xff, 0x20}));
    EXPECT_EQ(m->files.read("C:\\Tools\\Korvane.ini"), "[Settings]\r\nDebugMode=3\r\n");
    EXPECT_EQ(m->registry.stringValue("HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                      "PROCESSOR_ARCHITECTURE"),
              "AMD64");
}

TEST(MachineFile, FaultsNameTheLine) {
    const struct {
        const char *content;
        const char *message;
    } rows[] = {
        {"[System]\nVersion=six\n", "line 2: 'Version'"},
        {"[System]\nColour=blue\n", "line 2: unknown key 'Colour'"},
        {"Version=6.1\n", "line 1: a line before the first section"},
        {"[Systems]\n", "line 1: unknown section [Systems]"},
        {"[System]\n\n[User]\nRights=root\n", "line 4: 'Rights'"},
        {"[Services]\nWZCSVC=dancing\n", "line 2: service state 'dancing'"},
        {"[Registry HKXX\\Soft]\n", "line 1: 'HKXX\\Soft' does not start with a registry root"},
        {"[Registry HKLM\\Soft]\nv=qword:1\n", "line 2: unknown registry type 'qword'"},
        {"[File ..\\..\\etc\\passwd]\n", "line 1: '..\\..\\etc\\passwd' is not a drive path"},
        {"[File C:\\..\\..\\x]\n", "line 1: 'C:\\..\\..\\x' is not a drive path"},
        {"[File C:\\a.ini]\nDebugMode=1\n", "line 2: lines of a [File] section start with '|'"},
        {"[System\n", "line 1: section header without ']'"},
        {"[System]\nVersion\n", "line 2: expected key=value"},
        // The WLAN service names interfaces by GUID, wherever it is switched on.
        {"[Components]\nWlanService=1\n[Adapter]\nFriendlyName=Wi-Fi\nNetCfgInstanceId=eth0\n",
         "line 5: 'NetCfgInstanceId' is a GUID"},
        {"[Adapter 1]\nNetCfgInstanceId={12345678-1234-1234-1234-1234567890AB}\n[Adapter 2]\n"
         "NetCfgInstanceId={12345678-1234-1234-1234-1234567890A}\nDriverInstance=0012\n[Components]\nWlanService=1\n",
         "line 4: 'NetCfgInstanceId' is a GUID"},
        {"[File C:\\]\n|x\n", "line 1: 'C:\\' names a folder"},
        {"[File C:\\Windows\\]\n", "line 1: 'C:\\Windows\\' names a folder"},
        {"[File C:\\a.ini]\n|x\n[File C:\\a.ini\\b.ini]\n", "line 3: "},
        {"[User]\nGroups=S-1Fails=0\n", "line 2: 'S-1Fails=0' is not a SID"},
        {"[User]\nGroups=S-1-5-32-, S-1-1-0\n", "line 2: 'S-1-5-32-' is not a SID"},
        // Values out of their field's range, or with text after them.
        {"[System]\nProductType=257\n", "line 2: 'ProductType' is 1 to 3, not '257'"},
        {"[System]\nProductType=0\n", "line 2: 'ProductType' is 1 to 3"},
        {"[System]\nSuiteMask=0x10000\n", "line 2: 'SuiteMask' is 0 to 65535, not '0x10000'"},
        {"[System]\nPlatformId=-1\n", "line 2: 'PlatformId' is 0 to 2, not '-1'"},
        {"[System]\nWow64=2\n", "line 2: 'Wow64' is 0 to 1"},
        {"[System]\nProductInfo=0x100000000\n", "line 2: 'ProductInfo' is 0 to 4294967295"},
        {"[System]\nServerR2=1x\n", "line 2: 'ServerR2' needs a number, not '1x'"},
        {"[System]\nVersion=5.1.2600junk\n", "line 2: 'Version' is major.minor[.build], not '5.1.2600junk'"},
        {"[System]\nVersion=5.1.2600 Service Pack 3\n", "line 2: 'Version' is major.minor[.build]"},
        {"[System]\nVersion=6.1.7601.5\n", "line 2: 'Version' is major.minor[.build]"},
        {"[System]\nVersion=6..1\n", "line 2: 'Version' is major.minor[.build]"},
        {"[System]\nVersion=6.4294967296\n", "line 2: 'Version' is major.minor[.build]"},
        {"[System]\nServicePack=3.x\n", "line 2: 'ServicePack' is major[.minor]"},
        {"[System]\nServicePack=65536\n", "line 2: 'ServicePack' is major[.minor]"},
        {"[Registry HKLM\\Soft]\nv=dword:-1\n", "line 2: 'v' is 0 to 4294967295"},
        {"[Components]\nTirselServerAddress=+1.2.3.4\n", "line 2: 'TirselServerAddress' needs"},
        // Two adapters never share a driver key or a device path.
        {"[Adapter 1]\nDriverInstance=0007\nNetCfgInstanceId={11111111-2222-3333-4444-555555555555}\n"
         "[Adapter 2]\nNetCfgInstanceId={11111111-2222-3333-4444-555555555555}\nDriverInstance=0007\n",
         "line 6: another [Adapter] has the driver key '0007'"},
        {"[Adapter 1]\nDriverInstance=0011\n[Adapter 2]\nDriverInstance=0012\n",
         "line 3: another [Adapter] has the device path"},
        {"[Adapter]\n[Adapter]\n[System]\n", "line 2: another [Adapter] has the driver key"},
        {"[Adapter 1]\nDriverInstance=0011\nNetCfgInstanceId={A}\n[Adapter 2]\nDriverInstance=0012\n"
         "NetCfgInstanceId={a}\n",
         "line 6: another [Adapter] has the device path of '{a}'"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.content);
        std::string path = writeTemp(row.content);
        std::string error;
        EXPECT_FALSE(sim::loadMachineFile(path, error));
        EXPECT_NE(error.find(path + " " + row.message), std::string::npos) << error;
    }
}

TEST(MachineFile, ShippedExamplesLoad) {
    int count = 0;
    for (auto &entry : std::filesystem::directory_iterator(std::string(KORVANE_SOURCE_DIR) + "/tools/machines")) {
        if (entry.path().extension() != ".ini") continue;
        SCOPED_TRACE(entry.path().string());
        std::string error;
        auto m = sim::loadMachineFile(entry.path().string(), error);
        EXPECT_TRUE(m) << error;
        if (m) EXPECT_GE(m->adapters.size(), 1u);
        ++count;
    }
    EXPECT_GT(count, 0);
}

TEST(MachineFile, CommentsAtTheEndOfALine) {
    std::string path = writeTemp("[System]   ; the version\nVersion=5.1.2600 ; XP\nCSDVersion=Service Pack 3;kept\n");
    std::string error;
    auto m = sim::loadMachineFile(path, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->os.minor, 1u);
    EXPECT_EQ(m->os.csdVersion, "Service Pack 3;kept");
}

TEST(MachineFile, MissingFile) {
    std::string error;
    EXPECT_FALSE(sim::loadMachineFile("/nonexistent/machine.ini", error));
    EXPECT_NE(error.find("cannot read machine file /nonexistent/machine.ini"), std::string::npos);
}

TEST(MachineFiles, PathsStayInsideTheRoot) {
    sim::Machine m;
    std::filesystem::path p;
    EXPECT_TRUE(m.files.map("C:\\a\\..\\b.txt", p));
    EXPECT_EQ(p, m.files.root() / "C" / "b.txt");
    EXPECT_FALSE(m.files.map("C:\\..\\outside", p));
    EXPECT_FALSE(m.files.map("\\\\server\\share\\x", p));
    EXPECT_FALSE(m.files.map("relative\\x", p));
    m.files.write("C:\\Dir\\File.TXT", "x");
    EXPECT_TRUE(m.files.exists("c:\\dir\\file.txt"));
}

}  // namespace
