// The IHV control channel of the simulated WLAN service, its access rights
// and its reason texts. It lives in sim::WlanService::ihv and is changed only
// by the functions of win32/src/wlanapi_ihv.cpp, under the service's lock;
// tests arrange and read it directly:
//
//   sim::WlanService &wlan = sim::installWlanService(machine);
//   wlan.ihv.response = {0x00, 0x40, 0x96, 0x02};        // what the IHV side answers
//   wlan.ihv.reasonTexts[0x00028005] = u"The scan failed.";
//   ... run the library ...
//   EXPECT_EQ(wlan.ihv.requests.at(0).input.size(), 264u);
//   EXPECT_EQ(wlan.ihv.securitySettings.at(0).object, wlan_secure_ihv_control);
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <map>
#include <string>
#include <vector>

namespace sim {

struct Module;

struct WlanIhvRequest {
    HANDLE client = nullptr;
    GUID guid{};
    WLAN_IHV_CONTROL_TYPE type = wlan_ihv_control_type_service;
    std::vector<BYTE> input;  // the request bytes as passed
    DWORD outputSize = 0;     // the room offered for the answer
};

struct WlanSecuritySetting {
    WLAN_SECURABLE_OBJECT object = wlan_secure_permit_list;
    std::u16string sddl;
};

struct WlanIhv {
    std::vector<WlanIhvRequest> requests;
    // The answer of the IHV service or driver; cut to the room offered.
    std::vector<BYTE> response;
    std::vector<WlanSecuritySetting> securitySettings;
    // The texts WlanReasonCodeToString knows; any other code fails.
    std::map<DWORD, std::u16string> reasonTexts = {{0, u"The operation was successful."}};
};

// Adds the IHV control, security-settings and reason-text functions to the
// exports of wlanapi.dll.
void exportIhvFunctions(Module &module);

}  // namespace sim
