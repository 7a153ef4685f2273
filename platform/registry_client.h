// The one registry client of the process: every registry operation of the
// library goes through it.
//
// A write first goes to the Win32 call. When that fails and the settings let
// this caller use the privileged registry service, the same operation is
// sent to the service over local RPC as one 1024-byte request, and the
// operation reports success; the service answers nothing, so a value it was
// asked to set must read back as sent. When the request cannot be sent (no service,
// a service that does not listen or is not the real one, a request too
// large for the buffer) or the call fails on its way (a fault, a service
// that ends during the call or refuses the caller), the Win32 error is
// returned and logged; after a failed call the client binds again on the
// next forwarded operation.
//
// Values whose names are password value names are stored scrambled (when
// the EncryptedPassword setting is on) and read back in plain text.
//
// Request buffer of the service:
//
//   offset 0  request code          (RegRequestCode)
//   offset 1  argument count
//   offset 2  arguments, unaligned: a 32-bit little-endian length, then that
//             many bytes. Texts carry their terminating zero in the length;
//             a 32-bit argument has length 4.
//   the rest  zero; the buffer is always sent whole.
#pragma once
#include <windows.h>

#include <string>

#include "platform/exception_frame.h"
#include "platform/password_crypt.h"

// Which setting governs the fall-back on Windows 2000/XP.
enum RegSettingKind : int {
    REG_KIND_ADVANCE = 0,  // an access-point (advanced) setting
    REG_KIND_PROFILE = 1,  // a wireless-profile setting
};

// Request codes of the service's request buffer.
enum RegRequestCode : BYTE {
    REGREQ_SET_VALUE = 1,
    REGREQ_CREATE_KEY = 2,
    REGREQ_DELETE_KEY = 3,
    REGREQ_DELETE_VALUE = 4,
    REGREQ_DELETE_TREE = 5,
    REGREQ_KEY_DWORD = 6,
    REGREQ_COPY_KEY = 7,
    REGREQ_SET_NET_CONFIG = 8,
};

// Root codes of the requests.
enum RegRootCode : DWORD {
    REGROOT_LOCAL_MACHINE = 0,
    REGROOT_CLASSES_ROOT = 1,
    REGROOT_CURRENT_USER = 2,
    REGROOT_USERS = 3,
    REGROOT_CURRENT_CONFIG = 4,
};

constexpr DWORD kRegRequestSize = 1024;
constexpr DWORD kRegRequestHeaderSize = 2;
// Password values pass through 256-byte buffers: the scrambled form and its
// terminator must fit, so a plain password holds at most 124 characters.
constexpr DWORD kPasswordBufferSize = 256;
constexpr DWORD kMaxPlainPasswordLength = (kPasswordBufferSize - 1 - 6) / 2;

constexpr int kPasswordValueNameCount = 12;
extern const LPCSTR kPasswordValueNames[kPasswordValueNameCount];
// Whether a value name is a password value name, regardless of case.
bool IsPasswordValueName(LPCSTR valueName);

// What the binding to the service asks of the RPC run time. Vista and later
// verify that the endpoint's server runs as the service's account (mutual
// authentication against its SID, with the local hint). The run times of
// Windows 2000 and XP document neither the hint nor a server SID, so on the
// systems before Vista (OS codes 11 to 29, XP x64 and Server 2003 with them)
// the binding asks for the strongest protection all of them document: an
// encrypted, NTLM-authenticated call under a version 1 security record. There
// the server's account is not verified.
struct RegistryBindingSecurity {
    ULONG authnLevel;
    ULONG authnService;
    ULONG qosVersion;
    ULONG capabilities;
    ULONG identityTracking;
    ULONG impersonationType;
    BOOL checksServerSid;  // the record names the service's account
};

class CRegistryClient {
public:
    // Does not bind to the service: that happens on the first operation that
    // needs it.
    CRegistryClient(int allowAdvance, int allowProfile, int encryptPasswords, int isAdministrator, int isVistaOrLater);
    ~CRegistryClient();
    CRegistryClient(const CRegistryClient &) = delete;
    CRegistryClient &operator=(const CRegistryClient &) = delete;

    int AllowAdvance() const { return m_nAllowAdvance; }
    int AllowProfile() const { return m_nAllowProfile; }
    int EncryptPasswords() const { return m_nEncryptPasswords; }
    int IsAdministrator() const { return m_nIsAdministrator; }
    int IsVistaOrLater() const { return m_nIsVistaOrLater; }
    int IsConnected() const { return m_nConnected; }

    // 1 when bound to a listening registry service, else 0 (nothing stays
    // bound).
    int Connect();
    // 1 when the binding was released, 0 when releasing the string binding
    // failed (the handle is then left alone).
    int Disconnect();

    // The binding's security on this client's system generation.
    static RegistryBindingSecurity BindingSecurity(int isVistaOrLater);

    // Whether a failed direct operation of this kind may go to the service.
    BOOL IsServiceAllowed(int kind) const;

    // Reads have no fall-back. A denied open that the fall-back rule allows
    // returns 0 and leaves *outKey as the caller set it (null), so that the
    // write that follows fails locally and is forwarded with its path.
    LONG OpenKey(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY outKey, int kind);
    LONG CreateKey(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                   LPSECURITY_ATTRIBUTES securityAttributes, PHKEY outKey, LPDWORD disposition, int kind);
    // keyPath and root describe the key of the handle, for the forwarded
    // request. With encrypt 1 a REG_SZ password value is stored scrambled
    // (ERROR_INVALID_PARAMETER when its scrambled form would not fit 256
    // bytes).
    LONG SetValue(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD dataLength,
                  LPCSTR keyPath, int kind, HKEY root, int encrypt);
    // With decrypt 1 a password value that was read is unscrambled in place,
    // terminated inside the buffer, and *dataLength becomes its length
    // without terminator.
    LONG QueryValue(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength,
                    int decrypt);
    // root and keyPath describe the key of the handle; the forwarded
    // request names no root and means HKEY_LOCAL_MACHINE, so a delete under
    // any other root keeps its Win32 error.
    LONG DeleteValue(HKEY key, LPCSTR valueName, HKEY root, LPCSTR keyPath, int kind);
    // parentPath is under HKEY_LOCAL_MACHINE.
    // Deletes a key that has no subkeys.
    LONG DeleteKey(HKEY parent, LPCSTR subKeyName, LPCSTR parentPath, int kind);
    // Deletes a key with everything below it.
    LONG DeleteTree(HKEY parent, LPCSTR subKeyName, LPCSTR parentPath, int kind);
    // Copies the values and subkeys of source\sourceSubKeyName into
    // destination; the paths are under HKEY_LOCAL_MACHINE.
    LONG CopyKey(HKEY source, LPCSTR sourceSubKeyName, HKEY destination, DWORD reserved, LPCSTR sourceParentPath,
                 LPCSTR destinationPath, int kind);

    // Service only, whatever the fall-back rule says. dhcp is "1" or "0".
    void SetNetConfig(LPCSTR connectionName, LPCSTR ipAddress, LPCSTR subnetMask, LPCSTR gateway, LPCSTR dhcp);
    void KeyDwordRequest(LPCSTR text, DWORD value);
    // 1 when the service reports itself ready, else 0.
    int IsServiceReady();

    // The scrambled form of a non-empty text when EncryptedPassword is on,
    // else the text. Empty for a text too long to scramble (more than
    // kMaxPlainPasswordLength characters): it is never stored in clear.
    std::string EncryptValue(const std::string &text) const;
    // The plain text of a scrambled text; any other text unchanged.
    std::string DecryptValue(const std::string &text) const;

    static DWORD RootCode(HKEY root);

    // Appending one argument at position (which starts at
    // kRegRequestHeaderSize) and advancing it. FALSE, with the buffer and
    // position unchanged, when the argument does not fit kRegRequestSize.
    static BOOL PackString(BYTE *buffer, DWORD &position, LPCSTR text);
    static BOOL PackBinary(BYTE *buffer, DWORD &position, const BYTE *data, DWORD length);
    static BOOL PackDword(BYTE *buffer, DWORD &position, DWORD value);

    // Each builds one request in the request buffer and sends it. TRUE when
    // the service took it; FALSE when it does not fit, no listening service
    // is bound (one attempt to bind is made) or the call failed (logged, and
    // the binding released).
    BOOL SendSetValue(LPCSTR keyPath, LPCSTR valueName, DWORD type, const BYTE *data, DWORD dataLength,
                      DWORD rootCode);
    BOOL SendCreateKey(LPCSTR keyPath, DWORD rootCode);
    BOOL SendDeleteKey(LPCSTR parentPath, LPCSTR subKeyName);
    BOOL SendDeleteValue(LPCSTR keyPath, LPCSTR valueName);
    BOOL SendDeleteTree(LPCSTR parentPath, LPCSTR subKeyName);
    BOOL SendKeyDwordRequest(LPCSTR text, DWORD value);
    BOOL SendCopyKey(LPCSTR sourceParentPath, LPCSTR destinationPath, LPCSTR sourceSubKeyName);
    BOOL SendSetNetConfig(LPCSTR connectionName, LPCSTR ipAddress, LPCSTR subnetMask, LPCSTR gateway, LPCSTR dhcp);

    // The last request built (tests and diagnostics).
    const BYTE *RequestBuffer() const { return m_RequestBuffer; }

private:
    // Binds when unbound and tests that the service listens.
    BOOL EnsureServiceListening();
    BOOL SendRequest();
    // Runs a call into the service's stubs in an exception frame; on an
    // exception logs it, releases the binding and returns FALSE.
    BOOL CallService(GuardedCall call, void *context, LPCSTR procedure);
    // Whether the value that a forwarded write names holds what was sent
    // (a text may have gained its terminator); logged when not.
    BOOL StoredAsSent(HKEY root, LPCSTR keyPath, LPCSTR valueName, DWORD type, const BYTE *data, DWORD length) const;
    // The common end of a failed write: forward when allowed and possible,
    // else the Win32 error.
    template <typename Send>
    LONG Forward(LONG win32Error, int kind, LPCSTR operation, Send send);

    LONG m_nConnected = 0;
    BYTE *m_pszStringBinding = nullptr;  // owned by the RPC run time
    LONG m_nAllowAdvance;
    LONG m_nAllowProfile;
    LONG m_nEncryptPasswords;
    LONG m_nIsAdministrator;
    LONG m_nIsVistaOrLater;
    CPasswordCrypt m_Crypt;
    BYTE m_RequestBuffer[kRegRequestSize] = {};
};
