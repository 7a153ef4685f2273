// The library loaded, initialised and the adapter selected on an XP machine
// with the maker's 802.11n adapter and the given DebugMode, as the benchmarks
// drive it: the exports are called as library code (korvane_static) after
// the application object was built on the machine, as a load would build it.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "api/exports_ap.h"
#include "api/exports_config.h"
#include "api/exports_status.h"
#include "api/korvane_app.h"
#include "driver/replacement_driver.h"
#include "machine.h"
#include "platform/adapter_discovery.h"
#include "softap/wlan_status.h"
#include "tests/softap/set_config_records.h"

#ifndef KORVANE_CALLER_TAG
#define KORVANE_CALLER_TAG "KOVAAP"
#endif

namespace kvbench {

// The adapter's record as the utility hands it to KOVA_AdapterSelect.
inline AdapterRecord recordOf(const sim::Adapter &a) {
    AdapterRecord r{};
    std::strncpy(r.szName, a.deviceDescription.c_str(), sizeof(r.szName) - 1);
    std::strncpy(r.szDriverInstance, a.driverInstance.c_str(), sizeof(r.szDriverInstance) - 1);
    std::strncpy(r.szDevicePath, a.devicePath().c_str(), sizeof(r.szDevicePath) - 1);
    std::strncpy(r.szNetCfgInstanceId, a.netCfgInstanceId.c_str(), sizeof(r.szNetCfgInstanceId) - 1);
    r.nModelIndex = 4;  // a chip family with 802.11n
    return r;
}

// On a machine already set up (its Windows version, its driver and services):
// Korvane.ini with the DebugMode and Tirsel.dll beside the program, the
// application object built as a load builds it, then KOVA_Initial and
// KOVA_AdapterSelect of the adapter.
inline std::unique_ptr<CKorvaneApp> bringUp(sim::Machine &machine, const sim::Adapter &adapter, int debugMode) {
    machine.files.write(machine.programDirectory() + "Korvane.ini",
                        "[Settings]\r\nDebugMode=" + std::to_string(debugMode) + "\r\n");
    machine.modules.add(machine.programDirectory() + "Tirsel.dll");
    auto app = std::make_unique<CKorvaneApp>();
    if (KOVA_Initial(KORVANE_CALLER_TAG, nullptr) != 1) std::fprintf(stderr, "KOVA_Initial failed\n");
    AdapterRecord record = recordOf(adapter);
    if (KOVA_AdapterSelect(&record, 0, 0) != 1) std::fprintf(stderr, "KOVA_AdapterSelect failed\n");
    return app;
}

// What an unload does: KOVA_DeInitial, the hardware-ID table, the object.
inline void tearDown(std::unique_ptr<CKorvaneApp> &app) {
    KOVA_DeInitial();
    ReleaseHwidTable();
    app.reset();
}

class XpAccessPoint {
public:
    explicit XpAccessPoint(int debugMode)
        : adapter_(sim::driver::addMakerAdapter(machine_)), driver_(sim::driver::driverOf(adapter_)) {
        machine_.setWindows(5, 1, 2600);
        machine_.registry.setDword(adapter_.classKey(), "CountryWirelessMode", 0x11000000);
        app_ = bringUp(machine_, adapter_, debugMode);
    }
    ~XpAccessPoint() { tearDown(app_); }
    XpAccessPoint(const XpAccessPoint &) = delete;
    XpAccessPoint &operator=(const XpAccessPoint &) = delete;

    void apply(pApConfigData config) {
        ApOidRecords block{};
        KOVA_SetConfigData(&config, &block);
        trim();
    }
    void poll() {
        ApWLANStatus status{};
        KOVA_QueryApWLANStatus(&status);
        trim();
    }
    sim::Machine &machine() { return machine_; }
    sim::driver::ReplacementDriver &driver() { return driver_; }

private:
    // The machine keeps every request and log line; keep that small.
    void trim() {
        if (++calls_ % 64 == 0) {
            driver_.clearRequests();
            machine_.debug.clear();
        }
    }

    sim::Machine machine_;
    sim::ScopedMachine scope_{machine_};
    sim::Adapter &adapter_;
    sim::driver::ReplacementDriver &driver_;
    std::unique_ptr<CKorvaneApp> app_;
    unsigned calls_ = 0;
};

// Two open configurations that differ in every setting an apply compares
// with the driver's.
inline pApConfigData OpenVariant(int which) {
    pApConfigData c = kvtest::setconfig::openConfig();
    if (which == 0) {
        c.lFreq = 2462000;
        c.nTXPreamble = 0;
        c.nBeaconPeriod = 200;
        c.nRtsThreshold = 2347;
        c.nFragThreshold = 2346;
        c.bTXBurst = 0;
        c.nIdleTime = 300;
    }
    return c;
}

}  // namespace kvbench
