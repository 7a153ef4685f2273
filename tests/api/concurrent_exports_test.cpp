// The exports on more than one thread, as a utility uses them: a timer that
// polls the status while the user applies a configuration, two applies at
// once, and the WLAN service calling back on its own thread while the
// caller polls, applies and initialises again. Each ends in a state that a
// lone call then finds as it expects; the suite's ThreadSanitizer build
// checks the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ap_fixture.h"
#include "softap/wlan_status.h"
#include "tests/softap/set_config_records.h"
#include "wlan_service.h"

using kvtest::call;
using namespace kvtest::setconfig;

namespace {

constexpr int kRounds = 12;

class ConcurrentExportsTest : public kvtest::AccessPointTest {
protected:
    void onWindows7() {
        machine.setWindows(6, 1, 7601);
        wlan = &sim::installWlanService(machine);
    }
    void setConfigData(pApConfigData config, ApOidRecords *block) {
        call<void(pApConfigData *, ApOidRecords *)>(*lib, "KOVA_SetConfigData", &config, block);
    }
    LONG poll() {
        ApWLANStatus status;
        std::memset(&status, 0, sizeof(status));
        return call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &status);
    }
    // The sets that applying config sends to a driver that already holds it.
    std::vector<DWORD> setsOfSecondApply(pApConfigData config) {
        ApOidRecords block{};
        setConfigData(config, &block);
        driver.clearRequests();
        setConfigData(config, &block);
        std::vector<DWORD> sets;
        for (const auto &r : driver.requests())
            if (r.set) sets.push_back(r.oid);
        return sets;
    }

    sim::WlanService *wlan = nullptr;
};

// Two appliers with different security and a poller, on both generations.
// Afterwards one apply of a configuration leaves the driver holding all of
// it: applying it again sends only the sets that are never compared.
TEST_F(ConcurrentExportsTest, AppliersAndAPollerLeaveAConsistentAdapter) {
    for (bool windows7 : {false, true}) {
        SCOPED_TRACE(windows7 ? "Windows 7" : "Windows XP");
        if (windows7) {
            deInitial();
            lib.reset();
            onWindows7();
        }
        bringUp();
        const std::vector<DWORD> reference = setsOfSecondApply(wpa2PskConfig());

        std::atomic<int> polled{0};
        std::atomic<bool> applying{true};
        auto applier = [&](pApConfigData config) {
            ApOidRecords block{};
            for (int i = 0; i < kRounds; ++i) setConfigData(config, &block);
        };
        std::thread poller([&] {
            while (applying.load()) {
                EXPECT_EQ(poll(), 1);
                ++polled;
            }
        });
        std::thread first(applier, wpa2PskConfig()), second(applier, openConfig());
        first.join();
        second.join();
        applying = false;
        poller.join();
        EXPECT_GT(polled.load(), 0);

        EXPECT_EQ(setsOfSecondApply(wpa2PskConfig()), reference);
        EXPECT_EQ(poll(), 1);
    }
}

// The service's thread delivers radio changes that another program makes
// while the caller's thread polls, applies and initialises again. Every
// message reaches the window from the service's thread; once the caller
// holds still, each change is one message.
TEST_F(ConcurrentExportsTest, ServiceCallbacksWhileTheCallerWorks) {
    onWindows7();
    HWND window = machine.windows.create();
    load();
    auto bringUpWith = [&] {
        ASSERT_EQ((call<LONG(LPCSTR, HWND)>(*lib, "KOVA_Initial", KORVANE_CALLER_TAG, window)), 1);
        ASSERT_EQ(select(kvtest::recordOf(adapter)), 1);
    };
    bringUpWith();
    sim::WlanInterface &wi = wlan->interfaces().front();
    HANDLE other = nullptr;
    DWORD version = 0;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &other), 0u);
    auto setRadio = [&](DOT11_RADIO_STATE state) {
        WLAN_PHY_RADIO_STATE entry{0, state, dot11_radio_state_on};
        return WlanSetInterface(other, &wi.guid, wlan_intf_opcode_radio_state, sizeof entry, &entry, nullptr);
    };

    std::atomic<bool> switching{true};
    std::thread radioSwitch([&] {
        for (int i = 0; i < 4 * kRounds; ++i) EXPECT_EQ(setRadio(i % 2 ? dot11_radio_state_on : dot11_radio_state_off), 0u);
        switching = false;
    });
    ApOidRecords block{};
    for (int i = 0; switching.load() || i < kRounds; ++i) {
        EXPECT_EQ(poll(), 1);
        setConfigData(i % 2 ? openConfig() : wpa2PskConfig(), &block);
        if (i % 4 == 3) {
            deInitial();
            bringUpWith();
        }
    }
    radioSwitch.join();
    wlan->waitForNotifications();
    for (const auto &m : machine.windows.posted(window)) {
        EXPECT_TRUE(m.message == WM_USER + 2 || m.message == WM_USER + 3) << m.message;
        EXPECT_EQ(m.thread, wlan->serviceThread());
    }

    // Holding still, the caller sees each change once.
    const size_t before = machine.windows.posted(window).size();
    ASSERT_EQ(setRadio(dot11_radio_state_off), 0u);
    ASSERT_EQ(setRadio(dot11_radio_state_on), 0u);
    wlan->waitForNotifications();
    auto posted = machine.windows.posted(window);
    ASSERT_EQ(posted.size(), before + 2);
    EXPECT_EQ(posted[before].message, WM_USER + 3u);
    EXPECT_EQ(posted[before + 1].message, WM_USER + 2u);
    WlanCloseHandle(other, nullptr);
}

}  // namespace
