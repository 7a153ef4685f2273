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

bool ReadNumber(LPCSTR keyPath, LPCSTR name, LONG &out) {
    char text[256 + 1] = {};
    if (QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, name, text, sizeof(text)) != REGUTIL_OK) return false;
    out = DecimalValue(text);
    return true;
}

bool ReadDword(LPCSTR keyPath, LPCSTR name, DWORD &out) {
    BYTE data[1024] = {};
    DWORD type = REG_NONE;
    DWORD length = sizeof(data);
    if (QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, name, &type, data, &length) != REGUTIL_OK) return false;
    std::memcpy(&out, data, sizeof(out));
    return true;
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
// 802.11b/g.
LONG BandChannels(SoftAP &ap, LPCSTR driverKey, LPCSTR apDefault, LPCSTR operation, BYTE *list) {
    DWORD word = 0;
    LONG aSettable = 1, bgSettable = 1;
    if (!ap.QueryCountryRegion(&word, &aSettable, &bgSettable)) {
        DebugPrint("[Korvane] %s: QueryCountryRegion() Failed!\n", operation);
        aSettable = bgSettable = 1;
    }
    LONG mode = WMODE_BG;
    if (!ReadNumber(apDefault, kWirelessMode, mode)) {
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", operation, kWirelessMode);
        mode = WMODE_BG;
    }
    ap.GetCompensativeWirelessMode(&mode);
    bool band5 = mode == WMODE_A || mode == WMODE_AN;
    LONG region = kNoRegion;
    if (!band5) {
        if (!bgSettable) region = static_cast<LONG>(Region24Of(word));
        else if (!ReadNumber(driverKey, kCountryRegion, region)) region = kNoRegion;
    } else {
        if (!aSettable) region = static_cast<LONG>(Region5Of(word));
        else if (!ReadNumber(driverKey, kCountryRegionABand, region)) region = kNoRegion;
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

// Copies HKLM\sourceParent\name to HKLM\destination, and deletes the
// source only once the copy is made. The destination is made first: the
// registry client reports a key it could not open as opened when the
// service may take over, and a copy into that is refused. A destination
// made here and left empty by a failed copy is removed again. The
// CopyRegKey result (0 when moved).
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
    if (copy == ERROR_SUCCESS) {
        *deleted = DeleteRegKey(sourceParent.c_str(), name);
    } else if (madeHere) {
        std::string parent = destination.substr(0, destination.rfind('\\'));
        DeleteRegKey(parent.c_str(), destination.substr(destination.rfind('\\') + 1).c_str());
    }
    return copy;
}

std::string ApDefaultOf(const std::string &driverKey) { return driverKey + "\\" + kApDefaultSubKey; }

// A list of the file ("a|b") as a multi-string of its length plus one.
LONG WriteList(LPCSTR ini, LPCSTR apDefault, LPCSTR section) {
    std::string text = IniValue(ini, section, "", 1024);
    if (text.size() >= 512) {
        DebugPrint("[Korvane] InitAPSettings(): %s has %u characters, at most 511 fit\n", section,
                   static_cast<unsigned>(text.size()));
        return APDEF_TEXT_TOO_LONG;
    }
    std::string data = text + '\0';
    for (char &c : data)
        if (c == '|') c = '\0';
    if (SetRegValue(HKEY_LOCAL_MACHINE, apDefault, section, reinterpret_cast<const BYTE *>(data.data()), REG_MULTI_SZ,
                    static_cast<DWORD>(data.size())) != REGUTIL_OK)
        return REGUTIL_WRITE_FAILED;
    return APDEF_OK;
}

// The steps that fill a new ApDefault after the import; 1, or the code
// that ends InitAPSettings. *mode is the wireless mode for
// "TransmitSetting", *result takes the -5 of a missing
// "CountryWirelessMode" that does not stop.
LONG PrepareApDefault(SoftAP &ap, LPCSTR ini, const std::string &driverKey, const std::string &apDefault,
                      LPCSTR devicePath, LONG *mode, LONG *result) {
    LPCSTR key = apDefault.c_str();
    // The import stores every text as it stands; the RADIUS secret is
    // stored in the form the configuration code keeps it.
    {
        char stored[256 + 1] = {};
        if (QuGetRegText(HKEY_LOCAL_MACHINE, key, kRadiusKey, stored, sizeof(stored)) == REGUTIL_OK && stored[0]) {
            std::string plain = RadiusKeyFromStore(gVar.pRegistryClient, stored);
            std::string kept = RadiusKeyToStore(gVar.pRegistryClient, plain);
            LONG rc = kept != stored ? WriteText(key, kRadiusKey, kept) : REGUTIL_OK;
            SecureZeroMemory(plain.data(), plain.size());
            SecureZeroMemory(kept.data(), kept.size());
            SecureZeroMemory(stored, sizeof(stored));
            if (rc != REGUTIL_OK) return REGUTIL_WRITE_FAILED;
        }
    }

    std::string ssid = IniValue(ini, kSsid, "SoftAP", 1024);
    BYTE mac[6] = {};
    if (!QueryCurrentMac(devicePath, mac)) {
        DebugPrint("[Korvane] InitAPSettings(): Query OID_802_3_CURRENT_ADDRESS Failed!\n");
        return REGUTIL_READ_FAILED;
    }
    if (WriteText(key, kSsid, ssid + MacSuffix(mac)) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;

    for (int i = 0; i < 4; ++i) {
        LONG type = DecimalValue(IniValue(ini, kWepKeyTypes[i], "0").c_str());
        std::string text = IniValue(ini, kWepKeys[i], "");
        std::string value;
        LONG rc = APDEF_OK;
        if (type == 0) {
            value = text;
        } else if (type == 1) {
            CHAR hex[64] = {};
            if (AsciiToHexText(hex, sizeof(hex), text.c_str()) != 0) {
                DebugPrint("[Korvane] InitAPSettings(): %s of type 1 is empty or longer than 31 characters\n",
                           kWepKeys[i]);
                rc = APDEF_BAD_WEP_KEY;
            } else {
                value = hex;
            }
            SecureZeroMemory(hex, sizeof(hex));
        }
        if (rc == APDEF_OK && WriteText(key, kWepKeys[i], value) != REGUTIL_OK) rc = REGUTIL_WRITE_FAILED;
        SecureZeroMemory(text.data(), text.size());
        SecureZeroMemory(value.data(), value.size());
        if (rc != APDEF_OK) return rc;
    }

    for (LPCSTR list : {"AccessControlList", "WdsList"})
        if (LONG rc = WriteList(ini, key, list); rc != APDEF_OK) return rc;

    DWORD countryWirelessMode = 0;
    if (ReadDword(driverKey.c_str(), kCountryWirelessMode, countryWirelessMode)) {
        *mode = ModeOfCountryWirelessMode(countryWirelessMode);
        ap.GetCompensativeWirelessMode(mode);
    } else {
        DebugPrint("[Korvane] InitAPSettings(): Warning! Get CountryWirlessMode in root Failed!\n");
        *result = REGUTIL_READ_FAILED;
        *mode = WMODE_BG;
    }
    if (WriteText(key, kWirelessMode, std::to_string(*mode)) != REGUTIL_OK) return REGUTIL_WRITE_FAILED;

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
        HKEY existing = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE, &existing) == ERROR_SUCCESS) {
            // Prepared before: only the repairs and the switch run.
            RegCloseKey(existing);
        } else {
            if (LONG rc = ImportIniToRegistry(apDefault.c_str(), ini); rc != REGUTIL_OK) {
                result = rc;
                return;
            }
            LONG mode = WMODE_BG;
            if (LONG rc = PrepareApDefault(*ap, ini, driverKey, apDefault, devicePath ? devicePath : "", &mode,
                                           &result);
                rc != APDEF_OK) {
                result = rc;
                return;
            }
            ap->ResetRegAllowBW40ValueByChn();
            if (ap->Is80211nSupport()) {
                DWORD transmit = 0;
                if (!ReadDword(driverKey.c_str(), config_registry::kTransmitSetting, transmit)) {
                    result = REGUTIL_READ_FAILED;
                    return;
                }
                transmit = (transmit & ~kPhyModeBits) | (static_cast<DWORD>(mode) & kPhyModeBits);
                if (WriteDword(driverKey.c_str(), config_registry::kTransmitSetting, transmit) != REGUTIL_OK) {
                    result = REGUTIL_WRITE_FAILED;
                    return;
                }
            }
        }
        ap->ResetRegChnValueByCtryRgn();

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

        const std::string params = driverKey + kNdiParams;
        LONG deleted = 0;
        if (LONG copy = MoveKey(params, kRadioSubKey, kParkedRadio, &deleted); copy != ERROR_SUCCESS) {
            DebugPrint("[Korvane] InitAPSettings(): %s\\%s not parked (%d), left in place\n", params.c_str(),
                       kRadioSubKey, static_cast<int>(copy));
        }
    }();
    DebugPrint("[Korvane] <-- InitAPSettings(), Return Value = %d\n", static_cast<int>(result));
    return result;
}

void SoftAP::ResetRegChnValueByCtryRgn() {
    DebugPrint("[Korvane] --> SoftAP::ResetRegChnValueByCtryRgn()\n");
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    const std::string apDefault = ApDefaultOf(driverKey);
    BYTE list[kMaxChannels5] = {};
    LONG count = BandChannels(*this, driverKey, apDefault.c_str(), "SoftAP::ResetRegChnValueByCtryRgn()", list);
    LONG channel = 0;
    bool listed = false;
    if (ReadNumber(apDefault.c_str(), kChannel, channel)) {
        for (LONG i = 0; i < count; ++i)
            if (list[i] == channel) listed = true;
    } else {
        DebugPrint("[Korvane] SoftAP::ResetRegChnValueByCtryRgn(): Read %s in ApDefault Failed!\n", kChannel);
    }
    if (!listed) {
        std::string first = std::to_string(count > 0 ? list[0] : 0);
        if (WriteText(apDefault.c_str(), kChannel, first) != REGUTIL_OK)
            DebugPrint("[Korvane] SoftAP::ResetRegChnValueByCtryRgn(): Write %s = %s in ApDefault Failed!\n", kChannel,
                       first.c_str());
    }
    DebugPrint("[Korvane] <-- SoftAP::ResetRegChnValueByCtryRgn()\n");
}

void SoftAP::ResetRegAllowBW40ValueByChn() {
    LPCSTR op = "SoftAP::ResetRegAllowBW40ValueByChn()";
    DebugPrint("[Korvane] --> %s\n", op);
    char driverKey[kDriverKeyPathSize] = {};
    GetDriverKeyPath(driverKey);
    const std::string apDefault = ApDefaultOf(driverKey);
    bool allow40 = true, transmit40 = true;
    LONG allow = 0;
    if (!ReadNumber(apDefault.c_str(), kAllowBW40Capability, allow))
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", op, kAllowBW40Capability);
    else if (allow == 0)
        allow40 = false;
    DWORD transmit = 0;
    if (!ReadDword(driverKey, kTransmitSetting, transmit))
        DebugPrint("[Korvane] %s: Read %s in root Failed!\n", op, kTransmitSetting);
    else if (!(transmit & kBw40Bit))
        transmit40 = false;
    if (!allow40 && !transmit40) return;
    if (!Is80211nSupport()) {
        if (WriteText(apDefault.c_str(), kAllowBW40Capability, "0") != REGUTIL_OK)
            DebugPrint("[Korvane] %s: Write %s in ApDefault Failed!\n", op, kAllowBW40Capability);
        return;
    }
    BYTE list[kMaxChannels5] = {};
    LONG count = BandChannels(*this, driverKey, apDefault.c_str(), op, list);
    LONG channel = 0;
    if (ReadNumber(apDefault.c_str(), kChannel, channel)) {
        if (HasBw40Partner(list, count, channel)) {
            DebugPrint("[Korvane] <-- %s\n", op);
            return;
        }
    } else {
        DebugPrint("[Korvane] %s: Read %s in ApDefault Failed!\n", op, kChannel);
    }
    if (allow40 && WriteText(apDefault.c_str(), kAllowBW40Capability, "0") != REGUTIL_OK)
        DebugPrint("[Korvane] %s: Write %s in ApDefault Failed!\n", op, kAllowBW40Capability);
    if (transmit40) {
        if (!ReadDword(driverKey, kTransmitSetting, transmit))
            DebugPrint("[Korvane] %s: Read %s in root Failed!\n", op, kTransmitSetting);
        else if (WriteDword(driverKey, kTransmitSetting, transmit & ~kBw40Bit) != REGUTIL_OK)
            DebugPrint("[Korvane] %s: Write %s in root Failed!\n", op, kTransmitSetting);
    }
    DebugPrint("[Korvane] <-- %s\n", op);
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
