// Loading the library on a simulated machine, as the caller's process
// would: the application object is built at load and destroyed at unload,
// and exports are reached by name.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "machine.h"

namespace kvtest {

class KorvaneLibrary {
public:
    // Makes the machine current and loads the library on it.
    explicit KorvaneLibrary(sim::Machine &machine);
    ~KorvaneLibrary();
    KorvaneLibrary(const KorvaneLibrary &) = delete;
    KorvaneLibrary &operator=(const KorvaneLibrary &) = delete;

    // An export by its plain name; fails the test when it is missing.
    template <class Signature> Signature *fn(const char *name) {
        void *symbol = handle_ ? dlsym(handle_, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << "export " << name << " is missing";
        return reinterpret_cast<Signature *>(symbol);
    }
    bool exports(const char *name) const { return handle_ && dlsym(handle_, name) != nullptr; }

    // Unloads the library; true when it really left the process, so that a
    // later load constructs the application object afresh.
    bool unload();
    bool loaded() const { return handle_ != nullptr; }

private:
    sim::ScopedMachine scope_;
    void *handle_ = nullptr;
};

// Calls an export by name: call<LONG()>(lib, "KOVA_GetWinOS").
template <class Signature, class... Args> auto call(KorvaneLibrary &lib, const char *name, Args &&...args) {
    auto *f = lib.fn<Signature>(name);
    return f(std::forward<Args>(args)...);
}

// Writes Korvane.ini beside the machine's program with a [Settings] body.
void writeSettings(sim::Machine &machine, const std::string &settingsLines);

}  // namespace kvtest
