// The hosted network's status query, its stop with the forced stop on a
// worker thread, the two Marvolt.exe launchers, and the framework's thread
// starter they run on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "nativewifi/hosted_network.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace kvtest {
namespace {

const char kSharedAccessKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters";
const char kMarvoltPath[] = "C:\\Program Files\\Quenta\\Marvolt.exe";

// A command line split into arguments as CommandLineToArgvW and the C
// runtime split it: the program name up to its closing quote, then 2n
// backslashes before a quote give n and the quote opens or closes a quoted
// part, 2n+1 give n and a literal quote, other backslashes stay as they
// are, and blanks outside quotes separate arguments.
std::vector<std::string> splitCommandLine(const std::string &line) {
    std::vector<std::string> out;
    size_t i = 0;
    std::string program;
    if (i < line.size() && line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i) program += line[i];
        if (i < line.size()) ++i;
    } else {
        for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) program += line[i];
    }
    out.push_back(program);
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return out;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) arg += '"';
                else quoted = !quoted;
                ++i;
            } else {
                arg.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        out.push_back(arg);
    }
}

class HostedNetworkWorkersTest : public NativeWiFiTest {
protected:
    void SetUp() override {
        NativeWiFiTest::SetUp();
        wlanApi = LoadWlanApi();
        DWORD version = 0;
        ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &client), 0u);
        hosted = std::make_unique<CNativeWiFiHostedNetwork>(nullptr, &client, nullptr, wlanApi, gVar.pRegistryClient);
    }
    void TearDown() override {
        hosted.reset();
        if (client) WlanCloseHandle(client, nullptr);
        NativeWiFiTest::TearDown();
    }
    void placeMarvolt() { machine.files.write(kMarvoltPath, "MZ"); }

    HANDLE client = nullptr;
    std::unique_ptr<CNativeWiFiHostedNetwork> hosted;
};

TEST_F(HostedNetworkWorkersTest, StopRestoresTheStandaloneAddressThenForceStops) {
    wlan->hosted.state = wlan_hosted_network_active;
    EXPECT_EQ(hosted->StopUsing(), 1);
    hosted->WaitForWorkers();

    EXPECT_EQ(machine.registry.stringValue(kSharedAccessKey, "StandaloneDhcpAddress").value_or("?"), "192.168.173.1");
    auto stops = wlan->callsOf("WlanHostedNetworkForceStop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].result, 0u);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_idle);
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkStopUsing").empty());

    // A second stop waits for nothing it cannot have: the first thread has
    // ended, and its successor stops the idle network again.
    EXPECT_EQ(hosted->StopUsing(), 1);
    hosted->WaitForWorkers();
    EXPECT_EQ(wlan->callsOf("WlanHostedNetworkForceStop").size(), 2u);
}

TEST_F(HostedNetworkWorkersTest, LaunchersStartMarvoltFromTheProgramDirectoryMinimised) {
    placeMarvolt();
    ASSERT_TRUE(hosted->StartIcsWanSelection("Local Area Connection 2"));
    hosted->WaitForWorkers();
    ASSERT_TRUE(hosted->StartIcsDown());
    hosted->WaitForWorkers();

    ASSERT_EQ(machine.programsStarted.size(), 2u);
    EXPECT_EQ(machine.programsStarted[0].first,
              "\"C:\\Program Files\\Quenta\\Marvolt.exe\" \"Local Area Connection 2\"");
    EXPECT_EQ(machine.programsStarted[0].second, static_cast<UINT>(SW_MINIMIZE));
    EXPECT_EQ(machine.programsStarted[1].first, "\"C:\\Program Files\\Quenta\\Marvolt.exe\" ICS_DOWN");
    EXPECT_EQ(machine.programsStarted[1].second, static_cast<UINT>(SW_MINIMIZE));
}

TEST_F(HostedNetworkWorkersTest, ConnectionNamesThatCouldBreakTheArgumentAreRefused) {
    placeMarvolt();
    struct Row {
        const char *label;
        std::string name;
    };
    const std::vector<Row> rows = {
        {"empty", ""},
        {"double quote", "LAN\" /evil \"x"},
        {"line break", "LAN\r\nICS_DOWN"},
        {"tab", "LAN\t2"},
        {"delete", "LAN\x7f"},
        {"64 bytes", std::string(64, 'n')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        machine.debug.clear();
        EXPECT_FALSE(hosted->StartIcsWanSelection(row.name.c_str()));
        EXPECT_TRUE(machine.debug.contains("connection name refused"));
    }
    EXPECT_FALSE(hosted->StartIcsWanSelection(nullptr));
    hosted->WaitForWorkers();
    EXPECT_TRUE(machine.programsStarted.empty());

    // The longest name that fits the buffer, with its terminator, still goes.
    std::string longest(63, 'n');
    ASSERT_TRUE(hosted->StartIcsWanSelection(longest.c_str()));
    hosted->WaitForWorkers();
    ASSERT_EQ(machine.programsStarted.size(), 1u);
    EXPECT_EQ(machine.programsStarted[0].first, "\"C:\\Program Files\\Quenta\\Marvolt.exe\" \"" + longest + "\"");
}

TEST_F(HostedNetworkWorkersTest, EveryAcceptedNameReachesMarvoltAsOneExactArgument) {
    placeMarvolt();
    const std::vector<std::string> names = {
        "LAN\\",                      // a backslash before the closing quote
        "LAN\\\\",                  // two of them
        "\\\\server\\share\\",  // backslashes inside and at the end
        "a\\b c",                   // a backslash not before a quote stays single
        "Local Area Connection 2",  // blanks inside
        " lead and trail ",         // blanks at the ends
        "ICS_DOWN",                 // the other launcher's word is just a name here
    };
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        machine.programsStarted.clear();
        ASSERT_TRUE(hosted->StartIcsWanSelection(name.c_str()));
        hosted->WaitForWorkers();
        ASSERT_EQ(machine.programsStarted.size(), 1u);
        EXPECT_EQ(splitCommandLine(machine.programsStarted[0].first),
                  (std::vector<std::string>{kMarvoltPath, name}));
    }
    // A name the rules could not carry whole is refused, not mangled.
    for (const std::string name : {"LAN\\\" /x", "tab\there", "quote\"", "line\nbreak"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(hosted->StartIcsWanSelection(name.c_str()));
    }
}

TEST_F(HostedNetworkWorkersTest, MissingMarvoltIsLoggedWithWinExecsError) {
    EXPECT_TRUE(hosted->StartIcsDown());
    EXPECT_TRUE(hosted->StartIcsWanSelection("LAN"));
    hosted->WaitForWorkers();
    EXPECT_TRUE(machine.programsStarted.empty());
    auto lines = machine.debug.lines();
    size_t logged = 0;
    for (const auto &line : lines)
        if (line == "[Korvane] C:\\Program Files\\Quenta\\Marvolt.exe not started (2)\n") ++logged;
    EXPECT_EQ(logged, 2u);
}

TEST_F(HostedNetworkWorkersTest, StatusOfAnActiveNetworkWithPeers) {
    wlan->hosted.state = wlan_hosted_network_active;
    wlan->hosted.ipDevice = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    wlan->hosted.peers = {{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, true}, {{0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb}, false}};
    HostedNetworkStatus status;
    std::memset(&status, 0xCC, sizeof(status));
    ASSERT_EQ(hosted->QueryStatus(&status), 0u);

    EXPECT_EQ(status.bActive, 1);
    EXPECT_EQ(std::memcmp(&status.IPDeviceID, &wlan->hosted.ipDevice, sizeof(GUID)), 0);
    EXPECT_EQ(std::memcmp(status.BSSID, wlan->hosted.bssid, 6), 0);
    EXPECT_EQ(status.Reserved[0] | status.Reserved[1], 0);
    EXPECT_EQ(status.dwPhyType, static_cast<DWORD>(dot11_phy_type_erp));
    EXPECT_EQ(status.ulChannelFrequency, 2437000u);
    ASSERT_EQ(status.dwNumberOfPeers, 2u);
    EXPECT_EQ(status.Peers[0].PeerMacAddress[5], 0x55);
    EXPECT_EQ(status.Peers[0].bAuthenticated, 1);
    EXPECT_EQ(status.Peers[1].PeerMacAddress[0], 0x66);
    EXPECT_EQ(status.Peers[1].bAuthenticated, 0);
    EXPECT_EQ(status.Peers[2].PeerMacAddress[0], 0) << "entries past the peers stay zero";
}

TEST_F(HostedNetworkWorkersTest, StatusKeepsAtMostFiftyPeersAndZeroesOnFailure) {
    wlan->hosted.state = wlan_hosted_network_active;
    for (BYTE i = 0; i < 60; ++i) wlan->hosted.peers.push_back({{0x02, 0, 0, 0, 0, i}, true});
    HostedNetworkStatus status;
    ASSERT_EQ(hosted->QueryStatus(&status), 0u);
    EXPECT_EQ(status.dwNumberOfPeers, 50u) << "the count names only the entries filled";
    EXPECT_EQ(status.Peers[49].PeerMacAddress[5], 49);

    wlan->fail("WlanHostedNetworkQueryStatus", ERROR_SERVICE_NOT_ACTIVE);
    std::memset(&status, 0xCC, sizeof(status));
    EXPECT_EQ(hosted->QueryStatus(&status), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    HostedNetworkStatus zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&status, &zero, sizeof(zero)), 0);
    EXPECT_EQ(hosted->QueryStatus(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HostedNetworkWorkersTest, WithoutTheWlanModuleNothingIsCalled) {
    CNativeWiFiHostedNetwork bare(nullptr, &client, nullptr, nullptr, gVar.pRegistryClient);
    HostedNetworkStatus status;
    EXPECT_EQ(bare.QueryStatus(&status), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    wlan->hosted.state = wlan_hosted_network_active;
    EXPECT_EQ(bare.StopUsing(), 1) << "the thread starts and ends at once without a force-stop function";
    bare.WaitForWorkers();
    EXPECT_TRUE(wlan->callsOf("WlanHostedNetworkForceStop").empty());
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_active);
}

// The force-stop worker runs with the handle the manager held when the stop
// was asked, and the manager does not go, nor close that handle, before the
// worker is done (AddressSanitizer sees a worker that reads a freed
// manager).
using HostedNetworkLifetimeTest = NativeWiFiTest;

TEST_F(HostedNetworkLifetimeTest, AStopAskedJustBeforeTheManagerGoesStillCompletes) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        bind();
        wlan->hosted.state = wlan_hosted_network_active;
        ASSERT_NE(mgr->HostedNetwork(), nullptr);
        EXPECT_EQ(mgr->HostedNetwork()->StopUsing(), 1);
        mgr.reset();
        auto stops = wlan->callsOf("WlanHostedNetworkForceStop");
        ASSERT_EQ(stops.size(), static_cast<size_t>(round + 1));
        EXPECT_EQ(stops.back().result, 0u) << "the handle was still open";
        EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_idle);
        EXPECT_EQ(wlan->openHandles(), 0u);
    }
}

// ---------------------------------------------------------------- AfxBeginThread

std::atomic<int> g_ran{0};

UINT __cdecl CountAndReturn(LPVOID parameter) {
    g_ran += *static_cast<int *>(parameter);
    return 7;
}

TEST_F(HostedNetworkWorkersTest, AfxBeginThreadRunsItsProcedureOnAnotherThread) {
    g_ran = 0;
    size_t handlesBefore = machine.handles.openCount();
    int step = 5;
    CWinThread *thread = AfxBeginThread(CountAndReturn, &step);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(thread->m_hThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(g_ran.load(), 5);
    delete thread;
    EXPECT_EQ(machine.handles.openCount(), handlesBefore) << "the thread object closes its handle";
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace kvtest
