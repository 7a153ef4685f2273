#include "wlan_profiles.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "modules.h"
#include "xml_parse.h"
#include "wlan_service.h"

namespace sim {

std::vector<WlanProfile> &WlanProfiles::of(const GUID &guid) { return lists_[guidText(guid)]; }

WlanProfile *WlanProfiles::find(const GUID &guid, const std::u16string &name) {
    for (WlanProfile &p : of(guid))
        if (p.name == name) return &p;
    return nullptr;
}

WlanProfile &WlanProfiles::add(const GUID &guid, const std::u16string &name, const std::u16string &xml) {
    WlanProfileCheck checked = check(xml);
    if (checked.error != ERROR_SUCCESS || checked.name != name)
        throw std::invalid_argument("a profile the WLAN service would not hold");
    if (WlanProfile *existing = find(guid, name)) {
        existing->xml = xml;
        return *existing;
    }
    WlanProfile profile;
    profile.name = name;
    profile.xml = xml;
    return of(guid).emplace_back(std::move(profile));
}

bool WlanProfiles::remove(const GUID &guid, const std::u16string &name) {
    return std::erase_if(of(guid), [&](const WlanProfile &p) { return p.name == name; }) > 0;
}

std::vector<std::u16string> WlanProfiles::names(const GUID &guid) {
    std::vector<std::u16string> out;
    for (const WlanProfile &p : of(guid)) out.push_back(p.name);
    return out;
}

// ---- the profile check
//
// The schema's content models, written as one table per element: each row
// names a child (in the parent's namespace unless it names another), how
// often it may appear, and what it holds. Rows are in the schema's order; a
// document's children must follow them. Where the schema closes a sequence
// with "any element of another namespace", `others` lets such elements
// follow. A row's `choice` group must be met by exactly one of its rows.

namespace {

constexpr const char *kWlanNs = "http://www.microsoft.com/networking/WLAN/profile/v1";
constexpr const char *kOneXNs = "http://www.microsoft.com/networking/OneX/v1";
constexpr const char *kEapHostConfigNs = "http://www.microsoft.com/provisioning/EapHostConfig";
constexpr const char *kEapCommonNs = "http://www.microsoft.com/provisioning/EapCommon";

enum class Text { Any, Boolean, Hex, Number, Values };

struct Content;
struct Row {
    const char *name;
    unsigned min = 1, max = 1;
    const Content *children = nullptr;  // null: simple content, checked by `text`
    Text text = Text::Any;
    const char *const *values = nullptr;  // for Text::Values, null-terminated
    const char *ns = nullptr;             // null: the parent's namespace
    int choice = 0;
};

struct Content {
    const Row *rows;
    size_t count;
    bool others;  // elements of other namespaces may follow the rows
};

template <size_t N> constexpr Content content(const Row (&rows)[N], bool others = false) { return {rows, N, others}; }

constexpr const char *kConnectionTypes[] = {"IBSS", "ESS", nullptr};
constexpr const char *kConnectionModes[] = {"auto", "manual", nullptr};
constexpr const char *kAuthentications[] = {"open", "shared", "WPA", "WPAPSK", "WPA2", "WPA2PSK", nullptr};
constexpr const char *kEncryptions[] = {"none", "WEP", "TKIP", "AES", nullptr};
constexpr const char *kKeyTypes[] = {"networkKey", "passPhrase", nullptr};
constexpr const char *kEnabled[] = {"enabled", "disabled", nullptr};
constexpr const char *kPhyTypes[] = {"a", "b", "g", "n", "any", nullptr};
constexpr const char *kOneXAuthModes[] = {"machineOrUser", "machine", "user", "guest", nullptr};
constexpr const char *kLogonTypes[] = {"preLogon", "postLogon", nullptr};
constexpr const char *kKeyIndexes[] = {"0", "1", "2", "3", nullptr};

constexpr Content kAnyOther = {nullptr, 0, true};

// EAPHost: the method, then its configuration as XML or as a blob.
constexpr Row kEapMethodRows[] = {
    {"Type", 1, 1, nullptr, Text::Number, nullptr, kEapCommonNs},
    {"VendorId", 0, 1, nullptr, Text::Number, nullptr, kEapCommonNs},
    {"VendorType", 0, 1, nullptr, Text::Number, nullptr, kEapCommonNs},
    {"AuthorId", 0, 1, nullptr, Text::Number, nullptr, kEapCommonNs},
};
constexpr Content kEapMethod = content(kEapMethodRows);
constexpr Row kEapHostConfigRows[] = {
    {"EapMethod", 1, 1, &kEapMethod},
    {"Config", 0, 1, &kAnyOther, Text::Any, nullptr, nullptr, 1},
    {"ConfigBlob", 0, 1, nullptr, Text::Hex, nullptr, nullptr, 1},
};
constexpr Content kEapHostConfig = content(kEapHostConfigRows);
constexpr Row kEapConfigRows[] = {{"EapHostConfig", 1, 1, &kEapHostConfig, Text::Any, nullptr, kEapHostConfigNs}};
constexpr Content kEapConfig = content(kEapConfigRows);

constexpr Row kSingleSignOnRows[] = {
    {"type", 1, 1, nullptr, Text::Values, kLogonTypes},
    {"maxDelay", 0, 1, nullptr, Text::Number},
    {"allowAdditionalDialogs", 0, 1, nullptr, Text::Boolean},
    {"maxDelayWithAdditionalDialogs", 0, 1, nullptr, Text::Number},
    {"userBasedVirtualLan", 0, 1, nullptr, Text::Boolean},
};
constexpr Content kSingleSignOn = content(kSingleSignOnRows);
constexpr Row kOneXRows[] = {
    {"cacheUserData", 0, 1, nullptr, Text::Boolean},
    {"heldPeriod", 0, 1, nullptr, Text::Number},
    {"authPeriod", 0, 1, nullptr, Text::Number},
    {"startPeriod", 0, 1, nullptr, Text::Number},
    {"maxStart", 0, 1, nullptr, Text::Number},
    {"maxAuthFailures", 0, 1, nullptr, Text::Number},
    {"supplicantMode", 0, 1},
    {"authMode", 0, 1, nullptr, Text::Values, kOneXAuthModes},
    {"singleSignOn", 0, 1, &kSingleSignOn},
    {"EAPConfig", 1, 1, &kEapConfig},
};
constexpr Content kOneX = content(kOneXRows, true);

constexpr Row kAuthEncryptionRows[] = {
    {"authentication", 1, 1, nullptr, Text::Values, kAuthentications},
    {"encryption", 1, 1, nullptr, Text::Values, kEncryptions},
    {"useOneX", 0, 1, nullptr, Text::Boolean},
};
constexpr Content kAuthEncryption = content(kAuthEncryptionRows, true);
constexpr Row kSharedKeyRows[] = {
    {"keyType", 1, 1, nullptr, Text::Values, kKeyTypes},
    {"protected", 1, 1, nullptr, Text::Boolean},
    {"keyMaterial", 1, 1},
};
constexpr Content kSharedKey = content(kSharedKeyRows, true);
constexpr Row kSecurityRows[] = {
    {"authEncryption", 1, 1, &kAuthEncryption},
    {"sharedKey", 0, 1, &kSharedKey},
    {"keyIndex", 0, 1, nullptr, Text::Values, kKeyIndexes},
    {"PMKCacheMode", 0, 1, nullptr, Text::Values, kEnabled},
    {"PMKCacheTTL", 0, 1, nullptr, Text::Number},
    {"PMKCacheSize", 0, 1, nullptr, Text::Number},
    {"preAuthMode", 0, 1, nullptr, Text::Values, kEnabled},
    {"preAuthThrottle", 0, 1, nullptr, Text::Number},
    {"OneX", 0, 1, &kOneX, Text::Any, nullptr, kOneXNs},
};
constexpr Content kSecurity = content(kSecurityRows, true);
constexpr Row kMsmConnectivityRows[] = {{"phyType", 0, 4, nullptr, Text::Values, kPhyTypes}};
constexpr Content kMsmConnectivity = content(kMsmConnectivityRows, true);
constexpr Row kMsmRows[] = {{"connectivity", 0, 1, &kMsmConnectivity}, {"security", 0, 1, &kSecurity}};
constexpr Content kMsm = content(kMsmRows);

constexpr Row kOuiHeaderRows[] = {
    {"OUI", 1, 1, nullptr, Text::Hex},
    {"type", 1, 1, nullptr, Text::Hex},
    {"subtype", 0, 1, nullptr, Text::Hex},
};
constexpr Content kOuiHeader = content(kOuiHeaderRows);
constexpr Row kIhvRows[] = {
    {"OUIHeader", 1, 1, &kOuiHeader},
    {"connectivity", 0, 1, &kAnyOther},
    {"security", 0, 1, &kAnyOther},
    {"useMSOneX", 0, 1, nullptr, Text::Boolean},
};
constexpr Content kIhv = content(kIhvRows);

constexpr Row kSsidRows[] = {{"hex", 0, 1, nullptr, Text::Hex}, {"name", 0, 1}};
constexpr Content kSsid = content(kSsidRows);
constexpr Row kSsidConfigRows[] = {{"SSID", 1, 256, &kSsid}, {"nonBroadcast", 0, 1, nullptr, Text::Boolean}};
constexpr Content kSsidConfig = content(kSsidConfigRows, true);
constexpr Row kProfileRows[] = {
    {"name", 1, 1},
    {"SSIDConfig", 1, 256, &kSsidConfig},
    {"connectionType", 1, 1, nullptr, Text::Values, kConnectionTypes},
    {"connectionMode", 0, 1, nullptr, Text::Values, kConnectionModes},
    {"autoSwitch", 0, 1, nullptr, Text::Boolean},
    {"MSM", 0, 1, &kMsm},
    {"IHV", 0, 1, &kIhv},
};
constexpr Content kProfile = content(kProfileRows, true);

bool isNamed(xmlNodePtr node, const char *ns, const char *name) {
    return node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->ns->href, BAD_CAST ns) &&
           xmlStrEqual(node->name, BAD_CAST name);
}

std::string textOf(xmlNodePtr node) {
    xmlChar *content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char *>(content) : "";
    if (content) xmlFree(content);
    return text;
}

// xs:boolean and the schema's hexBinary and integer texts, white space
// collapsed as the schema types do.
bool textFits(const std::string &raw, Text type, const char *const *values) {
    size_t from = raw.find_first_not_of(" \t\r\n"), to = raw.find_last_not_of(" \t\r\n");
    std::string text = from == std::string::npos ? "" : raw.substr(from, to - from + 1);
    switch (type) {
    case Text::Any: return true;
    case Text::Boolean: return text == "true" || text == "false" || text == "1" || text == "0";
    case Text::Hex:
        return text.size() % 2 == 0 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    case Text::Number: return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    case Text::Values:
        for (const char *const *v = values; *v; ++v)
            if (text == *v) return true;
        return false;
    }
    return false;
}

bool fits(xmlNodePtr element, const char *ns, const Content &model);

// An element's content against its row: child elements by the table, or
// text alone.
bool fitsRow(xmlNodePtr element, const char *ns, const Row &row) {
    if (row.children) return fits(element, row.ns ? row.ns : ns, *row.children);
    for (xmlNodePtr child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return false;
    return textFits(textOf(element), row.text, row.values);
}

bool fits(xmlNodePtr element, const char *ns, const Content &model) {
    // The content's child elements; text between them must be white space.
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) children.push_back(child);
        else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
                 textOf(child).find_first_not_of(" \t\r\n") != std::string::npos)
            return false;
    }
    size_t at = 0;
    std::vector<unsigned> chosen(model.count + 1, 0);
    for (size_t r = 0; r < model.count; ++r) {
        const Row &row = model.rows[r];
        const char *rowNs = row.ns ? row.ns : ns;
        unsigned seen = 0;
        while (at < children.size() && seen < row.max && isNamed(children[at], rowNs, row.name)) {
            if (!fitsRow(children[at], rowNs, row)) return false;
            ++at;
            ++seen;
        }
        if (row.choice) chosen[row.choice] += seen;
        else if (seen < row.min) return false;
    }
    for (size_t g = 1; g < chosen.size(); ++g) {
        bool used = false;
        for (size_t r = 0; r < model.count; ++r) used = used || model.rows[r].choice == static_cast<int>(g);
        if (used && chosen[g] != 1) return false;
    }
    // What is left may only be elements of other namespaces, where allowed.
    for (; at < children.size(); ++at) {
        xmlNsPtr childNs = children[at]->ns;
        bool other = !childNs || !xmlStrEqual(childNs->href, BAD_CAST ns);
        if (!model.others || !other) return false;
    }
    return true;
}

// The SSID as the profile gives it: the hex form wins over the name.
bool ssidValid(xmlNodePtr root) {
    for (xmlNodePtr config = root->children; config; config = config->next) {
        if (!isNamed(config, kWlanNs, "SSIDConfig")) continue;
        for (xmlNodePtr ssid = config->children; ssid; ssid = ssid->next) {
            if (!isNamed(ssid, kWlanNs, "SSID")) continue;
            size_t bytes = 0;
            bool any = false;
            for (xmlNodePtr part = ssid->children; part; part = part->next) {
                if (isNamed(part, kWlanNs, "hex")) {
                    std::string hex = textOf(part);
                    bytes = hex.find_first_not_of(" \t\r\n") == std::string::npos ? 0 : hex.size() / 2;
                    any = true;
                    break;
                }
                if (isNamed(part, kWlanNs, "name")) {
                    bytes = textOf(part).size();
                    any = true;
                }
            }
            if (!any || bytes == 0 || bytes > DOT11_SSID_MAX_LENGTH) return false;
        }
    }
    return true;
}

// The first child element of that name in the WLAN namespace, or null
// (also for a null parent).
xmlNodePtr childNamed(xmlNodePtr parent, const char *name) {
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next)
        if (isNamed(c, kWlanNs, name)) return c;
    return nullptr;
}

// The text of that child, empty when there is none.
std::string childText(xmlNodePtr parent, const char *name) {
    xmlNodePtr child = childNamed(parent, name);
    return child ? textOf(child) : std::string();
}

// The profile's MSM/security/authEncryption element, or null.
xmlNodePtr authEncryptionOf(xmlNodePtr root) {
    return childNamed(childNamed(childNamed(root, "MSM"), "security"), "authEncryption");
}

// Whether an authEncryption element turns 802.1X on: useOneX "true" or "1";
// false when it is absent.
bool oneXIn(xmlNodePtr pair) {
    const std::string value = childText(pair, "useOneX");
    return value == "true" || value == "1";
}

// The reason a document's authentication, encryption and useOneX are no
// combination the service takes, 0 when they are one (or the document
// names no security).
DWORD authEncryptionReason(xmlNodePtr root) {
    xmlNodePtr pair = authEncryptionOf(root);
    if (!pair) return 0;
    const std::string auth = childText(pair, "authentication"), encryption = childText(pair, "encryption");
    const bool oneX = oneXIn(pair);
    enum class OneX { Never, Required, Either };
    static const struct {
        const char *auth, *encryption;
        OneX oneX;
    } kPairs[] = {
        {"open", "none", OneX::Never},      {"open", "WEP", OneX::Either},       {"shared", "WEP", OneX::Either},
        {"WPA", "TKIP", OneX::Required},    {"WPA", "AES", OneX::Required},      {"WPA2", "TKIP", OneX::Required},
        {"WPA2", "AES", OneX::Required},    {"WPAPSK", "TKIP", OneX::Never},     {"WPAPSK", "AES", OneX::Never},
        {"WPA2PSK", "TKIP", OneX::Never},   {"WPA2PSK", "AES", OneX::Never},
    };
    for (const auto &row : kPairs) {
        if (auth != row.auth || encryption != row.encryption) continue;
        if (row.oneX == OneX::Required && !oneX) return kReasonOneXDisabled;
        if (row.oneX == OneX::Never && oneX) return kReasonOneXEnabled;
        return 0;
    }
    return kReasonInvalidAuthCipher;
}

}  // namespace

WlanProfileCheck WlanProfiles::check(const std::u16string &xml) {
    WlanProfileCheck result;
    result.error = ERROR_BAD_PROFILE;
    result.reason = kReasonInvalidProfileSchema;
    XmlParse parsed = parseXml(xml);
    if (!parsed.doc) return result;
    xmlNodePtr root = xmlDocGetRootElement(parsed.doc.get());
    if (!isNamed(root, kWlanNs, "WLANProfile") || !fits(root, kWlanNs, kProfile)) return result;
    for (xmlNodePtr child = root->children; child; child = child->next)
        if (isNamed(child, kWlanNs, "name")) {
            result.name = fromUtf8(BAD_CAST textOf(child).c_str());
            break;
        }
    if (result.name.empty() || result.name.size() >= WLAN_MAX_NAME_LENGTH) {
        result.reason = kReasonInvalidProfileName;
        return result;
    }
    if (!ssidValid(root)) {
        result.reason = kReasonProfileSsidInvalid;
        return result;
    }
    // The connection settings that contradict each other.
    std::string nonBroadcast;
    for (xmlNodePtr config = root->children; config; config = config->next)
        if (isNamed(config, kWlanNs, "SSIDConfig"))
            for (xmlNodePtr child = config->children; child; child = child->next)
                if (isNamed(child, kWlanNs, "nonBroadcast")) nonBroadcast = textOf(child);
    auto isTrue = [](const std::string &v) { return v == "true" || v == "1"; };
    bool adhoc = childText(root, "connectionType") == "IBSS";
    std::string mode = childText(root, "connectionMode");
    bool autoSwitch = isTrue(childText(root, "autoSwitch"));
    const struct {
        bool contradiction;
        DWORD reason;
    } rules[] = {
        {adhoc && mode == "auto", kReasonInvalidAdhocConnectionMode},
        {adhoc && isTrue(nonBroadcast), kReasonNonBroadcastSetForAdhoc},
        {adhoc && autoSwitch, kReasonAutoSwitchSetForAdhoc},
        {mode == "manual" && autoSwitch, kReasonAutoSwitchSetForManualConnection},
    };
    for (const auto &rule : rules)
        if (rule.contradiction) {
            result.reason = rule.reason;
            return result;
        }
    if (DWORD reason = authEncryptionReason(root)) {
        result.reason = reason;
        return result;
    }
    result.error = ERROR_SUCCESS;
    result.reason = 0;
    return result;
}

WlanProfileTarget WlanProfiles::target(const std::u16string &xml) {
    WlanProfileTarget out;
    if (check(xml).error != ERROR_SUCCESS) return out;
    XmlParse parsed = parseXml(xml);
    xmlNodePtr root = xmlDocGetRootElement(parsed.doc.get());
    xmlNodePtr ssid = childNamed(childNamed(root, "SSIDConfig"), "SSID");
    if (xmlNodePtr hex = childNamed(ssid, "hex")) {
        std::string digits;
        for (char c : textOf(hex))
            if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            out.ssid += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    } else if (xmlNodePtr name = childNamed(ssid, "name")) {
        out.ssid = textOf(name);
    }
    out.adhoc = childText(root, "connectionType") == "IBSS";
    xmlNodePtr auth = authEncryptionOf(root);
    out.authentication = childText(auth, "authentication");
    out.encryption = childText(auth, "encryption");
    out.valid = true;
    return out;
}

bool WlanProfiles::usesOneX(const std::u16string &xml) {
    XmlParse parsed = parseXml(xml);
    if (!parsed.doc) return false;
    return oneXIn(authEncryptionOf(xmlDocGetRootElement(parsed.doc.get())));
}

std::u16string WlanProfiles::sampleDocument(const std::u16string &name, const std::u16string &connectionType) {
    std::u16string hex;
    for (char16_t c : name) {
        static const char16_t digits[] = u"0123456789abcdef";
        hex += digits[(c >> 4) & 0xF];
        hex += digits[c & 0xF];
    }
    return u"<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>" +
           name + u"</name><SSIDConfig><SSID><hex>" + hex + u"</hex></SSID></SSIDConfig><connectionType>" +
           connectionType +
           u"</connectionType><connectionMode>manual</connectionMode><MSM><security><authEncryption>"
           u"<authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX>"
           u"</authEncryption></security></MSM></WLANProfile>";
}

void exportProfileFunctions(Module &module) {
    module.exportFunction("WlanSetProfile", &WlanSetProfile);
    module.exportFunction("WlanDeleteProfile", &WlanDeleteProfile);
    module.exportFunction("WlanGetProfile", &WlanGetProfile);
    module.exportFunction("WlanGetProfileList", &WlanGetProfileList);
    module.exportFunction("WlanSetProfilePosition", &WlanSetProfilePosition);
    module.exportFunction("WlanSetProfileCustomUserData", &WlanSetProfileCustomUserData);
    module.exportFunction("WlanGetProfileCustomUserData", &WlanGetProfileCustomUserData);
    module.exportFunction("WlanSetProfileEapXmlUserData", &WlanSetProfileEapXmlUserData);
    module.exportFunction("WlanConnect", &WlanConnect);
}

}  // namespace sim
