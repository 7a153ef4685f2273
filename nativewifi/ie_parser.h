// The information elements of one BSS entry, summarised; and the code maps
// of the Native Wi-Fi manager (nativewifi/code_maps.h).
//
// Every byte the parser reads comes from the air through the driver, so it
// is read through ByteSpan, whose steps check the bytes left before they
// move: an element, a suite or an attribute that does not fit where it
// stands ends the walk of its container and nothing past it is read.
// Nothing is copied to be parsed; an InfoElement points into the entry.
//
//     InfoElementReader reader(area);
//     InfoElement element;
//     while (reader.Next(&element)) { ... element.id, element.body ... }
//     reader.Complete()   // false: the area ended inside an element
#pragma once
#include <windows.h>
#include <ntddndis.h>
#include <windot11.h>

#include <cstddef>

#include "nativewifi/code_maps.h"

// A run of outside bytes, consumed from the front by checked steps. A step
// that finds too few bytes fails and leaves the span as it was.
struct ByteSpan {
    const BYTE *data = nullptr;
    DWORD size = 0;

    bool Take(DWORD count, ByteSpan *head);
    bool Skip(DWORD count);
    bool TakeByte(BYTE *value);
    bool TakeLe16(WORD *value);
    bool TakeBe16(WORD *value);
};

// One whole element: its ID and its body (without the two header bytes).
struct InfoElement {
    BYTE id = 0;
    ByteSpan body;
};

// Walks the elements of an area, one whole element at a time.
class InfoElementReader {
public:
    explicit InfoElementReader(ByteSpan area) : rest_(area) {}
    // The next element, or false when the bytes left do not hold a whole one.
    bool Next(InfoElement *element);
    // True when the walk ended exactly at the end of the area.
    bool Complete() const { return rest_.size == 0; }
    // Bytes of the area not yet walked.
    DWORD Left() const { return rest_.size; }

private:
    ByteSpan rest_;
};

// Element IDs the summary reads.
constexpr BYTE kIeIdHtCapabilities = 45;
constexpr BYTE kIeIdRsn = 48;
constexpr BYTE kIeIdWapi = 68;
constexpr BYTE kIeIdVendorSpecific = 221;

// Bits of BssIeSummary::dwKeyManagement.
constexpr DWORD kKeyMgmtWpa8021X = 0x01;
constexpr DWORD kKeyMgmtWpaPsk = 0x02;
constexpr DWORD kKeyMgmtWpaPskAdHoc = 0x04;
constexpr DWORD kKeyMgmtRsn8021X = 0x08;
constexpr DWORD kKeyMgmtRsnPsk = 0x10;
constexpr DWORD kKeyMgmtRsnPskAdHoc = 0x20;
constexpr DWORD kKeyMgmtWapiPsk = 0x40;
constexpr DWORD kKeyMgmtWapiCertificate = 0x80;
// Bits of BssIeSummary::dwCiphers.
constexpr DWORD kCipherWep = 0x01;
constexpr DWORD kCipherTkip = 0x02;
constexpr DWORD kCipherCcmp = 0x04;
constexpr DWORD kCipherSms4 = 0x08;

// The summary of one BSS entry (384 bytes, zero-filled before it is
// written). Flags are 0 or 1; texts are zero-terminated within their field.
#pragma pack(push, 4)
struct BssIeSummary {
    DWORD dwKeyManagement;            // kKeyMgmt* bits
    DWORD dwCiphers;                  // kCipher* bits
    LONG lReserved0;
    LONG bVendorSuiteA;               // first suite 00-40-96 type 1 or 2
    LONG bVendorSuiteB;               // first suite 00-40-96 type 0 or 1
    LONG bWpsPresent;
    CHAR szWpsConfigMethods[8];       // "0x%04X"
    CHAR szWpsDevicePasswordId[8];    // "0x%04X"
    CHAR szWpsSelectedRegistrar[8];   // "TRUE" / "FALSE"
    CHAR szWpsState[16];              // "Unconfigured" / "Configured"
    CHAR szWpsVersion[24];            // "major.minor"
    CHAR szWpsUuidE[36];              // 32 hexadecimal digits
    CHAR szWpsApSetupLocked[8];       // "TRUE" / "FALSE"
    CHAR szWpsRfBands[16];            // "0x01 (2.4GHz)", "0x02 (5GHz)", "0x03"
    LONG bHtInfoPresent;
    BYTE reserved1[16];
    LONG bHtCapPresent;
    // HT capability information, from the standard element only.
    LONG bLdpc;                       // bit 0
    BYTE byChannelWidth;              // bit 1
    BYTE bySmPowerSave;               // bits 2-3
    LONG bGreenfield;                 // bit 4
    LONG bShortGi20;                  // bit 5
    LONG bShortGi40;                  // bit 6
    LONG bTxStbc;                     // bit 7
    BYTE byRxStbc;                    // bits 8-9
    LONG bDelayedBlockAck;            // bit 10
    BYTE byMaxAmsduLength;            // bit 11
    LONG bDsssCck40;                  // bit 12
    LONG bCapBit13;                   // bit 13
    LONG reserved2[2];
    LONG b40MhzIntolerant;            // bit 14
    LONG bLSigTxopProtection;         // bit 15
    BYTE byAmpduLengthExponent;       // A-MPDU parameters bits 0-1
    BYTE byAmpduSpacingBits;          // A-MPDU parameters & 0x0C, not shifted
    LONG nMcsSetByte12;               // the 13th byte of the MCS set
    LONG reserved3;
    BYTE reserved4;
    LONG reserved5;
    BYTE reserved6[96];
    BYTE McsSet[16];
    // The fixed fields.
    ULONGLONG ullTimestamp;
    WORD wBeaconInterval;
    WORD wCapabilityInfo;
    BYTE reserved7[8];
};
#pragma pack(pop)
static_assert(sizeof(BssIeSummary) == 384);
static_assert(offsetof(BssIeSummary, bWpsPresent) == 20);
static_assert(offsetof(BssIeSummary, szWpsConfigMethods) == 24);
static_assert(offsetof(BssIeSummary, szWpsUuidE) == 88);
static_assert(offsetof(BssIeSummary, szWpsRfBands) == 132);
static_assert(offsetof(BssIeSummary, bHtInfoPresent) == 148);
static_assert(offsetof(BssIeSummary, bHtCapPresent) == 168);
static_assert(offsetof(BssIeSummary, bGreenfield) == 180);
static_assert(offsetof(BssIeSummary, byRxStbc) == 196);
static_assert(offsetof(BssIeSummary, bDsssCck40) == 208);
static_assert(offsetof(BssIeSummary, b40MhzIntolerant) == 224);
static_assert(offsetof(BssIeSummary, byAmpduLengthExponent) == 232);
static_assert(offsetof(BssIeSummary, nMcsSetByte12) == 236);
static_assert(offsetof(BssIeSummary, reserved5) == 248);
static_assert(offsetof(BssIeSummary, McsSet) == 348);
static_assert(offsetof(BssIeSummary, ullTimestamp) == 364);
static_assert(offsetof(BssIeSummary, wBeaconInterval) == 372);
static_assert(offsetof(BssIeSummary, wCapabilityInfo) == 374);

// The header of an NDIS_WLAN_BSSID_EX up to its IE area, and the fixed
// fields at the start of that area.
constexpr DWORD kBssEntryHeaderSize = offsetof(NDIS_WLAN_BSSID_EX, IEs);
constexpr DWORD kFixedIeSize = 12;
static_assert(kBssEntryHeaderSize == 116);
static_assert(sizeof(NDIS_802_11_FIXED_IEs) == kFixedIeSize);

// A stateless member of the Native Wi-Fi manager.
class CNativeWiFiIEParser {
public:
    CNativeWiFiIEParser() = default;
    ~CNativeWiFiIEParser() = default;

    static DWORD Dot11AuthToAuthMode(DWORD code) { return dot11_codes::Dot11AuthToAuthMode(code); }
    static DWORD AuthModeToDot11Auth(DWORD code) { return dot11_codes::AuthModeToDot11Auth(code); }
    static DWORD Dot11CipherToEncryption(DWORD code) { return dot11_codes::Dot11CipherToEncryption(code); }
    static DWORD EncryptionToDot11Cipher(DWORD code) { return dot11_codes::EncryptionToDot11Cipher(code); }
    static DWORD Dot11BssTypeToNetworkMode(DWORD code) { return dot11_codes::Dot11BssTypeToNetworkMode(code); }
    static DWORD NetworkModeToDot11BssType(DWORD code) { return dot11_codes::NetworkModeToDot11BssType(code); }

    // Summarises an entry of an NDIS BSSID list, whose Length says how many
    // bytes it holds. 1 when the summary was made (also from a damaged IE
    // area: what was whole is summarised, and one warning line is logged),
    // 0 for a null pointer. The summary is zero-filled first in every case.
    static LONG ParseBssEntry(const NDIS_WLAN_BSSID_EX *entry, BssIeSummary *out);
    // The same for an entry of which only entrySize bytes may be read (the
    // rest of a list): 0 as well when those do not hold the entry's header.
    static LONG ParseBssEntry(const NDIS_WLAN_BSSID_EX *entry, DWORD entrySize, BssIeSummary *out);
};
