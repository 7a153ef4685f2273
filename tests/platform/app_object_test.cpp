// The application object's load and unload steps, on the library's code.
#include <gtest/gtest.h>

#include <cstring>

#include "api/gvar.h"
#include "api/korvane_app.h"
#include "korvane_library.h"
#include "platform/psk_cache.h"
#include "platform/registry_client.h"
#include "platform/settings.h"

namespace {

class AppObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::make_unique<Snapshot>();
        std::memcpy(saved_->bytes, &gVar, sizeof(gVar));
    }
    void TearDown() override { std::memcpy(&gVar, saved_->bytes, sizeof(gVar)); }
    struct Snapshot {
        alignas(GlobalVar) unsigned char bytes[sizeof(GlobalVar)];
    };
    std::unique_ptr<Snapshot> saved_;
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

TEST_F(AppObjectTest, LoadSetsOsCodeSettingsThenRegistryClient) {
    machine.setWindows(5, 1, 2600);
    machine.setAdministrator(false);
    // The registry client is built from the settings, so these values show
    // that the settings existed first.
    kvtest::writeSettings(machine, "AllowStandardUserSetAdvance=0\r\nAllowStandardUserSetProfile=1\r\nEncryptedPassword=0\r\n");
    {
        CKorvaneApp app;
        EXPECT_EQ(gVar.nOSCode, 21);
        ASSERT_NE(gVar.pSettings, nullptr);
        ASSERT_NE(gVar.pRegistryClient, nullptr);
        EXPECT_EQ(gVar.pRegistryClient->AllowAdvance(), 0);
        EXPECT_EQ(gVar.pRegistryClient->AllowProfile(), 1);
        EXPECT_EQ(gVar.pRegistryClient->EncryptPasswords(), 0);
        EXPECT_EQ(gVar.pRegistryClient->IsAdministrator(), 1);
        EXPECT_EQ(gVar.pRegistryClient->IsVistaOrLater(), 0);
        // Everything else stays zero until the exports set it.
        EXPECT_FALSE(gVar.bReady);
        EXPECT_EQ(gVar.pSoftAP, nullptr);
        EXPECT_EQ(gVar.m_hTirsel, nullptr);
        EXPECT_EQ(gVar.pHwidTable, nullptr);
        EXPECT_EQ(gVar.nEnableDhcpServer.load(), 0);
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.m_pszAppName, nullptr);
    }
    EXPECT_EQ(gVar.pSettings, nullptr);
    EXPECT_EQ(gVar.pRegistryClient, nullptr);
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(AppObjectTest, VistaFlagFollowsTheOsCode) {
    machine.setWindows(6, 0, 6002);
    CKorvaneApp app;
    EXPECT_EQ(gVar.nOSCode, 31);
    EXPECT_EQ(gVar.pRegistryClient->IsVistaOrLater(), 1);
}

TEST_F(AppObjectTest, UnloadTouchesNothingElse) {
    auto *app = new CKorvaneApp();
    // Members that only KOVA_DeInitial releases.
    AdapterList table{};
    gVar.bReady = true;
    gVar.pSoftAP = reinterpret_cast<SoftAP *>(0x1234);
    gVar.m_hTirsel = reinterpret_cast<HMODULE>(0x5678);
    gVar.pHwidTable = &table;
    gVar.bHwidTableLoaded = true;
    gVar.nEnableDhcpServer = 2;
    delete app;
    EXPECT_EQ(gVar.pSettings, nullptr);
    EXPECT_EQ(gVar.pRegistryClient, nullptr);
    EXPECT_TRUE(gVar.bReady);
    EXPECT_EQ(gVar.pSoftAP, reinterpret_cast<SoftAP *>(0x1234));
    EXPECT_EQ(gVar.m_hTirsel, reinterpret_cast<HMODULE>(0x5678));
    EXPECT_EQ(gVar.pHwidTable, &table);
    EXPECT_TRUE(gVar.bHwidTableLoaded);
    EXPECT_EQ(gVar.nEnableDhcpServer.load(), 2);
}

TEST_F(AppObjectTest, UnloadWipesTheKeptPreSharedKey) {
    auto *app = new CKorvaneApp();
    const BYTE ssid[] = {'n', 'e', 't'};
    BYTE psk[40];
    ASSERT_EQ(CachedPassphraseToPsk("passphrase", ssid, sizeof(ssid), psk), 1);
    ASSERT_TRUE(PskCacheHoldsEntry());
    delete app;
    EXPECT_FALSE(PskCacheHoldsEntry());
}

}  // namespace
