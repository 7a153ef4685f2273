// The adapter-driver requests of the Vista side beside the WLAN API: the
// signal values of the status record and the station-side settings. Every
// request goes through the manager's QueryOid/SetOid to the owning access
// point's OID primitives, which add the set mark of the running system.
// Results are the owner's: nonzero for success, 0 for failure.
#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/ndis_oids.h"

class CNativeWiFiMgr;

// The identifiers as handed to QueryOid/SetOid.
constexpr DWORD kOidQueryRssi1 = 0xFF0C000F;        // QN_OID_QUERY_RSSI
constexpr DWORD kOidQueryRssi2 = 0xFF0C0010;
constexpr DWORD kOidQueryRssi3 = 0xFF0C0022;
constexpr DWORD kOidQuerySnr0 = 0xFF0C0023;
constexpr DWORD kOidQuerySnr1 = 0xFF0C0024;
constexpr DWORD kOidQueryExtraInfo = 0xFF0C000D;    // PROXY_QN_OID_QUERY_EXTRA_INFO
constexpr DWORD kOidQueryStatistics = 0xFF0C000B;
constexpr DWORD kOidDesiredBssidList = 0x0E01017E;  // OID_DOT11_DESIRED_BSSID_LIST
constexpr DWORD kOidRtsThreshold = 0x0D01031F;      // OID_DOT11_RTS_THRESHOLD
constexpr DWORD kOidFragThreshold = 0x0D010322;     // OID_DOT11_FRAGMENTATION_THRESHOLD
constexpr DWORD kOidSetTxPowerLevel = 0xFF8C0007;   // SET_TX_POWER_LEVEL_1
constexpr DWORD kOidQueryConfiguration = 0xFF0C003B;  // QN_OID_QUERY_CONFIGURATION
constexpr DWORD kOidSetConfiguration = 0xFF8C003B;
constexpr DWORD kOidPowerMgmtRequest = 0x0E01017B;  // OID_DOT11_POWER_MGMT_REQUEST
constexpr DWORD kOidSetHtPhyMode = 0xFF8C0028;      // SET_HT_PHYMODE
constexpr DWORD kOidFlushBssList = 0x0E01017A;      // OID_DOT11_FLUSH_BSS_LIST
constexpr DWORD kOidDisconnectRequest = 0x0E01018E; // OID_DOT11_DISCONNECT_REQUEST
constexpr DWORD kOidSupportedPhyTypes = 0x0D010326; // OID_DOT11_SUPPORTED_PHY_TYPES
constexpr DWORD kOidSetProxyValue = 0xFF8C0030;
constexpr DWORD kOidSetWscRecord = 0xFF8C0049;
constexpr DWORD kOidQueryProxyValue = 0xFF710152;
constexpr DWORD kOidSetPreamble = 0x0DF10101;        // the preamble set of both numberings

// What the signal queries leave when the driver does not answer.
constexpr LONG kRssiFallback = -200;
constexpr LONG kSnrFallback = 0;

#pragma pack(push, 1)
// DOT11_BSSID_LIST of one entry, as the driver takes it.
struct DesiredBssidList {
    BYTE bObjectType;        // NDIS_OBJECT_TYPE_DEFAULT (0x80)
    BYTE bRevision;          // 1
    WORD wSize;              // 20
    DWORD dwNumOfEntries;    // 1
    DWORD dwTotalNumOfEntries;  // 1
    BYTE Bssid[6];
    BYTE Reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(DesiredBssidList) == 20);
static_assert(offsetof(DesiredBssidList, Bssid) == 12);

constexpr DWORD kMaxSupportedPhyTypes = 64;
// DOT11_SUPPORTED_PHY_TYPES with room for 64 entries.
struct SupportedPhyTypes {
    DWORD dwNumOfEntries;
    DWORD dwTotalNumOfEntries;
    DWORD dot11PHYType[kMaxSupportedPhyTypes];
};
static_assert(sizeof(SupportedPhyTypes) == 264);

// The body of the WSC data the driver takes.
constexpr DWORD kWscRecordSize = 996;
struct WscRecord {
    BYTE Data[kWscRecordSize];
};
static_assert(sizeof(WscRecord) == kWscRecordSize);

class CNativeWiFiOID {
public:
    explicit CNativeWiFiOID(CNativeWiFiMgr *manager) : m_pManager(manager) {}

    // The signal values: on failure the strengths become kRssiFallback and
    // the signal-to-noise values kSnrFallback, so the status record always
    // holds a defined number.
    LONG QueryRSSI1(LONG *dbm);
    LONG QueryRSSI2(LONG *dbm);
    LONG QueryRSSI3(LONG *dbm);
    LONG QuerySNR0(LONG *value);
    LONG QuerySNR1(LONG *value);
    // The value as the driver left it when the query fails.
    LONG QueryExtraInfo(LONG *value);

    LONG SetDesiredBssid(const BYTE *bssid);
    LONG SetRTSThreshold(DWORD threshold);
    LONG SetFragThreshold(DWORD threshold);
    // Code 1 to 6 as a percentage (100, 75, 50, 25, 10, 6); any other code
    // sends -1.
    LONG SetTxPower(LONG code);
    static DWORD TxPowerPercentage(LONG code);
    // Read-modify-write of the driver's configuration: only the DS
    // configuration (centre frequency, kHz) changes. The set's result; 0
    // without a set when the configuration cannot be read.
    LONG SetChannelFrequency(DWORD kHz);
    LONG SetPowerManagement(DWORD level);
    LONG SetHtPhyMode(OID_SET_HT_PHYMODE record);
    LONG FlushBssList();
    LONG RequestDisconnect();
    // types holds kMaxSupportedPhyTypes entries; both outputs untouched on
    // failure.
    LONG QuerySupportedPhyTypes(DWORD *types, DWORD *count);
    LONG SetProxyValue(DWORD value);
    LONG SetWscRecord(WscRecord record);
    // The value as the driver left it when the query fails.
    LONG QueryProxyValue(DWORD *value);

private:
    LONG QueryValue(DWORD oid, PVOID buffer, DWORD length);
    LONG SetValue(DWORD oid, PVOID buffer, DWORD length);
    CNativeWiFiMgr *m_pManager;
};
