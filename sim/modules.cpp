#include "modules.h"

#include "registry.h"

namespace sim {

namespace {
// Module handles are the addresses where the modules would be mapped: one
// 64 KiB-aligned slot each, far from the system modules' fixed handles.
const uintptr_t kFirstModuleBase = 0x10000000;
const uintptr_t kModuleSlot = 0x00010000;

bool hasSeparator(const std::string &name) { return name.find_first_of("\\/") != std::string::npos; }
}  // namespace

Module &ModuleTable::add(const std::string &fullPath) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (Module *existing = find(fullPath)) {
        *existing = Module{};
        existing->path = fullPath;
        return *existing;
    }
    modules_.push_back(std::make_unique<Module>());
    modules_.back()->path = fullPath;
    return *modules_.back();
}

Module *ModuleTable::find(const std::string &fullPath) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto &m : modules_)
        if (equalNoCase(m->path, fullPath)) return m.get();
    return nullptr;
}

HMODULE ModuleTable::handleOf(size_t index) const {
    return reinterpret_cast<HMODULE>(kFirstModuleBase + index * kModuleSlot);
}

HMODULE ModuleTable::load(const std::string &name, const std::vector<std::string> &searchDirectories) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requests_.push_back(name);
    std::vector<std::string> candidates;
    if (hasSeparator(name)) {
        candidates.push_back(name);
    } else {
        for (const auto &dir : searchDirectories) {
            if (dir.empty()) continue;
            bool slash = dir.back() == '\\' || dir.back() == '/';
            candidates.push_back(dir + (slash ? "" : "\\") + name);
        }
    }
    for (const auto &candidate : candidates)
        for (size_t i = 0; i < modules_.size(); ++i)
            if (equalNoCase(modules_[i]->path, candidate)) {
                ++modules_[i]->refCount;
                ++modules_[i]->loads;
                return handleOf(i);
            }
    return nullptr;
}

Module *ModuleTable::loadedModule(HMODULE handle) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value < kFirstModuleBase || (value - kFirstModuleBase) % kModuleSlot != 0) return nullptr;
    size_t index = (value - kFirstModuleBase) / kModuleSlot;
    if (index >= modules_.size() || !modules_[index]->loaded()) return nullptr;
    return modules_[index].get();
}

bool ModuleTable::free(HMODULE handle) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Module *m = loadedModule(handle);
    if (!m) return false;
    --m->refCount;
    ++m->frees;
    return true;
}

std::vector<std::string> ModuleTable::loadRequests() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return requests_;
}

}  // namespace sim
