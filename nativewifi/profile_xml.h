// The WLAN profile document of one profile record, for WlanSetProfile.
//
// CNativeWiFiConnect::Connect hands a record to BuildProfileXml and gets
// back the profile name and BSS type for WlanConnect, the profile document
// (WLAN profile v1 schema, with an OneX part carrying the EAP configuration
// when the record uses 802.1X) and the EAP user-credentials document for
// WlanSetProfileEapXmlUserData when the EAP method makes one. The builder
// never calls the WLAN API itself.
//
// The document is one line: the XML declaration, then WLANProfile. Every
// value enters it escaped or encoded; an element whose content comes out
// empty is left out, and so is a container all of whose children were.
//
// A record that cannot be carried (an SSID over 32 bytes, a pre-shared key
// over 64, a WEP key that does not fit its key record, EAP settings or a
// document over their buffers, a record text holding a character XML
// cannot carry) or whose document the WLAN service would refuse (an empty
// SSID, WEP without its transmit key, a pre-shared key profile without a
// key, 802.1X without an EAP configuration) is refused: the three texts
// come back empty, one line says why, and the result is FALSE. An SSID
// with bytes XML cannot carry (a zero, a control byte) is written in its
// hexadecimal form only, which then also names the profile.
#pragma once
#include <windows.h>

#include "nativewifi/eap_xml_cisco.h"
#include "nativewifi/eap_xml_windows.h"
#include "nativewifi/ihv_security_xml.h"
#include "nativewifi/profile_data.h"
#include "nativewifi/xml_text.h"

class CNativeWiFiMgr;
class CRegistryClient;

// Capacities of the caller's texts, in UTF-16 units with the terminator.
constexpr DWORD kWlanProfileNameUnits = 250;
constexpr DWORD kWlanProfileXmlUnits = 5000;
constexpr DWORD kWlanUserXmlUnits = 5000;
// Working texts of the builder.
constexpr DWORD kWlanEapPartUnits = 5000;
constexpr DWORD kWlanIhvPartUnits = 2000;
constexpr DWORD kWlanKeyMaterialUnits = 1000;
constexpr DWORD kWlanSsidWorkSize = 250;  // bytes, for the escaped SSID
constexpr DWORD kWlanPskWorkSize = 450;   // bytes, for the escaped pre-shared key
// The WEP key record: NDIS_802_11_KEY's header and tail around up to 40
// key bytes.
constexpr DWORD kWlanWepKeyBytes = 40;

// BSS types for WlanConnect (DOT11_BSS_TYPE).
constexpr LONG kDot11BssTypeInfrastructure = 1;
constexpr LONG kDot11BssTypeIndependent = 2;
constexpr LONG kDot11BssTypeAny = 3;

class CWlanProfileXml {
public:
    // Neither pointer is owned.
    CWlanProfileXml(CNativeWiFiMgr *owner, CRegistryClient *registryClient);
    CWlanProfileXml(const CWlanProfileXml &) = delete;
    CWlanProfileXml &operator=(const CWlanProfileXml &) = delete;

    // profileName: kWlanProfileNameUnits units; profileXml and userXml:
    // kWlanProfileXmlUnits and kWlanUserXmlUnits units, both replaced.
    // *bssType is written only for a document made. The module handles
    // are those the manager keeps for the certificate manager and the
    // EAP-FAST peer; a null handle skips what needs it.
    BOOL BuildProfileXml(LPWSTR profileName, const ProfileData *profile, LONG *bssType, LPWSTR profileXml,
                         LPWSTR userXml, HMODULE *certMgrModule, HMODULE *eapFastModule);

    // The EAP part (an EAPConfig element) and the user-credentials document
    // of the record's EAP method; nothing unless Use8021X is 1. FALSE when
    // the method's builder refused the record.
    BOOL BuildEapConfigXml(const ProfileData &profile, WideText &eapOut, WideText &userOut, HMODULE *eapFastModule);

    // The single-sign-on texts: OneX authMode ("machineOrUser" or "user")
    // and the logon type ("postLogon" or "preLogon"); both stay empty unless
    // bit 0 of SSOInfoInProf is set.
    static void GetWCharAuthModeFromProfData(const ProfileData &profile, WideText &logonType, WideText &authMode);

    // Appends <name attributes>content</name>, or nothing at all when the
    // content is empty. The content goes in as it is.
    static void AppendElement(LPCWSTR name, LPCWSTR attributes, LPCWSTR content, WideText &out);
    static void AppendElement(LPCWSTR name, LPCWSTR content, WideText &out) {
        AppendElement(name, nullptr, content, out);
    }

    // The reverse of the key material encoding: 0-15 for a hexadecimal digit
    // of either case, 255 for any other character.
    static BYTE HexDigitValue(CHAR c);
    // 2 * count characters into count bytes, each 16 * first + second, kept
    // to 8 bits.
    static void HexTextToBytes(LPCSTR text, BYTE *bytes, DWORD count);

private:
    [[maybe_unused]] CNativeWiFiMgr *owner_;
    [[maybe_unused]] CRegistryClient *registryClient_;
    CPeapMschapV2Xml peapMschapV2_;
    CPeapTlsXml peapTls_;
    CEapTlsXml eapTls_;
    CPeapGtcXml peapGtc_;
    CEapFastXml eapFast_;
    CLeapXml leap_;
    CIhvSecurityXml ihvSecurity_;
};
