#include "wlan_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "adapter.h"
#include "machine.h"

namespace sim {

bool parseGuid(const std::string &text, GUID &guid) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    static const size_t kDashes[] = {9, 14, 19, 24};
    for (size_t d : kDashes)
        if (text[d] != '-') return false;
    std::string hex;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '-') {
            bool expected = false;
            for (size_t d : kDashes) expected = expected || d == i;
            if (!expected) return false;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        hex += text[i];
    }
    auto field = [&](size_t at, size_t digits) { return std::stoull(hex.substr(at, digits), nullptr, 16); };
    guid.Data1 = static_cast<DWORD>(field(0, 8));
    guid.Data2 = static_cast<WORD>(field(8, 4));
    guid.Data3 = static_cast<WORD>(field(12, 4));
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(field(16 + 2 * i, 2));
    return true;
}

std::string guidText(const GUID &g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool sameGuid(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void WlanInterface::connect(const std::string &ssid, const std::vector<BYTE> &bssid) {
    state = wlan_interface_state_connected;
    connection.ssid = ssid;
    std::memset(connection.bssid, 0, sizeof connection.bssid);
    std::memcpy(connection.bssid, bssid.data(), bssid.size() < 6 ? bssid.size() : 6);
}

bool WlanInterface::radioOn() const {
    for (const WlanPhy &phy : phys)
        if (phy.software == dot11_radio_state_on && phy.hardware == dot11_radio_state_on) return true;
    return false;
}

WlanService::WlanService(Machine &machine) : machine_(machine) {
    worker_ = std::thread([this] { run(); });
    workerId_ = worker_.get_id();
}

WlanService::~WlanService() {
    shutdown();
    for (PVOID block : blocks_) delete[] static_cast<BYTE *>(block);
}

void WlanService::shutdown() {
    {
        std::lock_guard<std::mutex> lock(dispatch_);
        stop_ = true;
        queue_.clear();
    }
    dispatched_.notify_all();
    if (worker_.joinable() && workerId_ != std::this_thread::get_id()) worker_.join();
}

namespace {
// The service keeps an adapter's name as Windows does: converted from the
// machine's ANSI code page (Windows-1252: 0x99 is U+2122), not byte by byte.
std::u16string widen(const std::string &text) {
    if (text.empty()) return {};
    int length = static_cast<int>(text.size());
    std::u16string out(static_cast<size_t>(length), u'\0');
    int written = MultiByteToWideChar(CP_ACP, 0, text.data(), length, out.data(), length);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}
}  // namespace

WlanInterface &WlanService::addInterface(const std::string &guid, const std::string &description) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WlanInterface wi;
    if (!parseGuid(guid, wi.guid)) throw std::invalid_argument("not a GUID: " + guid);
    wi.description = widen(description);
    interfaces_.push_back(wi);
    return interfaces_.back();
}

WlanInterface &WlanService::addInterface(const Adapter &adapter) {
    return addInterface(adapter.netCfgInstanceId,
                        adapter.friendlyName.empty() ? adapter.deviceDescription : adapter.friendlyName);
}

WlanInterface *WlanService::find(const GUID &guid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto &wi : interfaces_)
        if (sameGuid(wi.guid, guid)) return &wi;
    return nullptr;
}

WlanInterface *WlanService::interfaceOf(const Adapter &adapter) {
    GUID guid;
    return parseGuid(adapter.netCfgInstanceId, guid) ? find(guid) : nullptr;
}

void WlanService::fail(const std::string &function, DWORD error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failures_[function] = error;
}

void WlanService::failQuery(WLAN_INTF_OPCODE opcode, DWORD error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    queryFailures_[opcode] = error;
}

void WlanService::clearFailures() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failures_.clear();
    queryFailures_.clear();
}

void WlanService::removeExport(const std::string &function) {
    std::lock_guard<std::recursive_mutex> lock(machine_.mutex);
    if (module) module->exports.erase(function);
}

std::vector<WlanCall> WlanService::calls() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calls_;
}

std::vector<WlanCall> WlanService::callsOf(const std::string &function) const {
    std::vector<WlanCall> out;
    for (auto &c : calls())
        if (c.function == function) out.push_back(c);
    return out;
}

size_t WlanService::openHandles() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return handles_.size();
}

size_t WlanService::outstandingBlocks() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return blocks_.size();
}

unsigned WlanService::badFrees() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return badFrees_;
}

std::vector<WlanRegistration> WlanService::registrations() const {
    std::lock_guard<std::mutex> lock(dispatch_);
    return registrations_;
}

// ---- notifications

uint64_t WlanService::enqueue(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data,
                              std::function<void()> work) {
    std::lock_guard<std::mutex> lock(dispatch_);
    if (stop_) return 0;
    uint64_t sequence = ++raised_;
    queue_.push_back(Pending{sequence, guid, source, code, std::move(data), std::move(work)});
    dispatched_.notify_all();
    return sequence;
}

void WlanService::waitDelivered(uint64_t sequence) {
    if (std::this_thread::get_id() == workerId_) return;
    std::unique_lock<std::mutex> lock(dispatch_);
    dispatched_.wait(lock, [&] { return stop_ || delivered_ >= sequence; });
}

void WlanService::raise(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data) {
    enqueue(guid, source, code, std::move(data));
}

void WlanService::notify(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data) {
    waitDelivered(enqueue(guid, source, code, std::move(data)));
}

std::thread::id WlanService::notifyOnServiceThread(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data) {
    notify(guid, source, code, std::move(data));
    return workerId_;
}

void WlanService::waitForNotifications() {
    // What a request carries out raises more before it counts as delivered,
    // so the wait ends only once the queue has run dry.
    if (std::this_thread::get_id() == workerId_) return;
    std::unique_lock<std::mutex> lock(dispatch_);
    dispatched_.wait(lock, [&] { return stop_ || delivered_ >= raised_; });
}

void WlanService::waitForCallbacks(HANDLE client) {
    if (std::this_thread::get_id() == workerId_) return;
    std::unique_lock<std::mutex> lock(dispatch_);
    dispatched_.wait(lock, [&] { return stop_ || inFlight_ != client; });
}

// The service's thread: one notification at a time, to each registration
// that wants its source when it is delivered. A client that unregisters
// meanwhile gets nothing more, and its callback in flight is waited for.
void WlanService::run() {
    std::unique_lock<std::mutex> lock(dispatch_);
    for (;;) {
        dispatched_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Pending event = std::move(queue_.front());
        queue_.pop_front();
        if (event.work) {
            // Service work (a connection request) runs without this lock: it
            // takes the machine's, and queues what it raises.
            lock.unlock();
            event.work();
            lock.lock();
            if (stop_) return;
            delivered_ = event.sequence;
            dispatched_.notify_all();
            continue;
        }
        std::vector<HANDLE> clients;
        for (auto &r : registrations_)
            if ((r.sources & event.source) && r.callback) clients.push_back(r.client);
        for (HANDLE client : clients) {
            auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                   [&](const WlanRegistration &r) { return r.client == client; });
            if (it == registrations_.end() || !(it->sources & event.source) || !it->callback) continue;
            if (it->ignoreDuplicate) {
                auto &last = it->lastDelivered;
                auto seen = last.find(event.source);
                if (seen != last.end() && seen->second.code == event.code && sameGuid(seen->second.guid, event.guid) &&
                    seen->second.data == event.data)
                    continue;
                last[event.source] = WlanRegistration::Delivered{event.code, event.guid, event.data};
            }
            const WLAN_NOTIFICATION_CALLBACK callback = it->callback;
            const PVOID context = it->context;
            inFlight_ = client;
            lock.unlock();
            WLAN_NOTIFICATION_DATA n{};
            n.NotificationSource = event.source;
            n.NotificationCode = event.code;
            n.InterfaceGuid = event.guid;
            n.dwDataSize = static_cast<DWORD>(event.data.size());
            n.pData = event.data.empty() ? nullptr : event.data.data();
            callback(&n, context);
            lock.lock();
            inFlight_ = nullptr;
            dispatched_.notify_all();
            if (stop_) return;
        }
        delivered_ = event.sequence;
        dispatched_.notify_all();
    }
}

std::vector<BYTE> WlanService::connectionData(const WlanInterface &wi, bool msm, DWORD reason, DWORD flags) {
    const WlanConnection &c = wi.connection;
    DOT11_SSID ssid{};
    ssid.uSSIDLength = c.ssid.size() < DOT11_SSID_MAX_LENGTH ? static_cast<ULONG>(c.ssid.size()) : DOT11_SSID_MAX_LENGTH;
    std::memcpy(ssid.ucSSID, c.ssid.data(), ssid.uSSIDLength);
    size_t name = c.profileName.size() < WLAN_MAX_NAME_LENGTH - 1 ? c.profileName.size() : WLAN_MAX_NAME_LENGTH - 1;
    auto fill = [&](auto &d) {
        d.wlanConnectionMode = c.mode;
        std::memcpy(d.strProfileName, c.profileName.data(), name * sizeof(WCHAR));
        d.dot11Ssid = ssid;
        d.dot11BssType = c.bssType;
        d.bSecurityEnabled = c.securityEnabled;
        d.wlanReasonCode = reason;
        std::vector<BYTE> out(sizeof d);
        std::memcpy(out.data(), &d, sizeof d);
        return out;
    };
    if (msm) {
        WLAN_MSM_NOTIFICATION_DATA d{};
        std::memcpy(d.dot11MacAddr, c.bssid, sizeof d.dot11MacAddr);
        return fill(d);
    }
    WLAN_CONNECTION_NOTIFICATION_DATA d{};
    d.dwFlags = flags;
    return fill(d);
}

void WlanService::setHardwareRadio(WlanInterface &wi, DWORD phy, DOT11_RADIO_STATE state) {
    std::lock_guard<std::recursive_mutex> machineLock(machine_.mutex);
    if (phy >= wi.phys.size() || wi.phys[phy].hardware == state) return;
    wi.phys[phy].hardware = state;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    raiseRadioState(wi.guid, {phy, wi.phys[phy].software, state});
    // With the last radio off the interface leaves its network.
    if (!wi.radioOn()) disconnect(wi);
}

void WlanService::raiseRadioState(const GUID &guid, const WLAN_PHY_RADIO_STATE &now) {
    std::vector<BYTE> data(sizeof now);
    std::memcpy(data.data(), &now, sizeof now);
    raise(guid, WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_radio_state_change, std::move(data));
}

void WlanService::associate(WlanInterface &wi, const std::string &ssid, const std::vector<BYTE> &bssid) {
    std::lock_guard<std::recursive_mutex> machineLock(machine_.mutex);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    wi.connection.ssid = ssid;
    raise(wi.guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_start, connectionData(wi, false));
    wi.connect(ssid, bssid);
    raiseAssociation(wi);
}

void WlanService::raiseAssociation(const WlanInterface &wi, DWORD completeFlags) {
    std::vector<BYTE> msm = connectionData(wi, true);
    raise(wi.guid, WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_associating, msm);
    raise(wi.guid, WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_associated, msm);
    raise(wi.guid, WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_connected, msm);
    raise(wi.guid, WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete,
          connectionData(wi, false, 0, completeFlags));
}

DWORD WlanService::scriptedFailure(const std::string &function) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = failures_.find(function);
    return it == failures_.end() ? 0 : it->second;
}

void WlanService::record(const std::string &function, DWORD result, DWORD opcode, const GUID *guid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WlanCall call;
    call.function = function;
    call.opcode = opcode;
    if (guid) call.guid = *guid;
    call.result = result;
    calls_.push_back(call);
}

DWORD WlanService::queryFailure(DWORD opcode) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = queryFailures_.find(opcode);
    return it == queryFailures_.end() ? 0 : it->second;
}

HANDLE WlanService::openHandle() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Client handles are small numbers, as the service hands them out.
    HANDLE h = reinterpret_cast<HANDLE>(++nextHandle_);
    handles_.insert(h);
    return h;
}

bool WlanService::isOpen(HANDLE client) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return handles_.count(client) != 0;
}

bool WlanService::closeHandle(HANDLE client) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!handles_.erase(client)) return false;
    }
    // Closing a handle ends its notification registration.
    std::lock_guard<std::mutex> lock(dispatch_);
    std::erase_if(registrations_, [&](const WlanRegistration &r) { return r.client == client; });
    return true;
}

BYTE *WlanService::allocate(DWORD size) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    BYTE *block = new BYTE[size ? size : 1]();
    blocks_.insert(block);
    return block;
}

void WlanService::release(PVOID block) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!block) return;
    if (!blocks_.erase(block)) {
        ++badFrees_;
        return;
    }
    delete[] static_cast<BYTE *>(block);
}

void WlanService::registerNotification(const WlanRegistration &registration) {
    std::lock_guard<std::mutex> lock(dispatch_);
    std::erase_if(registrations_, [&](const WlanRegistration &r) { return r.client == registration.client; });
    if (registration.sources != WLAN_NOTIFICATION_SOURCE_NONE) registrations_.push_back(registration);
}

WlanService &installWlanService(Machine &machine) {
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    machine.wlan = std::make_shared<WlanService>(machine);
    Module &module = machine.modules.add(machine.files.systemDirectory + "\\" + WlanService::kFileName);
    module.exportFunction("WlanOpenHandle", &WlanOpenHandle);
    module.exportFunction("WlanCloseHandle", &WlanCloseHandle);
    module.exportFunction("WlanScan", &WlanScan);
    module.exportFunction("WlanEnumInterfaces", &WlanEnumInterfaces);
    module.exportFunction("WlanQueryInterface", &WlanQueryInterface);
    module.exportFunction("WlanSetInterface", &WlanSetInterface);
    module.exportFunction("WlanGetNetworkBssList", &WlanGetNetworkBssList);
    module.exportFunction("WlanGetAvailableNetworkList", &WlanGetAvailableNetworkList);
    module.exportFunction("WlanDisconnect", &WlanDisconnect);
    module.exportFunction("WlanFreeMemory", &WlanFreeMemory);
    module.exportFunction("WlanGetInterfaceCapability", &WlanGetInterfaceCapability);
    module.exportFunction("WlanRegisterNotification", &WlanRegisterNotification);
    exportHostedNetworkFunctions(module);
    exportIhvFunctions(module);
    exportProfileFunctions(module);
    machine.wlan->module = &module;
    for (auto &adapter : machine.adapters) machine.wlan->addInterface(*adapter);
    return *machine.wlan;
}

}  // namespace sim
