// InitAPSettings, the channel and 40 MHz repairs, and
// SoftAP::RestoreStationSetting (see softap/switch_settings.h).
//
// The radio property definition (NDI\params\Radio) is moved, never just
// removed: it is deleted from its place only once its copy exists, so a
// failed copy leaves it where it was.
#include <cstring>
#include <string>
#include <vector>

#include "api/gvar.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/registry_client.h"
#include "platform/registry_utils.h"
#include "platform/system_info.h"
#include "softap/config_registry.h"
#include "softap/country_region.h"
#include "softap/softap.h"
#include "softap/switch_settings.h"

namespace {

using namespace config_registry;
using namespace ap_defaults;

const char kParkParent[] = "Software\\Quenta";
const char kParkedRadio[] = "Software\\Quenta\\Radio";
const char kRadioSubKey[] = "Radio";
const char kNdiParams[] = "\\NDI\\params";
const char kDefaultSubKey[] = "Default";
const char kOpMode[] = "OpMode";
const char kCountryWirelessMode[] = "CountryWirelessMode";
constexpr DWORD kBw40Bit = 0x800;  // "TransmitSetting" bit 11: 40 MHz
constexpr DWORD kPhyModeBits = 0xF;
// A region code no table knows: the band whose list is not wanted.
constexpr LONG kNoRegion = -1;

// A REG_SZ text stored without its terminator.
LONG WriteText(LPCSTR keyPath, LPCSTR name, const std::string &text) {
    std::string data = text + '\x01';
    LONG rc = SetRegValue(HKEY_LOCAL_MACHINE, keyPath, name, reinterpret_cast<const BYTE *>(data.data()), REG_SZ,
                          static_cast<DWORD>(text.size()));
    SecureZeroMemory(data.data(), data.size());
    return rc;
}

LONG WriteDword(LPCSTR keyPath, LPCSTR name, DWORD value) {
    BYTE data[4];
    for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(value >> (8 * i));
    return SetRegValue(HKEY_LOCAL_MACHINE, keyPath, name, data, REG_DWORD, sizeof(data));
}

bool ReadDword(LPCSTR keyPath, LPCSTR name, DWORD &out) {
    BYTE data[1024] = {};
    DWORD type = REG_NONE;
    DWORD length = sizeof(data);
    if (QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, name, &type, data, &length) != REGUTIL_OK) return false;
    std::memcpy(&out, data, sizeof(out));
    return true;
}

// What a look at a stored value of the repairs found. Only a value that is
// not there (or too long to be a number) is "unusable": the repairs then go
// on as for a value that does not read. A registry that refuses to answer
// says nothing about the value, and a repair does not write over what it
// could not see.
enum class Look { Found, Unusable, Refused };

Look LookUp(LPCSTR keyPath, LPCSTR name, BYTE (&data)[256 + 1]) {
    std::memset(data, 0, sizeof(data));
    DWORD length = sizeof(data) - 1;
    if (QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, name, nullptr, data, &length) == REGUTIL_OK) return Look::Found;
    const DWORD error = GetLastError();
    std::memset(data, 0, sizeof(data));
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_MORE_DATA) return Look::Unusable;
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s of %s could not be read (%d)\n", name, keyPath,
                    static_cast<int>(error));
    return Look::Refused;
}

Look LookUpNumber(LPCSTR keyPath, LPCSTR name, LONG &out) {
    BYTE data[256 + 1];
    Look look = LookUp(keyPath, name, data);
    if (look == Look::Found) out = DecimalValue(reinterpret_cast<LPCSTR>(data));
    return look;
}

Look LookUpDword(LPCSTR keyPath, LPCSTR name, DWORD &out) {
    BYTE data[256 + 1];
    Look look = LookUp(keyPath, name, data);
    if (look == Look::Found) std::memcpy(&out, data, sizeof(out));
    return look;
}

// "CountryWirelessMode" to the widest mode it allows.
LONG ModeOfCountryWirelessMode(DWORD value) {
    switch (value) {
    case 0x00001110: return WMODE_BGN;
    case 0x10000000: return WMODE_A;
    case 0x10001000: return 3;  // A/B/G
    case 0x11100000: return WMODE_AN;
    case 0x11101110: return 5;  // A/B/G/N
    default: return WMODE_BG;   // 0x00001000 and anything unknown
    }
}

// The channel list of the band that the stored wireless mode selects,
// under the region the driver or the driver key gives it. When the driver
// does not report its region word, both regions count as settable and the
// driver key's codes are used; a stored mode that does not read counts as
// 802.11b/g. The number of channels, or -1 when the registry refused a
// value the choice depends on.
LONG BandChannels(SoftAP &ap, LPCSTR driverKey, LPCSTR apDefault, LPCSTR operation, BYTE *list) {
    DWORD word = 0;
    LONG aSettable = 1, bgSettable = 1;
    if (!ap.QueryCountryRegion(&word, &aSettable, &bgSettable)) {
        DebugPrint("[Korvane] %s: QueryCountryRegion() Failed!\n", operation);
        aSettable = bgSettable = 1;
    }
    LONG mode = WMODE_BG;
    Look stored = LookUpNumber(apDefault, kWirelessMode, mode);
    if (stored == Look::Refused) return -1;
    if (stored != Look::Found) {
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", operation, kWirelessMode);
        mode = WMODE_BG;
    }
    ap.GetCompensativeWirelessMode(&mode);
    bool band5 = mode == WMODE_A || mode == WMODE_AN;
    LONG region = kNoRegion;
    bool settable = band5 ? aSettable : bgSettable;
    if (!settable) {
        region = static_cast<LONG>(band5 ? Region5Of(word) : Region24Of(word));
    } else {
        stored = LookUpNumber(driverKey, band5 ? kCountryRegionABand : kCountryRegion, region);
        if (stored == Look::Refused) return -1;
        if (stored != Look::Found) region = kNoRegion;
    }
    BYTE list24[kMaxChannels24] = {};
    BYTE list5[kMaxChannels5] = {};
    LONG count24 = 0, count5 = 0;
    ap.GetCountryChannel(list5, list24, &count24, &count5, band5 ? kNoRegion : region, band5 ? region : kNoRegion);
    if (band5) {
        std::memcpy(list, list5, static_cast<size_t>(count5));
        return count5;
    }
    std::memcpy(list, list24, static_cast<size_t>(count24));
    return count24;
}

// Whether the ascending list holds a 40 MHz partner of channel c: c - 4,
// or else c + 4 found by a scan that starts at the first entry above c - 4
// without comparing that entry.
bool HasBw40Partner(const BYTE *list, LONG count, LONG c) {
    bool low = true;
    for (LONG i = 0; i < count; ++i) {
        LONG ch = list[i];
        if (low) {
            if (ch == c - 4) return true;
            if (ch > c - 4) low = false;
        } else {
            if (ch == c + 4) return true;
            if (ch > c + 4) return false;
        }
    }
    return false;
}

// True when the key at copyPath holds every value and subkey of the key at
// sourcePath (both under HKEY_LOCAL_MACHINE). A copy made through the
// registry service reports nothing back, so it is read before the original
// may go.
bool HoldsCopyOf(const std::string &copyPath, const std::string &sourcePath) {
    HKEY source = nullptr, copy = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sourcePath.c_str(), 0, KEY_READ, &source) != ERROR_SUCCESS) return false;
    bool same = RegOpenKeyExA(HKEY_LOCAL_MACHINE, copyPath.c_str(), 0, KEY_READ, &copy) == ERROR_SUCCESS;
    std::vector<BYTE> data(4096), copied(4096);
    char valueName[260];
    for (DWORD i = 0; same; ++i) {
        DWORD nameSize = sizeof(valueName), type = 0, size = static_cast<DWORD>(data.size());
        LONG rc = RegEnumValueA(source, i, valueName, &nameSize, nullptr, &type, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        DWORD copiedType = 0, copiedSize = static_cast<DWORD>(copied.size());
        same = rc == ERROR_SUCCESS &&
               RegQueryValueExA(copy, valueName, nullptr, &copiedType, copied.data(), &copiedSize) == ERROR_SUCCESS &&
               copiedType == type && copiedSize == size && std::memcmp(copied.data(), data.data(), size) == 0;
    }
    char subKey[260];
    for (DWORD i = 0; same; ++i) {
        DWORD size = sizeof(subKey);
        LONG rc = RegEnumKeyExA(source, i, subKey, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        same = rc == ERROR_SUCCESS && HoldsCopyOf(copyPath + "\\" + subKey, sourcePath + "\\" + subKey);
    }
    if (copy) RegCloseKey(copy);
    RegCloseKey(source);
    return same;
}

// Copies HKLM\sourceParent\name to HKLM\destination, and deletes the
// source only once the copy is made. The destination is made first: the
// registry client reports a key it could not open as opened when the
// service may take over, and a copy into that is refused. A destination
// made here and left empty by a failed copy is removed again. The
// CopyRegKey result (0 when moved).
LONG MoveKey(const std::string &sourceParent, LPCSTR name, const std::string &destination, LONG *deleted) {
    *deleted = REGUTIL_READ_FAILED;
    CRegistryClient *client = gVar.pRegistryClient;
    DWORD disposition = 0;
    HKEY made = nullptr;
    bool madeHere = false;
    if (client && client->CreateKey(HKEY_LOCAL_MACHINE, destination.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &made, &disposition, REG_KIND_ADVANCE) == ERROR_SUCCESS) {
        madeHere = made && disposition == REG_CREATED_NEW_KEY;
        if (made) RegCloseKey(made);
    }
    LONG copy = CopyRegKey(sourceParent.c_str(), destination.c_str(), name);
    if (copy == ERROR_SUCCESS && !HoldsCopyOf(destination, sourceParent + "\\" + name)) {
        DebugPrint("[Korvane] %s\\%s was not copied whole: it stays where it is\n", sourceParent.c_str(), name);
        copy = ERROR_CANTWRITE;
    }
    // Deleted in the view the copy was made in (the default one): on 64-bit
    // Windows the parked copy lies in the 32-bit view of Software.
    if (copy == ERROR_SUCCESS) {
        *deleted = DeleteCopiedRegKey(sourceParent.c_str(), name);
    } else if (madeHere) {
        std::string parent = destination.substr(0, destination.rfind('\\'));
        DeleteCopiedRegKey(parent.c_str(), destination.substr(destination.rfind('\\') + 1).c_str());
    }
    return copy;
}

std::string ApDefaultOf(const std::string &driverKey) { return driverKey + "\\" + kApDefaultSubKey; }

// A subkey of ApDefault made before a new ApDefault is filled and removed
// last: while it is there, the preparation did not finish, and the next
// call prepares again. It is a key, not a value, so that no copy of
// ApDefault's values (into the driver key) ever carries it.
const char kPreparationPending[] = "PreparationPending";
constexpr size_t kMaxSsidBytes = 32;

enum Prepared : LONG { PREPARED_NOT = 0, PREPARED_YES = 1 };

// Whether ApDefault was prepared before: it holds values and no pending
// mark. A subkey that another writer made (storing a configuration, the
// built-in defaults, an earlier version) counts as prepared, as it always
// has; an empty one is what a preparation leaves when its first write fails.
// ApDefault is missing only when the registry says it does not exist: any
// other failure to look at it is the result (-4 or -5), and nothing may be
// prepared over what could not be seen.
LONG PreparedBefore(const std::string &apDefault) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key);
    if (rc == ERROR_FILE_NOT_FOUND) return PREPARED_NOT;
    if (rc != ERROR_SUCCESS) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] InitAPSettings(): ApDefault does not open (%d)\n",
                        static_cast<int>(rc));
        return REGUTIL_OPEN_FAILED;
    }
    DWORD values = 0;
    rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr);
    HKEY mark = nullptr;
    LONG pending = rc == ERROR_SUCCESS ? RegOpenKeyExA(key, kPreparationPending, 0, KEY_QUERY_VALUE, &mark) : rc;
    if (mark) RegCloseKey(mark);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (pending != ERROR_SUCCESS && pending != ERROR_FILE_NOT_FOUND)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] InitAPSettings(): ApDefault cannot be looked at (%d)\n",
                        static_cast<int>(rc != ERROR_SUCCESS ? rc : pending));
        return REGUTIL_READ_FAILED;
    }
    return values > 0 && pending == ERROR_FILE_NOT_FOUND ? PREPARED_YES : PREPARED_NOT;
}

LONG MarkPreparationPending(const std::string &apDefault) {
    HKEY mark = nullptr;
    DWORD disposition = 0;
    LONG rc = gVar.pRegistryClient->CreateKey(HKEY_LOCAL_MACHINE, (apDefault + "\\" + kPreparationPending).c_str(),
                                              0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &mark,
                                              &disposition, REG_KIND_ADVANCE);
    if (mark) RegCloseKey(mark);
    return rc == ERROR_SUCCESS ? REGUTIL_OK : REGUTIL_WRITE_FAILED;
}

// What the file gives beyond the import, checked before anything is
// written, so that a file fault or a failed MAC query stores nothing.
struct FileValues {
    std::string ssid;     // with the MAC suffix
    std::string wep[4];   // as stored: a characters key as hexadecimal text
    std::string lists[2]; // "AccessControlList" and "WdsList" as multi-strings
    ~FileValues() {
        for (std::string &key : wep) SecureZeroMemory(key.data(), key.size());
    }
};
const LPCSTR kListNames[2] = {"AccessControlList", "WdsList"};

LONG ReadFileValues(LPCSTR ini, LPCSTR devicePath, FileValues &out) {
    BYTE mac[6] = {};
    if (!QueryCurrentMac(devicePath, mac)) {
        DebugPrint("[Korvane] InitAPSettings(): Query OID_802_3_CURRENT_ADDRESS Failed!\n");
        return REGUTIL_READ_FAILED;
    }
    out.ssid = IniValue(ini, kSsid, "SoftAP", 1024) + MacSuffix(mac);
    if (out.ssid.size() > kMaxSsidBytes) {
        DebugPrint("[Korvane] InitAPSettings(): SSID of %u bytes is longer than 32\n",
                   static_cast<unsigned>(out.ssid.size()));
        return APDEF_TEXT_TOO_LONG;
    }
    for (int i = 0; i < 4; ++i) {
        LONG type = DecimalValue(IniValue(ini, kWepKeyTypes[i], "0").c_str());
        std::string text = IniValue(ini, kWepKeys[i], "");
        LONG rc = APDEF_OK;
        if (type == 0) {
            out.wep[i] = text;
        } else if (type == 1) {
            CHAR hex[64] = {};
            if (AsciiToHexText(hex, sizeof(hex), text.c_str()) != 0) {
                DebugPrint("[Korvane] InitAPSettings(): %s of type 1 is empty or longer than 31 characters\n",
                           kWepKeys[i]);
                rc = APDEF_BAD_WEP_KEY;
            } else {
                out.wep[i] = hex;
            }
            SecureZeroMemory(hex, sizeof(hex));
        }
        SecureZeroMemory(text.data(), text.size());
        if (rc != APDEF_OK) return rc;
    }
    for (int i = 0; i < 2; ++i) {
        // A list of the file ("a|b") as a multi-string of its length plus one.
        std::string text = IniValue(ini, kListNames[i], "", 1024);
        if (text.size() >= 512) {
            DebugPrint("[Korvane] InitAPSettings(): %s has %u characters, at most 511 fit\n", kListNames[i],
                       static_cast<unsigned>(text.size()));
            return APDEF_TEXT_TOO_LONG;
        }
        out.lists[i] = text + '\0';
        for (char &c : out.lists[i])
            if (c == '|') c = '\0';
    }
    return APDEF_OK;
}

// Prepares a new (or half-prepared) ApDefault from the file; 1, or the code
// that ends InitAPSettings. *result takes the -5 of a missing
// "CountryWirelessMode", which does not stop it.
LONG PrepareApDefault(SoftAP &ap, LPCSTR ini, const std::string &driverKey, const std::string &apDefault,
                      LPCSTR devicePath, LONG *result) {
    LPCSTR key = apDefault.c_str();
    if (!IsFileExist(ini)) return REGUTIL_NO_FILE;
    FileValues file;
    if (LONG rc = ReadFileValues(ini, devicePath, file); rc != APDEF_OK) return rc;

    if (MarkPreparationPending(apDefault) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;
    if (LONG rc = ImportIniToRegistry(key, ini); rc != REGUTIL_OK) return rc;
    if (WriteText(key, kSsid, file.ssid) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;
    for (int i = 0; i < 4; ++i)
        if (WriteText(key, kWepKeys[i], file.wep[i]) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;
    for (int i = 0; i < 2; ++i)
        if (SetRegValue(HKEY_LOCAL_MACHINE, key, kListNames[i], reinterpret_cast<const BYTE *>(file.lists[i].data()),
                        REG_MULTI_SZ, static_cast<DWORD>(file.lists[i].size())) != REGUTIL_OK)
            return REGUTIL_WRITE_FAILED;

    LONG mode = WMODE_BG;
    DWORD countryWirelessMode = 0;
    if (ReadDword(driverKey.c_str(), kCountryWirelessMode, countryWirelessMode)) {
        mode = ModeOfCountryWirelessMode(countryWirelessMode);
        ap.GetCompensativeWirelessMode(&mode);
    } else {
        DebugPrint("[Korvane] InitAPSettings(): Warning! Get CountryWirlessMode in root Failed!\n");
        *result = REGUTIL_READ_FAILED;
    }
    if (WriteText(key, kWirelessMode, std::to_string(mode)) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;

    for (LPCSTR region : {kCountryRegion, kCountryRegionABand}) {
        BYTE data[1024 + 1] = {};
        DWORD type = REG_NONE;
        DWORD length = sizeof(data) - 1;
        if (QuGetRegValue(HKEY_LOCAL_MACHINE, driverKey.c_str(), region, &type, data, &length) != REGUTIL_OK)
            return REGUTIL_READ_FAILED;
        // Stored with the returned length exactly: the registry would take
        // in a zero that follows the counted bytes.
        data[length] = 1;
        if (SetRegValue(HKEY_LOCAL_MACHINE, key, region, data, REG_SZ, length) != REGUTIL_OK)
            return REGUTIL_WRITE_FAILED;
    }

    if (LONG rc = ap.ResetRegAllowBW40ValueByChn(); rc != APDEF_OK) return rc;
    if (ap.Is80211nSupport()) {
        DWORD transmit = 0;
        if (!ReadDword(driverKey.c_str(), kTransmitSetting, transmit)) return REGUTIL_READ_FAILED;
        transmit = (transmit & ~kPhyModeBits) | (static_cast<DWORD>(mode) & kPhyModeBits);
        if (WriteDword(driverKey.c_str(), kTransmitSetting, transmit) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;
    }
    if (!EndPendingPreparation(key)) return REGUTIL_WRITE_FAILED;
    return APDEF_OK;
}

}  // namespace

LONG InitAPSettings(LPCSTR driverInstance, LPCSTR devicePath) {
    DebugPrint("[Korvane] --> InitAPSettings()\n");
    const std::string driverKey = DriverKeyOf(driverInstance);
    const std::string apDefault = ApDefaultOf(driverKey);
    char ini[kIniPathSize] = {};
    LONG result = APDEF_OK;
    [&] {
        SoftAP *ap = gVar.pSoftAP;
        if (!ap || !gVar.pRegistryClient) {
            DebugPrint("[Korvane] InitAPSettings(): the library is not initialised\n");
            result = APDEF_NOT_READY;
            return;
        }
        if (!IniPath(ini)) {
            DebugPrint("[Korvane] InitAPSettings(): the path of %s does not fit\n", kIniFileName);
            result = APDEF_PATH_TOO_LONG;
            return;
        }
        // Prepared before: only the repairs and the switch run.
        LONG prepared = PreparedBefore(apDefault);
        if (prepared < 0) {
            result = prepared;
            return;
        }
        if (prepared == PREPARED_NOT) {
            if (LONG rc = PrepareApDefault(*ap, ini, driverKey, apDefault, devicePath ? devicePath : "", &result);
                rc != APDEF_OK) {
                result = rc;
                return;
            }
        }
        // The driver key is not given a channel its region does not list.
        if (LONG rc = ap->ResetRegChnValueByCtryRgn(); rc != APDEF_OK) {
            result = rc;
            return;
        }

        HKEY source = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE, &source) != ERROR_SUCCESS) {
            result = REGUTIL_OPEN_FAILED;
            return;
        }
        HKEY destination = nullptr;
        if (gVar.pRegistryClient->OpenKey(HKEY_LOCAL_MACHINE, driverKey.c_str(), 0, KEY_ALL_ACCESS, &destination,
                                          REG_KIND_ADVANCE) != ERROR_SUCCESS) {
            RegCloseKey(source);
            result = REGUTIL_OPEN_FAILED;
            return;
        }
        LONG copied = QuCopyRegValues(source, destination, driverKey.c_str());
        if (destination) RegCloseKey(destination);
        RegCloseKey(source);
        if (!copied) {
            result = REGUTIL_WRITE_FAILED;
            return;
        }
        if (WriteText(driverKey.c_str(), kOpMode, "1") != REGUTIL_OK) {
            result = REGUTIL_WRITE_FAILED;
            return;
        }

        // Only a definition that is there is parked: none (parked by an
        // earlier call) is nothing to do. One that cannot be moved whole
        // stays where it is, and the switch reports the failure.
        const std::string params = driverKey + kNdiParams;
        HKEY radio = nullptr;
        LONG open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, (params + "\\" + kRadioSubKey).c_str(), 0, KEY_QUERY_VALUE,
                                  &radio);
        if (open == ERROR_FILE_NOT_FOUND) return;
        if (open != ERROR_SUCCESS) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] InitAPSettings(): %s\\%s does not open (%d)\n",
                            params.c_str(), kRadioSubKey, static_cast<int>(open));
            result = REGUTIL_OPEN_FAILED;
            return;
        }
        RegCloseKey(radio);
        LONG deleted = REGUTIL_OK;
        LONG copy = MoveKey(params, kRadioSubKey, kParkedRadio, &deleted);
        if (copy != ERROR_SUCCESS || deleted != REGUTIL_OK) {
            DebugPrint("[Korvane] InitAPSettings(): %s\\%s not parked (%d, %d)\n", params.c_str(), kRadioSubKey,
                       static_cast<int>(copy), static_cast<int>(deleted));
            result = REGUTIL_WRITE_FAILED;
        }
    }();
    DebugPrint("[Korvane] <-- InitAPSettings(), Return Value = %d\n", static_cast<int>(result));
    return result;
}

LONG SoftAP::ResetRegChnValueByCtryRgn() {
    LPCSTR op = "SoftAP::ResetRegChnValueByCtryRgn()";
    DebugPrint("[Korvane] --> %s\n", op);
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    const std::string apDefault = ApDefaultOf(driverKey);
    BYTE list[kMaxChannels5] = {};
    LONG result = APDEF_OK;
    LONG count = BandChannels(*this, driverKey, apDefault.c_str(), op, list);
    LONG channel = 0;
    Look stored = count < 0 ? Look::Refused : LookUpNumber(apDefault.c_str(), kChannel, channel);
    bool listed = false;
    if (stored == Look::Found) {
        for (LONG i = 0; i < count; ++i)
            if (list[i] == channel) listed = true;
    } else if (stored == Look::Unusable) {
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", op, kChannel);
    }
    if (stored == Look::Refused) {
        DebugPrint("[Korvane] %s: the stored settings could not be read, %s left as it is\n", op, kChannel);
        result = REGUTIL_READ_FAILED;
    } else if (!listed) {
        std::string first = std::to_string(count > 0 ? list[0] : 0);
        if (WriteText(apDefault.c_str(), kChannel, first) != REGUTIL_OK) {
            DebugPrint("[Korvane] %s: Write %s = %s in ApDefault Failed!\n", op, kChannel, first.c_str());
            result = REGUTIL_WRITE_FAILED;
        }
    }
    DebugPrint("[Korvane] <-- %s\n", op);
    return result;
}

LONG SoftAP::ResetRegAllowBW40ValueByChn() {
    LPCSTR op = "SoftAP::ResetRegAllowBW40ValueByChn()";
    DebugPrint("[Korvane] --> %s\n", op);
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    const std::string apDefault = ApDefaultOf(driverKey);
    // What the registry refused to show is left as it is.
    auto refused = [&] {
        DebugPrint("[Korvane] %s: the stored settings could not be read, nothing changed\n", op);
        return static_cast<LONG>(REGUTIL_READ_FAILED);
    };
    bool allow40 = true, transmit40 = true;
    LONG allow = 0;
    Look stored = LookUpNumber(apDefault.c_str(), kAllowBW40Capability, allow);
    if (stored == Look::Refused) return refused();
    if (stored != Look::Found)
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", op, kAllowBW40Capability);
    else if (allow == 0)
        allow40 = false;
    DWORD transmit = 0;
    stored = LookUpDword(driverKey, kTransmitSetting, transmit);
    if (stored == Look::Refused) return refused();
    if (stored != Look::Found)
        DebugPrint("[Korvane] %s: Read %s in root Failed!\n", op, kTransmitSetting);
    else if (!(transmit & kBw40Bit))
        transmit40 = false;
    if (!allow40 && !transmit40) return APDEF_OK;
    if (!Is80211nSupport()) {
        if (WriteText(apDefault.c_str(), kAllowBW40Capability, "0") == REGUTIL_OK) return APDEF_OK;
        DebugPrint("[Korvane] %s: Write %s in ApDefault Failed!\n", op, kAllowBW40Capability);
        return REGUTIL_WRITE_FAILED;
    }
    BYTE list[kMaxChannels5] = {};
    LONG count = BandChannels(*this, driverKey, apDefault.c_str(), op, list);
    if (count < 0) return refused();
    LONG channel = 0;
    stored = LookUpNumber(apDefault.c_str(), kChannel, channel);
    if (stored == Look::Refused) return refused();
    if (stored == Look::Found) {
        if (HasBw40Partner(list, count, channel)) {
            DebugPrint("[Korvane] <-- %s\n", op);
            return APDEF_OK;
        }
    } else {
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", op, kChannel);
    }
    LONG result = APDEF_OK;
    if (allow40 && WriteText(apDefault.c_str(), kAllowBW40Capability, "0") != REGUTIL_OK) {
        DebugPrint("[Korvane] %s: Write %s in ApDefault Failed!\n", op, kAllowBW40Capability);
        result = REGUTIL_WRITE_FAILED;
    }
    if (transmit40) {
        stored = LookUpDword(driverKey, kTransmitSetting, transmit);
        if (stored == Look::Refused) return refused();
        if (stored != Look::Found) {
            DebugPrint("[Korvane] %s: Read %s in root Failed!\n", op, kTransmitSetting);
        } else if (WriteDword(driverKey, kTransmitSetting, transmit & ~kBw40Bit) != REGUTIL_OK) {
            DebugPrint("[Korvane] %s: Write %s in root Failed!\n", op, kTransmitSetting);
            result = REGUTIL_WRITE_FAILED;
        }
    }
    DebugPrint("[Korvane] <-- %s\n", op);
    return result;
}

LONG SoftAP::RestoreStationSetting() {
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    const std::string stationCopy = std::string(driverKey) + "\\" + kDefaultSubKey;
    HKEY source = nullptr;
    if (m_pRegistryClient &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, stationCopy.c_str(), 0, KEY_QUERY_VALUE, &source) == ERROR_SUCCESS) {
        HKEY destination = nullptr;
        if (m_pRegistryClient->OpenKey(HKEY_LOCAL_MACHINE, driverKey, 0, KEY_ALL_ACCESS, &destination,
                                       REG_KIND_ADVANCE) == ERROR_SUCCESS) {
            QuCopyRegValues(source, destination, driverKey);
            if (destination) RegCloseKey(destination);
        }
        RegCloseKey(source);
    }
    const std::string radio = std::string(driverKey) + kNdiParams + "\\" + kRadioSubKey;
    LONG deleted = 0;
    if (MoveKey(kParkParent, kRadioSubKey, radio, &deleted) == ERROR_SUCCESS) return deleted;
    // The parked definition is the only copy left: it stays where it is.
    HKEY parent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParkParent, 0, KEY_QUERY_VALUE, &parent) != ERROR_SUCCESS)
        return REGUTIL_OPEN_FAILED;
    RegCloseKey(parent);
    return REGUTIL_READ_FAILED;
}

bool EndPendingPreparation(LPCSTR apDefaultPath) {
    HKEY mark = nullptr;
    std::string path = std::string(apDefaultPath) + "\\" + kPreparationPending;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &mark);
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (mark) RegCloseKey(mark);
    if (rc == ERROR_SUCCESS && DeleteRegKey(apDefaultPath, kPreparationPending) == REGUTIL_OK) return true;
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] the preparation mark of %s could not be removed (%d)\n",
                    apDefaultPath, static_cast<int>(rc));
    return false;
}
