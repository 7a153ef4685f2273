// The AP configuration record: the access point's settings as one fixed
// 548-byte record that crosses the exported interface (read, defaulted,
// applied, stored). Its layout is a binary format: every field keeps its
// offset, width and signedness.
#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/ndis_oids.h"

#pragma pack(push, 1)

// Security settings (432 bytes, at offset 112 of the configuration record).
struct dataDlgAuthSecu {
    LONG enumAuthenMode;    // record code: ApAuthMode
    LONG enumEncryStatus;   // record code: ApEncryption
    CHAR chPSKKey[64];      // passphrase (at most 63) or 64 hexadecimal digits
    LONG nPSKKeyLen;        // characters in chPSKKey, 0..64
    LONG nRekeyInterval;
    LONG nRekeyMethod;
    LONG nRadiusPort;
    DWORD dwRadiusIP;       // passed to the driver unchanged
    CHAR chRadiusKey[64];   // shared secret, at most 63 characters
    LONG nKeyIndex;         // WEP transmit key, 0..3
    LONG nKey1Type;         // WEP key form: 0 hexadecimal digits, 1 characters
    LONG nKey2Type;
    LONG nKey3Type;
    LONG nKey4Type;
    CHAR chWEPKey1[64];
    CHAR chWEPKey2[64];
    CHAR chWEPKey3[64];
    CHAR chWEPKey4[64];
};

struct pApConfigData {
    NDIS_802_11_SSID SSID;      // SsidLength 0..32, then the SSID bytes
    LONG wirelessMode;          // WirelessMode code
    LONG lFreq;                 // channel centre frequency, kHz
    LONG bAllowBW40Capability;
    DWORD HT_PhyMode;           // 802.11n transmit settings, see HtPhyModeBits
    LONG nTXRate;               // 500 kbit/s units, 0 automatic
    LONG nTXPower;              // 0..4: 100, 75, 50, 25, 12 percent
    LONG nBGProtection;
    LONG nCountryRegion_11BG;
    LONG nCountryRegion_11A;
    LONG nTXPreamble;
    LONG nBeaconPeriod;
    LONG nRtsThreshold;
    LONG nFragThreshold;
    LONG bTXBurst;
    LONG bTurboRate;
    LONG bNoForwarding;         // station isolation
    LONG bHideSSID;
    LONG bShortSlot;
    LONG bAutoChanSel;          // the channel is then not forced on the driver
    ::dataDlgAuthSecu dataDlgAuthSecu;
    LONG nIdleTime;             // seconds, 60..3600; sent as a 16-bit AgeoutTime
};

// The caller's block of three driver records that applying the
// configuration builds and sends.
struct ApOidRecords {
    QN_802_11_AP_CONFIG apConfig;
    QN_802_11_RADIUS_DATA radiusData;
    QN_802_11_WPA_REKEY wpaRekey;
};

#pragma pack(pop)

static_assert(sizeof(dataDlgAuthSecu) == 432);
static_assert(offsetof(dataDlgAuthSecu, enumEncryStatus) == 4);
static_assert(offsetof(dataDlgAuthSecu, chPSKKey) == 8);
static_assert(offsetof(dataDlgAuthSecu, nPSKKeyLen) == 72);
static_assert(offsetof(dataDlgAuthSecu, nRekeyInterval) == 76);
static_assert(offsetof(dataDlgAuthSecu, nRekeyMethod) == 80);
static_assert(offsetof(dataDlgAuthSecu, nRadiusPort) == 84);
static_assert(offsetof(dataDlgAuthSecu, dwRadiusIP) == 88);
static_assert(offsetof(dataDlgAuthSecu, chRadiusKey) == 92);
static_assert(offsetof(dataDlgAuthSecu, nKeyIndex) == 156);
static_assert(offsetof(dataDlgAuthSecu, nKey1Type) == 160);
static_assert(offsetof(dataDlgAuthSecu, nKey4Type) == 172);
static_assert(offsetof(dataDlgAuthSecu, chWEPKey1) == 176);
static_assert(offsetof(dataDlgAuthSecu, chWEPKey2) == 240);
static_assert(offsetof(dataDlgAuthSecu, chWEPKey3) == 304);
static_assert(offsetof(dataDlgAuthSecu, chWEPKey4) == 368);

static_assert(sizeof(pApConfigData) == 548);
static_assert(offsetof(pApConfigData, wirelessMode) == 36);
static_assert(offsetof(pApConfigData, lFreq) == 40);
static_assert(offsetof(pApConfigData, bAllowBW40Capability) == 44);
static_assert(offsetof(pApConfigData, HT_PhyMode) == 48);
static_assert(offsetof(pApConfigData, nTXRate) == 52);
static_assert(offsetof(pApConfigData, nTXPower) == 56);
static_assert(offsetof(pApConfigData, nBGProtection) == 60);
static_assert(offsetof(pApConfigData, nCountryRegion_11BG) == 64);
static_assert(offsetof(pApConfigData, nCountryRegion_11A) == 68);
static_assert(offsetof(pApConfigData, nTXPreamble) == 72);
static_assert(offsetof(pApConfigData, nBeaconPeriod) == 76);
static_assert(offsetof(pApConfigData, nRtsThreshold) == 80);
static_assert(offsetof(pApConfigData, nFragThreshold) == 84);
static_assert(offsetof(pApConfigData, bTXBurst) == 88);
static_assert(offsetof(pApConfigData, bTurboRate) == 92);
static_assert(offsetof(pApConfigData, bNoForwarding) == 96);
static_assert(offsetof(pApConfigData, bHideSSID) == 100);
static_assert(offsetof(pApConfigData, bShortSlot) == 104);
static_assert(offsetof(pApConfigData, bAutoChanSel) == 108);
static_assert(offsetof(pApConfigData, dataDlgAuthSecu) == 112);
static_assert(offsetof(pApConfigData, nIdleTime) == 544);

static_assert(sizeof(ApOidRecords) == 112);
static_assert(offsetof(ApOidRecords, radiusData) == 32);
static_assert(offsetof(ApOidRecords, wpaRekey) == 104);

// Wireless (phy) mode codes of the record.
enum ApWirelessMode : LONG {
    AP_WMODE_BG = 0,
    AP_WMODE_B = 1,
    AP_WMODE_A = 2,
    AP_WMODE_ABG = 3,
    AP_WMODE_G = 4,
    AP_WMODE_ABGN = 5,
    AP_WMODE_N = 6,
    AP_WMODE_GN = 7,
    AP_WMODE_AN = 8,
    AP_WMODE_BGN = 9,
    AP_WMODE_AGN = 10,
};

// Authentication and encryption codes of the record (the same on every
// Windows generation; the registry and driver codes differ on Vista).
enum ApAuthMode : LONG {
    AP_AUTH_OPEN = 0,
    AP_AUTH_SHARED = 1,
    AP_AUTH_AUTO = 2,
    AP_AUTH_WPA = 3,
    AP_AUTH_WPA_PSK = 4,
    AP_AUTH_WPA_NONE = 5,
    AP_AUTH_WPA2 = 6,
    AP_AUTH_WPA2_PSK = 7,
    AP_AUTH_WPA_WPA2 = 8,
    AP_AUTH_WPA_WPA2_PSK = 9,
};
enum ApEncryption : LONG {
    AP_ENCRYPTION_WEP = 0,
    AP_ENCRYPTION_NONE = 1,
    AP_ENCRYPTION_TKIP = 4,
    AP_ENCRYPTION_AES = 6,
    AP_ENCRYPTION_TKIP_AES = 8,
};

// The fields of the 802.11n transmit setting word (HT_PhyMode, registry
// value "TransmitSetting").
struct HtPhyModeBits {
    static DWORD PhyMode(DWORD w) { return w & 0xF; }
    static DWORD MCS(DWORD w) { return (w >> 4) & 0x7F; }
    static DWORD BW(DWORD w) { return (w >> 11) & 1; }
    static DWORD ShortGI(DWORD w) { return (w >> 12) & 1; }
    static DWORD STBC(DWORD w) { return (w >> 13) & 1; }
    static DWORD TransmitNo(DWORD w) { return (w >> 14) & 3; }
    static DWORD HtMode(DWORD w) { return (w >> 16) & 1; }
    static DWORD ExtOffset(DWORD w) { return (w >> 17) & 3; }
};
