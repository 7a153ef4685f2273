// kovademo: an example caller. It loads the library on the simulated machine
// (the machine file named by KORVANE_MACHINE, or the built-in machine) and
// walks the main road through the exports, as the configuration utility
// would: initialise, find the adapters, select one, and report on it.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/replacement_driver.h"
#include "machine.h"
#include "platform/adapter_record.h"
#include "platform/net_config.h"
#include "softap/ap_config.h"
#include "softap/wlan_status.h"
#include "wlan_service.h"

namespace {

struct Library {
    void *handle = nullptr;
    template <class Signature> Signature *fn(const char *name) {
        void *symbol = dlsym(handle, name);
        if (!symbol) {
            std::fprintf(stderr, "kovademo: the library has no export %s\n", name);
            std::exit(1);
        }
        return reinterpret_cast<Signature *>(symbol);
    }
};

const char *osName(LONG code) {
    static const struct {
        LONG code;
        const char *name;
    } names[] = {{1, "Windows 95"},          {2, "Windows 98"},          {3, "Windows 98 SE"},
                 {4, "Windows Me"},          {5, "Windows NT 4"},        {11, "Windows 2000 Professional"},
                 {16, "Windows 2000 Server"}, {21, "Windows XP"},         {24, "Windows XP x64"},
                 {26, "Windows Server 2003"}, {27, "Windows Server 2003 x64"}, {28, "Windows Server 2003 R2"},
                 {29, "Windows Server 2003 R2 x64"}, {31, "Windows Vista"}, {34, "Windows Vista x64"},
                 {36, "Windows Server 2008"}, {41, "Windows 7"},          {44, "Windows 7 x64"},
                 {48, "Windows Server 2008 R2"}, {49, "Windows Server 2008 R2 x64"}};
    for (auto &n : names)
        if (n.code == code) return n.name;
    return "unknown or too old";
}

// What the command line asks the access point to be.
struct Request {
    bool apply = false;
    std::string ssid = "KorvaneDemo";
    int channel = 6;
    std::string security = "open";  // open, wep:KEY, wpa2:PASSPHRASE
};

void usage() {
    std::fprintf(stderr,
                 "usage: kovademo [--ssid TEXT] [--channel N] [--security open|wep:KEY|wpa2:PASSPHRASE]\n"
                 "  Without options it only reports on the adapter. WEP keys are 5 or 13 characters or 10 or 26\n"
                 "  hexadecimal digits; a WPA2 passphrase is 8 to 63 characters or 64 hexadecimal digits.\n");
}

bool allHex(const std::string &text) {
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Fills the configuration record the way the configuration utility would,
// refusing what the library would refuse rather than sending a partial
// configuration.
bool buildConfig(const Request &r, pApConfigData &c, std::string &why) {
    std::memset(&c, 0, sizeof c);
    if (r.ssid.empty() || r.ssid.size() > 32) {
        why = "the SSID must be 1 to 32 characters";
        return false;
    }
    if (r.channel < 1 || r.channel > 14) {
        why = "the channel must be 1 to 14 (2.4 GHz)";
        return false;
    }
    c.SSID.SsidLength = static_cast<ULONG>(r.ssid.size());
    std::memcpy(c.SSID.Ssid, r.ssid.data(), r.ssid.size());
    c.wirelessMode = AP_WMODE_BGN;
    c.nTXPower = 0;
    c.nBeaconPeriod = 100;
    c.nRtsThreshold = 2347;
    c.nFragThreshold = 2346;
    c.bShortSlot = 1;
    c.nIdleTime = 300;
    c.nCountryRegion_11BG = 0;
    c.nCountryRegion_11A = 0;
    auto &s = c.dataDlgAuthSecu;
    s.nRekeyInterval = 3600;
    s.nRekeyMethod = 1;
    if (r.security == "open") {
        s.enumAuthenMode = AP_AUTH_OPEN;
        s.enumEncryStatus = AP_ENCRYPTION_NONE;
    } else if (r.security.rfind("wep:", 0) == 0) {
        std::string key = r.security.substr(4);
        bool text = key.size() == 5 || key.size() == 13;
        bool hex = (key.size() == 10 || key.size() == 26) && allHex(key);
        if (!text && !hex) {
            why = "a WEP key is 5 or 13 characters, or 10 or 26 hexadecimal digits";
            return false;
        }
        s.enumAuthenMode = AP_AUTH_OPEN;
        s.enumEncryStatus = AP_ENCRYPTION_WEP;
        s.nKeyIndex = 0;
        s.nKey1Type = text ? 1 : 0;
        std::memcpy(s.chWEPKey1, key.data(), key.size());
    } else if (r.security.rfind("wpa2:", 0) == 0) {
        std::string key = r.security.substr(5);
        bool passphrase = key.size() >= 8 && key.size() <= 63;
        bool hex = key.size() == 64 && allHex(key);
        if (!passphrase && !hex) {
            why = "a WPA2 passphrase is 8 to 63 characters, or exactly 64 hexadecimal digits";
            return false;
        }
        s.enumAuthenMode = AP_AUTH_WPA2_PSK;
        s.enumEncryStatus = AP_ENCRYPTION_AES;
        std::memcpy(s.chPSKKey, key.data(), key.size());
        s.nPSKKeyLen = static_cast<LONG>(key.size());
    } else {
        why = "security is open, wep:KEY or wpa2:PASSPHRASE";
        return false;
    }
    return true;
}

std::string ip(const BYTE *a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

const char *authenticationName(DWORD code) {
    switch (code) {
    case 0: return "open";
    case 1: return "shared key";
    case 2: return "auto switch";
    case 3: return "WPA";
    case 4: return "WPA-PSK";
    case 5: return "WPA-None";
    case 6: return "WPA2";
    case 7: return "WPA2-PSK";
    case 10: return "WAPI-PSK";
    case 11: return "WAPI certificate";
    case 13: return "CCKM";
    default: return "unknown";
    }
}

const char *encryptionName(DWORD code) {
    switch (code) {
    case 0: return "WEP";
    case 1: return "no encryption";
    case 4: return "TKIP";
    case 6: return "AES";
    case 9: case 10: case 11: return "CCX";
    default: return "unknown";
    }
}

// The access point's state as the caller polls it: the Vista query on Vista
// and later (the connection as the WLAN service reports it), the 2000/XP
// query before.
void showStatus(Library &lib, LONG os) {
    ApWLANStatus s;
    std::memset(&s, 0, sizeof s);
    LONG polled = lib.fn<LONG(ApWLANStatus *)>("KOVA_QueryApWLANStatus")(&s);
    std::printf("KOVA_QueryApWLANStatus %ld (%s query)\n", static_cast<long>(polled),
                os > 30 ? "Vista" : "2000/XP");
    if (polled != 1) return;
    char ssid[33] = {};
    std::memcpy(ssid, s.Ssid.Ssid, s.Ssid.SsidLength < 32 ? s.Ssid.SsidLength : 32);
    std::printf("  SSID                 \"%s\", BSSID %02X-%02X-%02X-%02X-%02X-%02X, media %s\n", ssid, s.Bssid[0],
                s.Bssid[1], s.Bssid[2], s.Bssid[3], s.Bssid[4], s.Bssid[5],
                s.MediaStateValid != 1 ? "unknown" : s.MediaState == 0 ? "connected" : "not connected");
    DWORD kHz = s.Configuration.DSConfig;
    std::printf("  channel              %ld (%lu kHz)\n", static_cast<long>(lib.fn<LONG(DWORD)>("KOVA_FrequencyToChannel")(kHz)),
                static_cast<unsigned long>(kHz));
    std::printf("  security             %s, %s\n", authenticationName(s.AuthenticationMode),
                encryptionName(s.EncryptionStatus));
    // The driver's station table begins with the number of its entries.
    BYTE table[kMacTableSize] = {};
    if (lib.fn<LONG(LPVOID)>("KOVA_QueryMacTable")(table) == 1) {
        DWORD stations = 0;
        std::memcpy(&stations, table, sizeof stations);
        std::printf("  stations             %lu\n", static_cast<unsigned long>(stations));
    } else {
        std::printf("  stations             not available\n");
    }
    std::printf("  signal               %ld dBm, quality %ld; transmit %.1f Mbit/s\n", static_cast<long>(s.Rssi1),
                static_cast<long>(s.SignalQuality1), s.TxRate);
}

void applyConfiguration(Library &lib, sim::Machine &machine, const AdapterRecord &chosen, pApConfigData &config,
                        const Request &request) {
    config.lFreq = lib.fn<LONG(DWORD)>("KOVA_ChannelToFrequency")(static_cast<DWORD>(request.channel));
    sim::Adapter *adapter = machine.adapterByPath(chosen.szDevicePath);
    sim::driver::ReplacementDriver *driver = adapter && adapter->driver ? &sim::driver::driverOf(*adapter) : nullptr;
    if (driver) driver->clearRequests();
    ApOidRecords records;
    std::memset(&records, 0, sizeof records);
    lib.fn<void(pApConfigData *, ApOidRecords *)>("KOVA_SetConfigData")(&config, &records);
    std::string security = request.security.substr(0, request.security.find(':'));
    std::printf("KOVA_SetConfigData     SSID \"%s\", channel %d (%ld kHz), security %s\n", request.ssid.c_str(),
                request.channel, static_cast<long>(config.lFreq), security.c_str());
    if (!driver) return;
    size_t queries = 0;
    for (const auto &r : driver->requests()) {
        if (!r.set) {
            ++queries;
            continue;
        }
        std::printf("  set 0x%08X  %3u bytes  %s\n", static_cast<unsigned>(r.oid), static_cast<unsigned>(r.outLength),
                    r.ok ? "accepted" : "refused");
    }
    std::printf("  (%zu queries)\n", queries);

    LONG dhcp = lib.fn<LONG()>("KOVA_EnableDhcpServer")();
    std::printf("KOVA_EnableDhcpServer  %ld\n", static_cast<long>(dhcp));
    NetInfo net = {};
    if (dhcp == 1 && lib.fn<LONG(const AdapterRecord *, NetInfo *)>("KOVA_GetNetConfig")(&chosen, &net) == 1)
        std::printf("network                %s, address %s, mask %s\n", net.bDHCPEnable ? "DHCP" : "static",
                    ip(net.IpAddrs).c_str(), ip(net.SubnetMask).c_str());

    LONG os = lib.fn<LONG()>("KOVA_GetWinOS")();
    if (os > 30) {
        // On Vista and later Windows sees the access point as an open ad hoc
        // network of its SSID; the WLAN service forms it a moment after the
        // library's request, on its own thread.
        lib.fn<void(LPCSTR, LONG)>("KOVA_SetVistaWindowsProfile")(request.ssid.c_str(),
                                                                  static_cast<LONG>(request.ssid.size()));
        bool formed = false;
        if (machine.wlan && adapter) {
            machine.wlan->waitForNotifications();
            std::lock_guard<std::recursive_mutex> lock(machine.mutex);
            const sim::WlanInterface *wi = machine.wlan->interfaceOf(*adapter);
            formed = wi && wi->state == wlan_interface_state_ad_hoc_network_formed;
        }
        std::printf("KOVA_SetVistaWindowsProfile  ad hoc network %s\n", formed ? "formed" : "not formed");
    }
    showStatus(lib, os);
}

}  // namespace

int main(int argc, char **argv) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            request.apply = true;
            return argv[++i];
        };
        if (arg == "--ssid") request.ssid = value();
        else if (arg == "--channel") request.channel = std::atoi(value().c_str());
        else if (arg == "--security") request.security = value();
        else {
            usage();
            return 2;
        }
    }
    pApConfigData config;
    if (request.apply) {
        std::string why;
        if (!buildConfig(request, config, why)) {
            std::fprintf(stderr, "kovademo: %s; nothing was configured\n", why.c_str());
            return 2;
        }
    }
    std::string error;
    const char *file = std::getenv("KORVANE_MACHINE");
    std::unique_ptr<sim::Machine> machine;
    if (file && *file) {
        machine = sim::loadMachineFile(file, error);
        if (!machine) {
            std::fprintf(stderr, "kovademo: %s\n", error.c_str());
            return 2;
        }
        std::printf("machine: %s\n", file);
    } else {
        machine = sim::makeDefaultMachine();
        std::printf("machine: built-in (Windows 7, 32-bit, administrator, one adapter of the maker, Tirsel.dll, "
                    "WLAN service)\n");
    }
    sim::ScopedMachine scope(*machine);

    Library lib;
    lib.handle = dlopen(KORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "kovademo: cannot load the library: %s\n", dlerror());
        return 1;
    }
    LONG os = lib.fn<LONG()>("KOVA_GetWinOS")();
    std::printf("operating system       %ld (%s)\n", static_cast<long>(os), osName(os));
    std::printf("WOW64                  %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_IsWow64")()));
    std::printf("administrator          %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_DetectUserAdmin")()));

    LONG initial = lib.fn<LONG(LPCSTR, HWND)>("KOVA_Initial")(KORVANE_CALLER_TAG, nullptr);
    std::printf("KOVA_Initial           %ld%s\n", static_cast<long>(initial),
                initial == -107 ? " (no Tirsel.dll beside the program: no DHCP server)" : "");
    int status = 0;
    if (initial == 1 || initial == -107) {
        const LONG capacity = 4;
        std::vector<BYTE> room(4 + capacity * sizeof(AdapterRecord), 0);
        auto *list = reinterpret_cast<AdapterList *>(room.data());
        LONG found = lib.fn<LONG(AdapterList *, LONG)>("KOVA_GetAvailableAdapters")(list, capacity);
        std::printf("adapters               %ld found (result %ld)\n", static_cast<long>(list->nCount),
                    static_cast<long>(found));
        LONG shown = list->nCount < capacity ? list->nCount : capacity;
        for (LONG i = 0; i < shown; ++i) {
            const AdapterRecord &r = list->records[i];
            std::printf("  [%ld] %s\n       pattern %s, model %ld, driver key %s\n       device %s\n",
                        static_cast<long>(i), r.szName, r.szHardwareIdPattern, static_cast<long>(r.nModelIndex),
                        r.szDriverInstance, r.szDevicePath);
        }
        if (shown > 0) {
            const AdapterRecord &chosen = list->records[0];
            LONG selected =
                lib.fn<LONG(const AdapterRecord *, LONG, LONG)>("KOVA_AdapterSelect")(&chosen, 0, 0);
            std::printf("KOVA_AdapterSelect     %ld\n", static_cast<long>(selected));
            if (selected == 1) {
                BYTE mac[6] = {};
                if (lib.fn<LONG(LPBYTE)>("KOVA_GetMacAddrs")(mac) == 1)
                    std::printf("MAC address            %02X-%02X-%02X-%02X-%02X-%02X\n", mac[0], mac[1], mac[2],
                                mac[3], mac[4], mac[5]);
                DWORD firmware = 0, eeprom = 0;
                if (lib.fn<LONG(LPDWORD)>("KOVA_GetFirmwareVer")(&firmware))
                    std::printf("firmware version       0x%08X\n", static_cast<unsigned>(firmware));
                if (lib.fn<LONG(LPDWORD)>("KOVA_GetEEPROMVer")(&eeprom))
                    std::printf("EEPROM version         0x%08X\n", static_cast<unsigned>(eeprom));
                std::printf("operation mode         %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_QueryOPMode")()));
                NetInfo net = {};
                LONG got = lib.fn<LONG(const AdapterRecord *, NetInfo *)>("KOVA_GetNetConfig")(&chosen, &net);
                if (got == 1)
                    std::printf("network                %s, address %s, mask %s, gateway %s, DHCP server %s\n",
                                net.bDHCPEnable ? "DHCP" : "static", ip(net.IpAddrs).c_str(),
                                ip(net.SubnetMask).c_str(), ip(net.DefaultGateway).c_str(),
                                ip(net.DhcpServer).c_str());
                else
                    std::printf("network                not available (%ld)\n", static_cast<long>(got));
                if (request.apply) applyConfiguration(lib, *machine, chosen, config, request);
            } else if (selected == -2 && os > 30) {
                std::printf("(binding to Native Wi-Fi failed: does the machine run the WLAN service?)\n");
            } else {
                status = 1;
            }
        } else {
            std::printf("no adapter of the maker is present\n");
        }
        lib.fn<void()>("KOVA_DeInitial")();
    } else {
        status = 1;
    }
    dlclose(lib.handle);
    return status;
}
