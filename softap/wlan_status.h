// The status record that the caller polls, and the driver's link status
// record it is built from.
//
// The caller shows what the record carries: signal and noise in dBm and as
// 0-100 qualities, rates in Mbit/s, throughput in kbit/s since the previous
// poll, the 802.11 counters and the adapter's IP settings. Windows 2000/XP
// fill the first 464 bytes; Vista and later also the connection mode, the
// profile name and the 802.1X flag. Fields an operation leaves unwritten
// keep what the caller put there.
#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/ndis_oids.h"
#include "platform/net_config.h"

// The driver's link status (16 bytes for the families without 802.11n,
// 20 for those with it).
typedef struct _QN_802_11_LINK_STATUS {
    ULONG CurrentTxRate;   // 500 kbit/s units (families without 802.11n)
    ULONG LinkQuality;     // raw; the status record holds the scaled, smoothed value
    ULONG TxByteCount;     // free-running
    ULONG RxByteCount;     // free-running
    ULONG Reserved;        // 802.11n families only; passed through
} QN_802_11_LINK_STATUS, *PQN_802_11_LINK_STATUS;
static_assert(sizeof(QN_802_11_LINK_STATUS) == 20);
constexpr DWORD kLinkStatusSizeNot11n = 16;
constexpr DWORD kLinkStatusSize11n = 20;

// The bytes of NDIS_802_11_STATISTICS that OID_802_11_STATISTICS fills: the
// counters up to the WEP-undecryptable count.
constexpr DWORD kStatisticsQuerySize = 176;

// The HT transmit setting word as the driver reports it.
constexpr WORD kHtRateIndexMask = 0x007F;   // MCS for 802.11n
constexpr WORD kHtBandwidth40 = 0x0080;
constexpr WORD kHtShortGuardInterval = 0x0100;
constexpr int kHtModeShift = 14;            // 0 CCK, 1 OFDM, 2 and 3 802.11n

#pragma pack(push, 4)
struct ApWLANStatus {
    LONG MediaState;            // 0 connected, 1 disconnected
    LONG MediaStateValid;       // 1 / 0
    DWORD ExtraInfo;            // driver private
    LONG ExtraInfoValid;        // 1 / 0; on 2000/XP finally the GetNetConfig result
    NDIS_802_11_SSID Ssid;
    BYTE Bssid[6];
    BYTE Padding1[2];
    LONG NetworkMode;           // 0 ad hoc, 1 infrastructure (Vista)
    LONG Rssi1;                 // dBm; -200 unknown
    LONG SignalQuality1;        // 0-100, smoothed
    LONG Rssi2Valid;
    LONG Rssi2;
    LONG SignalQuality2;
    LONG Rssi3Valid;
    LONG Rssi3;
    LONG SignalQuality3;
    DWORD Snr0;
    DWORD Snr1;
    LONG NoiseQuality;          // 0-100
    LONG Noise;                 // dBm
    NDIS_802_11_CONFIGURATION Configuration;
    DWORD AuthenticationMode;   // NDIS 802.11 code
    DWORD EncryptionStatus;     // NDIS 802.11 code
    QN_802_11_LINK_STATUS LinkStatus;
    BYTE Padding2[4];
    double TxRate;              // Mbit/s
    double RxRate;              // Mbit/s
    double TxThroughput;        // kbit/s
    double RxThroughput;        // kbit/s
    DWORD TxPower;              // percent
    WORD HtTransmitSetting;     // 0 for chips without 802.11n
    BYTE Padding3[2];
    NDIS_802_11_STATISTICS Statistics;
    ULONGLONG WEPICVErrorCount; // Vista
    DWORD RcvOk;
    DWORD RcvNoBuffer;
    NetInfo AdapterNetInfo;
    // Vista and later only.
    DWORD ConnectionMode;
    WCHAR ProfileName[34];      // at most 33 characters and a terminator
    BOOL Dot1xEnabled;
};
#pragma pack(pop)
constexpr DWORD kApWLANStatusSize2000Xp = 464;
constexpr DWORD kApWLANStatusSizeVista = 540;
static_assert(sizeof(ApWLANStatus) == kApWLANStatusSizeVista);
static_assert(offsetof(ApWLANStatus, ExtraInfo) == 8);
static_assert(offsetof(ApWLANStatus, ExtraInfoValid) == 12);
static_assert(offsetof(ApWLANStatus, Ssid) == 16);
static_assert(offsetof(ApWLANStatus, Bssid) == 52);
static_assert(offsetof(ApWLANStatus, NetworkMode) == 60);
static_assert(offsetof(ApWLANStatus, Rssi1) == 64);
static_assert(offsetof(ApWLANStatus, SignalQuality1) == 68);
static_assert(offsetof(ApWLANStatus, Rssi2Valid) == 72);
static_assert(offsetof(ApWLANStatus, Rssi2) == 76);
static_assert(offsetof(ApWLANStatus, SignalQuality2) == 80);
static_assert(offsetof(ApWLANStatus, Rssi3Valid) == 84);
static_assert(offsetof(ApWLANStatus, Rssi3) == 88);
static_assert(offsetof(ApWLANStatus, SignalQuality3) == 92);
static_assert(offsetof(ApWLANStatus, Snr0) == 96);
static_assert(offsetof(ApWLANStatus, Snr1) == 100);
static_assert(offsetof(ApWLANStatus, NoiseQuality) == 104);
static_assert(offsetof(ApWLANStatus, Noise) == 108);
static_assert(offsetof(ApWLANStatus, Configuration) == 112);
static_assert(offsetof(ApWLANStatus, AuthenticationMode) == 144);
static_assert(offsetof(ApWLANStatus, EncryptionStatus) == 148);
static_assert(offsetof(ApWLANStatus, LinkStatus) == 152);
static_assert(offsetof(ApWLANStatus, TxRate) == 176);
static_assert(offsetof(ApWLANStatus, RxRate) == 184);
static_assert(offsetof(ApWLANStatus, TxThroughput) == 192);
static_assert(offsetof(ApWLANStatus, RxThroughput) == 200);
static_assert(offsetof(ApWLANStatus, TxPower) == 208);
static_assert(offsetof(ApWLANStatus, HtTransmitSetting) == 212);
static_assert(offsetof(ApWLANStatus, Statistics) == 216);
static_assert(offsetof(ApWLANStatus, WEPICVErrorCount) == 416);
static_assert(offsetof(ApWLANStatus, RcvOk) == 424);
static_assert(offsetof(ApWLANStatus, RcvNoBuffer) == 428);
static_assert(offsetof(ApWLANStatus, AdapterNetInfo) == 432);
static_assert(offsetof(ApWLANStatus, ConnectionMode) == kApWLANStatusSize2000Xp);
static_assert(offsetof(ApWLANStatus, ProfileName) == 468);
static_assert(offsetof(ApWLANStatus, Dot1xEnabled) == 536);
