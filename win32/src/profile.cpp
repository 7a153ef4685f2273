// kernel32 profile (ini) files, as Windows reads and writes them: keys and
// sections match regardless of case, and a file's parsed form is kept
// between calls until the file changes, as Windows and Wine keep theirs. A
// write through these functions drops the kept form; a file changed on disk
// is noticed by its size and last-write time. A change within one tick of
// the file system's clock can leave both as they were, so a file written
// that recently is compared byte for byte before its kept form is used.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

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

std::string lowerCase(const std::string &s) {
    std::string l(s);
    for (char &c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

struct ParsedFile {
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t> firstByName;  // lower-case name to the first such section
};

std::shared_ptr<const ParsedFile> parseProfile(const std::string &text) {
    auto parsed = std::make_shared<ParsedFile>();
    std::vector<Section> &sections = parsed->sections;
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
        current->entries.push_back(Entry{key, trim(line.substr(line.find('=') + 1))});
    }
    for (size_t i = 0; i < sections.size(); ++i) parsed->firstByName.emplace(lowerCase(sections[i].name), i);
    return parsed;
}

// The kept form of a file, with what identified the file when it was read.
struct Kept {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;  // last-write time
    std::filesystem::file_time_type checked;  // when the text was last read
    std::uint64_t used = 0;                    // the read that used it last
    std::string text;
    std::shared_ptr<const ParsedFile> parsed;
};

// Longer than a tick of any file system clock the machine's files sit on.
constexpr std::chrono::milliseconds kClockTick{50};
// Files kept at once; reading another drops the one read longest ago.
constexpr size_t kKeptFiles = 16;

std::map<std::string, Kept> &keptFiles() {
    static std::map<std::string, Kept> kept;
    return kept;
}

void forget(const std::filesystem::path &p) { keptFiles().erase(p.string()); }

// The parsed file, or null when there is none. Called under the machine lock.
std::shared_ptr<const ParsedFile> readProfile(LPCSTR fileName) {
    if (!fileName || !*fileName) return nullptr;
    std::filesystem::path p;
    if (!hostPath(fileName, p, true)) return nullptr;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(p, ec);
    const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(p, ec);
    if (ec) {
        forget(p);
        return nullptr;
    }
    const auto now = std::filesystem::file_time_type::clock::now();
    static std::uint64_t reads = 0;
    ++reads;
    auto &kept = keptFiles();
    auto found = kept.find(p.string());
    const bool same = found != kept.end() && found->second.size == size && found->second.written == written;
    if (same) {
        found->second.used = reads;
        if (written + kClockTick < found->second.checked) return found->second.parsed;
    }
    std::string text;
    if (!readText(p, text)) {
        forget(p);
        return nullptr;
    }
    if (same && text == found->second.text) {
        found->second.checked = now;
        return found->second.parsed;
    }
    Kept k{size, written, now, reads, text, parseProfile(text)};
    auto parsed = k.parsed;
    kept[p.string()] = std::move(k);
    if (kept.size() > kKeptFiles) {
        auto oldest = kept.begin();
        for (auto i = kept.begin(); i != kept.end(); ++i)
            if (i->second.used < oldest->second.used) oldest = i;
        kept.erase(oldest);
    }
    return parsed;
}

const Section *findSection(const ParsedFile &file, const std::string &name) {
    auto found = file.firstByName.find(lowerCase(name));
    return found == file.firstByName.end() ? nullptr : &file.sections[found->second];
}

// A value as GetPrivateProfileString gives it: without one pair of
// surrounding quotes, single or double.
std::string unquoted(const std::string &value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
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
    auto lock = lockMachine();
    std::shared_ptr<const ParsedFile> parsed = readProfile(file);
    if (!section) {
        std::vector<std::string> names;
        if (parsed)
            for (auto &s : parsed->sections) names.push_back(s.name);
        return copyList(names, out, size);
    }
    const Section *s = parsed && *section ? findSection(*parsed, section) : nullptr;
    if (!key) {
        std::vector<std::string> keys;
        if (s)
            for (auto &e : s->entries) keys.push_back(e.key);
        return copyList(keys, out, size);
    }
    if (s && *key) {
        for (auto &e : s->entries)
            if (sim::equalNoCase(e.key, key)) return copyString(unquoted(e.value), out, size);
    }
    std::string fallback = def ? def : "";
    size_t end = fallback.find_last_not_of(' ');
    fallback.resize(end == std::string::npos ? 0 : end + 1);
    return copyString(fallback, out, size);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, file);
}

// The section's entries as "key=value" strings, values as they stand in the
// file (quotes kept); cut as the name lists are.
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) {
    if (!out) return 0;
    auto lock = lockMachine();
    std::shared_ptr<const ParsedFile> parsed = readProfile(file);
    const Section *s = parsed && section && *section ? findSection(*parsed, section) : nullptr;
    std::vector<std::string> lines;
    if (s)
        for (auto &e : s->entries) lines.push_back(e.key + "=" + e.value);
    return copyList(lines, out, size);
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

namespace {

// The first line of the section's header and the line after its last line.
void findSectionLines(const std::vector<std::string> &lines, LPCSTR section, size_t &header, size_t &end) {
    header = end = lines.size();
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
}

// Edits the file's lines and writes them back with CR LF, so that everything
// the edit does not touch (comments, blank lines, other entries) stays as it
// was. Creates the file when it does not exist.
template <class Edit> BOOL editProfile(LPCSTR file, Edit &&edit) {
    std::filesystem::path p;
    if (!hostPath(file, p, true)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    std::error_code ec;
    if (!std::filesystem::is_directory(p.parent_path(), ec)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (std::filesystem::is_directory(p, ec)) return fail(ERROR_ACCESS_DENIED, FALSE);
    // A write the machine is told to refuse leaves the file as it was.
    if (machine().files.failThisWrite()) return fail(ERROR_DISK_FULL, FALSE);
    std::string text;
    readText(p, text);
    std::vector<std::string> lines = splitLines(text);
    edit(lines);
    std::string out;
    for (auto &l : lines) out += l + "\r\n";
    forget(p);
    std::ofstream stream(p, std::ios::binary | std::ios::trunc);
    stream << out;
    stream.close();
    if (!stream) return fail(ERROR_ACCESS_DENIED, FALSE);
    machine().files.noteRewrite(p);
    return TRUE;
}

}  // namespace

// A new section goes to the end of the file, a new key after the last
// non-blank line of its section.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section && !key && !value) return TRUE;  // flushes the cache: nothing to do here
    if (!section) return fail(ERROR_FILE_NOT_FOUND, FALSE);
    if (!file) notImplemented("WritePrivateProfileStringA on win.ini");
    if (!*file) return fail(ERROR_ACCESS_DENIED, FALSE);
    auto lock = lockMachine();
    return editProfile(file, [&](std::vector<std::string> &lines) {
        size_t header = 0, end = 0;
        findSectionLines(lines, section, header, end);
        if (!key) {
            if (header != lines.size())
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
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
    });
}

// The section's lines up to its last non-blank one are replaced by the
// given strings, one line each; a section the file lacks is added at its
// end. A NULL string deletes the section.
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR strings, LPCSTR file) {
    if (!section) return fail(ERROR_FILE_NOT_FOUND, FALSE);
    if (!file) notImplemented("WritePrivateProfileSectionA on win.ini");
    if (!*file) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!strings) return WritePrivateProfileStringA(section, nullptr, nullptr, file);
    std::vector<std::string> given;
    for (LPCSTR p = strings; *p; p += std::strlen(p) + 1) given.emplace_back(p);
    auto lock = lockMachine();
    return editProfile(file, [&](std::vector<std::string> &lines) {
        size_t header = 0, end = 0;
        findSectionLines(lines, section, header, end);
        if (header == lines.size()) {
            lines.push_back(std::string("[") + section + "]");
            lines.insert(lines.end(), given.begin(), given.end());
            return;
        }
        size_t last = header;
        for (size_t i = header + 1; i < end; ++i)
            if (!trim(lines[i]).empty()) last = i;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(last + 1));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), given.begin(), given.end());
    });
}
