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
#include "platform/ndis_oids.h"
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

// What the command line asks the access point to be. Without options: an
// open access point "KorvaneDemo" on channel 6.
struct Request {
    std::string ssid = "KorvaneDemo";
    int channel = 6;
    std::string security = "open";  // open, wep:KEY, wpa2:PASSPHRASE
};

// The security the driver is given, as the status names it.
const char *securityName(const Request &r) {
    if (r.security.rfind("wep:", 0) == 0) return "WEP";
    if (r.security.rfind("wpa2:", 0) == 0) return "WPA2-PSK with AES";
    return "open";
}

void usage(std::FILE *to) {
    std::fprintf(to,
                 "usage: kovademo [--ssid TEXT] [--channel N] [--security open|wep:KEY|wpa2:PASSPHRASE] [--help]\n"
                 "  Brings up an access point on the first adapter of the maker and polls its status; without\n"
                 "  options an open access point \"KorvaneDemo\" on channel 6. The channel is 1 to 14. WEP keys\n"
                 "  are 5 or 13 characters or 10 or 26 hexadecimal digits; a WPA2 passphrase is 8 to 63\n"
                 "  characters or 64 hexadecimal digits. The machine is the file named by KORVANE_MACHINE, or\n"
                 "  the built-in one. Exits 0 when the access point is up, 1 when it was not brought up, 2 for\n"
                 "  a bad option or a machine file with a fault.\n");
}

// The whole text as a decimal number, nothing before or after it.
bool parseChannel(const std::string &text, int &out) {
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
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

// The requests that change the driver while a configuration is applied, by
// the name of the identifier the library passes (2000/XP and Vista
// numbering), and how to show the value each carries.
enum class Shown { Number, Hex, Code, Percent, Configuration, HtPhyMode, Rates, ApOptions, Radius, AddKey, RemoveKey,
                   Rekey, Ssid };

struct NamedRequest {
    DWORD oid2000Xp;
    const char *name2000Xp;
    DWORD oidVista;
    const char *nameVista;
    Shown shown;
};

#define BOTH(xp, vista) xp, #xp, vista, #vista
const NamedRequest kNamedRequests[] = {
    {BOTH(QN_OID_802_11_SET_PHY_MODE, QN_OID_SET_PHY_MODE), Shown::Number},
    {BOTH(OID_802_11_CONFIGURATION, QN_OID_SET_CONFIGURATION), Shown::Configuration},
    {BOTH(QN_OID_802_11_SET_HT_PHYMODE, QN_OID_SET_HT_PHYMODE), Shown::HtPhyMode},
    {BOTH(QN_OID_802_11_SET_COUNTRY_REGION, QN_OID_SET_COUNTRY_REGION), Shown::Hex},
    {BOTH(QN_OID_802_11_SET_TX_POWER_LEVEL_1, QN_OID_SET_TX_POWER_LEVEL_1), Shown::Percent},
    {BOTH(OID_802_11_DESIRED_RATES, QN_OID_SET_DESIRED_RATES), Shown::Rates},
    {BOTH(QN_OID_802_11_QUERY_PREAMBLE, QN_OID_802_11_QUERY_PREAMBLE), Shown::Number},
    {BOTH(OID_802_11_RTS_THRESHOLD, QN_OID_SET_RTS_THRESHOLD), Shown::Number},
    {BOTH(OID_802_11_FRAGMENTATION_THRESHOLD, QN_OID_SET_FRAGMENTATION_THRESHOLD), Shown::Number},
    {BOTH(QN_OID_802_11_SET_AP_CONFIG, QN_OID_SET_AP_CONFIG), Shown::ApOptions},
    {BOTH(OID_802_11_AUTHENTICATION_MODE, QN_OID_SET_AUTHENTICATION_MODE), Shown::Code},
    {BOTH(OID_802_11_ENCRYPTION_STATUS, QN_OID_SET_ENCRYPTION_STATUS), Shown::Code},
    {BOTH(QN_OID_802_11_QUERY_RADIUS_DATA, QN_OID_QUERY_RADIUS_DATA), Shown::Radius},
    {BOTH(OID_802_11_ADD_KEY, QN_OID_ADD_KEY), Shown::AddKey},
    {BOTH(OID_802_11_REMOVE_KEY, QN_OID_REMOVE_KEY), Shown::RemoveKey},
    {BOTH(QN_OID_802_11_SET_WPA_REKEY, QN_OID_SET_WPA_REKEY), Shown::Rekey},
    {OID_802_11_SSID, "OID_802_11_SSID", 0, nullptr, Shown::Ssid},
};
#undef BOTH

DWORD dwordAt(const std::vector<BYTE> &bytes, size_t offset) {
    DWORD value = 0;
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

BYTE byteAt(const std::vector<BYTE> &bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

// The value of a set request as the library sent it. Keys are shown by
// number and length, never their material.
std::string shownValue(Shown shown, const std::vector<BYTE> &v) {
    char text[200];
    switch (shown) {
    case Shown::Number:
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(dwordAt(v, 0)));
        break;
    case Shown::Hex:
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(dwordAt(v, 0)));
        break;
    case Shown::Code: {
        DWORD code = dwordAt(v, 0);
        std::snprintf(text, sizeof text, code < 0x100 ? "%u" : "0x%X", static_cast<unsigned>(code));
        break;
    }
    case Shown::Percent:
        std::snprintf(text, sizeof text, "%lu percent", static_cast<unsigned long>(dwordAt(v, 0)));
        break;
    case Shown::Configuration:
        std::snprintf(text, sizeof text, "beacon period %lu, DSConfig %lu kHz", static_cast<unsigned long>(dwordAt(v, 4)),
                      static_cast<unsigned long>(dwordAt(v, 12)));
        break;
    case Shown::HtPhyMode:
        std::snprintf(text, sizeof text, "PhyMode %lu, HtMode %u, MCS %u, BW %u, ShortGI %u, STBC %u, ExtOffset %u",
                      static_cast<unsigned long>(dwordAt(v, 0)), byteAt(v, 5), byteAt(v, 7), byteAt(v, 8),
                      byteAt(v, 10), byteAt(v, 9), byteAt(v, 6));
        break;
    case Shown::Rates: {
        std::string list;
        for (size_t i = 0; i < v.size() && i < 8 && v[i] != 0; ++i) {
            char rate[12];
            std::snprintf(rate, sizeof rate, "%s%g", list.empty() ? "" : " ", v[i] * 0.5);
            list += rate;
        }
        std::snprintf(text, sizeof text, "%s Mbit/s", list.empty() ? "none" : list.c_str());
        break;
    }
    case Shown::ApOptions:
        std::snprintf(text, sizeof text,
                      "TX burst %lu, turbo %lu, no forwarding %lu, hidden SSID %lu, B/G protection %lu, short slot "
                      "%lu, idle time %u s",
                      static_cast<unsigned long>(dwordAt(v, 0)), static_cast<unsigned long>(dwordAt(v, 4)),
                      static_cast<unsigned long>(dwordAt(v, 8)), static_cast<unsigned long>(dwordAt(v, 12)),
                      static_cast<unsigned long>(dwordAt(v, 16)), static_cast<unsigned long>(dwordAt(v, 20)),
                      static_cast<unsigned>(byteAt(v, 24) | byteAt(v, 25) << 8));
        break;
    case Shown::Radius: {
        DWORD address = dwordAt(v, 0);
        BYTE a[4];
        std::memcpy(a, &address, sizeof a);
        std::snprintf(text, sizeof text, "RADIUS server %u.%u.%u.%u port %lu (key not shown)", a[0], a[1], a[2], a[3],
                      static_cast<unsigned long>(dwordAt(v, 4)));
        break;
    }
    case Shown::AddKey: {
        DWORD index = dwordAt(v, 4), length = dwordAt(v, 8);
        bool transmit = (index & 0x80000000U) != 0;
        if (length == 32)
            std::snprintf(text, sizeof text, "pre-shared key, 32 bytes (not shown)");
        else
            std::snprintf(text, sizeof text, "WEP key %lu%s, %lu bytes (not shown)",
                          static_cast<unsigned long>((index & 0xFF) + 1), transmit ? " (transmit key)" : "",
                          static_cast<unsigned long>(length));
        break;
    }
    case Shown::RemoveKey:
        std::snprintf(text, sizeof text, "WEP key %lu removed", static_cast<unsigned long>((dwordAt(v, 4) & 0xFF) + 1));
        break;
    case Shown::Rekey:
        std::snprintf(text, sizeof text, "rekey method %lu, interval %lu s", static_cast<unsigned long>(dwordAt(v, 0)),
                      static_cast<unsigned long>(dwordAt(v, 4)));
        break;
    case Shown::Ssid: {
        DWORD length = dwordAt(v, 0);
        std::string ssid;
        for (size_t i = 0; i < length && i < 32 && 4 + i < v.size(); ++i) ssid += static_cast<char>(v[4 + i]);
        std::snprintf(text, sizeof text, "\"%s\"", ssid.c_str());
        break;
    }
    }
    return text;
}

// Prints each set request the driver received, by its identifier's name and
// the value sent, and counts the queries. Returns how many sets the driver
// refused.
size_t showDriverChanges(const sim::driver::ReplacementDriver &driver, LONG os) {
    size_t queries = 0, refused = 0;
    for (const auto &r : driver.requests()) {
        if (!r.set) {
            ++queries;
            continue;
        }
        const NamedRequest *named = nullptr;
        for (const auto &n : kNamedRequests) {
            DWORD oid = SelectOid(os, n.oid2000Xp, n.oidVista);
            if (oid != 0 && MarkSetOid(os, oid) == r.oid) named = &n;
        }
        const char *result = r.ok ? "" : "  REFUSED by the driver";
        if (!r.ok) ++refused;
        if (!named) {
            std::printf("  0x%08X  %u bytes%s\n", static_cast<unsigned>(r.oid), static_cast<unsigned>(r.outLength),
                        result);
            continue;
        }
        const char *name = os > kLastOsCodeOf2000XpOids ? named->nameVista : named->name2000Xp;
        std::printf("  %-36s %s%s\n", name, shownValue(named->shown, r.bytesIn).c_str(), result);
    }
    std::printf("  (and %zu queries)\n", queries);
    return refused;
}

// What a status poll found, for the verdict.
struct Polled {
    bool answered = false;
    std::string ssid;
    LONG channel = 0;
    DWORD authentication = 0, encryption = 0;
};

// The access point's state as the caller polls it: the Vista query on Vista
// and later (the connection as the WLAN service reports it), the 2000/XP
// query before.
Polled showStatus(Library &lib, LONG os, const Request &request) {
    Polled found;
    ApWLANStatus s;
    std::memset(&s, 0, sizeof s);
    LONG polled = lib.fn<LONG(ApWLANStatus *)>("KOVA_QueryApWLANStatus")(&s);
    bool vista = os > kLastOsCodeOf2000XpOids;
    std::printf("KOVA_QueryApWLANStatus %ld (%s query)\n", static_cast<long>(polled), vista ? "Vista" : "2000/XP");
    if (polled != 1) return found;
    found.answered = true;
    char ssid[33] = {};
    std::memcpy(ssid, s.Ssid.Ssid, s.Ssid.SsidLength < 32 ? s.Ssid.SsidLength : 32);
    found.ssid = ssid;
    std::printf("  SSID                 \"%s\", BSSID %02X-%02X-%02X-%02X-%02X-%02X, media %s\n", ssid, s.Bssid[0],
                s.Bssid[1], s.Bssid[2], s.Bssid[3], s.Bssid[4], s.Bssid[5],
                s.MediaStateValid != 1 ? "unknown" : s.MediaState == 0 ? "connected" : "not connected");
    DWORD kHz = s.Configuration.DSConfig;
    found.channel = lib.fn<LONG(DWORD)>("KOVA_FrequencyToChannel")(kHz);
    std::printf("  channel              %ld (%lu kHz)\n", static_cast<long>(found.channel),
                static_cast<unsigned long>(kHz));
    found.authentication = s.AuthenticationMode;
    found.encryption = s.EncryptionStatus;
    std::printf("  security             %s, %s\n", authenticationName(s.AuthenticationMode),
                encryptionName(s.EncryptionStatus));
    if (vista) {
        // Windows sees the access point as the open ad hoc network of the
        // profile the library handed it, whatever the driver was told.
        const char *sent = securityName(request);
        std::printf("  (the Vista query shows the connection that the WLAN service formed from the access point's\n"
                    "   open ad hoc profile, not the driver's settings%s%s)\n",
                    std::strcmp(sent, "open") == 0 ? "" : "; the driver was set to ",
                    std::strcmp(sent, "open") == 0 ? "" : sent);
    }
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
    return found;
}

// Applies the configuration, starts the DHCP server and polls the status.
// Returns why the access point is not up, or an empty text when it is.
std::string bringUp(Library &lib, sim::Machine &machine, const AdapterRecord &chosen, pApConfigData &config,
                    const Request &request, LONG os) {
    config.lFreq = lib.fn<LONG(DWORD)>("KOVA_ChannelToFrequency")(static_cast<DWORD>(request.channel));
    sim::Adapter *adapter = machine.adapterByPath(chosen.szDevicePath);
    sim::driver::ReplacementDriver *driver = adapter && adapter->driver ? &sim::driver::driverOf(*adapter) : nullptr;
    if (driver) driver->clearRequests();
    ApOidRecords records;
    std::memset(&records, 0, sizeof records);
    lib.fn<void(pApConfigData *, ApOidRecords *)>("KOVA_SetConfigData")(&config, &records);
    std::printf("KOVA_SetConfigData     SSID \"%s\", channel %d (%ld kHz), security %s; the driver was sent:\n",
                request.ssid.c_str(), request.channel, static_cast<long>(config.lFreq), securityName(request));
    size_t refused = driver ? showDriverChanges(*driver, os) : 0;

    LONG dhcp = lib.fn<LONG()>("KOVA_EnableDhcpServer")();
    std::printf("KOVA_EnableDhcpServer  %ld%s\n", static_cast<long>(dhcp),
                dhcp == 1 ? "" : " (no DHCP server: stations need static addresses)");
    NetInfo net = {};
    if (dhcp == 1 && lib.fn<LONG(const AdapterRecord *, NetInfo *)>("KOVA_GetNetConfig")(&chosen, &net) == 1)
        std::printf("network                %s, address %s, mask %s\n", net.bDHCPEnable ? "DHCP" : "static",
                    ip(net.IpAddrs).c_str(), ip(net.SubnetMask).c_str());

    bool formed = true;
    if (os > kLastOsCodeOf2000XpOids) {
        // On Vista and later Windows sees the access point as an open ad hoc
        // network of its SSID; the WLAN service forms it a moment after the
        // library's request, on its own thread.
        lib.fn<void(LPCSTR, LONG)>("KOVA_SetVistaWindowsProfile")(request.ssid.c_str(),
                                                                  static_cast<LONG>(request.ssid.size()));
        formed = false;
        if (machine.wlan && adapter) {
            machine.wlan->waitForNotifications();
            std::lock_guard<std::recursive_mutex> lock(machine.mutex);
            const sim::WlanInterface *wi = machine.wlan->interfaceOf(*adapter);
            formed = wi && wi->state == wlan_interface_state_ad_hoc_network_formed;
        }
        std::printf("KOVA_SetVistaWindowsProfile  ad hoc network %s\n", formed ? "formed" : "not formed");
    }
    Polled polled = showStatus(lib, os, request);
    if (!formed) return "the WLAN service formed no ad hoc network";
    if (!polled.answered) return "the status query failed";
    if (polled.ssid != request.ssid) return "the status shows SSID \"" + polled.ssid + "\"";
    if (polled.channel != request.channel) return "the status shows channel " + std::to_string(polled.channel);
    // The 2000/XP query reads the security from the driver (the Vista query
    // shows the open ad hoc connection instead).
    if (os <= kLastOsCodeOf2000XpOids) {
        bool wep = request.security.rfind("wep:", 0) == 0, wpa2 = request.security.rfind("wpa2:", 0) == 0;
        DWORD authentication = wpa2 ? 7 : 0, encryption = wpa2 ? 6 : wep ? 0 : 1;
        if (polled.authentication != authentication || polled.encryption != encryption)
            return std::string("the status shows security ") + authenticationName(polled.authentication) + ", " +
                   encryptionName(polled.encryption);
    }
    if (refused > 0) return "the driver refused " + std::to_string(refused) + " of the requests";
    return "";
}

// Walks the caller's road up to a selected adapter; returns why it stopped
// short, or an empty text with the adapter chosen.
std::string selectAdapter(Library &lib, LONG os, AdapterRecord &chosen) {
    LONG initial = lib.fn<LONG(LPCSTR, HWND)>("KOVA_Initial")(KORVANE_CALLER_TAG, nullptr);
    std::printf("KOVA_Initial           %ld%s\n", static_cast<long>(initial),
                initial == -107 ? " (no Tirsel.dll beside the program: no DHCP server)" : "");
    if (initial != 1 && initial != -107) return "KOVA_Initial refused the caller";

    const LONG capacity = 4;
    std::vector<BYTE> room(4 + capacity * sizeof(AdapterRecord), 0);
    auto *list = reinterpret_cast<AdapterList *>(room.data());
    LONG found = lib.fn<LONG(AdapterList *, LONG)>("KOVA_GetAvailableAdapters")(list, capacity);
    std::printf("adapters               %ld found (result %ld)\n", static_cast<long>(list->nCount),
                static_cast<long>(found));
    LONG shown = list->nCount < capacity ? list->nCount : capacity;
    for (LONG i = 0; i < shown; ++i) {
        const AdapterRecord &r = list->records[i];
        std::printf("  [%ld] %s\n       pattern %s, model %ld, driver key %s\n       device %s\n", static_cast<long>(i),
                    r.szName, r.szHardwareIdPattern, static_cast<long>(r.nModelIndex), r.szDriverInstance,
                    r.szDevicePath);
    }
    if (shown <= 0)
        return "no adapter of the maker is present (an adapter needs its chip family in the HWID.ini beside the "
               "program)";
    chosen = list->records[0];
    LONG selected = lib.fn<LONG(const AdapterRecord *, LONG, LONG)>("KOVA_AdapterSelect")(&chosen, 0, 0);
    std::printf("KOVA_AdapterSelect     %ld\n", static_cast<long>(selected));
    if (selected == -2 && os > kLastOsCodeOf2000XpOids)
        return "KOVA_AdapterSelect -2: binding to Native Wi-Fi failed (does the machine run the WLAN service? A "
               "machine file has it only with WlanService=1 under [Components])";
    if (selected != 1) return "KOVA_AdapterSelect " + std::to_string(selected);
    return "";
}

void reportOnAdapter(Library &lib, const AdapterRecord &chosen) {
    BYTE mac[6] = {};
    if (lib.fn<LONG(LPBYTE)>("KOVA_GetMacAddrs")(mac) == 1)
        std::printf("MAC address            %02X-%02X-%02X-%02X-%02X-%02X\n", mac[0], mac[1], mac[2], mac[3], mac[4],
                    mac[5]);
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
                    net.bDHCPEnable ? "DHCP" : "static", ip(net.IpAddrs).c_str(), ip(net.SubnetMask).c_str(),
                    ip(net.DefaultGateway).c_str(), ip(net.DhcpServer).c_str());
    else
        std::printf("network                not available (%ld)\n", static_cast<long>(got));
}

}  // namespace

int main(int argc, char **argv) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg != "--ssid" && arg != "--channel" && arg != "--security") {
            std::fprintf(stderr, "kovademo: unknown option '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kovademo: %s needs a value\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        std::string value = argv[++i];
        if (arg == "--ssid") {
            request.ssid = value;
        } else if (arg == "--security") {
            request.security = value;
        } else if (!parseChannel(value, request.channel)) {
            std::fprintf(stderr, "kovademo: --channel needs a number, not '%s'\n", value.c_str());
            usage(stderr);
            return 2;
        }
    }
    pApConfigData config;
    std::string why;
    if (!buildConfig(request, config, why)) {
        std::fprintf(stderr, "kovademo: %s; nothing was configured\n", why.c_str());
        return 2;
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

    AdapterRecord chosen;
    std::memset(&chosen, 0, sizeof chosen);
    std::string stopped = selectAdapter(lib, os, chosen);
    if (stopped.empty()) {
        reportOnAdapter(lib, chosen);
        stopped = bringUp(lib, *machine, chosen, config, request, os);
    }
    lib.fn<void()>("KOVA_DeInitial")();
    dlclose(lib.handle);
    if (!stopped.empty()) {
        std::printf("kovademo: the access point was not brought up: %s\n", stopped.c_str());
        return 1;
    }
    std::printf("access point up: SSID \"%s\", channel %d, security %s\n", request.ssid.c_str(), request.channel,
                securityName(request));
    return 0;
}
