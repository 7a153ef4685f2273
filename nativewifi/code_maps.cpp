#include "nativewifi/code_maps.h"

#include <ntddndis.h>

namespace dot11_codes {
namespace {

struct CodeRow {
    DWORD ndis;
    DWORD dot11;
};

constexpr CodeRow kAuthRows[] = {
    {Ndis802_11AuthModeOpen, DOT11_AUTH_ALGO_80211_OPEN},
    {Ndis802_11AuthModeShared, DOT11_AUTH_ALGO_80211_SHARED_KEY},
    {Ndis802_11AuthModeAutoSwitch, kDot11AuthIhvAutoSwitch},
    {Ndis802_11AuthModeWPA, DOT11_AUTH_ALGO_WPA},
    {Ndis802_11AuthModeWPAPSK, DOT11_AUTH_ALGO_WPA_PSK},
    {Ndis802_11AuthModeWPANone, DOT11_AUTH_ALGO_WPA_NONE},
    {Ndis802_11AuthModeWPA2, DOT11_AUTH_ALGO_RSNA},
    {Ndis802_11AuthModeWPA2PSK, DOT11_AUTH_ALGO_RSNA_PSK},
    {kAuthModeWapiPsk, kDot11AuthIhvWapiPsk},
    {kAuthModeWapiCertificate, kDot11AuthIhvWapiCertificate},
    {kAuthModeCckm, kDot11AuthIhvCckm},
};

constexpr CodeRow kCipherRows[] = {
    {Ndis802_11WEPEnabled, DOT11_CIPHER_ALGO_WEP},
    {Ndis802_11EncryptionDisabled, DOT11_CIPHER_ALGO_NONE},
    {Ndis802_11Encryption2Enabled, DOT11_CIPHER_ALGO_TKIP},
    {Ndis802_11Encryption3Enabled, DOT11_CIPHER_ALGO_CCMP},
    {kEncryptionCcxUnnamed, kDot11CipherIhvCcxUnnamed},
    {kEncryptionCcxTkip, kDot11CipherIhvCcxTkip},
    {kEncryptionCcxAes, kDot11CipherIhvCcxAes},
};

constexpr CodeRow kBssTypeRows[] = {
    {kNetworkModeAdHoc, dot11_BSS_type_independent},
    {kNetworkModeInfrastructure, dot11_BSS_type_infrastructure},
};

template <size_t N> constexpr DWORD ToNdis(const CodeRow (&rows)[N], DWORD dot11, DWORD other) {
    for (const CodeRow &row : rows)
        if (row.dot11 == dot11) return row.ndis;
    return other;
}

template <size_t N> constexpr DWORD ToDot11(const CodeRow (&rows)[N], DWORD ndis, DWORD other) {
    for (const CodeRow &row : rows)
        if (row.ndis == ndis) return row.dot11;
    return other;
}

}  // namespace

DWORD Dot11AuthToAuthMode(DWORD dot11Auth) { return ToNdis(kAuthRows, dot11Auth, Ndis802_11AuthModeOpen); }
DWORD AuthModeToDot11Auth(DWORD authMode) { return ToDot11(kAuthRows, authMode, DOT11_AUTH_ALGO_80211_OPEN); }

DWORD Dot11CipherToEncryption(DWORD dot11Cipher) {
    return ToNdis(kCipherRows, dot11Cipher, Ndis802_11EncryptionDisabled);
}
DWORD EncryptionToDot11Cipher(DWORD encryption) {
    return ToDot11(kCipherRows, encryption, DOT11_CIPHER_ALGO_NONE);
}

DWORD Dot11BssTypeToNetworkMode(DWORD dot11BssType) {
    return ToNdis(kBssTypeRows, dot11BssType, kNetworkModeInfrastructure);
}
DWORD NetworkModeToDot11BssType(DWORD networkMode) {
    return ToDot11(kBssTypeRows, networkMode, dot11_BSS_type_infrastructure);
}

}  // namespace dot11_codes
