// The base object's status query, and removing a firewall entry, which no
// export reaches.
#include <gtest/gtest.h>

#include <cstring>

#include "base_object_fixture.h"
#include "softap/firewall.h"
#include "softap/wlan_status.h"

using kvtest::BaseObjectTest;

namespace {

TEST_F(BaseObjectTest, BaseStatusKeepsTheExtraInfoFlag) {
    adapter->listedBySystem = false;
    ApWLANStatus s;
    std::memset(&s, 0xA5, sizeof(s));
    EXPECT_EQ(ap.QueryApWLANStatus(&s), 1);
    EXPECT_EQ(s.ExtraInfoValid, 1);  // only the XP object puts the network-configuration result here
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP::QueryApWLANStatus()\n"));
}

class FirewallRemoval : public ::testing::Test {
protected:
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

TEST_F(FirewallRemoval, RemovesAnEnabledEntryAndLeavesOthersAlone) {
    machine.firewall.applications.push_back({sim::Firewall::utf16("C:\\a.exe"), u"A", true});
    machine.firewall.applications.push_back({sim::Firewall::utf16("C:\\b.exe"), u"B", false});
    EXPECT_EQ(ChangeFirewallEntry(FALSE, "C:\\a.exe", "A"), S_OK);
    EXPECT_EQ(machine.firewall.find("C:\\a.exe"), nullptr);
    // Not listed, or listed but disabled: nothing to remove.
    EXPECT_EQ(ChangeFirewallEntry(FALSE, "C:\\c.exe", "C"), S_OK);
    EXPECT_EQ(ChangeFirewallEntry(FALSE, "C:\\b.exe", "B"), S_OK);
    EXPECT_EQ(machine.firewall.removes, 1u);
    EXPECT_EQ(machine.firewall.applications.size(), 1u);
    EXPECT_EQ(machine.firewall.liveObjects, 0);
}

TEST_F(FirewallRemoval, ResultsOfTheSteps) {
    EXPECT_EQ(WindowsFirewallInitialize(nullptr), 1);
    machine.firewall.installed = false;  // XP before SP2
    EXPECT_EQ(ChangeFirewallEntry(TRUE, "C:\\a.exe", "A"), REGDB_E_CLASSNOTREG);
    machine.firewall.installed = true;
    EXPECT_EQ(ChangeFirewallEntry(TRUE, "C:\\a.exe", ""), E_OUTOFMEMORY);
    EXPECT_EQ(ChangeFirewallEntry(TRUE, "C:\\a.exe", "A"), S_OK);
    EXPECT_EQ(machine.firewall.applications.size(), 1u);
}

}  // namespace
