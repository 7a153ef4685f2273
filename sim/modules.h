// The machine's loadable modules beyond the system's own: companion
// libraries that a test places on the machine (Tirsel.dll, ...). A module is
// named by its full Windows path and offers functions by export name; the
// machine has none of them until a test adds one.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct Module {
    std::string path;                        // "C:\\Program Files\\Quenta\\Tirsel.dll"
    std::map<std::string, FARPROC> exports;  // matched by exact name, as Windows does
    LONG refCount = 0;                       // LoadLibraryA minus FreeLibrary
    LONG loads = 0;                          // every successful LoadLibraryA
    LONG frees = 0;                          // every successful FreeLibrary

    // Offers fn under name: module.exportFunction("Tirsel_Start", &fakeStart).
    template <class F> Module &exportFunction(const std::string &name, F *fn) {
        exports[name] = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
        return *this;
    }
    bool loaded() const { return refCount > 0; }
};

class ModuleTable {
public:
    // Places a module at a full path (replacing one already there).
    Module &add(const std::string &fullPath);
    // The module at a full path, compared without regard to case.
    Module *find(const std::string &fullPath);

    // What LoadLibraryA does: a name with a path separator must name a
    // module exactly; a bare name is searched in the program's directory,
    // the system directory and the Windows directory, in that order.
    HMODULE load(const std::string &name, const std::vector<std::string> &searchDirectories);
    // The module behind a handle that is loaded now, or null.
    Module *loadedModule(HMODULE handle);
    // Drops one reference; false for a handle that is not loaded.
    bool free(HMODULE handle);

    // Every name that was passed to LoadLibraryA for a module of this table
    // or for one that was not found, in call order.
    std::vector<std::string> loadRequests() const;

private:
    HMODULE handleOf(size_t index) const;
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<Module>> modules_;  // stable addresses
    std::vector<std::string> requests_;
};

}  // namespace sim
