#include "registry_service.h"

#include <cstring>
#include <optional>

#include "machine.h"
#include "netconfig.h"

namespace sim {

namespace {

// Reads the arguments of a request buffer, never past its end.
class RequestReader {
public:
    RequestReader(const BYTE *buffer, DWORD length) : buffer_(buffer), length_(length) {}

    std::optional<std::vector<BYTE>> bytes() {
        if (position_ + 4 > length_) return std::nullopt;
        DWORD n;
        std::memcpy(&n, buffer_ + position_, 4);
        if (n > length_ - position_ - 4) return std::nullopt;
        std::vector<BYTE> out(buffer_ + position_ + 4, buffer_ + position_ + 4 + n);
        position_ += 4 + n;
        return out;
    }
    // A text argument must end in its zero byte.
    std::optional<std::string> text() {
        auto b = bytes();
        if (!b || b->empty() || b->back() != 0) return std::nullopt;
        return std::string(reinterpret_cast<const char *>(b->data()));
    }
    std::optional<DWORD> dword() {
        auto b = bytes();
        if (!b || b->size() != 4) return std::nullopt;
        DWORD v;
        std::memcpy(&v, b->data(), 4);
        return v;
    }

private:
    const BYTE *buffer_;
    DWORD length_;
    DWORD position_ = 2;
};

std::optional<Hive> hiveOfRootCode(DWORD code) {
    switch (code) {
    case 0: return Hive::LocalMachine;
    case 1: return Hive::ClassesRoot;
    case 2: return Hive::CurrentUser;
    case 3: return Hive::Users;
    case 4: return Hive::CurrentConfig;
    default: return std::nullopt;
    }
}

}  // namespace

void RegistryService::install(Machine &machine, DWORD state) { machine.addService(kServiceName, state); }

bool RegistryService::running(Machine &machine) const {
    Service *s = machine.service(kServiceName);
    return s && s->state == SERVICE_RUNNING;
}

bool RegistryService::endpointOpen(Machine &machine) const { return impostor || (running(machine) && listening); }

std::string RegistryService::serverAccountSid(Machine &machine) const {
    if (impostor) return impostorSid;
    return running(machine) ? kServiceAccountSid : std::string();
}

void RegistryService::getStatus(Machine &machine, LONG *state) {
    RegistryServiceCall call;
    call.procedure = 1;
    if (impostor) {
        impostorCalls.push_back(call);
        return;
    }
    if (state) *state = readyState;
    (void)machine;
    calls.push_back(call);
}

void RegistryService::execute(Machine &machine, const BYTE *buffer, DWORD length) {
    RegistryServiceCall call;
    call.procedure = 9;
    if (buffer) call.buffer.assign(buffer, buffer + length);
    if (impostor) {
        impostorCalls.push_back(std::move(call));
        return;
    }
    call.result = apply(machine, buffer, length);
    calls.push_back(std::move(call));
}

DWORD RegistryService::takeFailure(Machine &machine) {
    RpcCallFailure failure = failNextCall;
    failNextCall = RpcCallFailure::None;
    switch (failure) {
    case RpcCallFailure::None: return 0;
    case RpcCallFailure::Fault: return faultCode;
    case RpcCallFailure::EndsMidCall:
        if (Service *s = machine.service(kServiceName)) s->state = SERVICE_STOPPED;
        return RPC_S_CALL_FAILED;
    case RpcCallFailure::RefusesCaller: return ERROR_ACCESS_DENIED;
    }
    return 0;
}

std::vector<std::vector<BYTE>> RegistryService::received() const {
    std::vector<std::vector<BYTE>> out;
    for (auto &c : calls)
        if (c.procedure == 9) out.push_back(c.buffer);
    return out;
}

LONG RegistryService::apply(Machine &machine, const BYTE *buffer, DWORD length) {
    if (!buffer || length < 2) return ERROR_INVALID_PARAMETER;
    RequestReader in(buffer, length);
    Registry &reg = machine.registry;
    // The service names HKLM\SOFTWARE in its own view.
    auto path = [&](Hive hive, const std::string &subPath) {
        return machine.os.amd64 && sees32BitView ? Registry::wow64Path(hive, subPath) : subPath;
    };
    auto machineKey = [&](const std::string &subPath) { return reg.find(Hive::LocalMachine, path(Hive::LocalMachine, subPath)); };
    switch (buffer[0]) {
    case 1: {  // set value
        auto key = in.text();
        auto name = in.text();
        auto type = in.dword();
        auto data = in.bytes();
        auto size = in.dword();
        auto root = in.dword();
        if (!key || !name || !type || !data || !size || !root || *size != data->size()) return ERROR_INVALID_PARAMETER;
        auto hive = hiveOfRootCode(*root);
        if (!hive) return ERROR_INVALID_PARAMETER;
        reg.create(*hive, path(*hive, *key))->setValue(*name, *type, *data);
        return ERROR_SUCCESS;
    }
    case 2: {  // create key
        auto key = in.text();
        auto root = in.dword();
        if (!key || !root) return ERROR_INVALID_PARAMETER;
        auto hive = hiveOfRootCode(*root);
        if (!hive) return ERROR_INVALID_PARAMETER;
        reg.create(*hive, path(*hive, *key));
        return ERROR_SUCCESS;
    }
    case 3:    // delete a key without subkeys
    case 5: {  // delete a tree
        auto parentPath = in.text();
        auto sub = in.text();
        if (!parentPath || !sub || sub->empty()) return ERROR_INVALID_PARAMETER;
        auto parent = machineKey(*parentPath);
        if (!parent) return ERROR_FILE_NOT_FOUND;
        auto target = parent->subkeys.find(*sub);
        if (target == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        if (buffer[0] == 3 && !target->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
        Registry::removeChild(*parent, *sub);
        return ERROR_SUCCESS;
    }
    case 4: {  // delete value
        auto keyPath = in.text();
        auto name = in.text();
        if (!keyPath || !name) return ERROR_INVALID_PARAMETER;
        auto key = machineKey(*keyPath);
        if (!key) return ERROR_FILE_NOT_FOUND;
        return key->eraseValue(*name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }
    case 6: {  // defined but without an effect of its own
        if (!in.text() || !in.dword()) return ERROR_INVALID_PARAMETER;
        return ERROR_SUCCESS;
    }
    case 7: {  // copy key
        auto sourceParent = in.text();
        auto destination = in.text();
        auto sub = in.text();
        if (!sourceParent || !destination || !sub) return ERROR_INVALID_PARAMETER;
        auto parent = machineKey(*sourceParent);
        if (!parent) return ERROR_FILE_NOT_FOUND;
        auto source = sub->empty() ? parent : reg.find(Hive::LocalMachine, path(Hive::LocalMachine, *sourceParent + "\\" + *sub));
        if (!source) return ERROR_FILE_NOT_FOUND;
        auto target = machineKey(*destination);
        if (!target) return ERROR_FILE_NOT_FOUND;
        Registry::copyTree(*source, *target);
        return ERROR_SUCCESS;
    }
    case 8: {  // network configuration of the connection of that name
        std::optional<std::string> args[5];
        for (auto &a : args) a = in.text();
        for (auto &a : args)
            if (!a) return ERROR_INVALID_PARAMETER;
        Adapter *adapter = nullptr;
        for (auto &a : machine.adapters)
            if (equalNoCase(a->connectionName, *args[0])) adapter = a.get();
        if (!adapter) return ERROR_NOT_FOUND;
        configure(machine, *adapter, *args[4] == "1", *args[1], *args[2], *args[3]);
        return ERROR_SUCCESS;
    }
    default: return ERROR_INVALID_FUNCTION;
    }
}

void RegistryService::configure(Machine &machine, Adapter &adapter, bool dhcp, const std::string &ip,
                                const std::string &mask, const std::string &gateway) {
    auto fieldsOf = [](const Adapter &a) {
        return IpFields{a.dhcpEnabled, a.ipAddress, a.subnetMask, a.gateway, a.dhcpServer, a.nameServers};
    };
    IpFields next;
    if (dhcp) {
        // Back on DHCP the adapter gets the lease it had before, or keeps
        // what it has.
        auto lease = leases_.find(&adapter);
        next = lease != leases_.end() ? lease->second : fieldsOf(adapter);
        next.dhcpEnabled = true;
        if (lease != leases_.end()) leases_.erase(lease);
    } else {
        if (adapter.dhcpEnabled) leases_[&adapter] = fieldsOf(adapter);
        next.dhcpEnabled = false;
        next.ipAddress = ip;
        next.subnetMask = mask;
        next.gateway = gateway == "0.0.0.0" ? std::string() : gateway;
    }
    Adapter configured = adapter;
    configured.dhcpEnabled = next.dhcpEnabled;
    configured.ipAddress = next.ipAddress;
    configured.subnetMask = next.subnetMask;
    configured.gateway = next.gateway;
    configured.dhcpServer = next.dhcpServer;
    configured.nameServers = next.nameServers;
    writeTcpipInterface(machine, configured);

    // A newer request replaces one still on its way.
    std::erase_if(pending_, [&](const PendingAddress &p) { return p.adapter == &adapter; });
    pending_.push_back({&adapter, next, machine.tickCount.load()});
    if (!settleHookInstalled_) {
        settleHookInstalled_ = true;
        machine.sleepHooks.push_back([this, &machine](DWORD) { settle(machine); });
    }
    settle(machine);
}

void RegistryService::settle(Machine &machine) {
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    const DWORD now = machine.tickCount.load();
    std::erase_if(pending_, [&](const PendingAddress &p) {
        if (now - p.since < addressDelayMs) return false;
        Adapter &a = *p.adapter;
        a.dhcpEnabled = p.fields.dhcpEnabled;
        a.ipAddress = p.fields.ipAddress;
        a.subnetMask = p.fields.subnetMask;
        a.gateway = p.fields.gateway;
        a.dhcpServer = p.fields.dhcpServer;
        a.nameServers = p.fields.nameServers;
        return true;
    });
}

}  // namespace sim
