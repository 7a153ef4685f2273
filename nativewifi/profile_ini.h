// The library's own profile store: ini-format files without extension in
// the folder "Quenta" under the machine's common application-data folder,
// one set per adapter and chip family.
//
//   profile file      one section per profile, the profile keys
//   station file      section "Config": the current profile's copy and name
//   blob files        "<marker>HEX}" blocks, outside the ini syntax
//
// Callers work key by key (ReadProfileValue/WriteProfileValue); the store
// adds the encodings: hexadecimal SSIDs with "SSID_inHex", scrambled
// credentials (also the WSC file's "Key" and "PinCode"), and the EAP blob
// kept in the blob file. The section-wide operations walk the profile key
// list of profile_data.h.
//
// Names that reach a path or a section header are checked first: a base name
// is one file-name component, and a section name can neither end its header
// nor open a new one, so outside text cannot add keys or sections or leave
// the folder. Credential values are always written scrambled.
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

// A number by the leading-number rule: optional white space and sign, then
// the digits up to the first other character; 0 when there are none.
LONG ParseProfileNumber(LPCSTR text);
// Bytes as hexadecimal text, two digits per byte.
std::string BytesToHexText(const BYTE *bytes, DWORD count, bool upperCase);
// A section name that the ini syntax and the blob markers keep intact: not
// empty, no control characters, none of "[]<>}".
bool IsSafeProfileSectionName(LPCSTR name);

class CNativeWiFiProfIni {
public:
    CNativeWiFiProfIni(LONG modelIndex, LONG encryptedPassword);
    ~CNativeWiFiProfIni();
    CNativeWiFiProfIni(const CNativeWiFiProfIni &) = delete;
    CNativeWiFiProfIni &operator=(const CNativeWiFiProfIni &) = delete;

    // The folder, with its final backslash; ".\" when it could not be set up.
    const std::string &Folder() const { return m_strFolder; }
    // The setting as given; credentials are scrambled whatever it says.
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
    // FALSE, with nothing written, for a name or value that the file could
    // not keep as given (line breaks, a blob that is not hexadecimal) and
    // when the file cannot be written.
    BOOL WriteValue(const std::string &path, LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR baseName, int kind);
    BOOL WriteProfileValue(LPCSTR baseName, int kind, LPCSTR section, LPCSTR key, LPCSTR value);

    // Removes the marker's block from the profile blob file: 1 when the file
    // was rewritten, 0 when it cannot be opened.
    int RemoveBlob(LPCSTR baseName, LPCSTR marker);
    void ListSections(const std::string &path, std::vector<std::string> &sections) const;
    void ListProfiles(LPCSTR baseName, std::vector<std::string> &profiles) const;
    // 1 when the profile file has a section of exactly this name.
    int ProfileExists(LPCSTR baseName, LPCSTR profile) const;
    // Every profile key but the two blob keys gets an empty value.
    void BlankProfile(LPCSTR baseName, LPCSTR profile);
    // The section and its blob go: 1, or 0 when the profile file cannot be
    // opened or rewritten.
    int DeleteProfile(LPCSTR baseName, LPCSTR profile);
    void CopyProfileToConfig(LPCSTR baseName, LPCSTR profile);
    void ExportProfile(LPCSTR baseName, LPCSTR profile, LPCSTR exchangePath);
    // 1; -15 the file holds no section, -14 several, -16 the name is taken.
    int ImportProfile(LPCSTR baseName, LPCSTR exchangePath);

private:
    void SetUpFolder();
    // Reads "EapConfigBlobLen" of the section and, when it is a usable
    // length, that blob's text from the blob file at blobPath under marker.
    bool ReadBlobText(const std::string &iniPath, LPCSTR section, const std::string &blobPath, LPCSTR marker,
                      std::string &text) const;
    BOOL WriteBlob(const std::string &path, LPCSTR marker, LPCSTR value, LPCSTR baseName, int kind);

    LONG m_nEncryptedPassword;
    LONG m_nModelIndex;
    std::string m_strFolder;
    CPasswordCrypt m_Crypt;
};
