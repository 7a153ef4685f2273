// One wireless network profile as the library holds it. The record is
// filled by value and handed around by pointer; it never reaches a file as a
// block, only key by key (profile_io.h), so its layout is ours, but the
// profile builders and the connection code address it by these offsets.
//
// Texts are 8-bit, zero-terminated, in the ANSI code page; byte fields hold
// raw bytes whose count sits in a companion field. A field named after a
// profile key carries that key.
#pragma once
#include <windows.h>

#include <cstddef>

constexpr DWORD kProfileSsidSize = 32;
constexpr DWORD kProfileWepKeySize = 64;        // text: 63 characters at most
constexpr DWORD kProfileCredentialSize = 128;   // ID, Password, ServerName, DomainName
constexpr DWORD kProfilePathSize = 256;         // PACFilePath, UserCertPath, ASCertPath
constexpr DWORD kProfilePskSize = 64;           // passphrase or 64 hex digits, no terminator
constexpr DWORD kProfileCertSize = 152;
constexpr DWORD kProfileEapBlobSize = 3000;
constexpr DWORD kProfileNameSize = 136;         // text: 135 characters at most

struct ProfileData {
    LONG UseBSSID;                  // 1: connect to BSSID only
    ULONG SSIDLength;               // 0..32; with SSID laid out as DOT11_SSID
    BYTE SSID[kProfileSsidSize];    // not terminated when 32 bytes long
    BYTE BSSID[8];                  // MAC in the first 6 bytes, last 2 zero
    LONG NetworkType;               // 0 ad hoc (IBSS), 1 infrastructure (ESS)
    LONG PreambleType;
    LONG RtsThresh;                 // bytes; meaningful when UseRts
    LONG FragThresh;                // bytes; meaningful when UseFrag
    LONG AuthMode;
    LONG CipherMode;
    LONG TXPower;
    CHAR WEPKey1[kProfileWepKeySize];  // type 0: hex digits; else the key bytes
    LONG WEPKey1Type;
    CHAR WEPKey2[kProfileWepKeySize];
    LONG WEPKey2Type;
    CHAR WEPKey3[kProfileWepKeySize];
    LONG WEPKey3Type;
    CHAR WEPKey4[kProfileWepKeySize];
    LONG WEPKey4Type;
    LONG WEPKeyUse;                 // transmit key 1..4; other values: none
    LONG ProfilePSMode;             // power save: 0 off, 1 on
    LONG ACPowerCam;
    LONG Channel;                   // centre frequency in kHz, not the number
    LONG WscMarker;
    LONG UseDiagnostic;
    LONG KeepHtPhyMode;
    BYTE reserved1[72];
    LONG CCX2Control;
    BYTE reserved2[4];
    LONG Use8021X;
    LONG AuthenProtocol;            // EAP method: 0 PEAP, 1 TLS, 3 FAST, 5 LEAP
    LONG TunnelProtocol;            // PEAP inner: 26 MSCHAPv2, 13 TLS, 6 GTC
    LONG ProvisioningTunnel;
    LONG SessionResumption;
    LONG UseClientCert;
    LONG UseSmartCard;
    LONG UseServerCert;
    LONG UsePAC;
    LONG ProvisionMode;
    CHAR PACFilePath[kProfilePathSize];
    LONG IntermediateCert;
    LONG NameRule;
    CHAR ID[kProfileCredentialSize];
    CHAR Password[kProfileCredentialSize];
    CHAR ServerName[kProfileCredentialSize];
    CHAR DomainName[kProfileCredentialSize];
    BYTE WPAPSK[kProfilePskSize];   // not terminated; WPAPSKLength counts it
    LONG IDMode;
    ULONG WPAPSKLength;             // 0..64; 64 means hexadecimal key
    LONG WAPIPSK_KEYTYPE;
    LONG PasswordMode;
    ULONG ServerCertLen;
    BYTE ServerCertData[kProfileCertSize];
    ULONG ClientCertLen;
    BYTE ClientCertData[kProfileCertSize];
    BYTE EapConfigBlob[kProfileEapBlobSize];
    ULONG EapConfigBlobLen;         // 0..3000
    LONG SSOInfoInProf;             // bit 0 on, bit 1 machine/user, bit 2 after logon
    CHAR UserCertPath[kProfilePathSize];
    CHAR ASCertPath[kProfilePathSize];
    BYTE reserved3[128];
    LONG WscProfile;                // 1: made from a WSC credential
    LONG UseFrag;
    LONG UseRts;
    CHAR ProfileName[kProfileNameSize];  // the profile file's section name
};

static_assert(sizeof(ProfileData) == 5460);
static_assert(offsetof(ProfileData, SSIDLength) == 4);
static_assert(offsetof(ProfileData, SSID) == 8);
static_assert(offsetof(ProfileData, BSSID) == 40);
static_assert(offsetof(ProfileData, NetworkType) == 48);
static_assert(offsetof(ProfileData, PreambleType) == 52);
static_assert(offsetof(ProfileData, RtsThresh) == 56);
static_assert(offsetof(ProfileData, FragThresh) == 60);
static_assert(offsetof(ProfileData, AuthMode) == 64);
static_assert(offsetof(ProfileData, CipherMode) == 68);
static_assert(offsetof(ProfileData, TXPower) == 72);
static_assert(offsetof(ProfileData, WEPKey1) == 76);
static_assert(offsetof(ProfileData, WEPKey1Type) == 140);
static_assert(offsetof(ProfileData, WEPKey2) == 144);
static_assert(offsetof(ProfileData, WEPKey2Type) == 208);
static_assert(offsetof(ProfileData, WEPKey3) == 212);
static_assert(offsetof(ProfileData, WEPKey3Type) == 276);
static_assert(offsetof(ProfileData, WEPKey4) == 280);
static_assert(offsetof(ProfileData, WEPKey4Type) == 344);
static_assert(offsetof(ProfileData, WEPKeyUse) == 348);
static_assert(offsetof(ProfileData, ProfilePSMode) == 352);
static_assert(offsetof(ProfileData, ACPowerCam) == 356);
static_assert(offsetof(ProfileData, Channel) == 360);
static_assert(offsetof(ProfileData, WscMarker) == 364);
static_assert(offsetof(ProfileData, UseDiagnostic) == 368);
static_assert(offsetof(ProfileData, KeepHtPhyMode) == 372);
static_assert(offsetof(ProfileData, reserved1) == 376);
static_assert(offsetof(ProfileData, CCX2Control) == 448);
static_assert(offsetof(ProfileData, Use8021X) == 456);
static_assert(offsetof(ProfileData, AuthenProtocol) == 460);
static_assert(offsetof(ProfileData, TunnelProtocol) == 464);
static_assert(offsetof(ProfileData, ProvisioningTunnel) == 468);
static_assert(offsetof(ProfileData, SessionResumption) == 472);
static_assert(offsetof(ProfileData, UseClientCert) == 476);
static_assert(offsetof(ProfileData, UseSmartCard) == 480);
static_assert(offsetof(ProfileData, UseServerCert) == 484);
static_assert(offsetof(ProfileData, UsePAC) == 488);
static_assert(offsetof(ProfileData, ProvisionMode) == 492);
static_assert(offsetof(ProfileData, PACFilePath) == 496);
static_assert(offsetof(ProfileData, IntermediateCert) == 752);
static_assert(offsetof(ProfileData, NameRule) == 756);
static_assert(offsetof(ProfileData, ID) == 760);
static_assert(offsetof(ProfileData, Password) == 888);
static_assert(offsetof(ProfileData, ServerName) == 1016);
static_assert(offsetof(ProfileData, DomainName) == 1144);
static_assert(offsetof(ProfileData, WPAPSK) == 1272);
static_assert(offsetof(ProfileData, IDMode) == 1336);
static_assert(offsetof(ProfileData, WPAPSKLength) == 1340);
static_assert(offsetof(ProfileData, WAPIPSK_KEYTYPE) == 1344);
static_assert(offsetof(ProfileData, PasswordMode) == 1348);
static_assert(offsetof(ProfileData, ServerCertLen) == 1352);
static_assert(offsetof(ProfileData, ServerCertData) == 1356);
static_assert(offsetof(ProfileData, ClientCertLen) == 1508);
static_assert(offsetof(ProfileData, ClientCertData) == 1512);
static_assert(offsetof(ProfileData, EapConfigBlob) == 1664);
static_assert(offsetof(ProfileData, EapConfigBlobLen) == 4664);
static_assert(offsetof(ProfileData, SSOInfoInProf) == 4668);
static_assert(offsetof(ProfileData, UserCertPath) == 4672);
static_assert(offsetof(ProfileData, ASCertPath) == 4928);
static_assert(offsetof(ProfileData, reserved3) == 5184);
static_assert(offsetof(ProfileData, WscProfile) == 5312);
static_assert(offsetof(ProfileData, UseFrag) == 5316);
static_assert(offsetof(ProfileData, UseRts) == 5320);
static_assert(offsetof(ProfileData, ProfileName) == 5324);

// The profile keys, in the store's order: the store resets, copies, exports
// and imports whole sections by walking this list. "CCX2Control" and
// "IDMode" are not in it (kProfileExtraKeys).
constexpr int kProfileKeyCount = 64;
inline constexpr LPCSTR kProfileKeys[kProfileKeyCount] = {
    "ACPowerCam",         "AuthenProtocol",   "AuthMode",         "Channel",
    "ClientCertData",     "ClientCertLen",    "CipherMode",       "FragThresh",
    "ID",                 "IntermediateCert", "LeapEnabled",      "LeapEncryType",
    "LeapPassword",       "LeapUserName",     "LeapDomainName",   "NameRule",
    "NetworkType",        "Password",         "PasswordMode",     "PreambleType",
    "ProvisioningTunnel", "ProvisionMode",    "PSMode",           "ProfilePSMode",
    "RtsThresh",          "ServerCertData",   "ServerCertLen",    "ServerName",
    "SessionResumption",  "SSID",             "TunnelID",         "TunnelPassword",
    "TunnelProtocol",     "DomainName",       "TXPower",          "Use8021X",
    "UseClientCert",      "UseFrag",          "UsePAC",           "UseRts",
    "UseServerCert",      "WEPKey1",          "WEPKey1Type",      "WEPKey2",
    "WEPKey2Type",        "WEPKey3",          "WEPKey3Type",      "WEPKey4",
    "WEPKey4Type",        "WEPKeyUse",        "WPAPSK",           "ActiveTime",
    "PACFilePath",        "SSID_inHex",       "UseSmartCard",     "UserCertPath",
    "ASCertPath",         "WAPIPSK_KEYTYPE",  "EapConfigBlob",    "EapConfigBlobLen",
    "SSOInfoInProf",      "UseDiagnostic",    "DiagnosticSSID",   "TransmitSetting",
};

// The two keys that loading and saving carry besides the list; export and
// import carry them too, after the list's keys. The other section-wide
// operations (reset, copy into "Config") leave them alone.
constexpr int kProfileExtraKeyCount = 2;
inline constexpr LPCSTR kProfileExtraKeys[kProfileExtraKeyCount] = {"CCX2Control", "IDMode"};

// The credential keys whose values the store keeps scrambled on disk; the
// record always holds them plain.
constexpr int kScrambledProfileKeyCount = 11;
inline constexpr LPCSTR kScrambledProfileKeys[kScrambledProfileKeyCount] = {
    "ID",       "LeapPassword", "LeapUserName", "Password", "TunnelID", "TunnelPassword",
    "WEPKey1",  "WEPKey2",      "WEPKey3",      "WEPKey4",  "WPAPSK",
};
