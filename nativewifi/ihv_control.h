// The IHV control channel of the Windows WLAN service: requests to the
// adapter maker's IHV service or driver (WlanIhvControl), the channel's
// access rights (WlanSetSecuritySettings), and on top of it the diagnostic
// request of the IHV service's diagnostics. GetDiagnosticText turns the
// diagnostic status codes into the English texts a user interface shows.
//
// Every operation whose WLAN function is missing answers
// ERROR_INVALID_PARAMETER (87) and sends nothing; the others return the WLAN
// result (0 for success). The object keeps no state between calls: it reads
// the manager's client handle and interface GUID at every call.
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <cstddef>

typedef DWORD(WINAPI *PFN_WlanIhvControl)(HANDLE, const GUID *, WLAN_IHV_CONTROL_TYPE, DWORD, PVOID, DWORD, PVOID,
                                          PDWORD);
typedef DWORD(WINAPI *PFN_WlanSetSecuritySettings)(HANDLE, WLAN_SECURABLE_OBJECT, LPCWSTR);

// The diagnostic request, as the IHV service reads it.
constexpr DWORD kDiagProfileNameChars = 128;  // with the terminator
struct DiagnosticRequest {
    BYTE oui[3];       // 00 40 96
    BYTE requestType;  // 1
    DWORD command;     // kDiagCommandProfile or kDiagCommandNoProfile
    WCHAR profileName[kDiagProfileNameChars];
};
static_assert(sizeof(DiagnosticRequest) == 264, "diagnostic request size");
static_assert(offsetof(DiagnosticRequest, requestType) == 3, "request type offset");
static_assert(offsetof(DiagnosticRequest, command) == 4, "command offset");
static_assert(offsetof(DiagnosticRequest, profileName) == 8, "profile name offset");
constexpr DWORD kDiagCommandProfile = 0;
constexpr DWORD kDiagCommandNoProfile = 1;
// The room for the IHV service's answer to a profile request.
constexpr DWORD kDiagResponseSize = 37;

// The channel's access texts: the permissive one adds full rights for
// built-in users to what network configuration operators and
// administrators have.
extern const WCHAR kIhvControlSddlPermissive[];
extern const WCHAR kIhvControlSddlRestrictive[];

class CNativeWiFiIhv {
public:
    // The handle field, GUID and module are borrowed from the manager.
    CNativeWiFiIhv(HANDLE *clientHandle, const GUID *interfaceGuid, HMODULE wlanApi);
    ~CNativeWiFiIhv() = default;
    CNativeWiFiIhv(const CNativeWiFiIhv &) = delete;
    CNativeWiFiIhv &operator=(const CNativeWiFiIhv &) = delete;

    void AttachInterface(const GUID *interfaceGuid) { m_pInterfaceGuid = interfaceGuid; }

    // To the driver when driver is nonzero, else to the IHV service.
    DWORD IhvControl(LONG driver, DWORD inSize, PVOID in, DWORD outSize, PVOID out, DWORD *bytesReturned);
    DWORD SetIhvControlSecurity(BYTE permissive);
    // Opens the channel to built-in users, then asks the IHV service to
    // diagnose the named profile. A name of more than 127 characters (or
    // one that does not convert) is refused with 87 and nothing is sent.
    DWORD SendDiagProfile(LPCWSTR profileName);
    DWORD SendDiagProfile(LPCSTR profileName);
    // The request without a profile; the channel's rights stay as they are.
    DWORD SendDiagCommand();

private:
    DWORD SendDiagRequest(DWORD command, LPCWSTR profileName, DWORD outSize, PVOID out);

    const GUID *m_pInterfaceGuid = nullptr;
    HANDLE *m_phClient = nullptr;
    HMODULE m_hWlanApi = nullptr;
    PFN_WlanSetSecuritySettings m_fnWlanSetSecuritySettings = nullptr;
    PFN_WlanIhvControl m_fnWlanIhvControl = nullptr;
};

// The text of a diagnostic status code into out (at least 240 bytes): 1, or
// 0 with out untouched for a code without a text.
LONG GetDiagnosticText(DWORD code, LPSTR out);
