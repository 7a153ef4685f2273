// The WLAN profiles of the bound interface: the maker tag, the two list
// walks, reading back, the ANSI-name forms, a wlanapi.dll without the
// profile functions, and the Windows profiles of the Vista access point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nativewifi/profile_api.h"
#include "nativewifi/vista_profiles.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace {

using kvtest::NativeWiFiTest;
using Names = std::vector<std::u16string>;

std::u16string documentNamed(const std::u16string &name) { return sim::WlanProfiles::sampleDocument(name); }

class ProfileApiTest : public NativeWiFiTest {
protected:
    void SetUp() override {
        NativeWiFiTest::SetUp();
        bind();
        api = mgr->ProfileApi();
        ASSERT_NE(api, nullptr);
        guid = iface().guid;
    }
    // A profile that the user or another program made.
    sim::WlanProfile &userProfile(const std::u16string &name, std::vector<BYTE> customData = {}) {
        sim::WlanProfile &p = wlan->profiles.add(guid, name, documentNamed(name));
        p.hasCustomData = !customData.empty();
        p.customData = customData;
        return p;
    }
    // A profile written the way the library writes one.
    void libraryProfile(const std::u16string &name) {
        std::u16string xml = documentNamed(name);
        ASSERT_EQ(api->SetProfile(xml.c_str()), 0u);
        ASSERT_EQ(api->SetQuentaTag(name.c_str()), 0u);
    }
    Names names() { return wlan->profiles.names(guid); }

    CNativeWiFiProfileApi *api = nullptr;
    GUID guid{};
};

TEST_F(ProfileApiTest, SetProfileStoresAnUntaggedAllUserProfileAndSetQuentaTagTagsIt) {
    std::u16string xml = documentNamed(u"Lab");
    ASSERT_EQ(api->SetProfile(xml.c_str()), 0u);
    sim::WlanProfile *stored = wlan->profiles.find(guid, u"Lab");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->xml, xml);
    EXPECT_EQ(stored->flags, 0u);
    EXPECT_FALSE(stored->hasCustomData);
    EXPECT_EQ(api->IsQuentaProfile(u"Lab"), 0);

    ASSERT_EQ(api->SetQuentaTag(u"Lab"), 0u);
    EXPECT_EQ(stored->customData, (std::vector<BYTE>{'Q', 'u', 'e', 'n', 't', 'a'}));
    EXPECT_EQ(api->IsQuentaProfile(u"Lab"), 1);

    // Writing it again replaces the document; the tag must be set anew.
    ASSERT_EQ(api->SetProfile(xml.c_str()), 0u);
    EXPECT_EQ(names(), Names{u"Lab"});
    EXPECT_EQ(api->IsQuentaProfile(u"Lab"), 0);
}

TEST_F(ProfileApiTest, OnlyTheExactSixByteTagMarksAProfileAsTheLibrarys) {
    struct Row {
        const char16_t *name;
        std::vector<BYTE> data;
        LONG tagged;
    } rows[] = {
        {u"Exact", {'Q', 'u', 'e', 'n', 't', 'a'}, 1},
        {u"Longer", {'Q', 'u', 'e', 'n', 't', 'a', '!'}, 0},
        {u"WithNul", {'Q', 'u', 'e', 'n', 't', 'a', 0}, 0},
        {u"Shorter", {'Q', 'u', 'e', 'n', 't'}, 0},
        {u"OtherCase", {'q', 'u', 'e', 'n', 't', 'a'}, 0},
        {u"NoData", {}, 0},
    };
    for (const Row &row : rows) userProfile(row.name, row.data);
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name)));
        EXPECT_EQ(api->IsQuentaProfile(row.name), row.tagged);
    }
    EXPECT_EQ(api->IsQuentaProfile(u"Missing"), 0);

    api->DeleteQuentaProfiles();
    EXPECT_EQ(names(), (Names{u"Longer", u"WithNul", u"Shorter", u"OtherCase", u"NoData"}));
}

TEST_F(ProfileApiTest, DeleteQuentaProfilesKeepsTheUsersAndDeleteAllProfilesEmptiesTheList) {
    userProfile(u"Home");
    libraryProfile(u"Lab");
    userProfile(u"Office");
    libraryProfile(u"Cafe");
    api->DeleteQuentaProfiles();
    EXPECT_EQ(names(), (Names{u"Home", u"Office"}));

    libraryProfile(u"Lab");
    api->DeleteAllProfiles();
    EXPECT_TRUE(names().empty());
}

TEST_F(ProfileApiTest, WalksOverAnEmptyOrUnreadableListDeleteNothing) {
    api->DeleteAllProfiles();
    api->DeleteQuentaProfiles();
    EXPECT_TRUE(wlan->callsOf("WlanDeleteProfile").empty());
    EXPECT_EQ(wlan->callsOf("WlanGetProfileList").size(), 2u);

    libraryProfile(u"Lab");
    wlan->fail("WlanGetProfileList", ERROR_NOT_ENOUGH_MEMORY);
    api->DeleteAllProfiles();
    api->DeleteQuentaProfiles();
    EXPECT_EQ(names(), Names{u"Lab"});
    EXPECT_EQ(api->ProfileExists("Lab"), 0);
}

TEST_F(ProfileApiTest, AFailedDeleteDoesNotStopTheWalk) {
    libraryProfile(u"A");
    libraryProfile(u"B");
    wlan->fail("WlanDeleteProfile", ERROR_ACCESS_DENIED);
    api->DeleteQuentaProfiles();
    EXPECT_EQ(wlan->callsOf("WlanDeleteProfile").size(), 2u);
    EXPECT_EQ(names(), (Names{u"A", u"B"}));
}

TEST_F(ProfileApiTest, GetProfileCopiesTheDocumentOnlyWhenItFits) {
    std::u16string xml = documentNamed(u"Home");
    userProfile(u"Home");
    std::vector<WCHAR> out(xml.size() + 2, u'#');
    ASSERT_EQ(api->GetProfile(u"Home", out.data(), static_cast<DWORD>(xml.size() + 1)), 0u);
    EXPECT_EQ(std::u16string(out.data()), xml);
    EXPECT_EQ(out[xml.size() + 1], u'#') << "written past the terminator";

    // One unit short: refused, nothing of the document handed back.
    std::fill(out.begin(), out.end(), u'#');
    EXPECT_EQ(api->GetProfile(u"Home", out.data(), static_cast<DWORD>(xml.size())),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], u'#');

    EXPECT_EQ(api->GetProfile(u"Away", out.data(), static_cast<DWORD>(out.size())),
              static_cast<DWORD>(ERROR_NOT_FOUND));
    std::vector<WCHAR> big(5000);
    EXPECT_EQ(api->GetProfileXml("Home", big.data(), static_cast<DWORD>(big.size())), 0u);
    EXPECT_EQ(std::u16string(big.data()), xml);
}

TEST_F(ProfileApiTest, ProfileExistsComparesWholeNamesWithCase) {
    userProfile(u"Home");
    userProfile(u"Home Office");
    EXPECT_EQ(api->ProfileExists("Home"), 1);
    EXPECT_EQ(api->ProfileExists("Home Office"), 1);
    EXPECT_EQ(api->ProfileExists("home"), 0);
    EXPECT_EQ(api->ProfileExists("Hom"), 0);
    EXPECT_EQ(api->ProfileExists(""), 0);
    EXPECT_EQ(api->ProfileExists(nullptr), 0);
    // Longer than the WLAN service's names: refused rather than cut.
    EXPECT_EQ(api->ProfileExists(std::string(300, 'a').c_str()), 0);
}

TEST_F(ProfileApiTest, SetProfilePositionMovesTheProfile) {
    userProfile(u"A");
    userProfile(u"B");
    userProfile(u"C");
    EXPECT_EQ(api->SetProfilePosition(u"C", 0), 0u);
    EXPECT_EQ(names(), (Names{u"C", u"A", u"B"}));
    EXPECT_EQ(api->SetProfilePosition(u"Z", 0), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(ProfileApiTest, WlanErrorsComeBackUnchanged) {
    wlan->fail("WlanSetProfile", ERROR_ACCESS_DENIED);
    std::u16string xml = documentNamed(u"Lab");
    EXPECT_EQ(api->SetProfile(xml.c_str()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(api->DeleteProfile(u"Lab"), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_EQ(api->SetQuentaTag(u"Lab"), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(ProfileApiTest, WithoutTheProfileFunctionsEveryOperationAnswers87OrDoesNothing) {
    userProfile(u"Home", {'Q', 'u', 'e', 'n', 't', 'a'});
    for (const char *fn : {"WlanSetProfile", "WlanDeleteProfile", "WlanGetProfile", "WlanGetProfileList",
                           "WlanSetProfilePosition", "WlanSetProfileCustomUserData", "WlanGetProfileCustomUserData"})
        wlan->removeExport(fn);
    CNativeWiFiProfileApi bare(nullptr, nullptr, nullptr);
    CNativeWiFiProfileApi stripped(nullptr, nullptr, wlanApi);
    for (CNativeWiFiProfileApi *p : {&bare, &stripped}) {
        SCOPED_TRACE(p == &bare ? "no module" : "module without the functions");
        std::u16string xml = documentNamed(u"Lab");
        WCHAR out[16] = {};
        EXPECT_EQ(p->SetProfile(xml.c_str()), 87u);
        EXPECT_EQ(p->DeleteProfile(u"Home"), 87u);
        EXPECT_EQ(p->GetProfile(u"Home", out, 16), 87u);
        EXPECT_EQ(p->GetProfileXml("Home", out, 16), 87u);
        EXPECT_EQ(p->SetProfilePosition(u"Home", 0), 87u);
        EXPECT_EQ(p->SetQuentaTag(u"Home"), 87u);
        EXPECT_EQ(p->IsQuentaProfile(u"Home"), 0);
        EXPECT_EQ(p->ProfileExists("Home"), 0);
        p->DeleteAllProfiles();
        p->DeleteQuentaProfiles();
    }
    for (const sim::WlanCall &call : wlan->calls()) EXPECT_EQ(call.function.find("Profile"), std::string::npos);
    EXPECT_EQ(names(), Names{u"Home"});
}

// ------------------------------------------------------------ single nodes of stored profiles

TEST_F(ProfileApiTest, NodeReadersLookAtTheStoredProfile) {
    wlan->profiles.add(guid, u"Ess", documentNamed(u"Ess"));
    // The CCX section in Cisco's namespace: the document object's default
    // pattern language matches names as written.
    std::u16string ibss = sim::WlanProfiles::sampleDocument(u"Ibss", u"IBSS");
    ibss.insert(ibss.find(u"</WLANProfile>"),
                u"<IHV><OUIHeader><OUI>004096</OUI><type>00</type></OUIHeader><connectivity><CCX xmlns=\""
                u"http://www.cisco.com/networking/WLAN/profile/ccx/v1\"><Diagnostics>on</Diagnostics></CCX>"
                u"</connectivity></IHV>");
    wlan->profiles.add(guid, u"Ibss", ibss);
    EXPECT_EQ(api->IsIbssProfile(u"Ibss"), 1);
    EXPECT_EQ(api->IsIbssProfile(u"Ess"), 0);
    EXPECT_EQ(api->IsIbssProfile(u"Missing"), 0);
    EXPECT_EQ(api->HasCcxDiagnostics(u"Ibss"), 1);
    EXPECT_EQ(api->HasCcxDiagnostics("Ibss"), 1);
    EXPECT_EQ(api->HasCcxDiagnostics(u"Ess"), 0);
    EXPECT_EQ(api->HasCcxDiagnostics("Missing"), 0);
}

TEST_F(ProfileApiTest, ReadXmlNodeTextReportsEveryFailureAs0) {
    const char16_t *doc = u"<a><b>x&amp;<![CDATA[<y>]]></b><c/></a>";
    struct Row {
        const char16_t *xml, *xpath;
        DWORD capacity;
        LONG result;
        std::u16string text;
    } rows[] = {
        {doc, u"/a/b", 16, 1, u"x&<y>"},
        {doc, u"/a/c", 16, 1, u""},
        {doc, u"/a/d", 16, 0, u""},
        {doc, u"/b", 16, 0, u""},
        {doc, u"/a/b", 5, 0, u""},  // the text and its terminator need 6
        {u"<a><b>x</a>", u"/a/b", 16, 0, u""},
        {u"", u"/a", 16, 0, u""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.xpath, row.xpath + std::char_traits<char16_t>::length(row.xpath)) + " cap " +
                     std::to_string(row.capacity));
        std::vector<WCHAR> out(row.capacity, u'#');
        EXPECT_EQ(api->ReadXmlNodeText(row.xml, row.xpath, out.data(), row.capacity), row.result);
        EXPECT_EQ(std::u16string(out.data()), row.text);
    }
}

// ------------------------------------------------------------ the Vista access point's profiles

TEST_F(ProfileApiTest, RemovingAllWindowsProfilesDisconnectsFirstAndAlwaysAnswers1) {
    userProfile(u"Home");
    libraryProfile(u"Lab");
    iface().connect("Home", {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(RemoveAllWindowsProfiles(mgr.get()), 1);
    EXPECT_EQ(iface().disconnects, 1u);
    EXPECT_TRUE(names().empty());
    auto calls = wlan->calls();
    auto at = [&](const char *fn) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].function == fn) return i;
        return calls.size();
    };
    EXPECT_LT(at("WlanDisconnect"), at("WlanGetProfileList"));

    userProfile(u"Home");
    wlan->fail("WlanDisconnect", ERROR_INVALID_STATE);
    wlan->fail("WlanDeleteProfile", ERROR_ACCESS_DENIED);
    EXPECT_EQ(RemoveAllWindowsProfiles(mgr.get()), 1);
    EXPECT_EQ(names(), Names{u"Home"});
    EXPECT_EQ(RemoveAllWindowsProfiles(nullptr), 1);
}

TEST_F(ProfileApiTest, RemovingQuentaWindowsProfilesKeepsTheUsers) {
    userProfile(u"Home");
    libraryProfile(u"Lab");
    EXPECT_EQ(RemoveQuentaWindowsProfiles(mgr.get()), 1);
    EXPECT_EQ(names(), Names{u"Home"});
    EXPECT_EQ(RemoveQuentaWindowsProfiles(nullptr), 1);
}

TEST_F(ProfileApiTest, TheOpenAdhocProfileReplacesEveryProfileAndConnects) {
    userProfile(u"Home");
    ConnectOpenAdhocWindowsProfile(mgr.get(), "KovaAP", 6);
    EXPECT_EQ(names(), Names{u"KovaAP"});
    EXPECT_EQ(api->IsQuentaProfile(u"KovaAP"), 1);
    ASSERT_NE(wlan->profiles.find(guid, u"KovaAP"), nullptr);
    const std::u16string &xml = wlan->profiles.find(guid, u"KovaAP")->xml;
    EXPECT_NE(xml.find(u"<connectionType>IBSS</connectionType>"), std::u16string::npos);
    EXPECT_NE(xml.find(u"<authentication>open</authentication><encryption>none</encryption>"),
              std::u16string::npos);
    ASSERT_EQ(wlan->profiles.connects.size(), 1u);
    const sim::WlanConnectRequest &request = wlan->profiles.connects[0];
    EXPECT_EQ(request.mode, wlan_connection_mode_profile);
    EXPECT_EQ(request.profile, u"KovaAP");
    EXPECT_EQ(request.bssType, dot11_BSS_type_independent);
    EXPECT_EQ(request.flags, 0u);
    EXPECT_FALSE(request.hasSsid);
    EXPECT_TRUE(machine.debug.contains("[KORVANE] CNativeWiFiMgr::ApConnect successfull!!"));
}

TEST_F(ProfileApiTest, TheOpenAdhocProfileTakesAtMost32BytesAndNeverReadsPastTheText) {
    std::string longSsid(40, 'x');
    ConnectOpenAdhocWindowsProfile(mgr.get(), longSsid.c_str(), 40);
    EXPECT_EQ(names(), Names{std::u16string(32, u'x')});

    // A length beyond the text's end: only the text is taken.
    ConnectOpenAdhocWindowsProfile(mgr.get(), "Lab", 20);
    EXPECT_EQ(names(), Names{u"Lab"});
}

// An SSID with control bytes still gets its profile: named by the SSID's
// hexadecimal form, which is also what the connection asks for.
TEST_F(ProfileApiTest, TheOpenAdhocProfileOfAControlByteSsidGoesByItsHexadecimalForm) {
    ConnectOpenAdhocWindowsProfile(mgr.get(), "\x01Lab\x1b", 5);
    EXPECT_EQ(names(), Names{u"014c61621b"});
    EXPECT_EQ(api->IsQuentaProfile(u"014c61621b"), 1);
    EXPECT_EQ(api->IsIbssProfile(u"014c61621b"), 1);
    ASSERT_EQ(wlan->profiles.connects.size(), 1u);
    EXPECT_EQ(wlan->profiles.connects[0].profile, u"014c61621b");
}

TEST_F(ProfileApiTest, AnEmptySsidLeavesTheProfilesAlone) {
    userProfile(u"Home");
    for (LONG length : {0, 4, -1}) {
        SCOPED_TRACE(length);
        ConnectOpenAdhocWindowsProfile(mgr.get(), length == 4 ? "" : "Home", length);
    }
    ConnectOpenAdhocWindowsProfile(mgr.get(), nullptr, 4);
    ConnectOpenAdhocWindowsProfile(nullptr, "Lab", 3);
    EXPECT_EQ(names(), Names{u"Home"});
    EXPECT_TRUE(wlan->profiles.connects.empty());
    EXPECT_TRUE(wlan->callsOf("WlanGetProfileList").empty());
}

}  // namespace
