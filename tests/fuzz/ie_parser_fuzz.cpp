// libFuzzer target for the BSS entry summary.
//
// The first input byte chooses the entry's privacy flag (bit 0) and
// infrastructure mode (bits 1-2); the rest is the IE area of a well-formed
// entry, fixed fields first. The whole input is also offered as a raw entry
// of that many bytes, so that damaged Length and IELength values are tried.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nativewifi/ie_parser.h"
#include "platform/debug_log.h"

// The program's log sink: the parser's warnings about damaged entries are
// expected here and dropped.
void DebugPrintLevel(int, LPCSTR, ...) {}

namespace {

void CheckSummary(const BssIeSummary &s) {
    const CHAR *texts[] = {s.szWpsConfigMethods, s.szWpsDevicePasswordId, s.szWpsSelectedRegistrar, s.szWpsState,
                           s.szWpsVersion,       s.szWpsUuidE,            s.szWpsApSetupLocked,     s.szWpsRfBands};
    const size_t sizes[] = {sizeof(s.szWpsConfigMethods), sizeof(s.szWpsDevicePasswordId),
                            sizeof(s.szWpsSelectedRegistrar), sizeof(s.szWpsState),
                            sizeof(s.szWpsVersion), sizeof(s.szWpsUuidE),
                            sizeof(s.szWpsApSetupLocked), sizeof(s.szWpsRfBands)};
    for (size_t i = 0; i < std::size(texts); ++i)
        if (std::memchr(texts[i], 0, sizes[i]) == nullptr) std::abort();
    BYTE zero[96] = {};
    if (s.lReserved0 != 0 || std::memcmp(s.reserved1, zero, sizeof(s.reserved1)) != 0 || s.reserved2[0] != 0 ||
        s.reserved2[1] != 0 || s.reserved3 != 0 || s.reserved4 != 0 || s.reserved5 != 0 ||
        std::memcmp(s.reserved6, zero, sizeof(s.reserved6)) != 0 ||
        std::memcmp(s.reserved7, zero, sizeof(s.reserved7)) != 0)
        std::abort();
    if ((s.dwCiphers & ~DWORD(0x0F)) != 0 || (s.dwKeyManagement & ~DWORD(0xFF)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 0x10000) return 0;
    BssIeSummary summary;

    // A well-formed entry around the IE area.
    const DWORD areaSize = static_cast<DWORD>(size - 1);
    const DWORD length = kBssEntryHeaderSize + areaSize;
    std::vector<ULONGLONG> storage((length + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG) + 1, 0);
    auto *entry = reinterpret_cast<NDIS_WLAN_BSSID_EX *>(storage.data());
    entry->Length = length;
    entry->Privacy = data[0] & 1;
    entry->InfrastructureMode = static_cast<NDIS_802_11_NETWORK_INFRASTRUCTURE>((data[0] >> 1) & 3);
    entry->IELength = areaSize;
    std::memcpy(entry->IEs, data + 1, areaSize);
    if (CNativeWiFiIEParser::ParseBssEntry(entry, &summary) != 1) std::abort();
    CheckSummary(summary);

    // The input as a raw entry, read only within its size. Copied exactly so
    // that ASan sees a read past it.
    auto *raw = static_cast<NDIS_WLAN_BSSID_EX *>(std::malloc(size < sizeof(NDIS_WLAN_BSSID_EX) ? sizeof(NDIS_WLAN_BSSID_EX) : size));
    std::memset(raw, 0, sizeof(NDIS_WLAN_BSSID_EX));
    std::memcpy(raw, data, size);
    LONG result = CNativeWiFiIEParser::ParseBssEntry(raw, static_cast<DWORD>(size), &summary);
    if (result != (size >= kBssEntryHeaderSize ? 1 : 0)) std::abort();
    CheckSummary(summary);
    std::free(raw);
    return 0;
}
