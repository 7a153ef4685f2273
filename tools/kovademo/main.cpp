// kovademo: an example caller. It loads the library on the simulated machine
// (KORVANE_MACHINE, or the built-in default) and answers through the
// exports, as the configuration utility would.
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

#include "machine.h"

namespace {

struct Library {
    void *handle = nullptr;
    template <class Signature> Signature *fn(const char *name) {
        void *symbol = dlsym(handle, name);
        if (!symbol) {
            std::fprintf(stderr, "kovademo: the library has no export %s\n", name);
            std::exit(1);
        }
        return reinterpret_cast<Signature *>(symbol);
    }
};

const char *osName(LONG code) {
    switch (code) {
    case 1: return "Windows 95";
    case 2: return "Windows 98";
    case 3: return "Windows 98 SE";
    case 4: return "Windows Me";
    case 5: return "Windows NT 4";
    case 11: return "Windows 2000 Professional";
    case 16: return "Windows 2000 Server";
    case 21: return "Windows XP";
    case 24: return "Windows XP x64";
    case 26: return "Windows Server 2003";
    case 27: return "Windows Server 2003 x64";
    case 28: return "Windows Server 2003 R2";
    case 29: return "Windows Server 2003 R2 x64";
    case 31: return "Windows Vista";
    case 34: return "Windows Vista x64";
    case 36: return "Windows Server 2008";
    case 41: return "Windows 7";
    case 44: return "Windows 7 x64";
    case 48: return "Windows Server 2008 R2";
    case 49: return "Windows Server 2008 R2 x64";
    default: return "unknown or too old";
    }
}

}  // namespace

int main() {
    std::string error;
    std::unique_ptr<sim::Machine> machine = sim::machineFromEnvironment(error);
    if (!machine) {
        std::fprintf(stderr, "kovademo: %s\n", error.c_str());
        return 2;
    }
    sim::ScopedMachine scope(*machine);
    const char *file = std::getenv("KORVANE_MACHINE");
    std::printf("machine: %s\n", file && *file ? file : "built-in default (Windows 7, 32-bit, administrator)");

    Library lib;
    lib.handle = dlopen(KORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "kovademo: cannot load the library: %s\n", dlerror());
        return 1;
    }
    LONG os = lib.fn<LONG()>("KOVA_GetWinOS")();
    std::printf("KOVA_GetWinOS          %ld (%s)\n", static_cast<long>(os), osName(os));
    std::printf("KOVA_IsWow64           %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_IsWow64")()));
    std::printf("KOVA_DetectUserAdmin   %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_DetectUserAdmin")()));
    std::printf("KOVA_DetectMoreThanOneProcess %ld\n",
                static_cast<long>(lib.fn<LONG()>("KOVA_DetectMoreThanOneProcess")()));
    dlclose(lib.handle);
    return 0;
}
