#include "firewall.h"

namespace sim {

namespace {
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool sameName(const std::u16string &a, const std::u16string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}
}  // namespace

HRESULT Firewall::scripted(FirewallStep step) const {
    auto it = failures_.find(step);
    return it == failures_.end() ? S_OK : it->second;
}

FirewallApplication *Firewall::find(const std::u16string &imageFileName) {
    for (auto &app : applications)
        if (sameName(app.imageFileName, imageFileName)) return &app;
    return nullptr;
}

const FirewallApplication *Firewall::find(const std::string &imageFileName) const {
    return const_cast<Firewall *>(this)->find(utf16(imageFileName));
}

std::u16string Firewall::utf16(const std::string &ascii) {
    std::u16string out;
    for (unsigned char c : ascii) out.push_back(c);
    return out;
}

}  // namespace sim
