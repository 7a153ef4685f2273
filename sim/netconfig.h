// The adapter's TCP/IP interface key, as Windows keeps it:
//
//   HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{NetCfgInstanceId}
//     EnableDHCP          REG_DWORD     1 / 0
//     IPAddress           REG_MULTI_SZ  the static address ("0.0.0.0" under DHCP)
//     SubnetMask          REG_MULTI_SZ  likewise
//     DefaultGateway      REG_MULTI_SZ  static only
//     NameServer          REG_SZ        static only, comma-separated
//     DhcpIPAddress       REG_SZ        DHCP only, and the four below
//     DhcpSubnetMask      REG_SZ
//     DhcpDefaultGateway  REG_MULTI_SZ
//     DhcpServer          REG_SZ
//     DhcpNameServer      REG_SZ        space-separated, as the DHCP client writes it
//
// An empty address or an empty name-server list writes no value of its own.
#pragma once
#include <string>

#include "adapter.h"

namespace sim {

class Machine;

// "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{...}"
std::string tcpipInterfaceKey(const Adapter &adapter);
// Writes the adapter's IPv4 configuration fields into its interface key;
// calling it again after changing the fields rewrites the key.
void writeTcpipInterface(Machine &machine, const Adapter &adapter);

}  // namespace sim
