// kernel32 profile (ini) file reading, as Windows reads them: the file is
// read afresh on every call, keys and sections match regardless of case.
#include <cstring>
#include <fstream>
#include <sstream>

#include "paths.h"
#include "stand_in.h"

using namespace win32;

namespace {

struct Entry {
    std::string key;
    std::string value;
};
struct Section {
    std::string name;
    std::vector<Entry> entries;
};

std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool readProfile(LPCSTR fileName, std::vector<Section> &sections) {
    if (!fileName || !*fileName) return false;
    std::filesystem::path p;
    if (!hostPath(fileName, p, true)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    Section *current = nullptr;
    for (auto &raw : lines) {
        std::string l = trim(raw);
        if (!l.empty() && l[0] == '[') {
            auto close = l.find(']');
            std::string name = trim(l.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            sections.push_back(Section{name, {}});
            current = &sections.back();
            continue;
        }
        if (!current) continue;
        auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        std::string value = trim(l.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        current->entries.push_back(Entry{trim(l.substr(0, eq)), value});
    }
    return true;
}

const Section *findSection(const std::vector<Section> &sections, const std::string &name) {
    for (auto &s : sections)
        if (sim::equalNoCase(s.name, name)) return &s;
    return nullptr;
}

// Copies a single string: cut to size-1 characters plus a terminator.
DWORD copyString(const std::string &text, LPSTR out, DWORD size) {
    if (size == 0) return 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

// Copies a list of NUL-terminated strings with a final NUL. When it does not
// fit, the list is cut, ends with two NULs, and the result is size-2.
DWORD copyList(const std::vector<std::string> &items, LPSTR out, DWORD size) {
    if (size == 0) return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string all;
    for (auto &i : items) {
        all += i;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        return static_cast<DWORD>(all.empty() ? 0 : all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file) {
    if (!out) return 0;
    std::vector<Section> sections;
    bool haveFile = readProfile(file, sections);
    if (!section) {
        std::vector<std::string> names;
        for (auto &s : sections) names.push_back(s.name);
        return copyList(names, out, size);
    }
    const Section *s = haveFile && *section ? findSection(sections, section) : nullptr;
    if (!key) {
        std::vector<std::string> keys;
        if (s)
            for (auto &e : s->entries) keys.push_back(e.key);
        return copyList(keys, out, size);
    }
    if (s && *key) {
        for (auto &e : s->entries)
            if (sim::equalNoCase(e.key, key)) return copyString(e.value, out, size);
    }
    std::string fallback = def ? def : "";
    size_t end = fallback.find_last_not_of(' ');
    fallback.resize(end == std::string::npos ? 0 : end + 1);
    return copyString(fallback, out, size);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, file);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
    char buffer[64];
    if (!section || !key) return static_cast<UINT>(def);
    if (GetPrivateProfileStringA(section, key, "", buffer, sizeof(buffer), file) == 0) return static_cast<UINT>(def);
    const char *p = buffer;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return negative ? 0u - value : value;
}
