// The EAP configuration texts of an 802.1X profile for Cisco's methods:
// PEAP with the Generic Token Card inner method, LEAP and EAP-FAST.
//
// Each builder appends one UTF-16 text to its buffer: an EAPConfig element
// in the EapHostConfig schema, whose method part follows Cisco's CCX EAP
// schemas. The profile builder puts it at the end of OneX. None of them
// makes a user-credentials document.
//
// PEAP-GTC and LEAP write their templates in full from the record. EAP-FAST
// has Cisco's own peer library (CiscoEapFast.dll, loaded by the manager)
// turn the record's stored configuration blob into XML through the EAPHost
// peer function EapPeerConfigBlob2Xml, and wraps that text.
//
// A field text that does not fit its working text, a stored blob length
// over the record's field, or a text that does not fit its buffer makes
// BuildXml refuse the record: the buffer is put back as it was, one line
// says why, and the result is false. The identity and the password travel
// only inside these texts; nothing logs them.
#pragma once
#include <windows.h>

#include "nativewifi/eap_xml_windows.h"
#include "nativewifi/profile_data.h"
#include "nativewifi/xml_text.h"

// The composed EAP-FAST text, in UTF-16 units with the terminator.
constexpr DWORD kEapFastTextUnits = 5000;

// PasswordMode: where the credentials come from.
constexpr LONG kCiscoPasswordFromToken = 0;    // PEAP-GTC and the EAP-FAST template only
constexpr LONG kCiscoPasswordFromProfile = 1;  // the record's identity and password
constexpr LONG kCiscoPasswordFromLogon = 2;    // the Windows logon password
constexpr LONG kCiscoPasswordFromUser = 3;     // asked from the user

struct CiscoEapFlags {
    bool serverValidation = false;  // UseServerCert 1
    bool fastReconnect = false;     // SessionResumption 1
    bool usePac = false;            // UsePAC 1 (the EAP-FAST template)
    LONG passwordMode = -1;         // PasswordMode
    LONG tunnelProtocol = 0;        // TunnelProtocol (the EAP-FAST template)
};

struct CiscoEapFieldTexts {
    FixedWideText<kEapEscapedTextUnits> serverNames;
    FixedWideText<kEapCertTextUnits> rootCA;
    FixedWideText<kEapEscapedTextUnits> userName;
    FixedWideText<kEapEscapedTextUnits> password;
};

class CPeapGtcXml {
public:
    bool BuildXml(const ProfileData &profile, WideText &eapOut) const;
    static bool GetProfileFields(const ProfileData &profile, CiscoEapFlags &flags, CiscoEapFieldTexts &texts);
    static void BuildConfigXml(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out);
};

class CLeapXml {
public:
    bool BuildXml(const ProfileData &profile, WideText &eapOut) const;
    static bool GetProfileFields(const ProfileData &profile, CiscoEapFlags &flags, CiscoEapFieldTexts &texts);
    static void BuildConfigXml(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out);
};

class CEapFastXml {
public:
    // eapFastModule: the manager's CiscoEapFast.dll handle; a null address
    // or handle, or a module without the conversion export, gives the
    // header with an empty method part.
    bool BuildXml(const ProfileData &profile, WideText &eapOut, HMODULE *eapFastModule) const;
    static bool BuildConfigFromBlob(const ProfileData &profile, ULONG blobLength, WideText &eapOut,
                                    HMODULE *eapFastModule);
    // A hand-written EAP-FAST configuration from the record's settings.
    // BuildXml does not use it: the peer library's own text is what
    // Cisco's method reads back.
    static bool GetProfileFields(const ProfileData &profile, CiscoEapFlags &flags, CiscoEapFieldTexts &texts);
    static void BuildConfigXml(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out);
};
