#include "nativewifi/profile_xml.h"
#include "platform/conversions.h"

#include <cstring>

#include "platform/debug_log.h"
#include "platform/secure_wipe.h"
#include "softap/security_keys.h"
#include "softap/softap.h"

namespace {

constexpr LPCWSTR kXmlDeclaration = KV_W("<?xml version=\"1.0\"?>");
constexpr LPCWSTR kWlanProfileNs = KV_W("xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"");
constexpr LPCWSTR kOneXNs = KV_W("xmlns=\"http://www.microsoft.com/networking/OneX/v1\"");

// A container element that is written only when something lands inside it.
class Container {
public:
    Container(LPCWSTR name, LPCWSTR attributes, WideText &out) : name_(name), out_(out), start_(out.length()) {
        AppendOpenTag(name, attributes, out);
        contentStart_ = out.length();
    }
    explicit Container(LPCWSTR name, WideText &out) : Container(name, nullptr, out) {}
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;
    ~Container() {
        if (out_.length() == contentStart_) out_.Truncate(start_);
        else AppendCloseTag(name_, out_);
    }

private:
    LPCWSTR name_;
    WideText &out_;
    DWORD start_;
    DWORD contentStart_ = 0;
};

// The values of one profile document, each empty until chosen.
struct ProfileTexts {
    FixedWideText<kWlanProfileNameUnits> rawSsid;
    FixedWideText<kWlanSsidWorkSize> escapedSsid;
    FixedWideText<2 * kProfileSsidSize + 1> hexSsid;
    LPCWSTR connectionType = nullptr;
    LPCWSTR connectionMode = nullptr;
    LPCWSTR authentication = nullptr;
    LPCWSTR encryption = nullptr;
    LPCWSTR useOneX = nullptr;
    LPCWSTR keyType = nullptr;
    LPCWSTR keyProtected = nullptr;
    FixedWideText<2> keyIndex;
    FixedWideText<kWlanKeyMaterialUnits> keyMaterial;
    bool keyMissing = false;  // a pre-shared key cipher with no key
    bool pmkCache = false;    // the PMK cache and pre-authentication elements
    FixedWideText<16> logonType;
    FixedWideText<16> oneXAuthMode;
    FixedWideText<kWlanEapPartUnits> eapPart;
    FixedWideText<kWlanIhvPartUnits> ihvPart;
};

bool Refuse(LPCSTR reason) {
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CWlanProfileXml::BuildProfileXml(): profile refused: %s\n", reason);
    return false;
}

LPCWSTR AuthenticationText(LONG authMode, LONG cipherMode) {
    switch (authMode) {
    case 1: return KV_W("shared");
    case 3: return KV_W("WPA");
    case 4:
    case 5: return KV_W("WPAPSK");
    case 6: return KV_W("WPA2");
    case 7: return KV_W("WPA2PSK");
    case 13: return cipherMode == 4 ? KV_W("WPA") : cipherMode == 6 ? KV_W("WPA2") : KV_W("open");
    case 14: return KV_W("WPA");
    default: return KV_W("open");  // 0, 2, 8 to 12 and the rest
    }
}

LPCWSTR EncryptionText(LONG authMode, LONG cipherMode) {
    switch (authMode) {
    case 0:
    case 1:
    case 2:
        return cipherMode == 0 ? KV_W("WEP") : cipherMode == 4 ? KV_W("TKIP") : cipherMode == 6 ? KV_W("AES")
                                                                                                : KV_W("none");
    case 3:
    case 6:
    case 13:
        if (cipherMode == 0) return KV_W("WEP");
        if (cipherMode == 4 || cipherMode == 10) return KV_W("TKIP");
        if (cipherMode == 6 || cipherMode == 11) return KV_W("AES");
        return KV_W("none");
    case 4:
    case 5:
    case 7: return cipherMode == 4 ? KV_W("TKIP") : cipherMode == 6 ? KV_W("AES") : KV_W("none");
    case 14: return KV_W("TKIP");
    default: return KV_W("none");
    }
}

bool Is(LPCWSTR text, LPCWSTR literal) {
    int length = lstrlenW(literal);
    return text && lstrlenW(text) == length && !std::memcmp(text, literal, length * sizeof(WCHAR));
}

// The authentication, encryption and useOneX combinations that the WLAN
// service takes: open with none or WEP, shared with WEP, the WPA modes with
// TKIP or AES; 802.1X always for WPA and WPA2, never for the pre-shared key
// modes nor for open without encryption, either way with WEP. The maps
// above also name pairs outside this list (open with TKIP, WPA without
// 802.1X, a pre-shared key mode without a cipher); such a record is refused
// here rather than handed to a service that refuses it.
bool AuthEncryptionAccepted(const ProfileData &profile, const ProfileTexts &texts) {
    enum OneX { kNever, kRequired, kEither };
    static const struct {
        LPCWSTR authentication, encryption;
        OneX oneX;
    } kPairs[] = {
        {KV_W("open"), KV_W("none"), kNever},      {KV_W("open"), KV_W("WEP"), kEither},
        {KV_W("shared"), KV_W("WEP"), kEither},    {KV_W("WPA"), KV_W("TKIP"), kRequired},
        {KV_W("WPA"), KV_W("AES"), kRequired},     {KV_W("WPA2"), KV_W("TKIP"), kRequired},
        {KV_W("WPA2"), KV_W("AES"), kRequired},    {KV_W("WPAPSK"), KV_W("TKIP"), kNever},
        {KV_W("WPAPSK"), KV_W("AES"), kNever},     {KV_W("WPA2PSK"), KV_W("TKIP"), kNever},
        {KV_W("WPA2PSK"), KV_W("AES"), kNever},
    };
    bool oneX = Is(texts.useOneX, KV_W("true"));
    for (const auto &pair : kPairs)
        if (Is(texts.authentication, pair.authentication) && Is(texts.encryption, pair.encryption) &&
            (pair.oneX == kEither || (pair.oneX == kRequired) == oneX))
            return true;
    DebugPrintLevel(DEBUG_LEVEL_ERROR,
                    "[Korvane] CWlanProfileXml::BuildProfileXml(): profile refused: AuthMode %d with CipherMode %d "
                    "and Use8021X %d is no authentication and encryption pair the WLAN service takes\n",
                    static_cast<int>(profile.AuthMode), static_cast<int>(profile.CipherMode),
                    static_cast<int>(profile.Use8021X));
    return false;
}

// The name element's CDATA section around the profile name. A "]]>" inside
// it would end the section early, so the section is closed after its "]]"
// and a new one opened before the ">".
void AppendNameCdata(const ProfileTexts &texts, WideText &out) {
    LPCWSTR name = texts.rawSsid.c_str();
    DWORD length = texts.rawSsid.length();
    static const WCHAR kSplit[] = KV_W("]]><![CDATA[");
    out.Append(KV_W("<![CDATA["));
    for (DWORD i = 0; i < length; ++i) {
        WCHAR unit[2] = {name[i], 0};
        out.Append(unit);
        if (i + 2 < length && name[i] == ']' && name[i + 1] == ']' && name[i + 2] == '>') {
            out.Append(KV_W("]"));
            out.Append(kSplit);
            ++i;
        }
    }
    out.Append(KV_W("]]>"));
}

// keyIndex and keyMaterial of a WEP profile. The key record is built as for
// the driver (SoftAP::BuildWepKey, which the manager's BuildWepKey forwards
// to), then its key bytes are written in uppercase hexadecimal.
bool MakeWepKeyTexts(const ProfileData &profile, ProfileTexts &texts) {
    LONG use = profile.WEPKeyUse;
    if (use < 1 || use > 4) return true;
    const CHAR *keys[4] = {profile.WEPKey1, profile.WEPKey2, profile.WEPKey3, profile.WEPKey4};
    const LONG types[4] = {profile.WEPKey1Type, profile.WEPKey2Type, profile.WEPKey3Type, profile.WEPKey4Type};
    const WCHAR index[2] = {static_cast<WCHAR>('0' + use - 1), 0};
    texts.keyIndex.Append(index);
    const CHAR *key = keys[use - 1];
    if (key[0] == 0) return true;
    alignas(NDIS_802_11_KEY) BYTE record[kKeyRecordOverhead + kWlanWepKeyBytes] = {};
    NDIS_802_11_KEY *keyRecord = reinterpret_cast<NDIS_802_11_KEY *>(record);
    bool ok = SoftAP::BuildWepKey(keyRecord, sizeof(record), key, types[use - 1], use, use) == 1 &&
              texts.keyMaterial.AppendHex(record + kKeyRecordHeaderSize, keyRecord->KeyLength,
                                          WideText::HexCase::Upper);
    WipeSecret(record, sizeof(record));
    return ok ? true : Refuse("the WEP key does not fit its key record");
}

// The shared key of a profile without 802.1X.
bool MakeSharedKeyTexts(const ProfileData &profile, ProfileTexts &texts) {
    if (profile.Use8021X != 0) return true;
    bool wep = Is(texts.encryption, KV_W("WEP"));
    bool wpa = Is(texts.encryption, KV_W("TKIP")) || Is(texts.encryption, KV_W("AES"));
    if (!wep && !wpa) return true;
    bool hexKey = !wep && profile.WPAPSKLength == kProfilePskSize;
    // 64 characters are the 32-byte key in hexadecimal, never a passphrase
    // (which has at most 63): anything else there is no key Windows takes.
    if (hexKey && !AllHexDigits(reinterpret_cast<const CHAR *>(profile.WPAPSK), kProfilePskSize))
        return Refuse("WPAPSK of 64 characters is not 64 hexadecimal digits");
    texts.keyType = wep || hexKey ? KV_W("networkKey") : KV_W("passPhrase");
    // A protected key must be encrypted by the WLAN service's own account,
    // which a caller cannot do; WlanSetProfile takes the key in clear.
    texts.keyProtected = KV_W("false");
    if (wep) {
        if (!MakeWepKeyTexts(profile, texts)) return false;
        // The schema asks keyMaterial of every sharedKey, and Windows takes
        // no WEP profile without its key.
        if (texts.keyMaterial.empty()) return Refuse("a WEP profile without a transmit key");
        return true;
    }
    if (!AppendEscapedField(reinterpret_cast<const CHAR *>(profile.WPAPSK), profile.WPAPSKLength, kWlanPskWorkSize,
                            texts.keyMaterial))
        return Refuse("the pre-shared key cannot be carried in the document");
    if (texts.keyMaterial.empty()) {
        // No key, no shared key to describe; unless the IHV section carries
        // the security (the CCX networks), the profile is refused once that
        // section is known.
        texts.keyType = nullptr;
        texts.keyProtected = nullptr;
        texts.keyMissing = true;
    }
    return true;
}

void AppendDocument(const ProfileTexts &texts, WideText &out) {
    out.Append(kXmlDeclaration);
    Container root(KV_W("WLANProfile"), kWlanProfileNs, out);
    {
        Container name(KV_W("name"), out);
        AppendNameCdata(texts, out);
    }
    {
        Container ssidConfig(KV_W("SSIDConfig"), out);
        {
            Container ssid(KV_W("SSID"), out);
            CWlanProfileXml::AppendElement(KV_W("hex"), texts.hexSsid.c_str(), out);
            CWlanProfileXml::AppendElement(KV_W("name"), texts.escapedSsid.c_str(), out);
        }
        if (Is(texts.connectionType, KV_W("ESS"))) CWlanProfileXml::AppendElement(KV_W("nonBroadcast"), KV_W("true"), out);
    }
    CWlanProfileXml::AppendElement(KV_W("connectionType"), texts.connectionType, out);
    CWlanProfileXml::AppendElement(KV_W("connectionMode"), texts.connectionMode, out);
    CWlanProfileXml::AppendElement(KV_W("autoSwitch"), KV_W("false"), out);
    {
        Container msm(KV_W("MSM"), out);
        Container security(KV_W("security"), out);
        {
            Container authEncryption(KV_W("authEncryption"), out);
            CWlanProfileXml::AppendElement(KV_W("authentication"), texts.authentication, out);
            CWlanProfileXml::AppendElement(KV_W("encryption"), texts.encryption, out);
            CWlanProfileXml::AppendElement(KV_W("useOneX"), texts.useOneX, out);
        }
        {
            Container sharedKey(KV_W("sharedKey"), out);
            CWlanProfileXml::AppendElement(KV_W("keyType"), texts.keyType, out);
            CWlanProfileXml::AppendElement(KV_W("protected"), texts.keyProtected, out);
            CWlanProfileXml::AppendElement(KV_W("keyMaterial"), texts.keyMaterial.c_str(), out);
        }
        CWlanProfileXml::AppendElement(KV_W("keyIndex"), texts.keyIndex.c_str(), out);
        if (texts.pmkCache) {
            CWlanProfileXml::AppendElement(KV_W("PMKCacheMode"), KV_W("enabled"), out);
            CWlanProfileXml::AppendElement(KV_W("PMKCacheTTL"), KV_W("720"), out);
            CWlanProfileXml::AppendElement(KV_W("PMKCacheSize"), KV_W("128"), out);
            CWlanProfileXml::AppendElement(KV_W("preAuthMode"), KV_W("enabled"), out);
            CWlanProfileXml::AppendElement(KV_W("preAuthThrottle"), KV_W("3"), out);
        }
        Container oneX(KV_W("OneX"), kOneXNs, out);
        if (!texts.logonType.empty()) {
            CWlanProfileXml::AppendElement(KV_W("cacheUserData"), KV_W("true"), out);
            CWlanProfileXml::AppendElement(KV_W("maxAuthFailures"), KV_W("3"), out);
            CWlanProfileXml::AppendElement(KV_W("authMode"), texts.oneXAuthMode.c_str(), out);
            Container singleSignOn(KV_W("singleSignOn"), out);
            CWlanProfileXml::AppendElement(KV_W("type"), texts.logonType.c_str(), out);
            CWlanProfileXml::AppendElement(KV_W("maxDelay"), KV_W("10"), out);
        }
        out.Append(texts.eapPart);
    }
    CWlanProfileXml::AppendElement(KV_W("IHV"), texts.ihvPart.c_str(), out);
}

}  // namespace

CWlanProfileXml::CWlanProfileXml(CNativeWiFiMgr *owner, CRegistryClient *registryClient)
    : owner_(owner), registryClient_(registryClient), ihvSecurity_(registryClient) {}

void CWlanProfileXml::AppendElement(LPCWSTR name, LPCWSTR attributes, LPCWSTR content, WideText &out) {
    if (!content || content[0] == 0) return;
    AppendFullElement(name, attributes, content, out);
}

BYTE CWlanProfileXml::HexDigitValue(CHAR c) { return ::HexDigitValue(c); }

void CWlanProfileXml::HexTextToBytes(LPCSTR text, BYTE *bytes, DWORD count) {
    if (!text || !bytes) return;
    for (DWORD i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(16 * HexDigitValue(text[2 * i]) + HexDigitValue(text[2 * i + 1]));
}

void CWlanProfileXml::GetWCharAuthModeFromProfData(const ProfileData &profile, WideText &logonType,
                                                   WideText &authMode) {
    LONG sso = profile.SSOInfoInProf;
    if (!(sso & 1)) return;
    authMode.Append(sso & 2 ? KV_W("machineOrUser") : KV_W("user"));
    logonType.Append(sso & 4 ? KV_W("postLogon") : KV_W("preLogon"));
    DebugPrint("[KORVANE] GetWCharAuthModeFromProfData : PreLogon = %s\n", sso & 4 ? "postLogon" : "preLogon");
}

BOOL CWlanProfileXml::BuildEapConfigXml(const ProfileData &profile, WideText &eapOut, WideText &userOut,
                                        HMODULE *eapFastModule) {
    DebugPrint("[KORVANE] GetWCharAuthModeFromProfData :ProfileData->b8021X = %d\n", profile.Use8021X);
    if (profile.Use8021X != 1) return TRUE;
    switch (profile.AuthenProtocol) {
    case 0:
        if (profile.TunnelProtocol == 26) return peapMschapV2_.BuildXml(profile, eapOut, userOut);
        if (profile.TunnelProtocol == 13) return peapTls_.BuildXml(profile, eapOut, userOut);
        if (profile.TunnelProtocol == 6) return peapGtc_.BuildXml(profile, eapOut);
        break;
    case 1: return eapTls_.BuildXml(profile, eapOut, userOut);
    case 3: return eapFast_.BuildXml(profile, eapOut, eapFastModule);
    case 5: return leap_.BuildXml(profile, eapOut);
    default: break;
    }
    // Any other method has no builder, and the profile carries no EAP part.
    DebugPrintLevel(DEBUG_LEVEL_WARNING,
                    "[Korvane] CWlanProfileXml::BuildEapConfigXml(): no EAP configuration for method %d, inner %d\n",
                    profile.AuthenProtocol, profile.TunnelProtocol);
    return TRUE;
}

BOOL CWlanProfileXml::BuildProfileXml(LPWSTR profileName, const ProfileData *profile, LONG *bssType,
                                      LPWSTR profileXml, LPWSTR userXml, HMODULE *certMgrModule,
                                      HMODULE *eapFastModule) {
    if (!profileName || !profile || !bssType || !profileXml || !userXml) return Refuse("a buffer is missing");
    WideText nameOut(profileName, kWlanProfileNameUnits), documentOut(profileXml, kWlanProfileXmlUnits),
        userOut(userXml, kWlanUserXmlUnits);
    nameOut.Clear();
    documentOut.Clear();
    userOut.Clear();
    if (profile->SSIDLength > kProfileSsidSize) return Refuse("the SSID is longer than 32 bytes");
    // A document without an SSID names no network; the WLAN service takes
    // no profile without one.
    if (profile->SSIDLength == 0) return Refuse("the SSID is empty");
    if (profile->WPAPSKLength > kProfilePskSize) return Refuse("the pre-shared key is longer than 64 bytes");

    ProfileTexts texts;
    bool ok = true;
    {
        const CHAR *ssid = reinterpret_cast<const CHAR *>(profile->SSID);
        texts.hexSsid.AppendHex(profile->SSID, profile->SSIDLength, WideText::HexCase::Lower);
        if (XmlCanCarryAnsi(ssid, profile->SSIDLength)) {
            texts.rawSsid.AppendAnsi(ssid, profile->SSIDLength);
            AppendEscapedField(ssid, profile->SSIDLength, kWlanSsidWorkSize, texts.escapedSsid);
        } else {
            // Bytes that XML cannot carry (a zero, a control byte): the SSID
            // travels in its hexadecimal form only, which also names the
            // profile.
            DebugPrintLevel(DEBUG_LEVEL_WARNING,
                            "[Korvane] CWlanProfileXml::BuildProfileXml(): the SSID holds bytes XML cannot carry; "
                            "the profile is named by its hexadecimal form\n");
            texts.rawSsid.Append(texts.hexSsid);
        }

        bool adHoc = profile->NetworkType == 0;
        texts.connectionType = adHoc ? KV_W("IBSS") : KV_W("ESS");
        texts.connectionMode = adHoc || profile->UseDiagnostic == 1 ? KV_W("manual") : KV_W("auto");
        texts.authentication = AuthenticationText(profile->AuthMode, profile->CipherMode);
        texts.encryption = EncryptionText(profile->AuthMode, profile->CipherMode);
        texts.useOneX = profile->Use8021X == 1 ? KV_W("true") : KV_W("false");
        ok = AuthEncryptionAccepted(*profile, texts) && MakeSharedKeyTexts(*profile, texts);
        texts.pmkCache = profile->AuthMode == 6;
        GetWCharAuthModeFromProfData(*profile, texts.logonType, texts.oneXAuthMode);
        ok = ok && BuildEapConfigXml(*profile, texts.eapPart, userOut, eapFastModule);
        // OneX must carry an EAP configuration. 802.1X without one cannot
        // be described; single sign-on without 802.1X has nothing to apply
        // to and is left out.
        if (ok && texts.eapPart.empty()) {
            if (profile->Use8021X == 1) {
                ok = Refuse("802.1X without an EAP method the library can describe");
            } else if (!texts.logonType.empty()) {
                DebugPrintLevel(DEBUG_LEVEL_WARNING,
                                "[Korvane] CWlanProfileXml::BuildProfileXml(): single sign-on without 802.1X is "
                                "left out\n");
                texts.logonType.Clear();
                texts.oneXAuthMode.Clear();
            }
        }
        if (ok) {
            // The WAPI pre-shared key, terminated for the IHV builder.
            CHAR psk[kProfilePskSize + 1] = {};
            if (profile->AuthMode == 10) std::memcpy(psk, profile->WPAPSK, profile->WPAPSKLength);
            ihvSecurity_.BuildIhvXml(*profile, texts.ihvPart, psk, certMgrModule);
            WipeSecret(psk, sizeof(psk));
            if (texts.keyMissing && texts.ihvPart.empty()) ok = Refuse("a pre-shared key profile without a key");
        }
    }
    if (ok) {
        nameOut.Append(texts.rawSsid);
        AppendDocument(texts, documentOut);
        ok = !texts.rawSsid.overflowed() && !texts.escapedSsid.overflowed() && !texts.hexSsid.overflowed() &&
             !texts.eapPart.overflowed() && !texts.ihvPart.overflowed() && !userOut.overflowed() &&
             !nameOut.overflowed();
        if (!ok) Refuse("a text does not fit its buffer");
        else if (documentOut.overflowed()) ok = Refuse("the profile document does not fit its buffer");
    }
    if (ok) {
        *bssType = profile->NetworkType == 0   ? kDot11BssTypeIndependent
                   : profile->NetworkType == 1 ? kDot11BssTypeInfrastructure
                                               : kDot11BssTypeAny;
        return TRUE;
    }
    nameOut.Clear();
    documentOut.Clear();
    userOut.Clear();
    return FALSE;
}
