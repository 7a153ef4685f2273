// The adapter list of GetAdaptersInfo names each adapter twice: AdapterName
// is its NetCfgInstanceId, Description its driver's description, on XP
// sometimes with a suffix such as " - Packet Scheduler Miniport". Two cards
// of one model have the same description, so the identifier decides and the
// description is only the fall-back for a system that names adapters
// otherwise.
#include "platform/net_config.h"

#include <iphlpapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/debug_log.h"
#include "platform/registry_utils.h"

const char kTcpipInterfacesKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

namespace {

constexpr DWORD kValueBufferSize = 64;

// One text value, terminated; false when it cannot be read (also when it
// is longer than the buffer).
bool ReadText(LPCSTR keyPath, LPCSTR valueName, char (&text)[kValueBufferSize]) {
    return QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, valueName, text, kValueBufferSize) == REGUTIL_OK;
}

void ReadAddress(LPCSTR keyPath, LPCSTR valueName, BYTE field[4]) {
    char text[kValueBufferSize];
    if (ReadText(keyPath, valueName, text)) StrToIPData(text, field);
}

// "first,second": the part before the first comma is the first server, at
// most 63 characters after it the second.
void ReadNameServers(LPCSTR keyPath, LPCSTR valueName, NetInfo *info) {
    char text[kValueBufferSize];
    if (!ReadText(keyPath, valueName, text)) return;
    char *comma = std::strchr(text, ',');
    if (!comma) {
        StrToIPData(text, info->PrimaryServer);
        return;
    }
    *comma = '\0';
    StrToIPData(text, info->PrimaryServer);
    StrToIPData(comma + 1, info->SecondaryServer);
}

bool StartsWithNoCase(LPCSTR text, LPCSTR prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text) return false;
        char a = *text, b = *prefix;
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

bool SameNoCase(LPCSTR a, LPCSTR b) { return StartsWithNoCase(a, b) && std::strlen(a) == std::strlen(b); }

const IP_ADAPTER_INFO *FindEntry(const IP_ADAPTER_INFO *list, LPCSTR adapterName, LPCSTR netCfgInstanceId) {
    if (netCfgInstanceId && *netCfgInstanceId)
        for (const IP_ADAPTER_INFO *e = list; e; e = e->Next)
            if (SameNoCase(e->AdapterName, netCfgInstanceId)) return e;
    if (adapterName)
        for (const IP_ADAPTER_INFO *e = list; e; e = e->Next)
            if (StartsWithNoCase(e->Description, adapterName)) return e;
    return nullptr;
}

}  // namespace

LONG ReadNetConfigFromReg(LPCSTR netCfgInstanceId, NetInfo *info) {
    if (!info || !netCfgInstanceId) return 0;
    char keyPath[MAX_PATH];
    std::snprintf(keyPath, sizeof(keyPath), "%s\\%s", kTcpipInterfacesKey, netCfgInstanceId);

    DWORD enableDhcp = 0, type = 0, length = sizeof(enableDhcp);
    if (QuGetRegValue(HKEY_LOCAL_MACHINE, keyPath, "EnableDHCP", &type, reinterpret_cast<LPBYTE>(&enableDhcp),
                      &length) != REGUTIL_OK || length != sizeof(enableDhcp))
        enableDhcp = 0;

    if (enableDhcp) {
        ReadAddress(keyPath, "DhcpIPAddress", info->IpAddrs);
        ReadAddress(keyPath, "DhcpSubnetMask", info->SubnetMask);
        ReadAddress(keyPath, "DhcpDefaultGateway", info->DefaultGateway);
        ReadNameServers(keyPath, "DhcpNameServer", info);
        ReadAddress(keyPath, "DhcpServer", info->DhcpServer);
    } else {
        ReadAddress(keyPath, "IPAddress", info->IpAddrs);
        ReadAddress(keyPath, "SubnetMask", info->SubnetMask);
        ReadAddress(keyPath, "DefaultGateway", info->DefaultGateway);
        ReadNameServers(keyPath, "NameServer", info);
    }
    return 0;
}

LONG GetNetConfig(LPCSTR adapterName, LPCSTR netCfgInstanceId, NetInfo *info) {
    if (!info) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] GetNetConfig: no NetInfo\n");
        return NETCFG_NO_LIST;
    }
    std::memset(info, 0, sizeof(*info));
    // The system's entry replaces every field the registry fills, so the
    // registry is read only when the system does not list the adapter.
    ULONG size = 0;
    DWORD error = GetAdaptersInfo(nullptr, &size);
    if (error != ERROR_BUFFER_OVERFLOW || size == 0) {
        ReadNetConfigFromReg(netCfgInstanceId, info);
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] GetNetConfig: GetAdaptersInfo size query failed (%u)\n",
                        static_cast<unsigned>(error));
        return NETCFG_NO_LIST;
    }
    // IP_ADAPTER_INFO holds pointers: the buffer must be aligned for them.
    std::vector<IP_ADAPTER_INFO> buffer((size + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO));
    error = GetAdaptersInfo(buffer.data(), &size);
    if (error != ERROR_SUCCESS) {
        ReadNetConfigFromReg(netCfgInstanceId, info);
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] GetNetConfig: GetAdaptersInfo failed (%u)\n",
                        static_cast<unsigned>(error));
        return NETCFG_NO_LIST;
    }

    const IP_ADAPTER_INFO *entry = FindEntry(buffer.data(), adapterName, netCfgInstanceId);
    if (!entry) {
        ReadNetConfigFromReg(netCfgInstanceId, info);
        return NETCFG_NOT_LISTED;
    }
    StrToIPData(entry->IpAddressList.IpAddress.String, info->IpAddrs);
    StrToIPData(entry->IpAddressList.IpMask.String, info->SubnetMask);
    StrToIPData(entry->GatewayList.IpAddress.String, info->DefaultGateway);
    StrToIPData(entry->DhcpServer.IpAddress.String, info->DhcpServer);
    StrToIPData(entry->PrimaryWinsServer.IpAddress.String, info->PrimaryServer);
    StrToIPData(entry->SecondaryWinsServer.IpAddress.String, info->SecondaryServer);
    info->bDHCPEnable = entry->DhcpEnabled ? 1 : 0;
    return NETCFG_FOUND;
}

LONG StrToIPData(LPCSTR text, BYTE out[4]) {
    if (!out) return -1;
    std::memset(out, 0, 4);
    if (!text || !*text) return -1;
    int dots = 0;
    for (LPCSTR p = text; *p; ++p) dots += *p == '.';
    if (dots != 3) return -1;
    int n[4];
    if (std::sscanf(text, "%3d.%3d.%3d.%3d", &n[0], &n[1], &n[2], &n[3]) != 4) return -1;
    for (int v : n)
        if (v < 0 || v > 255) return -1;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(n[i]);
    return 1;
}

LONG IPDataToStr(const BYTE address[4], LPSTR out) {
    if (!address || !out) return 0;
    int n = std::snprintf(out, kIPTextSize, "%d.%d.%d.%d", int(address[0]), int(address[1]), int(address[2]),
                          int(address[3]));
    return n < 0 ? 0 : n;
}
