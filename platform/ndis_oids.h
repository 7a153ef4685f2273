// The identifiers the library sends to the adapter's driver and the records
// that travel with them.
//
// Three families: the published NDIS and 802.11 identifiers (<ntddndis.h>),
// the driver's private identifiers of Windows 2000/XP (queries 0x0D71nnnn,
// sets 0x0DF1nnnn) and its private "proxy" identifiers of Vista and later
// (queries 0xFF0Cnnnn or 0xFF71nnnn, sets 0xFF8Cnnnn). The low halves differ
// between the two private families, so each request has a 2000/XP name
// (QN_OID_802_11_...) and a Vista name (QN_OID_... or PROXY_QN_OID_...);
// SelectOid picks one by the OS code of the moment.
//
// A set request carries the set mark: OIDSetInfo ORs 0x00800000 into the
// identifier up to OS code 30 and 0xFF800000 above, whatever it is given, so
// the query number of a private request works as its set number too.
#pragma once
#include <windows.h>
#include <winioctl.h>
#include <ntddndis.h>

#include <cstddef>

// ---------------------------------------------------------------- set mark

#define OID_SET_MARK_2000_XP 0x00800000U
#define OID_SET_MARK_VISTA 0xFF800000U

// Above this OS code the Vista numbering applies.
constexpr LONG kLastOsCodeOf2000XpOids = 30;

constexpr DWORD OidSetMark(LONG osCode) {
    return osCode > kLastOsCodeOf2000XpOids ? OID_SET_MARK_VISTA : OID_SET_MARK_2000_XP;
}
// The identifier a set request sends on the given OS code.
constexpr DWORD MarkSetOid(LONG osCode, DWORD oid) { return oid | OidSetMark(osCode); }
// The 2000/XP or the Vista number of a private request.
constexpr DWORD SelectOid(LONG osCode, DWORD oid2000Xp, DWORD oidVista) {
    return osCode > kLastOsCodeOf2000XpOids ? oidVista : oid2000Xp;
}

// ------------------------------------------- private identifiers, both numberings
// Each line: 2000/XP name and number, then the Vista name and number.

// Driver probe, versions and the hardware (EEPROM/BBP/MAC) register window.
#define QN_OID_802_11_QUERY_EEPROM_VERSION 0x0D710119U
#define QN_OID_QUERY_EEPROM_VERSION 0xFF0C0004U
#define QN_OID_802_11_QUERY_FIRMWARE_VERSION 0x0D710129U
#define QN_OID_QUERY_FIRMWARE_VERSION 0xFF0C0005U
#define QN_OID_802_11_QUERY_HARDWARE_REGISTER 0x0D710105U
#define QN_OID_QUERY_HARDWARE_REGISTER 0xFF0C0008U
#define QN_OID_802_11_SET_HARDWARE_REGISTER 0x0DF10105U
#define QN_OID_SET_HARDWARE_REGISTER 0xFF8C0008U

// Operation mode (0 station, 1 access point).
#define QN_OID_802_11_QUERY_OP_MODE 0x0D710126U
#define QN_OID_QUERY_OP_MODE 0xFF0C001AU
#define QN_OID_802_11_SET_OP_MODE 0x0DF10126U
#define QN_OID_SET_OP_MODE 0xFF8C001AU

// Statistics counters reset (a zero 32-bit value).
#define QN_OID_802_11_RESET_COUNTERS 0x0DF10103U
#define QN_OID_RESET_COUNTERS 0xFF8C000CU

// Associated-station table (324 bytes, 260 without 802.11n).
#define QN_OID_802_11_QUERY_MAC_TABLE 0x0D71010BU
#define QN_OID_QUERY_MAC_TABLE 0xFF0C0029U

// Access-control list (264 bytes).
#define QN_OID_802_11_SET_ACL 0x0DF10110U
#define QN_OID_SET_ACL 0xFF8C0046U

// NDIS_802_11_CONFIGURATION: OID_802_11_CONFIGURATION on 2000/XP.
#define QN_OID_QUERY_CONFIGURATION 0xFF0C003BU
#define QN_OID_SET_CONFIGURATION 0xFF8C003BU

// Station configuration (32 bytes).
#define QN_OID_802_11_QUERY_STA_CONFIG 0x0D710111U
#define QN_OID_QUERY_STA_CONFIG 0xFF710111U

// RSSI of the first antenna: OID_802_11_RSSI on 2000/XP.
#define QN_OID_QUERY_RSSI 0xFF0C000FU
#define QN_OID_802_11_QUERY_RSSI_2 0x0D710125U
#define QN_OID_QUERY_RSSI_2 0xFF0C0010U
#define QN_OID_802_11_QUERY_RSSI_3 0x0D710134U
#define QN_OID_QUERY_RSSI_3 0xFF0C0022U
#define QN_OID_802_11_QUERY_SNR_0 0x0D710135U
#define QN_OID_QUERY_SNR_0 0xFF0C0023U
#define QN_OID_802_11_QUERY_SNR_1 0x0D710136U
#define QN_OID_QUERY_SNR_1 0xFF0C0024U
#define QN_OID_802_11_QUERY_NOISE_LEVEL 0x0D71011AU
#define QN_OID_QUERY_NOISE_LEVEL 0xFF0C000AU

// Event table (168 bytes).
#define QN_OID_802_11_QUERY_EVENT_TABLE 0x0D71010AU
#define QN_OID_QUERY_EVENT_TABLE 0xFF0C0043U

// Aironet IP information (1 byte).
#define QN_OID_802_11_QUERY_AIRONETIP_INFO 0x0D71011FU
#define QN_OID_QUERY_AIRONETIP_INFO 0xFF71011FU

// Receive AGC/VGC tuning (4 bytes).
#define QN_OID_802_11_QUERY_RX_AGC_VGC_TUNING 0x0D710109U
#define QN_OID_QUERY_RX_AGC_VGC_TUNING 0xFF0C003EU
#define QN_OID_802_11_SET_RX_AGC_VGC_TUNING 0x0DF10109U
#define QN_OID_SET_RX_AGC_VGC_TUNING 0xFF8C003EU

// Report a MIC error (no data).
#define QN_OID_802_11_SET_GEN_MIC_ERROR 0x0DF10115U
#define QN_OID_SET_GEN_MIC_ERROR 0xFF8C0047U

// Block-Ack: immediate Block-Ack (14 bytes), table (3076), capability (8).
#define QN_OID_802_11_SET_IMME_BA 0x0DF10138U
#define QN_OID_SET_IMME_BA 0xFF8C0025U
#define QN_OID_802_11_QUERY_BA_TABLE 0x0D710138U
#define QN_OID_QUERY_BA_TABLE 0xFF0C0025U
#define QN_OID_802_11_QUERY_BA_CAP 0x0D710137U
#define QN_OID_QUERY_BA_CAP 0xFF0C0026U
#define QN_OID_802_11_SET_BA_CAP 0x0DF10137U
#define QN_OID_SET_BA_CAP 0xFF8C0026U

// 40 MHz bandwidth the EEPROM allows (0 none, 1, 2, 3 both bands).
#define QN_OID_802_11_QUERY_EEPROM_BANDWIDTH 0x0D710165U
#define QN_OID_QUERY_EEPROM_BANDWIDTH 0xFF710165U

// Status: link status record, extra information, last rates.
#define QN_OID_802_11_QUERY_LINK_STATUS 0x0D710102U
#define QN_OID_QUERY_LINK_STATUS 0xFF0C0009U
#define QN_OID_802_11_QUERY_EXTRA_INFO 0x0D71011DU
#define PROXY_QN_OID_QUERY_EXTRA_INFO 0xFF0C000DU
#define QN_OID_802_11_QUERY_LAST_TX_RATE 0x0D71011CU
#define QN_OID_QUERY_LAST_TX_RATE 0xFF0C0021U
#define QN_OID_802_11_QUERY_LAST_RX_RATE 0x0D71011BU
#define QN_OID_QUERY_LAST_RX_RATE 0xFF0C000EU

// Transmit power percent.
#define QN_OID_802_11_QUERY_TX_POWER_LEVEL_1 0x0D710118U
#define PROXY_QN_OID_QUERY_TX_POWER_LEVEL_1 0xFF0C0007U
#define QN_OID_802_11_SET_TX_POWER_LEVEL_1 0x0DF10118U
#define QN_OID_SET_TX_POWER_LEVEL_1 0xFF8C0007U

// Applying the configuration.
#define QN_OID_802_11_SET_PHY_MODE 0x0DF1010CU
#define QN_OID_SET_PHY_MODE 0xFF8C0002U
#define QN_OID_802_11_SET_HT_PHYMODE 0x0DF1013BU
#define QN_OID_SET_HT_PHYMODE 0xFF8C0028U
#define QN_OID_802_11_QUERY_COUNTRY_REGION 0x0D710107U
#define QN_OID_QUERY_COUNTRY_REGION 0xFF0C0003U
#define QN_OID_802_11_SET_COUNTRY_REGION 0x0DF10107U
#define QN_OID_SET_COUNTRY_REGION 0xFF8C0003U
#define QN_OID_802_11_QUERY_SELFDEFINE_CHANNELS 0x0D7101BCU  // region 30: channel bitmaps (6 bytes)
#define QN_OID_QUERY_SELFDEFINE_CHANNELS 0xFF7101BCU
#define QN_OID_SET_DESIRED_RATES 0xFF8C0045U            // 2000/XP: OID_802_11_DESIRED_RATES
#define QN_OID_802_11_QUERY_PREAMBLE 0x0D710101U        // the same number on Vista
#define QN_OID_QUERY_RTS_THRESHOLD 0xFF0C003CU          // 2000/XP: OID_802_11_RTS_THRESHOLD
#define QN_OID_SET_RTS_THRESHOLD 0x0D01031FU            // marked on Vista: 0xFF81031F
#define QN_OID_QUERY_FRAGMENTATION_THRESHOLD 0xFF0C003DU  // 2000/XP: OID_802_11_FRAGMENTATION_THRESHOLD
#define QN_OID_SET_FRAGMENTATION_THRESHOLD 0x0D010322U  // marked on Vista: 0xFF810322
#define QN_OID_802_11_QUERY_AP_CONFIG 0x0D71010FU
#define QN_OID_QUERY_AP_CONFIG 0xFF0C0040U
#define QN_OID_802_11_SET_AP_CONFIG 0x0DF1010FU
#define QN_OID_SET_AP_CONFIG 0xFF8C0040U
#define QN_OID_QUERY_AUTHENTICATION_MODE 0xFF0C0035U    // 2000/XP: OID_802_11_AUTHENTICATION_MODE
#define QN_OID_SET_AUTHENTICATION_MODE 0xFF8C0035U
#define QN_OID_SET_ENCRYPTION_STATUS 0xFF8C0036U        // 2000/XP: OID_802_11_ENCRYPTION_STATUS
#define QN_OID_802_11_QUERY_RADIUS_DATA 0x0D710113U
#define QN_OID_QUERY_RADIUS_DATA 0xFF0C003AU
#define QN_OID_802_11_QUERY_WPA_REKEY 0x0D710114U
#define QN_OID_QUERY_WPA_REKEY 0xFF0C0041U
#define QN_OID_802_11_SET_WPA_REKEY 0x0DF10114U
#define QN_OID_SET_WPA_REKEY 0xFF8C0041U
#define QN_OID_ADD_KEY 0xFF8C0038U                      // 2000/XP: OID_802_11_ADD_KEY
#define QN_OID_REMOVE_KEY 0xFF8C0039U                   // 2000/XP: OID_802_11_REMOVE_KEY

// ---------------------------------------------------------------- records
// Little-endian, fixed sizes; the driver's layouts.

// The hardware-register window (query and set of *_HARDWARE_REGISTER).
enum QnRegisterSpace : ULONG { QN_REGISTER_SPACE_EEPROM = 3 };
typedef struct _QN_HARDWARE_REGISTER {
    ULONG RegisterSpace;  // QnRegisterSpace
    ULONG Offset;
    ULONG Value;          // written by the driver on a query
} QN_HARDWARE_REGISTER, *PQN_HARDWARE_REGISTER;
static_assert(sizeof(QN_HARDWARE_REGISTER) == 12);
static_assert(offsetof(QN_HARDWARE_REGISTER, Offset) == 4 && offsetof(QN_HARDWARE_REGISTER, Value) == 8);

// Access-point options.
typedef struct _QN_802_11_AP_CONFIG {
    ULONG EnableTxBurst;
    ULONG EnableTurboRate;
    ULONG IsolateInterStaTraffic;
    ULONG HideSsid;
    ULONG UseBGProtection;
    ULONG UseShortSlotTime;
    USHORT AgeoutTime;
    UCHAR Reserved[6];
} QN_802_11_AP_CONFIG, *PQN_802_11_AP_CONFIG;
static_assert(sizeof(QN_802_11_AP_CONFIG) == 32);
static_assert(offsetof(QN_802_11_AP_CONFIG, AgeoutTime) == 24);

typedef struct _QN_802_11_RADIUS_DATA {
    ULONG RediusIP;
    ULONG RediusPort;
    UCHAR RediusKey[64];
} QN_802_11_RADIUS_DATA, *PQN_802_11_RADIUS_DATA;
static_assert(sizeof(QN_802_11_RADIUS_DATA) == 72);

typedef struct _QN_802_11_WPA_REKEY {
    ULONG ReKeyMethod;
    ULONG ReKeyInterval;
} QN_802_11_WPA_REKEY, *PQN_802_11_WPA_REKEY;
static_assert(sizeof(QN_802_11_WPA_REKEY) == 8);

// 802.11n transmit settings (*_SET_HT_PHYMODE).
typedef struct _OID_SET_HT_PHYMODE {
    ULONG PhyMode;
    UCHAR TransmitNo;
    UCHAR HtMode;
    UCHAR ExtOffset;
    UCHAR MCS;
    UCHAR BW;
    UCHAR STBC;
    UCHAR SHORTGI;
    UCHAR Padding;
} OID_SET_HT_PHYMODE, *POID_SET_HT_PHYMODE;
static_assert(sizeof(OID_SET_HT_PHYMODE) == 12);
static_assert(offsetof(OID_SET_HT_PHYMODE, TransmitNo) == 4 && offsetof(OID_SET_HT_PHYMODE, SHORTGI) == 10);

// Sizes of the records that pass through the library unchanged.
constexpr DWORD kMacTableSize = 324;         // QN_OID_*_QUERY_MAC_TABLE
constexpr DWORD kMacTableSizeNot11n = 260;   // the same, adapters without 802.11n
constexpr DWORD kAccessControlListSize = 264;
constexpr DWORD kStationConfigSize = 32;
constexpr DWORD kEventTableSize = 168;
constexpr DWORD kAironetIpInfoSize = 1;
constexpr DWORD kImmediateBaSize = 14;
constexpr DWORD kBaCapabilitySize = 8;
constexpr DWORD kBaTableSize = 3076;

// The published records, at the sizes the driver and the exported records
// rely on.
static_assert(IOCTL_NDIS_QUERY_GLOBAL_STATS == 0x00170002);
static_assert(sizeof(NDIS_802_11_SSID) == 36);
static_assert(sizeof(NDIS_802_11_CONFIGURATION) == 32);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, BeaconPeriod) == 4);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 12);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, FHConfig) == 16);
static_assert(sizeof(NDIS_802_11_STATISTICS) == 200);
static_assert(offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount) == 8);
static_assert(sizeof(NDIS_802_11_RATES) == 8);
static_assert(sizeof(NDIS_802_11_RSSI) == 4);
static_assert(sizeof(NDIS_802_11_NETWORK_TYPE) == 4);
static_assert(offsetof(NDIS_802_11_KEY, KeyRSC) == 24 && offsetof(NDIS_802_11_KEY, KeyMaterial) == 32);
static_assert(sizeof(NDIS_802_11_REMOVE_KEY) == 16);
