// The status poll through the exports on an XP access point: the record
// byte for byte, the statistics kept between polls, the rate and noise
// conversions by chip family, the fallbacks of failed requests, and the two
// conversions exported on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ap_fixture.h"
#include "status_record.h"
#include "softap/wlan_status.h"

using kvtest::call;
using sim::driver::Bytes;
using sim::driver::le32;

namespace {

constexpr BYTE kSentinel = kvtest::kStatusSentinel;
using kvtest::sentinelStatus;
using kvtest::untouched;
using kvtest::linkStatusBytes;

using StatusTest = kvtest::StatusPollTest;

TEST_F(StatusTest, RecordOfAConfiguredAccessPointByteForByte) {
    bringUp(4);
    Bytes ssid(36, 0);
    ssid[0] = 3;
    std::memcpy(ssid.data() + 4, "Lab", 3);
    driver.setBytes("ssid", ssid);
    driver.setDword("encryptionStatus", 4);    // AES
    driver.setDword("authenticationMode", 6);  // WPA2-PSK
    driver.setDword("extraInfo", 0x00000002);

    ApWLANStatus expected = sentinelStatus();
    expected.MediaState = 0;
    expected.MediaStateValid = 1;
    expected.ExtraInfo = 2;
    expected.ExtraInfoValid = NETCFG_FOUND;  // the network-configuration result replaces the flag
    std::memcpy(&expected.Ssid, ssid.data(), 36);
    const BYTE bssid[6] = {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x01};
    std::memcpy(expected.Bssid, bssid, 6);
    kvtest::presetDriverAnswers(expected);
    Bytes configuration = driver.bytes("configuration");
    std::memcpy(&expected.Configuration, configuration.data(), 32);
    expected.AuthenticationMode = 6;
    expected.EncryptionStatus = 4;
    expected.TxPower = 100;
    Bytes statistics = driver.bytes("statistics");
    BYTE *stats = reinterpret_cast<BYTE *>(&expected.Statistics);
    std::memcpy(stats, statistics.data(), 4);                // the length; its padding is the caller's
    std::memcpy(stats + 8, statistics.data() + 8, 176 - 8);  // the counters up to WEP-undecryptable
    expected.RcvOk = 5000;
    expected.RcvNoBuffer = 3;
    expected.AdapterNetInfo = netInfo();
    driver.clearRequests();

    ApWLANStatus actual = poll();
    const BYTE *a = reinterpret_cast<const BYTE *>(&actual);
    const BYTE *e = reinterpret_cast<const BYTE *>(&expected);
    for (size_t i = 0; i < sizeof(ApWLANStatus); ++i)
        EXPECT_EQ(a[i], e[i]) << "byte " << i;
    // Nothing of the Vista part is written on XP.
    for (size_t i = kApWLANStatusSize2000Xp; i < sizeof(ApWLANStatus); ++i) ASSERT_EQ(a[i], kSentinel) << i;
    EXPECT_GE(kvtest::withoutProbe(driver).size(), 20u);
    // The last transmit rate gives the rate and the HT word from one answer.
    EXPECT_EQ(driver.requestsFor(0x0D71011C).size(), 1u);
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP_XP::QueryApWLANStatus()\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- SoftAP_XP::QueryApWLANStatus()\n"));
}

TEST_F(StatusTest, SecondPollReportsTrafficAndSmoothsQualities) {
    bringUp(4);
    driver.setDword("rssi", static_cast<DWORD>(-60));
    driver.setBytes("linkStatus", linkStatusBytes(0, 80, 1000000, 3000000));
    ApWLANStatus first = poll();
    EXPECT_EQ(first.SignalQuality1, 60);
    EXPECT_EQ(first.LinkStatus.LinkQuality, 100u);
    EXPECT_EQ(first.TxThroughput, 0.0);
    EXPECT_EQ(first.RxThroughput, 0.0);

    driver.setDword("rssi", static_cast<DWORD>(-55));
    // Transmitted bytes up by 250,000; the received counter went backwards.
    driver.setBytes("linkStatus", linkStatusBytes(0, 0, 1250000, 2000000));
    ApWLANStatus second = poll();
    EXPECT_EQ(second.SignalQuality1, 65);  // (70 + 60) / 2 + 0.5, rounded toward zero
    EXPECT_EQ(second.LinkStatus.LinkQuality, 55u);  // 0 -> 10, then (10 + 100) / 2 + 0.5
    EXPECT_EQ(second.TxThroughput, 1000.0);
    EXPECT_EQ(second.RxThroughput, 0.0);

    // The counter that went down is the new base.
    driver.setBytes("linkStatus", linkStatusBytes(0, 0, 1250000, 2500000));
    EXPECT_EQ(poll().RxThroughput, 2000.0);
}

TEST_F(StatusTest, RatesAndNoiseByChipFamily) {
    struct Row {
        const char *name;
        LONG model;
        DWORD txWord;         // lastTxRate (802.11n families)
        DWORD linkTxRate;     // 500 kbit/s units (legacy families)
        DWORD rxValue;        // lastRxRate: an index (legacy) or a word
        LONG rssi1, rssi2, rssi3;
        DWORD noiseRaw;
        double txRate, rxRate;
        LONG noise, noiseQuality;
        WORD htStatus;
    };
    const Row rows[] = {
        {"11n OFDM 18", 4, 0x4003, 0, 0x4003, -60, -75, -80, 0, 18.0, 18.0, -92, 26, 0x4003},
        {"11n CCK 5.5", 5, 0x0002, 0, 0x0003, -75, -80, -85, 0, 5.5, 11.0, -81, 63, 0x0002},
        {"11n CCK index 9 is 2", 6, 0x0009, 0, 0x0008, -75, -200, -200, 0, 2.0, 1.0, -75, 83, 0x0009},
        {"11n CCK index 12 has no rate", 7, 0x000C, 0, 0x000C, -72, -90, -90, 0, 0.0, 0.0, -300, 0, 0x000C},
        {"11n HT 40 MHz short GI MCS 15", 8, 0x8000 | 0x0180 | 15, 0, 0x4000, -75, -78, -80, 0, 300.0, 6.0, -103, 0,
         0x818F},
        {"legacy 108 is 54", 0, 0, 108, 11, -60, -60, -60, 60, 54.0, 54.0, -83, 56, 0},
        {"legacy index above 11", 3, 0, 22, 12, -60, -60, -60, 43, 11.0, 1.0, -100, 0, 0},
        {"unknown family", 9, 0x4003, 108, 3, -60, -60, -60, 60, 1.0, 1.0, -83, 56, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bringUp(row.model);
        driver.setDword("lastTxRate", row.txWord);
        driver.setDword("lastRxRate", row.rxValue);
        driver.setBytes("linkStatus", linkStatusBytes(row.linkTxRate, 50, 0, 0));
        driver.setDword("rssi", static_cast<DWORD>(row.rssi1));
        driver.setDword("rssi2", static_cast<DWORD>(row.rssi2));
        driver.setDword("rssi3", static_cast<DWORD>(row.rssi3));
        driver.setDword("noiseLevel", row.noiseRaw);
        ApWLANStatus s = sentinelStatus();
        s.Noise = -300;  // kept when no rule applies
        ASSERT_EQ(call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &s), 1);
        EXPECT_EQ(s.TxRate, row.txRate);
        EXPECT_EQ(s.RxRate, row.rxRate);
        EXPECT_EQ(s.Noise, row.noise);
        EXPECT_EQ(s.NoiseQuality, row.noiseQuality);
        EXPECT_EQ(s.HtTransmitSetting, row.htStatus);
        // The link status request's length follows the family.
        auto link = driver.requestsFor(0x0D710102);
        ASSERT_EQ(link.size(), 1u);
        EXPECT_EQ(link[0].outLength, row.model >= 4 && row.model <= 8 ? 20u : 16u);
        deInitial();
        lib.reset();
    }
}

TEST_F(StatusTest, ExtremeDriverValuesAndAStaleNoiseFieldGiveALimitedQuality) {
    struct Row {
        const char *name;
        LONG model;
        DWORD snr, noiseRaw, txWord, rxValue;
        LONG callersNoise;
        LONG noise, noiseQuality;
    };
    // OFDM transmission: the noise follows the SNR; CCK with a 54 Mbit/s
    // reception: no rule applies and the field keeps the caller's value.
    const Row rows[] = {
        {"11n: the smallest SNR as a negative number", 4, 0x80000000, 0, 0x4003, 0x4003, 0, 2147483568, 100},
        {"11n: no rule keeps the caller's noise", 4, 30, 0, 0x0003, 0x4007, static_cast<LONG>(0xA5A5A5A5),
         static_cast<LONG>(0xA5A5A5A5), 0},
        {"11n: no rule keeps a large noise", 4, 30, 0, 0x0003, 0x4007, 0x7FFFFFF0, 0x7FFFFFF0, 100},
        {"legacy: the lowest raw value", 0, 30, 0x80000000, 0, 3, 0, 2147483505, 100},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bringUp(row.model);
        for (const char *rssi : {"rssi", "rssi2", "rssi3"}) driver.setDword(rssi, static_cast<DWORD>(-80));
        driver.setDword("snr0", row.snr);
        driver.setDword("snr1", row.snr);
        driver.setDword("noiseLevel", row.noiseRaw);
        driver.setDword("lastRxRate", row.rxValue);
        driver.setDword("lastTxRate", row.txWord);
        ApWLANStatus s = sentinelStatus();
        s.Noise = row.callersNoise;
        ASSERT_EQ(call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &s), 1);
        EXPECT_EQ(s.Noise, row.noise);
        EXPECT_EQ(s.NoiseQuality, row.noiseQuality);
        deInitial();
        lib.reset();
    }
}

TEST_F(StatusTest, FailedRequestsLeaveTheirFallbacks) {
    bringUp(4);
    driver.failOid(OID_802_11_SSID);
    driver.failOid(OID_802_11_BSSID);
    driver.failOid(OID_802_11_RSSI);
    driver.failOid(0x0D710125);  // RSSI 2
    driver.failOid(0x0D710102);  // link status
    driver.failOid(OID_802_11_STATISTICS);
    driver.failOid(0x00010114);  // media state
    driver.failOid(0x0D710118);  // transmit power
    adapter.listedBySystem = false;
    sim::Adapter wired;  // the system lists another adapter only
    wired.netCfgInstanceId = "{11111111-2222-3333-4444-555555555555}";
    wired.deviceDescription = "Wired Ethernet";
    wired.driverInstance = "0001";
    machine.addAdapter(wired);

    ApWLANStatus s = poll();
    // Without the link status the HT word is still asked for, once.
    EXPECT_EQ(s.HtTransmitSetting, 0x4007);
    EXPECT_EQ(driver.requestsFor(0x0D71011C).size(), 1u);
    EXPECT_EQ(s.MediaStateValid, 0);
    EXPECT_EQ(s.Ssid.Ssid[0], 0);
    EXPECT_EQ(s.Ssid.Ssid[1], kSentinel);
    for (BYTE b : s.Bssid) EXPECT_EQ(b, 0);
    EXPECT_EQ(s.Rssi1, -200);
    EXPECT_EQ(s.SignalQuality1, 0);
    EXPECT_EQ(s.Rssi2Valid, 0);
    EXPECT_EQ(s.Rssi2, -200);
    EXPECT_EQ(s.SignalQuality2, 0);
    EXPECT_EQ(s.Rssi3Valid, 1);
    EXPECT_TRUE(untouched(&s.TxThroughput, sizeof(s.TxThroughput)));
    EXPECT_EQ(s.TxPower, 0u);
    EXPECT_TRUE(untouched(&s.Statistics, sizeof(s.Statistics)));
    EXPECT_EQ(s.ExtraInfoValid, NETCFG_NOT_LISTED);
    for (const char *line : {"[Korvane] QueryApWLANStatus: Query SSID Failed!\n",
                             "[Korvane] QueryApWLANStatus: Query BSSID Failed!\n",
                             "[Korvane] QueryApWLANStatus: Query RSSI1 Failed!\n",
                             "[Korvane] QueryApWLANStatus: Query LinkStatus Failed!\n",
                             "[Korvane] QueryApWLANStatus: Query Statistic Failed!\n",
                             "[Korvane] QueryApWLANStatus: Query OID_GEN_MEDIA_CONNECT_STATUS failed\n",
                             "[Korvane] SoftAP::GetTxPower(): Query PROXY_QN_OID_QUERY_TX_POWER_LEVEL_1 failed\n"})
        EXPECT_TRUE(machine.debug.contains(line)) << line;

    // The first sample is the first poll whose link status was read.
    driver.clearScript();
    EXPECT_EQ(poll().TxThroughput, 0.0);
}

TEST_F(StatusTest, UnansweredTransmitRateGivesTheRateFallbackAndNoHtWord) {
    bringUp(4);
    driver.failOid(0x0D71011C);
    ApWLANStatus s = poll();
    EXPECT_EQ(s.TxRate, 1.0);
    EXPECT_EQ(s.HtTransmitSetting, 0);
    EXPECT_EQ(driver.requestsFor(0x0D71011C).size(), 1u);
    // The log keeps both operations' lines.
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP::GetLastTxRatefor11n()\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- SoftAP::QueryHTStatus()\n"));
}

TEST_F(StatusTest, UnknownRssiGivesNoQualityAndDoesNotSmooth) {
    bringUp(4);
    driver.setDword("rssi", static_cast<DWORD>(-200));
    driver.setDword("rssi2", static_cast<DWORD>(-200));
    ApWLANStatus s = poll();
    EXPECT_EQ(s.SignalQuality1, 0);
    EXPECT_EQ(s.Rssi2Valid, 1);
    EXPECT_EQ(s.SignalQuality2, 0);
    driver.setDword("rssi", static_cast<DWORD>(-60));
    EXPECT_EQ(poll().SignalQuality1, 60);
}

TEST_F(StatusTest, ConvertRssiToSignalQuality) {
    load();
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_ConvertRssiToSignalQuality", -40), -2);  // not initialised
    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(kvtest::recordOf(adapter, 4)), 1);
    struct Row {
        LONG rssi, quality;
    };
    const Row rows[] = {{0, 100}, {-40, 100}, {-41, 98}, {-80, 20}, {-81, 15}, {-84, 0}, {-85, 0}, {-200, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rssi);
        EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_ConvertRssiToSignalQuality", row.rssi), row.quality);
    }
    driver.vanish();
    EXPECT_EQ(call<LONG(LONG)>(*lib, "KOVA_ConvertRssiToSignalQuality", -40), -9);
}

TEST_F(StatusTest, QueryHTStatusAndTheGuards) {
    load();
    WORD word = 0x1234;
    ApWLANStatus s = sentinelStatus();
    call<void(WORD *)>(*lib, "KOVA_QueryHTStatus", &word);
    EXPECT_EQ(word, 0x1234);  // not initialised: nothing called
    EXPECT_EQ(call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &s), 0);

    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(kvtest::recordOf(adapter, 4)), 1);
    call<void(WORD *)>(*lib, "KOVA_QueryHTStatus", &word);
    EXPECT_EQ(word, 0x4007);
    call<void(WORD *)>(*lib, "KOVA_QueryHTStatus", static_cast<WORD *>(nullptr));
    EXPECT_EQ(call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", static_cast<ApWLANStatus *>(nullptr)), 0);
    driver.failOid(0x0D71011C);
    call<void(WORD *)>(*lib, "KOVA_QueryHTStatus", &word);
    EXPECT_EQ(word, 0);
    deInitial();
    lib.reset();

    bringUp(2);  // no 802.11n: no request, 0
    word = 0x1234;
    call<void(WORD *)>(*lib, "KOVA_QueryHTStatus", &word);
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(driver.requestsFor(0x0D71011C).empty());
}

}  // namespace
