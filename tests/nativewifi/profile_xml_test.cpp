// The WLAN profile document of a profile record, compared with the expected
// documents byte for byte; every document made is also read back by the
// XML document object and the WLAN service's profile check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nativewifi/profile_xml.h"
#include "tests/nativewifi/xml_test_support.h"
#include "tests/platform/library_state_fixture.h"

namespace {

using kvtest::Narrow;

const std::string kHead =
    "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">";
const std::string kOneXOpen = "<OneX xmlns=\"http://www.microsoft.com/networking/OneX/v1\">";

// The document of an infrastructure ("ESS") or ad hoc profile for SSID
// "home" around its security element's content.
std::string HomeDocument(bool ess, const std::string &security) {
    return kHead + "<name><![CDATA[home]]></name><SSIDConfig><SSID><hex>686f6d65</hex><name>home</name></SSID>" +
           (ess ? "<nonBroadcast>true</nonBroadcast>" : "") + "</SSIDConfig><connectionType>" +
           (ess ? "ESS" : "IBSS") + "</connectionType><connectionMode>" + (ess ? "auto" : "manual") +
           "</connectionMode><autoSwitch>false</autoSwitch><MSM><security>" + security +
           "</security></MSM></WLANProfile>";
}

std::string AuthEncryption(const char *authentication, const char *encryption, const char *oneX) {
    return std::string("<authEncryption><authentication>") + authentication + "</authentication><encryption>" +
           encryption + "</encryption><useOneX>" + oneX + "</useOneX></authEncryption>";
}

class WlanProfileXml : public kvtest::LibraryStateTest {
protected:
    WlanProfileXml() {
        std::memset(&profile, 0, sizeof(profile));
        setSsid("home");
        profile.CipherMode = 1;
        // Sentinels: the outputs are replaced, and nothing is written past them.
        fill(name, kWlanProfileNameUnits + 1);
        fill(document, kWlanProfileXmlUnits + 1);
        fill(user, kWlanUserXmlUnits + 1);
    }
    static void fill(WCHAR *text, size_t units) {
        for (size_t i = 0; i < units; ++i) text[i] = 'G';
    }
    void setSsid(const std::string &ssid) {
        std::memset(profile.SSID, 0, sizeof(profile.SSID));
        std::memcpy(profile.SSID, ssid.data(), ssid.size());
        profile.SSIDLength = static_cast<ULONG>(ssid.size());
    }
    BOOL build() {
        BOOL result = builder.BuildProfileXml(name, &profile, &bssType, document, user, nullptr, nullptr);
        EXPECT_EQ(name[kWlanProfileNameUnits], 'G');
        EXPECT_EQ(document[kWlanProfileXmlUnits], 'G');
        EXPECT_EQ(user[kWlanUserXmlUnits], 'G');
        if (result) {
            EXPECT_TRUE(kvtest::AcceptedAsProfile(document));
            if (user[0]) EXPECT_TRUE(kvtest::LoadsAsXml(user));
        }
        return result;
    }
    std::string documentText() const { return Narrow(document, kWlanProfileXmlUnits); }
    std::string userText() const { return Narrow(user, kWlanUserXmlUnits); }
    std::string nameText() const { return Narrow(name, kWlanProfileNameUnits); }
    bool documentHas(const std::string &fragment) const { return documentText().find(fragment) != std::string::npos; }

    ProfileData profile;
    LONG bssType = -7;
    WCHAR name[kWlanProfileNameUnits + 1];
    WCHAR document[kWlanProfileXmlUnits + 1];
    WCHAR user[kWlanUserXmlUnits + 1];
    CWlanProfileXml builder{nullptr, nullptr};
};

TEST_F(WlanProfileXml, OpenAdHocProfile) {
    ASSERT_TRUE(build());
    EXPECT_EQ(documentText(),
              kHead + "<name><![CDATA[home]]></name><SSIDConfig><SSID><hex>686f6d65</hex><name>home</name></SSID>"
                      "</SSIDConfig><connectionType>IBSS</connectionType><connectionMode>manual</connectionMode>"
                      "<autoSwitch>false</autoSwitch><MSM><security><authEncryption><authentication>open"
                      "</authentication><encryption>none</encryption><useOneX>false</useOneX></authEncryption>"
                      "</security></MSM></WLANProfile>");
    EXPECT_TRUE(kvtest::ZeroFrom(document, documentText().size(), kWlanProfileXmlUnits));
    EXPECT_EQ(nameText(), "home");
    EXPECT_EQ(bssType, kDot11BssTypeIndependent);
    EXPECT_EQ(userText(), "");
    EXPECT_TRUE(machine.debug.contains("[KORVANE] GetWCharAuthModeFromProfData :ProfileData->b8021X = 0\n"));
}

TEST_F(WlanProfileXml, NetworkTypeAndDiagnosticChooseTheConnection) {
    profile.NetworkType = 1;
    ASSERT_TRUE(build());
    EXPECT_EQ(documentText(), HomeDocument(true, AuthEncryption("open", "none", "false")));
    EXPECT_EQ(bssType, kDot11BssTypeInfrastructure);

    profile.UseDiagnostic = 1;
    ASSERT_TRUE(build());
    EXPECT_TRUE(documentHas("<connectionMode>manual</connectionMode>"));
    profile.NetworkType = 5;
    ASSERT_TRUE(build());
    EXPECT_TRUE(documentHas("<connectionType>ESS</connectionType>"));
    EXPECT_EQ(bssType, kDot11BssTypeAny);
}

TEST_F(WlanProfileXml, WepProfileCarriesTheNamedKeyInHexadecimal) {
    profile.NetworkType = 1;
    profile.CipherMode = 0;
    profile.WEPKeyUse = 2;
    std::strcpy(profile.WEPKey1, "zzzzz");
    const std::string wep = AuthEncryption("open", "WEP", "false") +
                            "<sharedKey><keyType>networkKey</keyType><protected>false</protected>"
                            "<keyMaterial>61623C6465</keyMaterial></sharedKey><keyIndex>1</keyIndex>";
    const struct {
        const char *key;
        LONG type;
    } rows[] = {{"ab<de", 1}, {"61623c6465", 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        std::strcpy(profile.WEPKey2, row.key);
        profile.WEPKey2Type = row.type;
        ASSERT_TRUE(build());
        EXPECT_EQ(documentText(), HomeDocument(true, wep));
    }
}

TEST_F(WlanProfileXml, Wpa2PskProfileCarriesTheEscapedPassphraseOrTheHexKey) {
    profile.NetworkType = 1;
    profile.AuthMode = 7;
    profile.CipherMode = 6;
    const char passphrase[] = "pass word&1";
    std::memcpy(profile.WPAPSK, passphrase, sizeof(passphrase) - 1);
    profile.WPAPSKLength = sizeof(passphrase) - 1;
    ASSERT_TRUE(build());
    EXPECT_EQ(documentText(), HomeDocument(true, AuthEncryption("WPA2PSK", "AES", "false") +
                                                     "<sharedKey><keyType>passPhrase</keyType><protected>false"
                                                     "</protected><keyMaterial>pass&#32;word&amp;1</keyMaterial>"
                                                     "</sharedKey>"));
    const std::string hex(64, 'F');
    std::memcpy(profile.WPAPSK, hex.data(), 64);
    profile.WPAPSKLength = 64;
    ASSERT_TRUE(build());
    EXPECT_TRUE(documentHas("<keyType>networkKey</keyType><protected>false</protected><keyMaterial>" + hex +
                            "</keyMaterial>"));
    EXPECT_FALSE(machine.debug.contains("FFFFFFFF"));
}

TEST_F(WlanProfileXml, Wpa2PeapProfileCarriesTheEapPartAndTheUserCredentials) {
    profile.NetworkType = 1;
    profile.AuthMode = 6;
    profile.CipherMode = 6;
    profile.Use8021X = 1;
    profile.AuthenProtocol = 0;
    profile.TunnelProtocol = 26;
    std::strcpy(profile.ID, "jo");
    std::strcpy(profile.Password, "pw");
    FixedWideText<5000> eap, expectedUser;
    ASSERT_TRUE(CPeapMschapV2Xml().BuildXml(profile, eap, expectedUser));
    ASSERT_TRUE(build());
    EXPECT_EQ(documentText(),
              HomeDocument(true, AuthEncryption("WPA2", "AES", "true") +
                                     "<PMKCacheMode>enabled</PMKCacheMode><PMKCacheTTL>720</PMKCacheTTL>"
                                     "<PMKCacheSize>128</PMKCacheSize><preAuthMode>enabled</preAuthMode>"
                                     "<preAuthThrottle>3</preAuthThrottle>" +
                                     kOneXOpen + Narrow(eap.c_str()) + "</OneX>"));
    EXPECT_EQ(userText(), Narrow(expectedUser.c_str()));
    EXPECT_NE(userText().find("<MsChapV2:Password>pw</MsChapV2:Password>"), std::string::npos);
    EXPECT_FALSE(machine.debug.contains("pw"));
}

TEST_F(WlanProfileXml, EapTlsProfileWithSingleSignOn) {
    profile.NetworkType = 1;
    profile.AuthMode = 3;
    profile.CipherMode = 10;
    profile.Use8021X = 1;
    profile.AuthenProtocol = 1;
    profile.SSOInfoInProf = 1;
    std::strcpy(profile.ID, "jo");
    FixedWideText<5000> eap, expectedUser;
    ASSERT_TRUE(CEapTlsXml().BuildXml(profile, eap, expectedUser));
    ASSERT_TRUE(build());
    EXPECT_EQ(documentText(), HomeDocument(true, AuthEncryption("WPA", "TKIP", "true") + kOneXOpen +
                                                     "<cacheUserData>true</cacheUserData><maxAuthFailures>3"
                                                     "</maxAuthFailures><authMode>user</authMode><singleSignOn>"
                                                     "<type>preLogon</type><maxDelay>10</maxDelay></singleSignOn>" +
                                                     Narrow(eap.c_str()) + "</OneX>"));
    EXPECT_EQ(userText(), Narrow(expectedUser.c_str()));
    EXPECT_TRUE(machine.debug.contains("[KORVANE] GetWCharAuthModeFromProfData : PreLogon = preLogon\n"));
}

// OneX must hold an EAP configuration: single sign-on without 802.1X has
// nothing to apply to and is left out, with a warning.
TEST_F(WlanProfileXml, SingleSignOnWithoutEapIsLeftOut) {
    profile.SSOInfoInProf = 7;
    ASSERT_TRUE(build());
    EXPECT_EQ(documentText(), HomeDocument(false, AuthEncryption("open", "none", "false")));
    EXPECT_TRUE(machine.debug.contains("single sign-on without 802.1X is left out"));
}

// The maps give each record its texts; a record whose texts make a pair the
// WLAN service refuses (open with TKIP, WPA without 802.1X, a pre-shared key
// mode with 802.1X or without a cipher) is refused, with its numbers logged.
TEST_F(WlanProfileXml, AuthenticationAndEncryptionMaps) {
    const struct {
        LONG auth, cipher, use8021X;
        const char *authentication, *encryption;  // null: refused
    } rows[] = {
        {1, 0, 0, "shared", "WEP"},   {2, 10, 0, "open", "none"},    {4, 4, 0, "WPAPSK", "TKIP"},
        {7, 4, 0, "WPA2PSK", "TKIP"}, {13, 0, 0, "open", "WEP"},     {10, 6, 0, "open", "none"},
        {99, 6, 0, "open", "none"},   {3, 11, 1, "WPA", "AES"},      {6, 10, 1, "WPA2", "TKIP"},
        {13, 4, 1, "WPA", "TKIP"},    {13, 6, 1, "WPA2", "AES"},     {14, 1, 1, "WPA", "TKIP"},
        {0, 0, 1, "open", "WEP"},     {1, 0, 1, "shared", "WEP"},
        {0, 4, 0, nullptr, nullptr},  {2, 6, 0, nullptr, nullptr},   {1, 1, 0, nullptr, nullptr},
        {3, 11, 0, nullptr, nullptr}, {6, 10, 0, nullptr, nullptr},  {13, 4, 0, nullptr, nullptr},
        {14, 1, 0, nullptr, nullptr}, {5, 0, 0, nullptr, nullptr},   {7, 6, 1, nullptr, nullptr},
        {4, 4, 1, nullptr, nullptr},  {0, 1, 1, nullptr, nullptr},
    };
    // Keys for the ciphers that need one, and an EAP method for 802.1X.
    std::memcpy(profile.WPAPSK, "passphrase", 10);
    profile.WPAPSKLength = 10;
    profile.WEPKeyUse = 1;
    std::strcpy(profile.WEPKey1, "abcde");
    profile.WEPKey1Type = 1;
    profile.AuthenProtocol = 1;
    std::strcpy(profile.ID, "jo");
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "AuthMode " << row.auth << " CipherMode " << row.cipher << " Use8021X "
                                        << row.use8021X);
        profile.AuthMode = row.auth;
        profile.CipherMode = row.cipher;
        profile.Use8021X = row.use8021X;
        machine.debug.clear();
        if (!row.authentication) {
            EXPECT_FALSE(build());
            EXPECT_EQ(documentText(), "");
            EXPECT_TRUE(machine.debug.contains("AuthMode " + std::to_string(row.auth) + " with CipherMode " +
                                               std::to_string(row.cipher) + " and Use8021X " +
                                               std::to_string(row.use8021X) +
                                               " is no authentication and encryption pair the WLAN service takes"));
            continue;
        }
        ASSERT_TRUE(build());
        EXPECT_TRUE(documentHas(
            AuthEncryption(row.authentication, row.encryption, row.use8021X ? "true" : "false")));
    }
}

TEST_F(WlanProfileXml, SsidTextsAreEscapedEncodedAndKeptInOneCdataSection) {
    const struct {
        std::string ssid;
        const char *cdata, *hex, *escaped;
    } rows[] = {
        {"a b&c", "<![CDATA[a b&c]]>", "6120622663", "a&#32;b&amp;c"},
        {"x\n", "<![CDATA[x\n]]>", "780a", "x\n"},
        // "]]>" cannot stay inside one section: it is split across two.
        {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>", "615d5d3e62", "a]]&gt;b"},
        {"<x/>", "<![CDATA[<x/>]]>", "3c782f3e", "&lt;x/&gt;"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.ssid);
        setSsid(row.ssid);
        ASSERT_TRUE(build());
        EXPECT_TRUE(documentHas(std::string("<name>") + row.cdata + "</name><SSIDConfig><SSID><hex>" + row.hex +
                                "</hex><name>" + row.escaped + "</name></SSID>"));
        EXPECT_EQ(nameText(), row.ssid);
    }
}

// An SSID with bytes XML cannot carry travels in its hexadecimal form
// only, which also names the profile.
TEST_F(WlanProfileXml, SsidBytesXmlCannotCarryGoInTheHexadecimalFormOnly) {
    const struct {
        std::string ssid;
        const char *hex;
    } rows[] = {
        {"\x01", "01"}, {"a\x1b", "611b"}, {"x\r", "780d"}, {std::string("a\0b", 3), "610062"}, {"\x7f\x1f", "7f1f"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.hex);
        setSsid(row.ssid);
        machine.debug.clear();
        ASSERT_TRUE(build());
        EXPECT_TRUE(documentHas(std::string("<name><![CDATA[") + row.hex + "]]></name><SSIDConfig><SSID><hex>" +
                                row.hex + "</hex></SSID></SSIDConfig>"));
        EXPECT_EQ(nameText(), row.hex);
        EXPECT_TRUE(machine.debug.contains("the SSID holds bytes XML cannot carry"));
        EXPECT_EQ(sim::WlanProfiles::check(document).name, kvtest::Widen(row.hex));
    }
}

// The CCX open network leaves its security to the IHV section: without a
// key it has no shared key at all. Without that section the same record
// would name a cipher without its key, and is refused.
// The CCX open network is WPA with TKIP to the WLAN service, which takes
// that only with 802.1X; it never carries a shared key.
TEST_F(WlanProfileXml, CcxOpenNetworkWithoutAKeyHasNoSharedKey) {
    profile.NetworkType = 1;
    profile.AuthMode = 14;
    profile.Use8021X = 1;
    profile.AuthenProtocol = 1;
    std::strcpy(profile.ID, "jo");
    ASSERT_TRUE(build());
    EXPECT_TRUE(documentHas(AuthEncryption("WPA", "TKIP", "true")));
    EXPECT_FALSE(documentHas("<sharedKey>"));
    EXPECT_TRUE(documentHas("</security></MSM><IHV>"));
    profile.Use8021X = 0;
    EXPECT_FALSE(build());
    EXPECT_TRUE(machine.debug.contains("is no authentication and encryption pair the WLAN service takes"));
}

// Records that no document can carry, or whose document the WLAN service
// would refuse.
TEST_F(WlanProfileXml, RecordsThatCannotBeCarriedAreRefusedWithEmptyOutputs) {
    const struct {
        const char *what, *line;
        void (*arrange)(ProfileData &);
    } rows[] = {
        {"empty SSID", "the SSID is empty", [](ProfileData &p) { p.SSIDLength = 0; }},
        {"WEP without a transmit key", "a WEP profile without a transmit key",
         [](ProfileData &p) {
             p.CipherMode = 0;
             std::strcpy(p.WEPKey1, "abcde");
         }},
        {"WEP naming an empty key", "a WEP profile without a transmit key",
         [](ProfileData &p) {
             p.CipherMode = 0;
             p.WEPKeyUse = 3;
             std::strcpy(p.WEPKey1, "abcde");
         }},
        {"pre-shared key cipher without a key", "a pre-shared key profile without a key",
         [](ProfileData &p) {
             p.AuthMode = 7;
             p.CipherMode = 6;
         }},
        {"802.1X with an inner method without builder", "802.1X without an EAP method the library can describe",
         [](ProfileData &p) {
             p.Use8021X = 1;
             p.TunnelProtocol = 25;
         }},
        {"control byte in the pre-shared key", "cannot carry",
         [](ProfileData &p) {
             p.AuthMode = 7;
             p.CipherMode = 6;
             std::memcpy(p.WPAPSK, "pass\x01word", 9);
             p.WPAPSKLength = 9;
         }},
        {"control byte in the EAP identity", "cannot carry",
         [](ProfileData &p) {
             p.Use8021X = 1;
             p.TunnelProtocol = 26;
             std::strcpy(p.ID, "jo\x1b");
         }},
        {"64 characters that are not hexadecimal digits", "WPAPSK of 64 characters is not 64 hexadecimal digits",
         [](ProfileData &p) {
             p.AuthMode = 7;
             p.CipherMode = 6;
             std::memset(p.WPAPSK, 'g', 64);
             p.WPAPSKLength = 64;
         }},
        {"SSID over 32 bytes", "the SSID is longer than 32 bytes", [](ProfileData &p) { p.SSIDLength = 33; }},
        {"key over 64 bytes", "the pre-shared key is longer than 64 bytes",
         [](ProfileData &p) {
             p.AuthMode = 7;
             p.CipherMode = 6;
             p.WPAPSKLength = 65;
         }},
        {"WEP key over its record", "the WEP key does not fit its key record",
         [](ProfileData &p) {
             p.CipherMode = 0;
             p.WEPKeyUse = 1;
             std::memset(p.WEPKey1, 'k', 41);
             p.WEPKey1Type = 1;
         }},
        {"EAP identity over its working text", "ID does not fit its working text",
         [](ProfileData &p) {
             p.Use8021X = 1;
             p.TunnelProtocol = 26;
             std::memset(p.ID, '"', 127);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::memset(&profile, 0, sizeof(profile));
        setSsid("home");
        row.arrange(profile);
        machine.debug.clear();
        bssType = -7;
        fill(document, kWlanProfileXmlUnits);
        EXPECT_FALSE(build());
        EXPECT_TRUE(kvtest::ZeroFrom(document, 0, kWlanProfileXmlUnits));
        EXPECT_TRUE(kvtest::ZeroFrom(user, 0, kWlanUserXmlUnits));
        EXPECT_EQ(nameText(), "");
        EXPECT_EQ(bssType, -7);
        EXPECT_TRUE(machine.debug.contains(row.line));
    }
}

TEST_F(WlanProfileXml, HexDigitsReadBack) {
    EXPECT_EQ(CWlanProfileXml::HexDigitValue('7'), 7);
    EXPECT_EQ(CWlanProfileXml::HexDigitValue('b'), 11);
    EXPECT_EQ(CWlanProfileXml::HexDigitValue('F'), 15);
    EXPECT_EQ(CWlanProfileXml::HexDigitValue('g'), 255);
    BYTE bytes[3] = {};
    CWlanProfileXml::HexTextToBytes("0aFf7z", bytes, 3);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], static_cast<BYTE>(16 * 7 + 255));
}

}  // namespace
