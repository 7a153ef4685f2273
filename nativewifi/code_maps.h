// Native Wi-Fi codes and the NDIS-style codes of the library's records.
//
// The WLAN service reports a network's security as DOT11_AUTH_ALGORITHM and
// DOT11_CIPHER_ALGORITHM values and its kind as DOT11_BSS_TYPE; the status
// and profile records hold NDIS 802.11 authentication modes, encryption
// states and network modes. Each pair of maps reads one table of
// (NDIS code, Native Wi-Fi code) rows, once in each direction, so the two
// directions cannot drift apart; a code without a row gives the map's
// fixed answer. The maps never fail.
//
// The adapter's driver reports the modes that have no published algorithm
// with codes of the IHV range (0x80000000 upwards), listed below. This is
// not the numbering of the access point's own driver codes (softap/
// security_keys.h): there 0x80000001 is WPA-PSK with WPA2-PSK, here it is
// CCKM.
#pragma once
#include <windows.h>
#include <windot11.h>

namespace dot11_codes {

// NDIS-side values beyond NDIS_802_11_AUTHENTICATION_MODE.
constexpr DWORD kAuthModeWapiPsk = 10;
constexpr DWORD kAuthModeWapiCertificate = 11;
constexpr DWORD kAuthModeCckm = 13;
// NDIS-side values beyond NDIS_802_11_ENCRYPTION_STATUS: the CCX ciphers.
constexpr DWORD kEncryptionCcxUnnamed = 9;
constexpr DWORD kEncryptionCcxTkip = 10;
constexpr DWORD kEncryptionCcxAes = 11;
// Network modes.
constexpr DWORD kNetworkModeAdHoc = 0;
constexpr DWORD kNetworkModeInfrastructure = 1;

// The adapter driver's IHV authentication algorithms.
constexpr DWORD kDot11AuthIhvCckm = 0x80000001;
constexpr DWORD kDot11AuthIhvAutoSwitch = 0x80000004;
constexpr DWORD kDot11AuthIhvWapiPsk = 0x80000102;
constexpr DWORD kDot11AuthIhvWapiCertificate = 0x80000103;
// The adapter driver's IHV cipher algorithms.
constexpr DWORD kDot11CipherIhvCcxAes = 0x80000001;
constexpr DWORD kDot11CipherIhvCcxTkip = 0x80000002;
constexpr DWORD kDot11CipherIhvCcxUnnamed = 0x80000003;

// Without a row: authentication mode 0 (open), algorithm 1 (802.11 open).
DWORD Dot11AuthToAuthMode(DWORD dot11Auth);
DWORD AuthModeToDot11Auth(DWORD authMode);
// Without a row: encryption 1 (disabled), cipher 0 (none). WEP-40 and
// WEP-104 have no row: only the generic WEP cipher means WEP enabled.
DWORD Dot11CipherToEncryption(DWORD dot11Cipher);
DWORD EncryptionToDot11Cipher(DWORD encryption);
// Without a row: infrastructure either way.
DWORD Dot11BssTypeToNetworkMode(DWORD dot11BssType);
DWORD NetworkModeToDot11BssType(DWORD networkMode);

}  // namespace dot11_codes
