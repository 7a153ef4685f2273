// The Windows 7 hosted network of the Native Wi-Fi manager: its settings
// (SSID, channel, key, client limit) are kept in the five ExtAP values of
// the adapter's driver key and handed to the WLAN service's hosted-network
// functions, which run the access point on the system's virtual Wi-Fi
// miniport.
//
// The manager creates one at its first Init and lends it the address of its
// client handle, so a handle opened later is seen here too. The key is a
// secret: it is stored in the form EncryptedPassword asks for (scrambled
// when on, plain when off; either form reads back) and never enters a log
// line.
//
// The hosted-network functions are looked up by name in the manager's
// wlanapi.dll (an older wlanapi.dll lacks them); a missing one makes its
// operation answer ERROR_INVALID_PARAMETER (87) without calling anything.
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <cstddef>
#include <memory>

#include "afx/afxmt.h"
#include "afx/afxwin.h"
#include "softap/softap_records.h"

class CNativeWiFiMgr;
class CRegistryClient;

// The records of the hosted-network functions, declared here because not
// every SDK of the build declares them.
#pragma pack(push, 4)
struct HostedConnectionSettings {
    DOT11_SSID ssid;
    DWORD dwMaxNumberOfPeers;
};
struct HostedSecuritySettings {
    DWORD dwAuthAlgorithm;    // DOT11_AUTH_ALGORITHM
    DWORD dwCipherAlgorithm;  // DOT11_CIPHER_ALGORITHM
};
#pragma pack(pop)
static_assert(sizeof(HostedConnectionSettings) == 40);
static_assert(sizeof(HostedSecuritySettings) == 8);

// What QueryProperties fills: the connection and security settings.
struct HostedNetworkProperties {
    DOT11_SSID ssid;
    DWORD dwMaxNumberOfPeers;
    DWORD dwAuthAlgorithm;
    DWORD dwCipherAlgorithm;
};
static_assert(sizeof(HostedNetworkProperties) == 48);

// What QueryStatus fills: whether the network runs, its adapter and radio,
// and up to kHostedStatusMaxPeers peers.
constexpr DWORD kHostedStatusMaxPeers = 50;
struct HostedNetworkPeer {
    BYTE PeerMacAddress[6];
    BYTE Reserved[2];
    LONG bAuthenticated;
};
struct HostedNetworkStatus {
    LONG bActive;
    GUID IPDeviceID;
    BYTE BSSID[6];
    BYTE Reserved[2];
    DWORD dwPhyType;
    DWORD ulChannelFrequency;
    DWORD dwNumberOfPeers;  // the entries filled below, at most 50
    HostedNetworkPeer Peers[kHostedStatusMaxPeers];
};
static_assert(sizeof(HostedNetworkPeer) == 12);
static_assert(sizeof(HostedNetworkStatus) == 640);
static_assert(offsetof(HostedNetworkStatus, dwNumberOfPeers) == 36);
static_assert(offsetof(HostedNetworkStatus, Peers) == 40);

// The block WlanHostedNetworkQueryStatus returns (WLAN_HOSTED_NETWORK_STATUS).
#pragma pack(push, 4)
struct HostedStatusPeerBlock {
    BYTE PeerMacAddress[6];
    DWORD PeerAuthState;  // 1 authenticated
};
struct HostedStatusBlock {
    DWORD HostedNetworkState;  // 2 active
    GUID IPDeviceID;
    BYTE wlanHostedNetworkBSSID[6];
    DWORD dot11PhyType;
    ULONG ulChannelFrequency;
    DWORD dwNumberOfPeers;
    HostedStatusPeerBlock PeerList[1];
};
#pragma pack(pop)
static_assert(sizeof(HostedStatusPeerBlock) == 12);
static_assert(offsetof(HostedStatusBlock, dot11PhyType) == 28);
static_assert(offsetof(HostedStatusBlock, PeerList) == 40);
constexpr DWORD kHostedStateActive = 2;
constexpr DWORD kHostedPeerAuthenticated = 1;

// Opcodes of the property functions.
constexpr DWORD kHostedOpcodeConnectionSettings = 0;
constexpr DWORD kHostedOpcodeSecuritySettings = 1;

// The driver's request for the hosted network's channel.
constexpr DWORD kOidSetHostedChannel = 0xFF8C0006;

// Function types of the hosted-network functions, as Windows declares them
// (enumerations passed as their 32-bit values).
typedef DWORD(WINAPI *PFN_WlanHostedNetworkStartUsing)(HANDLE, PDWORD, PVOID);
typedef DWORD(WINAPI *PFN_WlanHostedNetworkStopUsing)(HANDLE, PDWORD, PVOID);
typedef DWORD(WINAPI *PFN_WlanHostedNetworkForceStop)(HANDLE, PDWORD, PVOID);
typedef DWORD(WINAPI *PFN_WlanHostedNetworkQueryProperty)(HANDLE, DWORD, PDWORD, PVOID *, PDWORD, PVOID);
typedef DWORD(WINAPI *PFN_WlanHostedNetworkSetProperty)(HANDLE, DWORD, DWORD, PVOID, PDWORD, PVOID);
typedef DWORD(WINAPI *PFN_WlanHostedNetworkQueryStatus)(HANDLE, PVOID *, PVOID);
typedef DWORD(WINAPI *PFN_WlanHostedNetworkSetSecondaryKey)(HANDLE, DWORD, PUCHAR, BOOL, BOOL, PDWORD, PVOID);
typedef VOID(WINAPI *PFN_HostedWlanFreeMemory)(PVOID);

// What the force-stop worker is handed: the handle and function by value.
struct HostedForceStopRequest {
    HANDLE clientHandle = nullptr;
    PFN_WlanHostedNetworkForceStop forceStop = nullptr;
};

// The connection name's buffer, terminator included.
constexpr DWORD kHostedConnectionNameSize = 64;

class CNativeWiFiHostedNetwork {
public:
    // Everything is borrowed from the manager.
    CNativeWiFiHostedNetwork(CNativeWiFiMgr *manager, HANDLE *clientHandle, WLAN_INTERFACE_INFO *interfaceRecord,
                             HMODULE wlanApi, CRegistryClient *registryClient);
    // Waits for the workers still running.
    ~CNativeWiFiHostedNetwork();
    CNativeWiFiHostedNetwork(const CNativeWiFiHostedNetwork &) = delete;
    CNativeWiFiHostedNetwork &operator=(const CNativeWiFiHostedNetwork &) = delete;

    // Fills the record from the ExtAP values of the driver instance's key
    // and the virtual miniport's IP configuration. 1 when ExtAPChannel was
    // read, else 0 (the record then holds only that configuration).
    LONG ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance);
    // Stores the record's SSID, channel, client limit and key. 1 when it was
    // handed to the registry; 0, with nothing written, for a record whose
    // SSID or key does not fit its field or whose 64-character key is not
    // 64 hexadecimal digits. A key length above 64 read back from the
    // registry reads as the key bytes found.
    LONG WriteExtAPConfig(const ExtAPConfigData &config, LPCSTR driverInstance);
    // Sets the hosted network up and starts it: the result of starting (0
    // success); 87, with nothing set, for a record whose SSID or key does
    // not fit its field or whose 64-character key is not 64 hexadecimal
    // digits. The earlier steps' failures do not stop it.
    DWORD HostedNetworkSetup(const ExtAPConfigData &config);

    DWORD StartUsing();
    DWORD SetConnectionSettings(HostedConnectionSettings settings);
    // 1 when the service took the key. A 64-character key is taken as 64
    // hexadecimal digits (32 bytes), any other as a passphrase.
    LONG SetSecondaryKey(const BYTE *key, DWORD keyLength);
    // Nonzero when the driver took the channel.
    LONG SetChannel(LONG channel);
    // Unchanged on failure.
    DWORD QueryConnectionSettings(HostedConnectionSettings *settings);
    DWORD QuerySecuritySettings(HostedSecuritySettings *settings);
    // 0 when both queries succeeded, else the failing one's result.
    DWORD QueryProperties(HostedNetworkProperties *properties);
    // Zeroes status, then fills it: the query's result (87 when missing).
    DWORD QueryStatus(HostedNetworkStatus *status);

    // Gives connection sharing back its standalone DHCP address and
    // force-stops the hosted network on a worker thread with the client
    // handle open now, without waiting for it. 1 when the thread started,
    // else 0.
    LONG StopUsing();
    // Starts Marvolt.exe, from the calling program's directory, on a worker
    // thread: with the connection name as its one argument, or with
    // "ICS_DOWN". The name reaches the program as one exact argument under
    // the command-line rules of the C runtime and CommandLineToArgvW. TRUE
    // when the thread started; a name that is empty, of 64 bytes or more,
    // or holds a double quote or a control character is refused and
    // nothing starts.
    BOOL StartIcsWanSelection(LPCSTR connectionName);
    BOOL StartIcsDown();
    // Waits for this object's force-stop and launcher threads still
    // running and releases their thread objects.
    void WaitForWorkers();

private:
    void LoadHostedFunctions();
    // The driver key path of the instance into out (kKeyPathSize bytes);
    // false for a missing instance name.
    static bool BuildKeyPath(LPCSTR driverInstance, LPSTR out);
    static constexpr DWORD kKeyPathSize = 256;

    HANDLE *m_phClient;
    // Borrowed like the handle; no operation here names the interface.
    [[maybe_unused]] WLAN_INTERFACE_INFO *m_pInterface;
    HMODULE m_hWlanApi;
    CNativeWiFiMgr *m_pManager;
    CRegistryClient *m_pRegistryClient;
    PFN_WlanHostedNetworkStartUsing m_fnStartUsing = nullptr;
    PFN_WlanHostedNetworkStopUsing m_fnStopUsing = nullptr;
    PFN_WlanHostedNetworkQueryProperty m_fnQueryProperty = nullptr;
    PFN_WlanHostedNetworkSetProperty m_fnSetProperty = nullptr;
    PFN_WlanHostedNetworkQueryStatus m_fnQueryStatus = nullptr;
    PFN_WlanHostedNetworkSetSecondaryKey m_fnSetSecondaryKey = nullptr;
    PFN_WlanHostedNetworkForceStop m_fnForceStop = nullptr;
    PFN_HostedWlanFreeMemory m_fnWlanFreeMemory = nullptr;

    // The workers and what they read, guarded by m_workerLock.
    CCriticalSection m_workerLock;
    HostedForceStopRequest m_forceStopRequest;
    char m_connectionName[kHostedConnectionNameSize] = {};
    std::unique_ptr<CWinThread> m_forceStopThread;
    std::unique_ptr<CWinThread> m_icsWanSelectionThread;
    std::unique_ptr<CWinThread> m_icsDownThread;
};
