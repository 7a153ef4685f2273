// The steps of applying an AP configuration record to the running driver.
//
// Two flows apply a configuration: SoftAP::SetConfigData (the record alone)
// and SoftAP::WriteandSetConfigData (after storing it). They send the same
// requests, setting by setting, but in slightly different orders, with a few
// different identifiers and corrections, and with their own log lines. So
// each step is one function here, and a flow is its list of step calls with
// its ApplyLog (the lines that carry its operation name).
//
// A step that can read the driver's current value queries it into a
// zero-filled buffer, builds the new value, and sends the set only when the
// bytes differ; after a failed query the comparison runs against zeros, so
// the set normally goes out. Every request's status is logged; none stops
// the flow. The OS code is the flow's, taken once at its start: 30 or less
// the 2000/XP identifiers, above 30 the Vista ones.
#pragma once
#include <windows.h>

#include "softap/ap_config.h"
#include "softap/security_keys.h"
#include "softap/softap.h"

// The log lines of one flow. Each is a literal format; the arguments are
// given beside it.
struct ApplyLog {
    LPCSTR phyMode;                 // oid, status, mode
    LPCSTR configurationBeacon;     // first configuration pass: oid, status, BeaconPeriod
    LPCSTR configurationDsConfig;   //   oid, status, DSConfig
    LPCSTR configurationBeacon2;    // second pass
    LPCSTR configurationDsConfig2;
    LPCSTR htPhyMode;               // oid, status, field name, value
    LPCSTR countryRegion;           // oid, status, word
    LPCSTR countryRegionUnknown;    // the driver did not report its word: no arguments
    LPCSTR txPower;                 // oid, status, percent
    LPCSTR ratesModeInvalid;        // a wireless mode above 10: no arguments
    LPCSTR ratesUnexpected;         // a rate the mode has no use for: no arguments
    LPCSTR ratesPhyModeError;       // before the automatic list of such a mode: no arguments
    LPCSTR rates;                   // oid, status, rates 4..7, rates 0..3 (little-endian words)
    LPCSTR preamble;                // oid, status, value
    LPCSTR rtsThreshold;            // oid, status, value
    LPCSTR fragThreshold;           // oid, status, value
    LPCSTR apConfig;                // oid, status, field name, value
    LPCSTR authMode;                // oid, status, driver code
    LPCSTR encryption;              // oid, status, driver code
    LPCSTR radiusIp;                // oid, status, address
    LPCSTR radiusPort;              // oid, status, port
    LPCSTR radiusKey;               // oid, status (never the secret)
    LPCSTR radiusKeyTooLong;        // no arguments
    LPCSTR rekeyMethod;             // oid, status, method
    LPCSTR rekeyInterval;           // oid, status, interval
    LPCSTR ssidTooLong;             // the length given
    LPCSTR ssidLength;              // oid, status, length
    LPCSTR ssid;                    // oid, status, SSID text (%s)
    KeyLogNames keys;
};

namespace config_steps {

// ---- values built from the record (no request)

// The transmit power percent of the record's index 0..4; any other is 100.
LONG TxPowerPercent(LONG index);
// The driver's 802.11n transmit record from the HT_PhyMode word.
OID_SET_HT_PHYMODE UnpackHtPhyMode(DWORD htPhyMode);
// The desired-rates list of a wireless mode and a fixed rate (0 automatic),
// logging a rate or mode the lists have no room for. false for mode 6
// (802.11n only), which gets no list.
bool BuildDesiredRates(LONG mode, LONG rate, NDIS_802_11_RATES rates, const ApplyLog &log);
// The AP options of the record into rec (its reserved bytes are left
// alone); B/G protection only counts in the modes 0 and 3.
void BuildApOptions(const pApConfigData &config, LONG mode, QN_802_11_AP_CONFIG &rec);
// The RADIUS server of the record into rec: the secret with its
// terminator, the bytes after it left alone. A secret without a terminator
// within its 64 bytes does not fit: the key bytes are cleared and logged.
void BuildRadiusData(const dataDlgAuthSecu &security, QN_802_11_RADIUS_DATA &rec, const ApplyLog &log);
void BuildRekey(const dataDlgAuthSecu &security, QN_802_11_WPA_REKEY &rec);
// The SSID length that may go to the driver: at most 32 bytes (a longer
// one is cut, with a log line).
DWORD SsidLengthToSend(const NDIS_802_11_SSID &ssid, const ApplyLog &log);

// Authentication codes that carry a RADIUS server, a pre-shared key, and a
// group rekey setting.
bool UsesRadius(LONG authMode);
bool UsesPreSharedKey(LONG authMode);
bool UsesRekey(LONG authMode);
// The cipher the authentication mode allows: open, shared and automatic
// take WEP or nothing; the WPA family takes TKIP, AES or both and falls
// back to TKIP; any other mode keeps the cipher as given.
LONG CorrectedEncryption(LONG authMode, LONG encryption);
// Whether the WEP keys go to the driver for these (corrected) codes.
bool UsesWepKeys(LONG authMode, LONG encryption);

// ---- requests

void SendPhyMode(SoftAP &ap, LONG os, LONG mode, const ApplyLog &log);
// Query NDIS_802_11_CONFIGURATION, put in the beacon period and (unless the
// record selects its channel automatically) the frequency, set when changed.
// second picks the second pass's lines.
void ApplyConfiguration(SoftAP &ap, LONG os, const pApConfigData &config, bool second, const ApplyLog &log);
void SendHtPhyMode(SoftAP &ap, LONG os, DWORD htPhyMode, const ApplyLog &log);
// The region codes the driver lets the caller change are replaced by the
// record's and the word is sent back; nothing when the driver fixes both or
// does not report its word.
void ApplyCountryRegion(SoftAP &ap, LONG os, const pApConfigData &config, const ApplyLog &log);
void SendTxPower(SoftAP &ap, LONG os, LONG powerIndex, const ApplyLog &log);
void SendDesiredRates(SoftAP &ap, LONG os, LONG mode, LONG rate, const ApplyLog &log);
// A 4-byte value: query, set when different; the line is written when sent.
void ApplyValue(SoftAP &ap, DWORD queryOid, DWORD setOid, LONG value, LPCSTR line);
// A ready record: query the driver's, set the given one when different.
void ApplyApOptions(SoftAP &ap, LONG os, QN_802_11_AP_CONFIG &rec, const ApplyLog &log);
void ApplyRadiusData(SoftAP &ap, LONG os, QN_802_11_RADIUS_DATA &rec, DWORD setOid, const ApplyLog &log);
void ApplyRekey(SoftAP &ap, LONG os, QN_802_11_WPA_REKEY &rec, const ApplyLog &log);
void SendAuthMode(SoftAP &ap, LONG os, LONG authMode, const ApplyLog &log);
void SendEncryption(SoftAP &ap, LONG os, LONG encryption, const ApplyLog &log);
// OID_802_11_SSID with the record's SSID, its length cut to ssidLength.
void SendSsid(SoftAP &ap, const NDIS_802_11_SSID &ssid, DWORD ssidLength, const ApplyLog &log);

// ---- identifiers by OS code

constexpr DWORD PhyModeSetOid(LONG os) { return SelectOid(os, QN_OID_802_11_SET_PHY_MODE, QN_OID_SET_PHY_MODE); }
constexpr DWORD ConfigurationQueryOid(LONG os) {
    return SelectOid(os, OID_802_11_CONFIGURATION, QN_OID_QUERY_CONFIGURATION);
}
constexpr DWORD ConfigurationSetOid(LONG os) {
    return SelectOid(os, OID_802_11_CONFIGURATION | OID_SET_MARK_2000_XP, QN_OID_SET_CONFIGURATION);
}
constexpr DWORD HtPhyModeSetOid(LONG os) {
    return SelectOid(os, QN_OID_802_11_SET_HT_PHYMODE, QN_OID_SET_HT_PHYMODE);
}
constexpr DWORD CountryRegionSetOid(LONG os) {
    return SelectOid(os, QN_OID_802_11_SET_COUNTRY_REGION, QN_OID_SET_COUNTRY_REGION);
}
constexpr DWORD TxPowerSetOid(LONG os) {
    return SelectOid(os, QN_OID_802_11_SET_TX_POWER_LEVEL_1, QN_OID_SET_TX_POWER_LEVEL_1);
}
constexpr DWORD DesiredRatesSetOid(LONG os) {
    return SelectOid(os, OID_802_11_DESIRED_RATES, QN_OID_SET_DESIRED_RATES);
}
constexpr DWORD RtsThresholdQueryOid(LONG os) {
    return SelectOid(os, OID_802_11_RTS_THRESHOLD, QN_OID_QUERY_RTS_THRESHOLD);
}
constexpr DWORD FragThresholdQueryOid(LONG os) {
    return SelectOid(os, OID_802_11_FRAGMENTATION_THRESHOLD, QN_OID_QUERY_FRAGMENTATION_THRESHOLD);
}
constexpr DWORD ApConfigQueryOid(LONG os) {
    return SelectOid(os, QN_OID_802_11_QUERY_AP_CONFIG, QN_OID_QUERY_AP_CONFIG);
}
constexpr DWORD ApConfigSetOid(LONG os) { return SelectOid(os, QN_OID_802_11_SET_AP_CONFIG, QN_OID_SET_AP_CONFIG); }
constexpr DWORD AuthModeSetOid(LONG os) {
    return SelectOid(os, OID_802_11_AUTHENTICATION_MODE | OID_SET_MARK_2000_XP, QN_OID_SET_AUTHENTICATION_MODE);
}
constexpr DWORD EncryptionSetOid(LONG os) {
    return SelectOid(os, OID_802_11_ENCRYPTION_STATUS | OID_SET_MARK_2000_XP, QN_OID_SET_ENCRYPTION_STATUS);
}
constexpr DWORD RadiusQueryOid(LONG os) {
    return SelectOid(os, QN_OID_802_11_QUERY_RADIUS_DATA, QN_OID_QUERY_RADIUS_DATA);
}
constexpr DWORD RekeyQueryOid(LONG os) { return SelectOid(os, QN_OID_802_11_QUERY_WPA_REKEY, QN_OID_QUERY_WPA_REKEY); }
constexpr DWORD RekeySetOid(LONG os) { return SelectOid(os, QN_OID_802_11_SET_WPA_REKEY, QN_OID_SET_WPA_REKEY); }

}  // namespace config_steps
