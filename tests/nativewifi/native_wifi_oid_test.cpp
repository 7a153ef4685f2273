// The Vista side's driver requests: each goes through the manager to its
// owner's OID primitives, so the driver sees the identifier with the set mark
// of Windows 7 on sets, and the length of the request's record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "nativewifi/native_wifi_oid.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace {

using kvtest::NativeWiFiTest;

class NativeWiFiOid : public NativeWiFiTest {
protected:
    void SetUp() override {
        NativeWiFiTest::SetUp();
        bind();
        oid = mgr->OidRequests();
        ASSERT_NE(oid, nullptr);
        drv->clearRequests();
    }
    // The one request the driver saw since the last clear.
    sim::driver::Request only() {
        auto requests = kvtest::withoutProbe(*drv);
        EXPECT_EQ(requests.size(), 1u);
        drv->clearRequests();
        return requests.empty() ? sim::driver::Request{} : requests[0];
    }
    CNativeWiFiOID *oid = nullptr;
};

TEST_F(NativeWiFiOid, EachRequestNamesItsIdentifierAndLength) {
    const BYTE mac[6] = {1, 2, 3, 4, 5, 6};
    const struct Row {
        const char *name;
        std::function<LONG(CNativeWiFiOID &)> run;
        DWORD oid;  // as handed to the manager
        bool set;
        DWORD length;
    } rows[] = {
        {"QueryRSSI1", [](CNativeWiFiOID &o) { LONG v; return o.QueryRSSI1(&v); }, 0xFF0C000F, false, 4},
        {"QueryRSSI2", [](CNativeWiFiOID &o) { LONG v; return o.QueryRSSI2(&v); }, 0xFF0C0010, false, 4},
        {"QueryRSSI3", [](CNativeWiFiOID &o) { LONG v; return o.QueryRSSI3(&v); }, 0xFF0C0022, false, 4},
        {"QuerySNR0", [](CNativeWiFiOID &o) { LONG v; return o.QuerySNR0(&v); }, 0xFF0C0023, false, 4},
        {"QuerySNR1", [](CNativeWiFiOID &o) { LONG v; return o.QuerySNR1(&v); }, 0xFF0C0024, false, 4},
        {"QueryExtraInfo", [](CNativeWiFiOID &o) { LONG v; return o.QueryExtraInfo(&v); }, 0xFF0C000D, false, 4},
        {"SetDesiredBssid", [&](CNativeWiFiOID &o) { return o.SetDesiredBssid(mac); }, 0x0E01017E, true, 20},
        {"SetRTSThreshold", [](CNativeWiFiOID &o) { return o.SetRTSThreshold(2347); }, 0x0D01031F, true, 4},
        {"SetFragThreshold", [](CNativeWiFiOID &o) { return o.SetFragThreshold(2346); }, 0x0D010322, true, 4},
        {"SetTxPower", [](CNativeWiFiOID &o) { return o.SetTxPower(1); }, 0xFF8C0007, true, 4},
        {"SetPowerManagement", [](CNativeWiFiOID &o) { return o.SetPowerManagement(16); }, 0x0E01017B, true, 4},
        {"SetHtPhyMode", [](CNativeWiFiOID &o) { return o.SetHtPhyMode(OID_SET_HT_PHYMODE{}); }, 0xFF8C0028, true, 12},
        {"FlushBssList", [](CNativeWiFiOID &o) { return o.FlushBssList(); }, 0x0E01017A, true, 0},
        {"RequestDisconnect", [](CNativeWiFiOID &o) { return o.RequestDisconnect(); }, 0x0E01018E, true, 0},
        {"QuerySupportedPhyTypes",
         [](CNativeWiFiOID &o) { DWORD t[kMaxSupportedPhyTypes], c; return o.QuerySupportedPhyTypes(t, &c); },
         0x0D010326, false, 264},
        {"SetProxyValue", [](CNativeWiFiOID &o) { return o.SetProxyValue(3); }, 0xFF8C0030, true, 4},
        {"SetWscRecord", [](CNativeWiFiOID &o) { return o.SetWscRecord(WscRecord{}); }, 0xFF8C0049, true, 996},
        {"QueryProxyValue", [](CNativeWiFiOID &o) { DWORD v; return o.QueryProxyValue(&v); }, 0xFF710152, false, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.run(*oid);
        sim::driver::Request r = only();
        EXPECT_EQ(r.oid, row.set ? MarkSetOid(41, row.oid) : row.oid) << std::hex << r.oid;
        EXPECT_EQ(r.set, row.set);
        EXPECT_EQ(r.outLength, row.length);
    }
}

TEST_F(NativeWiFiOid, SignalValuesFallBackWhenTheDriverDoesNotAnswer) {
    using Query = std::function<LONG(LONG *)>;
    CNativeWiFiOID &o = *oid;
    CNativeWiFiMgr &m = *mgr;
    const struct {
        const char *name;
        DWORD oid;
        Query direct, forwarded;
        LONG fallback;
    } rows[] = {
        {"RSSI1", 0xFF0C000F, [&](LONG *v) { return o.QueryRSSI1(v); }, [&](LONG *v) { return m.QueryRSSI1(v); }, -200},
        {"RSSI2", 0xFF0C0010, [&](LONG *v) { return o.QueryRSSI2(v); }, [&](LONG *v) { return m.QueryRSSI2(v); }, -200},
        {"RSSI3", 0xFF0C0022, [&](LONG *v) { return o.QueryRSSI3(v); }, [&](LONG *v) { return m.QueryRSSI3(v); }, -200},
        {"SNR0", 0xFF0C0023, [&](LONG *v) { return o.QuerySNR0(v); }, [&](LONG *v) { return m.QuerySNR0(v); }, 0},
        {"SNR1", 0xFF0C0024, [&](LONG *v) { return o.QuerySNR1(v); }, [&](LONG *v) { return m.QuerySNR1(v); }, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        drv->answerOid(row.oid, {0xC4, 0xFF, 0xFF, 0xFF});  // -60
        LONG value = 1234;
        EXPECT_NE(row.direct(&value), 0);
        EXPECT_EQ(value, -60);
        drv->clearScript();
        drv->failOid(row.oid);
        value = 1234;
        EXPECT_EQ(row.forwarded(&value), 0);
        EXPECT_EQ(value, row.fallback);
        drv->clearScript();
    }
    // The extra status word is left as the driver left it.
    drv->failOid(0xFF0C000D);
    LONG extra = 77;
    EXPECT_EQ(mgr->QueryExtraInfo(&extra), 0);
    EXPECT_EQ(extra, 77);
}

TEST_F(NativeWiFiOid, TransmitPowerCodesBecomePercentages) {
    const struct {
        LONG code;
        DWORD sent;
    } rows[] = {{1, 100}, {2, 75}, {3, 50}, {4, 25}, {5, 10}, {6, 6}, {0, 0xFFFFFFFF}, {7, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        oid->SetTxPower(row.code);
        sim::driver::Request r = only();
        DWORD sent = 0;
        ASSERT_EQ(r.bytesIn.size(), 4u);
        std::memcpy(&sent, r.bytesIn.data(), 4);
        EXPECT_EQ(sent, row.sent);
    }
}

TEST_F(NativeWiFiOid, ChannelFrequencyChangesOnlyTheDsConfiguration) {
    NDIS_802_11_CONFIGURATION before = drv->record<NDIS_802_11_CONFIGURATION>("configuration");
    ASSERT_NE(before.BeaconPeriod, 0u);
    EXPECT_NE(oid->SetChannelFrequency(2437000 + 25000), 0);
    auto requests = kvtest::withoutProbe(*drv);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].oid, 0xFF0C003Bu);
    EXPECT_EQ(requests[1].oid, 0xFF8C003Bu);
    ASSERT_EQ(requests[1].bytesIn.size(), 32u);
    NDIS_802_11_CONFIGURATION sent;
    std::memcpy(&sent, requests[1].bytesIn.data(), sizeof sent);
    NDIS_802_11_CONFIGURATION expected = before;
    expected.DSConfig = 2462000;
    EXPECT_EQ(std::memcmp(&sent, &expected, sizeof sent), 0);
    EXPECT_EQ(drv->record<NDIS_802_11_CONFIGURATION>("configuration").DSConfig, 2462000u);

    // Without the driver's record there is nothing to keep: nothing is sent.
    drv->clearRequests();
    drv->failOid(0xFF0C003B);
    EXPECT_EQ(oid->SetChannelFrequency(5180000), 0);
    EXPECT_TRUE(drv->requestsFor(0xFF8C003B).empty());
    EXPECT_TRUE(machine.debug.contains("frequency not set"));
}

TEST_F(NativeWiFiOid, DesiredBssidIsAOneEntryNativeWiFiList) {
    const BYTE mac[6] = {0x00, 0x0C, 0x43, 0xAA, 0xBB, 0xCC};
    oid->SetDesiredBssid(mac);
    sim::driver::Request r = only();
    const sim::driver::Bytes expected = {0x80, 0x01, 0x14, 0x00, 1, 0, 0, 0, 1,    0,    0,    0,
                                         0x00, 0x0C, 0x43, 0xAA, 0xBB, 0xCC, 0, 0};
    EXPECT_EQ(r.bytesIn, expected);
}

TEST_F(NativeWiFiOid, SupportedPhyTypesAreCopiedOnlyWhenAnswered) {
    sim::driver::Bytes answer(264, 0);
    answer[0] = 2;  // entries
    answer[4] = 2;  // total
    answer[8] = 4;  // OFDM
    answer[12] = 7;  // HT
    drv->answerOid(0x0D010326, answer);
    DWORD types[kMaxSupportedPhyTypes] = {}, count = 0;
    EXPECT_NE(oid->QuerySupportedPhyTypes(types, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(types[0], 4u);
    EXPECT_EQ(types[1], 7u);
    drv->clearScript();
    drv->failOid(0x0D010326);
    count = 99;
    types[0] = 99;
    EXPECT_EQ(oid->QuerySupportedPhyTypes(types, &count), 0);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(types[0], 99u);
}

TEST_F(NativeWiFiOid, RtsThresholdLogsItsIdentifierResultAndValue) {
    oid->SetRTSThreshold(2347);
    drv->failOid(MarkSetOid(41, 0x0D01031F));
    EXPECT_EQ(oid->SetRTSThreshold(500), 0);
    for (const char *line : {"Oid = 0x0d01031f (Status=1), NDIS_802_11_RTS_THRESHOLD = 2347\n",
                             "Oid = 0x0d01031f (Status=0), NDIS_802_11_RTS_THRESHOLD = 500\n"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(machine.debug.contains(std::string("[Korvane] CNativeWiFiOID::SetRTSThreshold(), Set RTS_THRESHOLD ") + line));
    }
}

TEST_F(NativeWiFiOid, StationSettingsOfTheManagerReachTheDriver) {
    EXPECT_EQ(CNativeWiFiMgr::PowerModeToSavingLevel(1), 16u);
    EXPECT_EQ(CNativeWiFiMgr::PowerModeToSavingLevel(3), 24u);
    EXPECT_EQ(CNativeWiFiMgr::PowerModeToSavingLevel(9), 0u);
    mgr->SetPowerSavingLevel(8);
    sim::driver::Request r = only();
    EXPECT_EQ(r.oid, MarkSetOid(41, 0x0E01017B));
    EXPECT_EQ(r.bytesIn, (sim::driver::Bytes{8, 0, 0, 0}));
    mgr->FlushBssList();
    EXPECT_EQ(only().oid, MarkSetOid(41, 0x0E01017A));
}

}  // namespace
