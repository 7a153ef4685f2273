// The guard rule, one export per family: before KOVA_Initial, with nothing
// selected, with the selected device gone, with another maker's driver
// behind it, and with every check passing. A failed guard sends nothing to
// the driver beyond the probe itself.
#include <gtest/gtest.h>

#include <functional>

#include "ap_fixture.h"

using kvtest::AccessPointTest;
using kvtest::call;
using kvtest::KorvaneLibrary;
using kvtest::recordOf;

namespace {

const LONG kNothing = 0x7FFF0000;  // what a no-result export "returns" here

struct FamilyRow {
    const char *name;
    std::function<LONG(KorvaneLibrary &)> run;
    LONG notReady;
    LONG deviceGone;
    LONG driverSilent;  // the answer with another maker's driver
    LONG passing;       // the answer with the maker's driver
};

std::vector<FamilyRow> familyRows() {
    return {
        {"coded: KOVA_OIDSetInfo",
         [](KorvaneLibrary &lib) {
             DWORD mode = 1;
             return call<LONG(DWORD, LPVOID, DWORD)>(lib, "KOVA_OIDSetInfo", 0x0D710126, &mode, 4);
         },
         -2, -9, 0, 1},
        {"coded + probe: KOVA_CheckAllowBW40ForBand",
         [](KorvaneLibrary &lib) {
             DWORD flags = 0;
             return call<LONG(LPDWORD)>(lib, "KOVA_CheckAllowBW40ForBand", &flags);
         },
         -2, -9, -11, 1},
        {"boolean: KOVA_QueryMacTable",
         [](KorvaneLibrary &lib) {
             BYTE table[324] = {};
             return call<LONG(LPVOID)>(lib, "KOVA_QueryMacTable", table);
         },
         0, 0, 0, 1},
        {"boolean + probe: KOVA_QueryAntennaNumber",
         [](KorvaneLibrary &lib) {
             DWORD antennas = 0;
             return call<LONG(LPDWORD)>(lib, "KOVA_QueryAntennaNumber", &antennas);
         },
         0, 0, 0, 1},
        {"no result: KOVA_Set80211ACL",
         [](KorvaneLibrary &lib) {
             BYTE list[264] = {};
             call<void(LPVOID)>(lib, "KOVA_Set80211ACL", list);
             return kNothing;
         },
         kNothing, kNothing, kNothing, kNothing},
        {"coded on the adapter: KOVA_GetMacAddrs",
         [](KorvaneLibrary &lib) {
             BYTE mac[6] = {};
             return call<LONG(LPBYTE)>(lib, "KOVA_GetMacAddrs", mac);
         },
         -2, -9, 1, 1},
        {"boolean on the adapter: KOVA_GetFirmwareVer",
         [](KorvaneLibrary &lib) {
             DWORD version = 0;
             return call<LONG(LPDWORD)>(lib, "KOVA_GetFirmwareVer", &version);
         },
         0, 0, 0, 1},
    };
}

class GuardFamilies : public AccessPointTest {
protected:
    void SetUp() override {
        // Answer the private requests the export table needs, so that a
        // passing guard shows as success.
        driver.answerOid(0x0D710165, sim::driver::le32(3));
        driver.answerOid(0x0D7101BF, sim::driver::le32(2));
    }
    // A second adapter of the maker, not selected.
    sim::Adapter &addSecondAdapter(const char *ipAddress = "192.168.1.100") {
        sim::Adapter a;
        a.netCfgInstanceId = "{11111111-2222-3333-4444-555555555555}";
        a.driverInstance = "0011";
        a.ipAddress = ipAddress;
        return sim::driver::addMakerAdapter(machine, a);
    }
};

TEST_F(GuardFamilies, NotInitialised) {
    load();
    for (const auto &row : familyRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(*lib), row.notReady);
    }
    EXPECT_EQ(driver.requestCount(), 0u);
}

TEST_F(GuardFamilies, InitialisedWithNothingSelected) {
    load();
    ASSERT_EQ(initial(), 1);
    for (const auto &row : familyRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(*lib), row.deviceGone);
    }
    EXPECT_EQ(driver.requestCount(), 0u);
}

TEST_F(GuardFamilies, SelectedDeviceGone) {
    bringUp();
    driver.vanish();
    for (const auto &row : familyRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(*lib), row.deviceGone);
    }
    EXPECT_EQ(driver.requestCount(), 0u);
}

TEST_F(GuardFamilies, AnotherMakersDriverFailsOnlyTheProbeFamilies) {
    bringUp();
    driver.beAnotherMakersDriver();
    for (const auto &row : familyRows()) {
        SCOPED_TRACE(row.name);
        driver.clearRequests();
        EXPECT_EQ(row.run(*lib), row.driverSilent);
        if (std::string(row.name).find("probe") != std::string::npos)
            EXPECT_EQ(kvtest::withoutProbe(driver).size(), 0u) << "the probe failed: nothing else is sent";
    }
}

TEST_F(GuardFamilies, EveryCheckPassing) {
    bringUp();
    for (const auto &row : familyRows()) {
        SCOPED_TRACE(row.name);
        driver.clearRequests();
        EXPECT_EQ(row.run(*lib), row.passing);
        bool probeFamily = std::string(row.name).find("probe") != std::string::npos;
        EXPECT_GE(driver.requestCount(), probeFamily ? 2u : 1u) << "the export reached the driver";
    }
}

TEST_F(GuardFamilies, DeviceCheckUsesTheSelectedAdapterNotTheGivenRecord) {
    bringUp();
    sim::Adapter &second = addSecondAdapter();
    driver.vanish();
    // The selected adapter is gone: the export fails although the second
    // adapter's device would open.
    AdapterRecord other = recordOf(second);
    NetInfo info{};
    EXPECT_EQ(call<LONG(const AdapterRecord *, NetInfo *)>(*lib, "KOVA_GetNetConfig", &other, &info), -9);
}

TEST_F(GuardFamilies, GetNetConfigAnswersForTheGivenRecord) {
    bringUp();
    sim::Adapter &second = addSecondAdapter("10.20.30.40");
    AdapterRecord other = recordOf(second);
    NetInfo info{};
    EXPECT_EQ(call<LONG(const AdapterRecord *, NetInfo *)>(*lib, "KOVA_GetNetConfig", &other, &info), 1);
    EXPECT_EQ(info.IpAddrs[0], 10);
    EXPECT_EQ(info.IpAddrs[3], 40) << "the given adapter's address, not the selected one's";
    EXPECT_EQ(call<LONG(const AdapterRecord *, NetInfo *)>(*lib, "KOVA_GetNetConfig", nullptr, &info), -99);
}

TEST_F(GuardFamilies, OidQueryWithoutABytesReturnedPointer) {
    bringUp();
    BYTE mac[6] = {};
    EXPECT_EQ(call<LONG(DWORD, LPVOID, DWORD, LPDWORD)>(*lib, "KOVA_OIDQueryInfo", 0x01010102, mac, 6, nullptr), 1);
    EXPECT_NE(mac[0] | mac[1] | mac[2], 0) << "the driver's answer arrived";
    driver.failOid(0x01010102);
    EXPECT_EQ(call<LONG(DWORD, LPVOID, DWORD, LPDWORD)>(*lib, "KOVA_OIDQueryInfo", 0x01010102, mac, 6, nullptr), 0);
}

TEST_F(GuardFamilies, FailedMacQueryIsMinus99) {
    bringUp();
    driver.failOid(0x01010102);
    BYTE mac[6] = {};
    EXPECT_EQ(call<LONG(LPBYTE)>(*lib, "KOVA_GetMacAddrs", mac), -99);
}

TEST_F(GuardFamilies, HostedNetworkOnXpIsNeverReportedAsDone) {
    bringUp();
    ExtAPConfigData config{};
    EXPECT_EQ(call<LONG(ExtAPConfigData *)>(*lib, "KOVA_ReadExtAPConfig", &config), -5);
    EXPECT_EQ(call<LONG(ExtAPConfigData)>(*lib, "KOVA_HostedNetworkSetup", config), 0);
    EXPECT_EQ(call<LONG(ExtAPConfigData)>(*lib, "KOVA_WriteExtAPConfig", config), 0);
}

TEST_F(GuardFamilies, NormalisedVersionAndSideBandResults) {
    bringUp();
    DWORD eeprom = 0, firmware = 0;
    LONG sideBand = 0;
    EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_GetEEPROMVer", &eeprom), 1);
    EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_GetFirmwareVer", &firmware), 1);
    EXPECT_EQ(call<LONG(LPLONG)>(*lib, "KOVA_GetSideBandParaFromE2PROM_BG", &sideBand), 1);
    EXPECT_EQ(sideBand, 1);
    driver.failOid(0x0D710119);
    EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_GetEEPROMVer", &eeprom), 0);
    LONG model = -1;
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_GetCurrentDeviceModel", &model), 1);
    EXPECT_EQ(model, 4);
}

TEST_F(GuardFamilies, InitialStateAndAntennaQueriesUseTheXpNumbers) {
    bringUp();
    driver.answerOid(0x0D710181, sim::driver::le32(5));
    DWORD state = 0, antennas = 0;
    EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_QueryInitialState", &state), 1);
    EXPECT_EQ(state, 5u);
    EXPECT_EQ(call<LONG(LPDWORD)>(*lib, "KOVA_QueryAntennaNumber", &antennas), 1);
    EXPECT_EQ(antennas, 2u);
    ASSERT_TRUE(driver.lastRequest());
    EXPECT_EQ(driver.lastRequest()->oid, 0x0D7101BFu);
    EXPECT_EQ(driver.lastRequest()->outLength, 4u);
}

}  // namespace
