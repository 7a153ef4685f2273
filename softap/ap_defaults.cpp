// The access point's defaults: SoftAP::GetAPDefault (the record from
// APDefault.ini and the file fallbacks) and CheckAPSettings (ApDefault from
// the values built into the library). The two sets differ on purpose in
// "BeaconPeriod", "RadiusIP", "RadiusPort" and "TXBurst".
#include <windows.h>

#include <cstring>
#include <string>

#include "api/gvar.h"
#include "platform/adapter_discovery.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/oid_request.h"
#include "platform/registry_client.h"
#include "platform/registry_utils.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "softap/config_registry.h"
#include "softap/softap.h"
#include "softap/switch_settings.h"

namespace ap_defaults {

bool IniPath(LPSTR out) { return BuildHostProgramFilePath(kIniFileName, out, kIniPathSize); }

std::string IniValue(LPCSTR iniPath, LPCSTR section, LPCSTR fallback, DWORD bufferSize) {
    std::string buffer(bufferSize, '\0');
    DWORD n = GetPrivateProfileStringA(section, kIniValueKey, fallback, buffer.data(), bufferSize, iniPath);
    std::string text(buffer.data(), n < bufferSize ? n : 0);
    SecureZeroMemory(buffer.data(), buffer.size());
    return text;
}

std::string MacSuffix(const BYTE (&mac)[6]) {
    char suffix[8] = {};
    wsprintfA(suffix, "-%02X", static_cast<unsigned>(mac[5]));
    return suffix;
}

bool QueryCurrentMac(LPCSTR devicePath, BYTE (&mac)[6]) {
    std::memset(mac, 0, sizeof(mac));
    DWORD returned = 0;
    if (OIDQueryInfo(devicePath, OID_802_3_CURRENT_ADDRESS, mac, sizeof(mac), &returned) == 1) return true;
    std::memset(mac, 0, sizeof(mac));
    return false;
}

std::string DriverKeyOf(LPCSTR driverInstance) {
    char root[kClassKeyRootSize] = {};
    GetClassKeyRoot(root);
    return std::string(root) + (driverInstance ? driverInstance : "");
}

}  // namespace ap_defaults

namespace {

using namespace config_registry;
using namespace ap_defaults;

// Copies a text into a fixed field without a terminator; false (field
// untouched) when it does not fit.
template <size_t N> bool CopyText(CHAR (&field)[N], const std::string &text) {
    if (text.size() > N) return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}

void Wipe(std::string &s) { SecureZeroMemory(s.data(), s.size()); }

}  // namespace

LONG SoftAP::GetAPDefault(pApConfigData *config) {
    const LONG os = gVar.nOSCode;
    LPCSTR name = IsVistaOrLaterCode(os) ? "SoftAP_Vista" : "SoftAP_XP";
    DebugPrint("[Korvane] --> %s::GetAPDefault()\n", name);
    LONG result = APDEF_OK;
    char ini[kIniPathSize] = {};
    // Each step either fills its fields or sets the result; the fields
    // before a failure stay written, the ones after it untouched.
    [&] {
        if (!config) {
            DebugPrint("[Korvane] %s::GetAPDefault(): no record given\n", name);
            result = REGUTIL_READ_FAILED;
            return;
        }
        if (!IniPath(ini)) {
            DebugPrint("[Korvane] %s::GetAPDefault(): the path of %s does not fit\n", name, kIniFileName);
            result = APDEF_PATH_TOO_LONG;
            return;
        }
        std::string ssid = IniValue(ini, kSsid, "SoftAP");
        BYTE mac[6] = {};
        ULONG returned = 0;
        if (OIDQueryInfo(OID_802_3_CURRENT_ADDRESS, mac, sizeof(mac), &returned) != 1) {
            DebugPrint("[Korvane] %s::GetAPDefault(): Query OID_802_3_CURRENT_ADDRESS Failed!\n", name);
            result = REGUTIL_READ_FAILED;
            return;
        }
        ssid += MacSuffix(mac);
        // The length is written only with an SSID that fits, so the record
        // never claims more bytes than its 32.
        if (ssid.size() > sizeof(config->SSID.Ssid)) {
            DebugPrint("[Korvane] %s::GetAPDefault(): SSID of %u bytes is longer than 32\n", name,
                       static_cast<unsigned>(ssid.size()));
            result = APDEF_TEXT_TOO_LONG;
            return;
        }
        config->SSID.SsidLength = static_cast<ULONG>(ssid.size());
        std::memcpy(config->SSID.Ssid, ssid.data(), ssid.size());

        auto number = [&](LPCSTR section, LPCSTR fallback) { return DecimalValue(IniValue(ini, section, fallback).c_str()); };
        // A key text of the file into its 64-byte field; false when too long.
        auto secret = [&](LPCSTR section, CHAR (&field)[64], LONG *length) {
            std::string text = IniValue(ini, section, "");
            bool fits = CopyText(field, text);
            if (fits && length) *length = static_cast<LONG>(text.size());
            if (!fits) {
                DebugPrint("[Korvane] %s::GetAPDefault(): %s is longer than 64 bytes\n", name, section);
                result = APDEF_TEXT_TOO_LONG;
            }
            Wipe(text);
            return fits;
        };
        dataDlgAuthSecu &s = config->dataDlgAuthSecu;
        config->nTXRate = number(kTransRate, "0");
        config->bTurboRate = number(kTurboRate, "0");
        config->nBGProtection = number(kBgProtection, "0");
        config->bShortSlot = number(kShortSlot, "1");
        config->lFreq = static_cast<LONG>(ChannelToFrequency(static_cast<DWORD>(number(kChannel, "1"))));
        LONG preamble = number(kPreambleType, "0");
        config->nTXPreamble = preamble > 1 ? 0 : preamble;
        config->nTXPower = number(kTxPower, "0");
        config->nRtsThreshold = number(kRtsThresh, "2347");
        config->nFragThreshold = number(kFragThresh, "2346");
        s.enumAuthenMode = AuthModeFromDriver(static_cast<DWORD>(number(AuthModeValueName(os), "0")));
        s.enumEncryStatus = EncryptionFromDriver(static_cast<DWORD>(number(EncryptionValueName(os), "1")));
        if (!secret(kWpaPsk, s.chPSKKey, &s.nPSKKeyLen)) return;
        LONG *types[4] = {&s.nKey1Type, &s.nKey2Type, &s.nKey3Type, &s.nKey4Type};
        for (int i = 0; i < 4; ++i) *types[i] = number(kWepKeyTypes[i], "");
        // One-based in the file; counted down in 32 bits, so that the
        // smallest number names no key either instead of overflowing.
        s.nKeyIndex = static_cast<LONG>(static_cast<DWORD>(number(kWepKeyUse, "")) - 1u);
        CHAR(*keys[4])[64] = {&s.chWEPKey1, &s.chWEPKey2, &s.chWEPKey3, &s.chWEPKey4};
        for (int i = 0; i < 4; ++i)
            if (!secret(kWepKeys[i], *keys[i], nullptr)) return;
        s.nRekeyInterval = number(kRekeyInterval, "60");
        s.nRekeyMethod = number(kRekeyMethod, "0");
        s.dwRadiusIP = static_cast<DWORD>(number(kRadiusIp, "0"));
        s.nRadiusPort = number(kRadiusPort, "0");
        if (!secret(kRadiusKey, s.chRadiusKey, nullptr)) return;
        config->bAutoChanSel = number(kAutoChannelSelect, "0");
        config->bNoForwarding = number(kNoForwarding, "0");
        config->bHideSSID = number(kHideSsid, "0");
        config->nBeaconPeriod = number(kBeaconPeriod, "0");
        config->nIdleTime = number(kIdleTime, "300");
        config->bTXBurst = number(kTxBurst, "1");

        // The hardware's own values come from the driver key.
        struct HardwareValue {
            LPCSTR value;
            LONG *field;
            bool regionCode;
        } hardware[] = {
            {kWirelessMode, &config->wirelessMode, false},
            {kAllowBW40Capability, &config->bAllowBW40Capability, false},
            {kCountryRegion, &config->nCountryRegion_11BG, true},
            {kCountryRegionABand, &config->nCountryRegion_11A, true},
        };
        char driverKey[kDriverKeyPathSize] = {};
        GetDriverKeyPath(driverKey);
        for (const HardwareValue &h : hardware) {
            char text[1024 + 1] = {};
            if (QuGetRegText(HKEY_LOCAL_MACHINE, driverKey, h.value, text, sizeof(text)) != REGUTIL_OK) {
                DebugPrint("[Korvane] %s::GetAPDefault(): Read %s in root Failed!\n", name, h.value);
                result = REGUTIL_READ_FAILED;
                return;
            }
            LONG v = DecimalValue(text);
            *h.field = h.regionCode ? static_cast<LONG>(static_cast<DWORD>(v) & 0x7F) : v;
        }
    }();
    DebugPrint("[Korvane] <-- %s::GetAPDefault(), Return Value = %d\n", name, static_cast<int>(result));
    return result;
}

namespace {

// One value of the built-in set, as CheckAPSettings writes it.
struct BuiltIn {
    LPCSTR name;
    DWORD type;
    std::string text;  // REG_SZ: the text; REG_MULTI_SZ: one zero byte
};

// Writes a built-in value through the client; texts are stored without
// their terminator (the byte after the counted ones is not a zero, so the
// registry does not take one in).
LONG WriteBuiltIn(CRegistryClient &client, HKEY key, LPCSTR keyPath, const BuiltIn &v) {
    std::string data = v.type == REG_MULTI_SZ ? std::string(1, '\0') : v.text + '\x01';
    DWORD length = v.type == REG_MULTI_SZ ? 1 : static_cast<DWORD>(v.text.size());
    LONG rc = client.SetValue(key, v.name, 0, v.type, reinterpret_cast<const BYTE *>(data.data()), length, keyPath,
                              REG_KIND_ADVANCE, HKEY_LOCAL_MACHINE, 1);
    if (rc != ERROR_SUCCESS) DebugPrint("[Korvane] CheckAPSettings(), RegSetValueEx %s failed (%d)\n", v.name, static_cast<int>(rc));
    return rc;
}

void CopyValues(CRegistryClient &client, HKEY source, LPCSTR driverKey) {
    HKEY destination = nullptr;
    if (client.OpenKey(HKEY_LOCAL_MACHINE, driverKey, 0, KEY_ALL_ACCESS, &destination, REG_KIND_ADVANCE) !=
        ERROR_SUCCESS) {
        DebugPrint("[Korvane]RegOpenKeyEx '%s' failed\n", driverKey);
        return;
    }
    QuCopyRegValues(source, destination, driverKey);
    if (destination) RegCloseKey(destination);
}

void CreateApDefault(CRegistryClient &client, const std::string &driverKey, const std::string &apDefault,
                     LPCSTR devicePath) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (client.CreateKey(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &key, &disposition, REG_KIND_ADVANCE) == ERROR_SUCCESS) {
        BYTE mac[6] = {};
        QueryCurrentMac(devicePath, mac);  // a failed query gives "-00"
        LONG mode = WMODE_BGN;
        if (gVar.pSoftAP) gVar.pSoftAP->GetCompensativeWirelessMode(&mode);
        else mode = WMODE_BG;
        const LONG os = gVar.nOSCode;
        const BuiltIn values[] = {
            {kSsid, REG_SZ, "SoftAP" + MacSuffix(mac)},
            {"Radio", REG_SZ, "0"},
            {kWirelessMode, REG_SZ, std::to_string(mode)},
            {kTransRate, REG_SZ, "0"},
            {kTurboRate, REG_SZ, "0"},
            {kBgProtection, REG_SZ, "0"},
            {kShortSlot, REG_SZ, "1"},
            {kChannel, REG_SZ, "1"},
            {kPreambleType, REG_SZ, "0"},
            {kTxPower, REG_SZ, "0"},
            {kRtsThresh, REG_SZ, "2347"},
            {kFragThresh, REG_SZ, "2346"},
            {AuthModeValueName(os), REG_SZ, "0"},
            {EncryptionValueName(os), REG_SZ, "1"},
            {kWpaPsk, REG_SZ, ""},
            {kWepKeyTypes[0], REG_SZ, "0"},
            {kWepKeyTypes[1], REG_SZ, "0"},
            {kWepKeyTypes[2], REG_SZ, "0"},
            {kWepKeyTypes[3], REG_SZ, "0"},
            {kWepKeyUse, REG_SZ, "1"},
            {kWepKeys[0], REG_SZ, ""},
            {kWepKeys[1], REG_SZ, ""},
            {kWepKeys[2], REG_SZ, ""},
            {kWepKeys[3], REG_SZ, ""},
            {kRekeyInterval, REG_SZ, "60"},
            {kRekeyMethod, REG_SZ, "0"},
            {kRadiusIp, REG_SZ, ""},
            {kRadiusPort, REG_SZ, ""},
            {kRadiusKey, REG_SZ, ""},
            {"AccessControlPolicy", REG_SZ, "0"},
            {"AccessControlList", REG_MULTI_SZ, ""},
            {"WdsEnable", REG_SZ, "1"},
            {"WdsList", REG_MULTI_SZ, ""},
            {kAutoChannelSelect, REG_SZ, "0"},
            {kNoForwarding, REG_SZ, "0"},
            {kHideSsid, REG_SZ, "0"},
            {kBeaconPeriod, REG_SZ, "100"},
            {kIdleTime, REG_SZ, "300"},
        };
        for (const BuiltIn &v : values) WriteBuiltIn(client, key, apDefault.c_str(), v);
    }
    if (key) RegCloseKey(key);

    HKEY source = nullptr;
    if (client.OpenKey(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE, &source, REG_KIND_ADVANCE) !=
            ERROR_SUCCESS ||
        !source) {
        // Nothing to copy from: the driver key keeps what it has.
        DebugPrint("[Korvane]RegOpenKeyEx '%s' failed\n", apDefault.c_str());
        return;
    }
    CopyValues(client, source, driverKey.c_str());
    RegCloseKey(source);
}

void CompleteApDefault(CRegistryClient &client, HKEY key, const std::string &driverKey, const std::string &apDefault) {
    HKEY destination = nullptr;
    if (client.OpenKey(HKEY_LOCAL_MACHINE, driverKey.c_str(), 0, KEY_ALL_ACCESS, &destination, REG_KIND_ADVANCE) !=
        ERROR_SUCCESS) {
        DebugPrint("[Korvane] RegOpenKeyEx '%s' failed\n", driverKey.c_str());
        return;
    }
    struct Hardware {
        BuiltIn value;
        LPCSTR tag;
    } hardware[] = {
        {{kAllowBW40Capability, REG_SZ, "1"}, "REGSTR_ALLOW_BW40_CAPABILITY"},
        {{kCountryRegion, REG_SZ, "0"}, "REGSTR_COUNTRY_REGION"},
        {{kCountryRegionABand, REG_SZ, "0"}, "REGSTR_COUNTRY_REGION_A_BAND"},
    };
    for (const Hardware &h : hardware) {
        BYTE data[1024] = {};
        DWORD length = sizeof(data);
        DWORD type = REG_NONE;
        LONG rc = client.QueryValue(key, h.value.name, nullptr, &type, data, &length, 0);
        // A value too long for the buffer is there all the same: it is
        // never replaced.
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            DebugPrint("[Korvane]RegQueryValueEx '%s' Successfully\n", h.tag);
        } else if (WriteBuiltIn(client, key, apDefault.c_str(), h.value) != ERROR_SUCCESS) {
            DebugPrint("[Korvane]RegSetValueEx %s '%s' failed\n", h.tag, h.value.text.c_str());
        }
    }
    QuCopyRegValues(key, destination, driverKey.c_str());
    if (destination) RegCloseKey(destination);
}

}  // namespace

void CheckAPSettings(LPCSTR driverInstance, LPCSTR devicePath) {
    DebugPrint("[Korvane] --> CheckAPSettings()\n");
    CRegistryClient *client = gVar.pRegistryClient;
    if (!client) return;
    const std::string driverKey = DriverKeyOf(driverInstance);
    const std::string apDefault = driverKey + "\\" + kApDefaultSubKey;
    HKEY key = nullptr;
    // Writing needs the right to set values; a user without it still reads,
    // and the writes go to the registry service.
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (rc == ERROR_ACCESS_DENIED) rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, apDefault.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (rc != ERROR_SUCCESS) {
        CreateApDefault(*client, driverKey, apDefault, devicePath ? devicePath : "");
    } else {
        CompleteApDefault(*client, key, driverKey, apDefault);
        RegCloseKey(key);
    }
    DebugPrint("[Korvane] <-- CheckAPSettings()\n");
}
