// A whole caller's machine for one run of a table, built inside a child
// process: the run may crash, hang on a fault or trip the sanitizers, and
// only that row fails. The parent builds nothing; each child makes its own
// machine of one generation (XP or Windows 7), loads the library, brings the
// access point up as the utility does, runs its case and reports a message
// through a pipe ("" when the case held).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ap_fixture.h"
#include "api/exports_ap.h"
#include "driver/replacement_driver.h"
#include "korvane_library.h"
#include "machine.h"
#include "platform/adapter_record.h"
#include "tirsel.h"
#include "wlan_service.h"

namespace kvtest {

enum class Generation { Xp, Seven };
inline const char *nameOf(Generation g) { return g == Generation::Xp ? "XP" : "Windows 7"; }

// An export of the loaded library with the signature of its declaration.
#define KV_EXPORT(lib, name) (*(lib).fn<decltype(name)>(#name))

struct RigOptions {
    // The maker's registry service is installed.
    bool registryService = false;
    // The user is a standard user whose settings let the library's writes
    // go through the registry service (otherwise an administrator).
    bool standardUser = false;
};

class Rig {
public:
    explicit Rig(Generation g, RigOptions options = {})
        : generation(g), adapter(sim::driver::addMakerAdapter(machine)), driver(sim::driver::driverOf(adapter)) {
        std::string settings = "DebugMode=3\r\n";
        if (g == Generation::Xp) {
            machine.setWindows(5, 1, 2600);
        } else {
            machine.setWindows(6, 1, 7601);
            machine.files.write(machine.programDirectory() + "HWID.ini",
                                "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
            sim::installWlanService(machine);
        }
        if (options.registryService) machine.registryService.install(machine);
        if (options.standardUser) {
            machine.setStandardUser();
            settings += "AllowStandardUserSetAdvance=1\r\nAllowStandardUserSetProfile=1\r\n";
        }
        writeSettings(machine, settings);
        sim::installTirsel(machine);
        // The station settings the driver's installation wrote, and the
        // defaults file the utility ships beside itself.
        const std::string key = adapter.classKey();
        for (auto [name, text] : {std::pair{"WirelessMode", "9"}, {"AllowBW40Capability", "1"}, {"CountryRegion", "0"},
                                  {"CountryRegionABand", "7"}, {"OpMode", "0"}, {"Channel", "6"}, {"SSID", "Home"}})
            machine.registry.setString(key, name, text, false);
        machine.registry.setDword(key, "CountryWirelessMode", 0x00001110);
        machine.registry.setDword(key, "TransmitSetting", 0x00000805);
        machine.registry.setString(key + "\\NDI\\params\\Radio", "ParamDesc", "Radio", false);
        machine.registry.setString(key + "\\NDI\\params\\Radio\\enum", "0", "Off", false);
        auto section = [](const char *name, const char *value, const char *type = "REG_SZ") {
            return std::string("[") + name + "]\r\nRegName=" + name + "\r\nRegType=" + type + "\r\nRegValue=" + value +
                   "\r\n";
        };
        machine.files.write(machine.programDirectory() + "APDefault.ini",
                            section("SSID", "SoftAP") + section("Channel", "6") + section("AllowBW40Capability", "1") +
                                section("WEPKey1Type", "1") + section("WEPKey1", "abcde") +
                                section("AccessControlList", "a|b", "REG_MULTI_SZ") + section("BeaconPeriod", "100") +
                                section("AuthenType", "7") + section("Encryption", "6") + section("AuthMode", "7") +
                                section("CipherMode", "4") + section("WPAPSK", "password"));
    }

    // The caller ends with KOVA_DeInitial, as the utility does: the
    // access-point object and its WLAN registration go before the unload,
    // so no notification of the service reaches the library once it left.
    ~Rig() {
        if (lib && lib->loaded()) KV_EXPORT(*lib, KOVA_DeInitial)();
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // The record of the maker's adapter as adapter discovery fills it.
    AdapterRecord record() const { return recordOf(adapter); }

    void load() { lib = std::make_unique<KorvaneLibrary>(machine); }
    LONG initial() { return KV_EXPORT(*lib, KOVA_Initial)(KORVANE_CALLER_TAG, nullptr); }
    LONG select() {
        AdapterRecord r = record();
        return KV_EXPORT(*lib, KOVA_AdapterSelect)(&r, 0, 0);
    }
    // Loads, initialises and selects; "" or what went wrong.
    std::string bringUp() {
        load();
        if (LONG rc = initial(); rc != 1) return "KOVA_Initial returned " + std::to_string(rc);
        if (LONG rc = select(); rc != 1) return "KOVA_AdapterSelect returned " + std::to_string(rc);
        driver.clearRequests();
        machine.debug.clear();
        return {};
    }

    // Requests other than the guards' probes (2000/XP and Vista numbering).
    size_t requestsBeyondProbes() const {
        size_t n = 0;
        for (const auto &r : driver.requests())
            if (r.oid != 0x0D710129 && r.oid != 0xFF0C0005) ++n;
        return n;
    }

    Generation generation;
    sim::Machine machine;
    sim::Adapter &adapter;
    sim::driver::ReplacementDriver &driver;
    std::unique_ptr<KorvaneLibrary> lib;
};

// How a child ended.
struct ChildOutcome {
    bool exited = false;  // by _exit, not by a signal
    int status = 0;       // the exit code or the signal
    std::string message;  // what the child reported
};

// Runs body in a child process; body returns "" when its case held.
inline ChildOutcome runInChild(const std::function<std::string()> &body) {
    int fds[2];
    ChildOutcome out;
    if (pipe(fds) != 0) {
        out.message = "no pipe";
        return out;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string message;
        try {
            message = body();
        } catch (const std::exception &e) {
            message = std::string("an exception escaped: ") + e.what();
        } catch (...) {
            message = "an exception escaped";
        }
        size_t at = 0;
        while (at < message.size()) {
            ssize_t n = write(fds[1], message.data() + at, message.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        close(fds[1]);
        // No exit handlers: the child's machine and threads end with it.
        _exit(message.empty() ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        out.message = "fork failed";
        return out;
    }
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.message.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.exited = WIFEXITED(status);
    out.status = out.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return out;
}

// Passes when the child ran its case to the end and reported nothing.
inline ::testing::AssertionResult ranCleanly(const ChildOutcome &o) {
    if (!o.exited) return ::testing::AssertionFailure() << "the child died of signal " << o.status;
    if (o.status != 0 || !o.message.empty())
        return ::testing::AssertionFailure() << "exit " << o.status << ": "
                                             << (o.message.empty() ? "(no report: a sanitizer or abort)" : o.message);
    return ::testing::AssertionSuccess();
}

}  // namespace kvtest
