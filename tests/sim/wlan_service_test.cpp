// The WLAN service's own notifications (what raises them, who gets them, on
// which thread, and how closing a handle or unregistering waits for a
// callback in flight) and the hosted network's start, stop and enable rules.
#include <gtest/gtest.h>
#include <windows.h>
#include <wlanapi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "machine.h"
#include "wlan_service.h"

namespace {

struct Seen {
    DWORD source, code;
    GUID guid;
    std::vector<BYTE> data;
    std::thread::id thread;
};

// A client of the service that records what its callback receives.
class Client {
public:
    Client() {
        DWORD version = 0;
        EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &handle), 0u);
    }
    ~Client() {
        if (handle) WlanCloseHandle(handle, nullptr);
    }
    DWORD listen(DWORD sources) { return WlanRegisterNotification(handle, sources, TRUE, &Callback, this, nullptr, nullptr); }
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    static VOID WINAPI Callback(PWLAN_NOTIFICATION_DATA data, PVOID context) {
        auto *self = static_cast<Client *>(context);
        Seen s{data->NotificationSource, data->NotificationCode, data->InterfaceGuid, {}, std::this_thread::get_id()};
        if (data->pData) {
            auto *bytes = static_cast<const BYTE *>(data->pData);
            s.data.assign(bytes, bytes + data->dwDataSize);
        }
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->received.push_back(s);
        }
        if (self->during) self->during();
    }

    HANDLE handle = nullptr;
    std::function<void()> during;
    std::mutex mutex;
    std::vector<Seen> received;
};

template <class T> T as(const std::vector<BYTE> &bytes) {
    T value{};
    EXPECT_EQ(bytes.size(), sizeof value);
    std::memcpy(&value, bytes.data(), bytes.size() < sizeof value ? bytes.size() : sizeof value);
    return value;
}

class WlanServiceTest : public ::testing::Test {
protected:
    WlanServiceTest() : scope(machine) {
        wlan = &sim::installWlanService(machine);
        wi = &wlan->addInterface("{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}", "Lab Adapter");
        wi->phys = {{dot11_phy_type_erp, dot11_radio_state_on, dot11_radio_state_on}};
    }
    DWORD setRadio(HANDLE client, DOT11_RADIO_STATE software) {
        WLAN_PHY_RADIO_STATE entry{0, software, dot11_radio_state_on};
        return WlanSetInterface(client, &wi->guid, wlan_intf_opcode_radio_state, sizeof entry, &entry, nullptr);
    }
    std::vector<WLAN_HOSTED_NETWORK_STATE_CHANGE> hostedChanges(Client &c) {
        wlan->waitForNotifications();
        std::vector<WLAN_HOSTED_NETWORK_STATE_CHANGE> out;
        for (auto &s : c.seen())
            if (s.source == WLAN_NOTIFICATION_SOURCE_HNWK && s.code == wlan_hosted_network_state_change)
                out.push_back(as<WLAN_HOSTED_NETWORK_STATE_CHANGE>(s.data));
        return out;
    }

    sim::Machine machine;
    sim::ScopedMachine scope;
    sim::WlanService *wlan = nullptr;
    sim::WlanInterface *wi = nullptr;
};

TEST_F(WlanServiceTest, ChangesRaiseNotificationsOnTheServiceThreadForTheSourcesRegistered) {
    Client msm, acm, caller;
    ASSERT_EQ(msm.listen(WLAN_NOTIFICATION_SOURCE_MSM), 0u);
    ASSERT_EQ(acm.listen(WLAN_NOTIFICATION_SOURCE_ACM), 0u);

    // A radio switch: once per change, with the PHY's new state.
    ASSERT_EQ(setRadio(caller.handle, dot11_radio_state_off), 0u);
    ASSERT_EQ(setRadio(caller.handle, dot11_radio_state_off), 0u);
    wlan->waitForNotifications();
    auto seen = msm.seen();
    ASSERT_EQ(seen.size(), 1u) << "setting the state it already has changes nothing";
    EXPECT_EQ(seen[0].code, static_cast<DWORD>(wlan_notification_msm_radio_state_change));
    EXPECT_TRUE(sim::sameGuid(seen[0].guid, wi->guid));
    auto radio = as<WLAN_PHY_RADIO_STATE>(seen[0].data);
    EXPECT_EQ(radio.dot11SoftwareRadioState, dot11_radio_state_off);
    EXPECT_EQ(radio.dot11HardwareRadioState, dot11_radio_state_on);
    EXPECT_NE(seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(seen[0].thread, wlan->serviceThread());
    EXPECT_TRUE(acm.seen().empty());

    // A connection and its end, in the order Windows reports them.
    wlan->associate(*wi, "Lab", {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(WlanDisconnect(caller.handle, &wi->guid, nullptr), 0u);
    ASSERT_EQ(WlanDisconnect(caller.handle, &wi->guid, nullptr), 0u);
    wlan->waitForNotifications();
    std::vector<DWORD> acmCodes, msmCodes;
    for (auto &s : acm.seen()) acmCodes.push_back(s.code);
    for (auto &s : msm.seen()) msmCodes.push_back(s.code);
    EXPECT_EQ(acmCodes, (std::vector<DWORD>{wlan_notification_acm_connection_start,
                                            wlan_notification_acm_connection_complete,
                                            wlan_notification_acm_disconnecting, wlan_notification_acm_disconnected}))
        << "a second disconnect of a disconnected interface reports nothing";
    EXPECT_EQ(msmCodes, (std::vector<DWORD>{wlan_notification_msm_radio_state_change,
                                            wlan_notification_msm_associating, wlan_notification_msm_associated,
                                            wlan_notification_msm_connected, wlan_notification_msm_disconnected}));
    auto complete = as<WLAN_CONNECTION_NOTIFICATION_DATA>(acm.seen()[1].data);
    EXPECT_EQ(complete.dot11Ssid.uSSIDLength, 3u);
    EXPECT_EQ(std::memcmp(complete.dot11Ssid.ucSSID, "Lab", 3), 0);
    auto connected = as<WLAN_MSM_NOTIFICATION_DATA>(msm.seen()[3].data);
    EXPECT_EQ(connected.dot11MacAddr[5], 6);
    EXPECT_TRUE(caller.seen().empty()) << "a client that did not register gets nothing";

    // The hardware switch is reported the same way.
    wlan->setHardwareRadio(*wi, 0, dot11_radio_state_off);
    wlan->setHardwareRadio(*wi, 0, dot11_radio_state_off);
    wlan->waitForNotifications();
    ASSERT_EQ(msm.seen().size(), 6u);
    radio = as<WLAN_PHY_RADIO_STATE>(msm.seen().back().data);
    EXPECT_EQ(radio.dot11HardwareRadioState, dot11_radio_state_off);
    EXPECT_EQ(radio.dot11SoftwareRadioState, dot11_radio_state_off);
}

TEST_F(WlanServiceTest, AScanEndsWithItsOwnNotification) {
    Client acm;
    ASSERT_EQ(acm.listen(WLAN_NOTIFICATION_SOURCE_ACM), 0u);
    ASSERT_EQ(WlanScan(acm.handle, &wi->guid, nullptr, nullptr, nullptr), 0u);
    wi->scanFailure = 0x00028005;
    ASSERT_EQ(WlanScan(acm.handle, &wi->guid, nullptr, nullptr, nullptr), 0u);
    wlan->waitForNotifications();
    auto seen = acm.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, static_cast<DWORD>(wlan_notification_acm_scan_complete));
    EXPECT_EQ(seen[1].code, static_cast<DWORD>(wlan_notification_acm_scan_fail));
    EXPECT_EQ(as<DWORD>(seen[1].data), 0x00028005u);
}

TEST_F(WlanServiceTest, ClosingOrUnregisteringWaitsForTheCallbackInFlight) {
    for (bool close : {true, false}) {
        SCOPED_TRACE(close ? "WlanCloseHandle" : "unregistering");
        Client slow;
        ASSERT_EQ(slow.listen(WLAN_NOTIFICATION_SOURCE_ALL), 0u);
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, release = false;
        std::atomic<bool> finished{false};
        slow.during = [&] {
            std::unique_lock<std::mutex> lock(m);
            entered = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            finished = true;
        };
        wlan->raise(wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail);
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return entered; });
        }
        std::atomic<bool> returned{false};
        std::thread closer([&] {
            if (close) {
                EXPECT_EQ(WlanCloseHandle(slow.handle, nullptr), 0u);
                slow.handle = nullptr;
            } else {
                EXPECT_EQ(WlanRegisterNotification(slow.handle, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr,
                                                   nullptr, nullptr),
                          0u);
            }
            returned = true;
            EXPECT_TRUE(finished) << "returned while the callback still ran";
        });
        // The service takes other calls meanwhile.
        DWORD version = 0;
        HANDLE other = nullptr;
        EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &other), 0u);
        EXPECT_EQ(WlanCloseHandle(other, nullptr), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(returned);
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        closer.join();
        EXPECT_TRUE(returned);
        slow.during = nullptr;
        wlan->raise(wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail);
        wlan->waitForNotifications();
        EXPECT_EQ(slow.seen().size(), 1u) << "nothing arrives after the registration ended";
    }
}

TEST_F(WlanServiceTest, ACallbackMayUnregisterOrCloseItsOwnHandle) {
    Client self;
    ASSERT_EQ(self.listen(WLAN_NOTIFICATION_SOURCE_ACM), 0u);
    self.during = [&] {
        WlanRegisterNotification(self.handle, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr, nullptr);
        WlanCloseHandle(self.handle, nullptr);
    };
    wlan->notify(wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail);
    EXPECT_EQ(self.seen().size(), 1u);
    EXPECT_EQ(wlan->openHandles(), 0u);
    self.handle = nullptr;
}

TEST_F(WlanServiceTest, AStartNeedsNoKeyAndEndsWithTheHandleThatMadeIt) {
    Client watcher, user, admin;
    ASSERT_EQ(watcher.listen(WLAN_NOTIFICATION_SOURCE_HNWK), 0u);
    sim::WlanHostedNetwork &h = wlan->hosted;
    WLAN_HOSTED_NETWORK_REASON reason = wlan_hosted_network_reason_unspecified;

    // Never configured, no key: the service makes its settings and its own key.
    ASSERT_EQ(WlanHostedNetworkStartUsing(user.handle, &reason, nullptr), 0u);
    EXPECT_EQ(reason, wlan_hosted_network_reason_success);
    EXPECT_EQ(h.state, wlan_hosted_network_active);
    EXPECT_TRUE(h.configured);
    EXPECT_EQ(h.ssidText(), sim::WlanHostedNetwork::kDefaultSsid);
    EXPECT_EQ(h.primaryKey.size(), 32u);
    EXPECT_TRUE(h.key.empty());

    // Stopping what this handle did not start is refused.
    EXPECT_EQ(WlanHostedNetworkStopUsing(admin.handle, &reason, nullptr), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(reason, wlan_hosted_network_reason_stop_before_start);

    // Closing the handle that started it stops it.
    ASSERT_EQ(WlanCloseHandle(user.handle, nullptr), 0u);
    user.handle = nullptr;
    EXPECT_EQ(h.state, wlan_hosted_network_idle);

    // A forced start belongs to no handle: it outlives the one that made it.
    ASSERT_EQ(WlanHostedNetworkForceStart(admin.handle, &reason, nullptr), 0u);
    ASSERT_EQ(WlanCloseHandle(admin.handle, nullptr), 0u);
    admin.handle = nullptr;
    EXPECT_EQ(h.state, wlan_hosted_network_active);
    ASSERT_EQ(WlanHostedNetworkForceStop(watcher.handle, &reason, nullptr), 0u);
    EXPECT_EQ(h.state, wlan_hosted_network_idle);

    auto changes = hostedChanges(watcher);
    ASSERT_EQ(changes.size(), 4u);
    const WLAN_HOSTED_NETWORK_STATE active = wlan_hosted_network_active, idle = wlan_hosted_network_idle;
    const WLAN_HOSTED_NETWORK_STATE expected[4][2] = {{idle, active}, {active, idle}, {idle, active}, {active, idle}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].OldState, expected[i][0]);
        EXPECT_EQ(changes[i].NewState, expected[i][1]);
    }
    EXPECT_EQ(changes[1].StateChangeReason, wlan_hosted_network_reason_client_abort);
}

TEST_F(WlanServiceTest, TwoUsersKeepTheNetworkUntilBothStop) {
    Client a, b;
    WLAN_HOSTED_NETWORK_REASON reason;
    ASSERT_EQ(WlanHostedNetworkStartUsing(a.handle, &reason, nullptr), 0u);
    ASSERT_EQ(WlanHostedNetworkStartUsing(b.handle, &reason, nullptr), 0u);
    ASSERT_EQ(WlanHostedNetworkStopUsing(a.handle, &reason, nullptr), 0u);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_active);
    ASSERT_EQ(WlanCloseHandle(b.handle, nullptr), 0u);
    b.handle = nullptr;
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_idle);
    EXPECT_EQ(wlan->hosted.starts, 1u);
    EXPECT_EQ(wlan->hosted.stops, 1u);
}

TEST_F(WlanServiceTest, ADisabledNetworkDoesNotStartAndOnlyAnElevatedCallerSwitchesIt) {
    Client c;
    WLAN_HOSTED_NETWORK_REASON reason;
    BOOL off = FALSE, on = TRUE;
    ASSERT_EQ(WlanHostedNetworkStartUsing(c.handle, &reason, nullptr), 0u);
    // Disabling stops a running network.
    ASSERT_EQ(WlanHostedNetworkSetProperty(c.handle, wlan_hosted_network_opcode_enable, sizeof off, &off, &reason,
                                           nullptr),
              0u);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_unavailable);
    const struct {
        const char *name;
        DWORD (*start)(HANDLE, PWLAN_HOSTED_NETWORK_REASON, PVOID);
    } starts[] = {{"StartUsing", &WlanHostedNetworkStartUsing}, {"ForceStart", &WlanHostedNetworkForceStart}};
    for (const auto &start : starts) {
        SCOPED_TRACE(start.name);
        EXPECT_EQ(start.start(c.handle, &reason, nullptr), static_cast<DWORD>(ERROR_INVALID_STATE));
        EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_unavailable);
    }

    machine.setStandardUser();
    EXPECT_EQ(WlanHostedNetworkSetProperty(c.handle, wlan_hosted_network_opcode_enable, sizeof on, &on, &reason,
                                           nullptr),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(reason, wlan_hosted_network_reason_elevation_required);
    EXPECT_FALSE(wlan->hosted.allowed);
    machine.setAdministrator(true);
    ASSERT_EQ(WlanHostedNetworkSetProperty(c.handle, wlan_hosted_network_opcode_enable, sizeof on, &on, &reason,
                                           nullptr),
              0u);
    EXPECT_EQ(wlan->hosted.state, wlan_hosted_network_idle);

    // Group policy refuses every start; a standard user cannot force one.
    wlan->hosted.policyDenied = true;
    EXPECT_EQ(WlanHostedNetworkStartUsing(c.handle, &reason, nullptr), static_cast<DWORD>(ERROR_INVALID_STATE));
    EXPECT_EQ(reason, wlan_hosted_network_reason_gp_denied);
    wlan->hosted.policyDenied = false;
    machine.setStandardUser();
    EXPECT_EQ(WlanHostedNetworkForceStart(c.handle, &reason, nullptr), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(WlanHostedNetworkStartUsing(c.handle, &reason, nullptr), 0u) << "any user may start it";
}

TEST_F(WlanServiceTest, ASessionKeyEndsWithTheNetworkAPersistentOneStays) {
    Client c;
    WLAN_HOSTED_NETWORK_REASON reason;
    UCHAR passphrase[] = "password1";
    for (BOOL persistent : {FALSE, TRUE}) {
        SCOPED_TRACE(persistent);
        ASSERT_EQ(WlanHostedNetworkSetSecondaryKey(c.handle, sizeof passphrase, passphrase, TRUE, persistent, &reason,
                                                   nullptr),
                  0u);
        ASSERT_EQ(WlanHostedNetworkStartUsing(c.handle, &reason, nullptr), 0u);
        ASSERT_EQ(WlanHostedNetworkStopUsing(c.handle, &reason, nullptr), 0u);
        DWORD length = 7;
        PUCHAR data = nullptr;
        BOOL isPassphrase = FALSE, isPersistent = FALSE;
        ASSERT_EQ(WlanHostedNetworkQuerySecondaryKey(c.handle, &length, &data, &isPassphrase, &isPersistent, &reason,
                                                     nullptr),
                  0u);
        if (persistent) {
            ASSERT_EQ(length, sizeof passphrase);
            EXPECT_EQ(std::memcmp(data, passphrase, length), 0);
            EXPECT_TRUE(isPassphrase);
            EXPECT_TRUE(isPersistent);
        } else {
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(data, nullptr);
        }
        if (data) WlanFreeMemory(data);
    }
    EXPECT_EQ(wlan->outstandingBlocks(), 0u);
}

}  // namespace
