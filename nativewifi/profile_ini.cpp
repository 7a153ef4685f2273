#include "nativewifi/profile_ini.h"

#include <sddl.h>
#include <shlobj.h>

#include <cstring>

#include "nativewifi/profile_data.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/ini_lists.h"
#include "platform/secure_wipe.h"

namespace {

const LPCSTR kChipPrefixes[] = {"QN1100PCI_", "QN1100USB_", "QN16_", "QN17_", "QN1300_",
                                "QN1310_",    "QN1320_",    "QN1400_", "QN1410_"};
const LPCSTR kKindSuffixes[] = {"_sta", "_ap", "_prof", "_wsc", "_STAconfigBlob", "_PROFconfigBlob"};

// Every user who runs the utility creates, rewrites and deletes these files:
// generic-all for authenticated users and administrators, inherited by files
// and folders below.
const CHAR kFolderSecurity[] = "D:(A;OICI;GA;;;AU)(A;OICI;GA;;;BA)";

constexpr CHAR kBlobKey[] = "EapConfigBlob";
constexpr CHAR kBlobLengthKey[] = "EapConfigBlobLen";
constexpr CHAR kSsidFlagKey[] = "SSID_inHex";

// A scrambled credential of up to 255 plain characters and its terminator.
constexpr DWORD kScrambledValueSize = CPasswordCrypt::ScrambledLength(kProfileValueSize - 1) + 1;
constexpr DWORD kMaxSsidHexDigits = 2 * kProfileSsidSize;

// The profile credentials, and the WSC file's network key and PIN.
bool IsScrambledKey(LPCSTR key) {
    for (LPCSTR k : kScrambledProfileKeys)
        if (std::strcmp(k, key) == 0) return true;
    return std::strcmp(key, "Key") == 0 || std::strcmp(key, "PinCode") == 0;
}

bool IsHexSsidKey(LPCSTR key) { return std::strcmp(key, "SSID") == 0 || std::strcmp(key, "DiagnosticSSID") == 0; }

bool HasLineBreak(LPCSTR text) { return std::strpbrk(text, "\r\n") != nullptr; }

bool IsHexText(LPCSTR text) { return AllHexDigits(text, static_cast<DWORD>(std::strlen(text))); }

bool IsReservedDeviceName(const std::string &component) {
    std::string stem = component.substr(0, component.find('.'));
    for (auto &c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// One file-name component that Windows keeps as spelled: no separators,
// drive or stream colons, wildcards or control characters, not "." or
// "..", no trailing dot or blank (Windows drops them) and no device name.
bool IsSafeFileComponent(const std::string &name) {
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsReservedDeviceName(name);
}

bool ReadWholeFile(const std::string &path, std::string &text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    text.clear();
    char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, chunk, sizeof(chunk), &got, nullptr) != FALSE) && got) text.append(chunk, got);
    CloseHandle(file);
    return ok;
}

// The text as the whole file, or at its end when appending (the file is
// created when it is missing).
bool WriteFileText(const std::string &path, const std::string &text, bool append) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = !append || SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
    DWORD written = 0;
    ok = ok && (text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                                 written == text.size()));
    CloseHandle(file);
    return ok;
}

// The file beside path that a replacement is written into first.
std::string ReplacementPath(const std::string &path) { return path + "~new"; }

// A file is replaced only by a whole new one: its text goes into the file
// beside it (written), which is flushed to the disk and then takes the old
// one's place. When any step fails the new file goes and the old one stays
// as it was.
bool PutInPlace(const std::string &fresh, const std::string &path, bool written) {
    bool ok = written;
    if (ok) {
        HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ok = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    ok = ok && MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DebugPrint("[Korvane] CNativeWiFiProfIni: cannot replace %s, error %d; it is left as it was\n", path.c_str(),
                   static_cast<int>(GetLastError()));
        DeleteFileA(fresh.c_str());
    }
    return ok;
}

bool ReplaceWholeFile(const std::string &path, const std::string &text) {
    if (path.empty()) return false;
    const std::string fresh = ReplacementPath(path);
    return PutInPlace(fresh, path, WriteFileText(fresh, text, false));
}

std::string BlobMarker(LPCSTR section) { return std::string("<") + section + ">"; }

// The text without any block of the marker; a block that lost its "}" runs
// to the end of the text.
std::string WithoutBlocks(std::string text, LPCSTR marker) {
    const std::string tag = BlobMarker(marker);
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
        size_t close = text.find('}', at);
        text.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
    }
    return text;
}

std::string TrimBlanks(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A value as the ini functions give it back: blanks at its ends cut, then
// one pair of surrounding quotes, single or double, removed.
std::string AsReadBack(const std::string &stored) {
    std::string v = TrimBlanks(stored);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// A plain value that the ini functions would not give back as it is (blanks
// at its ends, a pair of quotes of either kind around it) is stored inside
// one more pair of double quotes, which every reader of the file removes.
std::string StoredPlainValue(const std::string &value) {
    if (AsReadBack(value) == value) return value;
    return '"' + value + '"';
}

// What GetPrivateProfileStringA with an empty default gives for the key:
// the value cut to size - 1 characters and terminated; its length.
DWORD CopyEntry(const ProfileSectionEntries &entries, LPCSTR key, LPSTR out, DWORD size) {
    if (!size) return 0;
    const std::string *value = entries.Find(key);
    DWORD n = value ? static_cast<DWORD>(std::min<size_t>(value->size(), size - 1)) : 0;
    if (n) std::memcpy(out, value->data(), n);
    out[n] = '\0';
    return n;
}

// The decoding of a value that lookup(key, buffer, size) reads as
// GetPrivateProfileStringA would: the hexadecimal SSIDs and the
// credentials, cut to size - 1 characters.
template <class Lookup>
void DecodeValue(const CPasswordCrypt &crypt, Lookup &&lookup, LPCSTR key, LPSTR destination, DWORD size) {
    if (IsScrambledKey(key)) {
        // Read whole: a scrambled value is longer than the plain one it holds.
        CHAR stored[kScrambledValueSize + 1] = {};
        DWORD n = lookup(key, stored, sizeof(stored));
        CHAR plain[sizeof(stored)] = {};
        DWORD m = n ? crypt.Decrypt(stored, n, plain, sizeof(plain)) : 0;
        lstrcpynA(destination, plain, static_cast<int>(std::min<DWORD>(m + 1, size)));
        WipeSecret(stored, sizeof(stored));
        WipeSecret(plain, sizeof(plain));
        return;
    }
    lookup(key, destination, size);
    bool hex = std::strcmp(key, "DiagnosticSSID") == 0;
    if (std::strcmp(key, "SSID") == 0) {
        CHAR flag[kProfileValueSize] = {};
        lookup(kSsidFlagKey, flag, sizeof(flag));
        hex = std::strcmp(flag, "1") == 0;
    }
    if (hex) {
        BYTE ssid[kProfileSsidSize + 1] = {};
        DWORD digits = static_cast<DWORD>(std::min<size_t>(std::strlen(destination), kMaxSsidHexDigits));
        HexToBytes(destination, ssid, digits / 2);
        lstrcpynA(destination, reinterpret_cast<LPCSTR>(ssid), static_cast<int>(size));
    }
}

// A section's entries as the file holds them ("key=value" strings, values
// with their quotes); false when it is too large to read whole.
bool ReadSectionStrings(const std::string &path, LPCSTR section, std::vector<CHAR> &buffer, DWORD &length) {
    return ReadIniList(
        [&](LPSTR out, DWORD size) { return GetPrivateProfileSectionA(section, out, size, path.c_str()); }, buffer,
        length);
}

// Each "key=value" entry of the section, in file order, as entry(key with
// its blanks cut, value as the file holds it); false when the section is too
// large to read whole.
template <class Entry> bool ForEachStoredEntry(const std::string &path, LPCSTR section, Entry &&entry) {
    std::vector<CHAR> buffer;
    DWORD n = 0;
    const bool whole = ReadSectionStrings(path, section, buffer, n);
    for (LPCSTR p = buffer.data(); p < buffer.data() + n && *p; p += std::strlen(p) + 1) {
        LPCSTR eq = std::strchr(p, '=');
        if (eq) entry(TrimBlanks(std::string(p, eq)), eq + 1);
    }
    // Only the text the call wrote holds credentials.
    WipeSecret(buffer.data(), std::min<DWORD>(n + 2, static_cast<DWORD>(buffer.size())));
    return whole;
}

// Entries as the string list of WritePrivateProfileSectionA.
std::string SectionStrings(const ProfileSectionEntries &entries) {
    std::string strings;
    for (auto &[k, v] : entries.Items()) {
        strings += k + "=" + v;
        strings += '\0';
    }
    strings += '\0';
    return strings;
}

}  // namespace

namespace {

// Keys equal without regard to case; the cheap tests of length and first
// letter go first, since a section's keys mostly differ there.
bool SameKey(const std::string &a, LPCSTR b, size_t bLength) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == bLength && (bLength == 0 || fold(a[0]) == fold(b[0]) || ((a[0] | b[0]) & 0x80)) &&
           lstrcmpiA(a.c_str(), b) == 0;
}

// The entries into the file's section, one profile-function call per key:
// a key that is there gets its new value where it stands.
BOOL WriteEntriesKeyByKey(const std::string &path, LPCSTR section, const ProfileSectionEntries &entries) {
    BOOL ok = TRUE;
    for (auto &[k, v] : entries.Items())
        if (!WritePrivateProfileStringA(section, k.c_str(), v.c_str(), path.c_str())) ok = FALSE;
    return ok;
}

}  // namespace

void ProfileSectionEntries::Set(const std::string &key, const std::string &value) {
    for (auto &item : m_Items) {
        if (SameKey(item.first, key.c_str(), key.size())) {
            WipeSecret(item.second.data(), static_cast<DWORD>(item.second.size()));
            item.second = value;
            return;
        }
    }
    m_Items.emplace_back(key, value);
}

const std::string *ProfileSectionEntries::Find(LPCSTR key) const {
    const size_t length = std::strlen(key);
    for (auto &item : m_Items)
        if (SameKey(item.first, key, length)) return &item.second;
    return nullptr;
}

void ProfileSectionEntries::Wipe() {
    for (auto &item : m_Items) WipeSecret(item.second.data(), static_cast<DWORD>(item.second.size()));
    m_Items.clear();
}

std::string BytesToHexText(const BYTE *bytes, DWORD count, bool upperCase) {
    const char *digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (DWORD i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

bool IsSafeProfileSectionName(LPCSTR name) {
    if (!name || !*name) return false;
    for (LPCSTR p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || std::strchr("[]<>}", c)) return false;
    }
    // Windows trims blanks around a header's name, so such a name would not
    // find its own section again.
    size_t n = std::strlen(name);
    return name[0] != ' ' && name[0] != '\t' && name[n - 1] != ' ' && name[n - 1] != '\t';
}

CNativeWiFiProfIni::CNativeWiFiProfIni(LONG modelIndex, LONG encryptedPassword)
    : m_nEncryptedPassword(encryptedPassword), m_nModelIndex(modelIndex) {
    SetUpFolder();
}

CNativeWiFiProfIni::~CNativeWiFiProfIni() = default;

void CNativeWiFiProfIni::SetUpFolder() {
    m_strFolder = ".\\";
    CHAR common[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common) != S_OK) {
        DebugPrint("[Korvane] CNativeWiFiProfIni: no common application-data folder\n");
        return;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kFolderSecurity, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni: folder security descriptor failed, error %d\n",
                   static_cast<int>(GetLastError()));
        return;
    }
    std::string folder = std::string(common) + "\\Quenta";
    DWORD attributes = GetFileAttributesA(folder.c_str());
    bool ready = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!ready) {
        SECURITY_ATTRIBUTES security = {sizeof(security), descriptor, FALSE};
        ready = CreateDirectoryA(folder.c_str(), &security) != FALSE;
        if (!ready)
            DebugPrint("[Korvane] CNativeWiFiProfIni: cannot create %s, error %d\n", folder.c_str(),
                       static_cast<int>(GetLastError()));
    }
    LocalFree(descriptor);
    if (ready) m_strFolder = folder + "\\";
}

std::string CNativeWiFiProfIni::BuildFileName(LPCSTR baseName, int kind) const {
    std::string name;
    if (m_nModelIndex >= 0 && m_nModelIndex < static_cast<LONG>(std::size(kChipPrefixes)))
        name = kChipPrefixes[m_nModelIndex];
    name += baseName ? baseName : "";
    if (kind >= 0 && kind < static_cast<int>(std::size(kKindSuffixes))) name += kKindSuffixes[kind];
    if (!IsSafeFileComponent(name)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::BuildFileName: refused file name %s\n", name.c_str());
        return std::string();
    }
    return m_strFolder + name;
}

void CNativeWiFiProfIni::ReadValue(const std::string &path, LPCSTR section, LPCSTR key, LPSTR destination,
                                   DWORD size) const {
    if (!destination || !size || !section || !key) return;
    bool blob = std::strcmp(key, kBlobKey) == 0;
    if (!IsSafeProfileSectionName(section)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::ReadValue: refused section name %s\n", section);
        if (!blob) destination[0] = '\0';
        return;
    }
    if (blob) {
        std::string text;
        if (ReadWholeFile(path, text)) ReadBlob(text, section, destination, size);
        return;
    }
    DecodeValue(
        m_Crypt,
        [&](LPCSTR k, LPSTR out, DWORD n) { return GetPrivateProfileStringA(section, k, "", out, n, path.c_str()); },
        key, destination, size);
}

bool CNativeWiFiProfIni::ReadBlobFile(LPCSTR baseName, std::string &text) const {
    text.clear();
    return ReadWholeFile(BuildFileName(baseName, kProfileBlobFile), text);
}

void CNativeWiFiProfIni::ReadBlob(const std::string &fileText, LPCSTR marker, LPSTR destination, DWORD size) const {
    if (!marker || !destination || !IsSafeProfileSectionName(marker)) return;
    std::string tag = BlobMarker(marker);
    size_t at = fileText.find(tag);
    if (at == std::string::npos || fileText.size() - (at + tag.size()) < size) return;
    std::memcpy(destination, fileText.data() + at + tag.size(), size);
}

void CNativeWiFiProfIni::ReadProfileValue(LPCSTR baseName, int kind, LPCSTR section, LPCSTR key, LPSTR destination,
                                          DWORD size) const {
    ReadValue(BuildFileName(baseName, kind), section, key, destination, size);
}

BOOL CNativeWiFiProfIni::WriteValue(const std::string &path, LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR,
                                    int kind) {
    if (!section || !key || !value) return FALSE;
    if (!IsSafeProfileSectionName(section)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: refused section name %s\n", section);
        return FALSE;
    }
    if (std::strcmp(key, kBlobKey) == 0) return WriteBlob(path, section, value, kind == kProfileBlobFile);
    ProfileSectionEntries entries;
    if (!SetValue(entries, section, key, value)) return FALSE;
    BOOL ok = WriteEntriesKeyByKey(path, section, entries);
    entries.Wipe();
    return ok;
}

bool CNativeWiFiProfIni::StoredCredential(LPCSTR key, LPCSTR value, std::string &stored) const {
    DWORD n = static_cast<DWORD>(std::strlen(value));
    if (n >= kProfileValueSize) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: %s is too long to store\n", key);
        return false;
    }
    // Plain only where the ini syntax gives the text back as it is and a
    // reader cannot take it for the scrambled form.
    const std::string text(value, n);
    const bool plain = !m_nEncryptedPassword && !HasLineBreak(value) && AsReadBack(text) == text &&
                       !m_Crypt.IsEncrypted(value);
    if (plain) {
        stored = text;
        return true;
    }
    CHAR scrambled[kScrambledValueSize] = {};
    if (!m_Crypt.Encrypt(reinterpret_cast<const BYTE *>(value), n, scrambled, sizeof(scrambled))) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: %s cannot be stored\n", key);
        return false;
    }
    stored = scrambled;
    WipeSecret(scrambled, sizeof(scrambled));
    return true;
}

BOOL CNativeWiFiProfIni::SetValue(ProfileSectionEntries &entries, LPCSTR section, LPCSTR key, LPCSTR value) const {
    if (!section || !key || !value) return FALSE;
    if (std::strcmp(key, kBlobKey) == 0 || !*key || HasLineBreak(key) || std::strchr(key, '=') || key[0] == '[') {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: refused key name %s\n", key);
        return FALSE;
    }
    if (IsHexSsidKey(key)) {
        entries.Set(key, BytesToHexText(reinterpret_cast<const BYTE *>(value),
                                        static_cast<DWORD>(std::strlen(value)), false));
        entries.Set(kSsidFlagKey, "1");
        return TRUE;
    }
    if (IsScrambledKey(key) && *value) {
        std::string stored;
        if (!StoredCredential(key, value, stored)) return FALSE;
        entries.Set(key, stored);
        WipeSecret(stored.data(), static_cast<DWORD>(stored.size()));
        return TRUE;
    }
    // A line break would end the entry and let the rest of the value stand as
    // entries or a section of its own.
    if (HasLineBreak(value)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: refused a value with a line break for %s\n", key);
        return FALSE;
    }
    entries.Set(key, StoredPlainValue(value));
    return TRUE;
}

ProfileSectionEntries CNativeWiFiProfIni::ReadSection(const std::string &path, LPCSTR section) const {
    ProfileSectionEntries entries;
    if (!section || !IsSafeProfileSectionName(section)) return entries;
    const bool whole = ForEachStoredEntry(path, section, [&](const std::string &key, LPCSTR value) {
        // The first entry of a key is the one a key read finds.
        if (!entries.Find(key.c_str())) entries.Set(key, AsReadBack(value));
    });
    if (!whole)
        DebugPrint("[Korvane] CNativeWiFiProfIni::ReadSection: section %s is too large, read in part\n", section);
    return entries;
}

void CNativeWiFiProfIni::ReadValue(const ProfileSectionEntries &entries, LPCSTR section, LPCSTR key,
                                   LPSTR destination, DWORD size) const {
    if (!destination || !size || !section || !key || std::strcmp(key, kBlobKey) == 0) return;
    if (!IsSafeProfileSectionName(section)) {
        destination[0] = '\0';
        return;
    }
    DecodeValue(
        m_Crypt, [&](LPCSTR k, LPSTR out, DWORD n) { return CopyEntry(entries, k, out, n); }, key, destination,
        size);
}

BOOL CNativeWiFiProfIni::WriteSection(const std::string &path, LPCSTR section, const ProfileSectionEntries &entries) {
    if (!section || !IsSafeProfileSectionName(section) || path.empty()) return FALSE;
    if (HasSection(path, section)) return WriteEntriesKeyByKey(path, section, entries);
    if (entries.Items().empty()) return TRUE;
    std::string strings = SectionStrings(entries);
    BOOL ok = WritePrivateProfileSectionA(section, strings.data(), path.c_str());
    WipeSecret(strings.data(), static_cast<DWORD>(strings.size()));
    return ok;
}

BOOL CNativeWiFiProfIni::WriteProfileValue(LPCSTR baseName, int kind, LPCSTR section, LPCSTR key, LPCSTR value) {
    return WriteValue(BuildFileName(baseName, kind), section, key, value, baseName, kind);
}

namespace {

// The text of a blob file, "" for one that does not exist; false when it
// exists and cannot be read.
bool ReadBlobFileText(const std::string &path, std::string &text, bool &existed) {
    text.clear();
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (!existed) return !path.empty();
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) && ReadWholeFile(path, text);
}

}  // namespace

// A change to a blob file, made whole at once, that can be taken back.
class CNativeWiFiProfIni::BlobFileChange {
public:
    // False when the file exists and cannot be read.
    bool Read(const std::string &path) {
        m_strPath = path;
        bool ok = ReadBlobFileText(path, m_strOld, m_bExisted);
        m_strNew = m_strOld;
        if (!ok)
            DebugPrint("[Korvane] CNativeWiFiProfIni: cannot read %s, error %d\n", path.c_str(),
                       static_cast<int>(GetLastError()));
        return ok;
    }
    void Remove(LPCSTR marker) { m_strNew = WithoutBlocks(std::move(m_strNew), marker); }
    void Append(LPCSTR marker, const std::string &hex) { m_strNew += BlobMarker(marker) + hex + "}"; }
    bool Existed() const { return m_bExisted; }
    bool Changed() const { return m_strNew != m_strOld || (!m_bExisted && !m_strNew.empty()); }
    bool Commit() { return !Changed() || ReplaceWholeFile(m_strPath, m_strNew); }
    // Puts the file back as Read found it.
    void Undo() {
        if (!Changed()) return;
        if (m_bExisted) ReplaceWholeFile(m_strPath, m_strOld);
        else DeleteFileA(m_strPath.c_str());
    }
    ~BlobFileChange() {
        WipeSecret(m_strOld.data(), static_cast<DWORD>(m_strOld.size()));
        WipeSecret(m_strNew.data(), static_cast<DWORD>(m_strNew.size()));
    }

private:
    std::string m_strPath, m_strOld, m_strNew;
    bool m_bExisted = false;
};

// The block's text must stay inside "<marker>" and "}", which only
// hexadecimal digits guarantee. In the profile blob file the block replaces
// the marker's block, so that a profile's blob is never stored twice; any
// other blob file holds the one block.
BOOL CNativeWiFiProfIni::WriteBlob(const std::string &path, LPCSTR marker, LPCSTR value, bool replaceBlock) {
    if (!IsHexText(value)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: refused an EAP blob that is not hexadecimal for %s\n",
                   marker);
        return FALSE;
    }
    std::string text;
    if (replaceBlock) {
        bool existed = false;
        if (!ReadBlobFileText(path, text, existed)) {
            DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: cannot read %s\n", path.c_str());
            return FALSE;
        }
        text = WithoutBlocks(std::move(text), marker);
    }
    text += BlobMarker(marker) + value + "}";
    bool ok = ReplaceWholeFile(path, text);
    WipeSecret(text.data(), static_cast<DWORD>(text.size()));
    if (!ok) DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: cannot write the EAP blob of %s\n", marker);
    return ok ? TRUE : FALSE;
}

int CNativeWiFiProfIni::RemoveBlob(LPCSTR baseName, LPCSTR marker) {
    if (!marker) return 0;
    BlobFileChange change;
    if (!change.Read(BuildFileName(baseName, kProfileBlobFile)) || !change.Existed()) return 0;
    change.Remove(marker);
    return change.Commit() ? 1 : 0;
}

void CNativeWiFiProfIni::ListSections(const std::string &path, std::vector<std::string> &sections) const {
    sections.clear();
    std::vector<CHAR> names;
    DWORD n = 0;
    const bool whole = ReadIniList(
        [&](LPSTR out, DWORD size) { return GetPrivateProfileSectionNamesA(out, size, path.c_str()); }, names, n);
    for (LPCSTR p = names.data(); p < names.data() + n && *p; p += std::strlen(p) + 1) sections.emplace_back(p);
    // The last name of a cut list may be cut itself: it names no section.
    if (!whole && !sections.empty()) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::ListSections: %s has too many sections, listed in part\n",
                   path.c_str());
        sections.pop_back();
    }
}

bool CNativeWiFiProfIni::HasSection(const std::string &path, LPCSTR section) const {
    std::vector<std::string> sections;
    ListSections(path, sections);
    for (auto &name : sections)
        if (lstrcmpiA(name.c_str(), section) == 0) return true;
    return false;
}

void CNativeWiFiProfIni::ListProfiles(LPCSTR baseName, std::vector<std::string> &profiles) const {
    ListSections(BuildFileName(baseName, kProfileFile), profiles);
}

int CNativeWiFiProfIni::ProfileExists(LPCSTR baseName, LPCSTR profile) const {
    if (!profile) return 0;
    std::vector<std::string> profiles;
    ListProfiles(baseName, profiles);
    for (auto &name : profiles)
        if (name == profile) return 1;
    return 0;
}

void CNativeWiFiProfIni::BlankEntries(ProfileSectionEntries &entries, LPCSTR profile) const {
    for (LPCSTR key : kProfileKeys) {
        if (std::strcmp(key, kBlobKey) == 0 || std::strcmp(key, kBlobLengthKey) == 0) continue;
        SetValue(entries, profile, key, "");
    }
}

void CNativeWiFiProfIni::BlankProfile(LPCSTR baseName, LPCSTR profile) {
    if (!profile || !IsSafeProfileSectionName(profile)) return;
    ProfileSectionEntries entries;
    BlankEntries(entries, profile);
    WriteSection(BuildFileName(baseName, kProfileFile), profile, entries);
}

// Through the profile functions rather than by rewriting the text, so that
// a profile cache of the system (Wine keeps one) never serves the old
// section. A damaged file may hold the section twice.
bool CNativeWiFiProfIni::RemoveSection(const std::string &path, LPCSTR section) {
    for (int pass = 0; pass < 16 && HasSection(path, section); ++pass) {
        if (!WritePrivateProfileStringA(section, nullptr, nullptr, path.c_str())) {
            DebugPrint("[Korvane] CNativeWiFiProfIni: cannot remove section %s, error %d\n", section,
                       static_cast<int>(GetLastError()));
            return false;
        }
    }
    return true;
}

// The blob goes first, and comes back when the section cannot be removed.
int CNativeWiFiProfIni::DeleteProfile(LPCSTR baseName, LPCSTR profile) {
    if (!profile) return 0;
    std::string path = BuildFileName(baseName, kProfileFile);
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    // A blob file that cannot be read keeps its block, which names no
    // profile once the section is gone.
    BlobFileChange blobs;
    if (blobs.Read(BuildFileName(baseName, kProfileBlobFile))) blobs.Remove(profile);
    if (!blobs.Commit()) return 0;
    if (IsSafeProfileSectionName(profile) && !RemoveSection(path, profile)) {
        blobs.Undo();
        return 0;
    }
    return 1;
}

// One rewrite of the profile file for a save under the same name: the
// section's keys are replaced where the section stands, or it is added at
// the end of the file. A rename removes the old section first, and puts it
// back as it stood when the new one cannot be written.
bool CNativeWiFiProfIni::WriteWholeSection(const std::string &path, LPCSTR oldName, LPCSTR profile,
                                           const ProfileSectionEntries &entries) {
    const bool rename = std::strcmp(oldName, profile) != 0 && HasSection(path, oldName);
    // Renamed onto another profile's section: its keys are rewritten where
    // they stand, and the keys of its own stay.
    ProfileSectionEntries merged;
    if (rename && lstrcmpiA(oldName, profile) != 0 && HasSection(path, profile)) {
        ForEachStoredEntry(path, profile, [&](const std::string &key, LPCSTR value) { merged.Set(key, value); });
        for (auto &[k, v] : entries.Items()) merged.Set(k, v);
    }
    std::string strings = SectionStrings(merged.Items().empty() ? entries : merged);
    merged.Wipe();
    bool ok = false;
    if (!rename) {
        ok = WritePrivateProfileSectionA(profile, strings.data(), path.c_str()) != FALSE;
    } else {
        std::vector<CHAR> old;
        DWORD n = 0;
        if (ReadSectionStrings(path, oldName, old, n) && RemoveSection(path, oldName)) {
            ok = WritePrivateProfileSectionA(profile, strings.data(), path.c_str()) != FALSE;
            if (!ok) WritePrivateProfileSectionA(oldName, old.data(), path.c_str());
        }
        WipeSecret(old.data(), static_cast<DWORD>(old.size()));
    }
    if (!ok)
        DebugPrint("[Korvane] CNativeWiFiProfIni: cannot write section %s, error %d\n", profile,
                   static_cast<int>(GetLastError()));
    WipeSecret(strings.data(), static_cast<DWORD>(strings.size()));
    return ok;
}

BOOL CNativeWiFiProfIni::StoreProfile(LPCSTR baseName, LPCSTR oldName, LPCSTR profile,
                                      const ProfileSectionEntries &entries, const std::string *blob,
                                      bool keepOtherBlob) {
    if (!oldName || !profile || !IsSafeProfileSectionName(oldName) || !IsSafeProfileSectionName(profile)) return FALSE;
    if (blob && !IsHexText(blob->c_str())) {
        DebugPrint("[Korvane] CNativeWiFiProfIni: refused an EAP blob that is not hexadecimal for %s\n", profile);
        return FALSE;
    }
    const std::string path = BuildFileName(baseName, kProfileFile);
    if (path.empty()) return FALSE;
    // The blob first, in one replacement of its file; it is put back as it
    // was when the section cannot be written. Without a blob to write, a blob
    // file that cannot be read is left alone.
    BlobFileChange blobs;
    const bool readable = blobs.Read(BuildFileName(baseName, kProfileBlobFile));
    if (blob && !readable) return FALSE;
    if (readable && (blob || !keepOtherBlob)) {
        blobs.Remove(oldName);
        blobs.Remove(profile);
    }
    if (blob) blobs.Append(profile, *blob);
    if (!blobs.Commit()) return FALSE;
    if (!WriteWholeSection(path, oldName, profile, entries)) {
        blobs.Undo();
        return FALSE;
    }
    return TRUE;
}

bool CNativeWiFiProfIni::ReadBlobText(const ProfileSectionEntries &entries, LPCSTR section,
                                      const std::string &blobPath, LPCSTR marker, std::string &text) const {
    CHAR length[kProfileValueSize] = {};
    ReadValue(entries, section, kBlobLengthKey, length, sizeof(length));
    if (!length[0]) return false;
    LONG n = ParseProfileNumber(length);
    if (n <= 0 || n > kMaxStoredBlobLength) {
        DebugPrint("[Korvane] CNativeWiFiProfIni: unusable EAP blob length %d of %s\n", static_cast<int>(n), section);
        return false;
    }
    std::vector<CHAR> buffer(kProfileBlobTextSize, '\0');
    ReadValue(blobPath, marker, kBlobKey, buffer.data(), static_cast<DWORD>(2 * n));
    text = buffer.data();
    return true;
}

// The section-wide operations read their source section once and write their
// destination section in one call where it is new.
void CNativeWiFiProfIni::CopyProfileToConfig(LPCSTR baseName, LPCSTR profile) {
    if (!profile) return;
    ProfileSectionEntries source = ReadSection(BuildFileName(baseName, kProfileFile), profile);
    ProfileSectionEntries config;
    for (LPCSTR key : kProfileKeys) {
        if (std::strcmp(key, kBlobKey) == 0) {
            std::string text;
            if (ReadBlobText(source, profile, BuildFileName(baseName, kProfileBlobFile), profile, text))
                WriteProfileValue(baseName, kStationBlobFile, "Config", kBlobKey, text.c_str());
            continue;
        }
        CarryKey(source, profile, key, config);
    }
    WriteSection(BuildFileName(baseName, kStationFile), "Config", config);
    config.Wipe();
    source.Wipe();
}

void CNativeWiFiProfIni::CarryKey(const ProfileSectionEntries &source, LPCSTR section, LPCSTR key,
                                  ProfileSectionEntries &carried) const {
    CHAR value[kProfileValueSize] = {};
    ReadValue(source, section, key, value, sizeof(value));
    SetValue(carried, section, key, value);
    WipeSecret(value, sizeof(value));
}

// The profile's keys in the store's encodings, as export and import carry
// them: the list's keys but the blob and "ActiveTime", then the two keys
// outside the list. A key the source lacks is written empty.
void CNativeWiFiProfIni::CarriedEntries(const ProfileSectionEntries &source, LPCSTR section,
                                        ProfileSectionEntries &carried, bool withActiveTime) const {
    for (LPCSTR key : kProfileKeys) {
        if (std::strcmp(key, kBlobKey) == 0 || (!withActiveTime && std::strcmp(key, "ActiveTime") == 0)) continue;
        CarryKey(source, section, key, carried);
    }
    for (LPCSTR key : kProfileExtraKeys) CarryKey(source, section, key, carried);
}

// The exchange file is made whole beside its place: the profile's section,
// then its blob block at the end, and only then takes the place of the file
// that was there. The store's own blob file is not touched.
BOOL CNativeWiFiProfIni::ExportProfile(LPCSTR baseName, LPCSTR profile, LPCSTR exchangePath) {
    if (!profile || !exchangePath || !*exchangePath || !IsSafeProfileSectionName(profile)) return FALSE;
    ProfileSectionEntries source = ReadSection(BuildFileName(baseName, kProfileFile), profile);
    ProfileSectionEntries exported;
    CarriedEntries(source, profile, exported, false);
    std::string blob;
    const std::string marker = std::string(profile) + "_ConfigBlob";
    const bool withBlob = ReadBlobText(source, profile, BuildFileName(baseName, kProfileBlobFile), profile, blob) &&
                          !blob.empty() && IsSafeProfileSectionName(marker.c_str()) && IsHexText(blob.c_str());
    source.Wipe();

    const std::string path = exchangePath, fresh = ReplacementPath(path);
    std::string strings = SectionStrings(exported);
    exported.Wipe();
    // The section into an empty new file, then the blob after it.
    bool ok = WriteFileText(fresh, std::string(), false) &&
              WritePrivateProfileSectionA(profile, strings.data(), fresh.c_str()) &&
              (!withBlob || WriteFileText(fresh, BlobMarker(marker.c_str()) + blob + "}", true));
    ok = PutInPlace(fresh, path, ok);
    WipeSecret(strings.data(), static_cast<DWORD>(strings.size()));
    WipeSecret(blob.data(), static_cast<DWORD>(blob.size()));
    return ok ? TRUE : FALSE;
}

int CNativeWiFiProfIni::ImportProfile(LPCSTR baseName, LPCSTR exchangePath) {
    if (!exchangePath) return -15;
    std::vector<std::string> sections;
    ListSections(exchangePath, sections);
    if (sections.empty()) return -15;
    if (sections.size() > 1) return -14;
    const std::string &name = sections[0];
    if (!IsSafeProfileSectionName(name.c_str())) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::ImportProfile: refused profile name %s\n", name.c_str());
        return -15;
    }
    if (ProfileExists(baseName, name.c_str())) return -16;
    ProfileSectionEntries source = ReadSection(exchangePath, name.c_str());
    ProfileSectionEntries imported;
    CarriedEntries(source, name.c_str(), imported, true);
    std::string blob;
    bool withBlob = ReadBlobText(source, name.c_str(), exchangePath, (name + "_ConfigBlob").c_str(), blob) &&
                    !blob.empty();
    source.Wipe();
    if (withBlob && !IsHexText(blob.c_str())) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::ImportProfile: the EAP blob of %s is not hexadecimal, left out\n",
                   name.c_str());
        withBlob = false;
    }
    // Without a blob the profile blob file stays as it was.
    BOOL ok = StoreProfile(baseName, name.c_str(), name.c_str(), imported, withBlob ? &blob : nullptr, true);
    imported.Wipe();
    WipeSecret(blob.data(), static_cast<DWORD>(blob.size()));
    if (!ok) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::ImportProfile: profile %s could not be stored\n", name.c_str());
        return kImportFailed;
    }
    return 1;
}

LONG ParseProfileNumber(LPCSTR text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    DWORD value = 0;  // wraps as the 32-bit atol of the platform does
    while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<DWORD>(*text++ - '0');
    return static_cast<LONG>(negative ? 0u - value : value);
}
