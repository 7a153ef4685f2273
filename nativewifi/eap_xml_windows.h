// The EAP texts of an 802.1X profile for the methods Windows provides:
// PEAP with EAP-MSCHAPv2 inside, PEAP with EAP-TLS inside, and EAP-TLS.
//
// Each builder makes two UTF-16 texts from a profile record:
//   - the EAP configuration, an EAPConfig element in the EapHostConfig
//     schema, which the profile builder puts at the end of OneX;
//   - the EAP user credentials, a stand-alone EapHostUserCredentials
//     document for WlanSetProfileEapXmlUserData (none when the TLS
//     credentials come from a smart card).
// Both are appended to what their buffers hold. The templates are written in
// full: an empty field gives an empty element, and only the flags leave
// elements out.
//
// A field text that does not fit its working text (an escaped text over
// 499 bytes, certificate data over the record's 152 bytes) or a document
// that does not fit its buffer makes BuildXml refuse the record: both
// buffers are put back as they were, one line names the field, and the
// result is false. The identity and the password travel only inside these
// texts, to the WLAN service; nothing logs them.
#pragma once
#include <windows.h>

#include "nativewifi/profile_data.h"
#include "nativewifi/xml_text.h"

// Working texts: 500 bytes for an escaped field, two digits per byte of the
// record's certificate data plus the terminator.
constexpr DWORD kEapEscapedTextUnits = 500;
constexpr DWORD kEapCertTextUnits = 2 * kProfileCertSize + 1;

struct EapFlags {
    bool serverValidation = false;  // UseServerCert 1
    bool fastReconnect = false;     // SessionResumption 1
    bool smartCard = false;         // UseSmartCard 1
};

struct EapFieldTexts {
    FixedWideText<kEapEscapedTextUnits> serverNames;
    FixedWideText<kEapCertTextUnits> rootCA;
    FixedWideText<kEapEscapedTextUnits> routingIdentity;
    FixedWideText<kEapEscapedTextUnits> userName;
    FixedWideText<kEapEscapedTextUnits> password;
    FixedWideText<kEapCertTextUnits> userCert;
};

// The field getters the three builders share. Each appends to its text and
// is false, logging the field's name under the builder's name, when the
// field does not fit.
class CWindowsEapFields {
public:
    static bool GetServerNames(LPCSTR builder, const ProfileData &profile, WideText &out);
    static bool GetTrustedRootCA(LPCSTR builder, const ProfileData &profile, WideText &out);
    static bool GetRoutingIdentity(LPCSTR builder, const ProfileData &profile, WideText &out);
    static bool GetUserName(LPCSTR builder, const ProfileData &profile, WideText &out);
    static bool GetPassword(LPCSTR builder, const ProfileData &profile, WideText &out);
    static bool GetUserCert(LPCSTR builder, const ProfileData &profile, WideText &out);
};

class CPeapMschapV2Xml {
public:
    bool BuildXml(const ProfileData &profile, WideText &eapOut, WideText &userOut) const;
    static bool GetProfileFields(const ProfileData &profile, EapFlags &flags, EapFieldTexts &texts);
    static void BuildConfigXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out);
    static void BuildUserCredentialsXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out);
};

class CPeapTlsXml {
public:
    bool BuildXml(const ProfileData &profile, WideText &eapOut, WideText &userOut) const;
    static bool GetProfileFields(const ProfileData &profile, EapFlags &flags, EapFieldTexts &texts);
    static void BuildConfigXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out);
    // Writes nothing when the smart card is chosen.
    static void BuildUserCredentialsXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out);
};

class CEapTlsXml {
public:
    bool BuildXml(const ProfileData &profile, WideText &eapOut, WideText &userOut) const;
    static bool GetProfileFields(const ProfileData &profile, EapFlags &flags, EapFieldTexts &texts);
    static void BuildConfigXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out);
    // Writes nothing when the smart card is chosen.
    static void BuildUserCredentialsXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out);
};
