// The EAP configuration texts of Cisco's methods, compared with the expected
// documents byte for byte, and the EAP-FAST builder against the peer library
// present, missing and failing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cisco_eap.h"
#include "nativewifi/eap_xml_cisco.h"
#include "nativewifi/profile_xml.h"
#include "tests/nativewifi/xml_test_support.h"
#include "tests/platform/library_state_fixture.h"

namespace {

using kvtest::Narrow;

#define NS KV_TEST_EAP_NS
#define EAP_COMMON " xmlns=" NS("EapCommon")
#define CCX " xmlns=\"http://www.cisco.com/networking/WLAN/profile/ccx/v1\""
#define PLAIN " encryptContent=\"false\""

std::string Header(const std::string &type) {
    return "<EAPConfig><EapHostConfig xmlns=" NS("EapHostConfig") "><EapMethod><Type" EAP_COMMON ">" + type +
           "</Type><VendorId" EAP_COMMON ">0</VendorId><VendorType" EAP_COMMON ">0</VendorType><AuthorId" EAP_COMMON
           ">9</AuthorId></EapMethod>";
}
const std::string kFooter = "</EapHostConfig></EAPConfig>";

std::string WithConfig(const std::string &type, const std::string &element, const std::string &content) {
    return Header(type) + "<Config xmlns=" NS("EapHostConfig") "><" + element + CCX ">" + content + "</" + element +
           "></Config>" + kFooter;
}

const std::string kAnonymous = "<unprotectedIdentityPattern" PLAIN ">anonymous</unprotectedIdentityPattern>";
const std::string kValidation =
    "<validateServerCertificate><serverNameValidationRules><matchSubject match=\"exactly\">radius&amp;one"
    "</matchSubject><matchSubjectAlternativeName match=\"exactly\">radius&amp;one</matchSubjectAlternativeName>"
    "</serverNameValidationRules><validateChainWithSpecificCa><certificateId reference=\"false\">0aff"
    "</certificateId></validateChainWithSpecificCa><userValidatesUntrustedServerCertificate>false"
    "</userValidatesUntrustedServerCertificate></validateServerCertificate>";
const std::string kFromProfile = "<passwordSource><passwordFromProfile" PLAIN ">p&lt;w&apos;</passwordFromProfile>"
                                 "</passwordSource>";

std::string GtcCredentials(LONG mode) {
    switch (mode) {
    case 0:
        return "<authenticateWithToken><tokenSource><passwordFromOtherToken/></tokenSource><methods><eapGtc/> "
               "</methods></authenticateWithToken>";
    case 1:
        return "<authenticateWithPassword><protectedIdentityPattern" PLAIN ">jo&#32;doe</protectedIdentityPattern>" +
               kFromProfile + "<methods><eapGtc/></methods></authenticateWithPassword>";
    case 2:
        return "<authenticateWithPassword><passwordSource><passwordFromLogon/></passwordSource><methods><eapGtc/> "
               "</methods></authenticateWithPassword>";
    case 3:
        return "<authenticateWithPassword><passwordSource><passwordFromUser/></passwordSource><methods><eapGtc/> "
               "</methods></authenticateWithPassword>";
    default: return "";
    }
}

class CiscoEapXml : public kvtest::LibraryStateTest {
protected:
    CiscoEapXml() {
        std::memset(&profile, 0, sizeof(profile));
        std::strcpy(profile.ServerName, "radius&one");
        std::strcpy(profile.ID, "jo doe");
        std::strcpy(profile.Password, "p<w'");
        profile.ServerCertLen = 2;
        profile.ServerCertData[0] = 0x0A;
        profile.ServerCertData[1] = 0xFF;
        profile.Use8021X = 1;
    }
    ~CiscoEapXml() override {
        if (module) FreeLibrary(module);
    }
    // The builders append: every text starts after a prefix already there.
    void reset() {
        eap.Clear();
        eap.Append(KV_W("["));
    }
    // What the builder appended after the prefix; a text is always a
    // well-formed EAPConfig element.
    std::string text() const {
        std::string all = Narrow(eap.c_str());
        if (all.size() > 1) EXPECT_TRUE(kvtest::LoadsAsXml(eap.c_str() + 1));
        return all.empty() ? all : all.substr(1);
    }
    bool buildGtc() {
        reset();
        return CPeapGtcXml().BuildXml(profile, eap);
    }
    bool buildLeap() {
        reset();
        return CLeapXml().BuildXml(profile, eap);
    }
    bool buildFast() {
        reset();
        return CEapFastXml().BuildXml(profile, eap, &module);
    }
    sim::CiscoEapFastDll &installPeer() {
        sim::CiscoEapFastDll &peer = sim::installCiscoEapFast(machine);
        module = LoadLibraryA((machine.programDirectory() + sim::CiscoEapFastDll::kFileName).c_str());
        EXPECT_NE(module, nullptr);
        return peer;
    }

    ProfileData profile;
    FixedWideText<5000> eap;
    HMODULE module = nullptr;
};

// ------------------------------------------------------------ PEAP-GTC and LEAP

TEST_F(CiscoEapXml, PeapGtcWithoutValidationOrReconnectTakesTheLogonPassword) {
    profile.PasswordMode = 2;
    ASSERT_TRUE(buildGtc());
    EXPECT_EQ(text(), WithConfig("25", "eapPeap",
                                 "<doNotValidateServerCertificate/>" + kAnonymous +
                                     "<disableFastReconnect/><authMethods><builtinMethods>" + GtcCredentials(2) +
                                     "</builtinMethods></authMethods>"));
}

TEST_F(CiscoEapXml, PeapGtcWritesEachPasswordModeWithValidationAndEscapedFields) {
    profile.UseServerCert = 1;
    profile.SessionResumption = 1;
    for (LONG mode : {0, 1, 2, 3, 7, -1}) {
        SCOPED_TRACE("PasswordMode " + std::to_string(mode));
        profile.PasswordMode = mode;
        ASSERT_TRUE(buildGtc());
        EXPECT_EQ(text(), WithConfig("25", "eapPeap",
                                     kValidation + kAnonymous +
                                         "<enableFastReconnect><alwaysAttempt/></enableFastReconnect>"
                                         "<authMethods><builtinMethods>" +
                                         GtcCredentials(mode) + "</builtinMethods></authMethods>"));
    }
}

TEST_F(CiscoEapXml, LeapWritesEachPasswordMode) {
    const struct {
        LONG mode;
        std::string content;
    } rows[] = {
        {0, ""},
        {1, "<unprotectedIdentityPattern" PLAIN ">jo&#32;doe</unprotectedIdentityPattern>" + kFromProfile},
        {2, "<passwordSource><passwordFromLogon/></passwordSource>"},
        {3, "<passwordSource><passwordFromUser/></passwordSource>"},
        {9, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("PasswordMode " + std::to_string(row.mode));
        profile.PasswordMode = row.mode;
        ASSERT_TRUE(buildLeap());
        EXPECT_EQ(text(), WithConfig("17", "eapLeap", row.content));
    }
}

TEST_F(CiscoEapXml, MarkupInUserTextsIsEscapedAndNoSecretIsLogged) {
    std::strcpy(profile.ID, "a\"b'c");
    std::strcpy(profile.Password, "</passwordFromProfile><x>&");
    profile.PasswordMode = 1;
    ASSERT_TRUE(buildLeap());
    EXPECT_NE(text().find(">a&quot;b&apos;c</unprotectedIdentityPattern>"), std::string::npos) << text();
    EXPECT_NE(text().find(">&lt;/passwordFromProfile&gt;&lt;x&gt;&amp;</passwordFromProfile>"), std::string::npos)
        << text();
    ASSERT_TRUE(buildGtc());
    EXPECT_EQ(text().find("<x>"), std::string::npos);
    EXPECT_FALSE(machine.debug.contains(profile.Password));
    EXPECT_FALSE(machine.debug.contains("&lt;/passwordFromProfile"));
    EXPECT_FALSE(machine.debug.contains("a&quot;b"));
}

TEST_F(CiscoEapXml, AFieldOverItsWorkingTextIsRefusedAndTheBufferKept) {
    // 127 "<" escape to 508 bytes: over the 500-byte working text.
    std::memset(profile.Password, '<', 127);
    profile.Password[127] = 0;
    profile.PasswordMode = 1;
    EXPECT_FALSE(buildLeap());
    EXPECT_EQ(Narrow(eap.c_str()), "[");
    EXPECT_FALSE(eap.overflowed());
    EXPECT_TRUE(machine.debug.contains("CLeapXml::BuildXml(): Password does not fit"));
    EXPECT_FALSE(buildGtc());
    EXPECT_EQ(Narrow(eap.c_str()), "[");
}

TEST_F(CiscoEapXml, ADocumentOverTheBufferIsRefusedWhole) {
    profile.PasswordMode = 1;
    FixedWideText<300> small;
    small.Append(KV_W("["));
    EXPECT_FALSE(CPeapGtcXml().BuildXml(profile, small));
    EXPECT_EQ(Narrow(small.c_str()), "[");
    EXPECT_FALSE(small.overflowed());
}

// ------------------------------------------------------------ EAP-FAST

// EAPHost asks a configuration of every method: without one from the peer
// library there is no EAP-FAST text (a header alone is a document the WLAN
// service refuses).
TEST_F(CiscoEapXml, WithoutAConfigurationFromThePeerLibraryNoEapFastTextIsMade) {
    EXPECT_FALSE(buildFast());
    reset();
    EXPECT_FALSE(CEapFastXml().BuildXml(profile, eap, nullptr));
    EXPECT_EQ(Narrow(eap.c_str()), "[");
    EXPECT_TRUE(machine.debug.contains("no EAP-FAST configuration from the peer library; none made"));
}

TEST_F(CiscoEapXml, EapFastWrapsThePeerLibrarysTextOfTheStoredBlob) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.xml = u"<Config xmlns=\"x\"><eapFast a=\"1\">b&amp;c</eapFast></Config>";
    profile.EapConfigBlobLen = 3;
    profile.EapConfigBlob[0] = 0x01;
    profile.EapConfigBlob[1] = 0x00;
    profile.EapConfigBlob[2] = 0xFE;
    ASSERT_TRUE(buildFast());
    // The method part as the document writes itself out, laid out one
    // element a line.
    EXPECT_EQ(text(), Header("43") + "<Config xmlns=\"x\">\r\n\t<eapFast a=\"1\">b&amp;c</eapFast>\r\n</Config>" +
                          kFooter);
    auto calls = peer.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flags, 0u);
    EXPECT_EQ(calls[0].methodType.eapType.type, 43);
    EXPECT_EQ(calls[0].methodType.eapType.dwVendorId, 0u);
    EXPECT_EQ(calls[0].methodType.eapType.dwVendorType, 0u);
    EXPECT_EQ(calls[0].methodType.dwAuthorId, 9u);
    EXPECT_EQ(calls[0].blob, (std::vector<BYTE>{0x01, 0x00, 0xFE}));
    EXPECT_TRUE(calls[0].documentGiven);
    // The thread's apartment was left as it was found.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
}

TEST_F(CiscoEapXml, EapFastWithAnEmptyBlobStillAsksThePeerLibrary) {
    sim::CiscoEapFastDll &peer = installPeer();
    EXPECT_FALSE(buildFast());  // and it makes nothing of no blob
    auto calls = peer.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].blobNull);
    EXPECT_TRUE(calls[0].blob.empty());
}

TEST_F(CiscoEapXml, EapFastUsesTheDocumentThePeerLibraryHandsBack) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.replaceDocument = true;
    peer.xml = u"<Config/>";
    ASSERT_TRUE(buildFast());
    EXPECT_EQ(text(), Header("43") + "<Config/>" + kFooter);
}

TEST_F(CiscoEapXml, EapFastLeavesOutTheDeclarationAndTheLineBreaksAroundTheSerialisedDocument) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.xml = u"<?xml version=\"1.0\"?>\r\n<Config><a/></Config>\r\n";
    ASSERT_TRUE(buildFast());
    EXPECT_EQ(text(), Header("43") + "<Config>\r\n\t<a/>\r\n</Config>" + kFooter);
}

TEST_F(CiscoEapXml, AFailingConversionGivesNoTextAndItsErrorIsFreed) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.result = ERROR_INVALID_DATA;
    peer.errorRecord = true;
    profile.EapConfigBlobLen = 1;
    EXPECT_FALSE(buildFast());
    EXPECT_EQ(Narrow(eap.c_str()), "[");
    EXPECT_EQ(peer.errorsFreed(), 1u);
    EXPECT_EQ(peer.errorsOutstanding(), 0u);
    EXPECT_TRUE(machine.debug.contains("EapPeerConfigBlob2Xml failed (13)"));

    // Without the free export the record cannot be given back, and nothing
    // else touches it.
    peer.removeExport(sim::CiscoEapFastDll::kFreeErrorMemory);
    EXPECT_FALSE(buildFast());
    EXPECT_EQ(peer.errorsOutstanding(), 1u);
}

TEST_F(CiscoEapXml, APeerLibraryWithoutTheConversionIsNotCalled) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.xml = u"<Config/>";
    peer.removeExport(sim::CiscoEapFastDll::kConfigBlob2Xml);
    EXPECT_FALSE(buildFast());
    EXPECT_EQ(Narrow(eap.c_str()), "[");
    EXPECT_TRUE(peer.calls().empty());
}

TEST_F(CiscoEapXml, EapFastRefusesABlobLengthOverItsFieldAndATextOverItsWorkingText) {
    sim::CiscoEapFastDll &peer = installPeer();
    profile.EapConfigBlobLen = kProfileEapBlobSize + 1;
    EXPECT_FALSE(buildFast());
    EXPECT_EQ(Narrow(eap.c_str()), "[");
    EXPECT_TRUE(peer.calls().empty());

    profile.EapConfigBlobLen = 0;
    peer.xml = u"<Config>" + std::u16string(4700, u'x') + u"</Config>";
    EXPECT_FALSE(buildFast());
    EXPECT_EQ(Narrow(eap.c_str()), "[");
    EXPECT_FALSE(eap.overflowed());
    EXPECT_TRUE(machine.debug.contains("EAP-FAST settings do not fit"));
}

TEST_F(CiscoEapXml, EapFastInASingleThreadedApartmentStillConverts) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.xml = u"<Config/>";
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(buildFast());
    EXPECT_EQ(text(), Header("43") + "<Config/>" + kFooter);
    // The apartment is the caller's still: one more joins it.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

TEST_F(CiscoEapXml, TheEapFastTemplateWritesItsInnerMethods) {
    CiscoEapFlags flags;
    profile.UsePAC = 1;
    const std::string pac = "<usePac><allowUnauthPacProvisioning>true</allowUnauthPacProvisioning><autoGrouping>true"
                            "</autoGrouping><userValidatesServerIdFromUnauthProv>true"
                            "</userValidatesServerIdFromUnauthProv><unauthProvAllowedTilPacReceived>false"
                            "</unauthProvAllowedTilPacReceived><validateWithSpecificPacs/></usePac>";
    const struct {
        LONG tunnel, mode;
        std::string inner;
    } rows[] = {
        {6, 2, "<authenticateWithPassword><passwordSource><passwordFromLogon/></passwordSource><methods><eapGtc/>"
               "</methods></authenticateWithPassword>"},
        {13, 1, "<authenticateWithCertificate><certificateSource><certificateFromUser/></certificateSource>"
                "<doNotUseInnerMethod><sendSecurelyOnly/></doNotUseInnerMethod> </authenticateWithCertificate>"},
        {26, 1, "<authenticateWithPassword><protectedIdentityPattern" PLAIN ">jo&#32;doe</protectedIdentityPattern>" +
                    kFromProfile + "<methods><eapMschapv2/></methods></authenticateWithPassword>"},
        {26, 0, ""},
        {4, 1, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("TunnelProtocol " + std::to_string(row.tunnel) + ", PasswordMode " + std::to_string(row.mode));
        profile.TunnelProtocol = row.tunnel;
        profile.PasswordMode = row.mode;
        CiscoEapFieldTexts fresh;
        ASSERT_TRUE(CEapFastXml::GetProfileFields(profile, flags, fresh));
        reset();
        CEapFastXml::BuildConfigXml(flags, fresh, eap);
        EXPECT_EQ(text(), WithConfig("43", "eapFast",
                                     "<doNotValidateServerCertificate/>" + kAnonymous + "<disableFastReconnect/>" +
                                         pac + "<enablePosture>false</enablePosture><authMethods><builtinMethods>" +
                                         row.inner + "</builtinMethods></authMethods>"));
    }
}

// ------------------------------------------------------------ the profile builder's choice

TEST_F(CiscoEapXml, TheProfileBuilderPicksTheCiscoBuilders) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.xml = u"<Config/>";
    profile.PasswordMode = 2;
    CWlanProfileXml builder(nullptr, nullptr);
    const struct {
        LONG authen, tunnel;
        std::string expected;
    } rows[] = {
        {0, 6, WithConfig("25", "eapPeap",
                          "<doNotValidateServerCertificate/>" + kAnonymous +
                              "<disableFastReconnect/><authMethods><builtinMethods>" + GtcCredentials(2) +
                              "</builtinMethods></authMethods>")},
        {5, 0, WithConfig("17", "eapLeap", "<passwordSource><passwordFromLogon/></passwordSource>")},
        {3, 0, Header("43") + "<Config/>" + kFooter},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("AuthenProtocol " + std::to_string(row.authen));
        profile.AuthenProtocol = row.authen;
        profile.TunnelProtocol = row.tunnel;
        FixedWideText<kWlanEapPartUnits> part;
        FixedWideText<kWlanUserXmlUnits> user;
        ASSERT_TRUE(builder.BuildEapConfigXml(profile, part, user, &module));
        EXPECT_EQ(Narrow(part.c_str()), row.expected);
        EXPECT_TRUE(user.empty());
    }
}

// A whole EAP-FAST profile, with the peer library's configuration in the
// EapHostConfig namespace as EAPHost writes it, is one the service takes.
TEST_F(CiscoEapXml, AnEapFastProfileIsOneTheWlanServiceTakes) {
    sim::CiscoEapFastDll &peer = installPeer();
    peer.xml = u"<Config xmlns=\"http://www.microsoft.com/provisioning/EapHostConfig\"><eapFast" CCX
               u"><usePac/></eapFast></Config>";
    std::memcpy(profile.SSID, "Corp", 4);
    profile.SSIDLength = 4;
    profile.NetworkType = 1;
    profile.AuthMode = 6;
    profile.CipherMode = 6;
    profile.AuthenProtocol = 3;
    CWlanProfileXml builder(nullptr, nullptr);
    WCHAR name[kWlanProfileNameUnits] = {};
    WCHAR document[kWlanProfileXmlUnits] = {};
    WCHAR user[kWlanUserXmlUnits] = {};
    LONG bssType = 0;
    ASSERT_TRUE(builder.BuildProfileXml(name, &profile, &bssType, document, user, nullptr, &module));
    EXPECT_TRUE(kvtest::AcceptedAsProfile(document));
    EXPECT_NE(Narrow(document).find("<usePac/>"), std::string::npos);
}

}  // namespace
