#include "registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sim {

namespace {
int lowerChar(char c) { return std::tolower(static_cast<unsigned char>(c)); }
}  // namespace

bool CaseLess::operator()(const std::string &a, const std::string &b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lowerChar(x) < lowerChar(y); });
}

bool equalNoCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerChar(x) == lowerChar(y); });
}

RegValue *RegKey::findValue(const std::string &valueName) {
    for (auto &v : values)
        if (equalNoCase(v.name, valueName)) return &v;
    return nullptr;
}

const RegValue *RegKey::findValue(const std::string &valueName) const {
    return const_cast<RegKey *>(this)->findValue(valueName);
}

RegValue &RegKey::setValue(const std::string &valueName, DWORD type, std::vector<BYTE> data) {
    RegValue *v = findValue(valueName);
    if (!v) {
        values.push_back(RegValue{valueName, type, {}});
        v = &values.back();
    }
    v->type = type;
    v->data = std::move(data);
    return *v;
}

bool RegKey::eraseValue(const std::string &valueName) {
    auto it = std::find_if(values.begin(), values.end(), [&](const RegValue &v) { return equalNoCase(v.name, valueName); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

std::string RegKey::fullPath() const {
    if (!parent) return name;
    return parent->fullPath() + "\\" + name;
}

Registry::Registry() {
    const std::pair<Hive, const char *> names[] = {{Hive::ClassesRoot, "HKEY_CLASSES_ROOT"},
                                                   {Hive::CurrentUser, "HKEY_CURRENT_USER"},
                                                   {Hive::LocalMachine, "HKEY_LOCAL_MACHINE"},
                                                   {Hive::Users, "HKEY_USERS"},
                                                   {Hive::CurrentConfig, "HKEY_CURRENT_CONFIG"}};
    for (auto &[hive, name] : names) {
        auto key = std::make_shared<RegKey>();
        key->name = name;
        key->standardUserWritable = hive == Hive::CurrentUser;
        hives_[hive] = key;
    }
}

bool Registry::parseHive(const std::string &name, Hive &hive) {
    static const std::pair<const char *, Hive> table[] = {
        {"HKLM", Hive::LocalMachine},        {"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
        {"HKCU", Hive::CurrentUser},         {"HKEY_CURRENT_USER", Hive::CurrentUser},
        {"HKCR", Hive::ClassesRoot},         {"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
        {"HKU", Hive::Users},                {"HKEY_USERS", Hive::Users},
        {"HKCC", Hive::CurrentConfig},       {"HKEY_CURRENT_CONFIG", Hive::CurrentConfig}};
    for (auto &[text, value] : table)
        if (equalNoCase(name, text)) {
            hive = value;
            return true;
        }
    return false;
}

std::vector<std::string> Registry::splitPath(const std::string &path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::shared_ptr<RegKey> Registry::root(Hive hive) const { return hives_.at(hive); }

std::shared_ptr<RegKey> Registry::find(Hive hive, const std::string &subPath) const {
    auto key = root(hive);
    for (auto &part : splitPath(subPath)) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) return nullptr;
        key = it->second;
    }
    return key;
}

std::shared_ptr<RegKey> Registry::create(Hive hive, const std::string &subPath) {
    auto key = root(hive);
    for (auto &part : splitPath(subPath)) {
        auto &slot = key->subkeys[part];
        if (!slot) {
            slot = std::make_shared<RegKey>();
            slot->name = part;
            slot->parent = key.get();
            slot->standardUserWritable = key->standardUserWritable;
        }
        key = slot;
    }
    return key;
}

namespace {
bool splitHive(const std::string &path, Hive &hive, std::string &rest) {
    auto pos = path.find('\\');
    std::string head = pos == std::string::npos ? path : path.substr(0, pos);
    rest = pos == std::string::npos ? std::string() : path.substr(pos + 1);
    return Registry::parseHive(head, hive);
}
}  // namespace

std::shared_ptr<RegKey> Registry::find(const std::string &path) const {
    Hive hive;
    std::string rest;
    if (!splitHive(path, hive, rest)) return nullptr;
    return find(hive, rest);
}

std::shared_ptr<RegKey> Registry::create(const std::string &path) {
    Hive hive;
    std::string rest;
    if (!splitHive(path, hive, rest)) return nullptr;
    return create(hive, rest);
}

namespace {
void markDeleted(RegKey &key) {
    key.deleted = true;
    for (auto &[name, child] : key.subkeys) markDeleted(*child);
}
}  // namespace

bool Registry::removeKey(const std::string &path) {
    auto key = find(path);
    if (!key || !key->parent) return false;
    return removeChild(*key->parent, key->name);
}

bool Registry::removeChild(RegKey &parent, const std::string &name) {
    auto it = parent.subkeys.find(name);
    if (it == parent.subkeys.end()) return false;
    markDeleted(*it->second);
    parent.subkeys.erase(it);
    return true;
}

std::string Registry::wow64Path(Hive hive, const std::string &subPath) {
    auto parts = splitPath(subPath);
    if (hive != Hive::LocalMachine || parts.empty() || !equalNoCase(parts[0], "SOFTWARE")) return subPath;
    if (parts.size() > 1 && equalNoCase(parts[1], "Wow6432Node")) return subPath;
    parts.insert(parts.begin() + 1, "Wow6432Node");
    std::string out;
    for (auto &p : parts) out += (out.empty() ? "" : "\\") + p;
    return out;
}

namespace {
std::shared_ptr<RegKey> cloneTree(const RegKey &from) {
    auto copy = std::make_shared<RegKey>();
    copy->name = from.name;
    copy->values = from.values;
    for (auto &[name, child] : from.subkeys) {
        auto c = cloneTree(*child);
        c->parent = copy.get();
        copy->subkeys[name] = c;
    }
    return copy;
}

void mergeTree(const RegKey &from, RegKey &to) {
    for (auto &v : from.values) to.setValue(v.name, v.type, v.data);
    for (auto &[name, child] : from.subkeys) {
        auto &slot = to.subkeys[name];
        if (!slot) {
            slot = std::make_shared<RegKey>();
            slot->name = child->name;
            slot->parent = &to;
            slot->standardUserWritable = to.standardUserWritable;
        }
        mergeTree(*child, *slot);
    }
}
}  // namespace

// From a snapshot, so that a key copied into its own subtree is copied once.
void Registry::copyTree(const RegKey &from, RegKey &to) { mergeTree(*cloneTree(from), to); }

void Registry::setString(const std::string &keyPath, const std::string &name, const std::string &text, bool withNul,
                         DWORD type) {
    std::vector<BYTE> data(text.begin(), text.end());
    if (withNul) data.push_back(0);
    create(keyPath)->setValue(name, type, std::move(data));
}

void Registry::setDword(const std::string &keyPath, const std::string &name, DWORD value) {
    std::vector<BYTE> data(4);
    std::memcpy(data.data(), &value, 4);
    create(keyPath)->setValue(name, REG_DWORD, std::move(data));
}

void Registry::setBinary(const std::string &keyPath, const std::string &name, const std::vector<BYTE> &data,
                         DWORD type) {
    create(keyPath)->setValue(name, type, data);
}

std::optional<RegValue> Registry::value(const std::string &keyPath, const std::string &name) const {
    auto key = find(keyPath);
    if (!key) return std::nullopt;
    const RegValue *v = key->findValue(name);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<std::string> Registry::stringValue(const std::string &keyPath, const std::string &name) const {
    auto v = value(keyPath, name);
    if (!v) return std::nullopt;
    std::string text(v->data.begin(), v->data.end());
    auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

std::optional<DWORD> Registry::dwordValue(const std::string &keyPath, const std::string &name) const {
    auto v = value(keyPath, name);
    if (!v || v->data.size() < 4) return std::nullopt;
    DWORD d;
    std::memcpy(&d, v->data.data(), 4);
    return d;
}

}  // namespace sim
