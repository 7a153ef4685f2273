// The IHV part of a WLAN profile document, for the two kinds of security the
// WLAN service leaves to the adapter maker's extension: Cisco CCX (CCKM, the
// CCX open network and CCX WPA2) and WAPI (pre-shared key or certificates).
//
// For WAPI the builder also prepares the WAPI supplicant: the key or the
// certificate paths go to the certificate library QuCertMgr.dll, and what it
// returns (a value and a MAC) is written with the supplicant's settings under
// HKEY_CLASSES_ROOT through the registry client.
//
// QuCertMgr.dll exports (cdecl, looked up by name; results are not used):
//
//   LONG QuCertMgr_InstallPSK(LONG keyType, LPCSTR psk,
//                             BYTE **value, DWORD *valueLength,
//                             BYTE **mac, DWORD *macLength)
//   LONG QuCertMgr_InstallCert(LPCSTR userCertPath, LPCSTR asCertPath,
//                              BYTE **value, DWORD *valueLength,
//                              BYTE **mac, DWORD *macLength)
//
// *value and *mac point to zero-filled buffers of kWapiValueBufferSize and
// kWapiMacBufferSize bytes and the lengths start at 0; the library fills the
// buffers and sets the lengths. Output that claims more than a buffer holds,
// or that was moved to memory of the library's own, is not trusted: it is
// dropped (empty value and MAC) and logged.
#pragma once
#include <windows.h>

#include "nativewifi/profile_data.h"
#include "nativewifi/xml_text.h"

class CRegistryClient;

typedef LONG(__cdecl *PFN_QuCertMgr_InstallPSK)(LONG keyType, LPCSTR psk, BYTE **value, DWORD *valueLength,
                                                BYTE **mac, DWORD *macLength);
typedef LONG(__cdecl *PFN_QuCertMgr_InstallCert)(LPCSTR userCertPath, LPCSTR asCertPath, BYTE **value,
                                                 DWORD *valueLength, BYTE **mac, DWORD *macLength);

constexpr DWORD kWapiValueBufferSize = 128;
constexpr DWORD kWapiMacBufferSize = 17;

// The WAPI supplicant's key under HKEY_CLASSES_ROOT and its subkeys.
extern const CHAR kWapiSupplicantKey[];  // "CLSID\{73407EDC-77F8-4183-9F20-D35867E6FEF2}"
extern const CHAR kWapiAuthSubKey[];     // "Wapi_auth"
extern const CHAR kWapiCertSubKey[];     // "Cert"
extern const CHAR kWapiX509SubKey[];     // "X509Cert0"

// The namespaces of the two IHV security schemas.
extern const WCHAR kCcxNamespace[];
extern const WCHAR kWapiIhvNamespace[];

// Writes the WAPI supplicant's settings. Single failed writes are left to
// the registry client's fall-back and otherwise ignored.
class CWapiRegistry {
public:
    // Not owned; with no client nothing is written.
    explicit CWapiRegistry(CRegistryClient *registryClient) : registryClient_(registryClient) {}
    CWapiRegistry(const CWapiRegistry &) = delete;
    CWapiRegistry &operator=(const CWapiRegistry &) = delete;

    // Cert: cert_already .. CurrentCertType with CertX509Num "0", then
    // pskvalue and pskmac.
    void WritePskSettings(const BYTE *value, DWORD valueLength, const BYTE *mac, DWORD macLength);
    // Cert: cert_already .. CurrentCertType with CertX509Num "1", then
    // UserCertPath and ASCertPath.
    void WriteCertPaths(LPCSTR userCertPath, LPCSTR asCertPath);
    // X509Cert0: CertState "20", SetPwd "0", value and mac.
    void WriteX509Cert(const BYTE *value, DWORD valueLength, const BYTE *mac, DWORD macLength);
    // WriteCertPaths, then WriteX509Cert.
    void WriteCertSettings(LPCSTR userCertPath, LPCSTR asCertPath, const BYTE *value, DWORD valueLength,
                           const BYTE *mac, DWORD macLength);

    // The registry client's SetValue (encrypt flag 1) and CreateKey
    // (setting kind 0) with this writer's client.
    LONG SetValue(HKEY key, LPCSTR valueName, DWORD type, const BYTE *data, DWORD dataLength, LPCSTR keyPath,
                  int kind, HKEY root);
    LONG CreateKey(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY outKey, LPDWORD disposition);

    struct Value {
        LPCSTR name;
        DWORD type;
        const BYTE *data;
        DWORD length;
    };

private:
    // Opens (or creates) Wapi_auth\subKey and writes the values in order.
    void WriteKey(LPCSTR subKey, const Value *values, DWORD count);
    void WriteCommonCertValues(Value *out, LPCSTR x509Count);

    CRegistryClient *registryClient_;
};

class CIhvSecurityXml {
public:
    // Not owned.
    explicit CIhvSecurityXml(CRegistryClient *registryClient)
        : wapiRegistry_(registryClient), registryClient_(registryClient) {}
    CIhvSecurityXml(const CIhvSecurityXml &) = delete;
    CIhvSecurityXml &operator=(const CIhvSecurityXml &) = delete;

    // Appends the IHV element's content to out; nothing unless the record
    // is an infrastructure profile. psk is the zero-terminated pre-shared
    // key text of a WAPI-PSK record (may be null otherwise);
    // certMgrModule points to QuCertMgr.dll's handle (either may be null,
    // which skips the library's calls).
    void BuildIhvXml(const ProfileData &profile, WideText &out, LPCSTR psk, HMODULE *certMgrModule);
    void BuildIhvSecurity(const ProfileData &profile, WideText &out, LPCSTR psk, HMODULE *certMgrModule);
    static void BuildOuiHeader(WideText &out);

private:
    void BuildCcx(const ProfileData &profile, WideText &out);
    void BuildWapiPsk(const ProfileData &profile, WideText &out, LPCSTR psk, HMODULE module);
    void BuildWapiCert(const ProfileData &profile, WideText &out, HMODULE module);

    CWapiRegistry wapiRegistry_;
    CRegistryClient *registryClient_;
};
