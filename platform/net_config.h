// An adapter's IPv4 configuration: first from its TCP/IP interface key in
// the registry, then from the system's adapter list, into the 32-byte
// NetInfo that the exported interface hands out; and the two conversions
// between dotted text and four address bytes that the whole library uses.
#pragma once
#include <windows.h>

#include <cstddef>

// Addresses are four bytes in the order of the dotted text.
struct NetInfo {
    LONG bDHCPEnable;          // non-zero when the adapter uses DHCP
    BYTE IpAddrs[4];
    BYTE SubnetMask[4];
    BYTE DefaultGateway[4];
    BYTE DhcpServer[4];
    BYTE PrimaryServer[4];     // the first name server; the primary WINS server once the system lists the adapter
    BYTE SecondaryServer[4];   // the second name server; likewise the secondary WINS server
    BYTE reserved[4];          // zero
};
static_assert(sizeof(NetInfo) == 32);
static_assert(offsetof(NetInfo, IpAddrs) == 4);
static_assert(offsetof(NetInfo, SubnetMask) == 8);
static_assert(offsetof(NetInfo, DefaultGateway) == 12);
static_assert(offsetof(NetInfo, DhcpServer) == 16);
static_assert(offsetof(NetInfo, PrimaryServer) == 20);
static_assert(offsetof(NetInfo, SecondaryServer) == 24);

enum NetConfigResult : LONG {
    NETCFG_FOUND = 1,
    NETCFG_NOT_LISTED = -9,     // the system's adapter list has no entry for the adapter
    NETCFG_NO_LIST = -99,       // the adapter list cannot be obtained
};

// "SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces"
extern const char kTcpipInterfacesKey[];

// Fills what the adapter's TCP/IP interface key holds (not bDHCPEnable);
// what cannot be read stays as it was. Always 0.
LONG ReadNetConfigFromReg(LPCSTR netCfgInstanceId, NetInfo *info);
// Zeroes info and takes the system's entry for the adapter: the one whose
// AdapterName is the NetCfgInstanceId, or, when none is, the first whose
// description begins with adapterName (any case). Without an entry (or
// without the list) info holds what the registry holds.
LONG GetNetConfig(LPCSTR adapterName, LPCSTR netCfgInstanceId, NetInfo *info);

// "a.b.c.d": exactly three dots, four numbers of at most three digits each
// in 0 to 255; text after the fourth number is ignored. 1, or -1 with the
// four bytes zero.
LONG StrToIPData(LPCSTR text, BYTE out[4]);
// The longest dotted text, "255.255.255.255", and its terminator.
constexpr DWORD kIPTextSize = 16;
// Writes "%d.%d.%d.%d" of the four bytes into out, which holds kIPTextSize
// bytes; nothing is written past them. The text's length, or 0 (nothing
// written) for a null argument.
LONG IPDataToStr(const BYTE address[4], LPSTR out);
