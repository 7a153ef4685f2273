// Reading, writing and starting the hosted network. The setup runs its
// steps in a fixed order and only the start decides the result: the WLAN
// service keeps whatever settings it took, so a failed key or channel step
// leaves the network running with the previous ones.
#include "nativewifi/hosted_network.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "nativewifi/native_wifi_mgr.h"
#include "platform/adapter_discovery.h"
#include "platform/adapter_record.h"
#include "platform/conversions.h"
#include "platform/debug_log.h"
#include "platform/net_config.h"
#include "platform/registry_client.h"
#include "platform/registry_utils.h"
#include "platform/secure_wipe.h"
#include "platform/settings.h"
#include "afx/afxmt.h"

namespace {

const char kSharedAccessKey[] = "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters";
const char kStandaloneDhcpAddress[] = "StandaloneDhcpAddress";

const char kValueSsid[] = "ExtAPSSID";
const char kValueChannel[] = "ExtAPChannel";
const char kValueMaxClients[] = "ExtAPMaxNumOfClient";
const char kValuePskLength[] = "ExtAPPskLen";
const char kValuePsk[] = "ExtAPPsk";

constexpr DWORD kDefaultMaxClients = 20;
constexpr DWORD kMaxKeyLength = 64;      // the key field
constexpr DWORD kHexKeyLength = 64;      // 64 hexadecimal digits: a 32-byte key
constexpr DWORD kBinaryKeyLength = 32;
constexpr DWORD kValueTextSize = 256;

template <class F> F Lookup(HMODULE module, LPCSTR name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

bool RecordFits(const ExtAPConfigData &config, LPCSTR operation) {
    if (config.dwSSIDLength > sizeof(config.SSID)) {
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::%s(): SSID length %lu is too long\n", operation,
                   static_cast<unsigned long>(config.dwSSIDLength));
        return false;
    }
    if (config.dwKeyLength > kMaxKeyLength) {
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::%s(): key length %lu is too long\n", operation,
                   static_cast<unsigned long>(config.dwKeyLength));
        return false;
    }
    return true;
}

// A key of 64 characters is a 32-byte key written as hexadecimal digits;
// anything else in those 64 characters is no key the service could take.
// False, with an error line naming the setting (never the key), for one
// that is not.
bool KeyDigitsAcceptable(const ExtAPConfigData &config, LPCSTR operation) {
    if (config.dwKeyLength != kHexKeyLength) return true;
    if (AllHexDigits(reinterpret_cast<const CHAR *>(config.Key), kHexKeyLength)) return true;
    DebugPrintLevel(DEBUG_LEVEL_ERROR,
                    "[Korvane] CNativeWiFiHostedNetwork::%s(): %s of 64 characters is not 64 hexadecimal digits, "
                    "nothing set\n",
                    operation, kValuePsk);
    return false;
}

LONG WriteText(LPCSTR keyPath, LPCSTR valueName, const void *text, DWORD length) {
    return SetRegValue(HKEY_LOCAL_MACHINE, keyPath, valueName, static_cast<const BYTE *>(text), REG_SZ, length);
}

LONG WriteNumber(LPCSTR keyPath, LPCSTR valueName, LONG number) {
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(number));
    return WriteText(keyPath, valueName, text, static_cast<DWORD>(lstrlenA(text)));
}

// The text of a value in a zeroed buffer of kValueTextSize bytes; the
// QuGetRegText result.
LONG ReadText(LPCSTR keyPath, LPCSTR valueName, char (&text)[kValueTextSize]) {
    return QuGetRegText(HKEY_LOCAL_MACHINE, keyPath, valueName, text, kValueTextSize);
}

// ---------------------------------------------------------------- worker threads
//
// Each hosted-network object owns its workers and what they read: the stop
// hands its thread the client handle and the force-stop function by value,
// the launcher its own copy of the name. A start first waits for the
// previous thread of its kind (each makes a single short call), so nothing
// is changed under a thread that still reads it and no thread object is
// lost; the object waits for all of them before it goes.

const char kStandaloneAddress[] = "192.168.173.1";
const char kMarvolt[] = "Marvolt.exe";
const char kIcsDownArgument[] = "ICS_DOWN";

void ReleaseWorker(std::unique_ptr<CWinThread> &thread) {
    if (thread) WaitForSingleObject(thread->m_hThread, INFINITE);
    thread.reset();
}

// Starts procedure into the released slot (the worker lock held); false,
// with a log line naming the operation, when no thread could be made.
bool StartWorker(std::unique_ptr<CWinThread> &slot, AFX_THREADPROC procedure, LPVOID parameter, LPCSTR operation) {
    slot.reset(AfxBeginThread(procedure, parameter));
    if (slot) return true;
    DebugPrint("[Korvane] CNativeWiFiHostedNetwork::%s(): the worker thread did not start (%lu)\n", operation,
               static_cast<unsigned long>(GetLastError()));
    return false;
}

UINT __cdecl ForceStopThread(LPVOID parameter) {
    auto *request = static_cast<const HostedForceStopRequest *>(parameter);
    if (!request || !request->forceStop) return ERROR_INVALID_PARAMETER;
    DWORD reason = 0;
    request->forceStop(request->clientHandle, &reason, nullptr);
    return 1;
}

// Appends text as one argument of a command line, as the C runtime and
// CommandLineToArgvW split it: inside double quotes, with each run of
// backslashes doubled where a quote follows it (the closing one included)
// and each quote of the text escaped. Anything else is taken literally
// between the quotes.
void AppendQuotedArgument(std::string &commandLine, LPCSTR text) {
    commandLine += '"';
    size_t backslashes = 0;
    for (LPCSTR c = text; *c; ++c) {
        if (*c == '\\') {
            ++backslashes;
            continue;
        }
        if (*c == '"') {
            commandLine.append(2 * backslashes + 1, '\\');
        } else {
            commandLine.append(backslashes, '\\');
        }
        backslashes = 0;
        commandLine += *c;
    }
    commandLine.append(2 * backslashes, '\\');
    commandLine += '"';
}

// Runs Marvolt.exe from the calling program's directory (never by its bare
// name, which the system would look for elsewhere too) with one argument,
// quoted when asked. Ends with 1 whether or not it started.
UINT RunMarvolt(LPCSTR argument, bool quoted) {
    char program[MAX_PATH];
    if (!BuildHostProgramFilePath(kMarvolt, program, sizeof(program))) {
        DebugPrint("[Korvane] %s not started: no path beside the program\n", kMarvolt);
        return 0;
    }
    std::string commandLine;
    AppendQuotedArgument(commandLine, program);
    commandLine += ' ';
    if (quoted) AppendQuotedArgument(commandLine, argument);
    else commandLine += argument;
    UINT started = WinExec(commandLine.c_str(), SW_MINIMIZE);
    if (started <= 31) DebugPrint("[Korvane] %s not started (%u)\n", program, started);
    return 1;
}

UINT __cdecl IcsWanSelectionThread(LPVOID parameter) {
    auto *name = static_cast<LPCSTR>(parameter);
    if (!name || !name[0]) return ERROR_INVALID_PARAMETER;
    return RunMarvolt(name, true);
}

UINT __cdecl IcsDownThread(LPVOID) { return RunMarvolt(kIcsDownArgument, false); }

// A quote is refused rather than escaped, and control characters have no
// place in a connection name.
bool ConnectionNameAcceptable(LPCSTR name) {
    if (!name || !name[0]) return false;
    DWORD length = 0;
    for (; name[length]; ++length) {
        if (length + 1 >= kHostedConnectionNameSize) return false;
        auto c = static_cast<unsigned char>(name[length]);
        if (c == '"' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

CNativeWiFiHostedNetwork::CNativeWiFiHostedNetwork(CNativeWiFiMgr *manager, HANDLE *clientHandle,
                                                   WLAN_INTERFACE_INFO *interfaceRecord, HMODULE wlanApi,
                                                   CRegistryClient *registryClient)
    : m_phClient(clientHandle), m_pInterface(interfaceRecord), m_hWlanApi(wlanApi), m_pManager(manager),
      m_pRegistryClient(registryClient) {
    LoadHostedFunctions();
}

void CNativeWiFiHostedNetwork::LoadHostedFunctions() {
    m_fnStartUsing = nullptr;
    m_fnStopUsing = nullptr;
    m_fnQueryProperty = nullptr;
    m_fnSetProperty = nullptr;
    m_fnQueryStatus = nullptr;
    m_fnSetSecondaryKey = nullptr;
    m_fnForceStop = nullptr;
    m_fnWlanFreeMemory = nullptr;
    if (!m_hWlanApi) return;
    m_fnStartUsing = Lookup<PFN_WlanHostedNetworkStartUsing>(m_hWlanApi, "WlanHostedNetworkStartUsing");
    m_fnStopUsing = Lookup<PFN_WlanHostedNetworkStopUsing>(m_hWlanApi, "WlanHostedNetworkStopUsing");
    m_fnQueryProperty = Lookup<PFN_WlanHostedNetworkQueryProperty>(m_hWlanApi, "WlanHostedNetworkQueryProperty");
    m_fnSetProperty = Lookup<PFN_WlanHostedNetworkSetProperty>(m_hWlanApi, "WlanHostedNetworkSetProperty");
    m_fnQueryStatus = Lookup<PFN_WlanHostedNetworkQueryStatus>(m_hWlanApi, "WlanHostedNetworkQueryStatus");
    m_fnSetSecondaryKey =
        Lookup<PFN_WlanHostedNetworkSetSecondaryKey>(m_hWlanApi, "WlanHostedNetworkSetSecondaryKey");
    m_fnForceStop = Lookup<PFN_WlanHostedNetworkForceStop>(m_hWlanApi, "WlanHostedNetworkForceStop");
    m_fnWlanFreeMemory = Lookup<PFN_HostedWlanFreeMemory>(m_hWlanApi, "WlanFreeMemory");
}

bool CNativeWiFiHostedNetwork::BuildKeyPath(LPCSTR driverInstance, LPSTR out) {
    std::memset(out, 0, kKeyPathSize);
    if (!driverInstance || !driverInstance[0]) return false;
    char root[kClassKeyRootSize] = {};
    GetClassKeyRoot(root);
    int written = std::snprintf(out, kKeyPathSize, "%s%s", root, driverInstance);
    return written > 0 && static_cast<DWORD>(written) < kKeyPathSize;
}

// ---------------------------------------------------------------- registry

LONG CNativeWiFiHostedNetwork::ReadExtAPConfig(ExtAPConfigData *config, LPCSTR driverInstance) {
    if (!config) {
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::ReadExtAPConfig(): no record given\n");
        return 0;
    }
    std::memset(config, 0, sizeof(*config));
    char keyPath[kKeyPathSize];
    bool haveKey = BuildKeyPath(driverInstance, keyPath);

    AdapterRecord virtualPort;
    std::memset(&virtualPort, 0, sizeof(virtualPort));
    GetVMPortStatus(&virtualPort);
    if (virtualPort.szName[0]) {
        char name[sizeof(virtualPort.szName) + 1] = {};
        char id[sizeof(virtualPort.szNetCfgInstanceId) + 1] = {};
        std::memcpy(name, virtualPort.szName, sizeof(virtualPort.szName));
        std::memcpy(id, virtualPort.szNetCfgInstanceId, sizeof(virtualPort.szNetCfgInstanceId));
        GetNetConfig(name, id, &config->VMPortNetInfo);
    }
    if (!haveKey) {
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::ReadExtAPConfig(): no driver instance\n");
        return 0;
    }

    char text[kValueTextSize];
    if (ReadText(keyPath, kValueChannel, text) != REGUTIL_OK) return 0;
    config->nChannel = std::strtol(text, nullptr, 10);

    config->dwMaxNumOfClient = ReadText(keyPath, kValueMaxClients, text) == REGUTIL_OK
                                   ? static_cast<DWORD>(std::strtoul(text, nullptr, 10))
                                   : kDefaultMaxClients;
    if (ReadText(keyPath, kValueSsid, text) == REGUTIL_OK) {
        DWORD length = static_cast<DWORD>(lstrlenA(text));
        if (length > sizeof(config->SSID)) length = sizeof(config->SSID);
        std::memcpy(config->SSID, text, length);
        config->dwSSIDLength = length;
    }
    if (ReadText(keyPath, kValuePskLength, text) == REGUTIL_OK)
        config->dwKeyLength = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    DWORD keyBytes = 0;
    if (ReadText(keyPath, kValuePsk, text) == REGUTIL_OK && m_pRegistryClient) {
        // Either form loads: scrambled, or plain as stored with scrambling
        // off or before it was used.
        std::string key = m_pRegistryClient->DecryptValue(text);
        keyBytes = config->dwKeyLength < kMaxKeyLength ? config->dwKeyLength : kMaxKeyLength;
        if (keyBytes > key.size()) keyBytes = static_cast<DWORD>(key.size());
        std::memcpy(config->Key, key.data(), keyBytes);
        WipeSecret(key.data(), static_cast<DWORD>(key.size()));
    }
    // A length the key field cannot hold reads as the key bytes there are,
    // so the record can be written back as it was read.
    if (config->dwKeyLength > kMaxKeyLength) config->dwKeyLength = keyBytes;
    WipeSecret(text, sizeof(text));
    return 1;
}

LONG CNativeWiFiHostedNetwork::WriteExtAPConfig(const ExtAPConfigData &config, LPCSTR driverInstance) {
    if (!RecordFits(config, "WriteExtAPConfig") || !KeyDigitsAcceptable(config, "WriteExtAPConfig")) return 0;
    char keyPath[kKeyPathSize];
    if (!BuildKeyPath(driverInstance, keyPath)) {
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::WriteExtAPConfig(): no driver instance\n");
        return 0;
    }
    // The key is stored in the form EncryptedPassword asks for: scrambled
    // when it is on, plain when it is off.
    DWORD keyLength = 0;
    while (keyLength < config.dwKeyLength && config.Key[keyLength]) ++keyLength;
    std::string plain(reinterpret_cast<const char *>(config.Key), keyLength);
    std::string stored = m_pRegistryClient ? m_pRegistryClient->EncryptValue(plain) : plain;
    WipeSecret(plain.data(), static_cast<DWORD>(plain.size()));
    if (keyLength > 0 && stored.empty()) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] CNativeWiFiHostedNetwork::WriteExtAPConfig(): %s cannot be "
                                           "stored, nothing written\n",
                        kValuePsk);
        return 0;
    }
    // Each value's result goes only to the log: the caller learns only that
    // the record was handed over.
    LONG results[5];
    results[0] = WriteText(keyPath, kValueSsid, config.SSID, config.dwSSIDLength);
    results[1] = WriteNumber(keyPath, kValueChannel, config.nChannel);
    results[2] = WriteNumber(keyPath, kValueMaxClients, static_cast<LONG>(config.dwMaxNumOfClient));
    results[3] = WriteNumber(keyPath, kValuePskLength, static_cast<LONG>(keyLength));
    results[4] = WriteText(keyPath, kValuePsk, stored.data(), static_cast<DWORD>(stored.size()));
    WipeSecret(stored.data(), static_cast<DWORD>(stored.size()));
    const LPCSTR names[5] = {kValueSsid, kValueChannel, kValueMaxClients, kValuePskLength, kValuePsk};
    for (int i = 0; i < 5; ++i)
        if (results[i] != REGUTIL_OK)
            DebugPrint("[Korvane] CNativeWiFiHostedNetwork::WriteExtAPConfig(): %s not written (%d)\n", names[i],
                       results[i]);
    return 1;
}

// ---------------------------------------------------------------- the WLAN service

DWORD CNativeWiFiHostedNetwork::HostedNetworkSetup(const ExtAPConfigData &config) {
    if (!RecordFits(config, "HostedNetworkSetup") || !KeyDigitsAcceptable(config, "HostedNetworkSetup"))
        return ERROR_INVALID_PARAMETER;
    // Connection sharing must hand out the address of the hosted network's
    // own DHCP, not the one a previous stop left.
    if (SetRegValue(HKEY_LOCAL_MACHINE, kSharedAccessKey, kStandaloneDhcpAddress, reinterpret_cast<const BYTE *>(""),
                    REG_SZ, 0) != REGUTIL_OK)
        DebugPrint("[QC][Telmora] HostedNetworkSetup(), Clear \"StandaloneDhcpAddress\" value fail!\n");

    HostedConnectionSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    std::memcpy(&settings.ssid, &config, sizeof(settings.ssid));
    settings.dwMaxNumberOfPeers = config.dwMaxNumOfClient;
    SetConnectionSettings(settings);
    SetSecondaryKey(config.Key, config.dwKeyLength);
    SetChannel(config.nChannel);
    return StartUsing();
}

DWORD CNativeWiFiHostedNetwork::StartUsing() {
    if (!m_fnStartUsing) return ERROR_INVALID_PARAMETER;
    DWORD reason = 0;
    return m_fnStartUsing(*m_phClient, &reason, nullptr);
}

DWORD CNativeWiFiHostedNetwork::SetConnectionSettings(HostedConnectionSettings settings) {
    if (!m_fnSetProperty) return ERROR_INVALID_PARAMETER;
    DWORD reason = 0;
    return m_fnSetProperty(*m_phClient, kHostedOpcodeConnectionSettings, sizeof(settings), &settings, &reason,
                           nullptr);
}

LONG CNativeWiFiHostedNetwork::SetSecondaryKey(const BYTE *key, DWORD keyLength) {
    if (!m_fnSetSecondaryKey || !key || keyLength > kMaxKeyLength) return 0;
    // One byte more than the field, so a passphrase always has its
    // terminator and the digits of a hexadecimal key always end.
    BYTE text[kMaxKeyLength + 1] = {};
    std::memcpy(text, key, keyLength);
    BYTE data[kMaxKeyLength + 1] = {};
    DWORD length;
    BOOL passphrase;
    if (keyLength == kHexKeyLength) {
        CNativeWiFiMgr::HexToBytes(reinterpret_cast<LPCSTR>(text), data, kBinaryKeyLength);
        length = kBinaryKeyLength;
        passphrase = FALSE;
    } else {
        std::memcpy(data, text, keyLength + 1);
        length = keyLength + 1;
        passphrase = TRUE;
    }
    DWORD reason = 0;
    DWORD result = m_fnSetSecondaryKey(*m_phClient, length, data, passphrase, TRUE, &reason, nullptr);
    WipeSecret(text, sizeof(text));
    WipeSecret(data, sizeof(data));
    if (result != ERROR_SUCCESS)
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::SetSecondaryKey(): the key was not taken (%lu)\n",
                   static_cast<unsigned long>(result));
    return result == ERROR_SUCCESS ? 1 : 0;
}

LONG CNativeWiFiHostedNetwork::SetChannel(LONG channel) {
    return m_pManager ? m_pManager->SetOid(kOidSetHostedChannel, &channel, sizeof(channel)) : 0;
}

DWORD CNativeWiFiHostedNetwork::QueryConnectionSettings(HostedConnectionSettings *settings) {
    if (!m_fnQueryProperty || !m_fnWlanFreeMemory) return ERROR_INVALID_PARAMETER;
    DWORD size = 0, valueType = 0;
    PVOID data = nullptr;
    DWORD result = m_fnQueryProperty(*m_phClient, kHostedOpcodeConnectionSettings, &size, &data, &valueType, nullptr);
    if (result == ERROR_SUCCESS && data && settings && size >= sizeof(*settings))
        std::memcpy(settings, data, sizeof(*settings));
    if (data) m_fnWlanFreeMemory(data);
    return result;
}

DWORD CNativeWiFiHostedNetwork::QuerySecuritySettings(HostedSecuritySettings *settings) {
    if (!m_fnQueryProperty || !m_fnWlanFreeMemory) return ERROR_INVALID_PARAMETER;
    DWORD size = 0, valueType = 0;
    PVOID data = nullptr;
    DWORD result = m_fnQueryProperty(*m_phClient, kHostedOpcodeSecuritySettings, &size, &data, &valueType, nullptr);
    if (result == ERROR_SUCCESS && data && settings && size >= sizeof(*settings))
        std::memcpy(settings, data, sizeof(*settings));
    if (data) m_fnWlanFreeMemory(data);
    return result;
}

DWORD CNativeWiFiHostedNetwork::QueryProperties(HostedNetworkProperties *properties) {
    if (!properties) return ERROR_INVALID_PARAMETER;
    HostedConnectionSettings connection;
    std::memset(&connection, 0, sizeof(connection));
    DWORD result = QueryConnectionSettings(&connection);
    if (result != ERROR_SUCCESS) return result;
    properties->ssid = connection.ssid;
    properties->dwMaxNumberOfPeers = connection.dwMaxNumberOfPeers;
    HostedSecuritySettings security = {};
    result = QuerySecuritySettings(&security);
    if (result != ERROR_SUCCESS) return result;
    properties->dwAuthAlgorithm = security.dwAuthAlgorithm;
    properties->dwCipherAlgorithm = security.dwCipherAlgorithm;
    return ERROR_SUCCESS;
}

DWORD CNativeWiFiHostedNetwork::QueryStatus(HostedNetworkStatus *status) {
    if (!status) return ERROR_INVALID_PARAMETER;
    std::memset(status, 0, sizeof(*status));
    if (!m_fnQueryStatus) return ERROR_INVALID_PARAMETER;
    PVOID data = nullptr;
    DWORD result = m_fnQueryStatus(*m_phClient, &data, nullptr);
    if (result == ERROR_SUCCESS && data) {
        const auto *block = static_cast<const HostedStatusBlock *>(data);
        status->bActive = block->HostedNetworkState == kHostedStateActive ? 1 : 0;
        status->IPDeviceID = block->IPDeviceID;
        std::memcpy(status->BSSID, block->wlanHostedNetworkBSSID, sizeof(status->BSSID));
        status->dwPhyType = block->dot11PhyType;
        status->ulChannelFrequency = block->ulChannelFrequency;
        DWORD peers = block->dwNumberOfPeers < kHostedStatusMaxPeers ? block->dwNumberOfPeers : kHostedStatusMaxPeers;
        status->dwNumberOfPeers = peers;
        for (DWORD i = 0; i < peers; ++i) {
            std::memcpy(status->Peers[i].PeerMacAddress, block->PeerList[i].PeerMacAddress, 6);
            status->Peers[i].bAuthenticated = block->PeerList[i].PeerAuthState == kHostedPeerAuthenticated ? 1 : 0;
        }
    }
    if (data && m_fnWlanFreeMemory) m_fnWlanFreeMemory(data);
    return result;
}

// ---------------------------------------------------------------- stop and connection sharing

LONG CNativeWiFiHostedNetwork::StopUsing() {
    if (SetRegValue(HKEY_LOCAL_MACHINE, kSharedAccessKey, kStandaloneDhcpAddress,
                    reinterpret_cast<const BYTE *>(kStandaloneAddress), REG_SZ,
                    static_cast<DWORD>(sizeof(kStandaloneAddress) - 1)) != REGUTIL_OK)
        DebugPrint("[QC][Telmora] StopUsing(), Write \"StandaloneDhcpAddress\" value fail!\n");
    CSingleLock lock(m_workerLock);
    ReleaseWorker(m_forceStopThread);
    m_forceStopRequest.clientHandle = m_phClient ? *m_phClient : nullptr;
    m_forceStopRequest.forceStop = m_fnForceStop;
    return StartWorker(m_forceStopThread, ForceStopThread, &m_forceStopRequest, "StopUsing") ? 1 : 0;
}

BOOL CNativeWiFiHostedNetwork::StartIcsWanSelection(LPCSTR connectionName) {
    if (!ConnectionNameAcceptable(connectionName)) {
        DebugPrint("[Korvane] CNativeWiFiHostedNetwork::StartIcsWanSelection(): connection name refused\n");
        return FALSE;
    }
    CSingleLock lock(m_workerLock);
    ReleaseWorker(m_icsWanSelectionThread);
    std::memset(m_connectionName, 0, sizeof(m_connectionName));
    lstrcpynA(m_connectionName, connectionName, sizeof(m_connectionName));
    return StartWorker(m_icsWanSelectionThread, IcsWanSelectionThread, m_connectionName, "StartIcsWanSelection")
               ? TRUE
               : FALSE;
}

BOOL CNativeWiFiHostedNetwork::StartIcsDown() {
    CSingleLock lock(m_workerLock);
    ReleaseWorker(m_icsDownThread);
    return StartWorker(m_icsDownThread, IcsDownThread, nullptr, "StartIcsDown") ? TRUE : FALSE;
}

void CNativeWiFiHostedNetwork::WaitForWorkers() {
    CSingleLock lock(m_workerLock);
    ReleaseWorker(m_forceStopThread);
    ReleaseWorker(m_icsWanSelectionThread);
    ReleaseWorker(m_icsDownThread);
}

CNativeWiFiHostedNetwork::~CNativeWiFiHostedNetwork() { WaitForWorkers(); }
