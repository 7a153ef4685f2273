// A caller's view of an access point: an XP machine with one adapter of the
// maker, Tirsel.dll beside the program, the library loaded, and helpers to
// initialise it and select the adapter as the utility does.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/replacement_driver.h"
#include "korvane_library.h"
#include "machine.h"
#include "platform/adapter_record.h"
#include "softap/softap_records.h"

namespace kvtest {

inline AdapterRecord recordOf(const sim::Adapter &a, LONG modelIndex = 4) {
    AdapterRecord r{};
    std::strncpy(r.szName, a.deviceDescription.c_str(), sizeof(r.szName) - 1);
    std::strncpy(r.szHardwareIdPattern, "PCI\\VEN_1814&DEV_0781", sizeof(r.szHardwareIdPattern) - 1);
    std::strncpy(r.szDriverInstance, a.driverInstance.c_str(), sizeof(r.szDriverInstance) - 1);
    std::strncpy(r.szDevicePath, a.devicePath().c_str(), sizeof(r.szDevicePath) - 1);
    std::strncpy(r.szNetCfgInstanceId, a.netCfgInstanceId.c_str(), sizeof(r.szNetCfgInstanceId) - 1);
    r.nModelIndex = modelIndex;
    return r;
}

// The private firmware-version query that the probe guards send.
constexpr DWORD kFirmwareVersionProbe = 0x0D710129;

// The driver's requests other than the probe guard's.
inline std::vector<sim::driver::Request> withoutProbe(const sim::driver::ReplacementDriver &driver) {
    std::vector<sim::driver::Request> out;
    for (const auto &r : driver.requests())
        if (r.oid != kFirmwareVersionProbe) out.push_back(r);
    return out;
}

class AccessPointTest : public ::testing::Test {
protected:
    // Windows XP unless a test changes the machine before load().
    AccessPointTest() : adapter(sim::driver::addMakerAdapter(machine)), driver(sim::driver::driverOf(adapter)) {
        machine.setWindows(5, 1, 2600);
        writeSettings(machine, "DebugMode=3\r\n");
        tirsel = &machine.modules.add(machine.programDirectory() + "Tirsel.dll");
    }

    // The caller ends with KOVA_DeInitial; without it the access-point
    // object would outlive the unload.
    void TearDown() override {
        if (lib && lib->loaded()) deInitial();
    }

    void load() { lib = std::make_unique<KorvaneLibrary>(machine); }
    LONG initial(const char *tag = KORVANE_CALLER_TAG) {
        return call<LONG(LPCSTR, HWND)>(*lib, "KOVA_Initial", tag, static_cast<HWND>(nullptr));
    }
    LONG select(const AdapterRecord &record) {
        return call<LONG(const AdapterRecord *, LONG, LONG)>(*lib, "KOVA_AdapterSelect", &record, 0, 0);
    }
    void deInitial() { call<void()>(*lib, "KOVA_DeInitial"); }
    // Loads, initialises and selects the adapter; the driver's request log
    // starts empty afterwards.
    void bringUp(LONG modelIndex = 4) {
        load();
        ASSERT_EQ(initial(), 1);
        ASSERT_EQ(select(recordOf(adapter, modelIndex)), 1);
        driver.clearRequests();
    }
    std::string driverKey() const { return adapter.classKey(); }

    sim::Machine machine;
    sim::Adapter &adapter;
    sim::driver::ReplacementDriver &driver;
    sim::Module *tirsel = nullptr;
    std::unique_ptr<KorvaneLibrary> lib;
};

}  // namespace kvtest
