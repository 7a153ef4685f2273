#include "tirsel.h"

#include "machine.h"

namespace sim {

namespace {

// The exports reach the script of the machine they run on.
LONG answerOn(const char *function, const std::string &argument) {
    Machine &m = current();
    return m.tirsel ? m.tirsel->answer(function, argument) : -1;
}

LONG __cdecl EnableDhcpServer() { return answerOn(TirselDll::kEnable, std::string()); }
LONG __cdecl EnableDhcpServerEx(LPCSTR netCfgInstanceId) {
    return answerOn(TirselDll::kEnableEx, netCfgInstanceId ? netCfgInstanceId : "");
}
LONG __cdecl DisableDhcpServer() { return answerOn(TirselDll::kDisable, std::string()); }

}  // namespace

void TirselDll::script(const std::string &function, std::vector<LONG> results) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto &queue = scripts_[function];
    queue.insert(queue.end(), results.begin(), results.end());
}

void TirselDll::removeExport(const std::string &function) {
    std::lock_guard<std::recursive_mutex> lock(machine_.mutex);
    if (module) module->exports.erase(function);
}

void TirselDll::setLanConnection(const std::string &connectionName) {
    std::lock_guard<std::recursive_mutex> lock(machine_.mutex);
    std::string key = machine_.os.amd64 ? "HKLM\\SOFTWARE\\Wow6432Node\\Tirsel" : "HKLM\\SOFTWARE\\Tirsel";
    machine_.registry.setString(key, "Lan", connectionName);
}

std::vector<TirselCall> TirselDll::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<TirselCall> TirselDll::callsOf(const std::string &function) const {
    std::vector<TirselCall> out;
    for (auto &c : calls())
        if (c.function == function) out.push_back(c);
    return out;
}

bool TirselDll::serving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return serving_;
}

LONG TirselDll::fallback(const std::string &function, const std::string &argument) {
    if (function != kEnableEx || serverAddress.empty()) return 0;
    std::lock_guard<std::recursive_mutex> lock(machine_.mutex);
    for (auto &a : machine_.adapters)
        if (equalNoCase(a->netCfgInstanceId, argument))
            return !a->dhcpEnabled && a->ipAddress == serverAddress ? 0 : kFirstAddressMissing;
    return kFirstAddressMissing;
}

LONG TirselDll::answer(const std::string &function, const std::string &argument) {
    TirselCall call;
    call.function = function;
    call.argument = argument;
    call.tick = machine_.tickCount.load();
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto &queue = scripts_[function];
        if (!queue.empty()) {
            call.result = queue.front();
            queue.pop_front();
            scripted = true;
        }
    }
    if (!scripted) call.result = fallback(function, argument);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (function == kDisable)
            serving_ = false;
        else if (call.result == 0)
            serving_ = true;
        calls_.push_back(call);
    }
    if (onCall) onCall(call);
    return call.result;
}

TirselDll &installTirsel(Machine &machine) {
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    machine.tirsel = std::make_shared<TirselDll>(machine);
    Module &module = machine.modules.add(machine.programDirectory() + TirselDll::kFileName);
    module.exportFunction(TirselDll::kEnable, &EnableDhcpServer);
    module.exportFunction(TirselDll::kEnableEx, &EnableDhcpServerEx);
    module.exportFunction(TirselDll::kDisable, &DisableDhcpServer);
    machine.tirsel->module = &module;
    return *machine.tirsel;
}

}  // namespace sim
