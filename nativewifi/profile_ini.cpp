#include "nativewifi/profile_ini.h"

#include <sddl.h>
#include <shlobj.h>

#include <cstring>

#include "nativewifi/profile_data.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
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

// The whole text, replacing the file, or at its end when appending.
bool WriteWholeFile(const std::string &path, const std::string &text, bool append) {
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

std::string BlobMarker(LPCSTR section) { return std::string("<") + section + ">"; }

std::string TrimBlanks(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A value as the ini functions give it back: blanks at its ends cut, then
// one pair of surrounding double quotes removed.
std::string AsReadBack(const std::string &stored) {
    std::string v = TrimBlanks(stored);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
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

BOOL CNativeWiFiProfIni::WriteValue(const std::string &path, LPCSTR section, LPCSTR key, LPCSTR value,
                                    LPCSTR baseName, int kind) {
    if (!section || !key || !value) return FALSE;
    if (!IsSafeProfileSectionName(section)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: refused section name %s\n", section);
        return FALSE;
    }
    if (std::strcmp(key, kBlobKey) == 0) {
        // A profile's blob is never stored twice.
        if (kind == kProfileBlobFile) RemoveBlob(baseName, section);
        return WriteBlob(path, section, value, kind == kProfileBlobFile);
    }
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
    entries.Set(key, value);
    return TRUE;
}

ProfileSectionEntries CNativeWiFiProfIni::ReadSection(const std::string &path, LPCSTR section) const {
    ProfileSectionEntries entries;
    if (!section || !IsSafeProfileSectionName(section)) return entries;
    // A buffer too small gives size - 2: read again into a larger one.
    std::vector<CHAR> buffer(65536);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 24)) break;
        buffer.assign(buffer.size() * 2, '\0');
    }
    for (LPCSTR p = buffer.data(); p < buffer.data() + n && *p; p += std::strlen(p) + 1) {
        LPCSTR eq = std::strchr(p, '=');
        if (!eq) continue;
        std::string key = TrimBlanks(std::string(p, eq));
        // The first entry of a key is the one a key read finds.
        if (!entries.Find(key.c_str())) entries.Set(key, AsReadBack(eq + 1));
    }
    // Only the text the call wrote holds credentials.
    WipeSecret(buffer.data(), std::min<DWORD>(n + 2, static_cast<DWORD>(buffer.size())));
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
    std::string strings;
    for (auto &[k, v] : entries.Items()) {
        strings += k + "=" + v;
        strings += '\0';
    }
    strings += '\0';
    BOOL ok = WritePrivateProfileSectionA(section, strings.data(), path.c_str());
    WipeSecret(strings.data(), static_cast<DWORD>(strings.size()));
    return ok;
}

BOOL CNativeWiFiProfIni::WriteProfileValue(LPCSTR baseName, int kind, LPCSTR section, LPCSTR key, LPCSTR value) {
    return WriteValue(BuildFileName(baseName, kind), section, key, value, baseName, kind);
}

// The block's text must stay inside "<marker>" and "}", which only
// hexadecimal digits guarantee.
BOOL CNativeWiFiProfIni::WriteBlob(const std::string &path, LPCSTR marker, LPCSTR value, bool append) {
    if (!IsHexText(value)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: refused an EAP blob that is not hexadecimal for %s\n",
                   marker);
        return FALSE;
    }
    if (!WriteWholeFile(path, BlobMarker(marker) + value + "}", append)) {
        DebugPrint("[Korvane] CNativeWiFiProfIni::WriteValue: cannot write the EAP blob of %s\n", marker);
        return FALSE;
    }
    return TRUE;
}

int CNativeWiFiProfIni::RemoveBlob(LPCSTR baseName, LPCSTR marker) {
    std::string path = BuildFileName(baseName, kProfileBlobFile);
    std::string text;
    if (!marker || !ReadWholeFile(path, text)) return 0;
    size_t at = text.find(BlobMarker(marker));
    // Without the block the file stays as it is: nothing to rewrite.
    if (at == std::string::npos) return 1;
    // A block that lost its "}" runs to the end of the file.
    size_t close = text.find('}', at);
    text.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
    return WriteWholeFile(path, text, false) ? 1 : 0;
}

void CNativeWiFiProfIni::ListSections(const std::string &path, std::vector<std::string> &sections) const {
    sections.clear();
    // Room for far more names than the 1,000 bytes that cut a long list.
    std::vector<CHAR> names(32768, '\0');
    GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), path.c_str());
    for (LPCSTR p = names.data(); *p; p += std::strlen(p) + 1) sections.emplace_back(p);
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
int CNativeWiFiProfIni::DeleteProfile(LPCSTR baseName, LPCSTR profile) {
    if (!profile) return 0;
    std::string path = BuildFileName(baseName, kProfileFile);
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    if (IsSafeProfileSectionName(profile)) {
        for (int pass = 0; pass < 16 && HasSection(path, profile); ++pass)
            if (!WritePrivateProfileStringA(profile, nullptr, nullptr, path.c_str())) return 0;
    }
    RemoveBlob(baseName, profile);
    return 1;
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
        CHAR value[kProfileValueSize] = {};
        ReadValue(source, profile, key, value, sizeof(value));
        SetValue(config, "Config", key, value);
        WipeSecret(value, sizeof(value));
    }
    WriteSection(BuildFileName(baseName, kStationFile), "Config", config);
    config.Wipe();
    source.Wipe();
}

// The exchange file's blob block goes where its key falls among the keys, as
// key-by-key writes around an appended block leave it; the store's own blob
// file is not touched.
void CNativeWiFiProfIni::ExportProfile(LPCSTR baseName, LPCSTR profile, LPCSTR exchangePath) {
    if (!profile || !exchangePath || !IsSafeProfileSectionName(profile)) return;
    ProfileSectionEntries source = ReadSection(BuildFileName(baseName, kProfileFile), profile);
    ProfileSectionEntries exported;
    for (LPCSTR key : kProfileKeys) {
        if (std::strcmp(key, "ActiveTime") == 0) continue;
        if (std::strcmp(key, kBlobKey) == 0) {
            std::string text;
            const std::string marker = std::string(profile) + "_ConfigBlob";
            if (ReadBlobText(source, profile, BuildFileName(baseName, kProfileBlobFile), profile, text) &&
                IsSafeProfileSectionName(marker.c_str())) {
                WriteSection(exchangePath, profile, exported);
                exported.Wipe();
                WriteBlob(exchangePath, marker.c_str(), text.c_str(), true);
            }
            continue;
        }
        CHAR value[kProfileValueSize] = {};
        ReadValue(source, profile, key, value, sizeof(value));
        SetValue(exported, profile, key, value);
        WipeSecret(value, sizeof(value));
    }
    WriteSection(exchangePath, profile, exported);
    exported.Wipe();
    source.Wipe();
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
    for (LPCSTR key : kProfileKeys) {
        if (std::strcmp(key, kBlobKey) == 0) {
            std::string text;
            if (ReadBlobText(source, name.c_str(), exchangePath, (name + "_ConfigBlob").c_str(), text))
                WriteProfileValue(baseName, kProfileBlobFile, name.c_str(), kBlobKey, text.c_str());
            continue;
        }
        CHAR value[kProfileValueSize] = {};
        ReadValue(source, name.c_str(), key, value, sizeof(value));
        SetValue(imported, name.c_str(), key, value);
        WipeSecret(value, sizeof(value));
    }
    WriteSection(BuildFileName(baseName, kProfileFile), name.c_str(), imported);
    imported.Wipe();
    source.Wipe();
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
