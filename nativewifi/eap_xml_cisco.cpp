#include "nativewifi/eap_xml_cisco.h"

#include <eaptypes.h>
#include <msxml.h>

#include <string>

#include "nativewifi/proc_lookup.h"
#include "platform/debug_log.h"

#define KV_EAP_NS(name) "\"http://www.microsoft.com/provisioning/" name "\""

namespace {

constexpr LPCWSTR kEapHostConfigNs = KV_W("xmlns=" KV_EAP_NS("EapHostConfig"));
constexpr LPCWSTR kEapCommonNs = KV_W("xmlns=" KV_EAP_NS("EapCommon"));
// The namespace of Cisco's CCX EAP method schemas, on each method element.
constexpr LPCWSTR kCcxEapNs = KV_W("xmlns=\"" KV_CISCO_CCX_NAMESPACE "\"");
constexpr LPCWSTR kNotEncrypted = KV_W("encryptContent=\"false\"");
constexpr LPCWSTR kMatchExactly = KV_W("match=\"exactly\"");

// The EAPHost method type of EAP-FAST: EAP type, vendor id 0, vendor type 0,
// and Cisco's author id 9.
constexpr BYTE kEapTypeFast = 43;
constexpr DWORD kCiscoAuthorId = 9;

// The MSXML 2 document (CLSID_DOMDocument of msxml2) and its
// IXMLDOMDocument2 interface, which the EAPHost peer functions take.
constexpr GUID kClsidDomDocument = {0xf6d90f11, 0x9c73, 0x11d3, {0xb3, 0x2e, 0x00, 0xc0, 0x4f, 0x99, 0x0b, 0xb4}};
constexpr GUID kIidXmlDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The EAPHost peer method exports. IXMLDOMDocument2 derives from
// IXMLDOMDocument, so the document travels as the latter.
using EapPeerConfigBlob2XmlFn = DWORD(WINAPI *)(DWORD flags, EAP_METHOD_TYPE eapMethodType, const BYTE *configIn,
                                                DWORD sizeOfConfigIn, IXMLDOMDocument **configDoc,
                                                EAP_ERROR **eapError);
using EapPeerFreeErrorMemoryFn = VOID(WINAPI *)(EAP_ERROR *eapError);

constexpr LPCSTR kPeapGtcName = "CPeapGtcXml::BuildXml()";
constexpr LPCSTR kLeapName = "CLeapXml::BuildXml()";
constexpr LPCSTR kEapFastName = "CEapFastXml::BuildXml()";

void Open(LPCWSTR name, WideText &out) { AppendOpenTag(name, nullptr, out); }
void Close(LPCWSTR name, WideText &out) { AppendCloseTag(name, out); }
void Leaf(LPCWSTR name, LPCWSTR content, WideText &out) { AppendFullElement(name, nullptr, content, out); }
void Empty(LPCWSTR name, WideText &out) {
    out.Append(KV_W("<"));
    out.Append(name);
    out.Append(KV_W("/>"));
}

bool IsOne(LONG value) { return value == 1; }

// EAPConfig, EapHostConfig and the EapMethod header of a method type.
void AppendMethodHeader(LPCWSTR type, WideText &out) {
    Open(KV_W("EAPConfig"), out);
    AppendOpenTag(KV_W("EapHostConfig"), kEapHostConfigNs, out);
    Open(KV_W("EapMethod"), out);
    AppendFullElement(KV_W("Type"), kEapCommonNs, type, out);
    AppendFullElement(KV_W("VendorId"), kEapCommonNs, KV_W("0"), out);
    AppendFullElement(KV_W("VendorType"), kEapCommonNs, KV_W("0"), out);
    AppendFullElement(KV_W("AuthorId"), kEapCommonNs, KV_W("9"), out);
    Close(KV_W("EapMethod"), out);
}

void AppendMethodFooter(WideText &out) {
    Close(KV_W("EapHostConfig"), out);
    Close(KV_W("EAPConfig"), out);
}

// A method element inside Config, between the header and the footer.
template <class Method> void AppendMethodConfig(LPCWSTR type, LPCWSTR element, WideText &out, Method appendMethod) {
    AppendMethodHeader(type, out);
    AppendOpenTag(KV_W("Config"), kEapHostConfigNs, out);
    AppendOpenTag(element, kCcxEapNs, out);
    appendMethod(out);
    Close(element, out);
    Close(KV_W("Config"), out);
    AppendMethodFooter(out);
}

void AppendServerCertificate(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out) {
    if (!flags.serverValidation) {
        Empty(KV_W("doNotValidateServerCertificate"), out);
        return;
    }
    Open(KV_W("validateServerCertificate"), out);
    Open(KV_W("serverNameValidationRules"), out);
    AppendFullElement(KV_W("matchSubject"), kMatchExactly, texts.serverNames.c_str(), out);
    AppendFullElement(KV_W("matchSubjectAlternativeName"), kMatchExactly, texts.serverNames.c_str(), out);
    Close(KV_W("serverNameValidationRules"), out);
    Open(KV_W("validateChainWithSpecificCa"), out);
    AppendFullElement(KV_W("certificateId"), KV_W("reference=\"false\""), texts.rootCA.c_str(), out);
    Close(KV_W("validateChainWithSpecificCa"), out);
    Leaf(KV_W("userValidatesUntrustedServerCertificate"), KV_W("false"), out);
    Close(KV_W("validateServerCertificate"), out);
}

void AppendAnonymousIdentity(WideText &out) {
    AppendFullElement(KV_W("unprotectedIdentityPattern"), kNotEncrypted, KV_W("anonymous"), out);
}

void AppendFastReconnect(const CiscoEapFlags &flags, WideText &out) {
    if (flags.fastReconnect) {
        Open(KV_W("enableFastReconnect"), out);
        Empty(KV_W("alwaysAttempt"), out);
        Close(KV_W("enableFastReconnect"), out);
    } else {
        Empty(KV_W("disableFastReconnect"), out);
    }
}

void AppendPasswordFromProfile(const CiscoEapFieldTexts &texts, WideText &out) {
    Open(KV_W("passwordSource"), out);
    AppendFullElement(KV_W("passwordFromProfile"), kNotEncrypted, texts.password.c_str(), out);
    Close(KV_W("passwordSource"), out);
}

void AppendEmptySource(LPCWSTR source, WideText &out) {
    Open(KV_W("passwordSource"), out);
    Empty(source, out);
    Close(KV_W("passwordSource"), out);
}

void AppendMethods(LPCWSTR inner, bool trailingSpace, WideText &out) {
    Open(KV_W("methods"), out);
    Empty(inner, out);
    if (trailingSpace) out.Append(KV_W(" "));
    Close(KV_W("methods"), out);
}

// The credential elements inside builtinMethods for a password mode; the
// token source only with allowToken. trailingSpace is the PEAP-GTC form.
void AppendPasswordCredentials(LONG mode, const CiscoEapFieldTexts &texts, LPCWSTR inner, bool allowToken,
                               bool trailingSpace, WideText &out) {
    switch (mode) {
    case kCiscoPasswordFromToken:
        if (!allowToken) return;
        Open(KV_W("authenticateWithToken"), out);
        Open(KV_W("tokenSource"), out);
        Empty(KV_W("passwordFromOtherToken"), out);
        Close(KV_W("tokenSource"), out);
        AppendMethods(inner, trailingSpace, out);
        Close(KV_W("authenticateWithToken"), out);
        return;
    case kCiscoPasswordFromProfile:
        Open(KV_W("authenticateWithPassword"), out);
        AppendFullElement(KV_W("protectedIdentityPattern"), kNotEncrypted, texts.userName.c_str(), out);
        AppendPasswordFromProfile(texts, out);
        AppendMethods(inner, false, out);
        Close(KV_W("authenticateWithPassword"), out);
        return;
    case kCiscoPasswordFromLogon:
    case kCiscoPasswordFromUser:
        Open(KV_W("authenticateWithPassword"), out);
        AppendEmptySource(mode == kCiscoPasswordFromLogon ? KV_W("passwordFromLogon") : KV_W("passwordFromUser"),
                          out);
        AppendMethods(inner, trailingSpace, out);
        Close(KV_W("authenticateWithPassword"), out);
        return;
    default: return;
    }
}

template <class Inner> void AppendBuiltinMethods(WideText &out, Inner appendInner) {
    Open(KV_W("authMethods"), out);
    Open(KV_W("builtinMethods"), out);
    appendInner(out);
    Close(KV_W("builtinMethods"), out);
    Close(KV_W("authMethods"), out);
}

// Gathers the fields and appends the text, or leaves the buffer as it was.
template <class Builder> bool BuildOne(LPCSTR name, const ProfileData &profile, WideText &eapOut) {
    CiscoEapFlags flags;
    CiscoEapFieldTexts texts;
    if (!Builder::GetProfileFields(profile, flags, texts)) return false;
    WideText::Mark mark = eapOut.GetMark();
    Builder::BuildConfigXml(flags, texts, eapOut);
    if (!eapOut.overflowed()) return true;
    eapOut.Restore(mark);
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s: the EAP settings do not fit the profile's documents\n", name);
    return false;
}

bool IsXmlSpace(WCHAR c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The part of the document's serialised text that can stand inside
// EapHostConfig: without surrounding white space and without an XML
// declaration, which is allowed only at the very start of a document.
std::basic_string<WCHAR> SpliceableXml(BSTR xml) {
    std::basic_string<WCHAR> text;
    if (xml) text.assign(xml, SysStringLen(xml));
    size_t zero = text.find(static_cast<WCHAR>(0));
    if (zero != std::basic_string<WCHAR>::npos) text.resize(zero);
    size_t from = 0;
    while (from < text.size() && IsXmlSpace(text[from])) ++from;
    static const WCHAR kDeclaration[] = {'<', '?', 'x', 'm', 'l'};
    if (text.compare(from, 5, kDeclaration, 5) == 0 && from + 5 < text.size() &&
        (IsXmlSpace(text[from + 5]) || text[from + 5] == '?')) {
        size_t end = text.find(KV_W("?>"), from);
        from = end == std::basic_string<WCHAR>::npos ? text.size() : end + 2;
        while (from < text.size() && IsXmlSpace(text[from])) ++from;
    }
    size_t to = text.size();
    while (to > from && IsXmlSpace(text[to - 1])) --to;
    return text.substr(from, to - from);
}

}  // namespace

// ---- PEAP with GTC

bool CPeapGtcXml::BuildXml(const ProfileData &profile, WideText &eapOut) const {
    return BuildOne<CPeapGtcXml>(kPeapGtcName, profile, eapOut);
}

bool CPeapGtcXml::GetProfileFields(const ProfileData &profile, CiscoEapFlags &flags, CiscoEapFieldTexts &texts) {
    flags.serverValidation = IsOne(profile.UseServerCert);
    flags.fastReconnect = IsOne(profile.SessionResumption);
    flags.passwordMode = profile.PasswordMode;
    return CWindowsEapFields::GetServerNames(kPeapGtcName, profile, texts.serverNames) &&
           CWindowsEapFields::GetTrustedRootCA(kPeapGtcName, profile, texts.rootCA) &&
           CWindowsEapFields::GetUserName(kPeapGtcName, profile, texts.userName) &&
           CWindowsEapFields::GetPassword(kPeapGtcName, profile, texts.password);
}

void CPeapGtcXml::BuildConfigXml(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out) {
    AppendMethodConfig(KV_W("25"), KV_W("eapPeap"), out, [&](WideText &method) {
        AppendServerCertificate(flags, texts, method);
        AppendAnonymousIdentity(method);
        AppendFastReconnect(flags, method);
        AppendBuiltinMethods(method, [&](WideText &inner) {
            AppendPasswordCredentials(flags.passwordMode, texts, KV_W("eapGtc"), true, true, inner);
        });
    });
}

// ---- LEAP

bool CLeapXml::BuildXml(const ProfileData &profile, WideText &eapOut) const {
    return BuildOne<CLeapXml>(kLeapName, profile, eapOut);
}

bool CLeapXml::GetProfileFields(const ProfileData &profile, CiscoEapFlags &flags, CiscoEapFieldTexts &texts) {
    flags.passwordMode = profile.PasswordMode;
    return CWindowsEapFields::GetUserName(kLeapName, profile, texts.userName) &&
           CWindowsEapFields::GetPassword(kLeapName, profile, texts.password);
}

void CLeapXml::BuildConfigXml(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out) {
    AppendMethodConfig(KV_W("17"), KV_W("eapLeap"), out, [&](WideText &method) {
        switch (flags.passwordMode) {
        case kCiscoPasswordFromProfile:
            AppendFullElement(KV_W("unprotectedIdentityPattern"), kNotEncrypted, texts.userName.c_str(), method);
            AppendPasswordFromProfile(texts, method);
            break;
        case kCiscoPasswordFromLogon: AppendEmptySource(KV_W("passwordFromLogon"), method); break;
        case kCiscoPasswordFromUser: AppendEmptySource(KV_W("passwordFromUser"), method); break;
        default: break;
        }
    });
}

// ---- EAP-FAST

bool CEapFastXml::BuildXml(const ProfileData &profile, WideText &eapOut, HMODULE *eapFastModule) const {
    return BuildConfigFromBlob(profile, profile.EapConfigBlobLen, eapOut, eapFastModule);
}

bool CEapFastXml::BuildConfigFromBlob(const ProfileData &profile, ULONG blobLength, WideText &eapOut,
                                      HMODULE *eapFastModule) {
    if (blobLength > kProfileEapBlobSize) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s: EapConfigBlobLen %lu is over %lu bytes; no EAP settings made\n",
                        kEapFastName, static_cast<unsigned long>(blobLength),
                        static_cast<unsigned long>(kProfileEapBlobSize));
        return false;
    }
    HMODULE module = eapFastModule ? *eapFastModule : nullptr;
    auto blob2Xml = LookupProc<EapPeerConfigBlob2XmlFn>(module, "EapPeerConfigBlob2Xml");
    auto freeError = LookupProc<EapPeerFreeErrorMemoryFn>(module, "EapPeerFreeErrorMemory");
    if (!blob2Xml)
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] %s: no EapPeerConfigBlob2Xml; the method part stays empty\n",
                        kEapFastName);

    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IXMLDOMDocument *document = nullptr;
    HRESULT created = CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument2,
                                       reinterpret_cast<void **>(&document));
    bool ok = true;
    EAP_ERROR *error = nullptr;
    if (FAILED(created) || !document) {
        document = nullptr;
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] %s: no XML document object (0x%08lX); no EAP-FAST settings\n",
                        kEapFastName, static_cast<unsigned long>(created));
    } else {
        if (blob2Xml) {
            EAP_METHOD_TYPE type = {};
            type.eapType.type = kEapTypeFast;
            type.eapType.dwVendorId = 0;
            type.eapType.dwVendorType = 0;
            type.dwAuthorId = kCiscoAuthorId;
            const BYTE *blob = blobLength ? profile.EapConfigBlob : nullptr;
            DWORD result = blob2Xml(0, type, blob, blobLength, &document, &error);
            if (result != ERROR_SUCCESS)
                DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] %s: EapPeerConfigBlob2Xml failed (%lu)\n",
                                kEapFastName, static_cast<unsigned long>(result));
        }
        BSTR xml = nullptr;
        if (document && FAILED(document->get_xml(&xml))) xml = nullptr;
        std::basic_string<WCHAR> methodPart = SpliceableXml(xml);
        if (xml) SysFreeString(xml);

        FixedWideText<kEapFastTextUnits> composed;
        // EAPHost asks a configuration of every method; a header alone is a
        // document the WLAN service refuses.
        if (methodPart.empty()) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR,
                            "[Korvane] %s: no EAP-FAST configuration from the peer library; none made\n",
                            kEapFastName);
            ok = false;
        } else {
            AppendMethodHeader(KV_W("43"), composed);
            composed.Append(methodPart.c_str());
            AppendMethodFooter(composed);
            WideText::Mark mark = eapOut.GetMark();
            if (composed.overflowed() || !eapOut.Append(composed)) {
                eapOut.Restore(mark);
                DebugPrintLevel(DEBUG_LEVEL_ERROR,
                                "[Korvane] %s: the EAP-FAST settings do not fit their working text; none made\n",
                                kEapFastName);
                ok = false;
            }
        }
        if (document) document->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (error && freeError) freeError(error);
    return ok;
}

bool CEapFastXml::GetProfileFields(const ProfileData &profile, CiscoEapFlags &flags, CiscoEapFieldTexts &texts) {
    flags.serverValidation = IsOne(profile.UseServerCert);
    flags.fastReconnect = IsOne(profile.SessionResumption);
    flags.usePac = IsOne(profile.UsePAC);
    flags.passwordMode = profile.PasswordMode;
    flags.tunnelProtocol = profile.TunnelProtocol;
    return CWindowsEapFields::GetServerNames(kEapFastName, profile, texts.serverNames) &&
           CWindowsEapFields::GetTrustedRootCA(kEapFastName, profile, texts.rootCA) &&
           CWindowsEapFields::GetUserName(kEapFastName, profile, texts.userName) &&
           CWindowsEapFields::GetPassword(kEapFastName, profile, texts.password);
}

void CEapFastXml::BuildConfigXml(const CiscoEapFlags &flags, const CiscoEapFieldTexts &texts, WideText &out) {
    AppendMethodConfig(KV_W("43"), KV_W("eapFast"), out, [&](WideText &method) {
        AppendServerCertificate(flags, texts, method);
        AppendAnonymousIdentity(method);
        AppendFastReconnect(flags, method);
        if (flags.usePac) {
            Open(KV_W("usePac"), method);
            Leaf(KV_W("allowUnauthPacProvisioning"), KV_W("true"), method);
            Leaf(KV_W("autoGrouping"), KV_W("true"), method);
            Leaf(KV_W("userValidatesServerIdFromUnauthProv"), KV_W("true"), method);
            Leaf(KV_W("unauthProvAllowedTilPacReceived"), KV_W("false"), method);
            Empty(KV_W("validateWithSpecificPacs"), method);
            Close(KV_W("usePac"), method);
        } else {
            Empty(KV_W("doNotUsePac"), method);
        }
        Leaf(KV_W("enablePosture"), KV_W("false"), method);
        AppendBuiltinMethods(method, [&](WideText &inner) {
            switch (flags.tunnelProtocol) {
            case 6: AppendPasswordCredentials(flags.passwordMode, texts, KV_W("eapGtc"), true, false, inner); break;
            case 13:
                Open(KV_W("authenticateWithCertificate"), inner);
                Open(KV_W("certificateSource"), inner);
                Empty(KV_W("certificateFromUser"), inner);
                Close(KV_W("certificateSource"), inner);
                Open(KV_W("doNotUseInnerMethod"), inner);
                Empty(KV_W("sendSecurelyOnly"), inner);
                Close(KV_W("doNotUseInnerMethod"), inner);
                inner.Append(KV_W(" "));
                Close(KV_W("authenticateWithCertificate"), inner);
                break;
            case 26:
                AppendPasswordCredentials(flags.passwordMode, texts, KV_W("eapMschapv2"), false, false, inner);
                break;
            default: break;
            }
        });
    });
}
