#include "nativewifi/ihv_security_xml.h"

#include <cstdio>
#include <cstring>

#include "nativewifi/proc_lookup.h"
#include "platform/debug_log.h"
#include "platform/registry_client.h"
#include "platform/secure_wipe.h"

const CHAR kWapiSupplicantKey[] = "CLSID\\{73407EDC-77F8-4183-9F20-D35867E6FEF2}";
const CHAR kWapiAuthSubKey[] = "Wapi_auth";
const CHAR kWapiCertSubKey[] = "Cert";
const CHAR kWapiX509SubKey[] = "X509Cert0";

const WCHAR kCcxNamespace[] = KV_W("" KV_CISCO_CCX_NAMESPACE);
const WCHAR kWapiIhvNamespace[] = KV_W("http://www.wapi.org.cn/networking/WLAN/profile/IhvSecurity/v1");

namespace {

constexpr LPCSTR kInstallPskName = "QuCertMgr_InstallPSK";
constexpr LPCSTR kInstallCertName = "QuCertMgr_InstallCert";

const BYTE *Text(LPCSTR text) { return reinterpret_cast<const BYTE *>(text ? text : ""); }
DWORD TextLength(LPCSTR text) { return text ? static_cast<DWORD>(std::strlen(text)) : 0; }

// A record text of at most size bytes, up to its terminator.
DWORD FieldLength(const CHAR *field, DWORD size) {
    DWORD n = 0;
    while (field && n < size && field[n]) ++n;
    return n;
}

// <name xmlns="ns">
void AppendNamespacedOpenTag(LPCWSTR name, LPCWSTR ns, WideText &out) {
    out.Append(KV_W("<"));
    out.Append(name);
    out.Append(KV_W(" xmlns=\""));
    out.Append(ns);
    out.Append(KV_W("\">"));
}

void AppendEmptyElement(LPCWSTR name, WideText &out) { AppendFullElement(name, nullptr, nullptr, out); }

// The value and MAC buffers handed to the certificate library.
struct CertMgrOutput {
    BYTE value[kWapiValueBufferSize] = {};
    BYTE mac[kWapiMacBufferSize] = {};
    BYTE *valuePointer = value;
    BYTE *macPointer = mac;
    DWORD valueLength = 0;
    DWORD macLength = 0;

    CertMgrOutput() = default;
    CertMgrOutput(const CertMgrOutput &) = delete;
    CertMgrOutput &operator=(const CertMgrOutput &) = delete;
    ~CertMgrOutput() { Drop(); }

    void Drop() {
        WipeSecret(value, sizeof(value));
        WipeSecret(mac, sizeof(mac));
        valueLength = macLength = 0;
    }
    // What the library reported is used only when it lies inside our
    // buffers: more bytes than they hold, or output left somewhere else,
    // would be read from memory that is not ours.
    void Check(LPCSTR function) {
        if (valuePointer == value && macPointer == mac && valueLength <= sizeof(value) && macLength <= sizeof(mac))
            return;
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] CIhvSecurityXml: %s returned output outside its buffers (%lu, %lu bytes); "
                        "dropped\n",
                        function, static_cast<unsigned long>(valueLength), static_cast<unsigned long>(macLength));
        valuePointer = value;
        macPointer = mac;
        Drop();
    }
};

}  // namespace

// ------------------------------------------------------------ CWapiRegistry

LONG CWapiRegistry::SetValue(HKEY key, LPCSTR valueName, DWORD type, const BYTE *data, DWORD dataLength,
                             LPCSTR keyPath, int kind, HKEY root) {
    if (!registryClient_) return ERROR_INVALID_HANDLE;
    return registryClient_->SetValue(key, valueName, 0, type, data, dataLength, keyPath, kind, root, 1);
}

LONG CWapiRegistry::CreateKey(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY outKey,
                              LPDWORD disposition) {
    if (!registryClient_) return ERROR_INVALID_HANDLE;
    return registryClient_->CreateKey(root, path, 0, nullptr, options, access, nullptr, outKey, disposition,
                                      REG_KIND_ADVANCE);
}

void CWapiRegistry::WriteKey(LPCSTR subKey, const Value *values, DWORD count) {
    if (!registryClient_) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CWapiRegistry: no registry client for %s\n", subKey);
        return;
    }
    CHAR path[MAX_PATH] = {};
    std::snprintf(path, sizeof(path), "%s\\%s\\%s", kWapiSupplicantKey, kWapiAuthSubKey, subKey);
    HKEY key = nullptr;
    // A plain open: the client's own open reports a missing key as opened
    // when the service may be used, and the key would never be created.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        key = nullptr;
        // The registry service may do the work and leave the handle unset;
        // each write then reaches the key by its path.
        if (CreateKey(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, &key, nullptr) != ERROR_SUCCESS) {
            key = nullptr;
            DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CWapiRegistry: cannot create %s\n", path);
        }
    }
    for (DWORD i = 0; i < count; ++i) {
        const Value &v = values[i];
        LONG rc = SetValue(key, v.name, v.type, v.data ? v.data : Text(nullptr), v.length, path, REG_KIND_ADVANCE,
                           HKEY_CLASSES_ROOT);
        if (rc != ERROR_SUCCESS)
            DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CWapiRegistry: writing %s failed (%ld)\n", v.name,
                            static_cast<long>(rc));
    }
    if (key) RegCloseKey(key);
}

namespace {

constexpr DWORD kCurrentCert = 0xFFFFFFFF;
constexpr DWORD kCurrentCertType = 3;
constexpr DWORD kCommonCertValueCount = 6;

}  // namespace

void CWapiRegistry::WriteCommonCertValues(Value *out, LPCSTR x509Count) {
    out[0] = {"cert_already", REG_SZ, Text("1"), 1};
    out[1] = {"CertGBWNum", REG_SZ, Text("0"), 1};
    out[2] = {"CertX509Num", REG_SZ, Text(x509Count), TextLength(x509Count)};
    out[3] = {"WAPI", REG_SZ, Text(""), 0};
    out[4] = {"CurrentCert", REG_DWORD, reinterpret_cast<const BYTE *>(&kCurrentCert), sizeof(DWORD)};
    out[5] = {"CurrentCertType", REG_DWORD, reinterpret_cast<const BYTE *>(&kCurrentCertType), sizeof(DWORD)};
}

void CWapiRegistry::WritePskSettings(const BYTE *value, DWORD valueLength, const BYTE *mac, DWORD macLength) {
    Value values[kCommonCertValueCount + 2];
    WriteCommonCertValues(values, "0");
    values[kCommonCertValueCount] = {"pskvalue", REG_BINARY, value, value ? valueLength : 0};
    values[kCommonCertValueCount + 1] = {"pskmac", REG_BINARY, mac, mac ? macLength : 0};
    WriteKey(kWapiCertSubKey, values, kCommonCertValueCount + 2);
}

void CWapiRegistry::WriteCertPaths(LPCSTR userCertPath, LPCSTR asCertPath) {
    Value values[kCommonCertValueCount + 2];
    WriteCommonCertValues(values, "1");
    values[kCommonCertValueCount] = {"UserCertPath", REG_SZ, Text(userCertPath), TextLength(userCertPath)};
    values[kCommonCertValueCount + 1] = {"ASCertPath", REG_SZ, Text(asCertPath), TextLength(asCertPath)};
    WriteKey(kWapiCertSubKey, values, kCommonCertValueCount + 2);
}

void CWapiRegistry::WriteX509Cert(const BYTE *value, DWORD valueLength, const BYTE *mac, DWORD macLength) {
    const Value values[] = {
        {"CertState", REG_SZ, Text("20"), 2},
        {"SetPwd", REG_SZ, Text("0"), 1},
        {"value", REG_BINARY, value, value ? valueLength : 0},
        {"mac", REG_BINARY, mac, mac ? macLength : 0},
    };
    WriteKey(kWapiX509SubKey, values, 4);
}

void CWapiRegistry::WriteCertSettings(LPCSTR userCertPath, LPCSTR asCertPath, const BYTE *value, DWORD valueLength,
                                      const BYTE *mac, DWORD macLength) {
    WriteCertPaths(userCertPath, asCertPath);
    WriteX509Cert(value, valueLength, mac, macLength);
}

// ------------------------------------------------------------ CIhvSecurityXml

void CIhvSecurityXml::BuildOuiHeader(WideText &out) {
    AppendOpenTag(KV_W("OUIHeader"), nullptr, out);
    AppendFullElement(KV_W("OUI"), nullptr, KV_W("004096"), out);
    AppendFullElement(KV_W("type"), nullptr, KV_W("00"), out);
    AppendCloseTag(KV_W("OUIHeader"), out);
}

void CIhvSecurityXml::BuildIhvXml(const ProfileData &profile, WideText &out, LPCSTR psk, HMODULE *certMgrModule) {
    if (profile.NetworkType != 1) return;
    BuildIhvSecurity(profile, out, psk, certMgrModule);
}

void CIhvSecurityXml::BuildIhvSecurity(const ProfileData &profile, WideText &out, LPCSTR psk,
                                       HMODULE *certMgrModule) {
    LONG auth = profile.AuthMode, cipher = profile.CipherMode;
    bool ccx = auth == 13 || auth == 14 || (auth == 6 && (cipher == 9 || cipher == 10 || cipher == 11));
    bool wapi = auth == 10 || auth == 11;
    if (!ccx && !wapi) return;
    BuildOuiHeader(out);
    if (ccx) return BuildCcx(profile, out);

    HMODULE module = certMgrModule ? *certMgrModule : nullptr;
    if (!module)
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CIhvSecurityXml: %s not loaded\n", "QuCertMgr.dll");
    AppendOpenTag(KV_W("security"), nullptr, out);
    AppendNamespacedOpenTag(KV_W("IhvSecurity"), kWapiIhvNamespace, out);
    AppendFullElement(KV_W("IHVUsesFullSecurity"), nullptr, KV_W("TRUE"), out);
    AppendFullElement(KV_W("IHVAuthentication"), nullptr, KV_W("IWNAuthV1"), out);
    AppendFullElement(KV_W("IHVEncryption"), nullptr, KV_W("WPISMS4"), out);
    if (auth == 10) BuildWapiPsk(profile, out, psk, module);
    else BuildWapiCert(profile, out, module);
    AppendCloseTag(KV_W("IhvSecurity"), out);
    AppendCloseTag(KV_W("security"), out);
}

void CIhvSecurityXml::BuildCcx(const ProfileData &profile, WideText &out) {
    LONG auth = profile.AuthMode, cipher = profile.CipherMode;
    AppendOpenTag(KV_W("security"), nullptr, out);
    AppendNamespacedOpenTag(KV_W("CCX"), kCcxNamespace, out);
    if (auth == 14) {
        out.Append(KV_W("<openNetwork/>"));
    } else {
        LPCWSTR method = auth == 13 ? KV_W("cckm") : KV_W("wpa2");
        LPCWSTR encryption;
        if (auth == 13) encryption = cipher == 4 ? KV_W("TKIP") : cipher == 6 ? KV_W("AES") : KV_W("WEP");
        else encryption = cipher == 10 ? KV_W("TKIP") : cipher == 11 ? KV_W("AES") : KV_W("");
        AppendOpenTag(KV_W("authenticatingNetwork"), nullptr, out);
        AppendOpenTag(method, nullptr, out);
        AppendFullElement(KV_W("encryption"), nullptr, encryption, out);
        AppendCloseTag(method, out);
        AppendCloseTag(KV_W("authenticatingNetwork"), out);
    }
    AppendCloseTag(KV_W("CCX"), out);
    AppendCloseTag(KV_W("security"), out);
    AppendFullElement(KV_W("useMSOneX"), nullptr, KV_W("true"), out);
}

void CIhvSecurityXml::BuildWapiPsk(const ProfileData &profile, WideText &out, LPCSTR psk, HMODULE module) {
    AppendFullElement(KV_W("IHVSecurityParam1"), nullptr, KV_W("2"), out);
    auto install = LookupProc<PFN_QuCertMgr_InstallPSK>(module, kInstallPskName);
    if (module && !install)
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CIhvSecurityXml: %s not found\n", kInstallPskName);
    LONG keyType = profile.WAPIPSK_KEYTYPE;
    DWORD pskLength = FieldLength(psk, kProfilePskSize);
    CertMgrOutput output;
    if (keyType == 0 || keyType == 1) {
        AppendFullElement(KV_W("IHVSecurityParam2"), nullptr, keyType == 0 ? KV_W("0") : KV_W("1"), out);
        // The library gets a terminated copy: the record's key is not.
        CHAR key[kProfilePskSize + 1] = {};
        if (pskLength) std::memcpy(key, psk, pskLength);
        if (install) {
            install(keyType, key, &output.valuePointer, &output.valueLength, &output.macPointer, &output.macLength);
            output.Check(kInstallPskName);
        }
        WipeSecret(key, sizeof(key));
    } else {
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CIhvSecurityXml: WAPI key type %ld is not known\n",
                        static_cast<long>(keyType));
    }
    wapiRegistry_.WritePskSettings(output.value, output.valueLength, output.mac, output.macLength);

    AppendOpenTag(KV_W("IHVSecurityParam3"), nullptr, out);
    out.AppendHex(output.value, output.valueLength, WideText::HexCase::Lower);
    AppendCloseTag(KV_W("IHVSecurityParam3"), out);
    AppendOpenTag(KV_W("IHVSecurityParam4"), nullptr, out);
    out.AppendHex(output.mac, output.macLength, WideText::HexCase::Lower);
    AppendCloseTag(KV_W("IHVSecurityParam4"), out);
    if (keyType == 0 || keyType == 1) {
        AppendOpenTag(KV_W("IHVSecurityParam5"), nullptr, out);
        if (keyType == 0) out.AppendHex(reinterpret_cast<const BYTE *>(psk), pskLength, WideText::HexCase::Lower);
        else AppendEscapedText(psk, pskLength, out);
        AppendCloseTag(KV_W("IHVSecurityParam5"), out);
    }
    AppendEmptyElement(KV_W("IHVSecurityParam6"), out);
    AppendEmptyElement(KV_W("IHVSecurityParam7"), out);
}

void CIhvSecurityXml::BuildWapiCert(const ProfileData &profile, WideText &out, HMODULE module) {
    AppendFullElement(KV_W("IHVSecurityParam1"), nullptr, KV_W("1"), out);
    AppendEmptyElement(KV_W("IHVSecurityParam2"), out);
    AppendEmptyElement(KV_W("IHVSecurityParam3"), out);
    AppendEmptyElement(KV_W("IHVSecurityParam4"), out);
    AppendEmptyElement(KV_W("IHVSecurityParam5"), out);
    // Terminated copies: a full-length record path has no terminator.
    CHAR userPath[kProfilePathSize + 1] = {}, asPath[kProfilePathSize + 1] = {};
    DWORD userLength = FieldLength(profile.UserCertPath, kProfilePathSize);
    DWORD asLength = FieldLength(profile.ASCertPath, kProfilePathSize);
    std::memcpy(userPath, profile.UserCertPath, userLength);
    std::memcpy(asPath, profile.ASCertPath, asLength);
    CertMgrOutput output;
    auto install = LookupProc<PFN_QuCertMgr_InstallCert>(module, kInstallCertName);
    if (install) {
        install(userPath, asPath, &output.valuePointer, &output.valueLength, &output.macPointer, &output.macLength);
        output.Check(kInstallCertName);
    } else if (module) {
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CIhvSecurityXml: %s not found\n", kInstallCertName);
    }
    wapiRegistry_.WriteCertSettings(userPath, asPath, output.value, output.valueLength, output.mac,
                                    output.macLength);
    AppendOpenTag(KV_W("IHVSecurityParam6"), nullptr, out);
    AppendEscapedText(userPath, userLength, out);
    AppendCloseTag(KV_W("IHVSecurityParam6"), out);
    AppendOpenTag(KV_W("IHVSecurityParam7"), nullptr, out);
    AppendEscapedText(asPath, asLength, out);
    AppendCloseTag(KV_W("IHVSecurityParam7"), out);
}
