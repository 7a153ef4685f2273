// The adapter's IPv4 configuration from its TCP/IP interface key and the
// system's adapter list, and the dotted-text conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library_state_fixture.h"
#include "netconfig.h"
#include "platform/net_config.h"

namespace {

std::string Dotted(const BYTE b[4]) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

TEST(StrToIPData, Texts) {
    const struct {
        const char *text;
        LONG expected;
        const char *bytes;
    } rows[] = {
        {"192.168.1.1", 1, "192.168.1.1"},
        {"0.0.0.0", 1, "0.0.0.0"},
        {"255.255.255.255", 1, "255.255.255.255"},
        {"1.2.3.4x", 1, "1.2.3.4"},       // text after the fourth number is ignored
        {"010.001.1.1", 1, "10.1.1.1"},
        {"192.168.1", -1, nullptr},
        {"192.168.1.1.5", -1, nullptr},   // four dots
        {"256.1.1.1", -1, nullptr},
        {"1.2.3.256", -1, nullptr},
        {"1234.1.1.1", -1, nullptr},      // more than three digits
        {"-1.2.3.4", -1, nullptr},
        {"1..2.3", -1, nullptr},
        {"a.b.c.d", -1, nullptr},
        {"1.2.3.4 5.6.7.8", -1, nullptr}, // two addresses make six dots
        {"", -1, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        BYTE out[5];
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(StrToIPData(row.text, out), row.expected);
        EXPECT_EQ(Dotted(out), row.bytes ? row.bytes : "0.0.0.0") << "an invalid text leaves zero";
        EXPECT_EQ(out[4], 0xEE);
    }
    BYTE out[4];
    EXPECT_EQ(StrToIPData(nullptr, out), -1);
    EXPECT_EQ(StrToIPData("1.2.3.4", nullptr), -1);
}

TEST(IPDataToStr, WritesAtMostSixteenBytes) {
    const struct {
        BYTE bytes[4];
        const char *text;
    } rows[] = {{{255, 255, 255, 255}, "255.255.255.255"}, {{0, 0, 0, 0}, "0.0.0.0"}, {{192, 168, 0, 10}, "192.168.0.10"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        char out[kIPTextSize + 4];
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(IPDataToStr(row.bytes, out), static_cast<LONG>(std::strlen(row.text)));
        EXPECT_STREQ(out, row.text);
        EXPECT_EQ(out[kIPTextSize], '#');
    }
    char out[kIPTextSize];
    EXPECT_EQ(IPDataToStr(nullptr, out), 0);
}

class NetConfig : public kvtest::LibraryStateTest {
protected:
    // A DHCP adapter: the registry and the system's list agree unless a
    // test changes one of them.
    sim::Adapter &addCard(const std::string &id, const std::string &address) {
        sim::Adapter a;
        a.netCfgInstanceId = id;
        a.driverInstance = "00" + std::to_string(10 + machine.adapters.size());
        a.ipAddress = address;
        a.winsPrimary = "10.0.0.7";
        a.winsSecondary = "10.0.0.8";
        a.nameServers = {"192.168.1.1"};
        sim::Adapter &added = machine.addAdapter(a);
        sim::writeTcpipInterface(machine, added);
        return added;
    }
    std::string key(const sim::Adapter &a) { return sim::tcpipInterfaceKey(a); }
    const char *kId1 = "{11111111-2222-3333-4444-555555555555}";
    const char *kId2 = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
};

TEST_F(NetConfig, ListedAdapterTakesTheSystemsValuesAndWins) {
    addCard(kId1, "192.168.1.100");
    NetInfo info;
    std::memset(&info, 0xEE, sizeof(info));
    ASSERT_EQ(GetNetConfig("Quenta 802.11n Wireless LAN Card", kId1, &info), 1);
    EXPECT_EQ(info.bDHCPEnable, 1);
    EXPECT_EQ(Dotted(info.IpAddrs), "192.168.1.100");
    EXPECT_EQ(Dotted(info.SubnetMask), "255.255.255.0");
    EXPECT_EQ(Dotted(info.DefaultGateway), "192.168.1.1");
    EXPECT_EQ(Dotted(info.DhcpServer), "192.168.1.1");
    EXPECT_EQ(Dotted(info.PrimaryServer), "10.0.0.7") << "the WINS servers replace the name servers";
    EXPECT_EQ(Dotted(info.SecondaryServer), "10.0.0.8");
    EXPECT_EQ(Dotted(info.reserved), "0.0.0.0");
}

TEST_F(NetConfig, UnlistedAdapterKeepsTheRegistryValues) {
    sim::Adapter &a = addCard(kId1, "192.168.7.20");
    a.listedBySystem = false;
    addCard(kId2, "10.1.1.1").deviceDescription = "Other Ethernet";  // keeps the list non-empty
    NetInfo info;
    EXPECT_EQ(GetNetConfig("Quenta 802.11n Wireless LAN Card", kId1, &info), -9);
    EXPECT_EQ(info.bDHCPEnable, 0) << "the registry read does not set the flag";
    EXPECT_EQ(Dotted(info.IpAddrs), "192.168.7.20");
    EXPECT_EQ(Dotted(info.SubnetMask), "255.255.255.0");
    EXPECT_EQ(Dotted(info.DefaultGateway), "192.168.1.1");
    EXPECT_EQ(Dotted(info.DhcpServer), "192.168.1.1");
    EXPECT_EQ(Dotted(info.PrimaryServer), "192.168.1.1");
    EXPECT_EQ(Dotted(info.SecondaryServer), "0.0.0.0");
}

TEST_F(NetConfig, TwoCardsOfOneModelKeepTheirOwnAddresses) {
    // Same description; a match on the description alone would give both
    // cards the first one's address.
    addCard(kId1, "192.168.1.101");
    addCard(kId2, "192.168.2.102");
    NetInfo info;
    ASSERT_EQ(GetNetConfig("Quenta 802.11n Wireless LAN Card", kId2, &info), 1);
    EXPECT_EQ(Dotted(info.IpAddrs), "192.168.2.102");
    ASSERT_EQ(GetNetConfig("Quenta 802.11n Wireless LAN Card", kId1, &info), 1);
    EXPECT_EQ(Dotted(info.IpAddrs), "192.168.1.101");
}

TEST_F(NetConfig, DescriptionPrefixIsTheFallBack) {
    addCard(kId1, "192.168.1.100").deviceDescription = "Quenta 802.11n Wireless LAN Card - Packet Scheduler Miniport";
    NetInfo info;
    EXPECT_EQ(GetNetConfig("QUENTA 802.11N wireless", "{00000000-0000-0000-0000-000000000000}", &info), 1)
        << "a prefix of the description in any case";
    EXPECT_EQ(Dotted(info.IpAddrs), "192.168.1.100");
    EXPECT_EQ(GetNetConfig("Quenta 802.11n Wireless LAN Card - Packet Scheduler Miniport (2)", "", &info), -9)
        << "a name longer than the description";
}

TEST_F(NetConfig, NoAdapterListGivesMinus99) {
    NetInfo info;
    EXPECT_EQ(GetNetConfig("Quenta", kId1, &info), -99) << "no adapter at all: GetAdaptersInfo has no data";
    EXPECT_EQ(GetNetConfig("Quenta", kId1, nullptr), -99);
}

TEST_F(NetConfig, StaticConfigurationAndNameServerTexts) {
    sim::Adapter &a = addCard(kId1, "10.0.0.5");
    a.dhcpEnabled = false;
    a.nameServers = {"8.8.8.8", "8.8.4.4"};
    sim::writeTcpipInterface(machine, a);
    NetInfo info;
    std::memset(&info, 0, sizeof(info));
    info.DhcpServer[0] = 99;
    EXPECT_EQ(ReadNetConfigFromReg(kId1, &info), 0);
    EXPECT_EQ(Dotted(info.IpAddrs), "10.0.0.5") << "the first string of the multi-string value";
    EXPECT_EQ(Dotted(info.PrimaryServer), "8.8.8.8");
    EXPECT_EQ(Dotted(info.SecondaryServer), "8.8.4.4");
    EXPECT_EQ(info.DhcpServer[0], 99) << "a static adapter's DHCP server stays as it was";

    const struct {
        const char *name, *servers, *first, *second;
    } rows[] = {
        {"one server", "9.9.9.9", "9.9.9.9", "1.1.1.1"},
        {"space-separated: more than three dots", "9.9.9.9 8.8.8.8", "0.0.0.0", "1.1.1.1"},
        {"comma then nothing", "9.9.9.9,", "9.9.9.9", "0.0.0.0"},
        {"longer than 64 bytes: unread", "1.1.1.1,                                                            2.2.2.2",
         "5.5.5.5", "1.1.1.1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registry.setString(key(a), "NameServer", row.servers);
        BYTE first[4] = {5, 5, 5, 5}, second[4] = {1, 1, 1, 1};
        std::memcpy(info.PrimaryServer, first, 4);
        std::memcpy(info.SecondaryServer, second, 4);
        ReadNetConfigFromReg(kId1, &info);
        EXPECT_EQ(Dotted(info.PrimaryServer), row.first);
        EXPECT_EQ(Dotted(info.SecondaryServer), row.second);
    }
}

}  // namespace
