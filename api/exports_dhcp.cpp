// The access point's DHCP server, run by the companion library Tirsel.dll
// (loaded by KOVA_Initial into gVar.m_hTirsel).
//
// An enable first asks whether connection sharing has a connection to
// serve (the value Lan of the companion library's key): then the plain
// Tirsel_EnableDhcpServer is enough. Otherwise Tirsel_EnableDhcpServerEx
// gets the adapter's NetCfgInstanceId; when it answers that the adapter
// lacks the address it serves from, the adapter gets that address from
// Tirsel.ini through the registry service, the enable waits up to 90
// seconds for it to appear and asks again. The adapter is recorded in its
// driver key (DHCPNetCfgInstanceID) as soon as its address is changed, so
// that a disable, even in a later run, can put it back on DHCP.
//
// A disable may come from another thread while an enable waits. The enable
// counter gVar.nEnableDhcpServer says whether an enable is under way; a
// disable resets it to 0 and counts itself in g_nDisables, and a waiting
// enable makes its second request only when it can still lower its own
// raise of the counter and no disable came since it started. So a disable
// during the wait always wins.
#include "api/exports_dhcp.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "api/guards.h"
#include "api/gvar.h"
#include "platform/adapter_discovery.h"
#include "platform/debug_log.h"
#include "platform/registry_client.h"
#include "platform/registry_utils.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "softap/softap.h"

namespace {

const char kTirselKey[] = "SOFTWARE\\Tirsel";
const char kTirselKeyAmd64[] = "SOFTWARE\\Wow6432Node\\Tirsel";
const char kLanValue[] = "Lan";
constexpr DWORD kLanSize = 256;

const char kInstanceIdValue[] = "DHCPNetCfgInstanceID";
constexpr DWORD kInstanceIdSize = 128;

const char kConnectionKeyFormat[] =
    "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\%s\\Connection";
constexpr DWORD kConnectionNameSize = 512;

const char kTirselIniName[] = "Tirsel.ini";
const char kTirselIniSection[] = "Settings";
constexpr DWORD kIniTextSize = 256;
const char kServerMask[] = "255.255.255.0";

// One poll a second for at most this many seconds.
constexpr LONG kAddressPolls = 90;
constexpr DWORD kPollIntervalMs = 1000;

constexpr int kGuidLength = 38;

// Every disable counts itself here: a waiting enable compares.
std::atomic<LONG> g_nDisables{0};

// One enable's raise of the counter.
class EnableClaim {
public:
    // The raise comes first: a disable that resets the counter after it is
    // then seen either in the counter or in the disable count.
    EnableClaim() : m_nPrevious(gVar.nEnableDhcpServer.fetch_add(1)), m_nDisables(g_nDisables.load()) {}
    // No other enable was under way.
    bool Holds() const { return m_nPrevious == 0; }
    LONG Previous() const { return m_nPrevious; }
    // A disable came in since the raise.
    bool Cancelled() const { return g_nDisables.load() != m_nDisables || gVar.nEnableDhcpServer.load() <= 0; }
    // Takes the raise back unless a disable has reset the counter since;
    // true when it was taken back.
    bool Lower() const {
        LONG value = gVar.nEnableDhcpServer.load();
        while (value > 0 && g_nDisables.load() == m_nDisables)
            if (gVar.nEnableDhcpServer.compare_exchange_weak(value, value - 1)) return true;
        return false;
    }

private:
    LONG m_nPrevious;
    LONG m_nDisables;
};

LONG Counter() { return gVar.nEnableDhcpServer.load(); }

template <class F>
F TirselExport(LPCSTR name) {
    if (!gVar.m_hTirsel) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(gVar.m_hTirsel, name)));
}

int HandleForLog(HMODULE module) { return static_cast<int>(reinterpret_cast<INT_PTR>(module)); }

// The selected adapter's driver key under HKEY_LOCAL_MACHINE.
void DriverKeyPath(LPSTR out, DWORD outSize) { BuildDriverKeyPath(gVar.selectedAdapter, out, outSize); }

LONG ReadLanConnection(LPCSTR keyPath, LPSTR out) {
    return QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, kLanValue, out, kLanSize);
}

// A record's text field as a terminated text.
template <size_t N>
void CopyField(char (&to)[N + 1], const CHAR (&from)[N]) {
    std::memcpy(to, from, N);
    to[N] = '\0';
}

// The address Tirsel.ini gives for the missing server address; a text that
// is no address gives way to the built-in one.
void ReadServerAddress(LONG missing, LPSTR text, BYTE address[4]) {
    const bool first = missing == TIRSEL_DHCP_IP1_NOT_FOUND;
    LPCSTR key = first ? "DHCPServerIP1" : "DHCPServerIP2";
    LPCSTR builtIn = first ? "192.168.123.1" : "172.16.0.1";
    char path[MAX_PATH];
    BuildHostProgramFilePath(kTirselIniName, path, sizeof(path));  // empty: the built-in address
    GetPrivateProfileStringA(kTirselIniSection, key, builtIn, text, kIniTextSize, path);
    if (StrToIPData(text, address) == 1) return;
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] Tirsel.ini %s = %s is no IPv4 address; using %s\n", key, text,
                    builtIn);
    lstrcpynA(text, builtIn, kIniTextSize);
    StrToIPData(text, address);
}

LONG RestoreDhcp(LPCSTR netCfgInstanceId) {
    NetInfo info;
    std::memset(&info, 0, sizeof(info));
    info.bDHCPEnable = 1;
    return SetNetConfigSrv(netCfgInstanceId, &info);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool IsBracedGuid(LPCSTR text) {
    if (!text || lstrlenA(text) != kGuidLength) return false;
    if (text[0] != '{' || text[kGuidLength - 1] != '}') return false;
    for (int i = 1; i < kGuidLength - 1; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
    }
    return true;
}

LONG WriteDHCPNetCfgInstanceIDToReg(LPCSTR text) {
    char keyPath[kClassKeyRootSize + sizeof(gVar.selectedAdapter.szDriverInstance)];
    DriverKeyPath(keyPath, sizeof(keyPath));
    LONG rc = SetRegValue(HKEY_LOCAL_MACHINE, keyPath, kInstanceIdValue, reinterpret_cast<const BYTE *>(text), REG_SZ,
                          static_cast<DWORD>(lstrlenA(text)));
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <--- WriteDHCPNetCfgInstanceIDToReg (%s) = %d\n", text,
                    static_cast<int>(rc));
    return rc == REGUTIL_OK ? 1 : 0;
}

LONG SetNetConfigSrv(LPCSTR netCfgInstanceId, const NetInfo *info) {
    if (!info || !gVar.pRegistryClient) return 0;
    // The identifier becomes part of a key path.
    if (!IsBracedGuid(netCfgInstanceId)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] SetNetConfigSrv: %s is no adapter identifier\n",
                        netCfgInstanceId ? netCfgInstanceId : "");
        return 0;
    }
    char keyPath[sizeof(kConnectionKeyFormat) + kGuidLength];
    std::snprintf(keyPath, sizeof(keyPath), kConnectionKeyFormat, netCfgInstanceId);
    char connection[kConnectionNameSize];
    if (QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, "Name", connection, sizeof(connection)) != REGUTIL_OK ||
        !connection[0]) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] SetNetConfigSrv: no connection name for %s\n", netCfgInstanceId);
        return 0;
    }
    if (!gVar.pRegistryClient->IsServiceReady()) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] SetNetConfigSrv: the registry service is not ready\n");
        return 0;
    }
    char address[kIPTextSize], mask[kIPTextSize], gateway[kIPTextSize];
    IPDataToStr(info->IpAddrs, address);
    IPDataToStr(info->SubnetMask, mask);
    IPDataToStr(info->DefaultGateway, gateway);
    return gVar.pRegistryClient->SendSetNetConfig(connection, address, mask, gateway, info->bDHCPEnable ? "1" : "0")
               ? 1
               : 0;
}

LONG CheckIsEenableICSFromReg() {
    char lan[kLanSize];
    LONG rc = ReadLanConnection(IsPlatformAmd64() ? kTirselKeyAmd64 : kTirselKey, lan);
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CheckIsEenableICSFromReg return %d\n", static_cast<int>(rc));
    return rc == REGUTIL_OK ? 1 : 0;
}

namespace {

// The second half of an enable, after the companion library found the
// server address missing: give the adapter the address, wait for it, ask
// again.
LONG EnableWithStaticAddress(const EnableClaim &claim, PFN_Tirsel_EnableDhcpServerEx enableEx, LONG missing, LPCSTR id,
                             LPCSTR name) {
    char text[kIniTextSize] = {};
    NetInfo wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    ReadServerAddress(missing, text, wanted.IpAddrs);
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s = fnTirsel_EnableDhcpServerEx 1st <--- get DHCPServerIP = %s\n",
                    missing == TIRSEL_DHCP_IP1_NOT_FOUND ? "ICS_ERROR_DHCP_IP1_NOT_FOUND" : "ICS_ERROR_DHCP_IP2_NOT_FOUND",
                    text);
    wanted.bDHCPEnable = 0;
    StrToIPData(kServerMask, wanted.SubnetMask);
    // The record comes before the address: an adapter whose address is
    // changed is always one that a disable can put back on DHCP. Without
    // the record nothing is changed.
    if (!WriteDHCPNetCfgInstanceIDToReg(id)) {
        claim.Lower();
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] EnableDhcpServerEx: %s not recorded, the adapter's address is left as it is\n", id);
        return DHCP_FAILED;
    }
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <--- WriteDHCPNetCfgInstanceIDToReg(%s)\n", id);
    LONG rc = SetNetConfigSrv(id, &wanted);
    const BYTE *ip = wanted.IpAddrs;
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <--- %d = SetNetConfigSrv(%s, NetInfo.IpAddrs = %d.%d.%d.%d)!! \n",
                    static_cast<int>(rc), id, ip[0], ip[1], ip[2], ip[3]);

    NetInfo current;
    std::memset(&current, 0, sizeof(current));
    LONG found = 0;
    LONG pollsLeft = kAddressPolls;
    do {
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] ---> %d sec :: check NetConfig(%s, %s) \n",
                        static_cast<int>(pollsLeft), name, id);
        found = GetNetConfig(name, id, &current);
        Sleep(kPollIntervalMs);
        --pollsLeft;
    } while (pollsLeft > 0 && found == NETCFG_FOUND && std::memcmp(current.IpAddrs, wanted.IpAddrs, 4) != 0 &&
             !claim.Cancelled());
    const BYTE *got = current.IpAddrs;
    DebugPrintLevel(DEBUG_LEVEL_TRACE,
                    "[Korvane] <--- check NetConfig in nTimeOut = %d sec ; GetNetConfig = %d; gVar.nEnableDhcpServer "
                    "=%d; GetNetInfo.IpAddrs = %d.%d.%d.%d\n",
                    static_cast<int>(pollsLeft), static_cast<int>(found), static_cast<int>(Counter()), got[0], got[1],
                    got[2], got[3]);

    if (!claim.Cancelled() && claim.Lower()) {
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] gVar.nEnableDhcpServer = %d ---> fnTirsel_EnableDhcpServerEx\n",
                        static_cast<int>(Counter()));
        LONG second = enableEx(id);
        if (second == TIRSEL_OK) {
            DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <--- Success!! = fnTirsel_EnableDhcpServerEx 2nd\n");
            // Written before the address was changed; a failed rewrite
            // leaves that record in place.
            WriteDHCPNetCfgInstanceIDToReg(id);
            DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <--- WriteDHCPNetCfgInstanceIDToReg(%s)\n", id);
            return DHCP_OK;
        }
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] <---%d = fnTirsel_EnableDhcpServerEx 2nd\n",
                        static_cast<int>(second));
        rc = RestoreDhcp(id);
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <---%d = SetNetConfigSrv(%s, GetNetInfo.bDHCPEnable = %d)\n",
                        static_cast<int>(rc), id, 1);
        return DHCP_FAILED;
    }

    DebugPrintLevel(DEBUG_LEVEL_ERROR,
                    "[Korvane] <--- gVar.nEnableDhcpServer = %d; Don't call fnTirsel_EnableDhcpServerEx 2nd\n",
                    static_cast<int>(Counter()));
    if (found == NETCFG_FOUND) {
        rc = RestoreDhcp(id);
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <---%d = SetNetConfigSrv(%s, GetNetInfo.bDHCPEnable = %d)\n",
                        static_cast<int>(rc), id, 1);
    } else {
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] GetNetConfig = %d\n", static_cast<int>(found));
    }
    return DHCP_FAILED;
}

// Starts the server for the adapter of the operating mode (2 and 3: the
// virtual Wi-Fi miniport; else the selected adapter), under the enable's
// claim of the counter.
LONG EnableDhcpServerEx(const EnableClaim &claim, LONG opMode) {
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] EnableDhcpServerEx(opmode = %d) ---> \n", static_cast<int>(opMode));
    auto enableEx = TirselExport<PFN_Tirsel_EnableDhcpServerEx>("Tirsel_EnableDhcpServerEx");
    if (!enableEx) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] EnableDhcpServerEx: Tirsel.dll lacks Tirsel_EnableDhcpServerEx\n");
        return DHCP_NO_EXPORT;
    }

    AdapterRecord virtualPort;
    const AdapterRecord *chosen = &gVar.selectedAdapter;
    if (opMode == 2 || opMode == 3) {
        std::memset(&virtualPort, 0, sizeof(virtualPort));
        LONG status = GetVMPortStatus(&virtualPort);
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] EnableDhcpServerEx %d= GetVMPortStatus\n",
                        static_cast<int>(status));
        if (status != 1) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] EnableDhcpServerEx %s!!\n",
                            status == 0 ? "TELM_ERROR_WFD_VM_DISALED" : "TELM_ERROR_WFD_VM_UNINSTALLED");
            return status == 0 ? DHCP_VM_DISABLED : DHCP_VM_UNINSTALLED;
        }
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] EnableDhcpServerEx VM_ENABLED!!\n");
        chosen = &virtualPort;
    }
    char id[sizeof(chosen->szNetCfgInstanceId) + 1];
    char name[sizeof(chosen->szName) + 1];
    CopyField(id, chosen->szNetCfgInstanceId);
    CopyField(name, chosen->szName);

    LONG first = enableEx(id);
    DebugPrintLevel(DEBUG_LEVEL_TRACE,
                    "[Korvane] EnableDhcpServerEx(FALSE) ---> %d= fnTirsel_EnableDhcpServerEx(%s) \n",
                    static_cast<int>(first), id);
    if (first == TIRSEL_OK) {
        claim.Lower();
        DebugPrintLevel(DEBUG_LEVEL_TRACE,
                        "[Korvane] <--- Success!! = fnTirsel_EnableDhcpServerEx 1st; gVar.nEnableDhcpServer = %d \n",
                        static_cast<int>(Counter()));
        if (WriteDHCPNetCfgInstanceIDToReg(id)) return DHCP_OK;
        // A server that no record names is stopped again.
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] EnableDhcpServerEx: %s not recorded, the server is stopped\n",
                        id);
        if (auto disable = TirselExport<PFN_Tirsel_DisableDhcpServer>("Tirsel_DisableDhcpServer")) disable();
        return DHCP_FAILED;
    }
    if (first == TIRSEL_DHCP_IP1_NOT_FOUND || first == TIRSEL_DHCP_IP2_NOT_FOUND)
        return EnableWithStaticAddress(claim, enableEx, first, id, name);

    claim.Lower();
    DebugPrintLevel(DEBUG_LEVEL_TRACE,
                    "[Korvane] <---%d = fnTirsel_EnableDhcpServerEx 1st ; gVar.nEnableDhcpServer = %d\n",
                    static_cast<int>(first), static_cast<int>(Counter()));
    return DHCP_FAILED;
}

}  // namespace

LONG DisableDhcpServer() {
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] ---> DisableDhcpServer()  \n");
    char keyPath[kClassKeyRootSize + sizeof(gVar.selectedAdapter.szDriverInstance)];
    DriverKeyPath(keyPath, sizeof(keyPath));
    char recorded[kInstanceIdSize];
    LONG rc = QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, kInstanceIdValue, recorded, sizeof(recorded));

    LONG result;
    if (rc == REGUTIL_OK && IsBracedGuid(recorded)) {
        DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] DisableDhcpServer ---> SetNetConfigSrv(%s)\n", recorded);
        if (RestoreDhcp(recorded) != 1) {
            // The adapter may still carry the static address: keep the
            // record so that the next disable restores it.
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] DisableDhcpServer: %s not restored, record kept\n", recorded);
            result = DHCP_FAILED;
        } else if (WriteDHCPNetCfgInstanceIDToReg("") != 1) {
            // Restored, but a record left behind would make a later disable
            // restore the adapter again: the caller is to disable once more.
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] DisableDhcpServer: %s restored, record not cleared\n", recorded);
            result = DHCP_FAILED;
        } else {
            result = DHCP_OK;
        }
    } else {
        if (rc == REGUTIL_OK && recorded[0])
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] DisableDhcpServer: recorded %s is no adapter identifier\n",
                            recorded);
        DebugPrintLevel(DEBUG_LEVEL_WARNING,
                        "[Korvane] DisableDhcpServer <---  %d = QuGetRegValue(DHCPserverNetCfgInstanceId = %s) \n",
                        static_cast<int>(rc), recorded);
        result = DHCP_NOT_RECORDED;
    }

    DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] DisableDhcpServer:: set gVar.nEnableDhcpServer = 0 \n");
    g_nDisables.fetch_add(1);
    gVar.nEnableDhcpServer.store(0);

    if (!gVar.m_hTirsel) return DHCP_FAILED;
    auto disable = TirselExport<PFN_Tirsel_DisableDhcpServer>("Tirsel_DisableDhcpServer");
    if (!disable) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] DisableDhcpServer: Tirsel.dll lacks Tirsel_DisableDhcpServer\n");
        return DHCP_NO_EXPORT;
    }
    DebugPrintLevel(DEBUG_LEVEL_TRACE,
                    "[Korvane] DisableDhcpServer ---> fnTirsel_DisableDhcpServer --> gVar.nEnableDHCPserver = 0\n");
    disable();
    return result;
}

KOVA_EXPORT LONG KOVA_EnableDhcpServer() {
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] --> KOVA_EnableDhcpServer\n");
    // The operating mode comes from the access-point object.
    if (guard::Check(true, false) != guard::Outcome::Pass || !gVar.m_hTirsel) return 0;

    EnableClaim claim;
    LONG sharing = CheckIsEenableICSFromReg();
    if (!claim.Holds() || !gVar.m_hTirsel) {
        claim.Lower();
        DebugPrintLevel(DEBUG_LEVEL_TRACE,
                        "[Korvane] KOVA_EnableDhcpServer(%d) gVar.m_hTirsel = %d; gVar.nEnableDhcpServer = %d",
                        static_cast<int>(sharing), HandleForLog(gVar.m_hTirsel), static_cast<int>(Counter()));
        return 0;
    }

    if (sharing) {
        auto enable = TirselExport<PFN_Tirsel_EnableDhcpServer>("Tirsel_EnableDhcpServer");
        if (!enable) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR,
                            "[Korvane] KOVA_EnableDhcpServer: Tirsel.dll lacks Tirsel_EnableDhcpServer\n");
            return 0;
        }
        LONG rc = enable();
        claim.Lower();
        if (rc == TIRSEL_OK) {
            DebugPrintLevel(DEBUG_LEVEL_TRACE,
                            "[Korvane] KOVA_EnableDhcpServer(%d) <--- fnTirsel_EnableDhcpServer Success!! "
                            "gVar.nEnableDhcpServer = %d\n",
                            static_cast<int>(sharing), static_cast<int>(Counter()));
            return 1;
        }
        DebugPrintLevel(DEBUG_LEVEL_TRACE,
                        "[Korvane] KOVA_EnableDhcpServer(%d) <--- %d = fnTirsel_EnableDhcpServer ; "
                        "gVar.nEnableDhcpServer = %d\n",
                        static_cast<int>(sharing), static_cast<int>(rc), static_cast<int>(Counter()));
        return 0;
    }

    return EnableDhcpServerEx(claim, gVar.pSoftAP->QueryOPMode()) == DHCP_OK ? 1 : 0;
}

KOVA_EXPORT LONG KOVA_DisableDhcpServer() {
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] --> KOVA_DisableDhcpServer\n");
    if (guard::Check(false, false) != guard::Outcome::Pass || !gVar.m_hTirsel) return 0;
    LONG result = DisableDhcpServer();
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <-- KOVA_DisableDhcpServer, lResult = %d\n",
                    static_cast<int>(result));
    return result == DHCP_OK ? 1 : 0;
}

KOVA_EXPORT LONG KOVA_QuGetRegValue(LPSTR out) {
    return guard::Unguarded(guard::Given("KOVA_QuGetRegValue", out), 0,
                            [&] { return ReadLanConnection(kTirselKey, out) == REGUTIL_OK ? 1 : 0; });
}

LONG KOVA_GetLanDeviceDescription(LPSTR out, DWORD outSize) {
    if (!gVar.bReady) return 0;
    char lan[kLanSize];
    if (ReadLanConnection(kTirselKey, lan) != REGUTIL_OK) return 0;
    return GetDevDescFromNetName(lan, out, outSize);
}
