#include "nativewifi/native_wifi_mgr.h"

#include <atomic>
#include <cstring>
#include <new>

#include "nativewifi/hosted_network.h"
#include "nativewifi/ie_parser.h"
#include "nativewifi/ihv_control.h"
#include "nativewifi/native_wifi_oid.h"
#include "nativewifi/profile_data.h"
#include "nativewifi/profile_api.h"
#include "nativewifi/profile_mgr.h"
#include "nativewifi/profile_xml.h"
#include "nativewifi/wlan_connect.h"
#include "nativewifi/wlan_notify.h"
#include "platform/debug_log.h"
#include "platform/settings.h"
#include "softap/softap.h"

namespace {

const char kWlanApiFileName[] = "wlanapi.dll";
// The client version of Vista and later.
constexpr DWORD kWlanClientVersion = 2;
const char kCertMgrFileName[] = "QuCertMgr.dll";
const char kEapFastFileName[] = "CiscoEapFast.dll";

// The block the WLAN service hands back for the statistics OID of the driver:
// NDIS_802_11_STATISTICS up to and including the WEP ICV error count.
constexpr DWORD kDriverStatisticsSize = 184;
constexpr DWORD kWepIcvErrorsOffset = 176;

// Notification objects whose registration the WLAN service would not end:
// the service may still call them, so they stay reachable from here, never
// freed, for as long as the process runs. The list head is a plain pointer
// in static storage, which nothing destroys at exit.
struct RetainedNotify {
    CNativeWiFiNotify *notify;
    RetainedNotify *next;
};
std::atomic<RetainedNotify *> g_retainedNotify{nullptr};

void RetainForProcess(CNativeWiFiNotify *notify) {
    if (!notify) return;
    auto *node = new (std::nothrow) RetainedNotify{notify, g_retainedNotify.load()};
    if (!node) return;  // nothing to keep it with: it is left allocated all the same
    while (!g_retainedNotify.compare_exchange_weak(node->next, node)) {
    }
}

// wlanapi.dll is a system library: only the copy in the system directory is
// loaded, never one found through the search path.
// The separator counts only when the directory does not end in one.
HMODULE LoadFromDirectory(LPSTR path, int used, LPCSTR fileName) {
    if (used <= 0) return nullptr;
    const int separator = path[used - 1] == '\\' ? 0 : 1;
    if (used + separator + lstrlenA(fileName) + 1 > MAX_PATH) return nullptr;
    if (separator) path[used++] = '\\';
    lstrcpynA(path + used, fileName, MAX_PATH - used);
    return LoadLibraryA(path);
}

// Companion libraries come from the calling program's directory.
HMODULE LoadCompanion(LPCSTR fileName) {
    char path[MAX_PATH];
    return BuildHostProgramFilePath(fileName, path, sizeof(path)) ? LoadLibraryA(path) : nullptr;
}

template <class F> F Lookup(HMODULE module, LPCSTR name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// The PHY entries of a radio-state block that its size really holds.
DWORD RadioPhyCount(const WLAN_RADIO_STATE &radio, DWORD size) {
    DWORD room = static_cast<DWORD>((size - offsetof(WLAN_RADIO_STATE, PhyRadioState)) / sizeof(WLAN_PHY_RADIO_STATE));
    DWORD phys = radio.dwNumberOfPhys < room ? radio.dwNumberOfPhys : room;
    return phys < WLAN_MAX_PHY_INDEX ? phys : WLAN_MAX_PHY_INDEX;
}

int HexDigit(CHAR c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

HMODULE LoadWlanApi() {
    char path[MAX_PATH] = {};
    UINT used = GetSystemDirectoryA(path, MAX_PATH);
    if (used == 0 || used >= MAX_PATH) return nullptr;
    return LoadFromDirectory(path, static_cast<int>(used), kWlanApiFileName);
}

CNativeWiFiMgr::CNativeWiFiMgr(HWND notifyWindow, SoftAP *owner, HMODULE wlanApi, CRegistryClient *registryClient,
                               LONG encryptedPassword)
    : m_hWlanApi(wlanApi), m_hNotifyWindow(notifyWindow), m_pOwner(owner), m_pRegistryClient(registryClient),
      m_nEncryptedPassword(encryptedPassword) {
    m_hCertMgr = LoadCompanion(kCertMgrFileName);
    m_hEapFast = LoadCompanion(kEapFastFileName);
    if (!m_hCertMgr) DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CNativeWiFiMgr: %s not loaded\n", kCertMgrFileName);
    if (!m_hEapFast) DebugPrintLevel(DEBUG_LEVEL_WARNING, "[Korvane] CNativeWiFiMgr: %s not loaded\n", kEapFastFileName);
    m_pBssidList = new (std::nothrow) BYTE[kBssidListBufferSize]();
    if (!m_hWlanApi) return;
    m_fnWlanOpenHandle = Lookup<PFN_WlanOpenHandle>(m_hWlanApi, "WlanOpenHandle");
    m_fnWlanCloseHandle = Lookup<PFN_WlanCloseHandle>(m_hWlanApi, "WlanCloseHandle");
    m_fnWlanScan = Lookup<PFN_WlanScan>(m_hWlanApi, "WlanScan");
    m_fnWlanEnumInterfaces = Lookup<PFN_WlanEnumInterfaces>(m_hWlanApi, "WlanEnumInterfaces");
    m_fnWlanQueryInterface = Lookup<PFN_WlanQueryInterface>(m_hWlanApi, "WlanQueryInterface");
    m_fnWlanSetInterface = Lookup<PFN_WlanSetInterface>(m_hWlanApi, "WlanSetInterface");
    m_fnWlanGetNetworkBssList = Lookup<PFN_WlanGetNetworkBssList>(m_hWlanApi, "WlanGetNetworkBssList");
    m_fnWlanGetAvailableNetworkList =
        Lookup<PFN_WlanGetAvailableNetworkList>(m_hWlanApi, "WlanGetAvailableNetworkList");
    m_fnWlanDisconnect = Lookup<PFN_WlanDisconnect>(m_hWlanApi, "WlanDisconnect");
    m_fnWlanFreeMemory = Lookup<PFN_WlanFreeMemory>(m_hWlanApi, "WlanFreeMemory");
    m_fnWlanGetInterfaceCapability = Lookup<PFN_WlanGetInterfaceCapability>(m_hWlanApi, "WlanGetInterfaceCapability");
}

CNativeWiFiMgr::~CNativeWiFiMgr() {
    // Nothing that a registration or a worker names may go while the service
    // can still call it: the hosted network's workers are waited for and the
    // notifications unregistered while the handle is still open, and only
    // then is the handle closed. A handle that would not close keeps its
    // registration, so a notification object the service may still call is
    // kept for the life of the process instead of being freed.
    if (m_pHostedNetwork) m_pHostedNetwork->WaitForWorkers();
    bool unregistered = !m_pNotify || m_pNotify->Unregister();
    if (m_hClient) {
        DWORD closed = m_fnWlanCloseHandle ? m_fnWlanCloseHandle(m_hClient, nullptr) : ERROR_INVALID_PARAMETER;
        if (closed == ERROR_SUCCESS) {
            if (m_pNotify) m_pNotify->RegistrationEnded();
            unregistered = true;
        } else {
            DebugPrint("[Korvane] CNativeWiFiMgr::~CNativeWiFiMgr(): WlanCloseHandle failed (%d)\n", closed);
        }
        m_hClient = nullptr;
    }
    if (!unregistered) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] CNativeWiFiMgr::~CNativeWiFiMgr(): the notification registration could not be "
                        "ended; its object is kept\n");
        RetainForProcess(m_pNotify);
        m_pNotify = nullptr;
    }
    delete m_pConnect;
    m_pConnect = nullptr;
    delete m_pOid;
    m_pOid = nullptr;
    delete m_pNotify;
    m_pNotify = nullptr;
    delete m_pProfileXml;
    m_pProfileXml = nullptr;
    delete m_pProfileApi;
    m_pProfileApi = nullptr;
    delete m_pIhv;
    m_pIhv = nullptr;
    delete m_pIEParser;
    m_pIEParser = nullptr;
    delete m_pHostedNetwork;
    m_pHostedNetwork = nullptr;
    delete m_pProfMgr;
    m_pProfMgr = nullptr;
    if (m_hCertMgr) FreeLibrary(m_hCertMgr);
    if (m_hEapFast) FreeLibrary(m_hEapFast);
    m_hCertMgr = m_hEapFast = nullptr;
    delete[] m_pBssidList;
    m_pBssidList = nullptr;
}

// ---------------------------------------------------------------- binding

DWORD CNativeWiFiMgr::OpenHandle() {
    if (m_hClient) return ERROR_SUCCESS;
    if (!m_fnWlanOpenHandle) return ERROR_INVALID_PARAMETER;
    DWORD negotiated = 0;
    DWORD result = m_fnWlanOpenHandle(kWlanClientVersion, nullptr, &negotiated, &m_hClient);
    if (result != ERROR_SUCCESS) {
        m_hClient = nullptr;
        DebugPrint("[Korvane] CNativeWiFiMgr::OpenHandle(): WlanOpenHandle failed (%d)\n", result);
    }
    return result;
}

DWORD CNativeWiFiMgr::FindInterface(LPCSTR adapterName) {
    OpenHandle();
    if (!m_fnWlanEnumInterfaces || !m_fnWlanFreeMemory) return ERROR_INVALID_PARAMETER;
    // A new search unbinds first: an adapter without a WLAN interface must
    // not go on reading or switching the interface of the one chosen before.
    std::memset(&m_Interface, 0, sizeof m_Interface);
    PWLAN_INTERFACE_INFO_LIST list = nullptr;
    DWORD result = m_fnWlanEnumInterfaces(m_hClient, nullptr, &list);
    if (result != ERROR_SUCCESS) {
        if (list) m_fnWlanFreeMemory(list);
        return result;
    }
    bool found = false;
    for (DWORD i = 0; list && adapterName && i < list->dwNumberOfItems && !found; ++i) {
        const WLAN_INTERFACE_INFO &entry = list->InterfaceInfo[i];
        int length = 0;
        while (length < WLAN_MAX_NAME_LENGTH && entry.strInterfaceDescription[length]) ++length;
        char description[WLAN_MAX_NAME_LENGTH] = {};
        if (length > 0)
            WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, entry.strInterfaceDescription, length, description,
                                WLAN_MAX_NAME_LENGTH - 1, nullptr, nullptr);
        if (std::strcmp(description, adapterName) == 0) {
            m_Interface = entry;
            found = true;
        }
    }
    if (list) m_fnWlanFreeMemory(list);
    if (!found) DebugPrint("[Korvane] CNativeWiFiMgr::FindInterface(): no WLAN interface named %s\n",
                           adapterName ? adapterName : "");
    return ERROR_SUCCESS;
}

void CNativeWiFiMgr::CreateMembers() {
    if (!m_pOid) m_pOid = new (std::nothrow) CNativeWiFiOID(this);
    if (!m_pNotify)
        m_pNotify = new (std::nothrow) CNativeWiFiNotify(this, &m_hClient, &m_Interface, m_hNotifyWindow, m_hWlanApi);
    if (!m_pProfileXml) m_pProfileXml = new (std::nothrow) CWlanProfileXml(this, m_pRegistryClient);
    if (!m_pProfileApi) m_pProfileApi = new (std::nothrow) CNativeWiFiProfileApi(&m_hClient, &m_Interface, m_hWlanApi);
    if (!m_pIhv) m_pIhv = new (std::nothrow) CNativeWiFiIhv(&m_hClient, &m_Interface.InterfaceGuid, m_hWlanApi);
    if (!m_pConnect)
        m_pConnect = new (std::nothrow) CNativeWiFiConnect(&m_hClient, &m_Interface, m_pProfileXml, m_pProfileApi,
                                                           m_hWlanApi);
    if (!m_pIEParser) m_pIEParser = new (std::nothrow) CNativeWiFiIEParser();
    if (!m_pProfMgr) m_pProfMgr = new (std::nothrow) CNativeWiFiProfMgr(m_nModelIndex, m_nEncryptedPassword, this);
    if (!m_pHostedNetwork)
        m_pHostedNetwork =
            new (std::nothrow) CNativeWiFiHostedNetwork(this, &m_hClient, &m_Interface, m_hWlanApi, m_pRegistryClient);
}

void CNativeWiFiMgr::AttachMembers() {
    // The members that follow the interface record hold its address, which
    // does not change; the notification object keeps its own GUID copy.
    if (m_pConnect) m_pConnect->AttachInterface(&m_Interface);
    if (m_pProfileApi) m_pProfileApi->AttachInterface(&m_Interface);
    if (m_pIhv) m_pIhv->AttachInterface(&m_Interface.InterfaceGuid);
    if (m_pNotify) {
        m_pNotify->AttachInterface(&m_Interface);
        m_pNotify->RegisterNotifications();
    }
}

DWORD CNativeWiFiMgr::Init(LPCSTR adapterName, LONG modelIndex) {
    DWORD result = FindInterface(adapterName);
    m_nModelIndex = modelIndex;
    CreateMembers();
    AttachMembers();
    return result;
}

// ---------------------------------------------------------------- interface queries

DWORD CNativeWiFiMgr::QueryInterface(WLAN_INTF_OPCODE opcode, PVOID *data, DWORD *size) {
    *data = nullptr;
    *size = 0;
    if (!m_fnWlanQueryInterface || !m_fnWlanFreeMemory) return ERROR_INVALID_PARAMETER;
    return m_fnWlanQueryInterface(m_hClient, &m_Interface.InterfaceGuid, opcode, nullptr, size, data, nullptr);
}

void CNativeWiFiMgr::FreeBlock(PVOID data) {
    if (data && m_fnWlanFreeMemory) m_fnWlanFreeMemory(data);
}

DWORD CNativeWiFiMgr::QueryDword(WLAN_INTF_OPCODE opcode, DWORD *value) {
    PVOID data = nullptr;
    DWORD size = 0;
    DWORD result = QueryInterface(opcode, &data, &size);
    if (result == ERROR_SUCCESS) {
        if (data && size >= sizeof(DWORD)) std::memcpy(value, data, sizeof(DWORD));
        else result = ERROR_INVALID_DATA;
    }
    FreeBlock(data);
    return result;
}

DWORD CNativeWiFiMgr::QueryConnection(WLAN_CONNECTION_ATTRIBUTES *attributes) {
    PVOID data = nullptr;
    DWORD size = 0;
    DWORD result = QueryInterface(wlan_intf_opcode_current_connection, &data, &size);
    if (result == ERROR_SUCCESS) {
        if (data && size >= sizeof *attributes) std::memcpy(attributes, data, sizeof *attributes);
        else result = ERROR_INVALID_DATA;
    }
    FreeBlock(data);
    return result;
}

DWORD CNativeWiFiMgr::IsInterfaceConnected(LONG *connected) {
    DWORD state = wlan_interface_state_not_ready;
    DWORD result = QueryDword(wlan_intf_opcode_interface_state, &state);
    *connected = result == ERROR_SUCCESS && state == wlan_interface_state_connected ? 1 : 0;
    return result;
}

LONG CNativeWiFiMgr::IsInterfaceStateReadable() {
    LONG connected = 0;
    return IsInterfaceConnected(&connected) == ERROR_SUCCESS ? 1 : 0;
}

DWORD CNativeWiFiMgr::GetCurrentSsid(DOT11_SSID *ssid) {
    std::memset(ssid, 0, sizeof *ssid);
    WLAN_CONNECTION_ATTRIBUTES a;
    DWORD result = QueryConnection(&a);
    if (result == ERROR_SUCCESS) {
        *ssid = a.wlanAssociationAttributes.dot11Ssid;
        if (ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH) ssid->uSSIDLength = DOT11_SSID_MAX_LENGTH;
    }
    return result;
}

DWORD CNativeWiFiMgr::GetCurrentBssid(BYTE *bssid) {
    std::memset(bssid, 0, sizeof(DOT11_MAC_ADDRESS));
    WLAN_CONNECTION_ATTRIBUTES a;
    DWORD result = QueryConnection(&a);
    if (result == ERROR_SUCCESS) std::memcpy(bssid, a.wlanAssociationAttributes.dot11Bssid, sizeof(DOT11_MAC_ADDRESS));
    return result;
}

DWORD CNativeWiFiMgr::GetChannelNumber(DWORD *channel) {
    DWORD value = 0;
    DWORD result = QueryDword(wlan_intf_opcode_channel_number, &value);
    if (result == ERROR_SUCCESS) *channel = value;
    return result;
}

DWORD CNativeWiFiMgr::GetConnectionAttributes(DOT11_SSID *ssid, BYTE *bssid, LONG *authAlgorithm,
                                              LONG *cipherAlgorithm, LONG *bssType, LONG *connectionMode,
                                              LPWSTR profileName, DWORD capacity, LONG *oneXEnabled) {
    WLAN_CONNECTION_ATTRIBUTES a;
    DWORD result = QueryConnection(&a);
    if (result != ERROR_SUCCESS) return result;
    const WLAN_ASSOCIATION_ATTRIBUTES &assoc = a.wlanAssociationAttributes;
    *ssid = assoc.dot11Ssid;
    if (ssid->uSSIDLength > DOT11_SSID_MAX_LENGTH) ssid->uSSIDLength = DOT11_SSID_MAX_LENGTH;
    std::memcpy(bssid, assoc.dot11Bssid, sizeof(DOT11_MAC_ADDRESS));
    *authAlgorithm = static_cast<LONG>(a.wlanSecurityAttributes.dot11AuthAlgorithm);
    *cipherAlgorithm = static_cast<LONG>(a.wlanSecurityAttributes.dot11CipherAlgorithm);
    *bssType = static_cast<LONG>(assoc.dot11BssType);
    *connectionMode = static_cast<LONG>(a.wlanConnectionMode);
    *oneXEnabled = a.wlanSecurityAttributes.bOneXEnabled;
    // The service's name may fill all 256 characters without a terminator.
    if (profileName && capacity > 0) {
        DWORD room = capacity < WLAN_MAX_NAME_LENGTH + 1 ? capacity : WLAN_MAX_NAME_LENGTH + 1;
        lstrcpynW(profileName, a.strProfileName, static_cast<int>(room));
    }
    return result;
}

DWORD CNativeWiFiMgr::GetPhyTypeAndIndex(LONG *phyType, LONG *phyIndex) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        *phyType = static_cast<LONG>(a.wlanAssociationAttributes.dot11PhyType);
        *phyIndex = static_cast<LONG>(a.wlanAssociationAttributes.uDot11PhyIndex);
    });
}

DWORD CNativeWiFiMgr::GetAuthAlgorithm(LONG *value) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        *value = static_cast<LONG>(a.wlanSecurityAttributes.dot11AuthAlgorithm);
    });
}

DWORD CNativeWiFiMgr::GetCipherAlgorithm(LONG *value) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        *value = static_cast<LONG>(a.wlanSecurityAttributes.dot11CipherAlgorithm);
    });
}

DWORD CNativeWiFiMgr::GetOneXEnabled(LONG *value) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        *value = a.wlanSecurityAttributes.bOneXEnabled;
    });
}

DWORD CNativeWiFiMgr::GetConnectionBssType(LONG *value) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        *value = static_cast<LONG>(a.wlanAssociationAttributes.dot11BssType);
    });
}

DWORD CNativeWiFiMgr::GetConnectionMode(LONG *value) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        *value = static_cast<LONG>(a.wlanConnectionMode);
    });
}

DWORD CNativeWiFiMgr::GetProfileName(LPWSTR name) {
    return ReadConnection([&](const WLAN_CONNECTION_ATTRIBUTES &a) {
        lstrcpynW(name, a.strProfileName, WLAN_MAX_NAME_LENGTH);
    });
}

DWORD CNativeWiFiMgr::GetAuthMode(LONG *mode) {
    LONG algorithm = DOT11_AUTH_ALGO_80211_OPEN;
    DWORD result = GetAuthAlgorithm(&algorithm);
    *mode = Dot11AuthToAuthMode(algorithm);
    return result;
}

DWORD CNativeWiFiMgr::GetEncryptionStatus(LONG *status) {
    LONG cipher = DOT11_CIPHER_ALGO_NONE;
    DWORD result = GetCipherAlgorithm(&cipher);
    *status = Dot11CipherToEncryption(cipher);
    return result;
}

DWORD CNativeWiFiMgr::IsInfrastructureConnection(LONG *infrastructure) {
    LONG type = dot11_BSS_type_infrastructure;
    DWORD result = GetConnectionBssType(&type);
    if (type == dot11_BSS_type_infrastructure || type == dot11_BSS_type_any) *infrastructure = 1;
    else if (type == dot11_BSS_type_independent) *infrastructure = 0;
    return result;
}

DWORD CNativeWiFiMgr::GetAutoConfigEnabled(LONG *enabled) {
    DWORD value = 0;
    DWORD result = QueryDword(wlan_intf_opcode_autoconf_enabled, &value);
    if (result == ERROR_SUCCESS) *enabled = static_cast<LONG>(value);
    return result;
}

DWORD CNativeWiFiMgr::GetBssType(LONG *type) {
    DWORD value = 0;
    DWORD result = QueryDword(wlan_intf_opcode_bss_type, &value);
    if (result == ERROR_SUCCESS)
        *type = value == dot11_BSS_type_infrastructure ? 1 : value == dot11_BSS_type_independent ? 0 : 2;
    return result;
}

// ---------------------------------------------------------------- radio

DWORD CNativeWiFiMgr::GetSWRadioState(LONG *swOn, LONG *hwOn) {
    if (!swOn || !hwOn) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CNativeWiFiMgr::GetSWRadioState(): no place for the radio states\n");
        return ERROR_INVALID_PARAMETER;
    }
    PVOID data = nullptr;
    DWORD size = 0;
    DWORD result = QueryInterface(wlan_intf_opcode_radio_state, &data, &size);
    *swOn = 0;
    *hwOn = 1;
    if (result == ERROR_SUCCESS && data && size >= sizeof(DWORD)) {
        const WLAN_RADIO_STATE *radio = static_cast<const WLAN_RADIO_STATE *>(data);
        DWORD phys = RadioPhyCount(*radio, size);
        for (DWORD i = 0; i < phys; ++i) {
            const WLAN_PHY_RADIO_STATE &phy = radio->PhyRadioState[i];
            if (phy.dot11SoftwareRadioState == dot11_radio_state_unknown) {
                *swOn = 1;
                *hwOn = 0;
                break;
            }
            if (phy.dot11HardwareRadioState == dot11_radio_state_off) {
                *hwOn = 0;
                break;
            }
            if (phy.dot11SoftwareRadioState != dot11_radio_state_off) {
                *swOn = 1;
                break;
            }
        }
    }
    FreeBlock(data);
    return result;
}

DWORD CNativeWiFiMgr::SetSWRadioState(LONG on) {
    if (!m_fnWlanSetInterface) return ERROR_INVALID_PARAMETER;
    PVOID data = nullptr;
    DWORD size = 0;
    DWORD result = QueryInterface(wlan_intf_opcode_radio_state, &data, &size);
    if (result == ERROR_SUCCESS && data && size >= sizeof(DWORD)) {
        WLAN_RADIO_STATE *radio = static_cast<WLAN_RADIO_STATE *>(data);
        DWORD phys = RadioPhyCount(*radio, size);
        // Every PHY is switched; a PHY the service refuses makes the switch
        // fail with the service's error (the first one), so nobody records
        // a radio state that was not reached.
        for (DWORD i = 0; i < phys; ++i) {
            WLAN_PHY_RADIO_STATE &phy = radio->PhyRadioState[i];
            phy.dot11SoftwareRadioState = on ? dot11_radio_state_on : dot11_radio_state_off;
            DWORD set = m_fnWlanSetInterface(m_hClient, &m_Interface.InterfaceGuid, wlan_intf_opcode_radio_state,
                                             sizeof phy, &phy, nullptr);
            if (set != ERROR_SUCCESS && result == ERROR_SUCCESS) {
                DebugPrintLevel(DEBUG_LEVEL_ERROR,
                                "[Korvane] CNativeWiFiMgr::SetSWRadioState(), the service refused PHY %lu (%lu)\n",
                                static_cast<unsigned long>(phy.dwPhyIndex), static_cast<unsigned long>(set));
                result = set;
            }
        }
    }
    FreeBlock(data);
    return result;
}

// ---------------------------------------------------------------- capabilities

DWORD CNativeWiFiMgr::GetSupportedPhyTypes(DWORD *types, DWORD *count) {
    if (!m_fnWlanGetInterfaceCapability || !m_fnWlanFreeMemory) return ERROR_INVALID_PARAMETER;
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] --> CNativeWiFiMgr::GetSupportedPhyTypes \n");
    PWLAN_INTERFACE_CAPABILITY capability = nullptr;
    DWORD result = m_fnWlanGetInterfaceCapability(m_hClient, &m_Interface.InterfaceGuid, nullptr, &capability);
    DebugPrintLevel(DEBUG_LEVEL_TRACE,
                    "[Korvane] --> CNativeWiFiMgr::GetSupportedPhyTypes fnWlanGetInterfaceCapability Ret = %d  \n",
                    result);
    DWORD answer = 0;
    if (result == ERROR_SUCCESS && capability) {
        // The service's count is not trusted beyond the table it fills.
        DWORD n = capability->dwNumberOfSupportedPhys;
        if (n > kMaxPhyTypes) n = kMaxPhyTypes;
        *count = n;
        for (DWORD i = 0; i < kMaxPhyTypes; ++i) types[i] = static_cast<DWORD>(capability->dot11PhyTypes[i]);
        for (DWORD i = 0; i < n; ++i)
            DebugPrintLevel(DEBUG_LEVEL_TRACE,
                            "[Korvane] --> CNativeWiFiMgr::GetSupportedPhyTypes phyType = %d , phyIndex = %d \n",
                            types[i], i);
        answer = 1;
    }
    FreeBlock(capability);
    DebugPrintLevel(DEBUG_LEVEL_TRACE, "[Korvane] <--CNativeWiFiMgr::GetSupportedPhyTypes \n");
    return answer;
}

DWORD CNativeWiFiMgr::IsSupportAMode(LONG *supports) {
    DebugPrint("[Korvane] --> SoftAP_Vista::Is80211aSupport()\n");
    *supports = 0;
    DWORD types[kMaxPhyTypes] = {};
    DWORD count = 0;
    DWORD got = GetSupportedPhyTypes(types, &count);
    if (got == 1)
        for (DWORD i = 0; i < count; ++i)
            if (types[i] == dot11_phy_type_ofdm) *supports = 1;
    DebugPrint("[Korvane] <-- CNativeWiFiMgr::IsSupportAMode(): bIsSupportAMode = %d\n", *supports);
    return got == 1 ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED;
}

DWORD CNativeWiFiMgr::SupportsAdhocWpa2Psk() {
    if (!m_fnWlanQueryInterface || !m_fnWlanFreeMemory) return ERROR_INVALID_PARAMETER;
    PVOID data = nullptr;
    DWORD size = 0;
    DWORD result = QueryInterface(wlan_intf_opcode_supported_adhoc_auth_cipher_pairs, &data, &size);
    DWORD answer = 0;
    if (result == ERROR_SUCCESS && data && size >= sizeof(DWORD)) {
        // A count, then the pairs.
        const BYTE *block = static_cast<const BYTE *>(data);
        DWORD items = 0;
        std::memcpy(&items, block, sizeof items);
        DWORD room = (size - sizeof items) / sizeof(DOT11_AUTH_CIPHER_PAIR);
        const DOT11_AUTH_CIPHER_PAIR *pairs = reinterpret_cast<const DOT11_AUTH_CIPHER_PAIR *>(block + sizeof items);
        for (DWORD i = 0; i < items && i < room; ++i)
            if (pairs[i].AuthAlgoId == DOT11_AUTH_ALGO_RSNA_PSK && pairs[i].CipherAlgoId == DOT11_CIPHER_ALGO_CCMP)
                answer = 1;
    }
    FreeBlock(data);
    return answer;
}

DWORD CNativeWiFiMgr::HasWepIcvErrors(LONG *errors) {
    *errors = 0;
    LONG phyType = 0, phyIndex = 0;
    DWORD result = GetPhyTypeAndIndex(&phyType, &phyIndex);
    if (result != ERROR_SUCCESS) return result;
    PVOID data = nullptr;
    DWORD size = 0;
    result = QueryInterface(wlan_intf_opcode_statistics, &data, &size);
    if (result == ERROR_SUCCESS && data && size >= offsetof(WLAN_STATISTICS, dwNumberOfPhys)) {
        const WLAN_STATISTICS *stats = static_cast<const WLAN_STATISTICS *>(data);
        if (stats->MacUcastCounters.ullWEPICVErrorCount != 0) *errors = 1;
    }
    FreeBlock(data);
    return result;
}

// ---------------------------------------------------------------- actions

DWORD CNativeWiFiMgr::Disconnect() {
    if (!m_fnWlanDisconnect) return ERROR_INVALID_PARAMETER;
    return m_fnWlanDisconnect(m_hClient, &m_Interface.InterfaceGuid, nullptr);
}

DWORD CNativeWiFiMgr::Scan() {
    if (!m_fnWlanScan) return ERROR_INVALID_PARAMETER;
    return m_fnWlanScan(m_hClient, &m_Interface.InterfaceGuid, nullptr, nullptr, nullptr);
}

LONG CNativeWiFiMgr::ApConnect(ProfileData *profile) {
    DWORD result = m_pConnect ? m_pConnect->Connect(&profile, 0, &m_hCertMgr, &m_hEapFast) : ERROR_NOT_ENOUGH_MEMORY;
    if (result != ERROR_SUCCESS) {
        DebugPrint("[KORVANE] CNativeWiFiMgr::ApConnect fail (%d)!!", result);
        return 0;
    }
    DebugPrint("[KORVANE] CNativeWiFiMgr::ApConnect successfull!!");
    return 1;
}

DWORD CNativeWiFiMgr::PowerModeToSavingLevel(LONG mode) {
    switch (mode) {
    case 1: return 16;  // maximum power saving
    case 2: return 8;   // fast power saving
    case 3: return 24;  // maximum level
    default: return 0;  // none
    }
}

LONG CNativeWiFiMgr::SetPowerSavingLevel(DWORD level) { return m_pOid ? m_pOid->SetPowerManagement(level) : 0; }

LONG CNativeWiFiMgr::FlushBssList() { return m_pOid ? m_pOid->FlushBssList() : 0; }

void CNativeWiFiMgr::ApplyRadioSettingsAndScan() {
    if (m_nNetworkType != 0) SetPowerSavingLevel(PowerModeToSavingLevel(m_nPowerSaveMode));
    if (m_bUseBssid == 0 && m_pOid) {
        m_pOid->SetRTSThreshold(m_dwRtsThreshold);
        m_pOid->SetFragThreshold(m_dwFragThreshold);
    }
    Scan();
}

LONG CNativeWiFiMgr::ApplyProfileAndConnect(ProfileData *profile, OID_SET_HT_PHYMODE htPhyMode, LONG applyHt) {
    if (!profile) return 0;
    m_bUseBssid = profile->UseBSSID;
    m_nNetworkType = profile->NetworkType;
    m_dwRtsThreshold = static_cast<DWORD>(profile->RtsThresh);
    m_dwFragThreshold = static_cast<DWORD>(profile->FragThresh);
    m_nPowerSaveMode = profile->ProfilePSMode;
    if (profile->NetworkType == 1) profile->PreambleType = 2;
    LONG preamble = profile->PreambleType;
    SetOid(kOidSetPreamble, &preamble, sizeof preamble);
    if (m_pProfileApi) m_pProfileApi->DeleteQuentaProfiles();
    if (m_pOid) {
        if (profile->UseBSSID == 1 || profile->WscProfile == 1) m_pOid->SetDesiredBssid(profile->BSSID);
        if (profile->NetworkType == 0 || profile->WscProfile == 1)
            m_pOid->SetChannelFrequency(static_cast<DWORD>(profile->Channel));
        m_pOid->SetTxPower(profile->TXPower);
        if (profile->KeepHtPhyMode == 0 && applyHt == 1) m_pOid->SetHtPhyMode(htPhyMode);
    }
    DOT11_SSID ssid{};
    ssid.uSSIDLength = profile->SSIDLength < DOT11_SSID_MAX_LENGTH ? profile->SSIDLength : DOT11_SSID_MAX_LENGTH;
    std::memcpy(ssid.ucSSID, profile->SSID, ssid.uSSIDLength);
    LONG adhocJoinOnly = profile->NetworkType == 0 ? FindAdhocNetwork(ssid) : 0;
    if (!m_pConnect) return 0;
    return m_pConnect->Connect(&profile, adhocJoinOnly, &m_hCertMgr, &m_hEapFast) == ERROR_SUCCESS ? 1 : 0;
}

// ---------------------------------------------------------------- the BSSID list

namespace {
// Walks the entries of the NDIS BSSID list in the buffer, each bounded by
// the buffer and by its own length; a damaged length ends the walk.
template <class F> void ForEachBssEntry(const BYTE *buffer, DWORD size, F visit) {
    if (!buffer || size < sizeof(ULONG)) return;
    ULONG items = 0;
    std::memcpy(&items, buffer, sizeof items);
    DWORD offset = sizeof(ULONG);
    for (ULONG i = 0; i < items; ++i) {
        if (size - offset < offsetof(NDIS_WLAN_BSSID_EX, IEs)) return;
        NDIS_WLAN_BSSID_EX entry;
        std::memcpy(&entry, buffer + offset, offsetof(NDIS_WLAN_BSSID_EX, IEs));
        if (entry.Length < offsetof(NDIS_WLAN_BSSID_EX, IEs) || entry.Length > size - offset) return;
        if (visit(entry)) return;
        offset += entry.Length;
    }
}
}  // namespace

LONG CNativeWiFiMgr::FindAdhocNetwork(DOT11_SSID ssid) {
    DWORD length = ssid.uSSIDLength < DOT11_SSID_MAX_LENGTH ? ssid.uSSIDLength : DOT11_SSID_MAX_LENGTH;
    LONG found = 0;
    ForEachBssEntry(m_pBssidList, m_pBssidList ? kBssidListBufferSize : 0, [&](const NDIS_WLAN_BSSID_EX &entry) {
        // The whole SSID must match: a network whose name only begins with
        // the SSID is another network.
        if (entry.InfrastructureMode == Ndis802_11IBSS && entry.Ssid.SsidLength == length &&
            std::memcmp(entry.Ssid.Ssid, ssid.ucSSID, length) == 0)
            found = 1;
        return found == 1;
    });
    return found;
}

void CNativeWiFiMgr::CollectBssidFrequencies(std::vector<DWORD> &frequencies, const BYTE *bssid) {
    frequencies.clear();
    ForEachBssEntry(m_pBssidList, m_pBssidList ? kBssidListBufferSize : 0, [&](const NDIS_WLAN_BSSID_EX &entry) {
        if (std::memcmp(entry.MacAddress, bssid, sizeof entry.MacAddress) == 0)
            frequencies.push_back(entry.Configuration.DSConfig);
        return false;
    });
}

// ---------------------------------------------------------------- driver and code maps

LONG CNativeWiFiMgr::QueryOid(DWORD oid, PVOID buffer, DWORD length, PDWORD bytesReturned) {
    return m_pOwner ? m_pOwner->OIDQueryInfo(oid, buffer, length, bytesReturned) : 0;
}

LONG CNativeWiFiMgr::SetOid(DWORD oid, PVOID buffer, DWORD length) {
    return m_pOwner ? m_pOwner->OIDSetInfo(oid, buffer, length) : 0;
}

LONG CNativeWiFiMgr::BuildWepKey(NDIS_802_11_KEY *key, DWORD capacity, const CHAR *keyText, LONG keyType,
                                 LONG keyNumber, LONG defaultKeyNumber) {
    return SoftAP::BuildWepKey(key, capacity, keyText, keyType, keyNumber, defaultKeyNumber);
}

LONG CNativeWiFiMgr::QueryStatistics(NDIS_802_11_STATISTICS *stats, ULONGLONG *wepIcvErrors) {
    BYTE buffer[kDriverStatisticsSize] = {};
    DWORD returned = 0;
    if (!QueryOid(kOidQueryStatistics, buffer, sizeof buffer, &returned)) return 0;
    BYTE *out = reinterpret_cast<BYTE *>(stats);
    std::memcpy(out + 8, buffer + 8, 80 - 8);    // transmitted fragments .. frame duplicates
    std::memcpy(out + 88, buffer + 88, 104 - 88);  // multicast received frames, FCS errors
    std::memcpy(wepIcvErrors, buffer + kWepIcvErrorsOffset, sizeof *wepIcvErrors);
    return 1;
}

LONG CNativeWiFiMgr::QueryRSSI1(LONG *value) { return m_pOid ? m_pOid->QueryRSSI1(value) : 0; }
LONG CNativeWiFiMgr::QueryRSSI2(LONG *value) { return m_pOid ? m_pOid->QueryRSSI2(value) : 0; }
LONG CNativeWiFiMgr::QueryRSSI3(LONG *value) { return m_pOid ? m_pOid->QueryRSSI3(value) : 0; }
LONG CNativeWiFiMgr::QueryExtraInfo(LONG *value) { return m_pOid ? m_pOid->QueryExtraInfo(value) : 0; }
LONG CNativeWiFiMgr::QuerySNR0(LONG *value) { return m_pOid ? m_pOid->QuerySNR0(value) : 0; }
LONG CNativeWiFiMgr::QuerySNR1(LONG *value) { return m_pOid ? m_pOid->QuerySNR1(value) : 0; }

LONG CNativeWiFiMgr::Dot11AuthToAuthMode(LONG code) {
    return static_cast<LONG>(CNativeWiFiIEParser::Dot11AuthToAuthMode(static_cast<DWORD>(code)));
}
LONG CNativeWiFiMgr::Dot11CipherToEncryption(LONG code) {
    return static_cast<LONG>(CNativeWiFiIEParser::Dot11CipherToEncryption(static_cast<DWORD>(code)));
}
LONG CNativeWiFiMgr::Dot11BssTypeToNetworkMode(LONG code) {
    return static_cast<LONG>(CNativeWiFiIEParser::Dot11BssTypeToNetworkMode(static_cast<DWORD>(code)));
}
LONG CNativeWiFiMgr::AuthModeToDot11Auth(LONG mode) {
    return static_cast<LONG>(CNativeWiFiIEParser::AuthModeToDot11Auth(static_cast<DWORD>(mode)));
}
LONG CNativeWiFiMgr::EncryptionToDot11Cipher(LONG status) {
    return static_cast<LONG>(CNativeWiFiIEParser::EncryptionToDot11Cipher(static_cast<DWORD>(status)));
}
LONG CNativeWiFiMgr::NetworkModeToDot11BssType(LONG mode) {
    return static_cast<LONG>(CNativeWiFiIEParser::NetworkModeToDot11BssType(static_cast<DWORD>(mode)));
}
LONG CNativeWiFiMgr::ParseBssEntry(const NDIS_WLAN_BSSID_EX *entry, BssIeSummary *summary) {
    return CNativeWiFiIEParser::ParseBssEntry(entry, summary);
}

void CNativeWiFiMgr::HexToBytes(LPCSTR hex, BYTE *out, DWORD count) {
    // Digits past the end of the text count as 0 rather than being read.
    bool ended = !hex;
    for (DWORD i = 0; i < count; ++i) {
        int high = 0, low = 0;
        if (!ended && hex[2 * i]) high = HexDigit(hex[2 * i]); else ended = true;
        if (!ended && hex[2 * i + 1]) low = HexDigit(hex[2 * i + 1]); else ended = true;
        out[i] = static_cast<BYTE>(high << 4 | low);
    }
}

// ---------------------------------------------------------------- hosted network

// The hosted-network object exists from the first Init; before it (or when
// it could not be allocated) nothing is read, written or started.
LONG CNativeWiFiMgr::ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance) {
    return m_pHostedNetwork ? m_pHostedNetwork->ReadExtAPConfig(config, driverInstance) : 0;
}
DWORD CNativeWiFiMgr::HostedNetworkSetup(ExtAPConfigData config, LPCSTR) {
    // The hardware-ID pattern does not choose anything: the hosted network
    // runs on the system's own virtual miniport.
    return m_pHostedNetwork ? m_pHostedNetwork->HostedNetworkSetup(config) : ERROR_NOT_ENOUGH_MEMORY;
}
LONG CNativeWiFiMgr::WriteExtAPConfig(ExtAPConfigData config, LPCSTR driverInstance) {
    return m_pHostedNetwork ? m_pHostedNetwork->WriteExtAPConfig(config, driverInstance) : 0;
}

// ---------------------------------------------------------------- profile store

int CNativeWiFiMgr::ReadProfileData(ProfileData *profile, std::string sectionName, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->ReadProfileData(profile, sectionName, reserved, adapterName) : 0;
}
BOOL CNativeWiFiMgr::SaveProfile(std::string oldName, const ProfileData *profile, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->SaveProfile(oldName, profile, reserved, adapterName) : FALSE;
}
int CNativeWiFiMgr::DeleteProfile(std::string profile, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->DeleteProfile(profile.c_str(), reserved, adapterName) : 0;
}
int CNativeWiFiMgr::ProfileExists(std::string profile, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->ProfileExists(profile.c_str(), reserved, adapterName) : 0;
}
BOOL CNativeWiFiMgr::ExportProfile(std::string profile, std::string exchangePath, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->ExportProfile(profile.c_str(), exchangePath.c_str(), reserved, adapterName)
                      : FALSE;
}
int CNativeWiFiMgr::ImportProfile(std::string exchangePath, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->ImportProfile(exchangePath.c_str(), reserved, adapterName) : -15;
}
void CNativeWiFiMgr::SetCurrentProfile(std::string profile, LONG reserved, LPCSTR adapterName) {
    if (m_pProfMgr) m_pProfMgr->SetCurrentProfile(profile.c_str(), reserved, adapterName);
}
int CNativeWiFiMgr::GetCurProfile(std::string &nameOut, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->GetCurProfile(nameOut, reserved, adapterName) : 0;
}
int CNativeWiFiMgr::EnumerateProfiles(ProfileData *records, LONG *count, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->EnumerateProfiles(records, count, reserved, adapterName) : 0;
}
void CNativeWiFiMgr::GetConfigWsc(LONG *out, LONG reserved, LPCSTR adapterName) {
    if (m_pProfMgr) m_pProfMgr->GetConfigWsc(out, reserved, adapterName);
}
void CNativeWiFiMgr::GetConfigChannel(LONG *out, LONG reserved, LPCSTR adapterName) {
    if (m_pProfMgr) m_pProfMgr->GetConfigChannel(out, reserved, adapterName);
}
void CNativeWiFiMgr::SetConfigWsc(LONG value, LONG reserved, LPCSTR adapterName) {
    if (m_pProfMgr) m_pProfMgr->SetConfigWsc(value, reserved, adapterName);
}
int CNativeWiFiMgr::ReadWscData(WscDataHeader *header, WscDataBody *body, LONG reserved, LPCSTR adapterName) {
    return m_pProfMgr ? m_pProfMgr->ReadWscData(header, body, reserved, adapterName) : 0;
}
void CNativeWiFiMgr::SaveWscData(WscData data, LONG reserved, LPCSTR adapterName) {
    // What the driver leaves behind after a failed query is not a channel.
    DWORD channel = 1, answer = 1;
    if (m_pOid && m_pOid->QueryProxyValue(&answer)) channel = answer;
    if (m_pProfMgr) m_pProfMgr->SaveWscData(data, reserved, adapterName, static_cast<LONG>(channel));
}
LONG CNativeWiFiMgr::ProfileFromWscCredential(ProfileData *profile, WscCredential credential, LONG powerSaveMode) {
    return m_pProfMgr ? m_pProfMgr->ProfileFromWscCredential(profile, credential, powerSaveMode) : 0;
}
