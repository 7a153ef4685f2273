// The stored access-control, Block-Ack and driver settings of the access
// point, and two small conversions the utility needs around them. The
// access-control writers store the ApDefault copy first and the driver key
// second; a failed first write does not keep the second from happening, so
// the running adapter's key is as current as it can be.
#include "softap/stored_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/ndis_oids.h"
#include "platform/registry_utils.h"
#include "softap/softap.h"

namespace {

const char kAccessControlPolicy[] = "AccessControlPolicy";
const char kAccessControlList[] = "AccessControlList";
const char kBACapability[] = "BACapability";
const char kTGnWifiTest[] = "TGnWifiTest";
const char kApDefaultSubKey[] = "\\ApDefault";

constexpr DWORD kTextReadBytes = 1024;  // the policy and the test switch
constexpr DWORD kDwordReadBytes = 256;  // BACapability

// The two log lines of a writer, each taking (status, value name, shown
// text); literal formats of this file only.
struct WriteLines {
    LPCSTR apDefault;
    LPCSTR root;
};

// Writes a value into "ApDefault" and then into the driver key itself, and
// logs each status. 1 when both writes stored it.
LONG WriteBothCopies(const std::string &driverKey, LPCSTR valueName, DWORD type, const BYTE *data, DWORD length,
                     const WriteLines &lines, LPCSTR shownText) {
    std::string apDefault = driverKey + kApDefaultSubKey;
    LONG first = SetRegValue(HKEY_LOCAL_MACHINE, apDefault.c_str(), valueName, data, type, length);
    DebugPrint(lines.apDefault, first, valueName, shownText);
    LONG second = SetRegValue(HKEY_LOCAL_MACHINE, driverKey.c_str(), valueName, data, type, length);
    DebugPrint(lines.root, second, valueName, shownText);
    return (first == REGUTIL_OK && second == REGUTIL_OK) ? 1 : 0;
}

// The answer of an access-control reader whose value did not read: 1 when
// nothing is stored (the caller keeps what its buffer holds), 0 when the
// driver key cannot be read or the stored value does not fit.
LONG AbsentValueResult(LPCSTR keyPath, LONG status, LPCSTR valueName, LPCSTR operation) {
    if (status == REGUTIL_READ_FAILED) {
        DWORD type = 0, length = 0;
        if (QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, valueName, &type, nullptr, &length) != REGUTIL_OK) {
            DebugPrint("[Korvane] %s: no %s stored\n", operation, valueName);
            return 1;
        }
        DebugPrint("[Korvane] %s: %s of %u bytes does not fit\n", operation, valueName, static_cast<unsigned>(length));
        return 0;
    }
    DebugPrint("[Korvane] %s: the driver key does not read (%d)\n", operation, static_cast<int>(status));
    return 0;
}

}  // namespace

LONG SoftAP::ReadDriverValue(LPCSTR valueName, BYTE *buffer, DWORD size) const {
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    std::memset(buffer, 0, size + 1);
    DWORD type = 0;
    DWORD length = size;
    return QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, valueName, &type, buffer, &length);
}

LONG SoftAP::ReadAccessPolicy(LPSTR out) {
    DebugPrint("[Korvane] --> SoftAP::ReadAccessPolicy()\n");
    LONG result = 0;
    BYTE data[kTextReadBytes + 1];
    if (!out) {
        DebugPrint("[Korvane] SoftAP::ReadAccessPolicy(): no buffer given\n");
    } else if (LONG status = ReadDriverValue(kAccessControlPolicy, data, kTextReadBytes); status != REGUTIL_OK) {
        char keyPath[kDriverKeyPathSize] = {};
        GetDriverKeyPath(keyPath);
        result = AbsentValueResult(keyPath, status, kAccessControlPolicy, "SoftAP::ReadAccessPolicy()");
    } else if (DWORD textLength = static_cast<DWORD>(std::strlen(reinterpret_cast<const char *>(data)));
               textLength > kAccessPolicyTextMax) {
        // The caller's buffer is sized for a number; a longer text is not one.
        DebugPrint("[Korvane] SoftAP::ReadAccessPolicy(): %s holds %u characters, not a policy\n",
                   kAccessControlPolicy, static_cast<unsigned>(textLength));
    } else {
        std::memcpy(out, data, textLength);
        result = 1;
    }
    DebugPrint("[Korvane] <-- SoftAP::ReadAccessPolicy()\n");
    return result;
}

LONG SoftAP::WriteAccessPolicy(LONG policy) {
    DebugPrint("[Korvane] --> SoftAP::WriteAccessPolicy()\n");
    char text[kAccessPolicyTextMax + 1] = {};
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(policy));
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    static const WriteLines kLines = {
        "[Korvane] SoftAP::WriteAccessPolicy(), Write ApDefault Key(Status=%d), %s = %s\n",
        "[Korvane] SoftAP::WriteAccessPolicy(), Write Root Key(Status=%d), %s = %s\n",
    };
    // Decimal text without its terminator, as every access-point setting.
    LONG result = WriteBothCopies(keyPath, kAccessControlPolicy, REG_SZ, reinterpret_cast<const BYTE *>(text),
                                  static_cast<DWORD>(std::strlen(text)), kLines, text);
    DebugPrint("[Korvane] <-- SoftAP::WriteAccessPolicy()\n");
    return result;
}

LONG SoftAP::ReadAccessList(LPBYTE out) {
    DebugPrint("[Korvane] --> SoftAP::ReadAccessList()\n");
    LONG result = 0;
    BYTE data[kAccessListBytes + 1];
    if (!out) {
        DebugPrint("[Korvane] SoftAP::ReadAccessList(): no buffer given\n");
    } else if (LONG status = ReadDriverValue(kAccessControlList, data, kAccessListBytes); status != REGUTIL_OK) {
        char keyPath[kDriverKeyPathSize] = {};
        GetDriverKeyPath(keyPath);
        result = AbsentValueResult(keyPath, status, kAccessControlList, "SoftAP::ReadAccessList()");
    } else {
        std::memcpy(out, data, kAccessListBytes);
        result = 1;
    }
    DebugPrint("[Korvane] <-- SoftAP::ReadAccessList()\n");
    return result;
}

LONG SoftAP::WriteAccessList(const BYTE *list, LONG length) {
    DebugPrint("[Korvane] --> SoftAP::WriteAccessList()\n");
    LONG result = 0;
    if (length < 0 || static_cast<DWORD>(length) > kAccessListBytes || (!list && length > 0)) {
        DebugPrint("[Korvane] SoftAP::WriteAccessList(): a list of %d bytes is not stored (0 to %u)\n",
                   static_cast<int>(length), static_cast<unsigned>(kAccessListBytes));
    } else {
        // The first string for the log, ending at the list's end when the
        // caller's bytes carry no terminator.
        char first[kAccessListBytes + 1] = {};
        for (LONG i = 0; i < length && list[i] != 0; ++i) first[i] = static_cast<char>(list[i]);
        char keyPath[kDriverKeyPathSize] = {};
        GetDriverKeyPath(keyPath);
        static const WriteLines kLines = {
            "[Korvane] SoftAP::WriteAccessList(), Write ApDefault Key(Status=%d), %s = %s...\n",
            "[Korvane] SoftAP::WriteAccessList(), Write Root Key(Status=%d), %s = %s...\n",
        };
        // Stored exactly as given: no terminating empty string is added.
        result = WriteBothCopies(keyPath, kAccessControlList, REG_MULTI_SZ, list, static_cast<DWORD>(length), kLines,
                                 first);
    }
    DebugPrint("[Korvane] <-- SoftAP::WriteAccessList()\n");
    return result;
}

void SoftAP::WriteBACap(DWORD value) {
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    BYTE data[sizeof(DWORD)];
    std::memcpy(data, &value, sizeof(data));
    LONG status = SetRegValue(HKEY_LOCAL_MACHINE, keyPath, kBACapability, data, REG_DWORD, sizeof(data));
    DebugPrint("[Korvane] SoftAP::WriteBACap(), Write Root Key(Status=%d), %s = 0x%08x\n", status, kBACapability,
               static_cast<unsigned>(value));
}

LONG SoftAP::ReadBACap(DWORD *value) {
    BYTE data[kDwordReadBytes + 1];
    if (ReadDriverValue(kBACapability, data, kDwordReadBytes) != REGUTIL_OK || !value) return 0;
    std::memcpy(value, data, sizeof(*value));
    return 1;
}

void SoftAP::ReadTGnWiFiTest(LPSTR out, DWORD outSize) {
    BYTE data[kTextReadBytes + 1];
    LONG status = ReadDriverValue(kTGnWifiTest, data, kTextReadBytes);
    DWORD textLength = static_cast<DWORD>(std::strlen(reinterpret_cast<const char *>(data)));
    if (status != REGUTIL_OK || !out || textLength >= outSize) {
        DebugPrint("[Korvane] SoftAP::ReadTGnWiFiTest failed\n");
        return;
    }
    std::memcpy(out, data, textLength + 1);
}

LONG SoftAP::GetNdisVersion(WORD *version) {
    DebugPrint("[Korvane] --> GetNdisVersion()\n");
    ULONG returned = 0;
    LONG result = version ? OIDQueryInfo(OID_GEN_DRIVER_VERSION, version, sizeof(*version), &returned) : 0;
    DebugPrint("[Korvane] GetNdisVersion(): %d\n", result);
    DebugPrint("[Korvane] <-- GetNdisVersion()\n");
    return result;
}

void SoftAP::ConvertMACStrToByte(LPCSTR macText, BYTE *mac) {
    if (!mac) {
        DebugPrint("[Korvane] SoftAP::ConvertMACStrToByte(): no address buffer given\n");
        return;
    }
    std::memset(mac, 0, kMacAddressBytes);
    // The caller's text is read up to its terminator, never past it, and
    // left as it is.
    char digits[kMacTextDigits + 1] = {};
    DWORD count = 0;
    for (LPCSTR p = macText; p && *p && count < kMacTextDigits; ++p)
        if (*p != '-') digits[count++] = *p;
    if (count < kMacTextDigits)
        DebugPrint("[Korvane] SoftAP::ConvertMACStrToByte(): %u of %u digits given\n", static_cast<unsigned>(count),
                   static_cast<unsigned>(kMacTextDigits));
    // Only whole pairs are converted; the bytes after them stay 0.
    HexToBytes(digits, mac, count / 2);
}

LONG SoftAP::GetWirelessModeByBand(LPCSTR band) {
    LONG n = Is80211nSupport();
    if (!band) return WMODE_BG;
    if (std::strcmp(band, "2.4G") == 0) return n ? WMODE_BGN : WMODE_BG;
    if (std::strcmp(band, "5G") == 0) return n ? WMODE_AN : WMODE_A;
    return WMODE_BG;
}
