/*
 * Korvane.dll: run one of the maker's Wi-Fi adapters as a software access
 * point. The public interface, in C (C89) and usable from C++.
 *
 * Every export uses the C calling convention (KOVA_CALL, __cdecl) and is
 * exported by its plain name; link with the import library Korvane.lib
 * (Microsoft's linker) or libKorvane.dll.a (mingw-w64), both installed in
 * lib/, or look the names up with GetProcAddress. The records below cross
 * the interface by pointer or by value with exactly the sizes checked after
 * each of them, on every compiler.
 *
 * A session: KOVA_Initial (caller tag, window for notifications),
 * KOVA_GetAvailableAdapters, KOVA_AdapterSelect with one of the records it
 * filled, then the operations; KOVA_DeInitial at the end. Call them from one
 * thread, one at a time.
 *
 * Call KOVA_DeInitial before FreeLibrary. Unloading does not end a session:
 * on Vista and later the access point stays registered with the WLAN
 * service, which would then call into the unloaded library, and the
 * companion libraries it loaded (Tirsel.dll, QuCertMgr.dll,
 * CiscoEapFast.dll) stay loaded.
 *
 * Results, unless an export says otherwise: 1 (or a positive value) for
 * success, 0 for false or failure. Exports that need an initialised library
 * and a present adapter fail in one of three ways, by family:
 *   coded    KOVA_E_NOT_INITIALISED, KOVA_E_DEVICE_GONE (and, where the
 *            driver must answer its probe, KOVA_E_DRIVER_SILENT);
 *   boolean  0;
 *   void     the call does nothing.
 */
#ifndef KORVANE_H
#define KORVANE_H

#include <stddef.h>
#include <windows.h>

#ifndef KOVA_CALL
#define KOVA_CALL __cdecl
#endif
/* The library's own build declares the exports without dllimport. */
#ifndef KOVA_API
#define KOVA_API __declspec(dllimport)
#endif
/* The record types in the declarations; the library's own build names its
 * own records, whose layouts it checks against these. */
#ifndef KOVA_RECORD
#define KOVA_RECORD(name) KOVA_##name
#endif

/* Compile-time size and offset checks that C89 accepts. */
#define KOVA_CHECK_JOIN2(a, b) a##b
#define KOVA_CHECK_JOIN(a, b) KOVA_CHECK_JOIN2(a, b)
#define KOVA_CHECK(condition) typedef char KOVA_CHECK_JOIN(KOVA_check_line_, __LINE__)[(condition) ? 1 : -1]

#define KOVA_E_NOT_INITIALISED (-2) /* no KOVA_Initial yet, or no access-point object */
#define KOVA_E_EXT_AP_UNREADABLE (-5) /* KOVA_ReadExtAPConfig */
#define KOVA_E_DEVICE_GONE (-9)    /* the selected adapter's device does not open */
#define KOVA_E_DRIVER_SILENT (-11) /* the driver does not answer its probe */
#define KOVA_E_CALLER_TAG (-1)     /* KOVA_Initial: caller tag refused */
#define KOVA_E_NO_TIRSEL (-107)    /* KOVA_Initial: Tirsel.dll not loaded */

#pragma pack(push, 1)

/* One adapter (1300 bytes): filled by KOVA_GetAvailableAdapters, handed back
 * to KOVA_AdapterSelect and the exports that take an adapter. */
typedef struct KOVA_AdapterRecord {
    CHAR szName[64];
    CHAR szHardwareIdPattern[64];
    CHAR szDriverInstance[8];
    CHAR szFriendlyName[256];
    CHAR szDevicePath[64];
    CHAR szNetCfgInstanceId[64];
    CHAR szNtDeviceName[256];
    CHAR szLocation[256];
    CHAR szManufacturer[256];
    LONG nModelIndex;
    BYTE reserved[8];
} KOVA_AdapterRecord;

/* A count and the caller's room for records: allocate 4 + n * 1300 bytes.
 * The count is the number found, also when it exceeds the room. */
typedef struct KOVA_AdapterList {
    LONG nCount;
    KOVA_AdapterRecord records[1];
} KOVA_AdapterList;

/* An adapter's IPv4 configuration (32 bytes), addresses in network order. */
typedef struct KOVA_NetInfo {
    LONG bDHCPEnable;
    BYTE IpAddrs[4];
    BYTE SubnetMask[4];
    BYTE DefaultGateway[4];
    BYTE DhcpServer[4];
    BYTE PrimaryServer[4];
    BYTE SecondaryServer[4];
    BYTE reserved[4];
} KOVA_NetInfo;

/* The hosted network (144 bytes). */
typedef struct KOVA_ExtAPConfigData {
    DWORD dwSSIDLength; /* 0 to 32 */
    BYTE SSID[32];
    LONG nChannel;
    BYTE Key[64];       /* passphrase of 8 to 63 characters and a zero, or 64 hex digits */
    DWORD dwKeyLength;  /* in characters */
    DWORD dwMaxNumOfClient;
    KOVA_NetInfo VMPortNetInfo;
} KOVA_ExtAPConfigData;

/* Block-Ack records, passed by value. */
typedef struct KOVA_BACapRecord {
    DWORD dwValue0;
    DWORD dwValue1;
} KOVA_BACapRecord;
typedef struct KOVA_ImmeBARecord { /* 14 bytes */
    DWORD dwValue0;
    DWORD dwValue1;
    DWORD dwValue2;
    WORD wValue3;
} KOVA_ImmeBARecord;

/* The SSID of an NDIS 802.11 record. */
typedef struct KOVA_NDIS_802_11_SSID {
    ULONG SsidLength; /* 0 to 32 */
    UCHAR Ssid[32];
} KOVA_NDIS_802_11_SSID;

/* Security settings of the configuration record (432 bytes). */
typedef struct KOVA_dataDlgAuthSecu {
    LONG enumAuthenMode;  /* authentication code 0 to 9 */
    LONG enumEncryStatus; /* encryption code 0, 1, 4, 6, 8 */
    CHAR chPSKKey[64];
    LONG nPSKKeyLen;
    LONG nRekeyInterval;
    LONG nRekeyMethod;
    LONG nRadiusPort;
    DWORD dwRadiusIP;
    CHAR chRadiusKey[64];
    LONG nKeyIndex; /* WEP transmit key, 0 to 3 */
    LONG nKey1Type; /* 0 hexadecimal digits, 1 characters */
    LONG nKey2Type;
    LONG nKey3Type;
    LONG nKey4Type;
    CHAR chWEPKey1[64];
    CHAR chWEPKey2[64];
    CHAR chWEPKey3[64];
    CHAR chWEPKey4[64];
} KOVA_dataDlgAuthSecu;

/* The access point's configuration (548 bytes). */
typedef struct KOVA_pApConfigData {
    KOVA_NDIS_802_11_SSID SSID;
    LONG wirelessMode;
    LONG lFreq; /* channel centre frequency, kHz */
    LONG bAllowBW40Capability;
    DWORD HT_PhyMode;
    LONG nTXRate; /* 500 kbit/s units, 0 automatic */
    LONG nTXPower;
    LONG nBGProtection;
    LONG nCountryRegion_11BG;
    LONG nCountryRegion_11A;
    LONG nTXPreamble;
    LONG nBeaconPeriod;
    LONG nRtsThreshold;
    LONG nFragThreshold;
    LONG bTXBurst;
    LONG bTurboRate;
    LONG bNoForwarding;
    LONG bHideSSID;
    LONG bShortSlot;
    LONG bAutoChanSel;
    KOVA_dataDlgAuthSecu dataDlgAuthSecu;
    LONG nIdleTime; /* seconds, 60 to 3600 */
} KOVA_pApConfigData;

/* The three driver records that applying a configuration builds (112 bytes). */
typedef struct KOVA_ApOidRecords {
    struct {
        ULONG EnableTxBurst;
        ULONG EnableTurboRate;
        ULONG IsolateInterStaTraffic;
        ULONG HideSsid;
        ULONG UseBGProtection;
        ULONG UseShortSlotTime;
        USHORT AgeoutTime;
        UCHAR Reserved[6];
    } apConfig;
    struct {
        ULONG RediusIP;
        ULONG RediusPort;
        UCHAR RediusKey[64];
    } radiusData;
    struct {
        ULONG ReKeyMethod;
        ULONG ReKeyInterval;
    } wpaRekey;
} KOVA_ApOidRecords;

/* A hardware register of the adapter (12 bytes). */
typedef struct KOVA_QN_HARDWARE_REGISTER {
    ULONG RegisterSpace;
    ULONG Offset;
    ULONG Value;
} KOVA_QN_HARDWARE_REGISTER;

#pragma pack(pop)

/* NDIS 802.11 records, natural alignment. */
typedef struct KOVA_NDIS_802_11_CONFIGURATION { /* 32 bytes */
    ULONG Length;
    ULONG BeaconPeriod;
    ULONG ATIMWindow;
    ULONG DSConfig;
    struct {
        ULONG Length;
        ULONG HopPattern;
        ULONG HopSet;
        ULONG DwellTime;
    } FHConfig;
} KOVA_NDIS_802_11_CONFIGURATION;

typedef struct KOVA_NDIS_802_11_STATISTICS { /* 200 bytes */
    ULONG Length;
    LARGE_INTEGER TransmittedFragmentCount;
    LARGE_INTEGER MulticastTransmittedFrameCount;
    LARGE_INTEGER FailedCount;
    LARGE_INTEGER RetryCount;
    LARGE_INTEGER MultipleRetryCount;
    LARGE_INTEGER RTSSuccessCount;
    LARGE_INTEGER RTSFailureCount;
    LARGE_INTEGER ACKFailureCount;
    LARGE_INTEGER FrameDuplicateCount;
    LARGE_INTEGER ReceivedFragmentCount;
    LARGE_INTEGER MulticastReceivedFrameCount;
    LARGE_INTEGER FCSErrorCount;
    LARGE_INTEGER TKIPLocalMICFailures;
    LARGE_INTEGER TKIPICVErrorCount;
    LARGE_INTEGER TKIPCounterMeasuresInvoked;
    LARGE_INTEGER TKIPReplays;
    LARGE_INTEGER CCMPFormatErrors;
    LARGE_INTEGER CCMPReplays;
    LARGE_INTEGER CCMPDecryptErrors;
    LARGE_INTEGER FourWayHandshakeFailures;
    LARGE_INTEGER WEPUndecryptableCount;
    LARGE_INTEGER WEPICVErrorCount;
    LARGE_INTEGER DecryptSuccessCount;
    LARGE_INTEGER DecryptFailureCount;
} KOVA_NDIS_802_11_STATISTICS;

/* The status record (540 bytes): Windows 2000/XP fill the first 464 bytes,
 * Vista and later all of it; fields left unwritten keep what the caller put
 * there. */
#pragma pack(push, 4)
typedef struct KOVA_ApWLANStatus {
    LONG MediaState; /* 0 connected, 1 disconnected */
    LONG MediaStateValid;
    DWORD ExtraInfo;
    LONG ExtraInfoValid;
    KOVA_NDIS_802_11_SSID Ssid;
    BYTE Bssid[6];
    BYTE Padding1[2];
    LONG NetworkMode;
    LONG Rssi1; /* dBm */
    LONG SignalQuality1; /* 0 to 100 */
    LONG Rssi2Valid;
    LONG Rssi2;
    LONG SignalQuality2;
    LONG Rssi3Valid;
    LONG Rssi3;
    LONG SignalQuality3;
    DWORD Snr0;
    DWORD Snr1;
    LONG NoiseQuality;
    LONG Noise;
    KOVA_NDIS_802_11_CONFIGURATION Configuration;
    DWORD AuthenticationMode;
    DWORD EncryptionStatus;
    struct {
        ULONG CurrentTxRate;
        ULONG LinkQuality;
        ULONG TxByteCount;
        ULONG RxByteCount;
        ULONG Reserved;
    } LinkStatus;
    BYTE Padding2[4];
    double TxRate;       /* Mbit/s */
    double RxRate;       /* Mbit/s */
    double TxThroughput; /* kbit/s */
    double RxThroughput; /* kbit/s */
    DWORD TxPower;       /* percent */
    WORD HtTransmitSetting;
    BYTE Padding3[2];
    KOVA_NDIS_802_11_STATISTICS Statistics;
    ULONGLONG WEPICVErrorCount;
    DWORD RcvOk;
    DWORD RcvNoBuffer;
    KOVA_NetInfo AdapterNetInfo;
    /* Vista and later only. */
    DWORD ConnectionMode;
    WCHAR ProfileName[34];
    BOOL Dot1xEnabled;
} KOVA_ApWLANStatus;
#pragma pack(pop)

KOVA_CHECK(sizeof(KOVA_AdapterRecord) == 1300);
KOVA_CHECK(offsetof(KOVA_AdapterRecord, szDevicePath) == 392);
KOVA_CHECK(offsetof(KOVA_AdapterRecord, nModelIndex) == 1288);
KOVA_CHECK(offsetof(KOVA_AdapterList, records) == 4);
KOVA_CHECK(sizeof(KOVA_NetInfo) == 32);
KOVA_CHECK(sizeof(KOVA_ExtAPConfigData) == 144);
KOVA_CHECK(offsetof(KOVA_ExtAPConfigData, VMPortNetInfo) == 112);
KOVA_CHECK(sizeof(KOVA_BACapRecord) == 8);
KOVA_CHECK(sizeof(KOVA_ImmeBARecord) == 14);
KOVA_CHECK(sizeof(KOVA_dataDlgAuthSecu) == 432);
KOVA_CHECK(sizeof(KOVA_pApConfigData) == 548);
KOVA_CHECK(offsetof(KOVA_pApConfigData, dataDlgAuthSecu) == 112);
KOVA_CHECK(offsetof(KOVA_pApConfigData, nIdleTime) == 544);
KOVA_CHECK(sizeof(KOVA_ApOidRecords) == 112);
KOVA_CHECK(offsetof(KOVA_ApOidRecords, radiusData) == 32);
KOVA_CHECK(offsetof(KOVA_ApOidRecords, wpaRekey) == 104);
KOVA_CHECK(sizeof(KOVA_QN_HARDWARE_REGISTER) == 12);
KOVA_CHECK(sizeof(KOVA_NDIS_802_11_CONFIGURATION) == 32);
KOVA_CHECK(sizeof(KOVA_NDIS_802_11_STATISTICS) == 200);
KOVA_CHECK(sizeof(KOVA_ApWLANStatus) == 540);
KOVA_CHECK(offsetof(KOVA_ApWLANStatus, TxRate) == 176);
KOVA_CHECK(offsetof(KOVA_ApWLANStatus, Statistics) == 216);
KOVA_CHECK(offsetof(KOVA_ApWLANStatus, ConnectionMode) == 464);
KOVA_CHECK(offsetof(KOVA_ApWLANStatus, Dot1xEnabled) == 536);

#ifdef __cplusplus
extern "C" {
#endif

/* ---- lifecycle ---- */
/* 1; KOVA_E_CALLER_TAG; KOVA_E_NO_TIRSEL. The window receives WM_USER + 1 to
 * WM_USER + 7 notifications. */
KOVA_API LONG KOVA_CALL KOVA_Initial(LPCSTR callerTag, HWND notifyWindow);
/* Ends the session: releases the access point, its WLAN registration and the
 * companion libraries. Required before FreeLibrary. */
KOVA_API void KOVA_CALL KOVA_DeInitial(void);
/* Coded. */
KOVA_API LONG KOVA_CALL KOVA_AdapterSelect(const KOVA_RECORD(AdapterRecord) * adapterRecord, LONG reserved1,
                                           LONG reserved2);

/* ---- system, files, conversions, adapters and registry (no guard) ---- */
KOVA_API LONG KOVA_CALL KOVA_GetWinOS(void); /* the OS code: 11 2000 ... 21 XP ... 31 Vista ... 41 7 */
KOVA_API LONG KOVA_CALL KOVA_IsWow64(void);
KOVA_API LONG KOVA_CALL KOVA_DetectUserAdmin(void);
KOVA_API LONG KOVA_CALL KOVA_DetectMoreThanOneProcess(void);
KOVA_API LONG KOVA_CALL KOVA_IsFileExist(LPCSTR path);
KOVA_API LONG KOVA_CALL KOVA_StopXpZeroConfig(void);
KOVA_API LONG KOVA_CALL KOVA_FrequencyToChannel(DWORD frequencyKHz);
KOVA_API LONG KOVA_CALL KOVA_ChannelToFrequency(DWORD channel);
/* address receives 4 bytes; 1, or -1 for text that is not a dotted address. */
KOVA_API LONG KOVA_CALL KOVA_StrToIPData(LPCSTR text, BYTE *address);
/* text holds 16 bytes. */
KOVA_API LONG KOVA_CALL KOVA_IPDataToStr(const BYTE *address, LPSTR text);
/* 1, -10 (more adapters than room: nCount says how many), -7, -99. */
KOVA_API LONG KOVA_CALL KOVA_GetAvailableAdapters(KOVA_RECORD(AdapterList) * list, LONG capacity);
KOVA_API LONG KOVA_CALL KOVA_IsDeviceExist(const KOVA_RECORD(AdapterRecord) * record);
/* out holds 256 bytes. */
KOVA_API LONG KOVA_CALL KOVA_GetDriverPath(const KOVA_RECORD(AdapterRecord) * record, LPSTR out);
/* 1; -1 no registry client, -4 key, -5 value. */
KOVA_API LONG KOVA_CALL KOVA_ReadRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPDWORD type, LPBYTE data,
                                          LPDWORD dataLength);
/* 1; -1 no registry client, -4 key, -6 value. */
KOVA_API LONG KOVA_CALL KOVA_WriteRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, const BYTE *data,
                                           DWORD type, DWORD dataLength);
/* Adds the program to the firewall's authorised applications; always 1. */
KOVA_API LONG KOVA_CALL KOVA_SetFirewall(LPCSTR path, LPCWSTR name);

/* ---- driver requests and adapter facts (coded) ---- */
KOVA_API LONG KOVA_CALL KOVA_OIDQueryInfo(DWORD oid, LPVOID buffer, DWORD length, LPDWORD bytesReturned);
KOVA_API LONG KOVA_CALL KOVA_OIDSetInfo(DWORD oid, LPVOID buffer, DWORD length);
/* macAddress receives 6 bytes; 1, or -99 when the query fails. */
KOVA_API LONG KOVA_CALL KOVA_GetMacAddrs(LPBYTE macAddress);
KOVA_API LONG KOVA_CALL KOVA_GetNetConfig(const KOVA_RECORD(AdapterRecord) * adapterRecord,
                                          KOVA_RECORD(NetInfo) * info);
KOVA_API LONG KOVA_CALL KOVA_ConvertRssiToSignalQuality(LONG rssi);
KOVA_API LONG KOVA_CALL KOVA_GetAPDefault(KOVA_RECORD(pApConfigData) * config);
KOVA_API LONG KOVA_CALL KOVA_InitAPSettings(void);

/* ---- hosted network (coded, the driver must answer its probe) ---- */
KOVA_API LONG KOVA_CALL KOVA_ReadExtAPConfig(KOVA_RECORD(ExtAPConfigData) * config); /* 1 or -5 */
KOVA_API LONG KOVA_CALL KOVA_HostedNetworkSetup(KOVA_RECORD(ExtAPConfigData) config); /* 1 set up, else 0 */
KOVA_API LONG KOVA_CALL KOVA_CheckAllowBW40ForBand(LPDWORD bandFlags);
KOVA_API LONG KOVA_CALL KOVA_WriteExtAPConfig(KOVA_RECORD(ExtAPConfigData) config);

/* ---- access point (boolean: 0 when not initialised or the device is gone) ---- */
KOVA_API LONG KOVA_CALL KOVA_Is80211NSupport(void);
KOVA_API LONG KOVA_CALL KOVA_Is80211ASupport(void);
KOVA_API LONG KOVA_CALL KOVA_QueryOPMode(void);
KOVA_API LONG KOVA_CALL KOVA_SetOPMode(LONG mode);
KOVA_API LONG KOVA_CALL KOVA_ResetStatisticsCounter(void);
KOVA_API LONG KOVA_CALL KOVA_QueryMacTableNOT_11N(LPVOID table); /* 260 bytes */
KOVA_API LONG KOVA_CALL KOVA_QueryMacTable(LPVOID table);        /* 324 bytes */
KOVA_API LONG KOVA_CALL KOVA_QuerySTAConfig(LPVOID configuration); /* 32 bytes */
KOVA_API LONG KOVA_CALL KOVA_Query80211CONFIGURATION(KOVA_RECORD(NDIS_802_11_CONFIGURATION) * configuration);
KOVA_API LONG KOVA_CALL KOVA_QuerySignalStrength(LONG *rssi);
KOVA_API LONG KOVA_CALL KOVA_QueryEventTable(LPVOID table); /* 168 bytes */
KOVA_API LONG KOVA_CALL KOVA_QueryAIRONETIP(LPVOID info);   /* 1 byte */
KOVA_API LONG KOVA_CALL KOVA_QueryHWReg(KOVA_RECORD(QN_HARDWARE_REGISTER) * reg);
KOVA_API LONG KOVA_CALL KOVA_SetHWReg(KOVA_RECORD(QN_HARDWARE_REGISTER) * reg);
KOVA_API LONG KOVA_CALL KOVA_QueryRxAgcVgcTuning(LPDWORD value);
KOVA_API LONG KOVA_CALL KOVA_SetRxAgcVgcTuning(LPDWORD value);
KOVA_API LONG KOVA_CALL KOVA_SetGENMICERROR(void);
KOVA_API LONG KOVA_CALL KOVA_SetIMMEBA(KOVA_RECORD(ImmeBARecord) record);
KOVA_API LONG KOVA_CALL KOVA_QueryBACap(KOVA_RECORD(BACapRecord) * capability);
KOVA_API LONG KOVA_CALL KOVA_SetBACap(KOVA_RECORD(BACapRecord) record);
KOVA_API LONG KOVA_CALL KOVA_QueryBATable(LPVOID table); /* 3076 bytes */
KOVA_API LONG KOVA_CALL KOVA_QuerySWRadioState(LONG *swOn, LONG *hwOn);
KOVA_API LONG KOVA_CALL KOVA_GetCurrentDeviceModel(LONG *modelIndex);
KOVA_API LONG KOVA_CALL KOVA_GetEEPROMVer(LPDWORD version);
KOVA_API LONG KOVA_CALL KOVA_GetFirmwareVer(LPDWORD version);
KOVA_API LONG KOVA_CALL KOVA_GetSideBandParaFromE2PROM_BG(LPLONG sideBand);
KOVA_API LONG KOVA_CALL KOVA_QueryInitialState(LPDWORD state);
KOVA_API LONG KOVA_CALL KOVA_IsZeroConfig(void);
KOVA_API LONG KOVA_CALL KOVA_QueryAntennaNumber(LPDWORD antennas); /* the driver must answer its probe */
/* status: 540 bytes (Windows 2000/XP fill 464). */
KOVA_API LONG KOVA_CALL KOVA_QueryApWLANStatus(KOVA_RECORD(ApWLANStatus) * status);
KOVA_API LONG KOVA_CALL KOVA_CheckIEEE80211H(void);
KOVA_API LONG KOVA_CALL KOVA_QueryCountryRegion(LPDWORD region, LONG *aBandSettable, LONG *bgBandSettable);
KOVA_API LONG KOVA_CALL KOVA_QueryAuthMode(LONG *mode);
KOVA_API LONG KOVA_CALL KOVA_ReadAuthMode(LONG *mode);
KOVA_API LONG KOVA_CALL KOVA_ReadConfigData(KOVA_RECORD(pApConfigData) * config);
KOVA_API LONG KOVA_CALL KOVA_ReadAccessPolicy(LPSTR policy); /* at most 11 characters, no terminator */
KOVA_API LONG KOVA_CALL KOVA_ReadAccessList(LPBYTE list);    /* 1024 bytes */
KOVA_API LONG KOVA_CALL KOVA_WriteAccessPolicy(LONG policy);
KOVA_API LONG KOVA_CALL KOVA_WriteAccessList(LPCSTR list, LONG length); /* 0 to 1024 bytes of a multi-string */
KOVA_API LONG KOVA_CALL KOVA_ReadBACap(LPDWORD value);

/* ---- access point (void: nothing happens when not initialised or the device is gone) ---- */
KOVA_API void KOVA_CALL KOVA_Set80211ACL(LPVOID list); /* 264 bytes */
/* Applies the record; leaves the driver records it sent in records. */
KOVA_API void KOVA_CALL KOVA_SetConfigData(KOVA_RECORD(pApConfigData) * config,
                                           KOVA_RECORD(ApOidRecords) * records);
/* Stores and applies the record; sends the driver records as passed. */
KOVA_API void KOVA_CALL KOVA_WriteandSetConfigData(KOVA_RECORD(pApConfigData) config,
                                                   KOVA_RECORD(ApOidRecords) records);
KOVA_API void KOVA_CALL KOVA_SetAuthSecuKey(const KOVA_RECORD(dataDlgAuthSecu) * security, LPCSTR ssid,
                                            LONG ssidLength);
/* list5 holds 28 bytes, list24 14. */
KOVA_API void KOVA_CALL KOVA_GetCountryChannel(LPBYTE list5, LPBYTE list24, LONG *count24, LONG *count5,
                                               LONG region24, LONG region5);
KOVA_API void KOVA_CALL KOVA_QueryHTStatus(WORD *htWord);
KOVA_API void KOVA_CALL KOVA_RestoreStationSetting(void);
KOVA_API void KOVA_CALL KOVA_WriteBACap(DWORD value);
/* mac receives 6 bytes. */
KOVA_API void KOVA_CALL KOVA_ConvertMACStrToByte(LPCSTR macText, LPBYTE mac);

/* ---- DHCP server and connection sharing (Tirsel.dll) ---- */
/* May block for up to about 90 seconds; KOVA_DisableDhcpServer on another
 * thread cancels it. */
KOVA_API LONG KOVA_CALL KOVA_EnableDhcpServer(void);
KOVA_API LONG KOVA_CALL KOVA_DisableDhcpServer(void);
/* out holds 256 bytes: the connection that connection sharing serves. */
KOVA_API LONG KOVA_CALL KOVA_QuGetRegValue(LPSTR out);

/* ---- Windows WLAN profiles of the access point ---- */
KOVA_API LONG KOVA_CALL KOVA_DeleteVistaWindowsProfile(void);
KOVA_API LONG KOVA_CALL KOVA_WlanDeleteAllQuentaWindowsProfiles(void);
/* The first length bytes of ssid (at most 32) name the network. */
KOVA_API void KOVA_CALL KOVA_SetVistaWindowsProfile(LPCSTR ssid, LONG length);

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_H */
