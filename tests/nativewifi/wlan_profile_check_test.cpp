// The WLAN service's check of the profiles it is given: each kind of
// document Windows refuses, with its reason code, and the profiles it takes.
#include <gtest/gtest.h>

#include <string>

#include "tests/nativewifi/native_wifi_fixture.h"
#include "tests/nativewifi/xml_test_support.h"

namespace {

using kvtest::Widen;

#define WLAN_NS "http://www.microsoft.com/networking/WLAN/profile/v1"
#define ONEX_NS "http://www.microsoft.com/networking/OneX/v1"
#define EAP_NS "http://www.microsoft.com/provisioning/"

const std::string kAuth = "<authEncryption><authentication>WPA2</authentication><encryption>AES</encryption>"
                          "<useOneX>true</useOneX></authEncryption>";
const std::string kMethod = "<EapMethod><Type xmlns=\"" EAP_NS "EapCommon\">25</Type></EapMethod>";
const std::string kConfig = "<Config><Eap xmlns=\"" EAP_NS "BaseEapConnectionPropertiesV1\"/></Config>";

std::string OneX(const std::string &eapHostConfigContent, const std::string &before = "") {
    return "<OneX xmlns=\"" ONEX_NS "\">" + before + "<EAPConfig><EapHostConfig xmlns=\"" EAP_NS "EapHostConfig\">" +
           eapHostConfigContent + "</EapHostConfig></EAPConfig></OneX>";
}

// A profile with every section, its parts replaceable.
struct Doc {
    std::string root = "<WLANProfile xmlns=\"" WLAN_NS "\">";
    std::string name = "<name>Lab</name>";
    std::string ssid = "<SSIDConfig><SSID><hex>4c6162</hex><name>Lab</name></SSID></SSIDConfig>";
    std::string type = "<connectionType>ESS</connectionType><connectionMode>auto</connectionMode>";
    std::string security = kAuth + "<PMKCacheMode>enabled</PMKCacheMode>" + OneX(kMethod + kConfig);
    std::string autoSwitch = "false";
    std::string ihv = "<IHV><OUIHeader><OUI>004096</OUI><type>00</type></OUIHeader></IHV>";
    std::string end = "</WLANProfile>";
    std::u16string text() const {
        return Widen("<?xml version=\"1.0\"?>" + root + name + ssid + type + "<autoSwitch>" + autoSwitch +
                     "</autoSwitch><MSM><security>" + security + "</security></MSM>" + ihv + end);
    }
};

constexpr DWORD kSchema = sim::kReasonInvalidProfileSchema;

TEST(WlanProfileCheck, RefusesEachKindOfBadProfileWithWindowsReason) {
    const struct {
        const char *what;
        void (*change)(Doc &);
        DWORD reason;  // 0: taken
    } rows[] = {
        {"every section in order", [](Doc &) {}, 0},
        {"another namespace's element closing a sequence",
         [](Doc &d) { d.security += "<x:ext xmlns:x=\"urn:vendor\">1</x:ext>"; }, 0},
        {"a bare ampersand", [](Doc &d) { d.name = "<name>L&b</name>"; }, kSchema},
        {"a control character", [](Doc &d) { d.name = "<name>L\x1b</name>"; }, kSchema},
        {"an undeclared prefix", [](Doc &d) { d.ihv = "<p:IHV/>"; }, kSchema},
        {"a root without the namespace", [](Doc &d) { d.root = "<WLANProfile>"; }, kSchema},
        {"a root in another namespace",
         [](Doc &d) { d.root = "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v9\">"; },
         kSchema},
        {"another root", [](Doc &d) {
             d.root = "<Profile xmlns=\"" WLAN_NS "\">";
             d.end = "</Profile>";
         }, kSchema},
        {"connectionType before SSIDConfig", [](Doc &d) { std::swap(d.ssid, d.type); }, kSchema},
        {"no SSIDConfig", [](Doc &d) { d.ssid.clear(); }, kSchema},
        {"no connectionType", [](Doc &d) { d.type.clear(); }, kSchema},
        {"an element the schema does not have", [](Doc &d) { d.name += "<colour>red</colour>"; }, kSchema},
        {"a value outside its enumeration",
         [](Doc &d) { d.type = "<connectionType>BSS</connectionType>"; }, kSchema},
        {"text in element-only content",
         [](Doc &d) { d.ssid = "<SSIDConfig>x<SSID><name>Lab</name></SSID></SSIDConfig>"; }, kSchema},
        {"sharedKey without keyMaterial",
         [](Doc &d) {
             d.security = kAuth + "<sharedKey><keyType>networkKey</keyType><protected>false</protected></sharedKey>";
         },
         kSchema},
        {"OneX without EAPConfig",
         [](Doc &d) {
             d.security = kAuth + "<OneX xmlns=\"" ONEX_NS "\"><cacheUserData>true</cacheUserData></OneX>";
         },
         kSchema},
        {"EapHostConfig without Config", [](Doc &d) { d.security = kAuth + OneX(kMethod); }, kSchema},
        {"EapHostConfig with Config and ConfigBlob",
         [](Doc &d) { d.security = kAuth + OneX(kMethod + kConfig + "<ConfigBlob>00</ConfigBlob>"); }, kSchema},
        {"OneX elements out of order",
         [](Doc &d) {
             d.security =
                 kAuth + OneX(kMethod + kConfig, "<authMode>user</authMode><cacheUserData>true</cacheUserData>");
         },
         kSchema},
        {"IHV without OUIHeader", [](Doc &d) { d.ihv = "<IHV><useMSOneX>true</useMSOneX></IHV>"; }, kSchema},
        {"an empty name", [](Doc &d) { d.name = "<name></name>"; }, sim::kReasonInvalidProfileName},
        {"a name of 256 characters",
         [](Doc &d) { d.name = "<name>" + std::string(256, 'n') + "</name>"; }, sim::kReasonInvalidProfileName},
        {"an SSID without hex or name",
         [](Doc &d) { d.ssid = "<SSIDConfig><SSID></SSID></SSIDConfig>"; }, sim::kReasonProfileSsidInvalid},
        {"an ad hoc profile connecting by itself",
         [](Doc &d) { d.type = "<connectionType>IBSS</connectionType><connectionMode>auto</connectionMode>"; },
         sim::kReasonInvalidAdhocConnectionMode},
        {"a hidden ad hoc network",
         [](Doc &d) {
             d.ssid = "<SSIDConfig><SSID><name>Lab</name></SSID><nonBroadcast>true</nonBroadcast></SSIDConfig>";
             d.type = "<connectionType>IBSS</connectionType><connectionMode>manual</connectionMode>";
         },
         sim::kReasonNonBroadcastSetForAdhoc},
        {"a manual profile that switches",
         [](Doc &d) {
             d.type = "<connectionType>ESS</connectionType><connectionMode>manual</connectionMode>";
             d.autoSwitch = "true";
         },
         sim::kReasonAutoSwitchSetForManualConnection},
        {"an SSID of 33 bytes",
         [](Doc &d) { d.ssid = "<SSIDConfig><SSID><hex>" + std::string(66, 'a') + "</hex></SSID></SSIDConfig>"; },
         sim::kReasonProfileSsidInvalid},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Doc doc;
        row.change(doc);
        sim::WlanProfileCheck check = sim::WlanProfiles::check(doc.text());
        EXPECT_EQ(check.error, row.reason ? static_cast<DWORD>(ERROR_BAD_PROFILE) : ERROR_SUCCESS);
        EXPECT_EQ(check.reason, row.reason);
        if (!row.reason) EXPECT_EQ(check.name, u"Lab");
    }
}

// Only the documented authentication and encryption pairs are taken, and
// useOneX where 802.1X belongs: always for WPA and WPA2, never for the
// pre-shared key modes or open without encryption, either way with WEP.
TEST(WlanProfileCheck, TakesOnlyTheDocumentedAuthenticationAndEncryptionPairs) {
    const struct {
        const char *authentication, *encryption, *useOneX;  // useOneX null: left out
        DWORD reason;
    } rows[] = {
        {"open", "none", "false", 0},
        {"open", "none", nullptr, 0},
        {"open", "WEP", "false", 0},
        {"open", "WEP", "true", 0},
        {"shared", "WEP", "false", 0},
        {"shared", "WEP", "true", 0},
        {"WPA", "TKIP", "true", 0},
        {"WPA2", "AES", "true", 0},
        {"WPAPSK", "AES", "false", 0},
        {"WPA2PSK", "TKIP", "false", 0},
        {"open", "TKIP", "false", sim::kReasonInvalidAuthCipher},
        {"open", "AES", "false", sim::kReasonInvalidAuthCipher},
        {"shared", "none", "false", sim::kReasonInvalidAuthCipher},
        {"WPA2PSK", "none", "false", sim::kReasonInvalidAuthCipher},
        {"WPA2", "WEP", "true", sim::kReasonInvalidAuthCipher},
        {"open", "none", "true", sim::kReasonOneXEnabled},
        {"WPA2PSK", "AES", "true", sim::kReasonOneXEnabled},
        {"WPAPSK", "TKIP", "1", sim::kReasonOneXEnabled},
        {"WPA2", "AES", "false", sim::kReasonOneXDisabled},
        {"WPA", "TKIP", nullptr, sim::kReasonOneXDisabled},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.authentication) + "/" + row.encryption + "/" +
                     (row.useOneX ? row.useOneX : "(none)"));
        Doc doc;
        doc.security = std::string("<authEncryption><authentication>") + row.authentication +
                       "</authentication><encryption>" + row.encryption + "</encryption>" +
                       (row.useOneX ? std::string("<useOneX>") + row.useOneX + "</useOneX>" : "") +
                       "</authEncryption>";
        sim::WlanProfileCheck check = sim::WlanProfiles::check(doc.text());
        EXPECT_EQ(check.error, row.reason ? static_cast<DWORD>(ERROR_BAD_PROFILE) : ERROR_SUCCESS);
        EXPECT_EQ(check.reason, row.reason);
    }
}

// The name is the element's text: character references resolved, CDATA
// taken as written.
TEST(WlanProfileCheck, TheProfileNameIsTheNameElementsText) {
    Doc doc;
    doc.name = "<name>a&amp;<![CDATA[<b>]]>&#32;c</name>";
    EXPECT_EQ(sim::WlanProfiles::check(doc.text()).name, u"a&<b> c");
}

class WlanSetProfileCheck : public kvtest::NativeWiFiTest {};

TEST_F(WlanSetProfileCheck, ARefusedProfileIsNotStoredAndItsReasonComesBack) {
    DWORD version = 0;
    HANDLE client = nullptr;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &client), 0u);
    GUID guid = iface().guid;
    Doc bad;
    bad.ssid.clear();
    std::u16string xml = bad.text();
    DWORD reason = 7;
    EXPECT_EQ(WlanSetProfile(client, &guid, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason),
              static_cast<DWORD>(ERROR_BAD_PROFILE));
    EXPECT_EQ(reason, kSchema);
    EXPECT_TRUE(wlan->profiles.names(guid).empty());

    xml = Doc().text();
    EXPECT_EQ(WlanSetProfile(client, &guid, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason), 0u);
    EXPECT_EQ(reason, 0u);
    EXPECT_EQ(wlan->profiles.names(guid), std::vector<std::u16string>{u"Lab"});
    WlanCloseHandle(client, nullptr);

    // Arranging the service with a profile it would not hold is a mistake
    // of the test.
    EXPECT_THROW(wlan->profiles.add(guid, u"Lab", bad.text()), std::invalid_argument);
    EXPECT_THROW(wlan->profiles.add(guid, u"Other", Doc().text()), std::invalid_argument);
}

// From Windows 7 on, EAP user data is kept only for an 802.1X profile.
TEST_F(WlanSetProfileCheck, EapUserDataNeedsAnEightOhTwoOneXProfileFromWindows7On) {
    DWORD version = 0;
    HANDLE client = nullptr;
    ASSERT_EQ(WlanOpenHandle(2, nullptr, &version, &client), 0u);
    GUID guid = iface().guid;
    wlan->profiles.add(guid, u"Lab", Doc().text());
    wlan->profiles.add(guid, u"Open", sim::WlanProfiles::sampleDocument(u"Open"));
    const char16_t *user = u"<EapHostUserCredentials/>";
    EXPECT_EQ(WlanSetProfileEapXmlUserData(client, &guid, u"Lab", 0, user, nullptr), 0u);
    EXPECT_EQ(WlanSetProfileEapXmlUserData(client, &guid, u"Open", 0, user, nullptr),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(wlan->profiles.find(guid, u"Open")->hasEapUserData);
    machine.os.minor = 0;  // Vista
    EXPECT_EQ(WlanSetProfileEapXmlUserData(client, &guid, u"Open", 0, user, nullptr), 0u);
    WlanCloseHandle(client, nullptr);
}

}  // namespace
