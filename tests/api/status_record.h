// The status record as the caller hands it in (every byte preset, so that a
// field left alone is seen), the driver records a status test arranges, and
// the access point the status tests poll.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "ap_fixture.h"
#include "driver/replacement_driver.h"
#include "platform/net_config.h"
#include "softap/wlan_status.h"

namespace kvtest {

constexpr BYTE kStatusSentinel = 0xA5;

inline ApWLANStatus sentinelStatus() {
    ApWLANStatus s;
    std::memset(&s, kStatusSentinel, sizeof(s));
    return s;
}

inline bool untouched(const void *field, size_t size) {
    const BYTE *b = static_cast<const BYTE *>(field);
    for (size_t i = 0; i < size; ++i)
        if (b[i] != kStatusSentinel) return false;
    return true;
}

// The driver's link status: rate (500 kbit/s units), quality, byte counters.
inline sim::driver::Bytes linkStatusBytes(DWORD txRate, DWORD quality, DWORD txBytes, DWORD rxBytes) {
    sim::driver::Bytes b(20, 0);
    const DWORD v[] = {txRate, quality, txBytes, rxBytes};
    std::memcpy(b.data(), v, sizeof v);
    return b;
}

// The fields of a poll that the replacement driver's preset answers give on
// an 802.11n chip: the three antennas' signal, the noise of a strong signal,
// the link status and its rates, no traffic yet (the first sample) and the
// HT word of the last transmit rate.
inline void presetDriverAnswers(ApWLANStatus &expected) {
    expected.Rssi1 = -45;
    expected.SignalQuality1 = 90;
    expected.Rssi2Valid = 1;
    expected.Rssi2 = -50;
    expected.SignalQuality2 = 80;
    expected.Rssi3Valid = 1;
    expected.Rssi3 = -55;
    expected.SignalQuality3 = 70;
    expected.Snr0 = 30;
    expected.Snr1 = 28;
    expected.Noise = -92;
    expected.NoiseQuality = 26;
    expected.LinkStatus = {108, 100, 1000000, 2000000, 0};  // quality 80 * 1.2 + 10, limited
    expected.TxRate = 54.0;
    expected.RxRate = 54.0;
    expected.TxThroughput = 0.0;
    expected.RxThroughput = 0.0;
    expected.HtTransmitSetting = 0x4007;
}

// An access point whose status the test polls through the export.
class StatusPollTest : public AccessPointTest {
protected:
    LONG poll(ApWLANStatus &s) { return call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &s); }
    ApWLANStatus poll() {
        ApWLANStatus s = sentinelStatus();
        EXPECT_EQ(poll(s), 1);
        return s;
    }
    NetInfo netInfo() {
        NetInfo info{};
        AdapterRecord record = recordOf(adapter);
        EXPECT_EQ((call<LONG(const AdapterRecord *, NetInfo *)>(*lib, "KOVA_GetNetConfig", &record, &info)), 1);
        return info;
    }
};

}  // namespace kvtest
