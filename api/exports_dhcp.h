// The DHCP server and connection sharing of the access point, run by the
// companion library Tirsel.dll.
#pragma once
#include <windows.h>

#include "api/exports.h"
#include "platform/net_config.h"

// Exported.
KOVA_EXPORT LONG KOVA_EnableDhcpServer();
KOVA_EXPORT LONG KOVA_DisableDhcpServer();
// out holds 256 bytes: the connection that connection sharing serves.
KOVA_EXPORT LONG KOVA_QuGetRegValue(LPSTR out);

// Not exported: nothing calls it.
LONG KOVA_GetLanDeviceDescription(LPSTR out, DWORD outSize);

// The companion library's exports, called with the C convention.
typedef LONG(__cdecl *PFN_Tirsel_EnableDhcpServer)(void);
typedef LONG(__cdecl *PFN_Tirsel_EnableDhcpServerEx)(LPCSTR netCfgInstanceId);
typedef LONG(__cdecl *PFN_Tirsel_DisableDhcpServer)(void);

// The Ex export's answers about the adapter's server addresses.
enum TirselResult : LONG {
    TIRSEL_OK = 0,
    TIRSEL_DHCP_IP1_NOT_FOUND = 13,
    TIRSEL_DHCP_IP2_NOT_FOUND = 14,
};

// Results of the steps below the exports.
enum DhcpResult : LONG {
    DHCP_OK = 1,
    DHCP_FAILED = 0,
    DHCP_VM_DISABLED = -19,     // the virtual Wi-Fi miniport is present but does not open
    DHCP_VM_UNINSTALLED = -20,  // it is absent, or the device list failed
    DHCP_NOT_RECORDED = -23,    // no usable DHCPNetCfgInstanceID
    DHCP_NO_EXPORT = -107,      // Tirsel.dll lacks the export
};

// 1 when the value Lan of the companion library's key can be read.
LONG CheckIsEenableICSFromReg();
// Puts the recorded adapter back on DHCP and stops the server: 1; -23
// nothing usable recorded; 0 the registry service could not restore the
// address (the record is kept for the next disable) or no companion
// library; -107.
LONG DisableDhcpServer();
// Has the registry service apply info's DHCP flag, address, mask and
// gateway to the connection of the adapter netCfgInstanceId. 1 when it was
// handed over; 0 for an identifier that is not a braced GUID, a connection
// without a name, or a registry service that is not ready.
LONG SetNetConfigSrv(LPCSTR netCfgInstanceId, const NetInfo *info);
// Records text as DHCPNetCfgInstanceID in the selected adapter's driver key.
LONG WriteDHCPNetCfgInstanceIDToReg(LPCSTR text);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": 38 characters.
bool IsBracedGuid(LPCSTR text);
