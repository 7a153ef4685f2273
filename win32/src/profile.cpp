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

// Lines end in CR LF, a lone LF or a lone CR.
std::vector<std::string> splitLines(const std::string &text) {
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
    return lines;
}

bool readText(const std::filesystem::path &p, std::string &text) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

// The name of a section header line ("[ name ]" is "name").
bool headerName(const std::string &line, std::string &name) {
    std::string l = trim(line);
    if (l.empty() || l[0] != '[') return false;
    auto close = l.find(']');
    name = trim(l.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key of an entry line; a line without '=' is not an entry.
bool entryKey(const std::string &line, std::string &key) {
    auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trim(line.substr(0, eq));
    return true;
}

bool readProfile(LPCSTR fileName, std::vector<Section> &sections) {
    if (!fileName || !*fileName) return false;
    std::filesystem::path p;
    std::string text;
    if (!hostPath(fileName, p, true) || !readText(p, text)) return false;
    std::vector<std::string> lines = splitLines(text);
    Section *current = nullptr;
    for (auto &line : lines) {
        std::string name, key;
        if (headerName(line, name)) {
            sections.push_back(Section{name, {}});
            current = &sections.back();
            continue;
        }
        if (!current || !entryKey(line, key)) continue;
        std::string value = trim(line.substr(line.find('=') + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        current->entries.push_back(Entry{key, value});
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

// Copies a list of NUL-terminated strings with a final NUL. The list fits
// only with a byte to spare (an exact fit counts as cut, as on Windows); a
// cut list keeps size-2 bytes, ends with two NULs, and the result is size-2.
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
    if (all.size() + 1 < size) {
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
    // A NULL name reads the name list as the text, as Windows does.
    char buffer[64];
    if (GetPrivateProfileStringA(section, key, "", buffer, sizeof(buffer), file) == 0) return static_cast<UINT>(def);
    const char *p = buffer;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return negative ? 0u - value : value;
}

// Edits the file line by line, so that everything the call does not touch
// (comments, blank lines, other entries) stays as it was; lines are written
// back with CR LF. A new section goes to the end of the file, a new key
// after the last non-blank line of its section.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section && !key && !value) return TRUE;  // flushes the cache: nothing to do here
    if (!section) return fail(ERROR_FILE_NOT_FOUND, FALSE);
    if (!file) notImplemented("WritePrivateProfileStringA on win.ini");
    if (!*file) return fail(ERROR_ACCESS_DENIED, FALSE);
    auto lock = lockMachine();
    std::filesystem::path p;
    if (!hostPath(file, p, true)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    std::error_code ec;
    if (!std::filesystem::is_directory(p.parent_path(), ec)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (std::filesystem::is_directory(p, ec)) return fail(ERROR_ACCESS_DENIED, FALSE);
    std::string text;
    readText(p, text);
    std::vector<std::string> lines = splitLines(text);

    // The section's header and the end of its lines.
    size_t header = lines.size(), end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!headerName(lines[i], name)) continue;
        if (header == lines.size()) {
            if (sim::equalNoCase(name, section)) header = i;
        } else {
            end = i;
            break;
        }
    }
    if (!key) {
        if (header != lines.size()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                                                lines.begin() + static_cast<std::ptrdiff_t>(end));
    } else if (header == lines.size()) {
        if (value) {
            lines.push_back(std::string("[") + section + "]");
            lines.push_back(std::string(key) + "=" + value);
        }
    } else {
        size_t found = end, last = header;
        std::string existing;  // an entry keeps its key's spelling
        for (size_t i = header + 1; i < end; ++i) {
            std::string k;
            if (found == end && entryKey(lines[i], k) && sim::equalNoCase(k, key)) {
                found = i;
                existing = k;
            }
            if (!trim(lines[i]).empty()) last = i;
        }
        if (found != end) {
            if (value) lines[found] = existing + "=" + value;
            else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
        } else if (value) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::string(key) + "=" + value);
        }
    }
    std::string out;
    for (auto &l : lines) out += l + "\r\n";
    std::ofstream stream(p, std::ios::binary | std::ios::trunc);
    stream << out;
    stream.close();
    if (!stream) return fail(ERROR_ACCESS_DENIED, FALSE);
    return TRUE;
}
