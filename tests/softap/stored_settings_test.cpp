// The stored-settings operations that no export reaches: the driver's test
// switch, the NDIS version query and the band-to-mode conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/softap/base_object_fixture.h"

namespace {

const DWORD kDriverVersion = 0x00010110;  // OID_GEN_DRIVER_VERSION
const char kSentinel = '#';

class StoredSettingsObject : public kvtest::BaseObjectTest {};

TEST_F(StoredSettingsObject, TestSwitchIsReadAsText) {
    char out[8];
    std::memset(out, kSentinel, sizeof(out));
    ap.ReadTGnWiFiTest(out, sizeof(out));
    EXPECT_EQ(out[0], kSentinel);
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadTGnWiFiTest failed\n"));

    // Stored without terminator: the text still ends with the data.
    machine.registry.setString(adapter->classKey(), "TGnWifiTest", "1", false);
    ap.ReadTGnWiFiTest(out, sizeof(out));
    EXPECT_STREQ(out, "1");

    machine.registry.setString(adapter->classKey(), "TGnWifiTest", "1234567");
    ap.ReadTGnWiFiTest(out, sizeof(out));
    EXPECT_STREQ(out, "1234567");

    // One character more than the buffer holds with its terminator.
    std::memset(out, kSentinel, sizeof(out));
    machine.debug.clear();
    machine.registry.setString(adapter->classKey(), "TGnWifiTest", "12345678");
    ap.ReadTGnWiFiTest(out, sizeof(out));
    EXPECT_EQ(out[0], kSentinel);
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadTGnWiFiTest failed\n"));
}

TEST_F(StoredSettingsObject, NdisVersionIsTwoBytesFromTheDriver) {
    WORD version = 0;
    EXPECT_EQ(ap.GetNdisVersion(&version), 1);
    EXPECT_EQ(version, 0x0501);
    auto sent = drv->requestsFor(kDriverVersion);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].outLength, 2u);
    EXPECT_TRUE(machine.debug.contains("[Korvane] GetNdisVersion(): 1\n"));

    drv->failOid(kDriverVersion);
    EXPECT_EQ(ap.GetNdisVersion(&version), 0);
    EXPECT_TRUE(machine.debug.contains("[Korvane] GetNdisVersion(): 0\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- GetNdisVersion()\n"));
}

TEST_F(StoredSettingsObject, WirelessModeByBand) {
    const struct {
        const char *band;
        LONG withN, withoutN;
    } rows[] = {
        {"2.4G", WMODE_BGN, WMODE_BG}, {"5G", WMODE_AN, WMODE_A}, {"2.4g", WMODE_BG, WMODE_BG},
        {"5g", WMODE_BG, WMODE_BG},    {"2.4G ", WMODE_BG, WMODE_BG}, {"", WMODE_BG, WMODE_BG},
        {nullptr, WMODE_BG, WMODE_BG},
    };
    for (bool elevenN : {true, false}) {
        // Model 4 with the 802.11n nibble set, or a capability value without it.
        machine.registry.setDword(adapter->classKey(), "CountryWirelessMode", elevenN ? 0x11000000 : 0x10000000);
        for (const auto &row : rows) {
            SCOPED_TRACE(testing::Message() << (row.band ? row.band : "(null)") << " 802.11n " << elevenN);
            EXPECT_EQ(ap.GetWirelessModeByBand(row.band), elevenN ? row.withN : row.withoutN);
        }
    }
}

}  // namespace
