// KOVA_Initial, KOVA_AdapterSelect and KOVA_DeInitial as the utility calls
// them, observed through the driver's request log, the machine's module
// table and the guarded exports' answers.
#include <gtest/gtest.h>

#include "ap_fixture.h"

using kvtest::AccessPointTest;
using kvtest::call;
using kvtest::recordOf;

namespace {

const DWORD kQueryOpMode = 0x0D710126;
const DWORD kCurrentAddress = 0x01010102;

LONG queryOpMode(kvtest::KorvaneLibrary &lib) { return call<LONG()>(lib, "KOVA_QueryOPMode"); }
LONG oidQuery(kvtest::KorvaneLibrary &lib, DWORD oid) {
    DWORD value = 0, returned = 0;
    return call<LONG(DWORD, LPVOID, DWORD, LPDWORD)>(lib, "KOVA_OIDQueryInfo", oid, &value, 4, &returned);
}

TEST_F(AccessPointTest, CallerTagMustOpenTheTextExactly) {
    const struct {
        const char *name;
        const char *tag;
        LONG expected;
    } rows[] = {
        {"null", nullptr, -1},
        {"five characters", "KOVAA", -1},
        {"empty", "", -1},
        {"six characters in another case", "kovaap", -1},
        {"one character differs", "KOVAAQ", -1},
        {"the tag", KORVANE_CALLER_TAG, 1},
        {"the tag and more", KORVANE_CALLER_TAG "-Velmar 2.1", 1},
    };
    load();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(initial(row.tag), row.expected);
    }
}

TEST_F(AccessPointTest, RefusedTagLeavesTheObjectAndSelectionAlone) {
    bringUp();
    driver.setDword("opMode", 1);
    EXPECT_EQ(initial("KOVAA"), -1);
    EXPECT_EQ(initial(nullptr), -1);
    EXPECT_EQ(queryOpMode(*lib), 1) << "the selected object still answers";
    EXPECT_EQ(tirsel->refCount, 1) << "a refused call loads nothing";
}

TEST_F(AccessPointTest, RefusedTagBeforeAnyInitialLeavesTheLibraryNotReady) {
    load();
    EXPECT_EQ(initial("KOVAA"), -1);
    EXPECT_EQ(select(recordOf(adapter)), -2);
    EXPECT_EQ(tirsel->loads, 0);
}

TEST_F(AccessPointTest, TirselIsLoadedByFullPathAndReleasedByDeInitial) {
    load();
    ASSERT_EQ(initial(), 1);
    auto requests = machine.modules.loadRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], machine.programDirectory() + "Tirsel.dll");
    EXPECT_TRUE(tirsel->loaded());
    deInitial();
    EXPECT_FALSE(tirsel->loaded());
    EXPECT_EQ(tirsel->frees, 1);
}

TEST_F(AccessPointTest, TirselOnlyOnTheSearchPathIsNotLoaded) {
    machine.modules.add(machine.files.systemDirectory + "\\Tirsel.dll");
    *tirsel = sim::Module{};  // nothing beside the program
    tirsel->path = "C:\\Elsewhere\\Tirsel.dll";
    load();
    EXPECT_EQ(initial(), -107);
    EXPECT_FALSE(machine.modules.find(machine.files.systemDirectory + "\\Tirsel.dll")->loaded());
}

TEST_F(AccessPointTest, MissingTirselStillLeavesAWorkingAccessPoint) {
    tirsel->path = "C:\\Elsewhere\\Tirsel.dll";
    load();
    EXPECT_EQ(initial(), -107);
    ASSERT_EQ(select(recordOf(adapter)), 1);
    driver.setDword("opMode", 1);
    EXPECT_EQ(queryOpMode(*lib), 1);
}

TEST_F(AccessPointTest, SecondInitialReplacesTheObjectAndKeepsOneTirselReference) {
    bringUp();
    ASSERT_EQ(initial(), 1);
    EXPECT_EQ(tirsel->loads, 2);
    EXPECT_EQ(tirsel->refCount, 1) << "the earlier handle is released when the new one is kept";
    size_t built = 0;
    for (const auto &line : machine.debug.lines()) built += line == "[Korvane] --> SoftAP_XP::SoftAP_XP()\n";
    EXPECT_EQ(built, 2u) << "a second object was built";

    // The new object has no adapter yet: the guard passes on gVar's
    // selection, but its request fails without reaching the driver.
    driver.setDword("opMode", 1);
    EXPECT_EQ(queryOpMode(*lib), 0);
    EXPECT_TRUE(driver.requestsFor(kQueryOpMode).empty());
    ASSERT_EQ(select(recordOf(adapter)), 1);
    EXPECT_EQ(queryOpMode(*lib), 1);

    deInitial();
    EXPECT_FALSE(tirsel->loaded());
}

TEST_F(AccessPointTest, AdapterSelectBeforeInitialIsNotInitialised) {
    load();
    EXPECT_EQ(select(recordOf(adapter)), -2);
}

TEST_F(AccessPointTest, AdapterSelectOfAGoneDeviceKeepsTheEarlierSelection) {
    bringUp();
    sim::Adapter other = adapter;
    other.netCfgInstanceId = "{00000000-0000-0000-0000-000000000001}";
    other.driverInstance = "0008";
    EXPECT_EQ(select(recordOf(other)), -9) << "no device behind that path";
    driver.setDword("opMode", 1);
    EXPECT_EQ(queryOpMode(*lib), 1) << "requests still go to the first adapter";
    EXPECT_EQ(driver.requestsFor(kQueryOpMode).size(), 1u);
}

TEST_F(AccessPointTest, AdapterSelectOfANullRecordIsRefused) {
    load();
    ASSERT_EQ(initial(), 1);
    EXPECT_EQ(call<LONG(const AdapterRecord *, LONG, LONG)>(*lib, "KOVA_AdapterSelect", nullptr, 0, 0), -9);
}

TEST_F(AccessPointTest, AdapterSelectPointsTheRegistryEditorAtTheDriverKey) {
    const char *regedit = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
    machine.registry.setString(regedit, "LastKey", "Computer\\HKEY_CURRENT_USER\\Software");
    bringUp();
    EXPECT_EQ(machine.registry.stringValue(regedit, "LastKey").value_or(""),
              "Computer\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\"
              "{4D36E972-E325-11CE-BFC1-08002bE10318}\\0007");
}

TEST_F(AccessPointTest, AfterDeInitialOnlyTheAdapterExportsWork) {
    bringUp();
    deInitial();
    driver.setDword("opMode", 1);
    EXPECT_EQ(queryOpMode(*lib), 0);
    EXPECT_EQ(oidQuery(*lib, kQueryOpMode), -2);
    EXPECT_TRUE(driver.requestsFor(kQueryOpMode).empty());

    BYTE mac[6] = {};
    EXPECT_EQ(call<LONG(LPBYTE)>(*lib, "KOVA_GetMacAddrs", mac), 1);
    EXPECT_EQ(driver.requestsFor(kCurrentAddress).size(), 1u) << "the selected adapter is still queried";

    // Initialising again brings the object back; it needs a new selection.
    ASSERT_EQ(initial(), 1);
    ASSERT_EQ(select(recordOf(adapter)), 1);
    EXPECT_EQ(queryOpMode(*lib), 1);
}

TEST_F(AccessPointTest, DeInitialMakesTheNextDiscoveryReadHwidIniAfresh) {
    const std::string hwid = machine.programDirectory() + "HWID.ini";
    machine.files.write(hwid, "[QN1300]\r\nDeviceID_1=NOMATCH\r\n");
    bringUp();
    std::vector<BYTE> buffer(4 + sizeof(AdapterRecord));
    auto *list = reinterpret_cast<AdapterList *>(buffer.data());
    auto found = [&] {
        call<LONG(AdapterList *, LONG)>(*lib, "KOVA_GetAvailableAdapters", list, 1);
        return list->nCount;
    };
    EXPECT_EQ(found(), 0);
    machine.files.write(hwid, "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
    EXPECT_EQ(found(), 0) << "the table read first is kept";
    deInitial();
    EXPECT_EQ(found(), 1);
}

TEST_F(AccessPointTest, NoAccessPointBeforeWindows2000) {
    const struct {
        const char *name;
        DWORD major, minor, build, platformId;
    } rows[] = {
        {"Windows 98", 4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS},
        {"NT 4", 4, 0, 1381, VER_PLATFORM_WIN32_NT},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.setWindows(row.major, row.minor, row.build);
        machine.os.platformId = row.platformId;
        load();
        EXPECT_EQ(initial(), 1);
        EXPECT_EQ(select(recordOf(adapter)), -2);
        EXPECT_EQ(queryOpMode(*lib), 0);
        EXPECT_EQ(oidQuery(*lib, kQueryOpMode), -2);
        deInitial();
        lib.reset();
    }
}

}  // namespace
