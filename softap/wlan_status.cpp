// The status the caller polls, and the statistics behind it.
//
// One poll is some twenty driver requests, each filling one field of the
// record; a request that fails is logged and leaves its field at its
// fallback (-200 for an RSSI, 0 for a quality, the caller's bytes for
// fields without one), and the poll goes on. Between polls the object keeps
// the byte counters and the last signal and link qualities, so throughput is
// the traffic since the previous poll and the two qualities are smoothed.
#include <cstring>

#include "api/gvar.h"
#include "platform/adapter_discovery.h"
#include "platform/debug_log.h"
#include "softap/ht_table.h"
#include "softap/softap.h"
#include "softap/softap_xp.h"

namespace {

// The entry and exit lines of an operation.
class Trace {
public:
    explicit Trace(LPCSTR operation, LPCSTR entryPrefix = "[Korvane] --> ") : operation_(operation) {
        DebugPrint("%sSoftAP::%s()\n", entryPrefix, operation_);
    }
    ~Trace() { DebugPrint("[Korvane] <-- SoftAP::%s()\n", operation_); }
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

private:
    LPCSTR operation_;
};

ULONG Select(ULONG oid2000Xp, ULONG oidVista) { return SelectOid(gVar.nOSCode, oid2000Xp, oidVista); }

constexpr LONG kUnknownRssi = -200;
constexpr double kUnknownRate = 1.0;

// (value + previous) / 2, rounded half up; the first sample is not smoothed.
DWORD Smooth(DWORD value, DWORD previous) {
    if (previous == 0) return value;
    return static_cast<DWORD>((static_cast<double>(value) + previous) / 2.0 + 0.5);
}

// kbit/s over the two-second poll interval; a counter that went backwards
// (reset or wrapped) reports nothing.
double Throughput(LONG firstSample, DWORD counter, DWORD *previous) {
    double kbps = 0.0;
    if (!firstSample) {
        LONG difference = static_cast<LONG>(counter - *previous);
        if (difference >= 0) kbps = static_cast<double>(difference) * 8.0 / 1000.0 * 0.5;
    }
    *previous = counter;
    return kbps;
}

const double kLegacyRxRates[] = {1, 2, 5.5, 11, 6, 9, 12, 18, 24, 36, 48, 54};
const double kCckRates[] = {1, 2, 5.5, 11};
const double kOfdmRates[] = {6, 9, 12, 18, 24, 36, 48, 54};

}  // namespace

bool SoftAP::Is11nFamily() const { return m_Adapter.nModelIndex >= MODEL_QN1300 && m_Adapter.nModelIndex <= MODEL_QN1410; }
bool SoftAP::IsLegacyFamily() const { return m_Adapter.nModelIndex >= MODEL_QN1100 && m_Adapter.nModelIndex <= MODEL_QN17; }

LONG SoftAP::ConvertRssiToSignalQuality(LONG rssi) {
    if (rssi >= -40) return 100;
    if (rssi >= -80) return 2 * rssi + 180;
    if (rssi >= -84) return 5 * rssi + 420;
    return 0;
}

LONG SoftAP::GetLinkStatus(QN_802_11_LINK_STATUS *linkStatus) {
    Trace trace("GetLinkStatus");
    if (!linkStatus) return 0;
    // A family outside the known ones gets the shorter record, which every
    // family's driver fills.
    ULONG length = Is11nFamily() ? kLinkStatusSize11n : kLinkStatusSizeNot11n;
    ULONG returned = 0;
    return OIDQueryInfo(Select(QN_OID_802_11_QUERY_LINK_STATUS, QN_OID_QUERY_LINK_STATUS), linkStatus, length,
                        &returned)
               ? 1
               : 0;
}

void SoftAP::GetSNR(DWORD *snr0, DWORD *snr1) {
    Trace trace("GetSNR");
    ULONG returned = 0;
    if (snr0) OIDQueryInfo(Select(QN_OID_802_11_QUERY_SNR_0, QN_OID_QUERY_SNR_0), snr0, sizeof(*snr0), &returned);
    if (snr1) OIDQueryInfo(Select(QN_OID_802_11_QUERY_SNR_1, QN_OID_QUERY_SNR_1), snr1, sizeof(*snr1), &returned);
}

double SoftAP::GetLastRxRateforLegacy(ULONG oid) {
    Trace trace("GetLastRxRateforLegacy");
    DWORD index = 0;
    ULONG returned = 0;
    if (!OIDQueryInfo(oid, &index, sizeof(index), &returned)) return kUnknownRate;
    if (index >= sizeof(kLegacyRxRates) / sizeof(kLegacyRxRates[0])) return kUnknownRate;
    return kLegacyRxRates[index];
}

double SoftAP::GetLastTxRateforLegacy(const QN_802_11_LINK_STATUS *linkStatus) {
    Trace trace("GetLastTxRateforLegacy");
    return linkStatus ? linkStatus->CurrentTxRate * 0.5 : kUnknownRate;
}

double SoftAP::HtWordToMbps(WORD htWord) {
    LONG index = htWord & kHtRateIndexMask;
    switch (htWord >> kHtModeShift) {
    case 0:  // CCK, also reported at indexes 8 to 11
        if (index <= 3) return kCckRates[index];
        if (index >= 8 && index <= 11) return kCckRates[index - 8];
        return 0.0;
    case 1:
        return index <= 7 ? kOfdmRates[index] : 0.0;
    default: {
        CHTTable table;
        double rate = 0.0;
        LONG bw40 = (htWord & kHtBandwidth40) ? 1 : 0;
        LONG shortGI = (htWord & kHtShortGuardInterval) ? 1 : 0;
        return table.GetDataRate(bw40, shortGI, index, &rate) ? rate : 0.0;
    }
    }
}

double SoftAP::GetLastTxRatefor11n(ULONG oid, WORD *htWord) {
    Trace trace("GetLastTxRatefor11n");
    // The driver answers 32 bits; the word is their low half.
    DWORD value = 0;
    ULONG returned = 0;
    if (!OIDQueryInfo(oid, &value, sizeof(value), &returned)) return kUnknownRate;
    WORD word = static_cast<WORD>(value & 0xFFFF);
    if (htWord) *htWord = word;
    return HtWordToMbps(word);
}

double SoftAP::GetLastTxRate(const QN_802_11_LINK_STATUS *linkStatus, WORD *htWord) {
    Trace trace("GetLastTxRate", "[Korvane]  --> ");
    if (IsLegacyFamily()) return GetLastTxRateforLegacy(linkStatus);
    if (Is11nFamily()) return GetLastTxRatefor11n(Select(QN_OID_802_11_QUERY_LAST_TX_RATE, QN_OID_QUERY_LAST_TX_RATE), htWord);
    return kUnknownRate;
}

double SoftAP::GetLastRxRate() {
    Trace trace("GetLastRxRate");
    ULONG oid = Select(QN_OID_802_11_QUERY_LAST_RX_RATE, QN_OID_QUERY_LAST_RX_RATE);
    if (IsLegacyFamily()) return GetLastRxRateforLegacy(oid);
    if (Is11nFamily()) {
        WORD word = 0;
        return GetLastTxRatefor11n(oid, &word);
    }
    return kUnknownRate;
}

double SoftAP::GetTxThroughput(LONG firstSample, const QN_802_11_LINK_STATUS *linkStatus) {
    Trace trace("GetTxThroughput");
    return linkStatus ? Throughput(firstSample, linkStatus->TxByteCount, &m_dwPrevTxBytes) : 0.0;
}

double SoftAP::GetRxThroughput(LONG firstSample, const QN_802_11_LINK_STATUS *linkStatus) {
    Trace trace("GetRxThroughput");
    return linkStatus ? Throughput(firstSample, linkStatus->RxByteCount, &m_dwPrevRxBytes) : 0.0;
}

void SoftAP::GetNoiseLevel(LONG rssi1, LONG rssi2, LONG rssi3, DWORD snr0, DWORD snr1, LONG *noiseQuality,
                           LONG *noise, WORD htWord, double rxRate) {
    Trace trace("GetNoiseLevel");
    if (!noiseQuality || !noise) return;
    DWORD raw = 0;
    ULONG returned = 0;
    OIDQueryInfo(Select(QN_OID_802_11_QUERY_NOISE_LEVEL, QN_OID_QUERY_NOISE_LEVEL), &raw, sizeof(raw), &returned);
    if (Is11nFamily()) {
        LONG strongest = rssi1;
        if (rssi2 > strongest) strongest = rssi2;
        if (rssi3 > strongest) strongest = rssi3;
        LONG weakerSnr = static_cast<LONG>(snr0 < snr1 ? snr0 : snr1);
        if (strongest >= -70) *noise = -92;
        else if (htWord >> kHtModeShift) *noise = strongest - weakerSnr;
        else if (rxRate == 11.0) *noise = strongest - 6;
        else if (rxRate == 5.5) *noise = strongest - 4;
        else if (rxRate == 2.0) *noise = strongest - 2;
        else if (rxRate == 1.0) *noise = strongest;
    } else {
        *noise = static_cast<LONG>(raw) - 143;
    }
    LONG quality = (*noise + 100) * 10 / 3;
    *noiseQuality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
}

DWORD SoftAP::GetTxPower() {
    Trace trace("GetTxPower");
    DWORD percent = 0;
    ULONG returned = 0;
    if (!OIDQueryInfo(Select(QN_OID_802_11_QUERY_TX_POWER_LEVEL_1, PROXY_QN_OID_QUERY_TX_POWER_LEVEL_1), &percent,
                      sizeof(percent), &returned)) {
        DebugPrint("[Korvane] SoftAP::GetTxPower(): Query PROXY_QN_OID_QUERY_TX_POWER_LEVEL_1 failed\n");
        return 0;
    }
    return percent == 0xFFFFFFFF ? 100 : percent;
}

void SoftAP::QueryHTStatus(WORD *htWord) {
    Trace trace("QueryHTStatus");
    if (!htWord) {
        DebugPrint("[Korvane] SoftAP::QueryHTStatus(): no place for the setting\n");
        return;
    }
    DWORD value = 0;
    if (Is11nFamily()) {
        ULONG returned = 0;
        OIDQueryInfo(Select(QN_OID_802_11_QUERY_LAST_TX_RATE, QN_OID_QUERY_LAST_TX_RATE), &value, sizeof(value),
                     &returned);
    }
    *htWord = static_cast<WORD>(value & 0xFFFF);
}

LONG SoftAP::FillApWLANStatus(ApWLANStatus *s) {
    ULONG returned = 0;
    auto query = [&](ULONG oid, PVOID buffer, ULONG length) { return OIDQueryInfo(oid, buffer, length, &returned); };

    if (query(OID_GEN_MEDIA_CONNECT_STATUS, &s->MediaState, sizeof(s->MediaState))) {
        s->MediaStateValid = 1;
    } else {
        s->MediaStateValid = 0;
        DebugPrint("[Korvane] QueryApWLANStatus: Query OID_GEN_MEDIA_CONNECT_STATUS failed\n");
    }
    if (query(Select(QN_OID_802_11_QUERY_EXTRA_INFO, PROXY_QN_OID_QUERY_EXTRA_INFO), &s->ExtraInfo,
              sizeof(s->ExtraInfo))) {
        s->ExtraInfoValid = 1;
    } else {
        s->ExtraInfoValid = 0;
        DebugPrint("[Korvane] QueryApWLANStatus: Query PROXY_QN_OID_QUERY_EXTRA_INFO failed\n");
    }
    if (!query(OID_802_11_SSID, &s->Ssid, sizeof(s->Ssid))) {
        s->Ssid.Ssid[0] = 0;
        DebugPrint("[Korvane] QueryApWLANStatus: Query SSID Failed!\n");
    }
    if (!query(OID_802_11_BSSID, s->Bssid, sizeof(s->Bssid))) {
        std::memset(s->Bssid, 0, sizeof(s->Bssid));
        DebugPrint("[Korvane] QueryApWLANStatus: Query BSSID Failed!\n");
    }

    if (!query(OID_802_11_RSSI, &s->Rssi1, sizeof(s->Rssi1))) {
        s->Rssi1 = kUnknownRssi;
        s->SignalQuality1 = 0;
        DebugPrint("[Korvane] QueryApWLANStatus: Query RSSI1 Failed!\n");
    } else if (s->Rssi1 == kUnknownRssi) {
        s->SignalQuality1 = 0;
    } else {
        DWORD quality = Smooth(static_cast<DWORD>(ConvertRssiToSignalQuality(s->Rssi1)), m_dwPrevSignalQuality);
        s->SignalQuality1 = static_cast<LONG>(quality);
        m_dwPrevSignalQuality = quality;
    }
    struct Antenna {
        ULONG oid;
        LONG *valid, *rssi, *quality;
        LPCSTR failureLine;
    };
    const Antenna antennas[] = {
        {Select(QN_OID_802_11_QUERY_RSSI_2, QN_OID_QUERY_RSSI_2), &s->Rssi2Valid, &s->Rssi2, &s->SignalQuality2,
         "[Korvane] QueryApWLANStatus: Query RSSI2 Failed!\n"},
        {Select(QN_OID_802_11_QUERY_RSSI_3, QN_OID_QUERY_RSSI_3), &s->Rssi3Valid, &s->Rssi3, &s->SignalQuality3,
         "[Korvane] QueryApWLANStatus: Query RSSI3 Failed!\n"},
    };
    for (const Antenna &a : antennas) {
        if (query(a.oid, a.rssi, sizeof(*a.rssi))) {
            *a.valid = 1;
            *a.quality = *a.rssi == kUnknownRssi ? 0 : ConvertRssiToSignalQuality(*a.rssi);
        } else {
            *a.valid = 0;
            *a.rssi = kUnknownRssi;
            *a.quality = 0;
            DebugPrint("%s", a.failureLine);
        }
    }
    GetSNR(&s->Snr0, &s->Snr1);

    if (!query(OID_802_11_CONFIGURATION, &s->Configuration, sizeof(s->Configuration)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query CONFIGURATION Failed!\n");
    if (!query(OID_802_11_ENCRYPTION_STATUS, &s->EncryptionStatus, sizeof(s->EncryptionStatus)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query WEP Status Failed!\n");
    if (!query(OID_802_11_AUTHENTICATION_MODE, &s->AuthenticationMode, sizeof(s->AuthenticationMode)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query Authentication Failed!\n");

    WORD htWord = 0;
    if (GetLinkStatus(&s->LinkStatus) == 1) {
        s->TxRate = GetLastTxRate(&s->LinkStatus, &htWord);
        s->TxThroughput = GetTxThroughput(m_nFirstSample, &s->LinkStatus);
        s->RxThroughput = GetRxThroughput(m_nFirstSample, &s->LinkStatus);
        m_nFirstSample = 0;
        double scaled = s->LinkStatus.LinkQuality * 1.2 + 10.0;
        DWORD linkQuality = scaled >= 100.0 ? 100 : static_cast<DWORD>(scaled);
        linkQuality = Smooth(linkQuality, m_dwPrevLinkQuality);
        s->LinkStatus.LinkQuality = linkQuality;
        m_dwPrevLinkQuality = linkQuality;
    } else {
        DebugPrint("[Korvane] QueryApWLANStatus: Query LinkStatus Failed!\n");
    }
    s->RxRate = GetLastRxRate();
    GetNoiseLevel(s->Rssi1, s->Rssi2, s->Rssi3, s->Snr0, s->Snr1, &s->NoiseQuality, &s->Noise, htWord, s->RxRate);
    s->TxPower = GetTxPower();
    s->HtTransmitSetting = 0;
    QueryHTStatus(&s->HtTransmitSetting);

    // The driver fills the counters up to the WEP-undecryptable count; the
    // caller's padding after the length field is left alone.
    NDIS_802_11_STATISTICS statistics{};
    if (query(OID_802_11_STATISTICS, &statistics, kStatisticsQuerySize)) {
        const BYTE *from = reinterpret_cast<const BYTE *>(&statistics);
        BYTE *to = reinterpret_cast<BYTE *>(&s->Statistics);
        std::memcpy(to, from, 4);
        std::memcpy(to + 8, from + 8, kStatisticsQuerySize - 8);
    } else {
        DebugPrint("[Korvane] QueryApWLANStatus: Query Statistic Failed!\n");
    }
    if (!query(OID_GEN_RCV_OK, &s->RcvOk, sizeof(s->RcvOk)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query OID_GEN_RCV_OK Failed!\n");
    if (!query(OID_GEN_RCV_NO_BUFFER, &s->RcvNoBuffer, sizeof(s->RcvNoBuffer)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query OID_GEN_RCV_NO_BUFFER Failed!\n");

    return GetNetConfig(m_Adapter.szName, m_Adapter.szNetCfgInstanceId, &s->AdapterNetInfo);
}

// The base query is the 2000/XP one; the Vista object, which reads most of
// the record through the Native Wi-Fi manager, replaces it.
LONG SoftAP::QueryApWLANStatus(ApWLANStatus *status) {
    DebugPrint("[Korvane] --> SoftAP::QueryApWLANStatus()\n");
    if (!status) {
        DebugPrint("[Korvane] SoftAP::QueryApWLANStatus(): no status record given\n");
        return 0;
    }
    if (gVar.nOSCode > kLastOsCodeOf2000XpOids)
        DebugPrint("[Korvane] SoftAP::QueryApWLANStatus(): the Native Wi-Fi fields are not supported yet\n");
    FillApWLANStatus(status);
    DebugPrint("[Korvane] <-- SoftAP::QueryApWLANStatus()\n");
    return 1;
}

LONG SoftAP_XP::QueryApWLANStatus(ApWLANStatus *status) {
    DebugPrint("[Korvane] --> SoftAP_XP::QueryApWLANStatus()\n");
    if (!status) {
        DebugPrint("[Korvane] SoftAP_XP::QueryApWLANStatus(): no status record given\n");
        return 0;
    }
    status->ExtraInfoValid = FillApWLANStatus(status);
    DebugPrint("[Korvane] <-- SoftAP_XP::QueryApWLANStatus()\n");
    return 1;
}
