// The status poll through the exports on a Windows 7 access point: the
// connection from the WLAN service, the signal values and counters from the
// Vista driver, every field of the 540-byte record, the fallbacks of failed
// requests, and two pollers on two threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ap_fixture.h"
#include "status_record.h"
#include "platform/conversions.h"
#include "softap/wlan_status.h"
#include "wlan_service.h"

using kvtest::call;
using sim::driver::Bytes;

namespace {

constexpr BYTE kSentinel = kvtest::kStatusSentinel;
using kvtest::sentinelStatus;
using kvtest::untouched;
using kvtest::linkStatusBytes;
constexpr DWORD kVistaFirmwareProbe = 0xFF0C0005;
const std::vector<BYTE> kConnectedBssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

// Whether the driver of a Windows 2000/XP machine would know the identifier.
bool is2000XpIdentifier(DWORD oid) {
    switch (oid >> 16) {
    case 0x0D71: case 0x0DF1: case 0x0D01: case 0x0D02: case 0x0D81: case 0x0D82:
        return (oid & 0xFF00) < 0x0300;
    default:
        return false;
    }
}

class VistaStatusTest : public kvtest::StatusPollTest {
protected:
    VistaStatusTest() {
        machine.setWindows(6, 1, 7601);
        machine.files.write(machine.programDirectory() + "HWID.ini", "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
        wlan = &sim::installWlanService(machine);
        wi = wlan->interfaceOf(adapter);
        wi->connect("Lab", kConnectedBssid);
        wi->connection.channel = 11;
        wi->connection.mode = wlan_connection_mode_discovery_secure;
        wi->connection.profileName = u"Lab profile";
        wi->connection.oneXEnabled = TRUE;
        wi->connection.auth = DOT11_AUTH_ALGO_RSNA_PSK;
        wi->connection.cipher = DOT11_CIPHER_ALGO_CCMP;
    }

    // The driver's requests of the poll, without the export guard's probe.
    std::vector<sim::driver::Request> pollRequests() const {
        std::vector<sim::driver::Request> out;
        for (const auto &r : driver.requests())
            if (r.oid != kVistaFirmwareProbe) out.push_back(r);
        return out;
    }

public:
    sim::WlanService *wlan = nullptr;
    sim::WlanInterface *wi = nullptr;
};

TEST_F(VistaStatusTest, ConnectedInterfaceGivesTheWholeRecordFromVistaIdentifiersOnly) {
    bringUp(4);
    driver.setDword("extraInfo", 2);

    ApWLANStatus expected = sentinelStatus();
    expected.MediaState = 0;
    expected.MediaStateValid = 1;
    expected.ExtraInfo = 2;
    expected.ExtraInfoValid = 1;
    std::memset(&expected.Ssid, 0, sizeof(expected.Ssid));
    expected.Ssid.SsidLength = 3;
    std::memcpy(expected.Ssid.Ssid, "Lab", 3);
    std::memcpy(expected.Bssid, kConnectedBssid.data(), 6);
    expected.NetworkMode = 1;  // infrastructure
    kvtest::presetDriverAnswers(expected);
    expected.Configuration.DSConfig = 2462000;  // channel 11; the rest of the record is the caller's
    expected.AuthenticationMode = 7;            // RSNA-PSK: WPA2-PSK
    expected.EncryptionStatus = 6;              // CCMP: AES
    // The manager copies the transmitted-frame counters and the multicast
    // and FCS counts; the length, padding, received fragments and the
    // counters from WEP-undecryptable on stay the caller's.
    Bytes counters = driver.bytes("statistics");
    BYTE *stats = reinterpret_cast<BYTE *>(&expected.Statistics);
    std::memcpy(stats + 8, counters.data() + 8, 72);
    std::memcpy(stats + 88, counters.data() + 88, 16);
    expected.WEPICVErrorCount = 7;
    expected.AdapterNetInfo = netInfo();
    expected.ConnectionMode = wlan_connection_mode_discovery_secure;
    const char16_t name[] = u"Lab profile";  // with its terminator; the rest stays the caller's
    std::memcpy(expected.ProfileName, name, sizeof(name));
    expected.Dot1xEnabled = TRUE;
    driver.clearRequests();

    ApWLANStatus actual = poll();
    const BYTE *a = reinterpret_cast<const BYTE *>(&actual);
    const BYTE *e = reinterpret_cast<const BYTE *>(&expected);
    for (size_t i = 0; i < sizeof(ApWLANStatus); ++i) EXPECT_EQ(a[i], e[i]) << "byte " << i;

    auto requests = pollRequests();
    EXPECT_FALSE(requests.empty());
    for (const auto &r : requests) EXPECT_FALSE(is2000XpIdentifier(r.oid)) << std::hex << r.oid;
    // Each question once: the last transmit rate serves the rate and the HT word.
    for (DWORD oid : {0xFF0C0021u, 0xFF0C0009u, 0xFF0C000Fu, 0xFF0C000Bu})
        EXPECT_EQ(driver.requestsFor(oid).size(), 1u) << std::hex << oid;
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP::QueryApWLANStatus()\n"));
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP_Vista::QueryApWLANStatus: Configuration (ChannelToFrequency(11) = 2462000)"));
}

TEST_F(VistaStatusTest, ConnectionKindsAndNamesAsTheServiceReportsThem) {
    struct Row {
        const char *name;
        DOT11_BSS_TYPE bssType;
        DOT11_AUTH_ALGORITHM auth;
        DOT11_CIPHER_ALGORITHM cipher;
        std::u16string profile;
        LONG networkMode;
        DWORD authMode, encryption;
        std::u16string reported;
    };
    const std::u16string longName(40, u'p');
    const Row rows[] = {
        {"ad hoc open", dot11_BSS_type_independent, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE, u"a", 0, 0, 1,
         u"a"},
        {"shared WEP", dot11_BSS_type_infrastructure, DOT11_AUTH_ALGO_80211_SHARED_KEY, DOT11_CIPHER_ALGO_WEP,
         u"wep", 1, 1, 0, u"wep"},
        {"WEP-104 reads as disabled", dot11_BSS_type_infrastructure, DOT11_AUTH_ALGO_80211_OPEN,
         DOT11_CIPHER_ALGO_WEP104, u"w", 1, 0, 1, u"w"},
        {"WPA TKIP, long profile name cut to 33 characters", dot11_BSS_type_infrastructure, DOT11_AUTH_ALGO_WPA,
         DOT11_CIPHER_ALGO_TKIP, longName, 1, 3, 4, longName.substr(0, 33)},
    };
    bringUp(4);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        wi->connection.bssType = row.bssType;
        wi->connection.auth = row.auth;
        wi->connection.cipher = row.cipher;
        wi->connection.profileName = row.profile;
        ApWLANStatus s = poll();
        EXPECT_EQ(s.NetworkMode, row.networkMode);
        EXPECT_EQ(s.AuthenticationMode, row.authMode);
        EXPECT_EQ(s.EncryptionStatus, row.encryption);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(s.ProfileName)), row.reported);
    }
}

TEST_F(VistaStatusTest, DisconnectedInterfaceReportsNoConnection) {
    bringUp(4);
    wi->state = wlan_interface_state_disconnected;
    ApWLANStatus s = poll();
    EXPECT_EQ(s.MediaStateValid, 1);
    EXPECT_EQ(s.MediaState, 1);
    for (size_t i = 0; i < sizeof(s.Ssid); ++i) EXPECT_EQ(reinterpret_cast<const BYTE *>(&s.Ssid)[i], 0) << i;
    for (BYTE b : s.Bssid) EXPECT_EQ(b, 0);
    // The maps of the presets: open, no cipher, infrastructure.
    EXPECT_EQ(s.AuthenticationMode, 0u);
    EXPECT_EQ(s.EncryptionStatus, 1u);
    EXPECT_EQ(s.NetworkMode, 1);
    EXPECT_TRUE(untouched(&s.ConnectionMode, kApWLANStatusSizeVista - kApWLANStatusSize2000Xp));
    EXPECT_EQ(s.Rssi1, -45);  // the driver still answers
}

TEST_F(VistaStatusTest, UnreadableInterfaceStateWritesOnlyTheValidFlag) {
    const struct {
        const char *name;
        void (*arrange)(VistaStatusTest &);
    } rows[] = {
        {"state query refused",
         [](VistaStatusTest &t) { t.wlan->failQuery(wlan_intf_opcode_interface_state, ERROR_INVALID_STATE); }},
        {"adapter without a WLAN interface",
         [](VistaStatusTest &t) { t.wlan->interfaces().clear(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        bringUp(4);
        row.arrange(*this);
        driver.clearRequests();
        ApWLANStatus s = sentinelStatus();
        EXPECT_EQ(poll(s), 0);
        EXPECT_EQ(s.MediaStateValid, 0);
        const BYTE *b = reinterpret_cast<const BYTE *>(&s);
        for (size_t i = 0; i < sizeof(s); ++i)
            if (i < 4 || i >= 8) ASSERT_EQ(b[i], kSentinel) << "byte " << i;
        EXPECT_TRUE(pollRequests().empty());
        deInitial();
        lib.reset();
        wlan->clearFailures();
        if (wlan->interfaces().empty()) {
            wi = &wlan->addInterface(adapter);
            wi->connect("Lab", kConnectedBssid);
        }
    }
}

TEST_F(VistaStatusTest, FailedDriverQueriesLeaveTheirFallbacks) {
    bringUp(4);
    for (DWORD oid : {0xFF0C000Fu, 0xFF0C0010u, 0xFF0C0022u, 0xFF0C0023u, 0xFF0C0024u, 0xFF0C000Du, 0xFF0C0009u,
                      0xFF0C000Bu})
        driver.failOid(oid);
    ApWLANStatus s = poll();
    EXPECT_EQ(s.Rssi1, -200);
    EXPECT_EQ(s.SignalQuality1, 0);
    EXPECT_EQ(s.Rssi2Valid, 0);
    EXPECT_EQ(s.Rssi2, -200);
    EXPECT_EQ(s.SignalQuality2, 0);
    EXPECT_EQ(s.Rssi3Valid, 0);
    EXPECT_EQ(s.Rssi3, -200);
    EXPECT_EQ(s.SignalQuality3, 0);
    EXPECT_EQ(s.Snr0, 0u);
    EXPECT_EQ(s.Snr1, 0u);
    EXPECT_EQ(s.ExtraInfoValid, 0);
    EXPECT_TRUE(untouched(&s.ExtraInfo, sizeof(s.ExtraInfo)));
    EXPECT_TRUE(untouched(&s.LinkStatus, sizeof(s.LinkStatus)));
    EXPECT_TRUE(untouched(&s.TxRate, sizeof(s.TxRate)));
    EXPECT_TRUE(untouched(&s.TxThroughput, sizeof(s.TxThroughput)));
    EXPECT_TRUE(untouched(&s.Statistics, sizeof(s.Statistics)));
    EXPECT_TRUE(untouched(&s.WEPICVErrorCount, sizeof(s.WEPICVErrorCount)));
    // Without the link status the HT word is still asked for, once.
    EXPECT_EQ(s.HtTransmitSetting, 0x4007);
    EXPECT_EQ(driver.requestsFor(0xFF0C0021).size(), 1u);
    // The connection still comes from the WLAN service.
    EXPECT_EQ(s.Ssid.SsidLength, 3u);
    for (const char *line : {"[Korvane] QueryApWLANStatus: Query RSSI1 Failed!",
                             "[Korvane] QueryApWLANStatus: Query RSSI2 Failed!",
                             "[Korvane] QueryApWLANStatus: Query RSSI3 Failed!"}) {
        EXPECT_TRUE(machine.debug.contains(line)) << line;
        EXPECT_FALSE(machine.debug.contains(std::string(line) + "\n")) << line;
    }
    EXPECT_FALSE(machine.debug.contains("Query LinkStatus Failed!"));
}

TEST_F(VistaStatusTest, SmoothingAndTrafficBetweenPolls) {
    bringUp(4);
    auto link = [&](DWORD quality, DWORD tx, DWORD rx) { driver.setBytes("linkStatus", linkStatusBytes(0, quality, tx, rx)); };
    driver.setDword("rssi", static_cast<DWORD>(-60));
    link(80, 1000000, 3000000);
    ApWLANStatus first = poll();
    EXPECT_EQ(first.SignalQuality1, 60);
    EXPECT_EQ(first.LinkStatus.LinkQuality, 100u);
    EXPECT_EQ(first.TxThroughput, 0.0);

    driver.setDword("rssi", static_cast<DWORD>(-55));
    link(0, 1250000, 2000000);
    ApWLANStatus second = poll();
    EXPECT_EQ(second.SignalQuality1, 65);
    EXPECT_EQ(second.LinkStatus.LinkQuality, 55u);
    EXPECT_EQ(second.TxThroughput, 1000.0);
    EXPECT_EQ(second.RxThroughput, 0.0);

    // An unknown RSSI counts as quality 0 and is smoothed like any value.
    driver.setDword("rssi", static_cast<DWORD>(-200));
    EXPECT_EQ(poll().SignalQuality1, 33);  // (0 + 65) / 2 + 0.5
}

TEST_F(VistaStatusTest, TwoPollersKeepTheStatisticsConsistent) {
    bringUp(4);
    // Every link-status answer reports 1000 more transmitted bytes: each poll
    // after the first, whichever thread runs it, sees exactly that traffic.
    DWORD transmitted = 0;
    driver.define("linkStatus", Bytes(20, 0))
        .queries({0xFF0C0009})
        .minLength(16)
        .onQuery([&transmitted](sim::driver::ReplacementDriver &, sim::driver::Exchange &x) {
            if (x.length < 16) return sim::driver::kShortQueryBufferError;
            std::memset(x.buffer, 0, x.length);
            transmitted += 1000;
            const DWORD v[] = {0, 80, transmitted, 0};
            std::memcpy(x.buffer, v, sizeof v);
            x.written = x.length;
            return DWORD(0);
        });
    driver.setDword("rssi", static_cast<DWORD>(-60));
    constexpr int kPolls = 40;
    std::vector<double> throughput[2];
    std::vector<LONG> quality[2];
    auto poller = [&](int t) {
        for (int i = 0; i < kPolls; ++i) {
            ApWLANStatus s = sentinelStatus();
            if (call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &s) != 1) return;
            throughput[t].push_back(s.TxThroughput);
            quality[t].push_back(s.SignalQuality1);
        }
    };
    std::thread a(poller, 0), b(poller, 1);
    a.join();
    b.join();
    ASSERT_EQ(throughput[0].size() + throughput[1].size(), 2u * kPolls);
    int firstSamples = 0;
    for (int t = 0; t < 2; ++t) {
        for (double kbps : throughput[t]) {
            if (kbps == 0.0) ++firstSamples;
            else EXPECT_EQ(kbps, 4.0);  // 1000 bytes * 8 / 1000 * 0.5
        }
        for (LONG q : quality[t]) EXPECT_EQ(q, 60);
    }
    EXPECT_EQ(firstSamples, 1);
}

}  // namespace
