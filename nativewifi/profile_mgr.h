// The profile manager: the Native Wi-Fi manager's member that drives the
// library's own profile store for the selected adapter.
//
// Every operation that touches files takes the adapter's name and uses it
// without its first four characters as the base name of the store's files.
// The manager keeps the current profile and two settings ("CurProfile",
// "WSC") in section "Config" of the station file, lists, deletes, exports
// and imports single profiles, and stores and reloads the WSC settings (up
// to eight credentials) in the WSC file. Loading and saving one record are
// profile_io.h's; everything below the key level is the store's.
//
// Outside input (the exchange file, the WSC file, the caller's records) is
// bounded before it reaches a fixed field: counts, key and SSID lengths are
// clamped to their fields, and a profile name that the store could not keep
// as a section is refused.
#pragma once
#include <windows.h>
#include <ntddndis.h>

#include <cstddef>
#include <memory>
#include <string>

#include "nativewifi/profile_data.h"
#include "nativewifi/profile_ini.h"

class CNativeWiFiMgr;

constexpr DWORD kWscKeySize = 64;
constexpr LONG kMaxWscCredentials = 8;
constexpr DWORD kWscPinSize = 8;

// One network's settings as Wi-Fi Protected Setup delivers them; the type
// codes are the Wi-Fi Simple Configuration Authentication and Encryption
// Type values.
struct WscCredential {
    NDIS_802_11_SSID SSID;
    DWORD AuthType;        // 1 open, 2 WPA-PSK, 4 shared, 8 WPA, 16 WPA2, 32 WPA2-PSK, 34 WPA/WPA2-PSK
    DWORD EncryType;       // 1 none, 2 WEP, 4 TKIP, 8 AES, 12 TKIP and AES
    DWORD KeyIndex;        // WEP key 0..3 in the low 31 bits
    DWORD KeyLength;       // valid bytes of Key, at most 64
    BYTE Key[kWscKeySize]; // the network key as text, not terminated
    BYTE MacAddress[6];
    BYTE Padding[2];
};
static_assert(sizeof(WscCredential) == 124);
static_assert(offsetof(WscCredential, AuthType) == 36);
static_assert(offsetof(WscCredential, EncryType) == 40);
static_assert(offsetof(WscCredential, KeyIndex) == 44);
static_assert(offsetof(WscCredential, KeyLength) == 48);
static_assert(offsetof(WscCredential, Key) == 52);
static_assert(offsetof(WscCredential, MacAddress) == 116);

// The header of the WSC data; bytes not named are left alone.
struct WscDataHeader {
    BYTE Reserved0[4];
    CHAR PinCode[kWscPinSize];  // eight ASCII digits, no terminator
    BYTE Reserved1[42];
    BYTE Channel;
    BYTE ConfigMode;
};
static_assert(sizeof(WscDataHeader) == 56);
static_assert(offsetof(WscDataHeader, PinCode) == 4);
static_assert(offsetof(WscDataHeader, Channel) == 54);
static_assert(offsetof(WscDataHeader, ConfigMode) == 55);

// The 996 bytes from the count on, as the driver takes them too.
struct WscDataBody {
    LONG NumberofProfile;  // valid credentials, at most 8
    WscCredential Credentials[kMaxWscCredentials];
};
static_assert(sizeof(WscDataBody) == 996);

struct WscData {
    WscDataHeader Header;
    WscDataBody Body;
};
static_assert(sizeof(WscData) == 1052);
static_assert(offsetof(WscData, Body) == 56);
static_assert(offsetof(WscData, Body.Credentials) == 60);

class CNativeWiFiProfMgr {
public:
    // The store is created with the model index and the flag; the owner is
    // borrowed and not used.
    CNativeWiFiProfMgr(LONG modelIndex, LONG encryptedPassword, CNativeWiFiMgr *owner);
    ~CNativeWiFiProfMgr();
    CNativeWiFiProfMgr(const CNativeWiFiProfMgr &) = delete;
    CNativeWiFiProfMgr &operator=(const CNativeWiFiProfMgr &) = delete;

    // ---- one record (profile_io.h). ReadProfileData: 1, or 0 with the
    // record untouched when the name cannot be a profile's section.
    int ReadProfileData(ProfileData *profile, std::string sectionName, LONG reserved, LPCSTR adapterName);
    // TRUE when the section was written.
    BOOL SaveProfile(std::string oldName, const ProfileData *profile, LONG reserved, LPCSTR adapterName);
    // 1 with nameOut set; 0 with nameOut untouched when no name is recorded.
    int GetCurProfile(std::string &nameOut, LONG reserved, LPCSTR adapterName);

    // ---- the profile file
    // 1 when the profile file has a section of exactly this name.
    int ProfileExists(LPCSTR profile, LONG reserved, LPCSTR adapterName);
    // The store's result: 1, or 0 when the profile file cannot be rewritten.
    int DeleteProfile(LPCSTR profile, LONG reserved, LPCSTR adapterName);
    // Records the name as "CurProfile" and copies the profile into "Config";
    // a name the profile file lacks is recorded all the same. A name that
    // cannot be a section is refused and nothing is written.
    void SetCurrentProfile(LPCSTR profile, LONG reserved, LPCSTR adapterName);
    // The exchange file is replaced by the one profile. FALSE, with the file
    // left as it was, when the profile does not exist or a write fails.
    BOOL ExportProfile(LPCSTR profile, LPCSTR exchangePath, LONG reserved, LPCSTR adapterName);
    // 1; -15 no section, -14 several, -16 a stored profile has that name in
    // any letter case; kImportFailed when the adapter gives no store or a write fails.
    int ImportProfile(LPCSTR exchangePath, LONG reserved, LPCSTR adapterName);
    // *count = the number of profiles that can be listed. With records, *count
    // holds on entry the room of the array; at most that many records are
    // filled, in the profile file's order. Always 1 (0 for a null count).
    int EnumerateProfiles(ProfileData *records, LONG *count, LONG reserved, LPCSTR adapterName);

    // ---- section "Config" of the station file
    // *out = 0, then "WSC" when it is set.
    void GetConfigWsc(LONG *out, LONG reserved, LPCSTR adapterName);
    void SetConfigWsc(LONG value, LONG reserved, LPCSTR adapterName);
    // *out = "Channel" when it is set; otherwise *out keeps its value.
    void GetConfigChannel(LONG *out, LONG reserved, LPCSTR adapterName);

    // ---- the WSC file
    // All eight credential sections are written whatever the count says.
    void SaveWscData(WscData data, LONG reserved, LPCSTR adapterName, LONG channel);
    // Both zero-filled, then read back: 0 when the file has no "ConfigMode",
    // else 1.
    int ReadWscData(WscDataHeader *header, WscDataBody *body, LONG reserved, LPCSTR adapterName);
    // The record from one credential; the CipherMode that it set.
    LONG ProfileFromWscCredential(ProfileData *profile, WscCredential credential, LONG powerSaveMode);

private:
    [[maybe_unused]] LONG m_nEncryptedPassword;
    [[maybe_unused]] LONG m_nModelIndex;
    [[maybe_unused]] CNativeWiFiMgr *m_pOwner;
    std::unique_ptr<CNativeWiFiProfIni> m_pStore;
};
