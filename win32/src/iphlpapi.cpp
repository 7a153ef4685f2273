// The IP helper's adapter list over the machine's adapters: one entry per
// present adapter that the system lists, in the order they were added, each
// with one address, one gateway and its DHCP and WINS servers.
#include <iphlpapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "stand_in.h"

using namespace win32;

namespace {

constexpr UINT kIfTypeIeee80211 = 71;  // IF_TYPE_IEEE80211 of ipifcons.h

template <size_t N> void CopyText(char (&to)[N], const std::string &text) {
    std::snprintf(to, N, "%s", text.c_str());
}

// An address, mask or gateway that is not set reads "0.0.0.0"; a DHCP or
// WINS server that is not set reads "", as Wine reports them.
void SetAddress(IP_ADDR_STRING &entry, const std::string &address, const std::string &mask = "0.0.0.0") {
    std::memset(&entry, 0, sizeof(entry));
    CopyText(entry.IpAddress.String, address.empty() ? "0.0.0.0" : address);
    CopyText(entry.IpMask.String, mask.empty() ? "0.0.0.0" : mask);
}

void SetServer(IP_ADDR_STRING &entry, const std::string &address) {
    std::memset(&entry, 0, sizeof(entry));
    CopyText(entry.IpAddress.String, address);
}

}  // namespace

DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) {
    if (!SizePointer) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    std::vector<const sim::Adapter *> listed;
    for (auto &a : machine().adapters)
        if (a->present && a->listedBySystem) listed.push_back(a.get());
    if (listed.empty()) return ERROR_NO_DATA;

    const ULONG needed = static_cast<ULONG>(listed.size() * sizeof(IP_ADAPTER_INFO));
    if (!AdapterInfo || *SizePointer < needed) {
        *SizePointer = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(AdapterInfo, 0, needed);
    for (size_t i = 0; i < listed.size(); ++i) {
        const sim::Adapter &a = *listed[i];
        IP_ADAPTER_INFO &e = AdapterInfo[i];
        e.Next = i + 1 < listed.size() ? &AdapterInfo[i + 1] : nullptr;
        e.ComboIndex = e.Index = static_cast<DWORD>(11 + i);
        CopyText(e.AdapterName, a.netCfgInstanceId);
        CopyText(e.Description, a.deviceDescription);
        e.AddressLength = 6;
        const BYTE mac[6] = {0x00, 0x0C, 0x43, 0x00, 0x00, static_cast<BYTE>(i + 1)};
        std::memcpy(e.Address, mac, sizeof(mac));
        e.Type = kIfTypeIeee80211;
        e.DhcpEnabled = a.dhcpEnabled ? 1 : 0;
        SetAddress(e.IpAddressList, a.ipAddress, a.subnetMask);
        e.CurrentIpAddress = nullptr;
        SetAddress(e.GatewayList, a.gateway);
        SetServer(e.DhcpServer, a.dhcpEnabled ? a.dhcpServer : std::string());
        e.HaveWins = !a.winsPrimary.empty();
        SetServer(e.PrimaryWinsServer, a.winsPrimary);
        SetServer(e.SecondaryWinsServer, a.winsSecondary);
        if (a.dhcpEnabled) {
            e.LeaseObtained = 1262304000;           // 2010-01-01
            e.LeaseExpires = 1262304000 + 86400;
        }
    }
    return ERROR_SUCCESS;
}
