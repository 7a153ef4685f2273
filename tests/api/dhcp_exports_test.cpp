// The DHCP server through the exports: Tirsel.dll's answers, the static
// address through the registry service and the wait for it (machine time:
// Sleep costs nothing), the restoration on disable, and a disable or a second
// enable arriving from another thread while an enable waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ap_fixture.h"
#include "netconfig.h"
#include "tirsel.h"

using kvtest::AccessPointTest;
using kvtest::call;
using sim::TirselDll;

namespace {

const char kInstanceIdValue[] = "DHCPNetCfgInstanceID";
constexpr DWORD kSecond = 1000;

// The texts of a request buffer of the registry service.
std::vector<std::string> textArguments(const std::vector<BYTE> &buffer) {
    std::vector<std::string> out;
    size_t at = 2;
    for (int i = 0; i < buffer[1] && at + 4 <= buffer.size(); ++i) {
        DWORD n;
        std::memcpy(&n, &buffer[at], 4);
        out.emplace_back(reinterpret_cast<const char *>(&buffer[at + 4]));
        at += 4 + n;
    }
    return out;
}

// The network-configuration requests (code 8) the registry service
// received, as their five texts.
std::vector<std::vector<std::string>> netConfigRequestsOf(const sim::Machine &m) {
    std::vector<std::vector<std::string>> out;
    for (auto &b : m.registryService.received())
        if (b[0] == 8) out.push_back(textArguments(b));
    return out;
}

// The adapter recorded for the next disable.
std::optional<std::string> recordedId(const sim::Machine &m, const sim::Adapter &a) {
    return m.registry.stringValue(a.classKey(), kInstanceIdValue);
}

// A machine of its own for one table row: XP, the maker's adapter and
// Tirsel.dll. A row arranges it, then start() loads the library, initialises
// it and selects the adapter.
struct RowMachine {
    RowMachine() {
        m.setWindows(5, 1, 2600);
        kvtest::writeSettings(m, "DebugMode=3\r\n");
    }
    ~RowMachine() {
        if (lib) call<void()>(*lib, "KOVA_DeInitial");
    }
    void start() {
        lib = std::make_unique<kvtest::KorvaneLibrary>(m);
        ASSERT_EQ(call<LONG(LPCSTR, HWND)>(*lib, "KOVA_Initial", KORVANE_CALLER_TAG, static_cast<HWND>(nullptr)), 1);
        AdapterRecord r = kvtest::recordOf(adapter);
        ASSERT_EQ(call<LONG(const AdapterRecord *, LONG, LONG)>(*lib, "KOVA_AdapterSelect", &r, 0, 0), 1);
    }
    LONG enable() { return call<LONG()>(*lib, "KOVA_EnableDhcpServer"); }
    LONG disable() { return call<LONG()>(*lib, "KOVA_DisableDhcpServer"); }
    std::vector<std::vector<std::string>> netConfigRequests() const { return netConfigRequestsOf(m); }
    std::optional<std::string> recorded() const { return recordedId(m, adapter); }

    sim::Machine m;
    sim::Adapter &adapter = sim::driver::addMakerAdapter(m);
    TirselDll &tirsel = sim::installTirsel(m);
    std::unique_ptr<kvtest::KorvaneLibrary> lib;
};

// Only a fault makes the other side never arrive: fail instead of hanging.
void waitOrFail(std::future<void> other) {
    if (other.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        ADD_FAILURE() << "the other thread never came";
}

class DhcpServerTest : public AccessPointTest {
protected:
    DhcpServerTest() : companion(sim::installTirsel(machine)) { machine.registryService.install(machine); }

    LONG enable() { return call<LONG()>(*lib, "KOVA_EnableDhcpServer"); }
    LONG disable() { return call<LONG()>(*lib, "KOVA_DisableDhcpServer"); }

    std::vector<std::vector<std::string>> netConfigRequests() const { return netConfigRequestsOf(machine); }
    std::optional<std::string> recorded() const { return recordedId(machine, adapter); }

    // Runs fn once, on another thread, while the program sleeps for the
    // n-th time from now; the sleeping thread waits until it is done.
    void duringSleep(int n, std::function<void()> fn) {
        auto count = std::make_shared<int>(0);
        machine.sleepHooks.push_back([count, n, fn](DWORD) {
            if (++*count != n) return;
            std::thread other(fn);
            other.join();
        });
    }

    TirselDll &companion;
};

TEST_F(DhcpServerTest, WithASharedConnectionOnlyThePlainEnableIsCalled) {
    companion.setLanConnection("Local Area Connection");
    companion.script(TirselDll::kEnable, {0, 0, 5});
    bringUp();
    // The first enable lowered the counter again, so a second one runs too.
    EXPECT_EQ(enable(), 1);
    EXPECT_EQ(enable(), 1);
    EXPECT_EQ(enable(), 0);  // the companion library's failure
    EXPECT_EQ(companion.callsOf(TirselDll::kEnable).size(), 3u);
    EXPECT_TRUE(companion.callsOf(TirselDll::kEnableEx).empty());
    EXPECT_TRUE(netConfigRequests().empty());
    EXPECT_FALSE(recorded());
    EXPECT_TRUE(adapter.dhcpEnabled);
}

TEST_F(DhcpServerTest, CompanionLibraryStartsAtOnce) {
    bringUp();
    EXPECT_EQ(enable(), 1);
    auto calls = companion.callsOf(TirselDll::kEnableEx);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, adapter.netCfgInstanceId);
    EXPECT_EQ(recorded(), adapter.netCfgInstanceId);
    EXPECT_TRUE(netConfigRequests().empty());
    EXPECT_TRUE(companion.serving());
    EXPECT_EQ(enable(), 1);  // not left raised
}

TEST_F(DhcpServerTest, OtherFailuresOfTheCompanionLibraryEndTheEnable) {
    companion.script(TirselDll::kEnableEx, {7, 0});
    bringUp();
    EXPECT_EQ(enable(), 0);
    EXPECT_FALSE(recorded());
    EXPECT_EQ(enable(), 1);
}

// The missing server address comes from Tirsel.ini, or its built-in default;
// the adapter reports it at the fifth poll.
TEST_F(DhcpServerTest, MissingAddressIsSetAndTheSecondRequestFollowsAtTheFifthPoll) {
    struct Row {
        const char *name;
        LONG missing;
        const char *ini;  // null: no Tirsel.ini
        const char *address;
        bool complains;  // the ini text is no address
    };
    const Row rows[] = {
        {"first, no ini", 13, nullptr, "192.168.123.1", false},
        {"second, no ini", 14, nullptr, "172.16.0.1", false},
        {"first from ini", 13, "DHCPServerIP1=10.1.2.3\r\nDHCPServerIP2=10.9.9.9\r\n", "10.1.2.3", false},
        {"second from ini", 14, "DHCPServerIP1=10.1.2.3\r\nDHCPServerIP2=10.9.9.9\r\n", "10.9.9.9", false},
        {"first not an address", 13, "DHCPServerIP1=10.1.2\r\n", "192.168.123.1", true},
        {"second not an address", 14, "DHCPServerIP2=gateway\r\n", "172.16.0.1", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RowMachine r;
        r.m.registryService.install(r.m);
        r.m.registryService.addressDelayMs = 4 * kSecond;
        r.tirsel.script(TirselDll::kEnableEx, {row.missing, 0});
        if (row.ini) r.m.files.write(r.m.programDirectory() + "Tirsel.ini", std::string("[Settings]\r\n") + row.ini);
        r.start();

        EXPECT_EQ(r.enable(), 1);

        auto calls = r.tirsel.callsOf(TirselDll::kEnableEx);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].tick - calls[0].tick, 5 * kSecond);
        EXPECT_EQ(calls[1].argument, r.adapter.netCfgInstanceId);
        EXPECT_FALSE(r.adapter.dhcpEnabled);
        EXPECT_EQ(r.adapter.ipAddress, row.address);
        EXPECT_EQ(r.adapter.subnetMask, "255.255.255.0");
        auto sent = r.netConfigRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0],
                  (std::vector<std::string>{r.adapter.connectionName, row.address, "255.255.255.0", "0.0.0.0", "0"}));
        EXPECT_EQ(r.recorded(), r.adapter.netCfgInstanceId);
        EXPECT_TRUE(r.m.debug.contains("---> 86 sec :: check NetConfig"));
        EXPECT_FALSE(r.m.debug.contains("---> 85 sec :: check NetConfig"));
        EXPECT_EQ(r.m.debug.contains("is no IPv4 address"), row.complains);
        EXPECT_TRUE(r.m.debug.contains(std::string(row.missing == 13 ? "ICS_ERROR_DHCP_IP1_NOT_FOUND"
                                                                     : "ICS_ERROR_DHCP_IP2_NOT_FOUND") +
                                       " = fnTirsel_EnableDhcpServerEx 1st <--- get DHCPServerIP = "));
    }
}

// The record is what lets a later disable put the adapter back on DHCP: an
// enable that cannot write it changes nothing and fails, whether the server
// started at once or the adapter lacked its address.
TEST(DhcpRecord, AnEnableThatCannotRecordTheAdapterUndoesItselfAndFails) {
    const struct {
        const char *name;
        LONG firstAnswer;
    } rows[] = {{"started at once", 0}, {"address missing", 13}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RowMachine r;
        r.m.registryService.install(r.m);
        r.tirsel.script(TirselDll::kEnableEx, {row.firstAnswer, 0});
        r.start();
        const sim::Adapter before = r.adapter;
        r.m.registry.writesSeen = 0;
        r.m.registry.failWriteAt = 1;  // the record is the enable's first registry write

        EXPECT_EQ(r.enable(), 0);
        EXPECT_EQ(r.m.registry.writesSeen, 1u);
        EXPECT_FALSE(r.recorded().has_value());
        EXPECT_EQ(r.adapter.dhcpEnabled, before.dhcpEnabled);
        EXPECT_EQ(r.adapter.ipAddress, before.ipAddress);
        EXPECT_EQ(r.adapter.subnetMask, before.subnetMask);
        EXPECT_TRUE(r.netConfigRequests().empty()) << "the address was never asked for";
        EXPECT_EQ(r.tirsel.callsOf(TirselDll::kDisable).size(), row.firstAnswer == 0 ? 1u : 0u)
            << "a started server is stopped again";

        // The enable is over: the next one runs the whole flow.
        r.tirsel.script(TirselDll::kEnableEx, {0});
        EXPECT_EQ(r.enable(), 1);
        EXPECT_EQ(r.recorded(), r.adapter.netCfgInstanceId);
    }
}

TEST_F(DhcpServerTest, WithoutTheAddressTheWaitEndsAtNinetySecondsAndTheSecondAnswerDecides) {
    struct Row {
        const char *name;
        bool serviceRuns;
        LONG second;
        LONG expected;
    };
    const Row rows[] = {
        {"service absent, second request succeeds", false, 0, 1},
        {"address never arrives, second request fails", true, 13, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RowMachine r;
        if (row.serviceRuns) r.m.registryService.install(r.m);
        r.m.registryService.addressDelayMs = 1000 * kSecond;
        r.tirsel.script(TirselDll::kEnableEx, {13, row.second});
        r.start();
        const DWORD start = r.m.tickCount;

        EXPECT_EQ(r.enable(), row.expected);

        EXPECT_EQ(r.m.tickCount - start, 90 * kSecond);
        EXPECT_EQ(r.tirsel.callsOf(TirselDll::kEnableEx).size(), 2u);
        // A failed second request puts the adapter back on DHCP.
        std::vector<std::string> dhcpFlags;
        for (auto &request : r.netConfigRequests())
            dhcpFlags.push_back(request[4]);
        const std::vector<std::string> expectedFlags =
            row.serviceRuns ? std::vector<std::string>{"0", "1"} : std::vector<std::string>{};
        EXPECT_EQ(dhcpFlags, expectedFlags);
        EXPECT_TRUE(r.adapter.dhcpEnabled);
        EXPECT_EQ(r.adapter.ipAddress, "192.168.1.100");
    }
}

TEST_F(DhcpServerTest, DisablePutsTheAdapterBackOnDhcp) {
    companion.script(TirselDll::kEnableEx, {13, 0});
    bringUp();
    ASSERT_EQ(enable(), 1);
    ASSERT_EQ(adapter.ipAddress, "192.168.123.1");

    EXPECT_EQ(disable(), 1);
    auto sent = netConfigRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], adapter.connectionName);
    EXPECT_EQ(sent[1][4], "1");
    EXPECT_TRUE(adapter.dhcpEnabled);
    EXPECT_EQ(adapter.ipAddress, "192.168.1.100");  // the lease it had
    EXPECT_EQ(machine.registry.dwordValue(sim::tcpipInterfaceKey(adapter), "EnableDHCP"), 1u);
    EXPECT_EQ(recorded(), "");
    EXPECT_EQ(companion.callsOf(TirselDll::kDisable).size(), 1u);
    EXPECT_FALSE(companion.serving());

    // Nothing recorded any more: the server is still stopped, but nothing
    // was restored.
    EXPECT_EQ(disable(), 0);
    EXPECT_EQ(companion.callsOf(TirselDll::kDisable).size(), 2u);
    EXPECT_EQ(netConfigRequests().size(), 2u);
}

TEST_F(DhcpServerTest, DisableFromAnotherThreadCancelsTheWaitingEnable) {
    companion.script(TirselDll::kEnableEx, {13, 0});
    machine.registryService.addressDelayMs = 1000 * kSecond;  // never in time
    bringUp();
    LONG disabled = -1;
    auto *disableFn = lib->fn<LONG()>("KOVA_DisableDhcpServer");
    duringSleep(3, [&] { disabled = disableFn(); });
    const DWORD start = machine.tickCount;

    EXPECT_EQ(enable(), 0);

    EXPECT_EQ(disabled, 1);
    EXPECT_EQ(machine.tickCount - start, 3 * kSecond);  // noticed at the next poll
    EXPECT_EQ(companion.callsOf(TirselDll::kEnableEx).size(), 1u);
    EXPECT_TRUE(machine.debug.contains("Don't call fnTirsel_EnableDhcpServerEx 2nd"));
    EXPECT_TRUE(adapter.dhcpEnabled);
    EXPECT_EQ(netConfigRequests().back()[4], "1");
    EXPECT_EQ(recorded(), "");
    // The counter is back at 0: the next enable runs.
    EXPECT_EQ(enable(), 1);
}

// The disable is followed at once by a new enable that starts its own wait:
// the first enable still gives up.
TEST_F(DhcpServerTest, DisableWinsEvenWhenANewEnableFollowsItDuringTheWait) {
    companion.script(TirselDll::kEnableEx, {13, 13, 0});
    machine.registryService.addressDelayMs = 1000 * kSecond;
    bringUp();
    auto *disableFn = lib->fn<LONG()>("KOVA_DisableDhcpServer");
    auto *enableFn = lib->fn<LONG()>("KOVA_EnableDhcpServer");
    const auto firstThread = std::this_thread::get_id();
    std::promise<void> newEnableWaits, firstDone;
    std::thread other;
    LONG newEnable = -1;
    int firstSleeps = 0;
    bool otherHeld = false;
    machine.sleepHooks.push_back([&](DWORD) {
        if (std::this_thread::get_id() == firstThread) {
            if (++firstSleeps != 2) return;
            other = std::thread([&] {
                disableFn();
                newEnable = enableFn();
            });
            waitOrFail(newEnableWaits.get_future());
        } else if (!otherHeld) {
            // The new enable is inside its wait: hold it there until the
            // first one has decided.
            otherHeld = true;
            newEnableWaits.set_value();
            waitOrFail(firstDone.get_future());
        }
    });

    EXPECT_EQ(enable(), 0);
    firstDone.set_value();
    other.join();

    EXPECT_EQ(newEnable, 1);
    auto calls = companion.callsOf(TirselDll::kEnableEx);
    ASSERT_EQ(calls.size(), 3u);  // the first enable's one, the new enable's two
    EXPECT_TRUE(machine.debug.contains("Don't call fnTirsel_EnableDhcpServerEx 2nd"));
    machine.sleepHooks.pop_back();
}

TEST_F(DhcpServerTest, SecondEnableWhileOneWaitsIsRefusedAndLeavesTheWaitAlone) {
    companion.script(TirselDll::kEnableEx, {13, 0});
    machine.registryService.addressDelayMs = 4 * kSecond;
    bringUp();
    LONG second = -1;
    auto *enableFn = lib->fn<LONG()>("KOVA_EnableDhcpServer");
    duringSleep(2, [&] { second = enableFn(); });

    EXPECT_EQ(enable(), 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(companion.callsOf(TirselDll::kEnableEx).size(), 2u);
    EXPECT_EQ(enable(), 1);  // and the counter was not left raised
}

TEST_F(DhcpServerTest, RegistryServiceNotReadyKeepsTheRecord) {
    struct Row {
        const char *name;
        std::function<void(sim::Machine &)> makeUnready;
    };
    const Row rows[] = {
        {"not ready", [](sim::Machine &m) { m.registryService.readyState = 0; }},
        {"stopped", [](sim::Machine &m) { m.service(sim::RegistryService::kServiceName)->state = SERVICE_STOPPED; }},
    };
    companion.script(TirselDll::kEnableEx, {13, 0});
    bringUp();
    ASSERT_EQ(enable(), 1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.makeUnready(machine);
        const size_t before = netConfigRequests().size();
        EXPECT_EQ(disable(), 0);
        EXPECT_EQ(recorded(), adapter.netCfgInstanceId);
        EXPECT_EQ(netConfigRequests().size(), before);
        EXPECT_FALSE(adapter.dhcpEnabled);
        machine.registryService.readyState = 1;
        machine.service(sim::RegistryService::kServiceName)->state = SERVICE_RUNNING;
    }
    EXPECT_EQ(companion.callsOf(TirselDll::kDisable).size(), 2u);
    // Once the service is back, the next disable restores the address.
    EXPECT_EQ(disable(), 1);
    EXPECT_TRUE(adapter.dhcpEnabled);
    EXPECT_EQ(recorded(), "");
}

TEST_F(DhcpServerTest, RecordThatIsNoAdapterIdentifierIsNotUsed) {
    const char *records[] = {
        "..\\..\\..\\Services\\Tcpip",
        "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F}",    // one digit short
        "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}x",  // trailing text
        "{6A1B3C2D-4E5F-4071-8293_A4B5C6D7E8F9}",   // no dash
        "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8FG}",   // not hexadecimal
    };
    bringUp();
    for (const char *text : records) {
        SCOPED_TRACE(text);
        machine.registry.setString(driverKey(), kInstanceIdValue, text);
        // A connection key that the text would reach.
        machine.registry.setString(std::string(sim::kNetworkConnectionsKey) + "\\" + text + "\\Connection", "Name",
                                   adapter.connectionName);
        EXPECT_EQ(disable(), 0);
        EXPECT_TRUE(netConfigRequests().empty());
        EXPECT_EQ(recorded(), text);
    }
    EXPECT_EQ(companion.callsOf(TirselDll::kDisable).size(), std::size(records));
}

TEST_F(DhcpServerTest, MissingExports) {
    struct Row {
        const char *name;
        const char *removed;
        bool sharing;
        bool refusedUntilDisable;  // the enable leaves the counter raised
    };
    const Row rows[] = {
        {"no Ex export", TirselDll::kEnableEx, false, true},
        {"no plain export", TirselDll::kEnable, true, true},
        {"no disable export", TirselDll::kDisable, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RowMachine r;
        r.m.registryService.install(r.m);
        r.tirsel.removeExport(row.removed);
        if (row.sharing) r.tirsel.setLanConnection("Local Area Connection");
        r.start();

        EXPECT_EQ(r.enable(), row.refusedUntilDisable ? 0 : 1);
        if (row.refusedUntilDisable) {
            const size_t calls = r.tirsel.calls().size();
            EXPECT_EQ(r.enable(), 0);  // refused without a call
            EXPECT_EQ(r.tirsel.calls().size(), calls);
        }
        // Without its disable export the server cannot be stopped: 0, even
        // when the record was used.
        EXPECT_EQ(r.disable(), 0);
        EXPECT_EQ(r.recorded(), row.refusedUntilDisable ? std::nullopt : std::optional<std::string>(""));
    }
}

TEST_F(DhcpServerTest, GuardsAndNoCompanionLibrary) {
    load();
    EXPECT_EQ(enable(), 0);  // not initialised
    EXPECT_EQ(disable(), 0);
    machine.modules.find(machine.programDirectory() + "Tirsel.dll")->path = "C:\\Elsewhere\\Tirsel.dll";
    EXPECT_EQ(initial(), -107);
    ASSERT_EQ(select(kvtest::recordOf(adapter)), 1);
    EXPECT_EQ(enable(), 0);
    EXPECT_EQ(disable(), 0);
    EXPECT_TRUE(companion.calls().empty());
}

TEST_F(DhcpServerTest, SharedConnectionNameIsReadFromTheCompanionLibrarysKey) {
    struct Row {
        const char *name;
        bool amd64;
        const char *lan;  // null: no value
        LONG expected;
    };
    const Row rows[] = {
        {"32-bit machine", false, "Local Area Connection", 1},
        {"64-bit machine, 32-bit view", true, "LAN 2", 1},
        {"no value", false, nullptr, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        m.setArchitecture(row.amd64);
        TirselDll &t = sim::installTirsel(m);
        if (row.lan) t.setLanConnection(row.lan);
        kvtest::KorvaneLibrary l(m);
        char out[256];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(call<LONG(LPSTR)>(l, "KOVA_QuGetRegValue", out), row.expected);
        if (row.lan) EXPECT_STREQ(out, row.lan);
        EXPECT_EQ(call<LONG(LPSTR)>(l, "KOVA_QuGetRegValue", static_cast<LPSTR>(nullptr)), 0);
    }
}

}  // namespace
