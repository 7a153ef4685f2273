// The Windows WLAN service on the simulated machine, as its client library
// wlanapi.dll shows it: one WLAN interface per wireless adapter, keyed by the
// adapter's NetCfgInstanceId GUID, with its state, radios, capabilities and
// current connection. The library reaches it only through the functions of
// win32/src/wlanapi.cpp, which the module "wlanapi.dll" of the system
// directory exports by name.
//
// A test installs it in one line and arranges it:
//
//   sim::WlanService &wlan = sim::installWlanService(machine);
//   sim::WlanInterface &wi = wlan.addInterface(adapter);   // description = the adapter's name
//   wi.phys = {{dot11_phy_type_ofdm, dot11_radio_state_off, dot11_radio_state_on}};
//   wi.connect("Lab", {0, 1, 2, 3, 4, 5});
//   wlan.fail("WlanEnumInterfaces", ERROR_NOT_ENOUGH_MEMORY);  // every call fails
//   wlan.failQuery(wlan_intf_opcode_radio_state, ERROR_INVALID_STATE);
//   wlan.removeExport("WlanGetInterfaceCapability");           // an older wlanapi.dll
//
// and afterwards reads what the library did: wlan.calls(), wi.radioSets,
// wlan.openHandles(), wlan.outstandingBlocks() (blocks handed out and not
// yet given back with WlanFreeMemory) and wlan.badFrees().
//
// Connecting: WlanConnect returns once the service has accepted the
// request; the service's thread then carries it out (sim/wlan_connect.cpp).
// A request finds the network among the stations in range (networks); an
// independent network that no station offers is formed on the interface
// itself, and anything else ends with connection_attempt_fail.
//
//   wlan.networks.push_back({"Home", {2, 4, 6, 8, 10, 12}});   // an access point in range
//
// Notifications: the service raises its own when a client changes the
// radio state, the connection or the hosted network (and when a test calls
// associate or notify). As on Windows, every callback runs on the service's
// own thread, one at a time, for each client registered for the source at
// delivery time; a client registered with bIgnoreDuplicate is not handed a
// notification identical to the last one of its source; unregistering and
// WlanCloseHandle wait for a callback of that client in flight.
//
// Radios: switching the last radio off (software or hardware) ends the
// interface's connection, with its notifications; a connection request
// made with every radio off fails once the service carries it out. A test that made the library change something
// calls wlan.waitForNotifications() before it looks at what the callbacks
// did.
//
// Errors follow the documented returns: a null handle or pointer argument
// ERROR_INVALID_PARAMETER, a handle that is not open ERROR_INVALID_HANDLE,
// an interface GUID the service does not know ERROR_NOT_FOUND, connection
// facts of an interface that is not connected ERROR_INVALID_STATE.
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "wlan_hosted.h"
#include "wlan_ihv.h"
#include "wlan_profiles.h"

namespace sim {

class Machine;
struct Module;
struct Adapter;

// "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}" (braces required, any case).
bool parseGuid(const std::string &text, GUID &guid);
std::string guidText(const GUID &guid);
bool sameGuid(const GUID &a, const GUID &b);

struct WlanPhy {
    DOT11_PHY_TYPE type = dot11_phy_type_erp;
    DOT11_RADIO_STATE software = dot11_radio_state_on;
    DOT11_RADIO_STATE hardware = dot11_radio_state_on;
};

// The current association of a connected interface.
struct WlanConnection {
    WLAN_CONNECTION_MODE mode = wlan_connection_mode_profile;
    std::u16string profileName;
    std::string ssid;
    BYTE bssid[6] = {};
    DOT11_BSS_TYPE bssType = dot11_BSS_type_infrastructure;
    DOT11_PHY_TYPE phyType = dot11_phy_type_erp;
    ULONG phyIndex = 0;
    ULONG signalQuality = 80, rxRate = 54000, txRate = 54000;
    BOOL securityEnabled = TRUE;
    BOOL oneXEnabled = FALSE;
    DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_RSNA_PSK;
    DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_CCMP;
    ULONG channel = 6;
};

// A station in range that offers a network: an access point, or the first
// station of an ad hoc network.
struct WlanNetwork {
    std::string ssid;
    std::vector<BYTE> bssid;
    DOT11_BSS_TYPE bssType = dot11_BSS_type_infrastructure;
    ULONG channel = 6;
    DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_RSNA_PSK;
    DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_CCMP;
    ULONG signalQuality = 80;
};

// Reason codes of a connection attempt (WLAN_REASON_CODE_AC_CONNECT_BASE
// 0x28000 + n).
constexpr DWORD kReasonNetworkNotAvailable = 0x2800B;
constexpr DWORD kReasonProfileChangedOrDeleted = 0x2800C;
// WLAN_CONNECTION_NOTIFICATION_DATA dwFlags: the connection formed an ad
// hoc network.
constexpr DWORD kConnectionAdhocNetworkFormed = 0x00000001;

struct WlanInterface {
    GUID guid{};
    std::u16string description;
    WLAN_INTERFACE_STATE state = wlan_interface_state_disconnected;
    std::vector<WlanPhy> phys = {{dot11_phy_type_erp}, {dot11_phy_type_ht}};
    WlanConnection connection;  // read while state is connected or ad hoc formed
    BOOL autoConfig = TRUE;
    DOT11_BSS_TYPE bssType = dot11_BSS_type_infrastructure;
    std::vector<DOT11_AUTH_CIPHER_PAIR> adhocPairs = {{DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE},
                                                      {DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP}};
    WLAN_MAC_FRAME_STATISTICS unicastCounters{};

    // The reason code a scan fails with (reported as scan_fail); 0: scans
    // complete.
    DWORD scanFailure = 0;

    // What the library did to it.
    std::vector<WLAN_PHY_RADIO_STATE> radioSets;  // every radio-state entry set, in order
    unsigned disconnects = 0;
    unsigned scans = 0;
    // Counts connection requests and disconnects: a request not yet carried
    // out when another request or a disconnect comes is dropped.
    unsigned attempt = 0;

    // Connected to ssid at bssid, as arranged before the test runs: no
    // notification (WlanService::associate raises them).
    void connect(const std::string &ssid, const std::vector<BYTE> &bssid);
    // Some PHY has both its software and its hardware radio on. With every
    // radio off the interface is not connected and connects fail.
    bool radioOn() const;
};

struct WlanCall {
    std::string function;
    DWORD opcode = 0;  // the interface opcode of a query or set, else 0
    GUID guid{};       // the interface named, zero when none
    DWORD result = 0;
};

struct WlanRegistration {
    HANDLE client = nullptr;
    DWORD sources = 0;
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    PVOID context = nullptr;
    // bIgnoreDuplicate: a notification identical to the last one of the
    // same source delivered to this registration is not delivered again.
    BOOL ignoreDuplicate = FALSE;
    // What a registration that ignores duplicates was last handed, by
    // source: code, interface and data.
    struct Delivered {
        DWORD code;
        GUID guid;
        std::vector<BYTE> data;
    };
    std::map<DWORD, Delivered> lastDelivered;
};

class WlanService {
public:
    static constexpr const char *kFileName = "wlanapi.dll";

    explicit WlanService(Machine &machine);
    ~WlanService();
    WlanService(const WlanService &) = delete;
    WlanService &operator=(const WlanService &) = delete;

    // The interface of an adapter: its NetCfgInstanceId and, as Windows
    // names it, its friendly name or else its device description.
    WlanInterface &addInterface(const Adapter &adapter);
    WlanInterface &addInterface(const std::string &guid, const std::string &description);
    WlanInterface *find(const GUID &guid);
    WlanInterface *interfaceOf(const Adapter &adapter);
    // In the order WlanEnumInterfaces lists them; references stay valid.
    std::deque<WlanInterface> &interfaces() { return interfaces_; }

    // ---- scripting
    // Every later call of the function fails with error (before any other
    // check), until clearFailures.
    void fail(const std::string &function, DWORD error);
    // Queries of this opcode fail with error.
    void failQuery(WLAN_INTF_OPCODE opcode, DWORD error);
    void clearFailures();
    // The module no longer offers the function (GetProcAddress fails).
    void removeExport(const std::string &function);
    // The service is stopped: WlanOpenHandle fails with
    // ERROR_SERVICE_NOT_ACTIVE.
    bool running = true;

    // ---- what happened
    std::vector<WlanCall> calls() const;
    std::vector<WlanCall> callsOf(const std::string &function) const;
    size_t openHandles() const;
    size_t outstandingBlocks() const;
    unsigned badFrees() const;
    std::vector<WlanRegistration> registrations() const;
    // Raises a notification and returns once the service's thread has
    // delivered it to every registration whose sources include source
    // (any thread may call it).
    void notify(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data = {});
    // As notify; the id of the thread that delivered it.
    std::thread::id notifyOnServiceThread(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data = {});
    // Returns once every notification raised so far has been delivered and
    // every connection request accepted so far has been carried out, with
    // what it raised.
    void waitForNotifications();
    std::thread::id serviceThread() const { return workerId_; }
    // The PHY's hardware radio switch is moved (as a user slides it), with
    // the radio-state notification.
    void setHardwareRadio(WlanInterface &wi, DWORD phy, DOT11_RADIO_STATE state);
    // The interface connects to ssid at bssid, with the notifications of a
    // connection: ACM connection start, MSM associating, associated and
    // connected, ACM connection complete.
    void associate(WlanInterface &wi, const std::string &ssid, const std::vector<BYTE> &bssid);
    // The stations in range, as arranged before the test runs (read under
    // the machine's lock).
    std::vector<WlanNetwork> networks;
    // Ends the service's thread; notifications not yet delivered are
    // dropped. The machine calls it before it goes away.
    void shutdown();

    Module *module = nullptr;
    // The hosted network (sim/wlan_hosted.h).
    WlanHostedNetwork hosted;
    // The IHV control channel and reason texts (sim/wlan_ihv.h).
    WlanIhv ihv;
    // The interfaces' profiles and the connection requests (sim/wlan_profiles.h).
    WlanProfiles profiles;

    // ---- the exports' bodies (win32/src/wlanapi.cpp)
    // The scripted failure of a call, 0 for none.
    DWORD scriptedFailure(const std::string &function) const;
    void record(const std::string &function, DWORD result, DWORD opcode = 0, const GUID *guid = nullptr);
    DWORD queryFailure(DWORD opcode) const;
    HANDLE openHandle();
    bool isOpen(HANDLE client) const;
    bool closeHandle(HANDLE client);
    // A zero-filled block of size bytes that the caller gives back with
    // WlanFreeMemory.
    BYTE *allocate(DWORD size);
    void release(PVOID block);
    void registerNotification(const WlanRegistration &registration);
    // Queues a notification for the service's thread.
    void raise(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data = {});
    // Queues the PHY's radio-state notification (MSM radio_state_change).
    void raiseRadioState(const GUID &guid, const WLAN_PHY_RADIO_STATE &now);
    // Waits until no callback of client is running; at once on the
    // service's own thread (a callback that unregisters would wait for
    // itself). The caller holds no lock of the machine.
    void waitForCallbacks(HANDLE client);
    // The connection's notification data (WLAN_CONNECTION_NOTIFICATION_DATA
    // or, with msm, WLAN_MSM_NOTIFICATION_DATA).
    static std::vector<BYTE> connectionData(const WlanInterface &wi, bool msm, DWORD reason = 0, DWORD flags = 0);
    // An accepted WlanConnect request, carried out on the service's thread.
    // The caller holds the machine's lock.
    void connectLater(WlanInterface &wi, const WlanConnectRequest &request);
    // Ends the interface's connection, with its notifications when it had
    // one, and drops a request not yet carried out.
    void disconnect(WlanInterface &wi);

private:
    struct Pending {
        uint64_t sequence;
        GUID guid;
        DWORD source, code;
        std::vector<BYTE> data;
        std::function<void()> work;  // set: the thread runs it instead of delivering
    };
    void run();
    void carryOut(const GUID &guid, const WlanConnectRequest &request, unsigned attempt);
    // MSM associating, associated and connected, then ACM connection
    // complete, for the interface's current connection.
    void raiseAssociation(const WlanInterface &wi, DWORD completeFlags = 0);
    uint64_t enqueue(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data,
                     std::function<void()> work = nullptr);
    void waitDelivered(uint64_t sequence);

    Machine &machine_;
    mutable std::recursive_mutex mutex_;
    std::deque<WlanInterface> interfaces_;
    std::map<std::string, DWORD> failures_;
    std::map<DWORD, DWORD> queryFailures_;
    std::vector<WlanCall> calls_;
    std::set<HANDLE> handles_;
    uintptr_t nextHandle_ = 0;
    std::set<PVOID> blocks_;
    unsigned badFrees_ = 0;

    // The notification queue and the registrations, guarded by dispatch_
    // (never held while a callback runs, and never taken before mutex_).
    mutable std::mutex dispatch_;
    std::condition_variable dispatched_;
    std::deque<Pending> queue_;
    uint64_t raised_ = 0, delivered_ = 0;
    HANDLE inFlight_ = nullptr;  // the client whose callback runs
    bool stop_ = false;
    std::vector<WlanRegistration> registrations_;
    std::thread worker_;
    std::thread::id workerId_;  // fixed once the thread runs; read by any thread
};

// Places wlanapi.dll with its exports in the system directory (replacing a
// module already there), with an interface for every adapter of the
// machine, and returns the service.
WlanService &installWlanService(Machine &machine);

}  // namespace sim
