// The WLAN profiles of the bound interface in the Windows WLAN service:
// writing, reading, ordering and deleting them, and the maker tag.
//
// Every profile the library writes gets the six bytes "Quenta" as its
// custom user data (SetQuentaTag right after SetProfile), so that
// DeleteQuentaProfiles can remove exactly the library's own profiles later
// and leave the user's alone; DeleteAllProfiles empties the list.
//
// The manager owns the object and hands it the addresses of its client
// handle and interface record: both are read at every call. The WLAN
// functions are looked up by name in the manager's wlanapi module; a
// missing one makes its operation answer ERROR_INVALID_PARAMETER (87)
// without calling anything, and makes the list walks do nothing. Other
// results are the WLAN API's own. Every list, text and data block the
// service hands out is given back before the operation returns.
#pragma once
#include <windows.h>
#include <wlanapi.h>

// The maker tag, compared byte for byte without a terminator.
constexpr BYTE kQuentaTag[] = {'Q', 'u', 'e', 'n', 't', 'a'};
constexpr DWORD kQuentaTagSize = sizeof kQuentaTag;
static_assert(kQuentaTagSize == 6);

// Room the ANSI-name forms convert a name into, in UTF-16 units with the
// terminator: the WLAN service's own limit.
constexpr DWORD kProfileApiNameUnits = WLAN_MAX_NAME_LENGTH;
// The stored profile and the node text the node readers work on.
constexpr DWORD kProfileApiXmlUnits = 5000;
constexpr DWORD kProfileApiNodeUnits = 1024;

typedef DWORD(WINAPI *PFN_WlanSetProfile)(HANDLE, const GUID *, DWORD, LPCWSTR, LPCWSTR, BOOL, PVOID, DWORD *);
typedef DWORD(WINAPI *PFN_WlanDeleteProfile)(HANDLE, const GUID *, LPCWSTR, PVOID);
typedef DWORD(WINAPI *PFN_WlanGetProfile)(HANDLE, const GUID *, LPCWSTR, PVOID, LPWSTR *, DWORD *, PDWORD);
typedef DWORD(WINAPI *PFN_WlanGetProfileList)(HANDLE, const GUID *, PVOID, PWLAN_PROFILE_INFO_LIST *);
typedef DWORD(WINAPI *PFN_WlanSetProfilePosition)(HANDLE, const GUID *, LPCWSTR, DWORD, PVOID);
typedef VOID(WINAPI *PFN_WlanFreeMemory)(PVOID);
typedef DWORD(WINAPI *PFN_WlanSetProfileCustomUserData)(HANDLE, const GUID *, LPCWSTR, DWORD, const PBYTE, PVOID);
typedef DWORD(WINAPI *PFN_WlanGetProfileCustomUserData)(HANDLE, const GUID *, LPCWSTR, PVOID, DWORD *, PBYTE *);

class CNativeWiFiProfileApi {
public:
    // Initialises COM (multithreaded) on the calling thread; the destructor
    // undoes it only when this call did it.
    CNativeWiFiProfileApi(HANDLE *clientHandle, WLAN_INTERFACE_INFO *interfaceRecord, HMODULE wlanApi);
    ~CNativeWiFiProfileApi();
    CNativeWiFiProfileApi(const CNativeWiFiProfileApi &) = delete;
    CNativeWiFiProfileApi &operator=(const CNativeWiFiProfileApi &) = delete;

    // The manager's interface record, again after it bound the interface.
    void AttachInterface(WLAN_INTERFACE_INFO *interfaceRecord) { m_pInterface = interfaceRecord; }

    // An all-user profile, replacing one of the same name; not tagged.
    DWORD SetProfile(LPCWSTR profileXml);
    DWORD DeleteProfile(LPCWSTR profileName);
    // The stored document with its terminator into xml (capacity units);
    // a document that does not fit is refused with ERROR_INSUFFICIENT_BUFFER
    // and xml is left empty.
    DWORD GetProfile(LPCWSTR profileName, LPWSTR xml, DWORD capacity);
    DWORD SetProfilePosition(LPCWSTR profileName, DWORD position);
    void DeleteAllProfiles();
    void DeleteQuentaProfiles();
    // 1 when the profile's custom user data is exactly the maker tag.
    LONG IsQuentaProfile(LPCWSTR profileName);
    DWORD SetQuentaTag(LPCWSTR profileName);

    // ---- ANSI-name forms. A name that does not convert within the WLAN
    // limit is refused (0, or ERROR_INVALID_PARAMETER).
    // 1 when the interface has a profile of exactly that name.
    LONG ProfileExists(LPCSTR profileName);
    DWORD GetProfileXml(LPCSTR profileName, LPWSTR xml, DWORD capacity);

    // ---- single nodes of a stored profile, through the XML document object
    // 1 when the XPath selects a node of xml and its text, with its
    // terminator, fits out (capacity units); else 0 and out is empty.
    LONG ReadXmlNodeText(LPCWSTR xml, LPCWSTR xpath, LPWSTR out, DWORD capacity);
    // 1 when the stored profile has text at its CCX diagnostics node.
    LONG HasCcxDiagnostics(LPCWSTR profileName);
    LONG HasCcxDiagnostics(LPCSTR profileName);
    // 1 when the stored profile's connection type is exactly "IBSS".
    LONG IsIbssProfile(LPCWSTR profileName);

private:
    // Walks the interface's profile list in order, then frees it.
    template <class Visit> void ForEachProfile(Visit visit);
    const GUID *InterfaceGuid() const { return m_pInterface ? &m_pInterface->InterfaceGuid : nullptr; }
    HANDLE Client() const { return m_pClientHandle ? *m_pClientHandle : nullptr; }

    bool m_bComInitialised = false;
    HMODULE m_hWlanApi = nullptr;
    PFN_WlanSetProfile m_fnWlanSetProfile = nullptr;
    PFN_WlanDeleteProfile m_fnWlanDeleteProfile = nullptr;
    PFN_WlanGetProfile m_fnWlanGetProfile = nullptr;
    PFN_WlanGetProfileList m_fnWlanGetProfileList = nullptr;
    PFN_WlanSetProfilePosition m_fnWlanSetProfilePosition = nullptr;
    PFN_WlanFreeMemory m_fnWlanFreeMemory = nullptr;
    PFN_WlanSetProfileCustomUserData m_fnWlanSetProfileCustomUserData = nullptr;
    PFN_WlanGetProfileCustomUserData m_fnWlanGetProfileCustomUserData = nullptr;
    HANDLE *m_pClientHandle = nullptr;
    WLAN_INTERFACE_INFO *m_pInterface = nullptr;
};
