// Authentication and cipher codes, and the key records the driver takes.
//
// The configuration record always holds NDIS-style codes (ApAuthMode,
// ApEncryption). The registry ("AuthenType"/"Encryption" up to OS code 30,
// "AuthMode"/"CipherMode" above) and the driver use the same codes on
// 2000/XP but the Native Wi-Fi numbering on Vista and later, so every value
// crossing to the driver or the registry goes through one of the four maps,
// which look at the OS code on each call:
//
//     SoftAP::AuthModeToDriver(record)     SoftAP::AuthModeFromDriver(stored)
//     SoftAP::EncryptionToDriver(record)   SoftAP::EncryptionFromDriver(stored)
//
// They and SoftAP::BuildWepKey are static: they use no state of the object.
//
// Installing keys (the members are declared in softap/softap.h):
//
//     InstallPskKey(security, ssid, ssidLength, kSetAuthSecuKeyLog)
//         authentication codes 4, 7 and 9. Sends one 71-byte NDIS_802_11_KEY
//         with the pairwise master key: 64 hexadecimal digits of chPSKKey
//         when nPSKKeyLen is 64, else the passphrase mapping of the text of
//         chPSKKey up to its terminator (nPSKKeyLen is only checked against
//         it, and a mismatch logged) and the SSID. When the key cannot be
//         made (an empty passphrase or one over 63 characters, a 64-digit
//         key with a non-digit, an SSID over 32 bytes or without bytes for
//         its length) nothing is sent, one error line names the setting,
//         and the result is 0. Otherwise the request's result (1 / 0).
//     InstallWepKeys(security, kSetAuthSecuKeyLog)
//         encryption 0 or authentication 1 and 2: for keys 1 to 4 in order,
//         a key of 5 or 13 bytes is added (nKeyIndex + 1 is the transmit
//         key), any other key is removed. Always four requests.
//
// Each configuration flow passes its own KeyLogNames so that the lines carry
// its operation name; no line ever carries key material.
#pragma once
#include <windows.h>

#include "softap/ap_config.h"
#include "softap/softap.h"

// The log lines of one flow: "[Korvane] <operation>, Set Add WPAPSK Key ...",
// "[Korvane] <operation>, Set Add WEP Key%d ..." and
// "[Korvane] <operation>: <removeTag>Key%d Oid = ...".
struct KeyLogNames {
    LPCSTR operation;  // "SoftAP::SetAuthSecuKey()"
    LPCSTR removeTag;  // "REMOVE_KEY WEP "
};
inline constexpr KeyLogNames kSetAuthSecuKeyLog = {"SoftAP::SetAuthSecuKey()", "REMOVE_KEY WEP "};
inline constexpr KeyLogNames kSetConfigDataKeyLog = {"SoftAP::SetConfigData()", "SET_REMOVE_KEY WEP "};
inline constexpr KeyLogNames kWriteandSetConfigDataKeyLog = {"SoftAP::WriteandSetConfigData()", "SET_REMOVE_KEY "};

// NDIS_802_11_KEY as sent: 32 bytes of header, the key material and 7 zero
// bytes that Length counts.
constexpr DWORD kKeyRecordHeaderSize = 32;
constexpr DWORD kKeyRecordTailSize = 7;
constexpr DWORD kKeyRecordOverhead = kKeyRecordHeaderSize + kKeyRecordTailSize;  // Length - KeyLength
constexpr DWORD kPskKeyRecordLength = kKeyRecordOverhead + 32;                   // 71
// The WEP work buffer: room for the longest text key a 64-byte field holds.
constexpr DWORD kWepKeyFieldSize = 64;
constexpr DWORD kWepWorkBufferSize = kKeyRecordOverhead + kWepKeyFieldSize;  // 103
constexpr DWORD kRemoveKeyRecordLength = 16;
// KeyIndex bit of the key used for transmission (and of the pairwise key).
constexpr DWORD kTransmitKeyBit = 0x80000000;
constexpr LONG kWepKeyCount = 4;

// The WEP key sizes the driver installs (40 and 104 bits); any other is removed.
constexpr bool IsInstallableWepKeyLength(DWORD keyLength) { return keyLength == 5 || keyLength == 13; }

// Driver codes of the Vista numbering that have no DOT11_AUTH_ALGORITHM or
// DOT11_CIPHER_ALGORITHM value of their own (IHV range).
constexpr DWORD kVistaAuthAutoSwitch = 0x80000004;
constexpr DWORD kVistaAuthWpaWpa2 = 0x80000000;
constexpr DWORD kVistaAuthWpaWpa2Psk = 0x80000001;
constexpr DWORD kVistaCipherWep = 0x101;
constexpr DWORD kVistaCipherTkipAes = 0x80000000;

// Whether nPSKKeyLen gives the length of the text in chPSKKey; a mismatch
// is logged (a warning naming the setting) under the operation's name.
bool PassphraseLengthAgrees(const dataDlgAuthSecu &security, LPCSTR operation);
