// The EAP configuration and user-credentials texts of the Windows methods,
// compared with the expected documents byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nativewifi/eap_xml_windows.h"
#include "tests/nativewifi/xml_test_support.h"
#include "tests/platform/library_state_fixture.h"

namespace {

using kvtest::Narrow;

#define NS KV_TEST_EAP_NS
#define EAP_COMMON " xmlns=" NS("EapCommon")
#define XSI "\"http://www.w3.org/2001/XMLSchema-instance\""

const std::string kPeapMschapV2Config =
    "<EAPConfig><EapHostConfig xmlns=" NS("EapHostConfig") " xmlns:baseEap=" NS("BaseEapConnectionPropertiesV1")
    " xmlns:msPeap=" NS("MsPeapConnectionPropertiesV1") " xmlns:msChapV2=" NS("MsChapV2ConnectionPropertiesV1")
    " xmlns:msChapV3=" NS("MsChapV3ConnectionPropertiesV1") ">"
    "<EapMethod><Type" EAP_COMMON ">25</Type><VendorId" EAP_COMMON ">0</VendorId><VendorType" EAP_COMMON
    ">0</VendorType><AuthorId" EAP_COMMON ">0</AuthorId></EapMethod>"
    "<Config><baseEap:Eap><baseEap:Type>25</baseEap:Type><msPeap:EapType>"
    "<msPeap:ServerValidation><msPeap:DisableUserPromptForServerValidation>true"
    "</msPeap:DisableUserPromptForServerValidation><msPeap:ServerNames>radius&amp;one</msPeap:ServerNames>"
    "<msPeap:TrustedRootCA>0aff</msPeap:TrustedRootCA></msPeap:ServerValidation>"
    "<msPeap:FastReconnect>true</msPeap:FastReconnect><msPeap:InnerEapOptional>0</msPeap:InnerEapOptional>"
    "<baseEap:Eap><baseEap:Type>26</baseEap:Type><msChapV2:EapType><msChapV2:UseWinLogonCredentials>false"
    "</msChapV2:UseWinLogonCredentials></msChapV2:EapType></baseEap:Eap></msPeap:EapType></baseEap:Eap></Config>"
    "</EapHostConfig></EAPConfig>";

const std::string kUserCredentialsHead =
    "<?xml version=\"1.0\"?><EapHostUserCredentials xmlns=" NS("EapHostUserCredentials") " xmlns:eapCommon=" NS(
        "EapCommon") " xmlns:baseEap=" NS("BaseEapMethodUserCredentials") ">";

const std::string kPeapMschapV2User =
    kUserCredentialsHead +
    "<EapMethod><eapCommon:Type>25</eapCommon:Type><eapCommon:AuthorId>0</eapCommon:AuthorId></EapMethod>"
    "<Credentials xmlns:eapUser=" NS("EapUserPropertiesV1") " xmlns:xsi=" XSI " xmlns:baseEap=" NS(
        "BaseEapUserPropertiesV1") " xmlns:MsPeap=" NS("MsPeapUserPropertiesV1") " xmlns:MsChapV2=" NS(
        "MsChapV2UserPropertiesV1") ">"
    "<baseEap:Eap><baseEap:Type>25</baseEap:Type><MsPeap:EapType><MsPeap:RoutingIdentity>jo&#32;doe"
    "</MsPeap:RoutingIdentity><baseEap:Eap><baseEap:Type>26</baseEap:Type><MsChapV2:EapType>"
    "<MsChapV2:Username>jo&#32;doe</MsChapV2:Username><MsChapV2:Password>p&lt;w</MsChapV2:Password>"
    "<MsChapV2:LogonDomain></MsChapV2:LogonDomain></MsChapV2:EapType></baseEap:Eap></MsPeap:EapType>"
    "</baseEap:Eap></Credentials></EapHostUserCredentials>";

const std::string kPeapTlsConfig =
    "<EAPConfig><EapHostConfig xmlns=" NS("EapHostConfig") " xmlns:baseEap=" NS("BaseEapConnectionPropertiesV1")
    " xmlns:msPeap=" NS("MsPeapConnectionPropertiesV1") " xmlns:eapTls=" NS("EapTlsConnectionPropertiesV1")
    " xmlns:msChapV2=" NS("MsChapV2ConnectionPropertiesV1") " xmlns:msChapV3=" NS("MsChapV3ConnectionPropertiesV1")
    "><EapMethod><Type" EAP_COMMON ">25</Type><VendorId" EAP_COMMON ">0</VendorId><VendorType" EAP_COMMON
    ">0</VendorType><AuthorId" EAP_COMMON ">0</AuthorId></EapMethod>"
    "<Config><baseEap:Eap><baseEap:Type>25</baseEap:Type><msPeap:EapType>"
    "<msPeap:FastReconnect>false</msPeap:FastReconnect><msPeap:InnerEapOptional>0</msPeap:InnerEapOptional>"
    "<baseEap:Eap><baseEap:Type>13</baseEap:Type><eapTls:EapType><eapTls:CredentialsSource>"
    "<eapTls:CertificateStore><eapTls:SimpleCertSelection>false</eapTls:SimpleCertSelection>"
    "</eapTls:CertificateStore></eapTls:CredentialsSource><eapTls:DifferentUsername>false"
    "</eapTls:DifferentUsername></eapTls:EapType></baseEap:Eap></msPeap:EapType></baseEap:Eap></Config>"
    "</EapHostConfig></EAPConfig>";

const std::string kPeapTlsUser =
    kUserCredentialsHead +
    "<EapMethod><eapCommon:Type>25</eapCommon:Type><eapCommon:AuthorId>0</eapCommon:AuthorId></EapMethod>"
    "<Credentials xmlns:eapUser=" NS("EapUserPropertiesV1") " xmlns:xsi=" XSI " xmlns:baseEap=" NS(
        "BaseEapUserPropertiesV1") " xmlns:MsPeap=" NS("MsPeapUserPropertiesV1") " xmlns:MsChapV2=" NS(
        "MsChapV2UserPropertiesV1") " xmlns:eapTls=" NS("EapTlsUserPropertiesV1") ">"
    "<baseEap:Eap><baseEap:Type>25</baseEap:Type><MsPeap:EapType><MsPeap:RoutingIdentity>jo&#32;doe"
    "</MsPeap:RoutingIdentity><baseEap:Eap><baseEap:Type>13</baseEap:Type><eapTls:EapType>"
    "<eapTls:Username>jo&#32;doe</eapTls:Username><eapTls:UserCert>0102</eapTls:UserCert></eapTls:EapType>"
    "</baseEap:Eap></MsPeap:EapType></baseEap:Eap></Credentials></EapHostUserCredentials>";

const std::string kEapTlsConfig =
    "<EAPConfig><EapHostConfig xmlns=" NS("EapHostConfig") " xmlns:eapCommon=" NS("EapCommon") " xmlns:baseEap=" NS(
        "BaseEapMethodConfig") "><EapMethod><eapCommon:Type>13</eapCommon:Type><eapCommon:AuthorId>0"
    "</eapCommon:AuthorId></EapMethod><Config xmlns:baseEap=" NS("BaseEapConnectionPropertiesV1") " xmlns:eapTls=" NS(
        "EapTlsConnectionPropertiesV1") "><baseEap:Eap><baseEap:Type>13</baseEap:Type><eapTls:EapType>"
    "<eapTls:CredentialsSource><eapTls:CertificateStore><eapTls:SimpleCertSelection>false"
    "</eapTls:SimpleCertSelection></eapTls:CertificateStore></eapTls:CredentialsSource>"
    "<eapTls:ServerValidation> <eapTls:DisableUserPromptForServerValidation>true"
    "</eapTls:DisableUserPromptForServerValidation><eapTls:ServerNames>radius&amp;one</eapTls:ServerNames>"
    "<eapTls:TrustedRootCA>0aff</eapTls:TrustedRootCA></eapTls:ServerValidation>"
    "<eapTls:DifferentUsername>false</eapTls:DifferentUsername></eapTls:EapType></baseEap:Eap></Config>"
    "</EapHostConfig></EAPConfig>";

const std::string kEapTlsUser =
    kUserCredentialsHead +
    "<EapMethod><eapCommon:Type>13</eapCommon:Type><eapCommon:AuthorId>0</eapCommon:AuthorId></EapMethod>"
    "<Credentials xmlns:eapUser=" NS("EapUserPropertiesV1") " xmlns:xsi=" XSI " xmlns:baseEap=" NS(
        "BaseEapUserPropertiesV1") " xmlns:eapTls=" NS("EapTlsUserPropertiesV1") ">"
    "<baseEap:Eap><baseEap:Type>13</baseEap:Type><eapTls:EapType><eapTls:Username>jo&#32;doe</eapTls:Username>"
    "<eapTls:UserCert>0102</eapTls:UserCert></eapTls:EapType></baseEap:Eap></Credentials>"
    "</EapHostUserCredentials>";

class WindowsEapXml : public kvtest::LibraryStateTest {
protected:
    WindowsEapXml() {
        std::memset(&profile, 0, sizeof(profile));
        std::strcpy(profile.ServerName, "radius&one");
        std::strcpy(profile.ID, "jo doe");
        std::strcpy(profile.Password, "p<w");
        std::strcpy(profile.DomainName, "CORP");
        profile.ServerCertLen = 2;
        profile.ServerCertData[0] = 0x0A;
        profile.ServerCertData[1] = 0xFF;
        profile.ClientCertLen = 2;
        profile.ClientCertData[0] = 0x01;
        profile.ClientCertData[1] = 0x02;
        profile.Use8021X = 1;
    }
    // Runs a builder on texts that hold a prefix already: both are appended.
    template <class Builder> bool build(const Builder &builder) {
        eap.Clear();
        user.Clear();
        eap.Append(KV_W("["));
        user.Append(KV_W("["));
        bool ok = builder.BuildXml(profile, eap, user);
        // What comes after the prefix is a well-formed element or document.
        if (ok && eap.length() > 1) EXPECT_TRUE(kvtest::LoadsAsXml(eap.c_str() + 1));
        if (ok && user.length() > 1) EXPECT_TRUE(kvtest::LoadsAsXml(user.c_str() + 1));
        return ok;
    }
    std::string eapText() const { return Narrow(eap.c_str()); }
    std::string userText() const { return Narrow(user.c_str()); }

    ProfileData profile;
    FixedWideText<5000> eap, user;
};

TEST_F(WindowsEapXml, PeapMschapV2WritesItsTemplatesWithEscapedFields) {
    profile.UseServerCert = 1;
    profile.SessionResumption = 1;
    profile.UseSmartCard = 1;  // not read by this method
    ASSERT_TRUE(build(CPeapMschapV2Xml()));
    EXPECT_EQ(eapText(), "[" + kPeapMschapV2Config);
    EXPECT_EQ(userText(), "[" + kPeapMschapV2User);
}

TEST_F(WindowsEapXml, PeapTlsWritesItsTemplatesAndNoCredentialsForASmartCard) {
    profile.UseServerCert = 2;  // only 1 turns validation on
    profile.SessionResumption = 2;
    ASSERT_TRUE(build(CPeapTlsXml()));
    EXPECT_EQ(eapText(), "[" + kPeapTlsConfig);
    EXPECT_EQ(userText(), "[" + kPeapTlsUser);

    profile.UseSmartCard = 1;
    ASSERT_TRUE(build(CPeapTlsXml()));
    std::string smartCard = kPeapTlsConfig;
    const std::string store = "<eapTls:CertificateStore><eapTls:SimpleCertSelection>false"
                              "</eapTls:SimpleCertSelection></eapTls:CertificateStore>";
    smartCard.replace(smartCard.find(store), store.size(), "<eapTls:SmartCard></eapTls:SmartCard>");
    EXPECT_EQ(eapText(), "[" + smartCard);
    EXPECT_EQ(userText(), "[");
}

TEST_F(WindowsEapXml, EapTlsWritesItsTemplatesWithTheServerValidationSpace) {
    profile.UseServerCert = 1;
    ASSERT_TRUE(build(CEapTlsXml()));
    EXPECT_EQ(eapText(), "[" + kEapTlsConfig);
    EXPECT_EQ(userText(), "[" + kEapTlsUser);

    profile.UseServerCert = 0;
    profile.UseSmartCard = 1;
    ASSERT_TRUE(build(CEapTlsXml()));
    EXPECT_EQ(eapText().find("ServerValidation"), std::string::npos);
    EXPECT_NE(eapText().find("<eapTls:CredentialsSource><eapTls:SmartCard></eapTls:SmartCard>"
                             "</eapTls:CredentialsSource>"),
              std::string::npos);
    EXPECT_EQ(userText(), "[");
}

TEST_F(WindowsEapXml, EmptyFieldsGiveEmptyElements) {
    profile.UseServerCert = 1;
    profile.ServerCertLen = 0;
    profile.ServerName[0] = 0;
    profile.ClientCertLen = 20;
    std::memset(profile.ClientCertData, 0xAB, 20);
    ASSERT_TRUE(build(CEapTlsXml()));
    EXPECT_NE(eapText().find("<eapTls:ServerNames></eapTls:ServerNames><eapTls:TrustedRootCA></eapTls:TrustedRootCA>"),
              std::string::npos);
    std::string digits;
    for (int i = 0; i < 20; ++i) digits += "ab";
    EXPECT_NE(userText().find("<eapTls:UserCert>" + digits + "</eapTls:UserCert>"), std::string::npos);
}

// The identity's working text holds 499 bytes after escaping: 75 quotes
// (6 bytes each) and 49 letters fill it exactly; one letter more is refused,
// and both texts stay as they were.
TEST_F(WindowsEapXml, AnIdentityFillingItsWorkingTextExactlyFitsOneByteMoreIsRefused) {
    std::string id = std::string(75, '"') + std::string(49, 'x');
    std::strcpy(profile.ID, id.c_str());
    ASSERT_TRUE(build(CPeapMschapV2Xml()));
    std::string escaped;
    for (int i = 0; i < 75; ++i) escaped += "&quot;";
    escaped += std::string(49, 'x');
    EXPECT_NE(userText().find("<MsChapV2:Username>" + escaped + "</MsChapV2:Username>"), std::string::npos);

    std::strcpy(profile.ID, (id + "x").c_str());
    machine.debug.clear();
    EXPECT_FALSE(build(CPeapMschapV2Xml()));
    EXPECT_EQ(eapText(), "[");
    EXPECT_EQ(userText(), "[");
    EXPECT_TRUE(kvtest::ZeroFrom(user.c_str(), 1, user.capacity()));
    EXPECT_TRUE(machine.debug.contains("[Korvane] CPeapMschapV2Xml::BuildXml(): ID does not fit its working text"));
    EXPECT_FALSE(machine.debug.contains("\"\"\""));
}

TEST_F(WindowsEapXml, CertificateDataBeyondItsFieldIsRefused) {
    profile.UseServerCert = 1;
    profile.ServerCertLen = kProfileCertSize;
    ASSERT_TRUE(build(CPeapTlsXml()));
    EXPECT_NE(eapText().find("<msPeap:TrustedRootCA>0aff" + std::string(2 * kProfileCertSize - 4, '0') +
                             "</msPeap:TrustedRootCA>"),
              std::string::npos);

    profile.ServerCertLen = kProfileCertSize + 1;
    EXPECT_FALSE(build(CPeapTlsXml()));
    EXPECT_EQ(eapText(), "[");
    EXPECT_TRUE(machine.debug.contains("ServerCertData does not fit its working text"));
}

TEST_F(WindowsEapXml, NoLineCarriesTheCredentials) {
    std::strcpy(profile.Password, "SecretPw");
    ASSERT_TRUE(build(CPeapMschapV2Xml()));
    std::strcpy(profile.ID, std::string(127, '<').c_str());
    EXPECT_FALSE(build(CPeapMschapV2Xml()));
    EXPECT_FALSE(machine.debug.contains("SecretPw"));
    EXPECT_FALSE(machine.debug.contains("<<<"));
}

}  // namespace
