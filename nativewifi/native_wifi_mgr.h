// The Native Wi-Fi manager: the library's one contact with the Windows WLAN
// service for the selected adapter on Vista and later.
//
// The Vista access point creates one manager when wlanapi.dll loads (see
// LoadWlanApi), calls Init when the caller selects an adapter, and asks it
// for the interface's connection state and attributes, radio state, PHY
// capabilities and statistics. The manager holds the WLAN client handle and
// the adapter's WLAN interface record; its member objects receive the
// addresses of both, so they always see what the manager currently holds and
// never open or close the handle themselves. Driver requests of the members
// come back through QueryOid/SetOid to the owning access point.
//
// The WLAN functions are looked up by name in the module the owner loaded;
// the library never links against wlanapi. Every operation whose WLAN
// function is missing answers ERROR_INVALID_PARAMETER (87) and calls
// nothing. Operations that call the WLAN API return its Win32 error code
// (0 for success) unless their comment says otherwise.
#pragma once
#include <windows.h>
#include <ntddndis.h>
#include <wlanapi.h>

#include <string>
#include <vector>

#include "platform/ndis_oids.h"
#include "softap/softap_records.h"

class SoftAP;
class CRegistryClient;
class CNativeWiFiConnect;
class CNativeWiFiOID;
class CNativeWiFiNotify;
class CWlanProfileXml;
class CNativeWiFiProfileApi;
class CNativeWiFiIhv;
class CNativeWiFiIEParser;
class CNativeWiFiProfMgr;
class CNativeWiFiHostedNetwork;
struct ProfileData;
struct BssIeSummary;
struct WscData;
struct WscDataHeader;
struct WscDataBody;
struct WscCredential;

// Function types of the WLAN API, as Windows declares them.
typedef DWORD(WINAPI *PFN_WlanOpenHandle)(DWORD, PVOID, PDWORD, PHANDLE);
typedef DWORD(WINAPI *PFN_WlanCloseHandle)(HANDLE, PVOID);
typedef DWORD(WINAPI *PFN_WlanScan)(HANDLE, const GUID *, const DOT11_SSID *, const WLAN_RAW_DATA *, PVOID);
typedef DWORD(WINAPI *PFN_WlanEnumInterfaces)(HANDLE, PVOID, PWLAN_INTERFACE_INFO_LIST *);
typedef DWORD(WINAPI *PFN_WlanQueryInterface)(HANDLE, const GUID *, WLAN_INTF_OPCODE, PVOID, PDWORD, PVOID *,
                                              PWLAN_OPCODE_VALUE_TYPE);
typedef DWORD(WINAPI *PFN_WlanSetInterface)(HANDLE, const GUID *, WLAN_INTF_OPCODE, DWORD, const PVOID, PVOID);
typedef DWORD(WINAPI *PFN_WlanGetNetworkBssList)(HANDLE, const GUID *, const DOT11_SSID *, DOT11_BSS_TYPE, BOOL,
                                                 PVOID, PWLAN_BSS_LIST *);
typedef DWORD(WINAPI *PFN_WlanGetAvailableNetworkList)(HANDLE, const GUID *, DWORD, PVOID,
                                                       PWLAN_AVAILABLE_NETWORK_LIST *);
typedef DWORD(WINAPI *PFN_WlanDisconnect)(HANDLE, const GUID *, PVOID);
typedef VOID(WINAPI *PFN_WlanFreeMemory)(PVOID);
typedef DWORD(WINAPI *PFN_WlanGetInterfaceCapability)(HANDLE, const GUID *, PVOID, PWLAN_INTERFACE_CAPABILITY *);

// The WLAN API of the running system, loaded by full path from the system
// directory; null when it is not there (Windows XP without the WLAN API).
HMODULE LoadWlanApi();

// Room for the BSSID list that the ad hoc and frequency lookups read.
constexpr DWORD kBssidListBufferSize = 65536;
// Entries of the supported-PHY-type tables.
constexpr DWORD kMaxPhyTypes = 64;

class CNativeWiFiMgr {
public:
    // Called by the Vista access point once wlanapi.dll is loaded; the
    // module, window, owner and registry client are borrowed.
    CNativeWiFiMgr(HWND notifyWindow, SoftAP *owner, HMODULE wlanApi, CRegistryClient *registryClient,
                   LONG encryptedPassword);
    // Closes the client handle and deletes the members; wlanapi.dll stays
    // loaded for the owner to free. Virtual because the class has a virtual
    // operation: deleting through a base pointer must run this one.
    virtual ~CNativeWiFiMgr();
    CNativeWiFiMgr(const CNativeWiFiMgr &) = delete;
    CNativeWiFiMgr &operator=(const CNativeWiFiMgr &) = delete;

    // Opens the client handle (once), binds to the WLAN interface whose
    // description is adapterName and creates the members. 0, or the WLAN
    // error of opening or enumerating; 0 also when no interface matched
    // (the record then stays as it was).
    DWORD Init(LPCSTR adapterName, LONG modelIndex);

    // ---- what the access point asks
    // *connected = 1 when the interface state is connected, else 0.
    DWORD IsInterfaceConnected(LONG *connected);
    // Zeroed first; the SSID / BSSID (6 bytes) of the current association.
    DWORD GetCurrentSsid(DOT11_SSID *ssid);
    DWORD GetCurrentBssid(BYTE *bssid);
    // Unchanged on failure.
    DWORD GetChannelNumber(DWORD *channel);
    // All from one current-connection query; unchanged on failure. The
    // profile name is cut to capacity - 1 characters and terminated.
    DWORD GetConnectionAttributes(DOT11_SSID *ssid, BYTE *bssid, LONG *authAlgorithm, LONG *cipherAlgorithm,
                                  LONG *bssType, LONG *connectionMode, LPWSTR profileName, DWORD capacity,
                                  LONG *oneXEnabled);
    DWORD GetSWRadioState(LONG *swOn, LONG *hwOn);
    // Switches the software radio of every PHY; the radio query's result.
    DWORD SetSWRadioState(LONG on);
    DWORD Disconnect();
    // 0 when the capability query succeeded (then *supports tells), else 50.
    DWORD IsSupportAMode(LONG *supports);
    // 1 when the capability query succeeded, 0 when it failed, 87 when the
    // function is missing. types holds kMaxPhyTypes entries.
    DWORD GetSupportedPhyTypes(DWORD *types, DWORD *count);
    // 1 when the connection request was accepted, else 0.
    LONG ApConnect(ProfileData *profile);
    // 1 when the driver answered: the counters of the driver's statistics
    // are copied into stats, the WEP ICV error count into *wepIcvErrors.
    LONG QueryStatistics(NDIS_802_11_STATISTICS *stats, ULONGLONG *wepIcvErrors);
    // The driver's signal values (1 answered, 0 not: fallback value).
    LONG QueryRSSI1(LONG *value);
    LONG QueryRSSI2(LONG *value);
    LONG QueryRSSI3(LONG *value);
    LONG QueryExtraInfo(LONG *value);
    LONG QuerySNR0(LONG *value);
    LONG QuerySNR1(LONG *value);
    // Native Wi-Fi codes to the record's codes (information-element parser).
    LONG Dot11AuthToAuthMode(LONG code);
    LONG Dot11CipherToEncryption(LONG code);
    LONG Dot11BssTypeToNetworkMode(LONG code);
    // The hosted network.
    LONG ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance);
    virtual DWORD HostedNetworkSetup(ExtAPConfigData config, LPCSTR hardwareIdPattern);
    LONG WriteExtAPConfig(ExtAPConfigData config, LPCSTR driverInstance);

    // ---- the library's own profile store, through the profile manager
    // (profile_mgr.h), same names, arguments and results; without the
    // member each answers 0 (or -15 for ImportProfile) and does nothing.
    int ReadProfileData(ProfileData *profile, std::string sectionName, LONG reserved, LPCSTR adapterName);
    BOOL SaveProfile(std::string oldName, const ProfileData *profile, LONG reserved, LPCSTR adapterName);
    int DeleteProfile(std::string profile, LONG reserved, LPCSTR adapterName);
    int ProfileExists(std::string profile, LONG reserved, LPCSTR adapterName);
    BOOL ExportProfile(std::string profile, std::string exchangePath, LONG reserved, LPCSTR adapterName);
    int ImportProfile(std::string exchangePath, LONG reserved, LPCSTR adapterName);
    void SetCurrentProfile(std::string profile, LONG reserved, LPCSTR adapterName);
    int GetCurProfile(std::string &nameOut, LONG reserved, LPCSTR adapterName);
    int EnumerateProfiles(ProfileData *records, LONG *count, LONG reserved, LPCSTR adapterName);
    void GetConfigWsc(LONG *out, LONG reserved, LPCSTR adapterName);
    void GetConfigChannel(LONG *out, LONG reserved, LPCSTR adapterName);
    void SetConfigWsc(LONG value, LONG reserved, LPCSTR adapterName);
    int ReadWscData(WscDataHeader *header, WscDataBody *body, LONG reserved, LPCSTR adapterName);
    // The channel stored is the driver's proxy value, 1 when it does not
    // answer.
    void SaveWscData(WscData data, LONG reserved, LPCSTR adapterName);
    LONG ProfileFromWscCredential(ProfileData *profile, WscCredential credential, LONG powerSaveMode);

    // ---- driver access for the members: the owner's OID primitives,
    // nonzero for success.
    LONG QueryOid(DWORD oid, PVOID buffer, DWORD length, PDWORD bytesReturned);
    LONG SetOid(DWORD oid, PVOID buffer, DWORD length);
    // The owner's WEP key-record builder, arguments unchanged.
    LONG BuildWepKey(NDIS_802_11_KEY *key, DWORD capacity, const CHAR *keyText, LONG keyType, LONG keyNumber,
                     LONG defaultKeyNumber);

    // ---- station-side operations
    DWORD Scan();
    DWORD GetAutoConfigEnabled(LONG *enabled);
    // 1 infrastructure, 0 independent, 2 anything else.
    DWORD GetBssType(LONG *type);
    DWORD GetPhyTypeAndIndex(LONG *phyType, LONG *phyIndex);
    DWORD GetAuthAlgorithm(LONG *value);
    DWORD GetCipherAlgorithm(LONG *value);
    DWORD GetOneXEnabled(LONG *value);
    DWORD GetConnectionBssType(LONG *value);
    DWORD GetConnectionMode(LONG *value);
    // name holds WLAN_MAX_NAME_LENGTH characters.
    DWORD GetProfileName(LPWSTR name);
    DWORD GetAuthMode(LONG *mode);
    DWORD GetEncryptionStatus(LONG *status);
    DWORD IsInfrastructureConnection(LONG *infrastructure);
    LONG IsInterfaceStateReadable();
    DWORD HasWepIcvErrors(LONG *errors);
    // 1 when ad hoc WPA2-PSK with CCMP is offered, 0 when not, 87 when the
    // query function is missing.
    DWORD SupportsAdhocWpa2Psk();
    LONG SetPowerSavingLevel(DWORD level);
    static DWORD PowerModeToSavingLevel(LONG mode);
    void ApplyRadioSettingsAndScan();
    LONG ApplyProfileAndConnect(ProfileData *profile, OID_SET_HT_PHYMODE htPhyMode, LONG applyHt);
    LONG FlushBssList();
    // 1 when the BSSID list holds an ad hoc network of this SSID.
    LONG FindAdhocNetwork(DOT11_SSID ssid);
    void CollectBssidFrequencies(std::vector<DWORD> &frequencies, const BYTE *bssid);
    LONG ParseBssEntry(const NDIS_WLAN_BSSID_EX *entry, BssIeSummary *summary);
    LONG AuthModeToDot11Auth(LONG mode);
    LONG EncryptionToDot11Cipher(LONG status);
    LONG NetworkModeToDot11BssType(LONG mode);
    // count pairs of hexadecimal digits, high digit first, into count bytes.
    static void HexToBytes(LPCSTR hex, BYTE *out, DWORD count);

    // ---- state the members and tests read
    const WLAN_INTERFACE_INFO &Interface() const { return m_Interface; }
    HANDLE ClientHandle() const { return m_hClient; }
    LONG ModelIndex() const { return m_nModelIndex; }
    CNativeWiFiOID *OidRequests() const { return m_pOid; }
    CNativeWiFiProfMgr *ProfileManager() const { return m_pProfMgr; }
    CNativeWiFiProfileApi *ProfileApi() const { return m_pProfileApi; }
    CNativeWiFiConnect *Connection() const { return m_pConnect; }
    CNativeWiFiHostedNetwork *HostedNetwork() const { return m_pHostedNetwork; }
    BYTE *BssidListBuffer() const { return m_pBssidList; }
    HMODULE CertMgrModule() const { return m_hCertMgr; }
    HMODULE EapFastModule() const { return m_hEapFast; }

private:
    DWORD OpenHandle();
    DWORD FindInterface(LPCSTR adapterName);
    void CreateMembers();
    void AttachMembers();
    // One WlanQueryInterface on the bound interface; *data is the service's
    // block (free it with FreeBlock), null when none came back.
    DWORD QueryInterface(WLAN_INTF_OPCODE opcode, PVOID *data, DWORD *size);
    void FreeBlock(PVOID data);
    // The current connection, copied out of the service's block.
    DWORD QueryConnection(WLAN_CONNECTION_ATTRIBUTES *attributes);
    DWORD QueryDword(WLAN_INTF_OPCODE opcode, DWORD *value);
    // Runs read on the current connection when the query succeeds; the
    // query's result.
    template <class F> DWORD ReadConnection(F read) {
        WLAN_CONNECTION_ATTRIBUTES attributes;
        DWORD result = QueryConnection(&attributes);
        if (result == ERROR_SUCCESS) read(attributes);
        return result;
    }

    BYTE *m_pBssidList = nullptr;
    LONG m_bUseBssid = 0;
    LONG m_nNetworkType = 0;
    DWORD m_dwRtsThreshold = 0;
    DWORD m_dwFragThreshold = 0;
    LONG m_nPowerSaveMode = 0;
    HMODULE m_hWlanApi = nullptr;
    HMODULE m_hCertMgr = nullptr;
    HMODULE m_hEapFast = nullptr;
    PFN_WlanOpenHandle m_fnWlanOpenHandle = nullptr;
    PFN_WlanCloseHandle m_fnWlanCloseHandle = nullptr;
    PFN_WlanScan m_fnWlanScan = nullptr;
    PFN_WlanEnumInterfaces m_fnWlanEnumInterfaces = nullptr;
    PFN_WlanQueryInterface m_fnWlanQueryInterface = nullptr;
    PFN_WlanSetInterface m_fnWlanSetInterface = nullptr;
    PFN_WlanGetNetworkBssList m_fnWlanGetNetworkBssList = nullptr;
    PFN_WlanGetAvailableNetworkList m_fnWlanGetAvailableNetworkList = nullptr;
    PFN_WlanDisconnect m_fnWlanDisconnect = nullptr;
    PFN_WlanFreeMemory m_fnWlanFreeMemory = nullptr;
    PFN_WlanGetInterfaceCapability m_fnWlanGetInterfaceCapability = nullptr;
    HWND m_hNotifyWindow = nullptr;
    SoftAP *m_pOwner = nullptr;
    CRegistryClient *m_pRegistryClient = nullptr;
    LONG m_nModelIndex = 0;
    LONG m_nEncryptedPassword = 0;
    HANDLE m_hClient = nullptr;
    WLAN_INTERFACE_INFO m_Interface{};
    CNativeWiFiConnect *m_pConnect = nullptr;
    CNativeWiFiOID *m_pOid = nullptr;
    CNativeWiFiNotify *m_pNotify = nullptr;
    CWlanProfileXml *m_pProfileXml = nullptr;
    CNativeWiFiProfileApi *m_pProfileApi = nullptr;
    CNativeWiFiIhv *m_pIhv = nullptr;
    CNativeWiFiIEParser *m_pIEParser = nullptr;
    CNativeWiFiProfMgr *m_pProfMgr = nullptr;
    CNativeWiFiHostedNetwork *m_pHostedNetwork = nullptr;
};
