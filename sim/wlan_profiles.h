// The profiles of the simulated WLAN service: for each WLAN interface its
// ordered profile list, each profile with its document, custom user data
// and EAP user data, and every connection request the service accepted. It
// lives in sim::WlanService::profiles and is changed only by the profile and
// connect functions of win32/src/wlanapi_profiles.cpp, under the machine's
// lock; tests arrange and read it directly:
//
//   sim::WlanService &wlan = sim::installWlanService(machine);
//   wlan.profiles.add(guid, u"Home", xml);                // as the user made it
//   wlan.profiles.find(guid, u"Home")->customData = {'Q'};
//   ... run the library ...
//   EXPECT_EQ(wlan.profiles.names(guid), (std::vector<std::u16string>{u"Lab"}));
//   EXPECT_EQ(wlan.profiles.connects.back().flags, 0u);
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <map>
#include <string>
#include <vector>

namespace sim {

struct Module;

struct WlanProfile {
    std::u16string name;  // from the document's first name element, unescaped
    std::u16string xml;   // the document as it was stored
    DWORD flags = 0;      // 0 all-user, WLAN_PROFILE_USER per user
    bool hasCustomData = false;
    std::vector<BYTE> customData;
    bool hasEapUserData = false;
    std::u16string eapUserXml;
};

struct WlanConnectRequest {
    GUID guid{};
    WLAN_CONNECTION_MODE mode = wlan_connection_mode_profile;
    std::u16string profile;  // the name, or the document in temporary mode
    bool hasSsid = false;
    std::string ssid;
    bool hasBssidList = false;
    DOT11_BSS_TYPE bssType = dot11_BSS_type_infrastructure;
    DWORD flags = 0;
};

class WlanProfiles {
public:
    // The interface's list in the order the service tries them.
    std::vector<WlanProfile> &of(const GUID &guid);
    // Exact, case-sensitive name; null when none.
    WlanProfile *find(const GUID &guid, const std::u16string &name);
    // Appends (or replaces the one of that name) as another program would.
    WlanProfile &add(const GUID &guid, const std::u16string &name, const std::u16string &xml);
    bool remove(const GUID &guid, const std::u16string &name);
    std::vector<std::u16string> names(const GUID &guid);

    std::vector<WlanConnectRequest> connects;

    // The profile name of a document: the text of its first name element
    // with the XML character references resolved; false when it has none.
    static bool nameOf(const std::u16string &xml, std::u16string &name);

private:
    std::map<std::string, std::vector<WlanProfile>> lists_;
};

// A text's five predefined XML entities and its character references
// resolved; anything else stays as written.
std::u16string unescapeXml(const std::u16string &text);

// Adds the profile and connect functions to the exports of wlanapi.dll.
void exportProfileFunctions(Module &module);

}  // namespace sim
