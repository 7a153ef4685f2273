// The key exports as the utility calls them on XP: the key records that reach
// the driver byte for byte, which keys a security setting installs, the
// refusals, and the authentication-mode reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "softap/ap_config.h"
#include "tests/api/ap_fixture.h"

namespace {

using sim::driver::Bytes;
using sim::driver::Request;

const DWORD kAddKey = 0x0D81011D;
const DWORD kRemoveKey = 0x0D81011E;
const DWORD kAuthenticationModeQuery = 0x0D010118;

void put32(Bytes &b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); }

// NDIS_802_11_KEY as the driver must see it.
Bytes keyRecord(DWORD keyIndex, const Bytes &material, bool broadcastBssid) {
    Bytes b(32 + material.size() + 7, 0);
    put32(b, 0, static_cast<DWORD>(b.size()));
    put32(b, 4, keyIndex);
    put32(b, 8, static_cast<DWORD>(material.size()));
    if (broadcastBssid) std::memset(b.data() + 12, 0xFF, 6);
    std::memcpy(b.data() + 32, material.data(), material.size());
    return b;
}

Bytes removeRecord(DWORD keyIndex) {
    Bytes b(16, 0);
    put32(b, 0, 16);
    put32(b, 4, keyIndex);
    std::memset(b.data() + 8, 0xFF, 6);
    return b;
}

Bytes hexBytes(const std::string &hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

Bytes textBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

void setText(CHAR (&field)[64], const std::string &text) {
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), text.size() < sizeof(field) ? text.size() : sizeof(field));
}

class SecurityExports : public kvtest::AccessPointTest {
protected:
    void SetUp() override { bringUp(); }

    void setAuthSecuKey(const dataDlgAuthSecu &security, const std::string &ssid) {
        call<void(const dataDlgAuthSecu *, LPCSTR, LONG)>(*lib, "KOVA_SetAuthSecuKey", &security, ssid.c_str(),
                                                          static_cast<LONG>(ssid.size()));
    }
    // The key requests the last call sent.
    std::vector<Request> keyRequests() const {
        std::vector<Request> out;
        for (const auto &r : driver.requests())
            if (r.oid == kAddKey || r.oid == kRemoveKey) out.push_back(r);
        return out;
    }

    dataDlgAuthSecu wep() const {
        dataDlgAuthSecu s{};
        s.enumAuthenMode = AP_AUTH_SHARED;
        s.enumEncryStatus = AP_ENCRYPTION_WEP;
        return s;
    }
    dataDlgAuthSecu psk(const std::string &key, LONG length) const {
        dataDlgAuthSecu s{};
        s.enumAuthenMode = AP_AUTH_WPA2_PSK;
        s.enumEncryStatus = AP_ENCRYPTION_AES;
        std::memcpy(s.chPSKKey, key.data(), key.size() < 64 ? key.size() : 64);
        s.nPSKKeyLen = length;
        return s;
    }
};

TEST_F(SecurityExports, WepKeysReachTheDriverByteForByte) {
    dataDlgAuthSecu s = wep();
    s.nKeyIndex = 2;  // key 3 transmits
    setText(s.chWEPKey1, "0a1B2c3D4e");  // 40-bit, hexadecimal
    s.nKey1Type = 0;
    setText(s.chWEPKey2, "abcdefghijklm");  // 104-bit, characters
    s.nKey2Type = 1;
    setText(s.chWEPKey3, "00112233445566778899aAbBcC");  // 104-bit, hexadecimal
    s.nKey3Type = 0;
    setText(s.chWEPKey4, "");
    s.nKey4Type = 0;
    setAuthSecuKey(s, "QuentaAP");

    auto sent = keyRequests();
    ASSERT_EQ(sent.size(), 4u);
    const struct {
        DWORD oid;
        Bytes bytes;
    } expected[] = {
        {kAddKey, keyRecord(0, hexBytes("0a1b2c3d4e"), true)},
        {kAddKey, keyRecord(1, textBytes("abcdefghijklm"), true)},
        {kAddKey, keyRecord(0x80000002, hexBytes("00112233445566778899aabbcc"), true)},
        {kRemoveKey, removeRecord(3)},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("key " + std::to_string(i + 1));
        EXPECT_EQ(sent[i].oid, expected[i].oid);
        EXPECT_EQ(sent[i].bytesIn, expected[i].bytes);
        EXPECT_TRUE(sent[i].ok);
    }
    EXPECT_EQ(expected[0].bytes.size(), 44u);
    EXPECT_EQ(expected[1].bytes.size(), 52u);
    EXPECT_EQ(driver.bytes("wepKey2"), textBytes("abcdefghijklm"));
    EXPECT_EQ(driver.dword("wepTransmitKey"), 2u);
    EXPECT_TRUE(driver.bytes("wepKey4").empty());
    // The lines name the keys, never their bytes.
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::SetAuthSecuKey(), Set Add WEP Key2 Oid ADD_KEY = 0x0d81011d (Status=1), "
        "pKey->KeyLength(byte)=13, pKey->KeyIndex(zero base)=0x1"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::SetAuthSecuKey(): REMOVE_KEY WEP Key4 Oid = 0x0d81011e (Status=1)"));
    EXPECT_FALSE(machine.debug.contains("abcdefghijklm"));
    EXPECT_FALSE(machine.debug.contains("0a1B2c3D4e"));
}

// Keys that are not 40 or 104 bits are removed, and a transmit index
// outside 0..3 marks no key.
TEST_F(SecurityExports, WepKeysOfOtherSizesAreRemoved) {
    const struct {
        const char *name;
        const char *text;
        LONG type;
        LONG keyIndex;
        bool added;
        DWORD sentIndex;
    } rows[] = {
        {"9 hex digits give 4 bytes", "012345678", 0, 0, false, 0},
        {"5 characters", "abcde", 1, 0, true, 0x80000000},
        {"64 characters fill the field", "0123456789012345678901234567890123456789012345678901234567890123", 1, 0,
         false, 0},
        {"64 hex digits give 32 bytes", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", 0, 0,
         false, 0},
        {"transmit index 4 marks none", "abcde", 1, 4, true, 0},
        {"negative transmit index", "abcde", 1, -1, true, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearRequests();
        dataDlgAuthSecu s = wep();
        s.nKeyIndex = row.keyIndex;
        std::memcpy(s.chWEPKey1, row.text, std::strlen(row.text));  // no terminator when the field is full
        s.nKey1Type = row.type;
        setAuthSecuKey(s, "QuentaAP");
        auto sent = keyRequests();
        ASSERT_EQ(sent.size(), 4u);
        if (row.added) {
            EXPECT_EQ(sent[0].oid, kAddKey);
            EXPECT_EQ(sent[0].bytesIn, keyRecord(row.sentIndex, textBytes(row.text), true));
        } else {
            EXPECT_EQ(sent[0].oid, kRemoveKey);
            EXPECT_EQ(sent[0].bytesIn, removeRecord(0));
        }
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(sent[i].oid, kRemoveKey);
    }
}

TEST_F(SecurityExports, PassphraseIsMappedWithTheSsid) {
    // IEEE 802.11i, annex H.4: "password" with the SSID "IEEE".
    setAuthSecuKey(psk("password", 8), "IEEE");
    auto sent = keyRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oid, kAddKey);
    Bytes pmk = hexBytes("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
    EXPECT_EQ(sent[0].bytesIn, keyRecord(0x80000000, pmk, false));
    EXPECT_EQ(sent[0].bytesIn.size(), 71u);
    EXPECT_EQ(driver.bytes("pairwiseKey"), pmk);
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::SetAuthSecuKey(), Set Add WPAPSK Key Oid ADD_KEY = 0x0d81011d (Status=1), "
        "pKey->KeyLength(byte)=32, pKey->KeyIndex(zero base)=0x80000000"));
    EXPECT_FALSE(machine.debug.contains("password"));
}

// The passphrase is the field's text up to its terminator: a length that
// disagrees is logged and never cuts it.
TEST_F(SecurityExports, ThePassphraseIsTheTextUpToItsTerminator) {
    const std::string password = "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e";
    const std::string password123 = "c94d43568763e699fe5252f2b710d034a55c2bb762af6ae5869efb12d730498b";
    const struct {
        const char *text;
        LONG length;
        const std::string &key;
        bool mismatchLogged;
    } rows[] = {
        {"password", 8, password, false},
        {"password", 0, password, true},
        {"password", 63, password, true},
        {"password", -1, password, true},
        {"password123", 8, password123, true},
        {"password123", 11, password123, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.text << " " << row.length);
        driver.clearRequests();
        machine.debug.clear();
        setAuthSecuKey(psk(row.text, row.length), "IEEE");
        auto sent = keyRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytesIn, keyRecord(0x80000000, hexBytes(row.key), false));
        EXPECT_EQ(machine.debug.contains("nPSKKeyLen " + std::to_string(row.length) + " does not match chPSKKey"),
                  row.mismatchLogged);
        EXPECT_FALSE(machine.debug.contains("password"));
    }
}

TEST_F(SecurityExports, SixtyFourHexDigitsAreTheKeyItself) {
    const std::string hex = "000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f";
    setAuthSecuKey(psk(hex, 64), "IEEE");
    auto sent = keyRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytesIn, keyRecord(0x80000000, hexBytes(hex), false));
    EXPECT_FALSE(machine.debug.contains("0A0B0C0D"));
}

TEST_F(SecurityExports, KeysThatCannotBeMadeAreNotSent) {
    const std::string hexWithZ = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1z";
    const struct {
        const char *name;
        std::string key;
        LONG length;
        std::string ssid;
        const char *setting;
    } rows[] = {
        {"64 characters with a non-digit", hexWithZ, 64, "IEEE", "chPSKKey"},
        {"64 characters without the length 64", std::string(64, 'a'), 65, "IEEE", "chPSKKey is too long"},
        {"64 characters with length 8", std::string(64, 'b'), 8, "IEEE", "chPSKKey is too long"},
        {"empty passphrase", "", 0, "IEEE", "chPSKKey is empty"},
        {"empty passphrase with a length", "", 8, "IEEE", "chPSKKey is empty"},
        {"SSID of 33 bytes", "password", 8, std::string(33, 's'), "SSID"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        driver.clearRequests();
        machine.debug.clear();
        setAuthSecuKey(psk(row.key, row.length), row.ssid);
        EXPECT_TRUE(keyRequests().empty());
        EXPECT_TRUE(machine.debug.contains("WPAPSK key not installed"));
        EXPECT_TRUE(machine.debug.contains(row.setting));
        if (!row.key.empty()) EXPECT_FALSE(machine.debug.contains(row.key.substr(0, 16)));
    }
}

// Which keys a setting installs: the pre-shared key for the PSK modes, the
// WEP keys for WEP encryption or the shared and automatic modes.
TEST_F(SecurityExports, SettingsChooseTheKeys) {
    const struct {
        LONG auth, encryption;
        size_t pskAdds, wepRequests;
    } rows[] = {
        {AP_AUTH_OPEN, AP_ENCRYPTION_NONE, 0, 0}, {AP_AUTH_OPEN, AP_ENCRYPTION_WEP, 0, 4},
        {AP_AUTH_SHARED, AP_ENCRYPTION_TKIP, 0, 4}, {AP_AUTH_AUTO, AP_ENCRYPTION_NONE, 0, 4},
        {AP_AUTH_WPA_PSK, AP_ENCRYPTION_TKIP, 1, 0}, {AP_AUTH_WPA2_PSK, AP_ENCRYPTION_AES, 1, 0},
        {AP_AUTH_WPA_WPA2_PSK, AP_ENCRYPTION_WEP, 1, 4}, {AP_AUTH_WPA2, AP_ENCRYPTION_AES, 0, 0},
        {AP_AUTH_WPA_WPA2, AP_ENCRYPTION_TKIP_AES, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "auth " << row.auth << " encryption " << row.encryption);
        driver.clearRequests();
        dataDlgAuthSecu s = psk("password", 8);
        s.enumAuthenMode = row.auth;
        s.enumEncryStatus = row.encryption;
        setText(s.chWEPKey1, "abcde");
        s.nKey1Type = 1;
        setAuthSecuKey(s, "IEEE");
        auto sent = keyRequests();
        ASSERT_EQ(sent.size(), row.pskAdds + row.wepRequests);
        if (row.pskAdds) EXPECT_EQ(sent[0].bytesIn.size(), 71u) << "the pre-shared key comes first";
        // Nothing but keys: no mode, cipher, RADIUS or rekey request.
        for (const auto &r : kvtest::withoutProbe(driver)) EXPECT_TRUE(r.oid == kAddKey || r.oid == kRemoveKey);
    }
}

TEST_F(SecurityExports, FailedKeyRequestsDoNotStopTheOthers) {
    driver.failNth(sim::driver::RequestKind::identifier(kAddKey), 1);
    dataDlgAuthSecu s = wep();
    setText(s.chWEPKey1, "abcde");
    s.nKey1Type = 1;
    setText(s.chWEPKey2, "fghij");
    s.nKey2Type = 1;
    setAuthSecuKey(s, "QuentaAP");
    auto sent = keyRequests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_FALSE(sent[0].ok);
    EXPECT_TRUE(sent[1].ok);
    EXPECT_TRUE(machine.debug.contains("Set Add WEP Key1 Oid ADD_KEY = 0x0d81011d (Status=0)"));
    EXPECT_EQ(driver.bytes("wepKey2"), textBytes("fghij"));
}

TEST_F(SecurityExports, AuthenticationModeFromTheDriver) {
    LONG mode = -1;
    driver.setDword("authenticationMode", 7);
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_QueryAuthMode", &mode), 1);
    EXPECT_EQ(mode, AP_AUTH_WPA2_PSK);
    EXPECT_EQ(driver.requestsFor(kAuthenticationModeQuery).size(), 1u);

    driver.setDword("authenticationMode", 12);  // not a 2000/XP code
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_QueryAuthMode", &mode), 1);
    EXPECT_EQ(mode, AP_AUTH_OPEN);

    driver.setDword("authenticationMode", 4);
    driver.failOid(kAuthenticationModeQuery);
    mode = -1;
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_QueryAuthMode", &mode), 0);
    EXPECT_EQ(mode, AP_AUTH_OPEN) << "open when the driver does not answer";
}

TEST_F(SecurityExports, AuthenticationModeFromTheStoredSettings) {
    const std::string apDefault = driverKey() + "\\ApDefault";
    machine.registry.setString(apDefault, "AuthenType", "9");
    LONG mode = -1;
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_ReadAuthMode", &mode), 1);
    EXPECT_EQ(mode, AP_AUTH_WPA_WPA2_PSK);

    machine.registry.setString(apDefault, "AuthenType", "15");
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_ReadAuthMode", &mode), 1);
    EXPECT_EQ(mode, AP_AUTH_OPEN);

    machine.registry.create(apDefault)->eraseValue("AuthenType");
    mode = 3;
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_ReadAuthMode", &mode), -5);
    EXPECT_EQ(mode, 3) << "unchanged when the value does not read";
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::ReadAuthMode() Get REGSTR_AUTHEN_TYPE failed"));
}

TEST_F(SecurityExports, GuardsComeFirst) {
    deInitial();
    driver.clearRequests();
    LONG mode = -1;
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_QueryAuthMode", &mode), 0);
    EXPECT_EQ(call<LONG(LONG *)>(*lib, "KOVA_ReadAuthMode", &mode), 0);
    EXPECT_EQ(mode, -1);
    setAuthSecuKey(psk("password", 8), "IEEE");
    EXPECT_TRUE(driver.requests().empty());
}

}  // namespace
