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

#include "driver/replacement_driver.h"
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
    DWORD listen(DWORD sources, BOOL ignoreDuplicate = TRUE) {
        return WlanRegisterNotification(handle, sources, ignoreDuplicate, &Callback, this, nullptr, nullptr);
    }
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        received.clear();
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

TEST_F(WlanServiceTest, AStoppedServiceAnswersBeforeTheClientVersionIsLookedAt) {
    wlan->running = false;
    for (DWORD version : {0u, 1u, 2u, 10u}) {
        SCOPED_TRACE(version);
        DWORD negotiated = 0;
        HANDLE handle = nullptr;
        EXPECT_EQ(WlanOpenHandle(version, nullptr, &negotiated, &handle), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
        EXPECT_EQ(handle, nullptr);
    }
    wlan->running = true;
    DWORD negotiated = 0;
    HANDLE handle = nullptr;
    EXPECT_EQ(WlanOpenHandle(10, nullptr, &negotiated, &handle), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(WlanServiceTest, InterfaceDescriptionsComeThroughTheAnsiCodePage) {
    // 0x80 to 0x9F are printable in Windows-1252, not control characters.
    wlan->addInterface("{11111111-2222-3333-4444-555555555555}", "Quenta\x99 Wireless \x80\x85\x9f\xe9");
    Client c;
    PWLAN_INTERFACE_INFO_LIST list = nullptr;
    ASSERT_EQ(WlanEnumInterfaces(c.handle, nullptr, &list), 0u);
    ASSERT_EQ(list->dwNumberOfItems, 2u);
    std::u16string description(reinterpret_cast<const char16_t *>(list->InterfaceInfo[1].strInterfaceDescription));
    WlanFreeMemory(list);
    EXPECT_EQ(description, u"Quenta\u2122 Wireless \u20ac\u2026\u0178\u00e9");
}

TEST_F(WlanServiceTest, AClientThatIgnoresDuplicatesIsNotHandedTheSameNotificationTwice) {
    Client ignoring, every;
    ASSERT_EQ(ignoring.listen(WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_IHV, TRUE), 0u);
    ASSERT_EQ(every.listen(WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_IHV, FALSE), 0u);
    GUID other = wi->guid;
    other.Data1 ^= 1;
    const std::vector<BYTE> one = {1, 0, 0, 0}, two = {2, 0, 0, 0};
    struct Step {
        GUID guid;
        DWORD source, code;
        std::vector<BYTE> data;
        bool repeat;  // identical to the last one of its source
    } steps[] = {
        {wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail, one, false},
        {wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail, one, true},
        {wi->guid, WLAN_NOTIFICATION_SOURCE_IHV, 0, one, false},  // another source between
        {wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail, one, true},
        {wi->guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail, two, false},  // other data
        {other, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_fail, two, false},     // other interface
        {other, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete, two, false},  // other code
        {wi->guid, WLAN_NOTIFICATION_SOURCE_IHV, 0, one, true},
    };
    size_t delivered = 0;
    for (const Step &step : steps) {
        wlan->notify(step.guid, step.source, step.code, step.data);
        if (!step.repeat) ++delivered;
    }
    EXPECT_EQ(every.seen().size(), std::size(steps));
    EXPECT_EQ(ignoring.seen().size(), delivered);

    // A new registration starts afresh.
    ASSERT_EQ(ignoring.listen(WLAN_NOTIFICATION_SOURCE_IHV, TRUE), 0u);
    wlan->notify(wi->guid, WLAN_NOTIFICATION_SOURCE_IHV, 0, one);
    EXPECT_EQ(ignoring.seen().size(), delivered + 1);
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

// ---- connecting

// An interface on the maker's adapter (driver configured for channel 6),
// with a stored open ad hoc profile "Lab" and open and WPA2 profiles for
// infrastructure networks.
class WlanConnectionTest : public ::testing::Test {
protected:
    WlanConnectionTest() {
        wlan->profiles.add(wi->guid, u"Lab", sim::WlanProfiles::sampleDocument(u"Lab", u"IBSS"));
        wlan->profiles.add(wi->guid, u"Home", sim::WlanProfiles::sampleDocument(u"Home"));
        std::u16string wpa2 = sim::WlanProfiles::sampleDocument(u"Office");
        replace(wpa2, u"<authentication>open", u"<authentication>WPA2PSK");
        replace(wpa2, u"<encryption>none", u"<encryption>AES");
        wlan->profiles.add(wi->guid, u"Office", wpa2);
        EXPECT_EQ(acm.listen(WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM), 0u);
    }
    static void replace(std::u16string &text, const std::u16string &from, const std::u16string &to) {
        text.replace(text.find(from), from.size(), to);
    }
    DWORD connect(WLAN_CONNECTION_MODE mode, const char16_t *profile, const char *ssid, DOT11_BSS_TYPE bssType,
                  DWORD flags = 0) {
        DOT11_SSID s{};
        if (ssid) {
            s.uSSIDLength = static_cast<ULONG>(std::strlen(ssid));
            std::memcpy(s.ucSSID, ssid, s.uSSIDLength);
        }
        WLAN_CONNECTION_PARAMETERS p{mode, reinterpret_cast<LPCWSTR>(profile), ssid ? &s : nullptr, nullptr, bssType,
                                     flags};
        return WlanConnect(acm.handle, &wi->guid, &p, nullptr);
    }
    std::vector<DWORD> codes() {
        std::vector<DWORD> out;
        for (auto &s : acm.seen()) out.push_back(s.source << 16 | s.code);
        return out;
    }
    static DWORD acmCode(DWORD code) { return WLAN_NOTIFICATION_SOURCE_ACM << 16 | code; }
    static DWORD msmCode(DWORD code) { return WLAN_NOTIFICATION_SOURCE_MSM << 16 | code; }
    // The interface's state, read as another thread of the program would.
    WLAN_INTERFACE_STATE state() {
        std::lock_guard<std::recursive_mutex> lock(machine.mutex);
        return wi->state;
    }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::WlanService *wlan = &sim::installWlanService(machine);
    sim::WlanInterface *wi = wlan->interfaceOf(*adapter);
    Client acm;  // listens to ACM and MSM
};

TEST_F(WlanConnectionTest, ARequestIsCarriedOutOnTheServiceThreadAsWindowsReportsIt) {
    const std::vector<DWORD> joined = {
        acmCode(wlan_notification_acm_connection_start), msmCode(wlan_notification_msm_associating),
        msmCode(wlan_notification_msm_associated), msmCode(wlan_notification_msm_connected),
        acmCode(wlan_notification_acm_connection_complete)};
    const std::vector<DWORD> failed = {acmCode(wlan_notification_acm_connection_start),
                                       acmCode(wlan_notification_acm_connection_attempt_fail),
                                       acmCode(wlan_notification_acm_connection_complete)};
    const BYTE ownAddress[6] = {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x01};
    const BYTE station[6] = {2, 4, 6, 8, 10, 12};
    const std::u16string tooShort = u"<WLANProfile/>";
    struct Row {
        const char *what;
        WLAN_CONNECTION_MODE mode;
        const char16_t *profile;
        const char *ssid;
        DOT11_BSS_TYPE bssType;
        DWORD flags;
        std::vector<sim::WlanNetwork> inRange;
        WLAN_INTERFACE_STATE state;
        DWORD reason;
        const BYTE *bssid;  // null: not connected
        ULONG channel;
        const char *network;
    } rows[] = {
        {"an ad hoc profile nobody offers is formed", wlan_connection_mode_profile, u"Lab", nullptr,
         dot11_BSS_type_independent, 0, {}, wlan_interface_state_ad_hoc_network_formed, 0, ownAddress, 6, "Lab"},
        {"an ad hoc network a station offers is joined", wlan_connection_mode_discovery_unsecure, nullptr, "Lab",
         dot11_BSS_type_independent, 0, {{"Lab", {2, 4, 6, 8, 10, 12}, dot11_BSS_type_independent, 11,
                                          DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE}},
         wlan_interface_state_connected, 0, station, 11, "Lab"},
        {"join only, nobody offers it", wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent,
         WLAN_CONNECTION_ADHOC_JOIN_ONLY, {}, wlan_interface_state_disconnected, sim::kReasonNetworkNotAvailable,
         nullptr, 0},
        {"an access point of the profile's security", wlan_connection_mode_profile, u"Office", nullptr,
         dot11_BSS_type_infrastructure, 0, {{"Office", {2, 4, 6, 8, 10, 12}, dot11_BSS_type_infrastructure, 1}},
         wlan_interface_state_connected, 0, station, 1, "Office"},
        {"no access point of that SSID", wlan_connection_mode_profile, u"Home", nullptr,
         dot11_BSS_type_infrastructure, 0, {{"Office", {2, 4, 6, 8, 10, 12}}}, wlan_interface_state_disconnected,
         sim::kReasonNetworkNotAvailable, nullptr, 0},
        {"an infrastructure network is never formed", wlan_connection_mode_discovery_secure, nullptr, "Lab",
         dot11_BSS_type_infrastructure, 0, {}, wlan_interface_state_disconnected, sim::kReasonNetworkNotAvailable,
         nullptr, 0},
        {"an open profile and a WPA2 access point", wlan_connection_mode_profile, u"Home", nullptr,
         dot11_BSS_type_infrastructure, 0, {{"Home", {2, 4, 6, 8, 10, 12}}}, wlan_interface_state_disconnected,
         sim::kReasonNetworkNotAvailable, nullptr, 0},
        {"a temporary profile the service cannot read", wlan_connection_mode_temporary_profile, tooShort.c_str(),
         nullptr, dot11_BSS_type_independent, 0, {}, wlan_interface_state_disconnected,
         sim::kReasonInvalidProfileSchema, nullptr, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(WlanDisconnect(acm.handle, &wi->guid, nullptr), 0u);
        wlan->waitForNotifications();
        acm.clear();
        wlan->networks = row.inRange;
        ASSERT_EQ(connect(row.mode, row.profile, row.ssid, row.bssType, row.flags), 0u);
        wlan->waitForNotifications();
        EXPECT_EQ(codes(), row.reason ? failed : joined);
        auto seen = acm.seen();
        ASSERT_FALSE(seen.empty());
        for (auto &s : seen) EXPECT_EQ(s.thread, wlan->serviceThread());
        auto complete = as<WLAN_CONNECTION_NOTIFICATION_DATA>(seen.back().data);
        EXPECT_EQ(complete.wlanReasonCode, row.reason);
        EXPECT_EQ(complete.dwFlags, row.state == wlan_interface_state_ad_hoc_network_formed
                                        ? sim::kConnectionAdhocNetworkFormed
                                        : 0u);
        EXPECT_EQ(complete.dot11BssType, row.bssType);
        if (row.reason) EXPECT_EQ(as<WLAN_CONNECTION_NOTIFICATION_DATA>(seen[1].data).wlanReasonCode, row.reason);
        EXPECT_EQ(state(), row.state);
        if (!row.bssid) continue;
        std::string ssid = row.network;
        EXPECT_EQ(complete.dot11Ssid.uSSIDLength, ssid.size());
        EXPECT_EQ(std::memcmp(complete.dot11Ssid.ucSSID, ssid.data(), ssid.size()), 0);
        EXPECT_EQ(wi->connection.ssid, ssid);
        EXPECT_EQ(std::memcmp(wi->connection.bssid, row.bssid, 6), 0);
        EXPECT_EQ(std::memcmp(as<WLAN_MSM_NOTIFICATION_DATA>(seen[3].data).dot11MacAddr, row.bssid, 6), 0);
        EXPECT_EQ(wi->connection.channel, row.channel);
    }
}

// With every radio off the interface is not connected: switching the last
// radio off, by software or by the hardware switch, ends the connection,
// and a request made while the radios are off fails.
TEST_F(WlanConnectionTest, WithTheRadioOffTheInterfaceIsNotConnected) {
    wi->phys = {{dot11_phy_type_erp}, {dot11_phy_type_ht}};
    auto setSoftware = [&](DWORD phy, DOT11_RADIO_STATE state) {
        WLAN_PHY_RADIO_STATE entry{phy, state, dot11_radio_state_on};
        return WlanSetInterface(acm.handle, &wi->guid, wlan_intf_opcode_radio_state, sizeof entry, &entry, nullptr);
    };
    auto currentConnection = [&] {
        DWORD size = 0;
        PVOID data = nullptr;
        DWORD result = WlanQueryInterface(acm.handle, &wi->guid, wlan_intf_opcode_current_connection, nullptr, &size,
                                          &data, nullptr);
        if (data) WlanFreeMemory(data);
        return result;
    };
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware switch" : "software");
        auto radio = [&](DWORD phy, DOT11_RADIO_STATE state) {
            if (hardware) wlan->setHardwareRadio(*wi, phy, state);
            else ASSERT_EQ(setSoftware(phy, state), 0u);
        };
        ASSERT_EQ(connect(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent), 0u);
        wlan->waitForNotifications();
        ASSERT_EQ(state(), wlan_interface_state_ad_hoc_network_formed);

        radio(0, dot11_radio_state_off);
        wlan->waitForNotifications();
        EXPECT_EQ(currentConnection(), 0u) << "one radio still on keeps the network";
        acm.clear();
        radio(1, dot11_radio_state_off);
        wlan->waitForNotifications();
        EXPECT_EQ(state(), wlan_interface_state_disconnected);
        EXPECT_EQ(currentConnection(), static_cast<DWORD>(ERROR_INVALID_STATE));
        EXPECT_EQ(codes(), (std::vector<DWORD>{msmCode(wlan_notification_msm_radio_state_change),
                                               acmCode(wlan_notification_acm_disconnecting),
                                               msmCode(wlan_notification_msm_disconnected),
                                               acmCode(wlan_notification_acm_disconnected)}));

        // A request is still taken, and fails when the service carries it out.
        acm.clear();
        ASSERT_EQ(connect(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent), 0u);
        wlan->waitForNotifications();
        EXPECT_EQ(state(), wlan_interface_state_disconnected);
        EXPECT_EQ(currentConnection(), static_cast<DWORD>(ERROR_INVALID_STATE));
        auto seen = acm.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().code, static_cast<DWORD>(wlan_notification_acm_connection_complete));
        EXPECT_EQ(as<WLAN_CONNECTION_NOTIFICATION_DATA>(seen.back().data).wlanReasonCode,
                  sim::kReasonNetworkNotAvailable);

        radio(0, dot11_radio_state_on);
        radio(1, dot11_radio_state_on);
        wlan->waitForNotifications();
    }
}

TEST_F(WlanConnectionTest, ARefusedRequestChangesNothingAndRaisesNothing) {
    HANDLE closed = nullptr;
    DWORD version = 0;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &closed), 0u);
    ASSERT_EQ(WlanCloseHandle(closed, nullptr), 0u);
    GUID unknown = wi->guid;
    unknown.Data1 ^= 1;
    DOT11_SSID ssid{3, {'L', 'a', 'b'}};
    std::u16string longName(WLAN_MAX_NAME_LENGTH, u'x');
    auto params = [&](WLAN_CONNECTION_MODE mode, const char16_t *profile, DOT11_SSID *s, DOT11_BSS_TYPE type,
                      DWORD flags) {
        return WLAN_CONNECTION_PARAMETERS{mode, reinterpret_cast<LPCWSTR>(profile), s, nullptr, type, flags};
    };
    struct Row {
        const char *what;
        HANDLE client;
        const GUID *guid;
        WLAN_CONNECTION_PARAMETERS p;
        bool withParameters;
        DWORD error;
    } rows[] = {
        {"no parameters", acm.handle, &wi->guid, {}, false, ERROR_INVALID_PARAMETER},
        {"no client", nullptr, &wi->guid, params(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent, 0),
         true, ERROR_INVALID_PARAMETER},
        {"a closed client", closed, &wi->guid,
         params(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent, 0), true,
         ERROR_INVALID_HANDLE},
        {"no interface", acm.handle, nullptr,
         params(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent, 0), true,
         ERROR_INVALID_PARAMETER},
        {"an unknown interface", acm.handle, &unknown,
         params(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent, 0), true, ERROR_NOT_FOUND},
        {"no such profile", acm.handle, &wi->guid,
         params(wlan_connection_mode_profile, u"Elsewhere", nullptr, dot11_BSS_type_independent, 0), true,
         ERROR_NOT_FOUND},
        {"a profile name too long", acm.handle, &wi->guid,
         params(wlan_connection_mode_profile, longName.c_str(), nullptr, dot11_BSS_type_independent, 0), true,
         ERROR_INVALID_PARAMETER},
        {"discovery without an SSID", acm.handle, &wi->guid,
         params(wlan_connection_mode_discovery_unsecure, nullptr, nullptr, dot11_BSS_type_independent, 0), true,
         ERROR_INVALID_PARAMETER},
        {"discovery of any BSS type", acm.handle, &wi->guid,
         params(wlan_connection_mode_discovery_unsecure, nullptr, &ssid, dot11_BSS_type_any, 0), true,
         ERROR_INVALID_PARAMETER},
        {"a flag Windows does not know", acm.handle, &wi->guid,
         params(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent, 0x100), true,
         ERROR_INVALID_PARAMETER},
        {"auto mode", acm.handle, &wi->guid,
         params(wlan_connection_mode_auto, nullptr, nullptr, dot11_BSS_type_independent, 0), true,
         ERROR_INVALID_PARAMETER},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(WlanConnect(row.client, row.guid, row.withParameters ? &row.p : nullptr, nullptr), row.error);
    }
    wlan->waitForNotifications();
    EXPECT_TRUE(acm.seen().empty());
    EXPECT_TRUE(wlan->profiles.connects.empty());
    EXPECT_EQ(state(), wlan_interface_state_disconnected);
}

// Holds the service's thread inside a callback until released, so that a
// test sees what a call does before the service carries it out.
class Hold {
public:
    explicit Hold(sim::WlanService &wlan, const GUID &guid) : wlan_(wlan) {
        EXPECT_EQ(client_.listen(WLAN_NOTIFICATION_SOURCE_HNWK), 0u);
        client_.during = [this] {
            std::unique_lock<std::mutex> lock(m_);
            entered_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
        };
        wlan.raise(guid, WLAN_NOTIFICATION_SOURCE_HNWK, wlan_hosted_network_peer_state_change);
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return entered_; });
    }
    ~Hold() { release(); }
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_);
            released_ = true;
        }
        cv_.notify_all();
        wlan_.waitForNotifications();
    }

private:
    sim::WlanService &wlan_;
    Client client_;
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false, released_ = false;
};

TEST_F(WlanConnectionTest, WlanConnectReturnsBeforeTheConnectionAndADisconnectDropsIt) {
    {
        Hold hold(*wlan, wi->guid);
        ASSERT_EQ(connect(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent), 0u);
        EXPECT_EQ(state(), wlan_interface_state_disconnected) << "carried out only after the call returned";
        // The request outlives the handle that made it.
        ASSERT_EQ(WlanCloseHandle(acm.handle, nullptr), 0u);
        acm.handle = nullptr;
    }
    EXPECT_EQ(state(), wlan_interface_state_ad_hoc_network_formed);
    EXPECT_TRUE(acm.seen().empty()) << "a closed handle is told nothing";

    Client other;
    ASSERT_EQ(other.listen(WLAN_NOTIFICATION_SOURCE_ACM), 0u);
    {
        Hold hold(*wlan, wi->guid);
        WLAN_CONNECTION_PARAMETERS p{wlan_connection_mode_profile, reinterpret_cast<LPCWSTR>(u"Lab"), nullptr, nullptr,
                                     dot11_BSS_type_independent, 0};
        ASSERT_EQ(WlanConnect(other.handle, &wi->guid, &p, nullptr), 0u);
        ASSERT_EQ(WlanDisconnect(other.handle, &wi->guid, nullptr), 0u);
    }
    std::vector<DWORD> codes;
    for (auto &s : other.seen()) codes.push_back(s.code);
    EXPECT_EQ(codes, (std::vector<DWORD>{wlan_notification_acm_disconnecting, wlan_notification_acm_disconnected}))
        << "the request made before the disconnect is not carried out";
    EXPECT_EQ(state(), wlan_interface_state_disconnected);
}

TEST_F(WlanConnectionTest, AConnectedInterfaceLeavesItsNetworkFirst) {
    wlan->networks = {{"Office", {2, 4, 6, 8, 10, 12}}};
    ASSERT_EQ(connect(wlan_connection_mode_profile, u"Office", nullptr, dot11_BSS_type_infrastructure), 0u);
    wlan->waitForNotifications();
    acm.clear();
    ASSERT_EQ(connect(wlan_connection_mode_profile, u"Lab", nullptr, dot11_BSS_type_independent), 0u);
    wlan->waitForNotifications();
    auto seen = acm.seen();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(codes()[0], acmCode(wlan_notification_acm_disconnecting));
    EXPECT_EQ(codes()[2], acmCode(wlan_notification_acm_disconnected));
    auto left = as<WLAN_CONNECTION_NOTIFICATION_DATA>(seen[2].data);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(left.dot11Ssid.ucSSID), left.dot11Ssid.uSSIDLength), "Office");
    EXPECT_EQ(codes()[3], acmCode(wlan_notification_acm_connection_start));
    EXPECT_EQ(state(), wlan_interface_state_ad_hoc_network_formed);
    EXPECT_EQ(wi->connection.ssid, "Lab");
    EXPECT_EQ(wi->connection.profileName, u"Lab");
    EXPECT_EQ(wi->connection.auth, DOT11_AUTH_ALGO_80211_OPEN);
}
