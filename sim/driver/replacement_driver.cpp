#include "replacement_driver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "../machine.h"

namespace sim::driver {

Bytes le32(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

bool RequestKind::matches(DWORD requestOid) const {
    switch (match) {
        case Match::Any: return true;
        case Match::Queries: return (requestOid & kSetMark) == 0;
        case Match::Sets: return (requestOid & kSetMark) != 0;
        case Match::Identifier: return requestOid == oid;
    }
    return false;
}

bool ReplacementDriver::isPrivateIdentifier(DWORD oid) {
    switch (oid >> 16) {
        case 0x0D71: case 0x0DF1:
        case 0xFF0C: case 0xFF8C:
        case 0xFF71: case 0xFFF1:
            return true;
        default:
            return false;
    }
}

ReplacementDriver::Generation ReplacementDriver::generationOf(DWORD oid) {
    // The one 2000/XP number the maker's Vista driver kept answering: the
    // preamble query, which the configuration sequence sends on Vista too.
    if (oid == 0x0D710101) return Generation::Both;
    switch (oid >> 16) {
        case 0x0D71: case 0x0DF1:
            return Generation::Windows2000Xp;
        case 0xFF0C: case 0xFF8C: case 0xFF71: case 0xFFF1: case 0xFF81:
        case 0x0E01:  // OID_DOT11_* of the Native Wi-Fi interface
            return Generation::VistaAndLater;
        case 0x0D01: case 0x0D02: case 0x0D81: case 0x0D82:
            // OID_802_11_* below 0x0300; OID_DOT11_* from 0x0D010300 on.
            return (oid & 0xFF00) >= 0x0300 ? Generation::VistaAndLater : Generation::Windows2000Xp;
        default:
            return Generation::Both;  // OID_GEN_*, OID_802_3_*
    }
}

ReplacementDriver::Generation ReplacementDriver::machineGeneration() {
    Machine *machine = ScopedMachine::currentOrNull();
    if (!machine || machine->os.major >= 6) return Generation::VistaAndLater;
    return Generation::Windows2000Xp;
}

ReplacementDriver::ReplacementDriver() { installMakerIdentifiers(); }

// ---------------------------------------------------------------- items

ReplacementDriver::Definition ReplacementDriver::define(const std::string &name, Bytes initialValue) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Item &item = items_[name];
    item.name = name;
    item.minLength = static_cast<DWORD>(initialValue.size());
    item.value = std::move(initialValue);
    return Definition(*this, item);
}

void ReplacementDriver::route(DWORD oid, const std::string &name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    itemLocked(name);
    routes_[oid] = name;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::queries(std::initializer_list<DWORD> oids) {
    std::lock_guard<std::recursive_mutex> lock(driver_.mutex_);
    for (DWORD oid : oids) driver_.routes_[oid] = item_.name;
    return *this;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::sets(std::initializer_list<DWORD> oids) {
    std::lock_guard<std::recursive_mutex> lock(driver_.mutex_);
    for (DWORD oid : oids) driver_.routes_[oid] = item_.name;
    return *this;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::pair(DWORD oid2000Xp, DWORD oidVista) {
    return queries({oid2000Xp, oidVista}).sets({oid2000Xp | 0x00800000u, oidVista | 0xFF800000u});
}

ReplacementDriver::Definition &ReplacementDriver::Definition::minLength(DWORD length) {
    item_.minLength = length;
    return *this;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::variableLength() {
    item_.variableLength = true;
    return *this;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::onQuery(Handler handler) {
    item_.onQuery = std::move(handler);
    return *this;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::onSet(Handler handler) {
    item_.onSet = std::move(handler);
    return *this;
}

ReplacementDriver::Definition &ReplacementDriver::Definition::afterSet(Handler handler) {
    item_.afterSet = std::move(handler);
    return *this;
}

Item &ReplacementDriver::itemLocked(const std::string &name) {
    auto it = items_.find(name);
    if (it == items_.end()) throw std::invalid_argument("replacement driver: no item \"" + name + "\"");
    return it->second;
}

const Item &ReplacementDriver::itemLocked(const std::string &name) const {
    auto it = items_.find(name);
    if (it == items_.end()) throw std::invalid_argument("replacement driver: no item \"" + name + "\"");
    return it->second;
}

bool ReplacementDriver::has(const std::string &name) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return items_.count(name) != 0;
}

Bytes ReplacementDriver::bytes(const std::string &name) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return itemLocked(name).value;
}

DWORD ReplacementDriver::dword(const std::string &name) const {
    Bytes b = bytes(name);
    DWORD v = 0;
    for (size_t i = 0; i < 4 && i < b.size(); ++i) v |= DWORD(b[i]) << (8 * i);
    return v;
}

void ReplacementDriver::setBytes(const std::string &name, Bytes value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    itemLocked(name).value = std::move(value);
}

void ReplacementDriver::setDword(const std::string &name, DWORD value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Item &item = itemLocked(name);
    Bytes v = le32(value);
    if (item.value.size() < 4) item.value.resize(4);
    std::copy(v.begin(), v.end(), item.value.begin());
}

unsigned ReplacementDriver::setCount(const std::string &name) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return itemLocked(name).sets;
}

ULONG ReplacementDriver::hardwareRegister(ULONG space, ULONG offset) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = registers_.find((static_cast<unsigned long long>(space) << 32) | offset);
    return it == registers_.end() ? 0 : it->second;
}

void ReplacementDriver::setHardwareRegister(ULONG space, ULONG offset, ULONG value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    registers_[(static_cast<unsigned long long>(space) << 32) | offset] = value;
}

// ---------------------------------------------------------------- scripting

void ReplacementDriver::failOid(DWORD oid, DWORD error, DWORD bytesReported) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failures_[oid] = FailRule{error, bytesReported};
}

void ReplacementDriver::answerOid(DWORD oid, Bytes bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    answers_[oid] = std::move(bytes);
}

void ReplacementDriver::failNth(RequestKind kind, unsigned n, DWORD error) {
    if (n == 0) throw std::invalid_argument("replacement driver: failNth counts from 1");
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    nthRules_.push_back(NthRule{kind, n - 1, error});
}

void ReplacementDriver::clearScript() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failures_.clear();
    answers_.clear();
    nthRules_.clear();
}

void ReplacementDriver::vanish() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    vanished_ = true;
}

void ReplacementDriver::reappear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    vanished_ = false;
}

bool ReplacementDriver::vanished() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return vanished_;
}

void ReplacementDriver::beAnotherMakersDriver(bool other) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    otherMaker_ = other;
}

bool ReplacementDriver::isAnotherMakersDriver() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return otherMaker_;
}

// ---------------------------------------------------------------- the log

std::vector<Request> ReplacementDriver::requests() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return log_;
}

std::vector<Request> ReplacementDriver::requestsFor(DWORD oid) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<Request> out;
    for (const auto &r : log_)
        if (r.oid == oid) out.push_back(r);
    return out;
}

size_t ReplacementDriver::requestCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return log_.size();
}

std::optional<Request> ReplacementDriver::lastRequest() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (log_.empty()) return std::nullopt;
    return log_.back();
}

void ReplacementDriver::clearRequests() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.clear();
}

unsigned ReplacementDriver::opens() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return opens_;
}

unsigned ReplacementDriver::openHandles() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return openHandles_;
}

void ReplacementDriver::noteOpen() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++opens_;
    ++openHandles_;
}

void ReplacementDriver::noteClose() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (openHandles_ > 0) --openHandles_;
}

// ---------------------------------------------------------------- requests

BOOL ReplacementDriver::deviceIoControl(DWORD controlCode, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                                        DWORD &bytesReturned, DWORD &error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Request r;
    r.controlCode = controlCode;
    r.inLength = inLength;
    r.outLength = outLength;
    BYTE *buffer = static_cast<BYTE *>(out);
    if (buffer && outLength) r.bytesIn.assign(buffer, buffer + outLength);
    bytesReturned = 0;
    error = 0;
    if (in && inLength >= 4) std::memcpy(&r.oid, in, 4);
    r.set = (r.oid & kSetMark) != 0;

    if (vanished_) {
        error = ERROR_DEVICE_NOT_CONNECTED;
    } else if (controlCode != kQueryGlobalStats) {
        error = ERROR_NOT_SUPPORTED;
    } else if (!in || inLength < 4 || (!buffer && outLength != 0)) {
        error = ERROR_INVALID_PARAMETER;
    } else {
        // Every scripted n-th rule counts this request, whether or not an
        // earlier rule already decided its fate.
        std::optional<DWORD> nthError;
        for (auto it = nthRules_.begin(); it != nthRules_.end();) {
            if (!it->kind.matches(r.oid)) {
                ++it;
            } else if (it->remaining > 0) {
                --it->remaining;
                ++it;
            } else {
                if (!nthError) nthError = it->error;
                it = nthRules_.erase(it);
            }
        }
        Generation generation = generationOf(r.oid);
        if (generation != Generation::Both && generation != machineGeneration()) {
            error = kRefusedIdentifierError;
        } else if (auto f = failures_.find(r.oid); f != failures_.end()) {
            error = f->second.error;
            bytesReturned = std::min(f->second.bytesReported, outLength);
        } else if (nthError) {
            error = *nthError;
        } else if (auto a = answers_.find(r.oid); a != answers_.end()) {
            if (!r.set) {
                DWORD n = std::min<DWORD>(static_cast<DWORD>(a->second.size()), outLength);
                if (n) std::memcpy(buffer, a->second.data(), n);
                bytesReturned = n;
            }
        } else {
            error = serve(r.oid, buffer, outLength, bytesReturned);
        }
    }
    r.ok = error == 0;
    r.error = error;
    r.bytesReturned = bytesReturned;
    if (buffer && bytesReturned) r.bytesOut.assign(buffer, buffer + std::min(bytesReturned, outLength));
    log_.push_back(std::move(r));
    return error == 0;
}

DWORD ReplacementDriver::serve(DWORD oid, BYTE *buffer, DWORD length, DWORD &written) {
    auto route = routes_.find(oid);
    if (route == routes_.end() || (otherMaker_ && isPrivateIdentifier(oid))) return kRefusedIdentifierError;
    Item &item = itemLocked(route->second);
    Exchange x{oid, buffer, length, 0};
    DWORD error = 0;
    if ((oid & kSetMark) == 0) {
        if (item.onQuery) {
            error = item.onQuery(*this, x);
        } else if (length < item.minLength) {
            error = kShortQueryBufferError;
        } else {
            DWORD n = std::min<DWORD>(static_cast<DWORD>(item.value.size()), length);
            if (n) std::memcpy(buffer, item.value.data(), n);
            x.written = n;
        }
    } else {
        if (item.onSet) {
            error = item.onSet(*this, x);
        } else if (length < item.minLength) {
            error = kShortSetBufferError;
        } else {
            if (item.variableLength) {
                item.value.assign(buffer, buffer + length);
            } else {
                DWORD n = std::min<DWORD>(static_cast<DWORD>(item.value.size()), length);
                if (n) std::copy(buffer, buffer + n, item.value.begin());
            }
        }
        if (!error && item.afterSet) error = item.afterSet(*this, x);
        if (!error) ++item.sets;
    }
    written = error ? 0 : std::min(x.written, length);
    return error;
}

// ---------------------------------------------------------------- machine

ReplacementDriver &attachDriver(Adapter &adapter) {
    if (adapter.driver) throw std::logic_error("replacement driver: the adapter already has a driver");
    adapter.driver = std::make_shared<ReplacementDriver>();
    return *adapter.driver;
}

ReplacementDriver &driverOf(Adapter &adapter) {
    if (!adapter.driver) throw std::logic_error("replacement driver: the adapter has no driver");
    return *adapter.driver;
}

Adapter &addMakerAdapter(Machine &machine, Adapter adapter) {
    Adapter &a = machine.addAdapter(std::move(adapter));
    ReplacementDriver &d = a.driver ? *a.driver : attachDriver(a);
    Bytes mac = d.bytes("currentAddress");
    mac[5] = static_cast<BYTE>(machine.adapters.size());
    d.setBytes("currentAddress", mac);
    return a;
}

}  // namespace sim::driver
