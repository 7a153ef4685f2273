// The profiles of the simulated WLAN service: for each WLAN interface its
// ordered profile list, each profile with its document, custom user data
// and EAP user data, and every connection request the service accepted. It
// lives in sim::WlanService::profiles and is changed only by the profile and
// connect functions of win32/src/wlanapi_profiles.cpp, under the machine's
// lock; tests arrange and read it directly:
//
//   sim::WlanService &wlan = sim::installWlanService(machine);
//   wlan.profiles.add(guid, u"Home", sim::WlanProfiles::sampleDocument(u"Home"));  // as the user made it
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
    std::u16string name;  // the text of the document's name element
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

// What a connection with a profile looks for: the first SSID of the
// document (its hex form before its name), whether it is an ad hoc
// (IBSS) network, and its authentication and encryption texts.
struct WlanProfileTarget {
    bool valid = false;  // a document the service takes
    std::string ssid;
    bool adhoc = false;
    std::string authentication, encryption;
};

// What the service makes of a profile document: ERROR_SUCCESS and the
// profile's name, or ERROR_BAD_PROFILE and the WLAN_REASON_CODE.
struct WlanProfileCheck {
    DWORD error = ERROR_SUCCESS;
    DWORD reason = 0;
    std::u16string name;
};

// The profile reason codes (WLAN_REASON_CODE_PROFILE_BASE 0x80000 + n).
constexpr DWORD kReasonInvalidProfileSchema = 0x80001;
constexpr DWORD kReasonInvalidProfileName = 0x80003;
constexpr DWORD kReasonInvalidAdhocConnectionMode = 0x8000E;
constexpr DWORD kReasonNonBroadcastSetForAdhoc = 0x8000F;
constexpr DWORD kReasonAutoSwitchSetForAdhoc = 0x80010;
constexpr DWORD kReasonAutoSwitchSetForManualConnection = 0x80011;
constexpr DWORD kReasonProfileSsidInvalid = 0x80013;
// The security reason codes (WLAN_REASON_CODE_MSMSEC_BASE 0x40000 + n).
constexpr DWORD kReasonInvalidAuthCipher = 0x40009;
constexpr DWORD kReasonOneXDisabled = 0x4000A;
constexpr DWORD kReasonOneXEnabled = 0x4000B;

class WlanProfiles {
public:
    // The interface's list in the order the service tries them.
    std::vector<WlanProfile> &of(const GUID &guid);
    // Exact, case-sensitive name; null when none.
    WlanProfile *find(const GUID &guid, const std::u16string &name);
    // Appends (or replaces the one of that name) as another program would.
    // The service holds only profiles it accepts: a document it would
    // refuse, or one named otherwise, throws std::invalid_argument.
    WlanProfile &add(const GUID &guid, const std::u16string &name, const std::u16string &xml);
    bool remove(const GUID &guid, const std::u16string &name);
    std::vector<std::u16string> names(const GUID &guid);

    std::vector<WlanConnectRequest> connects;

    // The service's check of a document given to WlanSetProfile: it must be
    // well-formed XML, its root WLANProfile in the v1 namespace, and its
    // elements those of the WLAN profile schema, present and in the
    // schema's order, with the OneX and EAPHost sections their schemas ask;
    // its connection settings must agree (an ad hoc profile connects
    // manually, is broadcast and does not switch); and its authEncryption
    // must be a documented combination: open with none or WEP, shared with
    // WEP, the WPA modes with TKIP or AES; useOneX true for WPA and WPA2,
    // false for WPAPSK, WPA2PSK and open without encryption, either with
    // WEP.
    static WlanProfileCheck check(const std::u16string &xml);

    static WlanProfileTarget target(const std::u16string &xml);

    // The profile authenticates with 802.1X (useOneX true); false also for
    // a document the service would not take.
    static bool usesOneX(const std::u16string &xml);

    // An open profile document the service accepts, for arranging a
    // machine: connectionType "ESS" or "IBSS".
    static std::u16string sampleDocument(const std::u16string &name, const std::u16string &connectionType = u"ESS");

private:
    std::map<std::string, std::vector<WlanProfile>> lists_;
};

// Adds the profile and connect functions to the exports of wlanapi.dll.
void exportProfileFunctions(Module &module);

}  // namespace sim
