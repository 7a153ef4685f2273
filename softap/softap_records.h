// Records that the access-point object's operations exchange with the
// caller and the driver. The driver's tables (station table, event table,
// Block-Ack table...) pass through unchanged, so the object only knows their
// sizes (platform/ndis_oids.h); the records passed by value are declared
// here.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstring>

#include "platform/ndis_oids.h"
#include "platform/net_config.h"
#include "softap/ap_config.h"  // pApConfigData, ApOidRecords

// The three records of a caller's ApOidRecords block as aligned records.
// The block is packed and lies wherever the caller put it, so its member
// records are never bound to a reference or pointer: they are copied out by
// bytes, worked on here, and copied back.
struct OidRecordSet {
    QN_802_11_AP_CONFIG apConfig;
    QN_802_11_RADIUS_DATA radiusData;
    QN_802_11_WPA_REKEY wpaRekey;
};

inline OidRecordSet LoadOidRecords(const ApOidRecords *block) {
    OidRecordSet set;
    const BYTE *bytes = reinterpret_cast<const BYTE *>(block);
    std::memcpy(&set.apConfig, bytes + offsetof(ApOidRecords, apConfig), sizeof(set.apConfig));
    std::memcpy(&set.radiusData, bytes + offsetof(ApOidRecords, radiusData), sizeof(set.radiusData));
    std::memcpy(&set.wpaRekey, bytes + offsetof(ApOidRecords, wpaRekey), sizeof(set.wpaRekey));
    return set;
}

inline void StoreOidRecords(const OidRecordSet &set, ApOidRecords *block) {
    BYTE *bytes = reinterpret_cast<BYTE *>(block);
    std::memcpy(bytes + offsetof(ApOidRecords, apConfig), &set.apConfig, sizeof(set.apConfig));
    std::memcpy(bytes + offsetof(ApOidRecords, radiusData), &set.radiusData, sizeof(set.radiusData));
    std::memcpy(bytes + offsetof(ApOidRecords, wpaRekey), &set.wpaRekey, sizeof(set.wpaRekey));
}

#pragma pack(push, 1)
// The Block-Ack capability record (passed by value to SetBACap).
struct BACapRecord {
    DWORD dwValue0;
    DWORD dwValue1;
};
// The immediate Block-Ack record (passed by value to SetIMMEBA): three
// 32-bit values and one 16-bit value, 14 bytes without padding.
struct ImmeBARecord {
    DWORD dwValue0;
    DWORD dwValue1;
    DWORD dwValue2;
    WORD wValue3;
};
#pragma pack(pop)
static_assert(sizeof(BACapRecord) == kBaCapabilitySize);
static_assert(sizeof(ImmeBARecord) == kImmediateBaSize);
static_assert(offsetof(ImmeBARecord, wValue3) == 12);

// The hosted-network record (144 bytes), read by pointer and passed by value
// to the setup and the write.
#pragma pack(push, 1)
struct ExtAPConfigData {
    DWORD dwSSIDLength;        // 0 to 32
    BYTE SSID[32];             // with the length: the layout of DOT11_SSID
    LONG nChannel;
    BYTE Key[64];              // a passphrase of 8 to 63 characters and a zero, or 64 hex digits
    DWORD dwKeyLength;         // in characters
    DWORD dwMaxNumOfClient;    // default 20
    NetInfo VMPortNetInfo;     // the virtual Wi-Fi miniport; filled by reading only
};
#pragma pack(pop)
static_assert(sizeof(ExtAPConfigData) == 144);
static_assert(offsetof(ExtAPConfigData, nChannel) == 36);
static_assert(offsetof(ExtAPConfigData, dwKeyLength) == 104);
static_assert(offsetof(ExtAPConfigData, VMPortNetInfo) == 112);

// The status record (464 bytes on 2000/XP, 540 on Vista and later), filled by
// the status code.
struct ApWLANStatus;
