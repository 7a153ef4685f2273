// KOVA_SetFirewall through the export on an XP machine: the program's entry
// in the firewall's authorised applications, made before KOVA_Initial and
// after KOVA_DeInitial, left alone when it is already there, and every COM
// failure answered with 1 and no entry, no object left behind.
#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "ap_fixture.h"
#include "platform/compat.h"

using kvtest::AccessPointTest;
using kvtest::call;
using sim::Firewall;
using sim::FirewallStep;

namespace {

const char kProgram[] = "C:\\Program Files\\Quenta\\Velmar.exe";

class FirewallTest : public AccessPointTest {
protected:
    LONG setFirewall(LPCSTR path, LPCWSTR name) {
        return call<LONG(LPCSTR, LPCWSTR)>(*lib, "KOVA_SetFirewall", path, name);
    }
    Firewall &firewall() { return machine.firewall; }
    // The export leaves the thread's COM state as it found it: a fresh
    // initialisation answers S_OK.
    void expectComReleased() {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
        EXPECT_EQ(firewall().liveObjects, 0);
    }
};

TEST_F(FirewallTest, AddsTheProgramBeforeInitialisation) {
    load();
    EXPECT_EQ(setFirewall(kProgram, KV_W("Velmar Utility")), 1);
    const sim::FirewallApplication *entry = firewall().find(kProgram);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, u"Velmar Utility");
    EXPECT_TRUE(entry->enabled);
    EXPECT_EQ(firewall().adds, 1u);
    expectComReleased();
    EXPECT_TRUE(machine.debug.contains("[QC][TELMORA] MS80211::WindowsFirewallInitialize\n"));
    EXPECT_TRUE(machine.debug.contains("[QC][TELMORA] MS80211::WindowsFirewallCleanup\n"));
}

TEST_F(FirewallTest, NameGoesThroughTheAnsiCodePage) {
    load();
    EXPECT_EQ(setFirewall("C:\\Caf\xE9\\Velmar.exe", KV_W("Caf\u00E9 \u20AC")), 1);
    const sim::FirewallApplication *entry = firewall().find(std::u16string(u"C:\\Caf\u00E9\\Velmar.exe"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->imageFileName, u"C:\\Caf\u00E9\\Velmar.exe");
    EXPECT_EQ(entry->name, u"Caf\u00E9 \u20AC");
}

TEST_F(FirewallTest, AnEnabledEntryIsLeftAloneADisabledOneIsAddedAgain) {
    firewall().applications.push_back({Firewall::utf16("c:\\program files\\quenta\\velmar.exe"), u"Old name", true});
    bringUp();
    EXPECT_EQ(setFirewall(kProgram, KV_W("Velmar Utility")), 1);
    ASSERT_EQ(firewall().applications.size(), 1u);
    EXPECT_EQ(firewall().applications[0].name, u"Old name");
    EXPECT_EQ(firewall().adds, 0u);

    firewall().applications[0].enabled = false;
    EXPECT_EQ(setFirewall(kProgram, KV_W("Velmar Utility")), 1);
    ASSERT_EQ(firewall().applications.size(), 1u);
    EXPECT_EQ(firewall().applications[0].name, u"Velmar Utility");
    EXPECT_EQ(firewall().applications[0].imageFileName, Firewall::utf16(kProgram));
    EXPECT_TRUE(firewall().applications[0].enabled);
    EXPECT_EQ(firewall().adds, 1u);
    expectComReleased();
}

TEST_F(FirewallTest, WorksAfterDeInitial) {
    bringUp();
    deInitial();
    EXPECT_EQ(setFirewall(kProgram, KV_W("Velmar Utility")), 1);
    EXPECT_NE(firewall().find(kProgram), nullptr);
}

TEST_F(FirewallTest, ComFailuresAddNothingAndStillAnswerOne) {
    struct Row {
        const char *name;
        FirewallStep step;
        HRESULT result;
        const char *line;  // logged at level 1, or null
    };
    const Row rows[] = {
        {"manager", FirewallStep::CreateManager, REGDB_E_CLASSNOTREG,
         "[QC][TELMORA] CoCreateInstance failed: 0x80040154\n"},
        {"local policy", FirewallStep::LocalPolicy, E_ACCESSDENIED, "[QC][TELMORA] get_LocalPolicy failed: 0x80070005\n"},
        {"current profile", FirewallStep::CurrentProfile, E_FAIL, "[QC][TELMORA] get_CurrentProfile failed: 0x80004005\n"},
        {"authorised applications", FirewallStep::AuthorizedApplications, E_FAIL, nullptr},
        {"application object", FirewallStep::CreateApplication, E_OUTOFMEMORY, nullptr},
        {"add", FirewallStep::Add, E_ACCESSDENIED, nullptr},
    };
    load();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        firewall() = Firewall{};
        machine.debug.clear();
        firewall().failAt(row.step, row.result);
        EXPECT_EQ(setFirewall(kProgram, KV_W("Velmar Utility")), 1);
        EXPECT_TRUE(firewall().applications.empty());
        if (row.line) EXPECT_TRUE(machine.debug.contains(row.line)) << machine.debug.text();
        EXPECT_TRUE(machine.debug.contains("[QC][TELMORA] MS80211::WindowsFirewallCleanup\n"));
        expectComReleased();
    }
}

TEST_F(FirewallTest, RunsOnAThreadAlreadyInTheMultithreadedApartment) {
    load();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(setFirewall(kProgram, KV_W("Velmar Utility")), 1);
    EXPECT_NE(firewall().find(kProgram), nullptr);
    // Still initialised: the export did not undo the caller's apartment.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    expectComReleased();
}

TEST_F(FirewallTest, BadTextsAddNothing) {
    load();
    std::string longPath = "C:\\" + std::string(300, 'a') + ".exe";
    std::u16string longName(300, u'n');
    struct Row {
        const char *name;
        LPCSTR path;
        LPCWSTR display;
    };
    const Row rows[] = {
        {"empty name", kProgram, KV_W("")},
        {"no name", kProgram, nullptr},
        {"no path", nullptr, KV_W("Velmar Utility")},
        {"path too long", longPath.c_str(), KV_W("Velmar Utility")},
        {"name too long", kProgram, longName.c_str()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(setFirewall(row.path, row.display), 1);
        EXPECT_TRUE(firewall().applications.empty());
        expectComReleased();
    }
}

}  // namespace
