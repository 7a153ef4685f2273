/*
 * Every adapter request here becomes one buffer of fixed size that passes through QueryValue or
 * SetValue to the manager, which hands it to the owning access point. The object holds nothing but
 * the borrowed manager pointer, so no answer is cached and the methods can be called in any order
 * while the manager lives. Settings are built in locals or by-value parameters and passed by
 * address.
 */
#include "nativewifi/native_wifi_oid.h"

#include <cstring>

#include "nativewifi/native_wifi_mgr.h"
#include "platform/debug_log.h"

// The returned byte count is dropped here, so callers learn only whether the request succeeded.
LONG CNativeWiFiOID::QueryValue(DWORD oid, PVOID buffer, DWORD length) {
    DWORD returned = 0;
    return m_pManager->QueryOid(oid, buffer, length, &returned);
}

LONG CNativeWiFiOID::SetValue(DWORD oid, PVOID buffer, DWORD length) { return m_pManager->SetOid(oid, buffer, length); }

namespace {
// A 32-bit query that leaves a defined value behind when the driver does
// not answer.
LONG QueryWithFallback(LONG ok, LONG *value, LONG fallback) {
    // The query has already run, as the caller's ok argument, so this also replaces whatever a
    // failed request left in *value.
    if (!ok) *value = fallback;
    return ok;
}
}  // namespace

LONG CNativeWiFiOID::QueryRSSI1(LONG *dbm) {
    return QueryWithFallback(QueryValue(kOidQueryRssi1, dbm, sizeof *dbm), dbm, kRssiFallback);
}
LONG CNativeWiFiOID::QueryRSSI2(LONG *dbm) {
    return QueryWithFallback(QueryValue(kOidQueryRssi2, dbm, sizeof *dbm), dbm, kRssiFallback);
}
LONG CNativeWiFiOID::QueryRSSI3(LONG *dbm) {
    return QueryWithFallback(QueryValue(kOidQueryRssi3, dbm, sizeof *dbm), dbm, kRssiFallback);
}
LONG CNativeWiFiOID::QuerySNR0(LONG *value) {
    return QueryWithFallback(QueryValue(kOidQuerySnr0, value, sizeof *value), value, kSnrFallback);
}
LONG CNativeWiFiOID::QuerySNR1(LONG *value) {
    return QueryWithFallback(QueryValue(kOidQuerySnr1, value, sizeof *value), value, kSnrFallback);
}
// There is no fallback here, unlike the signal queries, so a caller that ignores the result must
// set *value beforehand.
LONG CNativeWiFiOID::QueryExtraInfo(LONG *value) { return QueryValue(kOidQueryExtraInfo, value, sizeof *value); }

// The caller supplies exactly six readable bytes. The size field comes to 1 + 1 + 2 + 4 + 4 + 6 +
// 2 = 20, and the empty initialiser keeps the reserved bytes zero.
LONG CNativeWiFiOID::SetDesiredBssid(const BYTE *bssid) {
    DesiredBssidList list{};
    list.bObjectType = 0x80;
    list.bRevision = 1;
    list.wSize = sizeof list;
    list.dwNumOfEntries = 1;
    list.dwTotalNumOfEntries = 1;
    std::memcpy(list.Bssid, bssid, sizeof list.Bssid);
    return SetValue(kOidDesiredBssidList, &list, sizeof list);
}

LONG CNativeWiFiOID::SetRTSThreshold(DWORD threshold) {
    LONG ok = SetValue(kOidRtsThreshold, &threshold, sizeof threshold);
    DebugPrint("[Korvane] CNativeWiFiOID::SetRTSThreshold(), Set RTS_THRESHOLD Oid = 0x%08x (Status=%d), "
               "NDIS_802_11_RTS_THRESHOLD = %d\n",
               kOidRtsThreshold, ok, threshold);
    return ok;
}

LONG CNativeWiFiOID::SetFragThreshold(DWORD threshold) {
    return SetValue(kOidFragThreshold, &threshold, sizeof threshold);
}

DWORD CNativeWiFiOID::TxPowerPercentage(LONG code) {
    switch (code) {
    case 1: return 100;
    case 2: return 75;
    case 3: return 50;
    case 4: return 25;
    case 5: return 10;
    case 6: return 6;
    default: return 0xFFFFFFFF;
    }
}

// The driver receives the percentage, not the code: code 3 goes out as the 32-bit value 50.
LONG CNativeWiFiOID::SetTxPower(LONG code) {
    DWORD percentage = TxPowerPercentage(code);
    return SetValue(kOidSetTxPowerLevel, &percentage, sizeof percentage);
}

LONG CNativeWiFiOID::SetChannelFrequency(DWORD kHz) {
    // The beacon period and ATIM window stay as the driver has them. Without
    // the driver's record there is nothing to keep: a record of zeros would
    // set a zero length and beacon period, so nothing is sent.
    NDIS_802_11_CONFIGURATION configuration{};
    if (!QueryValue(kOidQueryConfiguration, &configuration, sizeof configuration)) {
        DebugPrint("[Korvane] CNativeWiFiOID::SetChannelFrequency(): configuration not read, frequency not set\n");
        return 0;
    }
    // The field is in kHz, so channel 6 at 2437 MHz is passed as 2437000.
    configuration.DSConfig = kHz;
    return SetValue(kOidSetConfiguration, &configuration, sizeof configuration);
}

LONG CNativeWiFiOID::SetPowerManagement(DWORD level) { return SetValue(kOidPowerMgmtRequest, &level, sizeof level); }

LONG CNativeWiFiOID::SetHtPhyMode(OID_SET_HT_PHYMODE record) {
    return SetValue(kOidSetHtPhyMode, &record, sizeof record);
}

// The identifier alone is the command, hence the null buffer and zero length.
LONG CNativeWiFiOID::FlushBssList() { return SetValue(kOidFlushBssList, nullptr, 0); }

LONG CNativeWiFiOID::RequestDisconnect() { return SetValue(kOidDisconnectRequest, nullptr, 0); }

LONG CNativeWiFiOID::QuerySupportedPhyTypes(DWORD *types, DWORD *count) {
    SupportedPhyTypes list{};
    LONG ok = QueryValue(kOidSupportedPhyTypes, &list, sizeof list);
    if (ok) {
        *count = list.dwNumOfEntries;
        // The whole 64-entry table is copied whatever the count says, so types needs room for 256
        // bytes. Querying into a local first is what keeps the caller's array untouched on
        // failure.
        std::memcpy(types, list.dot11PHYType, sizeof list.dot11PHYType);
    }
    return ok;
}

LONG CNativeWiFiOID::SetProxyValue(DWORD value) { return SetValue(kOidSetProxyValue, &value, sizeof value); }

LONG CNativeWiFiOID::SetWscRecord(WscRecord record) { return SetValue(kOidSetWscRecord, &record, sizeof record); }

LONG CNativeWiFiOID::QueryProxyValue(DWORD *value) { return QueryValue(kOidQueryProxyValue, value, sizeof *value); }
