// The status the caller polls, and the statistics behind it.
//
// On 2000/XP one poll is some twenty driver requests, each filling one
// field of the record; on Vista and later the connection comes from the
// WLAN service and the signal values and counters from the manager's driver
// requests. In both, a request that fails is logged and leaves its field at
// its fallback (-200 for an RSSI, 0 for a quality, the caller's bytes for
// fields without one), and the poll goes on. Between polls the object keeps
// the byte counters and the last signal and link qualities, so throughput
// is the traffic since the previous poll and the two qualities are
// smoothed; a poll holds the object's statistics lock throughout.
#include <cstring>

#include "api/gvar.h"
#include "nativewifi/native_wifi_mgr.h"
#include "platform/adapter_discovery.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/net_config.h"
#include "softap/ht_table.h"
#include "softap/softap.h"
#include "softap/softap_vista.h"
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

double SoftAP::GetLastTxRate(const QN_802_11_LINK_STATUS *linkStatus, WORD *htWord, bool *asked) {
    Trace trace("GetLastTxRate", "[Korvane]  --> ");
    if (asked) *asked = false;
    if (IsLegacyFamily()) return GetLastTxRateforLegacy(linkStatus);
    if (Is11nFamily()) {
        if (asked) *asked = true;
        return GetLastTxRatefor11n(Select(QN_OID_802_11_QUERY_LAST_TX_RATE, QN_OID_QUERY_LAST_TX_RATE), htWord);
    }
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
    // The values are the driver's: differences wrap around at 32 bits as
    // the driver's numbers give them, never overflow.
    auto wrapped = [](LONGLONG value) { return static_cast<LONG>(static_cast<DWORD>(value)); };
    if (Is11nFamily()) {
        LONG strongest = rssi1;
        if (rssi2 > strongest) strongest = rssi2;
        if (rssi3 > strongest) strongest = rssi3;
        LONG weakerSnr = static_cast<LONG>(snr0 < snr1 ? snr0 : snr1);
        if (strongest >= -70) *noise = -92;
        else if (htWord >> kHtModeShift) *noise = wrapped(LONGLONG{strongest} - weakerSnr);
        else if (rxRate == 11.0) *noise = wrapped(LONGLONG{strongest} - 6);
        else if (rxRate == 5.5) *noise = wrapped(LONGLONG{strongest} - 4);
        else if (rxRate == 2.0) *noise = wrapped(LONGLONG{strongest} - 2);
        else if (rxRate == 1.0) *noise = strongest;
    } else {
        *noise = wrapped(LONGLONG{static_cast<LONG>(raw)} - 143);
    }
    // The noise field may still hold whatever the caller put there (no rule
    // applied): 64-bit arithmetic keeps any value defined before the limit.
    LONGLONG quality = (static_cast<LONGLONG>(*noise) + 100) * 10 / 3;
    *noiseQuality = quality < 0 ? 0 : quality > 100 ? 100 : static_cast<LONG>(quality);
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

void SoftAP::QueryHTStatus(WORD *htWord) { QueryHTStatus(htWord, nullptr); }

void SoftAP::QueryHTStatus(WORD *htWord, const DWORD *knownAnswer) {
    Trace trace("QueryHTStatus");
    if (!htWord) {
        DebugPrint("[Korvane] SoftAP::QueryHTStatus(): no place for the setting\n");
        return;
    }
    DWORD value = 0;
    if (Is11nFamily()) {
        if (knownAnswer) {
            value = *knownAnswer;
        } else {
            ULONG returned = 0;
            OIDQueryInfo(Select(QN_OID_802_11_QUERY_LAST_TX_RATE, QN_OID_QUERY_LAST_TX_RATE), &value, sizeof(value),
                         &returned);
        }
    }
    *htWord = static_cast<WORD>(value & 0xFFFF);
}

// ---------------------------------------------------------------- the poll

void SoftAP::StoreRssi1(ApWLANStatus *s, LONG answered, bool smoothUnknown, LPCSTR lineEnd) {
    if (!answered) {
        s->Rssi1 = kUnknownRssi;
        s->SignalQuality1 = 0;
        DebugPrint("[Korvane] QueryApWLANStatus: Query RSSI1 Failed!%s", lineEnd);
    } else if (s->Rssi1 == kUnknownRssi && !smoothUnknown) {
        s->SignalQuality1 = 0;
    } else {
        DWORD quality = Smooth(static_cast<DWORD>(ConvertRssiToSignalQuality(s->Rssi1)), m_dwPrevSignalQuality);
        s->SignalQuality1 = static_cast<LONG>(quality);
        m_dwPrevSignalQuality = quality;
    }
}

void SoftAP::StoreAntennaRssi(ApWLANStatus *s, LONG answered2, LONG answered3, LPCSTR lineEnd) {
    struct Antenna {
        LONG answered;
        LONG *valid, *rssi, *quality;
        LPCSTR failureLine;
    };
    const Antenna antennas[] = {
        {answered2, &s->Rssi2Valid, &s->Rssi2, &s->SignalQuality2, "[Korvane] QueryApWLANStatus: Query RSSI2 Failed!%s"},
        {answered3, &s->Rssi3Valid, &s->Rssi3, &s->SignalQuality3, "[Korvane] QueryApWLANStatus: Query RSSI3 Failed!%s"},
    };
    for (const Antenna &a : antennas) {
        if (a.answered) {
            *a.valid = 1;
            *a.quality = *a.rssi == kUnknownRssi ? 0 : ConvertRssiToSignalQuality(*a.rssi);
        } else {
            *a.valid = 0;
            *a.rssi = kUnknownRssi;
            *a.quality = 0;
            DebugPrint(a.failureLine, lineEnd);
        }
    }
}

void SoftAP::PollLinkStatus(ApWLANStatus *s, WORD *htWord, bool *txRateAsked, bool logFailure) {
    *txRateAsked = false;
    if (GetLinkStatus(&s->LinkStatus) == 1) {
        s->TxRate = GetLastTxRate(&s->LinkStatus, htWord, txRateAsked);
        s->TxThroughput = GetTxThroughput(m_nFirstSample, &s->LinkStatus);
        s->RxThroughput = GetRxThroughput(m_nFirstSample, &s->LinkStatus);
        m_nFirstSample = 0;
        double scaled = s->LinkStatus.LinkQuality * 1.2 + 10.0;
        DWORD linkQuality = scaled >= 100.0 ? 100 : static_cast<DWORD>(scaled);
        linkQuality = Smooth(linkQuality, m_dwPrevLinkQuality);
        s->LinkStatus.LinkQuality = linkQuality;
        m_dwPrevLinkQuality = linkQuality;
    } else if (logFailure) {
        DebugPrint("[Korvane] QueryApWLANStatus: Query LinkStatus Failed!\n");
    }
}

void SoftAP::PollRxRateAndNoise(ApWLANStatus *s, WORD htWord) {
    s->RxRate = GetLastRxRate();
    GetNoiseLevel(s->Rssi1, s->Rssi2, s->Rssi3, s->Snr0, s->Snr1, &s->NoiseQuality, &s->Noise, htWord, s->RxRate);
}

void SoftAP::PollHtStatus(ApWLANStatus *s, WORD htWord, bool txRateAsked) {
    s->HtTransmitSetting = 0;
    // The word the transmit rate was read from is the driver's answer to
    // the same question; a failed answer left it 0, as a failed query reads.
    DWORD known = htWord;
    QueryHTStatus(&s->HtTransmitSetting, txRateAsked ? &known : nullptr);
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

    StoreRssi1(s, query(OID_802_11_RSSI, &s->Rssi1, sizeof(s->Rssi1)), false, "\n");
    LONG answered2 = query(Select(QN_OID_802_11_QUERY_RSSI_2, QN_OID_QUERY_RSSI_2), &s->Rssi2, sizeof(s->Rssi2));
    LONG answered3 = query(Select(QN_OID_802_11_QUERY_RSSI_3, QN_OID_QUERY_RSSI_3), &s->Rssi3, sizeof(s->Rssi3));
    StoreAntennaRssi(s, answered2, answered3, "\n");
    GetSNR(&s->Snr0, &s->Snr1);

    if (!query(OID_802_11_CONFIGURATION, &s->Configuration, sizeof(s->Configuration)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query CONFIGURATION Failed!\n");
    if (!query(OID_802_11_ENCRYPTION_STATUS, &s->EncryptionStatus, sizeof(s->EncryptionStatus)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query WEP Status Failed!\n");
    if (!query(OID_802_11_AUTHENTICATION_MODE, &s->AuthenticationMode, sizeof(s->AuthenticationMode)))
        DebugPrint("[Korvane] QueryApWLANStatus: Query Authentication Failed!\n");

    WORD htWord = 0;
    bool txRateAsked = false;
    PollLinkStatus(s, &htWord, &txRateAsked, true);
    PollRxRateAndNoise(s, htWord);
    s->TxPower = GetTxPower();
    PollHtStatus(s, htWord, txRateAsked);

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

// The base query is the 2000/XP one under the base's name.
LONG SoftAP::QueryApWLANStatus(ApWLANStatus *status) {
    DebugPrint("[Korvane] --> SoftAP::QueryApWLANStatus()\n");
    if (!status) {
        DebugPrint("[Korvane] SoftAP::QueryApWLANStatus(): no status record given\n");
        return 0;
    }
    {
        CSingleLock lock(m_StatisticsLock);
        FillApWLANStatus(status);
    }
    DebugPrint("[Korvane] <-- SoftAP::QueryApWLANStatus()\n");
    return 1;
}

LONG SoftAP_XP::QueryApWLANStatus(ApWLANStatus *status) {
    DebugPrint("[Korvane] --> SoftAP_XP::QueryApWLANStatus()\n");
    if (!status) {
        DebugPrint("[Korvane] SoftAP_XP::QueryApWLANStatus(): no status record given\n");
        return 0;
    }
    {
        CSingleLock lock(m_StatisticsLock);
        status->ExtraInfoValid = FillApWLANStatus(status);
    }
    DebugPrint("[Korvane] <-- SoftAP_XP::QueryApWLANStatus()\n");
    return 1;
}

// Vista and later: the connection through the WLAN service, the signal
// values and counters through the manager's driver requests, the rates and
// noise as on 2000/XP.
LONG SoftAP_Vista::QueryApWLANStatus(ApWLANStatus *s) {
    DebugPrint("[Korvane] --> SoftAP::QueryApWLANStatus()\n");
    if (!s) {
        DebugPrint("[Korvane] SoftAP_Vista::QueryApWLANStatus(): no status record given\n");
        return 0;
    }
    CNativeWiFiMgr *manager = m_pNativeWiFiMgr;
    if (!manager) {
        // Without the WLAN service the interface state cannot be read.
        DebugPrint("[Korvane] SoftAP_Vista::QueryApWLANStatus(): no Native Wi-Fi manager\n");
        s->MediaStateValid = 0;
        return 0;
    }
    CSingleLock lock(m_StatisticsLock);
    LONG connected = 0;
    if (manager->IsInterfaceConnected(&connected) != ERROR_SUCCESS) {
        s->MediaStateValid = 0;
        return 0;
    }
    s->MediaStateValid = 1;
    s->MediaState = connected == 1 ? 0 : 1;

    // One read of the connection gives its SSID, BSSID, mode, profile and
    // security; without one the SSID and BSSID read as zeros and the
    // security as the presets below.
    DOT11_SSID ssid;
    std::memset(&ssid, 0, sizeof(ssid));
    LONG authentication = DOT11_AUTH_ALGO_80211_OPEN;
    LONG cipher = DOT11_CIPHER_ALGO_NONE;
    LONG bssType = dot11_BSS_type_infrastructure;
    LONG connectionMode = static_cast<LONG>(s->ConnectionMode);
    LONG oneX = s->Dot1xEnabled;
    if (manager->GetConnectionAttributes(&ssid, s->Bssid, &authentication, &cipher, &bssType, &connectionMode,
                                         s->ProfileName, sizeof(s->ProfileName) / sizeof(s->ProfileName[0]),
                                         &oneX) == ERROR_SUCCESS) {
        s->ConnectionMode = static_cast<DWORD>(connectionMode);
        s->Dot1xEnabled = oneX;
    } else {
        std::memset(s->Bssid, 0, sizeof(s->Bssid));
    }
    std::memcpy(&s->Ssid, &ssid, sizeof(s->Ssid));
    LONG extraInfo = static_cast<LONG>(s->ExtraInfo);
    s->ExtraInfoValid = manager->QueryExtraInfo(&extraInfo) ? 1 : 0;
    s->ExtraInfo = static_cast<DWORD>(extraInfo);

    StoreRssi1(s, manager->QueryRSSI1(&s->Rssi1), true, "");
    LONG answered2 = manager->QueryRSSI2(&s->Rssi2);
    LONG answered3 = manager->QueryRSSI3(&s->Rssi3);
    StoreAntennaRssi(s, answered2, answered3, "");
    LONG snr = 0;
    s->Snr0 = manager->QuerySNR0(&snr) ? static_cast<DWORD>(snr) : 0;
    snr = 0;
    s->Snr1 = manager->QuerySNR1(&snr) ? static_cast<DWORD>(snr) : 0;

    DWORD channel = static_cast<DWORD>(-1);
    manager->GetChannelNumber(&channel);
    s->Configuration.DSConfig = ChannelToFrequency(channel);
    DebugPrint("[Korvane] SoftAP_Vista::QueryApWLANStatus: Configuration (ChannelToFrequency(%d) = %d)",
               static_cast<int>(channel), static_cast<int>(s->Configuration.DSConfig));

    WORD htWord = 0;
    bool txRateAsked = false;
    PollLinkStatus(s, &htWord, &txRateAsked, false);
    PollRxRateAndNoise(s, htWord);
    PollHtStatus(s, htWord, txRateAsked);
    GetNetConfig(m_Adapter.szName, m_Adapter.szNetCfgInstanceId, &s->AdapterNetInfo);
    manager->QueryStatistics(&s->Statistics, &s->WEPICVErrorCount);

    MapAuthentication(authentication, &s->AuthenticationMode);
    MapCipher(cipher, &s->EncryptionStatus);
    MapBssType(bssType, &s->NetworkMode);
    return 1;
}

LONG SoftAP_Vista::MapAuthentication(LONG algorithm, DWORD *mode) {
    *mode = static_cast<DWORD>(m_pNativeWiFiMgr->Dot11AuthToAuthMode(algorithm));
    return 1;
}

LONG SoftAP_Vista::MapCipher(LONG algorithm, DWORD *encryption) {
    *encryption = static_cast<DWORD>(m_pNativeWiFiMgr->Dot11CipherToEncryption(algorithm));
    return 1;
}

LONG SoftAP_Vista::MapBssType(LONG bssType, LONG *networkMode) {
    *networkMode = m_pNativeWiFiMgr->Dot11BssTypeToNetworkMode(bssType);
    return 1;
}
