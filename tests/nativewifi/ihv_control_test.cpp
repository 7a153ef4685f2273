// The IHV control channel: the diagnostic request bytes, the channel's
// access texts, missing functions, and the diagnostic status texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nativewifi/ihv_control.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace kvtest {
namespace {

// The request as the IHV service must see it: OUI, type 1, the command, and
// the name's UTF-16 units with zeros up to 264 bytes.
std::vector<BYTE> expectedRequest(DWORD command, const std::u16string &name) {
    std::vector<BYTE> out(264, 0);
    out[0] = 0x00;
    out[1] = 0x40;
    out[2] = 0x96;
    out[3] = 1;
    out[4] = static_cast<BYTE>(command);
    for (size_t i = 0; i < name.size(); ++i) {
        out[8 + 2 * i] = static_cast<BYTE>(name[i] & 0xFF);
        out[9 + 2 * i] = static_cast<BYTE>(name[i] >> 8);
    }
    return out;
}

class IhvTest : public NativeWiFiTest {
protected:
    void SetUp() override {
        NativeWiFiTest::SetUp();
        bind();
        client = mgr->ClientHandle();
        guid = mgr->Interface().InterfaceGuid;
    }
    CNativeWiFiIhv make() { return CNativeWiFiIhv(&client, &guid, wlanApi); }

    HANDLE client = nullptr;
    GUID guid{};
};

TEST_F(IhvTest, ProfileRequestOpensTheChannelThenSendsTheNamedRecord) {
    CNativeWiFiIhv ihv(&client, &guid, wlanApi);
    EXPECT_EQ(ihv.SendDiagProfile(u"Lab \u00e9"), 0u);
    ASSERT_EQ(wlan->ihv.securitySettings.size(), 1u);
    EXPECT_EQ(wlan->ihv.securitySettings[0].object, wlan_secure_ihv_control);
    EXPECT_EQ(wlan->ihv.securitySettings[0].sddl, std::u16string(kIhvControlSddlPermissive));
    ASSERT_EQ(wlan->ihv.requests.size(), 1u);
    const sim::WlanIhvRequest &r = wlan->ihv.requests[0];
    EXPECT_EQ(r.type, wlan_ihv_control_type_service);
    EXPECT_TRUE(sim::sameGuid(r.guid, iface().guid));
    EXPECT_EQ(r.client, client);
    EXPECT_EQ(r.input, expectedRequest(0, u"Lab \u00e9"));
    EXPECT_EQ(r.outputSize, 37u);
    // The security change comes first.
    auto calls = wlan->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].function, "WlanSetSecuritySettings");
    EXPECT_EQ(calls.back().function, "WlanIhvControl");
}

TEST_F(IhvTest, CommandRequestCarriesNoNameAndLeavesTheRightsAlone) {
    CNativeWiFiIhv ihv = make();
    EXPECT_EQ(ihv.SendDiagCommand(), 0u);
    EXPECT_TRUE(wlan->ihv.securitySettings.empty());
    ASSERT_EQ(wlan->ihv.requests.size(), 1u);
    EXPECT_EQ(wlan->ihv.requests[0].input, expectedRequest(1, u""));
    EXPECT_EQ(wlan->ihv.requests[0].outputSize, 0u);
}

TEST_F(IhvTest, NameLengthLimitsAndTheAnsiForm) {
    CNativeWiFiIhv ihv = make();
    std::u16string longest(127, u'N');
    EXPECT_EQ(ihv.SendDiagProfile(longest.c_str()), 0u);
    ASSERT_EQ(wlan->ihv.requests.size(), 1u);
    EXPECT_EQ(wlan->ihv.requests[0].input, expectedRequest(0, longest));
    EXPECT_EQ(wlan->ihv.requests[0].input[261], 0);  // the last character is the terminator
    EXPECT_EQ(wlan->ihv.requests[0].input[262], 0);
    EXPECT_EQ(wlan->ihv.requests[0].input[263], 0);

    std::u16string tooLong(128, u'N');
    EXPECT_EQ(ihv.SendDiagProfile(tooLong.c_str()), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ihv.SendDiagProfile(static_cast<LPCWSTR>(nullptr)), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ihv.SendDiagProfile(std::string(128, 'n').c_str()), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(wlan->ihv.requests.size(), 1u) << "a refused name sends nothing";

    // An ANSI name longer than 32 characters arrives whole.
    std::string ansi(40, 'a');
    EXPECT_EQ(ihv.SendDiagProfile(ansi.c_str()), 0u);
    ASSERT_EQ(wlan->ihv.requests.size(), 2u);
    EXPECT_EQ(wlan->ihv.requests[1].input, expectedRequest(0, std::u16string(40, u'a')));
}

TEST_F(IhvTest, ControlPassesTypeBuffersAndResults) {
    CNativeWiFiIhv ihv = make();
    wlan->ihv.response = {1, 2, 3, 4, 5};
    BYTE in[4] = {9, 8, 7, 6};
    BYTE out[8];
    std::memset(out, 0xCC, sizeof out);
    DWORD returned = 0;
    EXPECT_EQ(ihv.IhvControl(1, sizeof in, in, 4, out, &returned), 0u);
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{1, 2, 3, 4, 0xCC, 0xCC, 0xCC, 0xCC}));
    ASSERT_EQ(wlan->ihv.requests.size(), 1u);
    EXPECT_EQ(wlan->ihv.requests[0].type, wlan_ihv_control_type_driver);
    EXPECT_EQ(wlan->ihv.requests[0].input, (std::vector<BYTE>{9, 8, 7, 6}));

    wlan->fail("WlanIhvControl", ERROR_ACCESS_DENIED);
    EXPECT_EQ(ihv.IhvControl(0, sizeof in, in, 0, nullptr, &returned), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(IhvTest, AccessTextsAndARefusedRightsChangeStillSendsTheRequest) {
    CNativeWiFiIhv ihv = make();
    EXPECT_EQ(std::u16string(kIhvControlSddlPermissive).size(), 130u);
    EXPECT_EQ(std::u16string(kIhvControlSddlRestrictive).size(), 108u);
    EXPECT_EQ(ihv.SetIhvControlSecurity(0), 0u);
    EXPECT_EQ(ihv.SetIhvControlSecurity(2), 0u);
    ASSERT_EQ(wlan->ihv.securitySettings.size(), 2u);
    EXPECT_EQ(wlan->ihv.securitySettings[0].sddl,
              u"O:SYG:SYD:(A;;CCRC;;;BU)(A;;CCRC;;;NO)(A;;CCDCWPSDRCWD;;;NO)(A;;CCRC;;;BA)(A;;CCDCWPSDRCWD;;;BA)"
              u"(D;;FA;;;WD)");
    EXPECT_EQ(wlan->ihv.securitySettings[1].sddl,
              u"O:SYG:SYD:(A;;CCRC;;;BU)(A;;CCDCWPSDRCWD;;;BU)(A;;CCRC;;;NO)(A;;CCDCWPSDRCWD;;;NO)(A;;CCRC;;;BA)"
              u"(A;;CCDCWPSDRCWD;;;BA)(D;;FA;;;WD)");

    // A standard user may not change the rights; the request goes anyway.
    machine.setStandardUser();
    EXPECT_EQ(ihv.SetIhvControlSecurity(1), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    wlan->ihv.response = {0xAA};
    EXPECT_EQ(ihv.SendDiagProfile(u"Lab"), 0u);
    EXPECT_EQ(wlan->ihv.requests.size(), 1u);
    EXPECT_EQ(wlan->ihv.securitySettings.size(), 2u);
}

TEST_F(IhvTest, MissingFunctionsAnswer87AndSendNothing) {
    wlan->removeExport("WlanIhvControl");
    wlan->removeExport("WlanSetSecuritySettings");
    for (HMODULE module : {wlanApi, static_cast<HMODULE>(nullptr)}) {
        SCOPED_TRACE(module ? "functions missing" : "no module");
        CNativeWiFiIhv ihv(&client, &guid, module);
        BYTE in[1] = {};
        DWORD returned = 0;
        EXPECT_EQ(ihv.IhvControl(0, 1, in, 0, nullptr, &returned), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ihv.SetIhvControlSecurity(1), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ihv.SendDiagProfile(u"Lab"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ihv.SendDiagCommand(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(wlan->callsOf("WlanIhvControl").empty());
    EXPECT_TRUE(wlan->callsOf("WlanSetSecuritySettings").empty());
}

// A request that cannot be sent does not open the channel to every user.
TEST_F(IhvTest, WithoutTheControlFunctionTheRightsStayAsTheyWere) {
    wlan->removeExport("WlanIhvControl");
    CNativeWiFiIhv ihv = make();
    EXPECT_EQ(ihv.SendDiagProfile(u"Lab"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ihv.SendDiagProfile("Lab"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(wlan->callsOf("WlanSetSecuritySettings").empty());
    EXPECT_TRUE(wlan->ihv.securitySettings.empty());
}

TEST(DiagnosticText, TextsByCodeAndCodesWithoutText) {
    struct Row {
        DWORD code;
        const char *text;  // null: no text, buffer untouched
    };
    const Row rows[] = {
        {1, "[DiagServ]The SSID is invalid."},
        {24, "[DiagServ]Cancel diagnostic channel operation or select a WLAN profile to resume normal operation."},
        {27, "[DiagServ]Test request refused by  the client."},
        {33, "[DiagServ]The WLAN authentication method is not correct."},
        {0x80000004, "Exited diagnostic mode."},
        {0x80000005, "Received DNS ping test request."},
        {0x80000006, "Received name resolution test request."},
        {0x80000008, "Received name resolution test request."},
        {0x80000009, "Received association test request."},
        {0x80000010, "Network has concluded all tests."},
        {0, nullptr},
        {34, nullptr},
        {0x7FFFFFFF, nullptr},
        {0x80000000, nullptr},
        {0x80000003, nullptr},
        {0x80000011, nullptr},
        {0xFFFFFFFF, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        char out[256];
        std::memset(out, '#', sizeof out);
        LONG result = GetDiagnosticText(row.code, out);
        if (!row.text) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));
            continue;
        }
        EXPECT_EQ(result, 1);
        size_t length = std::strlen(row.text);
        EXPECT_EQ(std::string(out), row.text);
        EXPECT_EQ(std::string(out + length + 1, sizeof out - length - 1), std::string(sizeof out - length - 1, '#'))
            << "written past the terminator";
    }
}

}  // namespace
}  // namespace kvtest
