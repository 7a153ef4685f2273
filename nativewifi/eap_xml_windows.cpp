#include "nativewifi/eap_xml_windows.h"

#include "platform/debug_log.h"

// The Windows EAP provisioning namespaces and the XML Schema instance one.
#define KV_EAP_NS(name) "\"http://www.microsoft.com/provisioning/" name "\""
#define KV_XSI_NS "\"http://www.w3.org/2001/XMLSchema-instance\""

namespace {

constexpr LPCWSTR kXmlDeclaration = KV_W("<?xml version=\"1.0\"?>");
constexpr LPCWSTR kEapCommonNs = KV_W("xmlns=" KV_EAP_NS("EapCommon"));

constexpr LPCWSTR kPeapMschapV2HostConfigNs =
    KV_W("xmlns=" KV_EAP_NS("EapHostConfig") " xmlns:baseEap=" KV_EAP_NS("BaseEapConnectionPropertiesV1")
         " xmlns:msPeap=" KV_EAP_NS("MsPeapConnectionPropertiesV1")
         " xmlns:msChapV2=" KV_EAP_NS("MsChapV2ConnectionPropertiesV1")
         " xmlns:msChapV3=" KV_EAP_NS("MsChapV3ConnectionPropertiesV1"));
constexpr LPCWSTR kPeapTlsHostConfigNs =
    KV_W("xmlns=" KV_EAP_NS("EapHostConfig") " xmlns:baseEap=" KV_EAP_NS("BaseEapConnectionPropertiesV1")
         " xmlns:msPeap=" KV_EAP_NS("MsPeapConnectionPropertiesV1")
         " xmlns:eapTls=" KV_EAP_NS("EapTlsConnectionPropertiesV1")
         " xmlns:msChapV2=" KV_EAP_NS("MsChapV2ConnectionPropertiesV1")
         " xmlns:msChapV3=" KV_EAP_NS("MsChapV3ConnectionPropertiesV1"));
constexpr LPCWSTR kEapTlsHostConfigNs = KV_W("xmlns=" KV_EAP_NS("EapHostConfig") " xmlns:eapCommon=" KV_EAP_NS(
    "EapCommon") " xmlns:baseEap=" KV_EAP_NS("BaseEapMethodConfig"));
constexpr LPCWSTR kEapTlsConfigNs = KV_W("xmlns:baseEap=" KV_EAP_NS("BaseEapConnectionPropertiesV1")
                                             " xmlns:eapTls=" KV_EAP_NS("EapTlsConnectionPropertiesV1"));

constexpr LPCWSTR kUserCredentialsNs =
    KV_W("xmlns=" KV_EAP_NS("EapHostUserCredentials") " xmlns:eapCommon=" KV_EAP_NS(
        "EapCommon") " xmlns:baseEap=" KV_EAP_NS("BaseEapMethodUserCredentials"));
constexpr LPCWSTR kPeapMschapV2CredentialsNs =
    KV_W("xmlns:eapUser=" KV_EAP_NS("EapUserPropertiesV1") " xmlns:xsi=" KV_XSI_NS
         " xmlns:baseEap=" KV_EAP_NS("BaseEapUserPropertiesV1") " xmlns:MsPeap=" KV_EAP_NS("MsPeapUserPropertiesV1")
         " xmlns:MsChapV2=" KV_EAP_NS("MsChapV2UserPropertiesV1"));
constexpr LPCWSTR kPeapTlsCredentialsNs =
    KV_W("xmlns:eapUser=" KV_EAP_NS("EapUserPropertiesV1") " xmlns:xsi=" KV_XSI_NS
         " xmlns:baseEap=" KV_EAP_NS("BaseEapUserPropertiesV1") " xmlns:MsPeap=" KV_EAP_NS("MsPeapUserPropertiesV1")
         " xmlns:MsChapV2=" KV_EAP_NS("MsChapV2UserPropertiesV1")
         " xmlns:eapTls=" KV_EAP_NS("EapTlsUserPropertiesV1"));
constexpr LPCWSTR kEapTlsCredentialsNs =
    KV_W("xmlns:eapUser=" KV_EAP_NS("EapUserPropertiesV1") " xmlns:xsi=" KV_XSI_NS
         " xmlns:baseEap=" KV_EAP_NS("BaseEapUserPropertiesV1")
         " xmlns:eapTls=" KV_EAP_NS("EapTlsUserPropertiesV1"));

void Open(LPCWSTR name, WideText &out) { AppendOpenTag(name, nullptr, out); }
void Close(LPCWSTR name, WideText &out) { AppendCloseTag(name, out); }
void Leaf(LPCWSTR name, LPCWSTR content, WideText &out) { AppendFullElement(name, nullptr, content, out); }

LPCWSTR TrueFalse(bool value) { return value ? KV_W("true") : KV_W("false"); }

bool IsOne(LONG value) { return value == 1; }

// The TLS credentials: a smart card, or the certificate store.
void AppendTlsCredentialsSource(const EapFlags &flags, WideText &out) {
    Open(KV_W("eapTls:CredentialsSource"), out);
    if (flags.smartCard) {
        Leaf(KV_W("eapTls:SmartCard"), nullptr, out);
    } else {
        Open(KV_W("eapTls:CertificateStore"), out);
        Leaf(KV_W("eapTls:SimpleCertSelection"), KV_W("false"), out);
        Close(KV_W("eapTls:CertificateStore"), out);
    }
    Close(KV_W("eapTls:CredentialsSource"), out);
}

// The PEAP connection properties around the inner method's part.
template <class Inner>
void AppendPeapConfig(LPCWSTR hostConfigNs, const EapFlags &flags, const EapFieldTexts &texts, WideText &out,
                      Inner appendInner) {
    Open(KV_W("EAPConfig"), out);
    AppendOpenTag(KV_W("EapHostConfig"), hostConfigNs, out);
    Open(KV_W("EapMethod"), out);
    AppendFullElement(KV_W("Type"), kEapCommonNs, KV_W("25"), out);
    AppendFullElement(KV_W("VendorId"), kEapCommonNs, KV_W("0"), out);
    AppendFullElement(KV_W("VendorType"), kEapCommonNs, KV_W("0"), out);
    AppendFullElement(KV_W("AuthorId"), kEapCommonNs, KV_W("0"), out);
    Close(KV_W("EapMethod"), out);
    Open(KV_W("Config"), out);
    Open(KV_W("baseEap:Eap"), out);
    Leaf(KV_W("baseEap:Type"), KV_W("25"), out);
    Open(KV_W("msPeap:EapType"), out);
    if (flags.serverValidation) {
        Open(KV_W("msPeap:ServerValidation"), out);
        Leaf(KV_W("msPeap:DisableUserPromptForServerValidation"), KV_W("true"), out);
        Leaf(KV_W("msPeap:ServerNames"), texts.serverNames.c_str(), out);
        Leaf(KV_W("msPeap:TrustedRootCA"), texts.rootCA.c_str(), out);
        Close(KV_W("msPeap:ServerValidation"), out);
    }
    Leaf(KV_W("msPeap:FastReconnect"), TrueFalse(flags.fastReconnect), out);
    Leaf(KV_W("msPeap:InnerEapOptional"), KV_W("0"), out);
    Open(KV_W("baseEap:Eap"), out);
    appendInner(out);
    Close(KV_W("baseEap:Eap"), out);
    Close(KV_W("msPeap:EapType"), out);
    Close(KV_W("baseEap:Eap"), out);
    Close(KV_W("Config"), out);
    Close(KV_W("EapHostConfig"), out);
    Close(KV_W("EAPConfig"), out);
}

// The user-credentials document up to and around the method's part.
template <class Method>
void AppendUserCredentials(LPCWSTR type, LPCWSTR credentialsNs, WideText &out, Method appendMethod) {
    out.Append(kXmlDeclaration);
    AppendOpenTag(KV_W("EapHostUserCredentials"), kUserCredentialsNs, out);
    Open(KV_W("EapMethod"), out);
    Leaf(KV_W("eapCommon:Type"), type, out);
    Leaf(KV_W("eapCommon:AuthorId"), KV_W("0"), out);
    Close(KV_W("EapMethod"), out);
    AppendOpenTag(KV_W("Credentials"), credentialsNs, out);
    Open(KV_W("baseEap:Eap"), out);
    Leaf(KV_W("baseEap:Type"), type, out);
    appendMethod(out);
    Close(KV_W("baseEap:Eap"), out);
    Close(KV_W("Credentials"), out);
    Close(KV_W("EapHostUserCredentials"), out);
}

void AppendTlsUserProperties(const EapFieldTexts &texts, WideText &out) {
    Open(KV_W("eapTls:EapType"), out);
    Leaf(KV_W("eapTls:Username"), texts.userName.c_str(), out);
    Leaf(KV_W("eapTls:UserCert"), texts.userCert.c_str(), out);
    Close(KV_W("eapTls:EapType"), out);
}

bool FieldDoesNotFit(LPCSTR builder, LPCSTR field) {
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s: %s does not fit its working text; no EAP settings made\n",
                    builder, field);
    return false;
}

bool AppendCertHex(LPCSTR builder, LPCSTR field, const BYTE *data, ULONG length, WideText &out) {
    if (length > kProfileCertSize || !out.AppendHex(data, length, WideText::HexCase::Lower))
        return FieldDoesNotFit(builder, field);
    return true;
}

bool AppendTextField(LPCSTR builder, LPCSTR field, const CHAR *text, WideText &out) {
    if (!AppendEscapedField(text, kProfileCredentialSize, kEapEscapedTextUnits, out))
        return FieldDoesNotFit(builder, field);
    return true;
}

// Gathers the fields and writes both texts, or leaves both as they were.
template <class Builder>
bool BuildBoth(LPCSTR name, const ProfileData &profile, WideText &eapOut, WideText &userOut) {
    EapFlags flags;
    EapFieldTexts texts;
    if (!Builder::GetProfileFields(profile, flags, texts)) return false;
    WideText::Mark eapMark = eapOut.GetMark(), userMark = userOut.GetMark();
    Builder::BuildConfigXml(flags, texts, eapOut);
    Builder::BuildUserCredentialsXml(flags, texts, userOut);
    if (!eapOut.overflowed() && !userOut.overflowed()) return true;
    eapOut.Restore(eapMark);
    userOut.Restore(userMark);
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s: the EAP settings do not fit the profile's documents\n", name);
    return false;
}

}  // namespace

// ---- fields

bool CWindowsEapFields::GetServerNames(LPCSTR builder, const ProfileData &profile, WideText &out) {
    return AppendTextField(builder, "ServerName", profile.ServerName, out);
}

bool CWindowsEapFields::GetTrustedRootCA(LPCSTR builder, const ProfileData &profile, WideText &out) {
    return AppendCertHex(builder, "ServerCertData", profile.ServerCertData, profile.ServerCertLen, out);
}

bool CWindowsEapFields::GetRoutingIdentity(LPCSTR builder, const ProfileData &profile, WideText &out) {
    return AppendTextField(builder, "ID", profile.ID, out);
}

bool CWindowsEapFields::GetUserName(LPCSTR builder, const ProfileData &profile, WideText &out) {
    return AppendTextField(builder, "ID", profile.ID, out);
}

bool CWindowsEapFields::GetPassword(LPCSTR builder, const ProfileData &profile, WideText &out) {
    return AppendTextField(builder, "Password", profile.Password, out);
}

bool CWindowsEapFields::GetUserCert(LPCSTR builder, const ProfileData &profile, WideText &out) {
    return AppendCertHex(builder, "ClientCertData", profile.ClientCertData, profile.ClientCertLen, out);
}

// ---- PEAP with EAP-MSCHAPv2

namespace {
constexpr LPCSTR kPeapMschapV2Name = "CPeapMschapV2Xml::BuildXml()";
constexpr LPCSTR kPeapTlsName = "CPeapTlsXml::BuildXml()";
constexpr LPCSTR kEapTlsName = "CEapTlsXml::BuildXml()";
}  // namespace

bool CPeapMschapV2Xml::BuildXml(const ProfileData &profile, WideText &eapOut, WideText &userOut) const {
    return BuildBoth<CPeapMschapV2Xml>(kPeapMschapV2Name, profile, eapOut, userOut);
}

bool CPeapMschapV2Xml::GetProfileFields(const ProfileData &profile, EapFlags &flags, EapFieldTexts &texts) {
    flags.serverValidation = IsOne(profile.UseServerCert);
    flags.fastReconnect = IsOne(profile.SessionResumption);
    return CWindowsEapFields::GetServerNames(kPeapMschapV2Name, profile, texts.serverNames) &&
           CWindowsEapFields::GetTrustedRootCA(kPeapMschapV2Name, profile, texts.rootCA) &&
           CWindowsEapFields::GetRoutingIdentity(kPeapMschapV2Name, profile, texts.routingIdentity) &&
           CWindowsEapFields::GetUserName(kPeapMschapV2Name, profile, texts.userName) &&
           CWindowsEapFields::GetPassword(kPeapMschapV2Name, profile, texts.password);
}

void CPeapMschapV2Xml::BuildConfigXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out) {
    AppendPeapConfig(kPeapMschapV2HostConfigNs, flags, texts, out, [](WideText &inner) {
        Leaf(KV_W("baseEap:Type"), KV_W("26"), inner);
        Open(KV_W("msChapV2:EapType"), inner);
        Leaf(KV_W("msChapV2:UseWinLogonCredentials"), KV_W("false"), inner);
        Close(KV_W("msChapV2:EapType"), inner);
    });
}

void CPeapMschapV2Xml::BuildUserCredentialsXml(const EapFlags &, const EapFieldTexts &texts, WideText &out) {
    AppendUserCredentials(KV_W("25"), kPeapMschapV2CredentialsNs, out, [&texts](WideText &method) {
        Open(KV_W("MsPeap:EapType"), method);
        Leaf(KV_W("MsPeap:RoutingIdentity"), texts.routingIdentity.c_str(), method);
        Open(KV_W("baseEap:Eap"), method);
        Leaf(KV_W("baseEap:Type"), KV_W("26"), method);
        Open(KV_W("MsChapV2:EapType"), method);
        Leaf(KV_W("MsChapV2:Username"), texts.userName.c_str(), method);
        Leaf(KV_W("MsChapV2:Password"), texts.password.c_str(), method);
        Leaf(KV_W("MsChapV2:LogonDomain"), nullptr, method);
        Close(KV_W("MsChapV2:EapType"), method);
        Close(KV_W("baseEap:Eap"), method);
        Close(KV_W("MsPeap:EapType"), method);
    });
}

// ---- PEAP with EAP-TLS

bool CPeapTlsXml::BuildXml(const ProfileData &profile, WideText &eapOut, WideText &userOut) const {
    return BuildBoth<CPeapTlsXml>(kPeapTlsName, profile, eapOut, userOut);
}

bool CPeapTlsXml::GetProfileFields(const ProfileData &profile, EapFlags &flags, EapFieldTexts &texts) {
    flags.serverValidation = IsOne(profile.UseServerCert);
    flags.smartCard = IsOne(profile.UseSmartCard);
    flags.fastReconnect = IsOne(profile.SessionResumption);
    return CWindowsEapFields::GetServerNames(kPeapTlsName, profile, texts.serverNames) &&
           CWindowsEapFields::GetTrustedRootCA(kPeapTlsName, profile, texts.rootCA) &&
           CWindowsEapFields::GetRoutingIdentity(kPeapTlsName, profile, texts.routingIdentity) &&
           CWindowsEapFields::GetUserName(kPeapTlsName, profile, texts.userName) &&
           CWindowsEapFields::GetUserCert(kPeapTlsName, profile, texts.userCert);
}

void CPeapTlsXml::BuildConfigXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out) {
    AppendPeapConfig(kPeapTlsHostConfigNs, flags, texts, out, [&flags](WideText &inner) {
        Leaf(KV_W("baseEap:Type"), KV_W("13"), inner);
        Open(KV_W("eapTls:EapType"), inner);
        AppendTlsCredentialsSource(flags, inner);
        Leaf(KV_W("eapTls:DifferentUsername"), KV_W("false"), inner);
        Close(KV_W("eapTls:EapType"), inner);
    });
}

void CPeapTlsXml::BuildUserCredentialsXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out) {
    // The smart card supplies the credentials when it is asked.
    if (flags.smartCard) return;
    AppendUserCredentials(KV_W("25"), kPeapTlsCredentialsNs, out, [&texts](WideText &method) {
        Open(KV_W("MsPeap:EapType"), method);
        Leaf(KV_W("MsPeap:RoutingIdentity"), texts.routingIdentity.c_str(), method);
        Open(KV_W("baseEap:Eap"), method);
        Leaf(KV_W("baseEap:Type"), KV_W("13"), method);
        AppendTlsUserProperties(texts, method);
        Close(KV_W("baseEap:Eap"), method);
        Close(KV_W("MsPeap:EapType"), method);
    });
}

// ---- EAP-TLS

bool CEapTlsXml::BuildXml(const ProfileData &profile, WideText &eapOut, WideText &userOut) const {
    return BuildBoth<CEapTlsXml>(kEapTlsName, profile, eapOut, userOut);
}

bool CEapTlsXml::GetProfileFields(const ProfileData &profile, EapFlags &flags, EapFieldTexts &texts) {
    flags.serverValidation = IsOne(profile.UseServerCert);
    flags.smartCard = IsOne(profile.UseSmartCard);
    return CWindowsEapFields::GetServerNames(kEapTlsName, profile, texts.serverNames) &&
           CWindowsEapFields::GetTrustedRootCA(kEapTlsName, profile, texts.rootCA) &&
           CWindowsEapFields::GetUserName(kEapTlsName, profile, texts.userName) &&
           CWindowsEapFields::GetUserCert(kEapTlsName, profile, texts.userCert);
}

void CEapTlsXml::BuildConfigXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out) {
    Open(KV_W("EAPConfig"), out);
    AppendOpenTag(KV_W("EapHostConfig"), kEapTlsHostConfigNs, out);
    Open(KV_W("EapMethod"), out);
    Leaf(KV_W("eapCommon:Type"), KV_W("13"), out);
    Leaf(KV_W("eapCommon:AuthorId"), KV_W("0"), out);
    Close(KV_W("EapMethod"), out);
    AppendOpenTag(KV_W("Config"), kEapTlsConfigNs, out);
    Open(KV_W("baseEap:Eap"), out);
    Leaf(KV_W("baseEap:Type"), KV_W("13"), out);
    Open(KV_W("eapTls:EapType"), out);
    AppendTlsCredentialsSource(flags, out);
    if (flags.serverValidation) {
        Open(KV_W("eapTls:ServerValidation"), out);
        out.Append(KV_W(" "));
        Leaf(KV_W("eapTls:DisableUserPromptForServerValidation"), KV_W("true"), out);
        Leaf(KV_W("eapTls:ServerNames"), texts.serverNames.c_str(), out);
        Leaf(KV_W("eapTls:TrustedRootCA"), texts.rootCA.c_str(), out);
        Close(KV_W("eapTls:ServerValidation"), out);
    }
    Leaf(KV_W("eapTls:DifferentUsername"), KV_W("false"), out);
    Close(KV_W("eapTls:EapType"), out);
    Close(KV_W("baseEap:Eap"), out);
    Close(KV_W("Config"), out);
    Close(KV_W("EapHostConfig"), out);
    Close(KV_W("EAPConfig"), out);
}

void CEapTlsXml::BuildUserCredentialsXml(const EapFlags &flags, const EapFieldTexts &texts, WideText &out) {
    if (flags.smartCard) return;
    // The user-credentials namespaces, as for PEAP: a document rooted in
    // the configuration's namespace would not be taken as user data.
    AppendUserCredentials(KV_W("13"), kEapTlsCredentialsNs, out,
                          [&texts](WideText &method) { AppendTlsUserProperties(texts, method); });
}
