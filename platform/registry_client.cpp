// How a write travels: the Win32 call first; on failure, when the caller may
// use the registry service, the same operation as one request to the
// service, which is bound on first need (never while the library loads).
// A request that cannot be sent leaves the Win32 error standing.
#include "registry_client.h"

#include <rpc.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "KorvaneRegistry.h"
#include "platform/debug_log.h"

const LPCSTR kPasswordValueNames[kPasswordValueNameCount] = {
    "LeapPassword", "Password", "TunnelPassword", "WEPKey1", "WEPKey2",  "WEPKey3",
    "WEPKey4",      "WPAPSK",   "Key",            "ID",      "TunnelID", "LeapUserName",
};

bool IsPasswordValueName(LPCSTR valueName) {
    if (!valueName) return false;
    // The registry folds case in ASCII whatever the user's locale, so the
    // comparison does too (lstrcmpiA would follow the locale).
    auto asciiLower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (LPCSTR name : kPasswordValueNames) {
        LPCSTR a = valueName, b = name;
        while (*a && asciiLower(*a) == asciiLower(*b)) ++a, ++b;
        if (*a == '\0' && *b == '\0') return true;
    }
    return false;
}

// Memory routines the RPC run time calls for the client stubs.
extern "C" void *__RPC_USER MIDL_user_allocate(size_t size) { return std::malloc(size); }
extern "C" void __RPC_USER MIDL_user_free(void *p) { std::free(p); }

namespace {

const char kProtocolSequence[] = "ncalrpc";
const char kEndpoint[] = "//.//QuentaRegistry";

// The registry service runs as LocalSystem (S-1-5-18). The binding asks the
// RPC run time to verify that the endpoint's server runs under that account,
// so that a process of another account that took the endpoint name never
// receives a request.
BYTE kLocalSystemSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};

DWORD ArgumentSpace(DWORD length) { return 4 + length; }

void PutDword(BYTE *at, DWORD value) {
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
    at[2] = static_cast<BYTE>(value >> 16);
    at[3] = static_cast<BYTE>(value >> 24);
}

// Scrambled and plain password texts do not outlive the call.
void Wipe(void *p, DWORD n) {
    volatile BYTE *q = static_cast<volatile BYTE *>(p);
    while (n--) *q++ = 0;
}

DWORD TextBytes(LPCSTR text) { return static_cast<DWORD>(std::strlen(text ? text : "")) + 1; }

}  // namespace

CRegistryClient::CRegistryClient(int allowAdvance, int allowProfile, int encryptPasswords, int isAdministrator,
                                 int isVistaOrLater)
    : m_nAllowAdvance(allowAdvance),
      m_nAllowProfile(allowProfile),
      m_nEncryptPasswords(encryptPasswords),
      m_nIsAdministrator(isAdministrator),
      m_nIsVistaOrLater(isVistaOrLater) {}

CRegistryClient::~CRegistryClient() {
    if (m_nConnected) Disconnect();
}

int CRegistryClient::Connect() {
    if (m_nConnected) Disconnect();
    RPC_CSTR binding = nullptr;
    RPC_STATUS status = RpcStringBindingComposeA(nullptr, (RPC_CSTR)kProtocolSequence, nullptr, (RPC_CSTR)kEndpoint,
                                                 nullptr, &binding);
    if (status != RPC_S_OK) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient::Connect: RpcStringBindingComposeA %ld\n",
                        (long)status);
        return 0;
    }
    m_pszStringBinding = binding;
    status = RpcBindingFromStringBindingA(binding, &hKorvaneRegistryBinding);
    if (status != RPC_S_OK) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient::Connect: RpcBindingFromStringBindingA %ld\n",
                        (long)status);
        RpcStringFreeA(&m_pszStringBinding);
        m_pszStringBinding = nullptr;
        hKorvaneRegistryBinding = nullptr;
        return 0;
    }
    const RegistryBindingSecurity security = BindingSecurity(m_nIsVistaOrLater);
    RPC_SECURITY_QOS_V3_A qos = {};
    qos.Version = security.qosVersion;
    qos.Capabilities = security.capabilities;
    qos.IdentityTracking = security.identityTracking;
    qos.ImpersonationType = security.impersonationType;
    if (security.checksServerSid) qos.Sid = kLocalSystemSid;
    status = RpcBindingSetAuthInfoExA(hKorvaneRegistryBinding, nullptr, security.authnLevel, security.authnService,
                                      nullptr, RPC_C_AUTHZ_NONE, reinterpret_cast<RPC_SECURITY_QOS *>(&qos));
    if (status == RPC_S_OK) status = RpcMgmtIsServerListening(hKorvaneRegistryBinding);
    if (status != RPC_S_OK) {
        // RPC_S_NOT_LISTENING: no service; anything else, among them a server
        // that is not the service, is refused alike.
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CRegistryClient::Connect: registry service unavailable %ld\n",
                        (long)status);
        RpcStringFreeA(&m_pszStringBinding);
        m_pszStringBinding = nullptr;
        RpcBindingFree(&hKorvaneRegistryBinding);
        hKorvaneRegistryBinding = nullptr;
        return 0;
    }
    m_nConnected = 1;
    return 1;
}

int CRegistryClient::Disconnect() {
    m_nConnected = 0;
    if (m_pszStringBinding && RpcStringFreeA(&m_pszStringBinding) != RPC_S_OK) return 0;
    m_pszStringBinding = nullptr;
    if (hKorvaneRegistryBinding && RpcBindingFree(&hKorvaneRegistryBinding) != RPC_S_OK) return 0;
    hKorvaneRegistryBinding = nullptr;
    return 1;
}

RegistryBindingSecurity CRegistryClient::BindingSecurity(int isVistaOrLater) {
    // The service acts with its own rights; it needs to know who calls, not
    // to act as the caller: identification only.
    if (isVistaOrLater)
        return {RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, RPC_C_SECURITY_QOS_VERSION_3,
                RPC_C_QOS_CAPABILITIES_MUTUAL_AUTH | RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT, RPC_C_QOS_IDENTITY_STATIC,
                RPC_C_IMP_LEVEL_IDENTIFY, TRUE};
    return {RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, RPC_C_SECURITY_QOS_VERSION_1,
            RPC_C_QOS_CAPABILITIES_DEFAULT, RPC_C_QOS_IDENTITY_STATIC, RPC_C_IMP_LEVEL_IDENTIFY, FALSE};
}

BOOL CRegistryClient::IsServiceAllowed(int kind) const {
    if (m_nIsVistaOrLater) return m_nIsAdministrator || m_nAllowAdvance == 1;
    if (m_nIsAdministrator) return FALSE;
    return (kind == REG_KIND_PROFILE ? m_nAllowProfile : m_nAllowAdvance) == 1;
}

BOOL CRegistryClient::EnsureServiceListening() {
    if (!m_nConnected) m_nConnected = Connect();
    if (!m_nConnected) return FALSE;
    if (RpcMgmtIsServerListening(hKorvaneRegistryBinding) != RPC_S_OK) {
        DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CRegistryClient: registry service stopped listening\n");
        Disconnect();
        return FALSE;
    }
    return TRUE;
}

namespace {
// The predefined roots a forwarded request can name, with their codes.
struct PredefinedRoot {
    HKEY root;
    DWORD code;
};
const PredefinedRoot kPredefinedRoots[] = {
    {HKEY_LOCAL_MACHINE, REGROOT_LOCAL_MACHINE}, {HKEY_CLASSES_ROOT, REGROOT_CLASSES_ROOT},
    {HKEY_CURRENT_USER, REGROOT_CURRENT_USER},   {HKEY_USERS, REGROOT_USERS},
    {HKEY_CURRENT_CONFIG, REGROOT_CURRENT_CONFIG},
};

const PredefinedRoot *FindPredefinedRoot(HKEY root) {
    for (const PredefinedRoot &entry : kPredefinedRoots)
        if (entry.root == root) return &entry;
    return nullptr;
}
}  // namespace

DWORD CRegistryClient::RootCode(HKEY root) {
    const PredefinedRoot *entry = FindPredefinedRoot(root);
    return entry ? entry->code : REGROOT_LOCAL_MACHINE;
}

// ---- request buffer ----

BOOL CRegistryClient::PackBinary(BYTE *buffer, DWORD &position, const BYTE *data, DWORD length) {
    if (!data && length) return FALSE;
    if (position > kRegRequestSize || length > kRegRequestSize ||
        ArgumentSpace(length) > kRegRequestSize - position)
        return FALSE;
    PutDword(buffer + position, length);
    if (length) std::memcpy(buffer + position + 4, data, length);
    position += ArgumentSpace(length);
    return TRUE;
}

BOOL CRegistryClient::PackString(BYTE *buffer, DWORD &position, LPCSTR text) {
    return PackBinary(buffer, position, reinterpret_cast<const BYTE *>(text ? text : ""), TextBytes(text));
}

BOOL CRegistryClient::PackDword(BYTE *buffer, DWORD &position, DWORD value) {
    BYTE bytes[4];
    PutDword(bytes, value);
    return PackBinary(buffer, position, bytes, 4);
}

BOOL CRegistryClient::CallService(GuardedCall call, void *context, LPCSTR procedure) {
    DWORD exception = 0;
    if (CallInExceptionFrame(call, context, &exception)) return TRUE;
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient: %s failed with exception %lu\n", procedure,
                    (unsigned long)exception);
    Disconnect();
    return FALSE;
}

BOOL CRegistryClient::SendRequest() {
    auto execute = [](void *buffer) { RegSrvExecute(static_cast<LONG>(kRegRequestSize), static_cast<BYTE *>(buffer)); };
    BOOL sent = EnsureServiceListening() && CallService(execute, m_RequestBuffer, "RegSrvExecute");
    // A forwarded password write leaves its scrambled form here.
    SecureZeroMemory(m_RequestBuffer, sizeof(m_RequestBuffer));
    return sent;
}

namespace {
// Builds a request argument by argument; one argument that does not fit
// spoils the whole request.
class RequestBuilder {
public:
    RequestBuilder(BYTE *buffer, RegRequestCode code, BYTE count) : buffer_(buffer) {
        std::memset(buffer_, 0, kRegRequestSize);
        buffer_[0] = code;
        buffer_[1] = count;
    }
    RequestBuilder &Text(LPCSTR text) {
        ok_ = ok_ && CRegistryClient::PackString(buffer_, position_, text);
        return *this;
    }
    RequestBuilder &Bytes(const BYTE *data, DWORD length) {
        ok_ = ok_ && CRegistryClient::PackBinary(buffer_, position_, data, length);
        return *this;
    }
    RequestBuilder &Dword(DWORD value) {
        ok_ = ok_ && CRegistryClient::PackDword(buffer_, position_, value);
        return *this;
    }
    BOOL Fits(LPCSTR operation) const {
        if (!ok_)
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient::%s: request does not fit %lu bytes\n",
                            operation, (unsigned long)kRegRequestSize);
        return ok_;
    }

private:
    BYTE *buffer_;
    DWORD position_ = kRegRequestHeaderSize;
    bool ok_ = true;
};
}  // namespace

BOOL CRegistryClient::SendSetValue(LPCSTR keyPath, LPCSTR valueName, DWORD type, const BYTE *data, DWORD dataLength,
                                   DWORD rootCode) {
    RequestBuilder r(m_RequestBuffer, REGREQ_SET_VALUE, 6);
    r.Text(keyPath).Text(valueName).Dword(type).Bytes(data, dataLength).Dword(dataLength).Dword(rootCode);
    return r.Fits("SendSetValue") && SendRequest();
}

BOOL CRegistryClient::SendCreateKey(LPCSTR keyPath, DWORD rootCode) {
    RequestBuilder r(m_RequestBuffer, REGREQ_CREATE_KEY, 2);
    r.Text(keyPath).Dword(rootCode);
    return r.Fits("SendCreateKey") && SendRequest();
}

BOOL CRegistryClient::SendDeleteKey(LPCSTR parentPath, LPCSTR subKeyName) {
    RequestBuilder r(m_RequestBuffer, REGREQ_DELETE_KEY, 2);
    r.Text(parentPath).Text(subKeyName);
    return r.Fits("SendDeleteKey") && SendRequest();
}

BOOL CRegistryClient::SendDeleteValue(LPCSTR keyPath, LPCSTR valueName) {
    RequestBuilder r(m_RequestBuffer, REGREQ_DELETE_VALUE, 2);
    r.Text(keyPath).Text(valueName);
    return r.Fits("SendDeleteValue") && SendRequest();
}

BOOL CRegistryClient::SendDeleteTree(LPCSTR parentPath, LPCSTR subKeyName) {
    RequestBuilder r(m_RequestBuffer, REGREQ_DELETE_TREE, 2);
    r.Text(parentPath).Text(subKeyName);
    return r.Fits("SendDeleteTree") && SendRequest();
}

BOOL CRegistryClient::SendKeyDwordRequest(LPCSTR text, DWORD value) {
    RequestBuilder r(m_RequestBuffer, REGREQ_KEY_DWORD, 2);
    r.Text(text).Dword(value);
    return r.Fits("SendKeyDwordRequest") && SendRequest();
}

BOOL CRegistryClient::SendCopyKey(LPCSTR sourceParentPath, LPCSTR destinationPath, LPCSTR sourceSubKeyName) {
    RequestBuilder r(m_RequestBuffer, REGREQ_COPY_KEY, 3);
    r.Text(sourceParentPath).Text(destinationPath).Text(sourceSubKeyName);
    return r.Fits("SendCopyKey") && SendRequest();
}

BOOL CRegistryClient::SendSetNetConfig(LPCSTR connectionName, LPCSTR ipAddress, LPCSTR subnetMask, LPCSTR gateway,
                                       LPCSTR dhcp) {
    RequestBuilder r(m_RequestBuffer, REGREQ_SET_NET_CONFIG, 5);
    r.Text(connectionName).Text(ipAddress).Text(subnetMask).Text(gateway).Text(dhcp);
    return r.Fits("SendSetNetConfig") && SendRequest();
}

// ---- operations ----

BOOL CRegistryClient::StoredAsSent(HKEY root, LPCSTR keyPath, LPCSTR valueName, DWORD type, const BYTE *data,
                                   DWORD length) const {
    // The service answers nothing: what it stored is read back, which any
    // user may do where the service writes for them.
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key);
    BOOL same = FALSE;
    if (rc == ERROR_SUCCESS) {
        // Room for the data and the terminator a text may have been given.
        std::vector<BYTE> stored(static_cast<size_t>(length) + 2, 0);
        DWORD storedType = REG_NONE;
        DWORD storedLength = static_cast<DWORD>(stored.size());
        rc = RegQueryValueExA(key, valueName, nullptr, &storedType, stored.data(), &storedLength);
        RegCloseKey(key);
        const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
        const bool terminatorAdded = text && storedLength == length + 1 && stored[length] == 0 &&
                                     (length == 0 || data[length - 1] != 0);
        same = rc == ERROR_SUCCESS && storedType == type && (storedLength == length || terminatorAdded) &&
               (length == 0 || std::memcmp(stored.data(), data, length) == 0);
        SecureZeroMemory(stored.data(), stored.size());
    }
    if (!same)
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] CRegistryClient::SetValue: the registry service did not store %s as sent (%ld)\n",
                        valueName ? valueName : "", (long)rc);
    return same;
}

namespace {
// A forwarded request names its root by code, and only the five predefined
// roots have one: any other handle (an open key, HKEY_PERFORMANCE_DATA)
// would arrive as HKEY_LOCAL_MACHINE, so its write stays refused.
bool ForwardableRoot(HKEY root, LPCSTR operation) {
    if (FindPredefinedRoot(root)) return true;
    DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient::%s: root 0x%08lx is no predefined key, not forwarded\n",
                    operation, (unsigned long)(reinterpret_cast<UINT_PTR>(root) & 0xFFFFFFFFu));
    return false;
}
}  // namespace

template <typename Send>
LONG CRegistryClient::Forward(LONG win32Error, int kind, LPCSTR operation, Send send) {
    if (!IsServiceAllowed(kind)) return win32Error;
    if (!send()) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] CRegistryClient::%s: failed with %ld and the registry service cannot take it\n",
                        operation, (long)win32Error);
        return win32Error;
    }
    return ERROR_SUCCESS;
}

LONG CRegistryClient::OpenKey(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY outKey, int kind) {
    LONG rc = RegOpenKeyExA(root, path, options, access, outKey);
    if (rc == ERROR_SUCCESS) return rc;
    return IsServiceAllowed(kind) ? ERROR_SUCCESS : rc;
}

LONG CRegistryClient::CreateKey(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                                LPSECURITY_ATTRIBUTES securityAttributes, PHKEY outKey, LPDWORD disposition,
                                int kind) {
    LONG rc = RegCreateKeyExA(root, path, reserved, keyClass, options, access, securityAttributes, outKey,
                              disposition);
    if (rc == ERROR_SUCCESS || !ForwardableRoot(root, "CreateKey")) return rc;
    return Forward(rc, kind, "CreateKey", [&] { return SendCreateKey(path, RootCode(root)); });
}

LONG CRegistryClient::SetValue(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE *data,
                               DWORD dataLength, LPCSTR keyPath, int kind, HKEY root, int encrypt) {
    const BYTE *bytes = data;
    DWORD length = dataLength;
    char scrambled[kPasswordBufferSize];
    if (encrypt == 1 && type == REG_SZ && data && m_nEncryptPasswords && IsPasswordValueName(valueName)) {
        DWORD plainLength = 0;
        while (plainLength < dataLength && data[plainLength]) ++plainLength;
        if (plainLength > kMaxPlainPasswordLength) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient::SetValue: %s longer than %lu characters\n",
                            valueName, (unsigned long)kMaxPlainPasswordLength);
            return ERROR_INVALID_PARAMETER;
        }
        if (plainLength) {
            // The scrambled text's length without its terminator, directly
            // and through the service; the direct write keeps the terminator
            // that follows it, as RegSetValueExA does for REG_SZ.
            length = m_Crypt.Encrypt(data, plainLength, scrambled, sizeof(scrambled));
            bytes = reinterpret_cast<const BYTE *>(scrambled);
        }
    }
    LONG rc = RegSetValueExA(key, valueName, reserved, type, bytes, length);
    if (rc != ERROR_SUCCESS && ForwardableRoot(root, "SetValue"))
        rc = Forward(rc, kind, "SetValue", [&] {
            return SendSetValue(keyPath, valueName, type, bytes, length, RootCode(root)) &&
                   StoredAsSent(root, keyPath, valueName, type, bytes, length);
        });
    if (bytes != data) Wipe(scrambled, sizeof(scrambled));
    return rc;
}

LONG CRegistryClient::QueryValue(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                 LPDWORD dataLength, int decrypt) {
    DWORD valueType = REG_NONE;
    DWORD bufferSize = dataLength ? *dataLength : 0;
    LONG rc = RegQueryValueExA(key, valueName, reserved, &valueType, data, dataLength);
    if (type && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *type = valueType;
    if (rc != ERROR_SUCCESS || decrypt != 1 || !data || !dataLength || valueType != REG_SZ ||
        !IsPasswordValueName(valueName))
        return rc;
    // Only what was returned is looked at.
    DWORD returned = *dataLength < bufferSize ? *dataLength : bufferSize;
    DWORD textLength = 0;
    while (textLength < returned && data[textLength]) ++textLength;
    if (textLength == 0) {
        // An empty password, stored with or without its terminator, reads
        // as the empty text.
        if (bufferSize) data[0] = 0;
        *dataLength = 0;
        return rc;
    }
    char text[kPasswordBufferSize];
    if (textLength >= sizeof(text) || !m_Crypt.IsEncrypted(std::string(reinterpret_cast<LPCSTR>(data), textLength).c_str())) {
        // A plain value stays as it was read; its length is that of its text
        // when the buffer holds a terminator after it.
        if (textLength < bufferSize) {
            data[textLength] = 0;
            *dataLength = textLength;
        }
        return rc;
    }
    std::memcpy(text, data, textLength);
    text[textLength] = 0;
    char plain[kPasswordBufferSize];
    DWORD plainLength = m_Crypt.Decrypt(text, textLength, plain, sizeof(plain));
    // The plain text is shorter than its scrambled form, so it and its
    // terminator fit where that was.
    std::memcpy(data, plain, plainLength);
    data[plainLength] = 0;
    *dataLength = plainLength;
    Wipe(plain, sizeof(plain));
    Wipe(text, sizeof(text));
    return rc;
}

LONG CRegistryClient::DeleteValue(HKEY key, LPCSTR valueName, HKEY root, LPCSTR keyPath, int kind) {
    LONG rc = RegDeleteValueA(key, valueName);
    if (rc == ERROR_SUCCESS) return rc;
    // The request names no root: the service deletes under
    // HKEY_LOCAL_MACHINE, so only a delete meant there may go to it.
    if (root != HKEY_LOCAL_MACHINE) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] CRegistryClient::DeleteValue: failed with %ld outside HKEY_LOCAL_MACHINE, not "
                        "forwarded\n",
                        (long)rc);
        return rc;
    }
    return Forward(rc, kind, "DeleteValue", [&] { return SendDeleteValue(keyPath, valueName); });
}

LONG CRegistryClient::DeleteKey(HKEY parent, LPCSTR subKeyName, LPCSTR parentPath, int kind) {
    LONG rc = RegDeleteKeyA(parent, subKeyName);
    if (rc == ERROR_SUCCESS) return rc;
    return Forward(rc, kind, "DeleteKey", [&] { return SendDeleteKey(parentPath, subKeyName); });
}

LONG CRegistryClient::DeleteTree(HKEY parent, LPCSTR subKeyName, LPCSTR parentPath, int kind) {
    LONG rc = static_cast<LONG>(SHDeleteKeyA(parent, subKeyName));
    if (rc == ERROR_SUCCESS) return rc;
    return Forward(rc, kind, "DeleteTree", [&] { return SendDeleteTree(parentPath, subKeyName); });
}

LONG CRegistryClient::CopyKey(HKEY source, LPCSTR sourceSubKeyName, HKEY destination, DWORD reserved,
                              LPCSTR sourceParentPath, LPCSTR destinationPath, int kind) {
    LONG rc = static_cast<LONG>(SHCopyKeyA(source, sourceSubKeyName, destination, reserved));
    if (rc == ERROR_SUCCESS) return rc;
    return Forward(rc, kind, "CopyKey",
                   [&] { return SendCopyKey(sourceParentPath, destinationPath, sourceSubKeyName); });
}

void CRegistryClient::SetNetConfig(LPCSTR connectionName, LPCSTR ipAddress, LPCSTR subnetMask, LPCSTR gateway,
                                   LPCSTR dhcp) {
    if (!SendSetNetConfig(connectionName, ipAddress, subnetMask, gateway, dhcp))
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CRegistryClient::SetNetConfig: not sent\n");
}

void CRegistryClient::KeyDwordRequest(LPCSTR text, DWORD value) { SendKeyDwordRequest(text, value); }

int CRegistryClient::IsServiceReady() {
    if (!EnsureServiceListening()) return 0;
    LONG state = 0;
    if (!CallService([](void *out) { RegSrvGetStatus(static_cast<LONG *>(out)); }, &state, "RegSrvGetStatus"))
        return 0;
    return state == 1 ? 1 : 0;
}

std::string CRegistryClient::EncryptValue(const std::string &text) const {
    if (text.empty() || !m_nEncryptPasswords) return text;
    if (text.size() > kMaxPlainPasswordLength) return std::string();
    char out[kPasswordBufferSize];
    DWORD n = m_Crypt.Encrypt(reinterpret_cast<const BYTE *>(text.data()), static_cast<DWORD>(text.size()), out,
                              sizeof(out));
    return std::string(out, n);
}

std::string CRegistryClient::DecryptValue(const std::string &text) const {
    if (text.empty()) return text;
    std::string out(text.size() + 1, '\0');
    DWORD n = m_Crypt.Decrypt(text.c_str(), static_cast<DWORD>(text.size()), out.data(),
                              static_cast<DWORD>(out.size()));
    out.resize(n);
    return out;
}
