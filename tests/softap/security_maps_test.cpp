// The authentication and cipher maps on both generations, and the Vista
// numbering of the key and mode requests, on the library's code directly
// (no access-point object of the Vista class exists yet).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "softap/security_keys.h"
#include "tests/softap/base_object_fixture.h"

namespace {

using sim::driver::Bytes;

struct Generation {
    const char *name;
    DWORD major, minor, build;
    LONG osCode;
};
const Generation kXp = {"XP", 5, 1, 2600, 21};
const Generation kVista = {"Vista", 6, 0, 6000, 31};

class SecurityMaps : public kvtest::LibraryStateTest {
protected:
    void on(const Generation &g) {
        machine.setWindows(g.major, g.minor, g.build);
        start();
        ASSERT_EQ(gVar.nOSCode, g.osCode);
    }
};

// One row per code: record code, then the 2000/XP and the Vista driver code.
// Every row maps both ways; the rows with a record code outside the
// tables only map to the driver.
TEST_F(SecurityMaps, AuthenticationCodes) {
    const struct {
        LONG record;
        DWORD xp, vista;
        bool roundTrip;
    } rows[] = {
        {0, 0, 1, true},           {1, 1, 2, true},           {2, 2, 0x80000004, true}, {3, 3, 3, true},
        {4, 4, 4, true},           {5, 5, 5, true},           {6, 6, 6, true},          {7, 7, 7, true},
        {8, 8, 0x80000000, true},  {9, 9, 0x80000001, true},  {12, 0, 1, false},        {-1, 0, 1, false},
    };
    for (const Generation *g : {&kXp, &kVista}) {
        on(*g);
        for (const auto &row : rows) {
            SCOPED_TRACE(testing::Message() << g->name << " record " << row.record);
            DWORD driverCode = g == &kXp ? row.xp : row.vista;
            EXPECT_EQ(SoftAP::AuthModeToDriver(row.record), driverCode);
            if (row.roundTrip) EXPECT_EQ(SoftAP::AuthModeFromDriver(driverCode), row.record);
        }
    }
}

TEST_F(SecurityMaps, UnknownAuthenticationCodesReadAsOpen) {
    const struct {
        const Generation *g;
        DWORD stored;
    } rows[] = {{&kXp, 10}, {&kXp, 0x80000004}, {&kVista, 0}, {&kVista, 8}, {&kVista, 0x80000002}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.g->name << " stored " << row.stored);
        on(*row.g);
        EXPECT_EQ(SoftAP::AuthModeFromDriver(row.stored), AP_AUTH_OPEN);
    }
}

TEST_F(SecurityMaps, EncryptionCodes) {
    const struct {
        LONG record;
        DWORD xp, vista;
        bool roundTrip;
    } rows[] = {
        {0, 0, 0x101, true}, {1, 1, 0, true}, {4, 4, 2, true}, {6, 6, 4, true},
        {8, 8, 0x80000000, true}, {2, 1, 0, false}, {5, 1, 0, false}, {-3, 1, 0, false},
    };
    for (const Generation *g : {&kXp, &kVista}) {
        on(*g);
        for (const auto &row : rows) {
            SCOPED_TRACE(testing::Message() << g->name << " record " << row.record);
            DWORD driverCode = g == &kXp ? row.xp : row.vista;
            EXPECT_EQ(SoftAP::EncryptionToDriver(row.record), driverCode);
            if (row.roundTrip) EXPECT_EQ(SoftAP::EncryptionFromDriver(driverCode), row.record);
        }
    }
    const struct {
        const Generation *g;
        DWORD stored;
    } unknown[] = {{&kXp, 2}, {&kXp, 0x101}, {&kVista, 5}, {&kVista, 6}, {&kVista, 1}};
    for (const auto &row : unknown) {
        SCOPED_TRACE(testing::Message() << row.g->name << " stored " << row.stored);
        on(*row.g);
        EXPECT_EQ(SoftAP::EncryptionFromDriver(row.stored), AP_ENCRYPTION_NONE);
    }
}

TEST_F(SecurityMaps, BuildWepKeyStaysWithinItsFieldAndBuffer) {
    on(kXp);
    CHAR field[64];
    std::memset(field, 'k', sizeof(field));  // no terminator
    BYTE buffer[kWepWorkBufferSize + 4];
    std::memset(buffer, 0, sizeof(buffer));
    std::memset(buffer + kWepWorkBufferSize, 0xEE, 4);
    auto *key = reinterpret_cast<NDIS_802_11_KEY *>(buffer);
    EXPECT_EQ(SoftAP::BuildWepKey(key, kWepWorkBufferSize, field, 1, 1, 1), 1);
    EXPECT_EQ(key->KeyLength, 64u);
    EXPECT_EQ(key->Length, 103u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[kWepWorkBufferSize + i], 0xEE);

    // A buffer that cannot hold the key is refused and left alone.
    BYTE small[kKeyRecordOverhead + 13] = {};
    auto *smallKey = reinterpret_cast<NDIS_802_11_KEY *>(small);
    EXPECT_EQ(SoftAP::BuildWepKey(smallKey, sizeof(small), field, 1, 1, 1), 0);
    EXPECT_EQ(smallKey->KeyLength, 0u);
    EXPECT_EQ(SoftAP::BuildWepKey(smallKey, sizeof(small), "abcdefghijklm", 1, 1, 1), 1);
    EXPECT_EQ(smallKey->Length, 52u);

    BYTE other[kWepWorkBufferSize] = {};
    auto *otherKey = reinterpret_cast<NDIS_802_11_KEY *>(other);
    EXPECT_EQ(SoftAP::BuildWepKey(otherKey, sizeof(other), "", 1, 1, 1), 0);
    EXPECT_EQ(SoftAP::BuildWepKey(otherKey, sizeof(other), "abcde", 1, 5, 5), 0) << "key numbers are 1 to 4";
    EXPECT_EQ(SoftAP::BuildWepKey(otherKey, sizeof(other), "abcde", 1, 0, 0), 0);
    EXPECT_EQ(otherKey->KeyLength, 0u);
}

// The object's driver requests and registry values on Vista.
class VistaSecurity : public kvtest::BaseObjectTest {
protected:
    void SetUp() override {
        bootOn(kVista.major, kVista.minor, kVista.build);
        ASSERT_EQ(gVar.nOSCode, kVista.osCode);
    }
};

TEST_F(VistaSecurity, ModesUseTheNativeWifiNumbering) {
    drv->setDword("authenticationMode", 0x80000004);
    LONG mode = -1;
    EXPECT_EQ(ap.QueryAuthMode(&mode), 1);
    EXPECT_EQ(mode, AP_AUTH_AUTO);
    EXPECT_EQ(drv->requestsFor(0xFF0C0035).size(), 1u);

    const std::string apDefault = adapter->classKey() + "\\ApDefault";
    const struct {
        const char *stored;
        LONG mode;
    } rows[] = {{"2147483652", AP_AUTH_AUTO}, {"2147483649", AP_AUTH_WPA_WPA2_PSK}, {"0", AP_AUTH_OPEN},
                {"7", AP_AUTH_WPA2_PSK}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored);
        machine.registry.setString(apDefault, "AuthMode", row.stored);
        machine.registry.setString(apDefault, "AuthenType", "3");  // the 2000/XP value is not read
        mode = -1;
        EXPECT_EQ(ap.ReadAuthMode(&mode), 1);
        EXPECT_EQ(mode, row.mode);
    }
}

TEST_F(VistaSecurity, KeysUseTheProxyIdentifiers) {
    dataDlgAuthSecu s{};
    s.enumAuthenMode = AP_AUTH_WPA_WPA2_PSK;
    s.enumEncryStatus = AP_ENCRYPTION_WEP;
    std::memcpy(s.chPSKKey, "password", 8);
    s.nPSKKeyLen = 8;
    std::memcpy(s.chWEPKey1, "abcde", 5);
    s.nKey1Type = 1;
    ap.SetAuthSecuKey(&s, reinterpret_cast<const BYTE *>("IEEE"), 4);
    auto sent = drv->requests();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].oid, 0xFF8C0038u);
    EXPECT_EQ(sent[0].bytesIn.size(), 71u);
    EXPECT_EQ(sent[1].oid, 0xFF8C0038u);
    for (size_t i = 2; i < 5; ++i) EXPECT_EQ(sent[i].oid, 0xFF8C0039u);
    EXPECT_TRUE(machine.debug.contains("Set Add WPAPSK Key Oid ADD_KEY = 0xff8c0038 (Status=1)"));
}

}  // namespace
