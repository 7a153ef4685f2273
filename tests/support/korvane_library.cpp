#include "korvane_library.h"

namespace kvtest {

KorvaneLibrary::KorvaneLibrary(sim::Machine &machine) : scope_(machine) {
    handle_ = dlopen(KORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) ADD_FAILURE() << "cannot load " << KORVANE_LIBRARY_PATH << ": " << dlerror();
}

KorvaneLibrary::~KorvaneLibrary() {
    if (handle_) EXPECT_TRUE(unload()) << "the library stayed in the process after unload";
}

bool KorvaneLibrary::unload() {
    if (!handle_) return true;
    dlclose(handle_);
    handle_ = nullptr;
    void *still = dlopen(KORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (still) {
        dlclose(still);
        return false;
    }
    return true;
}

void writeSettings(sim::Machine &machine, const std::string &settingsLines) {
    machine.files.write(machine.programDirectory() + "Korvane.ini", "[Settings]\r\n" + settingsLines);
}

}  // namespace kvtest
