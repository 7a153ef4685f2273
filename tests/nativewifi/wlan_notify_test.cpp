// Notifications of the WLAN service: the log lines of each, the messages
// posted to the caller's window, and delivery on the service's own threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nativewifi/wlan_notify.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace kvtest {
namespace {

constexpr DWORD kAcm = WLAN_NOTIFICATION_SOURCE_ACM;
constexpr DWORD kMsm = WLAN_NOTIFICATION_SOURCE_MSM;
constexpr DWORD kIhv = WLAN_NOTIFICATION_SOURCE_IHV;
const char kOtherGuid[] = "{11111111-2222-3333-4444-555555555555}";

template <class T> std::vector<BYTE> bytesOf(const T &value) {
    std::vector<BYTE> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

std::vector<BYTE> dword(DWORD value) { return bytesOf(value); }
std::vector<BYTE> ihv(DWORD code, DWORD value = 0) {
    DWORD words[2] = {code, value};
    return bytesOf(words);
}
std::vector<BYTE> radio(DOT11_RADIO_STATE software, DOT11_RADIO_STATE hardware) {
    WLAN_PHY_RADIO_STATE state{};
    state.dwPhyIndex = 0;
    state.dot11SoftwareRadioState = software;
    state.dot11HardwareRadioState = hardware;
    return bytesOf(state);
}
// Connection and MSM data share their leading fields.
template <class T> std::vector<BYTE> connectionData(const std::string &ssid, DWORD mode, DWORD bssType, BOOL security,
                                                    DWORD reason) {
    T data{};
    data.wlanConnectionMode = static_cast<WLAN_CONNECTION_MODE>(mode);
    data.dot11Ssid.uSSIDLength = static_cast<ULONG>(ssid.size());
    std::memcpy(data.dot11Ssid.ucSSID, ssid.data(), ssid.size());
    data.dot11BssType = static_cast<DOT11_BSS_TYPE>(bssType);
    data.bSecurityEnabled = security;
    data.wlanReasonCode = reason;
    return bytesOf(data);
}
std::vector<BYTE> connection(const std::string &ssid, DWORD mode, DWORD bssType, BOOL security, DWORD reason) {
    return connectionData<WLAN_CONNECTION_NOTIFICATION_DATA>(ssid, mode, bssType, security, reason);
}
std::vector<BYTE> msm(const std::string &ssid, DWORD mode, DWORD bssType, BOOL security) {
    return connectionData<WLAN_MSM_NOTIFICATION_DATA>(ssid, mode, bssType, security, 0);
}

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class NotifyTest : public NativeWiFiTest {
protected:
    void SetUp() override {
        NativeWiFiTest::SetUp();
        wlan->ihv.reasonTexts[0x00028005] = u"The network is not available.";
        window = machine.windows.create();
    }
    // A manager bound to the adapter, telling window.
    void bindWith(HWND w) {
        wlanApi = LoadWlanApi();
        mgr = std::make_unique<CNativeWiFiMgr>(w, &ap, wlanApi, gVar.pRegistryClient, 1);
        ASSERT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), 0u);
        machine.debug.clear();
    }
    GUID ownGuid() { return iface().guid; }
    GUID otherGuid() {
        GUID g{};
        sim::parseGuid(kOtherGuid, g);
        return g;
    }
    std::vector<Message> messages(HWND w) {
        std::vector<Message> out;
        for (auto &m : machine.windows.posted(w)) out.push_back({m.message, m.wParam, m.lParam});
        return out;
    }

    HWND window = nullptr;
};

const std::string kPrefix = "NativeWiFi callback : ";

struct NotifyCase {
    const char *name;
    DWORD source;
    DWORD code;
    bool ownInterface;
    std::vector<BYTE> data;
    std::vector<std::string> lines;  // without the prefix
    std::vector<Message> posted;
};

TEST_F(NotifyTest, EachNotificationLogsItsLinesAndPostsItsMessage) {
    const std::string ssid32(32, 'S');
    const std::vector<NotifyCase> cases = {
        {"autoconf enabled", kAcm, 1, true, {}, {"wlan_notification_acm_autoconf_enabled\n"}, {}},
        {"autoconf on another interface", kAcm, 1, false, {}, {}, {}},
        {"bss type", kAcm, 5, true, dword(2),
         {"wlan_notification_acm_bss_type_change\n", "BSS Type is dot11_BSS_type_independent\n"}, {}},
        {"bss type unknown", kAcm, 5, true, dword(9),
         {"wlan_notification_acm_bss_type_change\n", "BSS Type is unknown\n"}, {}},
        {"power setting", kAcm, 6, true, dword(3),
         {"wlan_notification_acm_power_setting_change\n", "Power setting is wlan_power_setting_maximum_saving\n"}, {}},
        {"power setting unknown", kAcm, 6, true, dword(5),
         {"wlan_notification_acm_power_setting_change\n", "Power setting is unknown\n"}, {}},
        {"scan complete", kAcm, 7, true, {}, {}, {}},
        {"scan failure", kAcm, 8, true, dword(0x00028005),
         {"wlan_notification_acm_scan_fail\n", "The reason is The network is not available.\n"},
         {{WM_USER + 1, 0, 0}}},
        {"scan failure without text", kAcm, 8, true, dword(0x12345),
         {"wlan_notification_acm_scan_fail\n", "The reason is unknown\n"}, {{WM_USER + 1, 0, 0}}},
        {"scan failure on another interface", kAcm, 8, false, dword(0), {}, {}},
        {"connection start", kAcm, 9, true, connection("Lab", 1, 1, TRUE, 0),
         {"wlan_notification_acm_connection_start\n", "Connection mode is wlan_connection_mode_temporary_profile\n",
          "SSID is Lab\n", "BSS type is dot11_BSS_type_infrastructure\n", "Security is TRUE\n",
          "The reason is The operation was successful.\n"},
         {}},
        {"connection complete", kAcm, 10, true, connection(ssid32, 7, 3, 2, 0x00028005),
         {"wlan_notification_acm_connection_complete, ConnData Reason Code = 0x28005\n",
          "Connection mode is unknown\n", "SSID is " + ssid32 + "\n", "BSS type is dot11_BSS_type_any\n",
          "Security is FALSE\n", "The reason is The network is not available.\n"},
         {}},
        {"disconnected", kAcm, 21, true, connection("Lab", 4, 2, FALSE, 1),
         {"wlan_notification_acm_disconnected\n", "Connection mode is wlan_connection_mode_auto\n", "SSID is Lab\n",
          "BSS type is dot11_BSS_type_independent\n", "Security is FALSE\n", "The reason is unknown\n"},
         {}},
        {"connection data cut short", kAcm, 11, true, dword(0), {"wlan_notification_acm_connection_attempt_fail\n"}, {}},
        {"interface arrival anywhere", kAcm, 13, false, {}, {"wlan_notification_acm_interface_arrival\n"}, {}},
        {"interface removal anywhere", kAcm, 14, false, {}, {"wlan_notification_acm_interface_removal\n"}, {}},
        {"network available", kAcm, 19, true, {}, {"wlan_notification_acm_network_available\n"}, {}},
        {"acm code 0", kAcm, 0, true, {}, {}, {}},
        {"acm code 22", kAcm, 22, true, {}, {}, {}},
        {"peer join", kMsm, 11, true, msm("Lab", 0, 1, TRUE),
         {"wlan_notification_msm_peer_join\n", "Connection mode is wlan_connection_mode_profile\n", "SSID is Lab\n",
          "BSS type is dot11_BSS_type_infrastructure\n", "Security is TRUE\n"},
         {}},
        {"msm start", kMsm, 0, true, msm("", 5, 0, FALSE),
         {"wlan_notification_msm_start\n", "Connection mode is wlan_connection_mode_invalid\n", "SSID is \n",
          "BSS type is unknown\n", "Security is FALSE\n"},
         {}},
        {"msm on another interface", kMsm, 11, false, msm("Lab", 0, 1, TRUE), {}, {}},
        {"radio on, hardware off", kMsm, 7, true, radio(dot11_radio_state_on, dot11_radio_state_off),
         {"Radio state is ON\n", "wlan_notification_msm_radio_state_change\n"}, {{WM_USER + 2, 0, 0}}},
        {"radio off", kMsm, 7, true, radio(dot11_radio_state_off, dot11_radio_state_on),
         {"Radio state is OFF\n", "wlan_notification_msm_radio_state_change\n"}, {{WM_USER + 3, 0, 0}}},
        {"radio unknown", kMsm, 7, true, radio(dot11_radio_state_unknown, dot11_radio_state_on),
         {"wlan_notification_msm_radio_state_change\n"}, {}},
        {"radio on another interface", kMsm, 7, false, radio(dot11_radio_state_on, dot11_radio_state_on), {}, {}},
        {"signal quality", kMsm, 8, true, dword(50), {}, {}},
        {"msm code 13", kMsm, 13, true, {}, {}, {}},
        {"ihv 0x80000001", kIhv, 0, false, ihv(0x80000001), {}, {{WM_USER + 4, 0, 0}}},
        {"ihv 0x80000000", kIhv, 0, false, ihv(0x80000000), {}, {{WM_USER + 4, 0, 1}}},
        {"ihv 0x80000004", kIhv, 0, false, ihv(0x80000004), {}, {{WM_USER + 5, 0, 0}}},
        {"ihv 1", kIhv, 0, false, ihv(1, 77), {}, {{WM_USER + 6, 1, 0}}},
        {"ihv 33", kIhv, 0, false, ihv(33), {}, {{WM_USER + 6, 33, 0}}},
        {"ihv 0x80000005", kIhv, 0, false, ihv(0x80000005), {}, {{WM_USER + 6, 0x80000005, 0}}},
        {"ihv 0x80000010", kIhv, 0, false, ihv(0x80000010), {}, {{WM_USER + 6, 0x80000010, 0}}},
        {"ihv 0x80000003", kIhv, 0, false, ihv(0x80000003), {}, {{WM_USER + 7, 0, 0}}},
        {"ihv 0", kIhv, 0, true, ihv(0), {}, {}},
        {"ihv 34", kIhv, 0, true, ihv(34), {}, {}},
        {"ihv 0x80000002", kIhv, 0, true, ihv(0x80000002), {}, {}},
        {"ihv 0x80000011", kIhv, 0, true, ihv(0x80000011), {}, {}},
        {"ihv without data", kIhv, 0, true, {}, {}, {}},
        {"other source", WLAN_NOTIFICATION_SOURCE_SECURITY, 1, true, ihv(1), {}, {}},
    };
    bindWith(window);
    wlan->addInterface(kOtherGuid, "Another Adapter");
    for (const NotifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        machine.debug.clear();
        size_t before = machine.windows.posted(window).size();
        wlan->notify(c.ownInterface ? ownGuid() : otherGuid(), c.source, c.code, c.data);
        std::vector<std::string> expected;
        for (const std::string &line : c.lines) expected.push_back(kPrefix + line);
        EXPECT_EQ(machine.debug.lines(), expected);
        auto posted = messages(window);
        ASSERT_EQ(posted.size() - before, c.posted.size());
        for (size_t i = 0; i < c.posted.size(); ++i) {
            EXPECT_EQ(posted[before + i].message, c.posted[i].message);
            EXPECT_EQ(posted[before + i].wParam, c.posted[i].wParam);
            EXPECT_EQ(posted[before + i].lParam, c.posted[i].lParam);
        }
    }
}

TEST_F(NotifyTest, RegistersOnceForAcmMsmAndIhvAndAgainAfterEveryInit) {
    bindWith(window);
    auto registrations = wlan->registrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].sources, 0x58u);
    EXPECT_EQ(registrations[0].client, mgr->ClientHandle());
    size_t calls = wlan->callsOf("WlanRegisterNotification").size();
    ASSERT_EQ(mgr->Init(adapter->deviceDescription.c_str(), 4), 0u);
    EXPECT_EQ(wlan->callsOf("WlanRegisterNotification").size(), calls + 1);
    EXPECT_EQ(wlan->registrations().size(), 1u);

    // The manager unregisters while its handle is still open, then closes it.
    mgr.reset();
    EXPECT_TRUE(wlan->registrations().empty());
    EXPECT_TRUE(machine.debug.contains("UnRegister notification call back Successfully!\n"));
    auto calls2 = wlan->calls();
    size_t unregister = calls2.size(), close = calls2.size();
    for (size_t i = 0; i < calls2.size(); ++i) {
        if (calls2[i].function == "WlanRegisterNotification") unregister = i;
        if (calls2[i].function == "WlanCloseHandle") close = i;
    }
    EXPECT_LT(unregister, close) << "unregistered before the handle closed";
}

// A manager that goes while the service would keep its registration must
// leave nothing the service can still call freed: a later notification
// reaches no freed object (AddressSanitizer sees any that does).
TEST_F(NotifyTest, NoRegistrationOutlivesItsObjectWhateverTheServiceRefuses) {
    struct Row {
        const char *label;
        bool refuseUnregister, refuseClose;
        const char *logged;
    } rows[] = {
        {"close refused", false, true, "UnRegister notification call back Successfully!\n"},
        {"unregistration refused", true, false, "UnRegister notification call back Failed!\n"},
        {"both refused", true, true, "its object is kept"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        bindWith(window);
        ASSERT_EQ(wlan->registrations().size(), 1u);
        if (row.refuseUnregister) wlan->fail("WlanRegisterNotification", ERROR_NOT_ENOUGH_MEMORY);
        if (row.refuseClose) wlan->fail("WlanCloseHandle", ERROR_NOT_ENOUGH_MEMORY);
        mgr.reset();
        FreeLibrary(wlanApi);
        wlanApi = nullptr;
        wlan->clearFailures();
        EXPECT_TRUE(machine.debug.contains(row.logged));
        EXPECT_EQ(wlan->registrations().empty(), !(row.refuseUnregister && row.refuseClose));
        // The notification still finds a live object, or no registration.
        wlan->notify(ownGuid(), kAcm, 8, dword(0));
        wlan->notify(ownGuid(), kIhv, 0, ihv(0x80000001));
        // Whatever was kept for the service belongs to this machine's
        // handle, which the next round does not reuse.
        for (const auto &r : wlan->registrations()) WlanCloseHandle(r.client, nullptr);
    }
}

TEST_F(NotifyTest, ANewBindingMovesTheInterfaceMatch) {
    sim::WlanInterface &other = wlan->addInterface(kOtherGuid, "Another Adapter");
    bindWith(window);
    ASSERT_EQ(mgr->Init("Another Adapter", 4), 0u);
    wlan->notify(ownGuid(), kAcm, 8, dword(0));
    EXPECT_TRUE(messages(window).empty());
    wlan->notify(other.guid, kAcm, 8, dword(0));
    EXPECT_EQ(messages(window).size(), 1u);
}

TEST_F(NotifyTest, WithoutALiveWindowNothingIsPostedButTheLogGoesOn) {
    bindWith(nullptr);
    wlan->notify(ownGuid(), kAcm, 8, dword(0));
    wlan->notify(ownGuid(), kIhv, 0, ihv(5));
    EXPECT_TRUE(machine.windows.all().empty());
    EXPECT_TRUE(machine.debug.contains(kPrefix + "wlan_notification_acm_scan_fail\n"));

    mgr.reset();
    machine.debug.clear();
    bindWith(window);
    machine.windows.destroy(window);
    wlan->notify(ownGuid(), kIhv, 0, ihv(5));
    EXPECT_TRUE(machine.windows.all().empty());
}

TEST_F(NotifyTest, NullDataOrAForeignContextIsIgnored) {
    bindWith(window);
    auto registration = wlan->registrations().at(0);
    registration.callback(nullptr, registration.context);
    WLAN_NOTIFICATION_DATA data{};
    data.NotificationSource = kIhv;
    DWORD words[2] = {1, 0};
    data.pData = words;
    data.dwDataSize = sizeof words;
    // A context that is not the object handling the call.
    int stranger = 0;
    static_cast<CNativeWiFiNotify *>(registration.context)->HandleNotification(&data, &stranger);
    EXPECT_TRUE(machine.windows.all().empty());
    registration.callback(&data, registration.context);
    EXPECT_EQ(machine.windows.all().size(), 1u);
}

TEST_F(NotifyTest, MissingFunctionsRegisterNothingAndLogNoReason) {
    wlan->removeExport("WlanRegisterNotification");
    wlan->removeExport("WlanReasonCodeToString");
    bindWith(window);
    EXPECT_TRUE(wlan->registrations().empty());
    // Driving the object directly: the reason text function is missing.
    CNativeWiFiNotify notify(mgr.get(), nullptr, &mgr->Interface(), window, wlanApi);
    WLAN_NOTIFICATION_DATA data{};
    data.NotificationSource = kAcm;
    data.NotificationCode = 8;
    data.InterfaceGuid = ownGuid();
    DWORD reason = 0;
    data.pData = &reason;
    data.dwDataSize = sizeof reason;
    notify.HandleNotification(&data, &notify);
    EXPECT_EQ(machine.debug.lines(), (std::vector<std::string>{kPrefix + "wlan_notification_acm_scan_fail\n",
                                                               kPrefix + "The reason is unknown\n"}));
    EXPECT_EQ(messages(window).size(), 1u);
}

TEST_F(NotifyTest, NotificationsArriveOnTheServiceThread) {
    bindWith(window);
    std::thread::id service = wlan->notifyOnServiceThread(ownGuid(), kMsm, 7, radio(dot11_radio_state_off,
                                                                                     dot11_radio_state_on));
    EXPECT_NE(service, std::this_thread::get_id());
    auto posted = machine.windows.posted(window);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_USER + 3u);
    EXPECT_EQ(posted[0].thread, service);
    EXPECT_TRUE(machine.debug.contains(kPrefix + "Radio state is OFF\n"));
}

TEST_F(NotifyTest, WhatTheServiceRaisesItselfReachesTheWindow) {
    bindWith(window);
    // A scan the service cannot finish, and the radio switched off by the
    // manager: both come back from the service's thread.
    iface().scanFailure = 0x00028005;
    ASSERT_EQ(mgr->Scan(), 0u);
    iface().phys = {{dot11_phy_type_erp}};
    ASSERT_EQ(mgr->SetSWRadioState(0), 0u);
    wlan->waitForNotifications();
    auto posted = machine.windows.posted(window);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_USER + 1u);
    EXPECT_EQ(posted[1].message, WM_USER + 3u);
    for (const auto &m : posted) EXPECT_EQ(m.thread, wlan->serviceThread());
    EXPECT_TRUE(machine.debug.contains(kPrefix + "The reason is The network is not available.\n"));
}

TEST_F(NotifyTest, ConcurrentDeliveriesWhileTheCallerRebindsLoseNothing) {
    wlan->addInterface(kOtherGuid, "Another Adapter");
    bindWith(window);
    constexpr int kThreads = 4, kEach = 50;
    const GUID own = ownGuid();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) wlan->notify(own, kIhv, 0, ihv(static_cast<DWORD>(t + 1), static_cast<DWORD>(i)));
        });
    // The caller's thread selects adapters meanwhile; IHV events do not
    // depend on the interface, so every one must arrive.
    for (int i = 0; i < 20; ++i)
        mgr->Init(i % 2 ? adapter->deviceDescription.c_str() : "Another Adapter", 4);
    for (auto &t : threads) t.join();
    auto posted = machine.windows.posted(window);
    ASSERT_EQ(posted.size(), static_cast<size_t>(kThreads * kEach));
    int perCode[kThreads + 1] = {};
    for (auto &m : posted) {
        ASSERT_EQ(m.message, WM_USER + 6u);
        ASSERT_GE(m.wParam, 1u);
        ASSERT_LE(m.wParam, static_cast<WPARAM>(kThreads));
        EXPECT_NE(m.thread, std::this_thread::get_id());
        ++perCode[m.wParam];
    }
    for (int t = 1; t <= kThreads; ++t) EXPECT_EQ(perCode[t], kEach);
}

}  // namespace
}  // namespace kvtest
