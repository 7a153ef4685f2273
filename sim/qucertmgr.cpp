#include "qucertmgr.h"

#include <algorithm>
#include <cstring>

#include "machine.h"

namespace sim {

namespace {

bool allZero(const BYTE *p, DWORD n) {
    return p && std::all_of(p, p + n, [](BYTE b) { return b == 0; });
}

LONG answerOn(QuCertMgrCall call, BYTE **value, DWORD *valueLength, BYTE **mac, DWORD *macLength) {
    Machine &m = current();
    return m.quCertMgr ? m.quCertMgr->answer(std::move(call), value, valueLength, mac, macLength) : -1;
}

LONG __cdecl InstallPsk(LONG keyType, LPCSTR psk, BYTE **value, DWORD *valueLength, BYTE **mac, DWORD *macLength) {
    QuCertMgrCall call;
    call.function = QuCertMgrDll::kInstallPsk;
    call.keyType = keyType;
    call.psk = psk ? psk : "";
    return answerOn(std::move(call), value, valueLength, mac, macLength);
}

LONG __cdecl InstallCert(LPCSTR userCertPath, LPCSTR asCertPath, BYTE **value, DWORD *valueLength, BYTE **mac,
                         DWORD *macLength) {
    QuCertMgrCall call;
    call.function = QuCertMgrDll::kInstallCert;
    call.userCertPath = userCertPath ? userCertPath : "";
    call.asCertPath = asCertPath ? asCertPath : "";
    return answerOn(std::move(call), value, valueLength, mac, macLength);
}

}  // namespace

void QuCertMgrDll::script(const std::string &function, QuCertMgrAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[function].push_back(std::move(answer));
}

void QuCertMgrDll::removeExport(const std::string &function) {
    std::lock_guard<std::recursive_mutex> lock(machine_.mutex);
    if (module) module->exports.erase(function);
}

std::vector<QuCertMgrCall> QuCertMgrDll::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<QuCertMgrCall> QuCertMgrDll::callsOf(const std::string &function) const {
    std::vector<QuCertMgrCall> out;
    for (auto &c : calls())
        if (c.function == function) out.push_back(c);
    return out;
}

LONG QuCertMgrDll::answer(QuCertMgrCall call, BYTE **value, DWORD *valueLength, BYTE **mac, DWORD *macLength) {
    call.valueBufferZeroed = value && allZero(*value, kValueBufferSize);
    call.macBufferZeroed = mac && allZero(*mac, kMacBufferSize);
    call.valueLengthIn = valueLength ? *valueLength : 0xFFFFFFFF;
    call.macLengthIn = macLength ? *macLength : 0xFFFFFFFF;
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    auto &queue = scripts_[call.function];
    if (queue.empty()) return 0;
    QuCertMgrAnswer a = std::move(queue.front());
    queue.pop_front();
    if (!value || !valueLength || !mac || !macLength) return -1;
    if (a.repoint) {
        *value = ownValue_;
        *mac = ownMac_;
    }
    if (!a.value.empty()) std::memcpy(*value, a.value.data(), std::min<size_t>(a.value.size(), kValueBufferSize));
    if (!a.mac.empty()) std::memcpy(*mac, a.mac.data(), std::min<size_t>(a.mac.size(), kMacBufferSize));
    *valueLength = a.valueLength.value_or(static_cast<DWORD>(a.value.size()));
    *macLength = a.macLength.value_or(static_cast<DWORD>(a.mac.size()));
    return a.result;
}

QuCertMgrDll &installQuCertMgr(Machine &machine) {
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    machine.quCertMgr = std::make_shared<QuCertMgrDll>(machine);
    Module &module = machine.modules.add(machine.programDirectory() + QuCertMgrDll::kFileName);
    module.exportFunction(QuCertMgrDll::kInstallPsk, &InstallPsk);
    module.exportFunction(QuCertMgrDll::kInstallCert, &InstallCert);
    machine.quCertMgr->module = &module;
    return *machine.quCertMgr;
}

}  // namespace sim
