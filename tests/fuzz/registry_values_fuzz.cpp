// libFuzzer target for stored registry values: what the adapter's driver
// keys, the parked radio definition, Tirsel's key and connection sharing's
// parameters hold is outside input (another program, an older version, a
// damaged hive).
//
// Byte 0: bit 0 Windows 7 (else XP), bit 1 EncryptedPassword on. Then
// entries of a key byte, a name byte, a type byte and a counted chunk of
// data, each stored before the library loads. The caller's reads and a
// store-and-apply round run over them: output records keep their guard
// bytes, and nothing crashes.
#include <array>

#include "api/exports_config.h"
#include "api/exports_country.h"
#include "api/exports_defaults.h"
#include "api/exports_dhcp.h"
#include "api/exports_security.h"
#include "api/exports_settings.h"
#include "api/exports_store.h"
#include "fuzz_machine.h"
#include "softap/softap_records.h"

namespace {

using kvfuzz::Guarded;
using kvfuzz::require;

// The values the library reads, by the names it reads them.
const char *const kNames[] = {
    "SSID", "WirelessMode", "Channel", "AllowBW40Capability", "TransmitSetting", "TransRate", "TXPower",
    "BGProtection", "CountryRegion", "CountryRegionABand", "PreambleType", "BeaconPeriod", "RtsThresh",
    "FragThresh", "TXBurst", "TurboRate", "NoForwarding", "HideSSID", "ShortSlot", "AutoChannelSelect",
    "RadiusIP", "RadiusPort", "RadiusKey", "RekeyInterval", "RekeyMethod", "WPAPSK", "WEPKeyUse", "IdleTime",
    "WEPKey1Type", "WEPKey2Type", "WEPKey3Type", "WEPKey4Type", "WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4",
    "AuthMode", "AuthenType", "CipherMode", "Encryption", "AccessControlPolicy", "AccessControlList",
    "BACapability", "OpMode", "WdsEnable", "WdsList", "Radio", "CountryWirelessMode", "IEEE80211H",
    "AllowBW40InBGBand", "TGnWifiTest", "ExtAPSSID", "ExtAPChannel", "ExtAPMaxNumOfClient", "ExtAPPskLen",
    "ExtAPPsk", "DHCPNetCfgInstanceID", "NetCfgInstanceId", "DriverDesc", "DHCPServerIP1", "DHCPServerIP2",
    "StandaloneDhcpAddress", "Name", "",
};
const DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE, REG_QWORD};

std::array<std::string, 7> keysOf(const sim::Adapter &adapter) {
    const std::string driverKey = adapter.classKey();
    return {driverKey,
            driverKey + "\\ApDefault",
            driverKey + "\\Default",
            driverKey + "\\NDI\\params\\Radio",
            "HKLM\\SOFTWARE\\Quenta\\Radio",
            "HKLM\\SOFTWARE\\Tirsel",
            "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters"};
}

void runFlows() {
    {
        Guarded<pApConfigData> config;
        std::memset(config.get(), 0, sizeof(pApConfigData));
        KOVA_ReadConfigData(config.get());
        config.check();
        Guarded<pApConfigData> defaults;
        KOVA_GetAPDefault(defaults.get());
        defaults.check();
        ApOidRecords records{};
        KOVA_WriteandSetConfigData(*config.get(), records);
    }
    {
        Guarded<CHAR[12]> policy;
        KOVA_ReadAccessPolicy(*policy.get());
        policy.check();
        Guarded<BYTE[1024]> list;
        KOVA_ReadAccessList(*list.get());
        list.check();
        Guarded<BYTE[28]> list5;
        Guarded<BYTE[14]> list24;
        LONG count24 = 0, count5 = 0;
        DWORD region = 0;
        LONG aSettable = 0, bgSettable = 0;
        KOVA_QueryCountryRegion(&region, &aSettable, &bgSettable);
        KOVA_GetCountryChannel(*list5.get(), *list24.get(), &count24, &count5, static_cast<LONG>(region & 0xFF),
                               static_cast<LONG>((region >> 8) & 0xFF));
        list5.check();
        list24.check();
        require(count24 >= 0 && count24 <= 14 && count5 >= 0 && count5 <= 28);
        Guarded<ExtAPConfigData> ext;
        KOVA_ReadExtAPConfig(ext.get());
        ext.check();
        Guarded<CHAR[256]> connection;
        KOVA_QuGetRegValue(*connection.get());
        connection.check();
    }
    DWORD value = 0;
    LONG mode = 0;
    KOVA_ReadBACap(&value);
    KOVA_ReadAuthMode(&mode);
    KOVA_CheckIEEE80211H();
    KOVA_InitAPSettings();
    KOVA_EnableDhcpServer();
    KOVA_DisableDhcpServer();
    KOVA_RestoreStationSetting();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kvfuzz::InputReader in(data, size);
    const uint8_t flags = in.byte();
    kvfuzz::FuzzMachine m(flags & 1);
    m.writeProgramFile("Korvane.ini", std::string("[Settings]\r\nEncryptedPassword=") + ((flags & 2) ? "1" : "0") +
                                          "\r\n");
    const auto keys = keysOf(m.adapter);
    for (int entry = 0; entry < 64 && !in.empty(); ++entry) {
        const std::string &key = keys[in.byte() % keys.size()];
        const char *name = kNames[in.byte() % std::size(kNames)];
        const DWORD type = kTypes[in.byte() % std::size(kTypes)];
        const std::string bytes = in.chunk();
        m.machine.registry.setBinary(key, name, std::vector<BYTE>(bytes.begin(), bytes.end()), type);
    }
    if (m.bringUp()) runFlows();
    return 0;
}
