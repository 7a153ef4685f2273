// The IHV part of a WLAN profile for CCX and WAPI, compared byte for byte,
// with the WAPI supplicant's registry settings and the certificate library's
// calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nativewifi/ihv_security_xml.h"
#include "nativewifi/profile_xml.h"
#include "platform/registry_client.h"
#include "qucertmgr.h"
#include "tests/nativewifi/xml_test_support.h"
#include "tests/platform/library_state_fixture.h"

namespace {

using kvtest::Narrow;
using Bytes = std::vector<BYTE>;

const std::string kOui = "<OUIHeader><OUI>004096</OUI><type>00</type></OUIHeader>";
const std::string kCcxOpen = "<security><CCX xmlns=\"http://www.cisco.com/networking/WLAN/profile/ccx/v1\">";
const std::string kCcxClose = "</CCX></security><useMSOneX>true</useMSOneX>";
const std::string kWapiOpen =
    "<security><IhvSecurity xmlns=\"http://www.wapi.org.cn/networking/WLAN/profile/IhvSecurity/v1\">"
    "<IHVUsesFullSecurity>TRUE</IHVUsesFullSecurity><IHVAuthentication>IWNAuthV1</IHVAuthentication>"
    "<IHVEncryption>WPISMS4</IHVEncryption>";
const std::string kWapiClose = "</IhvSecurity></security>";
const std::string kCertKey = "HKCR\\CLSID\\{73407EDC-77F8-4183-9F20-D35867E6FEF2}\\Wapi_auth\\Cert";
const std::string kX509Key = "HKCR\\CLSID\\{73407EDC-77F8-4183-9F20-D35867E6FEF2}\\Wapi_auth\\X509Cert0";

// REG_SZ data is written with the text's length; RegSetValueExA keeps the
// terminator that follows it.
Bytes Sz(const std::string &text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}
Bytes Dword(DWORD v) { return Bytes{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

struct ExpectedValue {
    const char *name;
    DWORD type;
    Bytes data;
};

class IhvSecurityXml : public kvtest::LibraryStateTest {
protected:
    IhvSecurityXml() {
        std::memset(&profile, 0, sizeof(profile));
        profile.NetworkType = 1;
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
        kvtest::LibraryStateTest::TearDown();
    }
    sim::QuCertMgrDll &installLibrary() {
        sim::QuCertMgrDll &dll = sim::installQuCertMgr(machine);
        module = LoadLibraryA((machine.programDirectory() + sim::QuCertMgrDll::kFileName).c_str());
        EXPECT_NE(module, nullptr);
        return dll;
    }
    std::string build(LPCSTR psk = nullptr) {
        FixedWideText<kWlanIhvPartUnits> out;
        CIhvSecurityXml builder(gVar.pRegistryClient);
        builder.BuildIhvXml(profile, out, psk, &module);
        EXPECT_FALSE(out.overflowed());
        // The IHV element's content, well-formed inside its element.
        FixedWideText<kWlanIhvPartUnits + 16> wrapped;
        wrapped.Append(KV_W("<IHV>"));
        wrapped.Append(out);
        wrapped.Append(KV_W("</IHV>"));
        EXPECT_TRUE(kvtest::LoadsAsXml(wrapped.c_str()));
        return Narrow(out.c_str());
    }
    void setPaths(const std::string &user, const std::string &as) {
        std::memcpy(profile.UserCertPath, user.data(), user.size());
        std::memcpy(profile.ASCertPath, as.data(), as.size());
    }
    // The key holds exactly these values, in this order.
    void expectValues(const std::string &key, const std::vector<ExpectedValue> &expected) {
        auto k = machine.registry.find(key);
        ASSERT_NE(k, nullptr) << key;
        ASSERT_EQ(k->values.size(), expected.size()) << key;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(k->values[i].name, expected[i].name);
            EXPECT_EQ(k->values[i].type, expected[i].type);
            EXPECT_EQ(k->values[i].data, expected[i].data);
        }
    }
    static std::vector<ExpectedValue> certHead(const char *x509Count) {
        return {{"cert_already", REG_SZ, Sz("1")},     {"CertGBWNum", REG_SZ, Sz("0")},
                {"CertX509Num", REG_SZ, Sz(x509Count)}, {"WAPI", REG_SZ, {}},
                {"CurrentCert", REG_DWORD, Dword(0xFFFFFFFF)}, {"CurrentCertType", REG_DWORD, Dword(3)}};
    }
    void expectPskValues(const Bytes &value, const Bytes &mac) {
        auto values = certHead("0");
        values.push_back({"pskvalue", REG_BINARY, value});
        values.push_back({"pskmac", REG_BINARY, mac});
        expectValues(kCertKey, values);
    }
    bool supplicantKeyExists() const {
        return machine.registry.find("HKCR\\CLSID\\{73407EDC-77F8-4183-9F20-D35867E6FEF2}") != nullptr;
    }

    ProfileData profile;
    HMODULE module = nullptr;
};

TEST_F(IhvSecurityXml, CcxSections) {
    const std::string cckm = "<authenticatingNetwork><cckm><encryption>";
    const std::string cckmEnd = "</encryption></cckm></authenticatingNetwork>";
    const std::string wpa2 = "<authenticatingNetwork><wpa2><encryption>";
    const std::string wpa2End = "</encryption></wpa2></authenticatingNetwork>";
    const struct {
        LONG auth, cipher;
        std::string inner;  // empty: no IHV part at all
    } rows[] = {
        {13, 4, cckm + "TKIP" + cckmEnd}, {13, 6, cckm + "AES" + cckmEnd}, {13, 0, cckm + "WEP" + cckmEnd},
        {13, 2, cckm + "WEP" + cckmEnd},  {14, 1, "<openNetwork/>"},      {6, 9, wpa2 + wpa2End},
        {6, 10, wpa2 + "TKIP" + wpa2End}, {6, 11, wpa2 + "AES" + wpa2End}, {6, 6, ""},
        {0, 1, ""},                       {7, 4, ""},                       {12, 4, ""},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "AuthMode " << row.auth << " CipherMode " << row.cipher);
        profile.AuthMode = row.auth;
        profile.CipherMode = row.cipher;
        EXPECT_EQ(build(), row.inner.empty() ? "" : kOui + kCcxOpen + row.inner + kCcxClose);
    }
    EXPECT_FALSE(supplicantKeyExists());
}

TEST_F(IhvSecurityXml, OnlyInfrastructureProfilesGetAnIhvPart) {
    sim::QuCertMgrDll &dll = installLibrary();
    for (LONG networkType : {0, 2}) {
        for (LONG auth : {13, 10, 11}) {
            SCOPED_TRACE(testing::Message() << "NetworkType " << networkType << " AuthMode " << auth);
            profile.NetworkType = networkType;
            profile.AuthMode = auth;
            EXPECT_EQ(build("secret12"), "");
        }
    }
    EXPECT_TRUE(dll.calls().empty());
    EXPECT_FALSE(supplicantKeyExists());
}

TEST_F(IhvSecurityXml, WapiPskWithTextKey) {
    sim::QuCertMgrDll &dll = installLibrary();
    dll.script(sim::QuCertMgrDll::kInstallPsk, {{0x01, 0xAB, 0x00}, {0xFF, 0x10}});
    profile.AuthMode = 10;
    profile.WAPIPSK_KEYTYPE = 0;
    EXPECT_EQ(build("a\xE9"),
              kOui + kWapiOpen +
                  "<IHVSecurityParam1>2</IHVSecurityParam1><IHVSecurityParam2>0</IHVSecurityParam2>"
                  "<IHVSecurityParam3>01ab00</IHVSecurityParam3><IHVSecurityParam4>ff10</IHVSecurityParam4>"
                  "<IHVSecurityParam5>61e9</IHVSecurityParam5><IHVSecurityParam6></IHVSecurityParam6>"
                  "<IHVSecurityParam7></IHVSecurityParam7>" +
                  kWapiClose);
    auto calls = dll.callsOf(sim::QuCertMgrDll::kInstallPsk);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].keyType, 0);
    EXPECT_EQ(calls[0].psk, "a\xE9");
    EXPECT_TRUE(calls[0].valueBufferZeroed);
    EXPECT_TRUE(calls[0].macBufferZeroed);
    EXPECT_EQ(calls[0].valueLengthIn, 0u);
    EXPECT_EQ(calls[0].macLengthIn, 0u);
    expectPskValues({0x01, 0xAB, 0x00}, {0xFF, 0x10});
    EXPECT_EQ(machine.registry.find(kX509Key), nullptr);
}

// Hexadecimal key text goes in as it is; characters that XML gives a meaning
// are escaped, so that a bad key cannot break the document.
TEST_F(IhvSecurityXml, WapiPskWithHexKeyIsCopiedEscaped) {
    sim::QuCertMgrDll &dll = installLibrary();
    profile.AuthMode = 10;
    profile.WAPIPSK_KEYTYPE = 1;
    const struct {
        const char *key, *param5;
    } rows[] = {{"0123abcDEF", "0123abcDEF"}, {"ab<c&d\"", "ab&lt;c&amp;d&quot;"}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.key);
        std::string ihv = build(row.key);
        EXPECT_NE(ihv.find("<IHVSecurityParam2>1</IHVSecurityParam2><IHVSecurityParam3></IHVSecurityParam3>"
                           "<IHVSecurityParam4></IHVSecurityParam4><IHVSecurityParam5>" +
                           std::string(row.param5) + "</IHVSecurityParam5><IHVSecurityParam6>"),
                  std::string::npos)
            << ihv;
        EXPECT_EQ(dll.calls().back().keyType, 1);
        EXPECT_EQ(dll.calls().back().psk, row.key);
    }
}

TEST_F(IhvSecurityXml, WapiPskWithUnknownKeyTypeCallsNothingButStillWritesTheSettings) {
    sim::QuCertMgrDll &dll = installLibrary();
    profile.AuthMode = 10;
    profile.WAPIPSK_KEYTYPE = 5;
    EXPECT_EQ(build("secret12"), kOui + kWapiOpen +
                                     "<IHVSecurityParam1>2</IHVSecurityParam1><IHVSecurityParam3></IHVSecurityParam3>"
                                     "<IHVSecurityParam4></IHVSecurityParam4><IHVSecurityParam6></IHVSecurityParam6>"
                                     "<IHVSecurityParam7></IHVSecurityParam7>" +
                                     kWapiClose);
    EXPECT_TRUE(dll.calls().empty());
    expectPskValues({}, {});
}

// A library that is missing, lacks the export, fails, or reports more than
// its buffers hold (or output somewhere else) leaves value and MAC empty.
TEST_F(IhvSecurityXml, WapiPskWhenTheCertificateLibraryGivesNothingUsable) {
    const std::string empty = "<IHVSecurityParam3></IHVSecurityParam3><IHVSecurityParam4></IHVSecurityParam4>";
    const struct {
        const char *name;
        bool install, removeExport;
        sim::QuCertMgrAnswer answer;
        bool called;
    } rows[] = {
        {"no library", false, false, {}, false},
        {"no export", true, true, {}, false},
        {"fails and reports nothing", true, false, {{}, {}, {}, {}, false, -5}, true},
        {"value longer than its buffer", true, false, {Bytes(128, 0x11), {0x22}, 200u, {}, false, 0}, true},
        {"MAC longer than its buffer", true, false, {{0x11}, Bytes(17, 0x22), {}, 18u, false, 0}, true},
        {"output in the library's own memory", true, false, {{0x11}, {0x22}, {}, {}, true, 0}, true},
    };
    profile.AuthMode = 10;
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (module) FreeLibrary(module);
        module = nullptr;
        machine.quCertMgr.reset();
        machine.registry.removeKey("HKCR\\CLSID\\{73407EDC-77F8-4183-9F20-D35867E6FEF2}");
        sim::QuCertMgrDll *dll = nullptr;
        if (row.install) {
            dll = &installLibrary();
            if (row.removeExport) dll->removeExport(sim::QuCertMgrDll::kInstallPsk);
            dll->script(sim::QuCertMgrDll::kInstallPsk, row.answer);
        }
        EXPECT_NE(build("secret12").find("<IHVSecurityParam2>0</IHVSecurityParam2>" + empty +
                                         "<IHVSecurityParam5>7365637265743132</IHVSecurityParam5>"),
                  std::string::npos);
        if (dll) EXPECT_EQ(dll->calls().size(), row.called ? 1u : 0u);
        expectPskValues({}, {});
    }
    EXPECT_TRUE(machine.debug.contains("QuCertMgr_InstallPSK returned output outside its buffers"));
}

TEST_F(IhvSecurityXml, WapiCertificatesWithTheLibrary) {
    sim::QuCertMgrDll &dll = installLibrary();
    dll.script(sim::QuCertMgrDll::kInstallCert, {{0x0A, 0x0B}, Bytes(17, 0xC3)});
    profile.AuthMode = 11;
    setPaths("C:\\certs\\user.cer", "C:\\certs\\as.cer");
    EXPECT_EQ(build(), kOui + kWapiOpen +
                           "<IHVSecurityParam1>1</IHVSecurityParam1><IHVSecurityParam2></IHVSecurityParam2>"
                           "<IHVSecurityParam3></IHVSecurityParam3><IHVSecurityParam4></IHVSecurityParam4>"
                           "<IHVSecurityParam5></IHVSecurityParam5>"
                           "<IHVSecurityParam6>C:\\certs\\user.cer</IHVSecurityParam6>"
                           "<IHVSecurityParam7>C:\\certs\\as.cer</IHVSecurityParam7>" +
                           kWapiClose);
    auto calls = dll.callsOf(sim::QuCertMgrDll::kInstallCert);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].userCertPath, "C:\\certs\\user.cer");
    EXPECT_EQ(calls[0].asCertPath, "C:\\certs\\as.cer");
    EXPECT_TRUE(calls[0].valueBufferZeroed && calls[0].macBufferZeroed);
    auto values = certHead("1");
    values.push_back({"UserCertPath", REG_SZ, Sz("C:\\certs\\user.cer")});
    values.push_back({"ASCertPath", REG_SZ, Sz("C:\\certs\\as.cer")});
    expectValues(kCertKey, values);
    expectValues(kX509Key, {{"CertState", REG_SZ, Sz("20")},
                            {"SetPwd", REG_SZ, Sz("0")},
                            {"value", REG_BINARY, {0x0A, 0x0B}},
                            {"mac", REG_BINARY, Bytes(17, 0xC3)}});
}

// Paths go into the document escaped (a path may hold spaces, "&" or "'"),
// and into the registry as they are.
TEST_F(IhvSecurityXml, WapiCertificatesWithoutTheLibraryAndWithPathsToEscape) {
    profile.AuthMode = 11;
    setPaths("C:\\My Certs\\a&b.cer", "D:\\o'as.cer");
    std::string ihv = build();
    EXPECT_NE(ihv.find("<IHVSecurityParam6>C:\\My&#32;Certs\\a&amp;b.cer</IHVSecurityParam6>"
                       "<IHVSecurityParam7>D:\\o&apos;as.cer</IHVSecurityParam7>"),
              std::string::npos)
        << ihv;
    EXPECT_EQ(machine.registry.stringValue(kCertKey, "UserCertPath"), "C:\\My Certs\\a&b.cer");
    expectValues(kX509Key, {{"CertState", REG_SZ, Sz("20")},
                            {"SetPwd", REG_SZ, Sz("0")},
                            {"value", REG_BINARY, {}},
                            {"mac", REG_BINARY, {}}});
}

// A record path that fills its whole field has no terminator: the library
// and the registry get exactly the field's 256 bytes.
TEST_F(IhvSecurityXml, FullLengthCertificatePathIsNotReadPastItsField) {
    sim::QuCertMgrDll &dll = installLibrary();
    profile.AuthMode = 11;
    std::memset(profile.UserCertPath, 'u', sizeof(profile.UserCertPath));
    std::memset(profile.ASCertPath, 'a', sizeof(profile.ASCertPath));
    std::string ihv = build();
    EXPECT_NE(ihv.find("<IHVSecurityParam6>" + std::string(256, 'u') + "</IHVSecurityParam6>"), std::string::npos);
    EXPECT_EQ(dll.calls().at(0).userCertPath, std::string(256, 'u'));
    EXPECT_EQ(machine.registry.stringValue(kCertKey, "UserCertPath"), std::string(256, 'u'));
}

TEST_F(IhvSecurityXml, NoLogLineCarriesTheKey) {
    sim::QuCertMgrDll &dll = installLibrary();
    dll.removeExport(sim::QuCertMgrDll::kInstallPsk);
    profile.AuthMode = 10;
    for (LONG keyType : {0, 1, 7}) {
        profile.WAPIPSK_KEYTYPE = keyType;
        build("TopSecretKey");
    }
    EXPECT_FALSE(machine.debug.contains("TopSecretKey"));
    EXPECT_FALSE(machine.debug.contains("546f70536563726574"));
}

// A standard user may not write HKEY_CLASSES_ROOT: the registry service
// creates the key (leaving no handle) and takes each write by its path.
TEST_F(IhvSecurityXml, SettingsReachTheKeyThroughTheRegistryService) {
    machine.setStandardUser();
    machine.registryService.install(machine);
    CRegistryClient client(1, 1, 1, 0, 1);
    CWapiRegistry writer(&client);
    writer.WriteCertPaths("C:\\u.cer", "C:\\a.cer");
    auto requests = machine.registryService.received();
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests[0][0], REGREQ_CREATE_KEY);
    for (size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i][0], REGREQ_SET_VALUE);
    EXPECT_EQ(machine.registry.stringValue(kCertKey, "CertX509Num"), "1");
    EXPECT_EQ(machine.registry.dwordValue(kCertKey, "CurrentCert"), 0xFFFFFFFFu);
    EXPECT_EQ(machine.registry.stringValue(kCertKey, "ASCertPath"), "C:\\a.cer");
}

// ------------------------------------------------------------ in the profile document

class IhvInProfile : public IhvSecurityXml {
protected:
    BOOL buildProfile() {
        const char ssid[] = "home";
        std::memcpy(profile.SSID, ssid, 4);
        profile.SSIDLength = 4;
        CWlanProfileXml builder(nullptr, gVar.pRegistryClient);
        BOOL made = builder.BuildProfileXml(name, &profile, &bssType, document, user, &module, nullptr);
        if (made) EXPECT_TRUE(kvtest::AcceptedAsProfile(document));
        return made;
    }
    std::string documentText() const { return Narrow(document, kWlanProfileXmlUnits); }

    LONG bssType = 0;
    WCHAR name[kWlanProfileNameUnits] = {};
    WCHAR document[kWlanProfileXmlUnits] = {};
    WCHAR user[kWlanUserXmlUnits] = {};
};

TEST_F(IhvInProfile, WapiPskKeyFromTheRecordReachesTheLibraryAndTheDocument) {
    sim::QuCertMgrDll &dll = installLibrary();
    dll.script(sim::QuCertMgrDll::kInstallPsk, {{0x5A}, {0x6B}});
    profile.AuthMode = 10;
    profile.CipherMode = 1;
    // 64 bytes with no terminator in the record.
    std::memset(profile.WPAPSK, 'k', sizeof(profile.WPAPSK));
    profile.WPAPSKLength = 64;
    ASSERT_TRUE(buildProfile());
    EXPECT_EQ(dll.calls().at(0).psk, std::string(64, 'k'));
    std::string doc = documentText();
    EXPECT_NE(doc.find("</MSM><IHV>" + kOui + kWapiOpen + "<IHVSecurityParam1>2</IHVSecurityParam1>"
                       "<IHVSecurityParam2>0</IHVSecurityParam2><IHVSecurityParam3>5a</IHVSecurityParam3>"
                       "<IHVSecurityParam4>6b</IHVSecurityParam4><IHVSecurityParam5>" +
                       [] {
                           std::string hex;
                           for (int i = 0; i < 64; ++i) hex += "6b";
                           return hex;
                       }() +
                       "</IHVSecurityParam5>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find(kWapiClose + "</IHV></WLANProfile>"), std::string::npos);
}

TEST_F(IhvInProfile, AdHocProfileHasNoIhvPart) {
    profile.NetworkType = 0;
    profile.AuthMode = 13;
    profile.CipherMode = 4;
    profile.Use8021X = 1;  // WPA, which the service takes only with 802.1X
    profile.AuthenProtocol = 1;
    std::strcpy(profile.ID, "jo");
    ASSERT_TRUE(buildProfile());
    EXPECT_EQ(documentText().find("<IHV>"), std::string::npos);
}

// Escaped paths can outgrow the IHV part's 2000 units: the profile is
// refused rather than cut.
TEST_F(IhvInProfile, IhvPartOverItsBufferRefusesTheProfile) {
    profile.AuthMode = 11;
    std::memset(profile.UserCertPath, '&', sizeof(profile.UserCertPath) - 1);
    std::memset(profile.ASCertPath, '&', sizeof(profile.ASCertPath) - 1);
    EXPECT_FALSE(buildProfile());
    EXPECT_EQ(documentText(), "");
    EXPECT_TRUE(machine.debug.contains("a text does not fit its buffer"));
}

// A path the document cannot carry refuses the profile rather than making
// a malformed one.
TEST_F(IhvInProfile, ACertificatePathWithAControlByteRefusesTheProfile) {
    profile.AuthMode = 11;
    setPaths("C:\\certs\\u\x1b.cer", "C:\\certs\\as.cer");
    EXPECT_FALSE(buildProfile());
    EXPECT_EQ(documentText(), "");
    EXPECT_TRUE(machine.debug.contains("a record text holds a character that an XML document cannot carry"));
}

}  // namespace
