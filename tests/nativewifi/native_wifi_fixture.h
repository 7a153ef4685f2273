// A Windows 7 machine with the maker's adapter selected on an access-point
// object, the WLAN service running with an interface for the adapter, and a
// Native Wi-Fi manager owned by that object. Every test ends with each
// block of the WLAN service given back exactly once.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "nativewifi/native_wifi_mgr.h"
#include "tests/softap/base_object_fixture.h"
#include "wlan_service.h"

namespace kvtest {

class NativeWiFiTest : public BaseObjectTest {
protected:
    void SetUp() override {
        bootOn(6, 1, 7601);
        ASSERT_EQ(gVar.nOSCode, 41);
        wlan = &sim::installWlanService(machine);
    }
    void TearDown() override {
        mgr.reset();
        if (wlanApi) FreeLibrary(wlanApi);
        if (machine.wlan) {
            EXPECT_EQ(machine.wlan->outstandingBlocks(), 0u) << "WLAN blocks not freed";
            EXPECT_EQ(machine.wlan->badFrees(), 0u) << "WlanFreeMemory on a block the service did not hand out";
        }
        BaseObjectTest::TearDown();
    }

    // A manager on the wlanapi.dll of the machine as it is now.
    CNativeWiFiMgr &makeManager() {
        mgr.reset();
        if (wlanApi) FreeLibrary(wlanApi);
        wlanApi = LoadWlanApi();
        mgr = std::make_unique<CNativeWiFiMgr>(nullptr, &ap, wlanApi, gVar.pRegistryClient, 1);
        return *mgr;
    }
    // ... bound to the selected adapter's interface.
    CNativeWiFiMgr &bind() {
        makeManager();
        EXPECT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), 0u);
        return *mgr;
    }
    sim::WlanInterface &iface() { return *wlan->interfaceOf(*adapter); }

    sim::WlanService *wlan = nullptr;
    HMODULE wlanApi = nullptr;
    std::unique_ptr<CNativeWiFiMgr> mgr;
};

}  // namespace kvtest
