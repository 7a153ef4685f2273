// The library's own profile store: ini-format files without extension in
// the folder "Quenta" under the machine's common application-data folder,
// one set per adapter and chip family.
//
//   profile file      one section per profile, the profile keys
//   station file      section "Config": the current profile's copy and name
//   blob files        "<marker>HEX}" blocks, outside the ini syntax
//
// Callers work key by key (ReadProfileValue/WriteProfileValue), or on a
// whole section at once (ReadSection, then ReadValue on its entries;
// SetValue into entries, then WriteSection): one call to the profile
// functions for the section instead of one per key, with the same values
// read and the same bytes written. The store adds the encodings: hexadecimal
// SSIDs with "SSID_inHex", credentials (also the WSC file's "Key" and
// "PinCode") scrambled when the EncryptedPassword setting is on, and the EAP
// blob kept in the blob file. The section-wide operations walk the profile
// key list of profile_data.h.
//
// Names that reach a path or a section header are checked first: a base name
// is one file-name component, and a section name can neither end its header
// nor open a new one, so outside text cannot add keys or sections or leave
// the folder. With the setting off a credential is stored plain, unless the
// ini syntax would not give it back as it is (a line break, blanks at its
// ends, surrounding quotes, or text that has the scrambled form): such a
// credential is stored scrambled, which every reader accepts. Any other value
// with blanks at its ends or quotes around it is stored inside one more pair
// of double quotes, which the ini functions remove on reading.
//
// Lists the profile functions copy out (section names, a section's entries)
// are read again into a larger buffer until they fit. A file the store writes
// whole (the blob files, the exchange file) is written beside its place (the
// name with "~new" added), flushed, and moved over the old one, so that a
// write that fails leaves the old file as it was; a save, delete, export or
// import whose write fails answers failure and takes back what it had done.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/password_crypt.h"

// The store's files by kind; any other kind has no suffix.
enum ProfileFileKind : int {
    kStationFile = 0,      // "_sta"
    kAccessPointFile = 1,  // "_ap"
    kProfileFile = 2,      // "_prof"
    kWscFile = 3,          // "_wsc"
    kStationBlobFile = 4,  // "_STAconfigBlob"
    kProfileBlobFile = 5,  // "_PROFconfigBlob"
};

// A value read through the private-profile functions fits this buffer.
constexpr DWORD kProfileValueSize = 256;
// A blob is moved through buffers of this size: 3999 bytes of hexadecimal.
constexpr DWORD kProfileBlobTextSize = 8000;
constexpr LONG kMaxStoredBlobLength = (kProfileBlobTextSize - 1) / 2;

// What ImportProfile answers besides 1, -14, -15 and -16: nothing was
// imported, as the adapter gives no usable store or a write failed.
constexpr int kImportFailed = 0;

// A number by the leading-number rule: optional white space and sign, then
// the digits up to the first other character; 0 when there are none.
LONG ParseProfileNumber(LPCSTR text);
// Bytes as hexadecimal text, two digits per byte.
std::string BytesToHexText(const BYTE *bytes, DWORD count, bool upperCase);
// A section name that the ini syntax and the blob markers keep intact: not
// empty, no control characters, none of "[]<>}".
bool IsSafeProfileSectionName(LPCSTR name);

// A section's entries in file order, key as spelled and value as stored.
// Setting a key that is there replaces its value where it stands and a new
// key goes to the end, as single-key writes do to a file.
class ProfileSectionEntries {
public:
    void Set(const std::string &key, const std::string &value);
    // The first entry of the key, without regard to case; null when absent.
    const std::string *Find(LPCSTR key) const;
    const std::vector<std::pair<std::string, std::string>> &Items() const { return m_Items; }
    void Wipe();

private:
    std::vector<std::pair<std::string, std::string>> m_Items;
};

class CNativeWiFiProfIni {
public:
    CNativeWiFiProfIni(LONG modelIndex, LONG encryptedPassword);
    ~CNativeWiFiProfIni();
    CNativeWiFiProfIni(const CNativeWiFiProfIni &) = delete;
    CNativeWiFiProfIni &operator=(const CNativeWiFiProfIni &) = delete;

    // The folder, with its final backslash; ".\" when it could not be set up.
    const std::string &Folder() const { return m_strFolder; }
    // The setting as given: non-zero scrambles the credentials written.
    LONG GetEncryptedPassword() const { return m_nEncryptedPassword; }

    // Folder + chip prefix + base name + kind suffix; "" (a path that every
    // file function refuses) when the base name is not one plain file-name
    // component.
    std::string BuildFileName(LPCSTR baseName, int kind) const;

    // The value, decoded and unscrambled, cut to size - 1 characters; an
    // absent key reads as "". For "EapConfigBlob" exactly size bytes of the
    // section's blob text, unterminated, or nothing at all.
    void ReadValue(const std::string &path, LPCSTR section, LPCSTR key, LPSTR destination, DWORD size) const;
    void ReadProfileValue(LPCSTR baseName, int kind, LPCSTR section, LPCSTR key, LPSTR destination,
                          DWORD size) const;
    // The profile blob file's text, for reading many blobs from one read;
    // false (and "") when it cannot be opened.
    bool ReadBlobFile(LPCSTR baseName, std::string &text) const;
    // ReadValue of "EapConfigBlob" on a blob file's text read before.
    void ReadBlob(const std::string &fileText, LPCSTR marker, LPSTR destination, DWORD size) const;
    // FALSE, with nothing written, for a name or value that the file could
    // not keep as given (line breaks, a blob that is not hexadecimal) and
    // when the file cannot be written.
    BOOL WriteValue(const std::string &path, LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR baseName, int kind);
    BOOL WriteProfileValue(LPCSTR baseName, int kind, LPCSTR section, LPCSTR key, LPCSTR value);

    // The section's entries in one read, values as GetPrivateProfileStringA
    // gives them; empty when the file or the section is missing.
    ProfileSectionEntries ReadSection(const std::string &path, LPCSTR section) const;
    // ReadValue from entries read before; "EapConfigBlob" reads nothing.
    void ReadValue(const ProfileSectionEntries &entries, LPCSTR section, LPCSTR key, LPSTR destination,
                   DWORD size) const;
    // WriteValue into entries, in the stored form; "EapConfigBlob" is not an
    // entry and is refused.
    BOOL SetValue(ProfileSectionEntries &entries, LPCSTR section, LPCSTR key, LPCSTR value) const;
    // Writes the entries into the section: in one call when the file lacks
    // the section (it goes to the end of the file), else key by key, so that
    // the rest of the section stays as it is.
    BOOL WriteSection(const std::string &path, LPCSTR section, const ProfileSectionEntries &entries);
    // Stores a whole profile: section oldName of the profile file is replaced
    // by the entries as section profile (the same name for a plain save) in
    // one rewrite, and the blob (hexadecimal text; null for none) replaces
    // the blocks of both names in the profile blob file. With keepOtherBlob
    // and no blob the blob file is left as it is. FALSE, with both files as
    // they were, when a write fails.
    BOOL StoreProfile(LPCSTR baseName, LPCSTR oldName, LPCSTR profile, const ProfileSectionEntries &entries,
                      const std::string *blob, bool keepOtherBlob = false);

    // Removes the marker's blocks from the profile blob file: 1 when the file
    // is without them, 0 when it cannot be opened or rewritten.
    int RemoveBlob(LPCSTR baseName, LPCSTR marker);
    void ListSections(const std::string &path, std::vector<std::string> &sections) const;
    // Whether the file has the section, without regard to case.
    bool HasSection(const std::string &path, LPCSTR section) const;
    void ListProfiles(LPCSTR baseName, std::vector<std::string> &profiles) const;
    // 1 when the profile file has a section of exactly this name.
    int ProfileExists(LPCSTR baseName, LPCSTR profile) const;
    // Every profile key but the two blob keys gets an empty value.
    void BlankProfile(LPCSTR baseName, LPCSTR profile);
    // The same into entries.
    void BlankEntries(ProfileSectionEntries &entries, LPCSTR profile) const;
    // The section and its blob go: 1, or 0, with both files as they were,
    // when the profile file cannot be opened or a file cannot be rewritten.
    int DeleteProfile(LPCSTR baseName, LPCSTR profile);
    void CopyProfileToConfig(LPCSTR baseName, LPCSTR profile);
    // The exchange file is replaced by one holding the profile's section and
    // its blob; FALSE, with the file as it was, when it cannot be written.
    BOOL ExportProfile(LPCSTR baseName, LPCSTR profile, LPCSTR exchangePath);
    // 1; -15 the file holds no section, -14 several, -16 the name is taken;
    // kImportFailed, with the store as it was, when a write fails.
    int ImportProfile(LPCSTR baseName, LPCSTR exchangePath);

private:
    void SetUpFolder();
    // "EapConfigBlobLen" of the section's entries and, when it is a usable
    // length, that blob's text from the blob file at blobPath under marker.
    bool ReadBlobText(const ProfileSectionEntries &entries, LPCSTR section, const std::string &blobPath,
                      LPCSTR marker, std::string &text) const;
    class BlobFileChange;
    // The file with the block in place of the marker's blocks, or the block
    // as the whole file.
    BOOL WriteBlob(const std::string &path, LPCSTR marker, LPCSTR value, bool replaceBlock);
    bool RemoveSection(const std::string &path, LPCSTR section);
    bool WriteWholeSection(const std::string &path, LPCSTR oldName, LPCSTR profile,
                           const ProfileSectionEntries &entries);
    // The key's value read from the section's entries in source, set into
    // carried in the store's encoding.
    void CarryKey(const ProfileSectionEntries &source, LPCSTR section, LPCSTR key,
                  ProfileSectionEntries &carried) const;
    void CarriedEntries(const ProfileSectionEntries &source, LPCSTR section, ProfileSectionEntries &carried,
                        bool withActiveTime) const;
    // The stored form of a non-empty credential.
    bool StoredCredential(LPCSTR key, LPCSTR value, std::string &stored) const;

    LONG m_nEncryptedPassword;
    LONG m_nModelIndex;
    std::string m_strFolder;
    CPasswordCrypt m_Crypt;
};
