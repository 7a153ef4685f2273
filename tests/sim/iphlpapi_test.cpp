// GetAdaptersInfo over the machine's adapters: the size protocol and which
// adapters the system lists.
#include <gtest/gtest.h>

#include <iphlpapi.h>

#include <string>
#include <vector>

#include "machine.h"

namespace {

TEST(GetAdaptersInfo, SizeProtocolAndListedAdapters) {
    sim::Machine m;
    sim::ScopedMachine scope(m);
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_NO_DATA)) << "no adapter";
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    sim::Adapter first;
    first.winsPrimary = "10.0.0.7";
    m.addAdapter(first);
    sim::Adapter hidden;
    hidden.netCfgInstanceId = "{00000000-0000-0000-0000-000000000002}";
    hidden.driverInstance = "0008";
    hidden.listedBySystem = false;
    m.addAdapter(hidden);
    sim::Adapter third;
    third.netCfgInstanceId = "{00000000-0000-0000-0000-000000000003}";
    third.driverInstance = "0009";
    third.dhcpEnabled = false;
    third.gateway.clear();
    m.addAdapter(third);

    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    ASSERT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO));
    std::vector<IP_ADAPTER_INFO> list(2);
    ULONG small = size - 1;
    EXPECT_EQ(GetAdaptersInfo(list.data(), &small), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(small, size);
    ASSERT_EQ(GetAdaptersInfo(list.data(), &size), static_cast<DWORD>(ERROR_SUCCESS));

    const IP_ADAPTER_INFO &a = list[0];
    EXPECT_EQ(std::string(a.AdapterName), m.adapters[0]->netCfgInstanceId);
    EXPECT_EQ(std::string(a.Description), m.adapters[0]->deviceDescription);
    EXPECT_EQ(a.DhcpEnabled, 1u);
    EXPECT_STREQ(a.IpAddressList.IpAddress.String, "192.168.1.100");
    EXPECT_STREQ(a.IpAddressList.IpMask.String, "255.255.255.0");
    EXPECT_TRUE(a.HaveWins);
    EXPECT_STREQ(a.PrimaryWinsServer.IpAddress.String, "10.0.0.7");
    EXPECT_STREQ(a.SecondaryWinsServer.IpAddress.String, "");
    ASSERT_EQ(a.Next, &list[1]) << "the unlisted adapter is skipped";

    const IP_ADAPTER_INFO &b = list[1];
    EXPECT_EQ(std::string(b.AdapterName), third.netCfgInstanceId);
    EXPECT_EQ(b.DhcpEnabled, 0u);
    EXPECT_STREQ(b.GatewayList.IpAddress.String, "0.0.0.0");
    EXPECT_STREQ(b.DhcpServer.IpAddress.String, "") << "a static adapter has no DHCP server";
    EXPECT_FALSE(b.HaveWins);
    EXPECT_EQ(b.Next, nullptr);
}

}  // namespace
