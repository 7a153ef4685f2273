#include "wlan_profiles.h"

#include <algorithm>

#include "modules.h"
#include "wlan_service.h"

namespace sim {

std::vector<WlanProfile> &WlanProfiles::of(const GUID &guid) { return lists_[guidText(guid)]; }

WlanProfile *WlanProfiles::find(const GUID &guid, const std::u16string &name) {
    for (WlanProfile &p : of(guid))
        if (p.name == name) return &p;
    return nullptr;
}

WlanProfile &WlanProfiles::add(const GUID &guid, const std::u16string &name, const std::u16string &xml) {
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

std::u16string unescapeXml(const std::u16string &text) {
    static const std::pair<std::u16string, char16_t> kEntities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'&') {
            out += text[i++];
            continue;
        }
        bool done = false;
        for (const auto &[entity, c] : kEntities)
            if (text.compare(i, entity.size(), entity) == 0) {
                out += c;
                i += entity.size();
                done = true;
                break;
            }
        if (done) continue;
        size_t end = text.find(u';', i);
        if (end != std::u16string::npos && i + 2 < end && text[i + 1] == u'#') {
            bool hex = text[i + 2] == u'x' || text[i + 2] == u'X';
            unsigned value = 0;
            bool valid = true;
            for (size_t k = i + (hex ? 3 : 2); k < end && valid; ++k) {
                char16_t d = text[k];
                if (d >= u'0' && d <= u'9') value = value * (hex ? 16 : 10) + (d - u'0');
                else if (hex && d >= u'a' && d <= u'f') value = value * 16 + (d - u'a' + 10);
                else if (hex && d >= u'A' && d <= u'F') value = value * 16 + (d - u'A' + 10);
                else valid = false;
            }
            if (valid && value <= 0xFFFF) {
                out += static_cast<char16_t>(value);
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

bool WlanProfiles::nameOf(const std::u16string &xml, std::u16string &name) {
    const std::u16string open = u"<name>", close = u"</name>";
    size_t start = xml.find(open);
    if (start == std::u16string::npos) return false;
    start += open.size();
    // A CDATA section may hold "</name>" itself.
    size_t end = start;
    for (;;) {
        size_t cdata = xml.find(u"<![CDATA[", end);
        end = xml.find(close, end);
        if (end == std::u16string::npos || cdata == std::u16string::npos || cdata > end) break;
        end = xml.find(u"]]>", cdata);
        if (end == std::u16string::npos) break;
    }
    if (end == std::u16string::npos || end == start) return false;
    // The text may come as CDATA sections, taken literally, between
    // escaped runs.
    const std::u16string cdataOpen = u"<![CDATA[", cdataClose = u"]]>";
    std::u16string raw = xml.substr(start, end - start);
    name.clear();
    for (size_t i = 0; i < raw.size();) {
        size_t section = raw.find(cdataOpen, i);
        name += unescapeXml(raw.substr(i, section == std::u16string::npos ? std::u16string::npos : section - i));
        if (section == std::u16string::npos) break;
        size_t from = section + cdataOpen.size();
        size_t to = raw.find(cdataClose, from);
        if (to == std::u16string::npos) return false;
        name += raw.substr(from, to - from);
        i = to + cdataClose.size();
    }
    return !name.empty() && name.size() < WLAN_MAX_NAME_LENGTH;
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
