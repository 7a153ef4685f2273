// kovademo: an example caller. It loads the library on the simulated machine
// (the machine file named by KORVANE_MACHINE, or the built-in machine) and
// walks the main road through the exports, as the configuration utility
// would: initialise, find the adapters, select one, and report on it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine.h"
#include "platform/adapter_record.h"
#include "platform/net_config.h"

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
    static const struct {
        LONG code;
        const char *name;
    } names[] = {{1, "Windows 95"},          {2, "Windows 98"},          {3, "Windows 98 SE"},
                 {4, "Windows Me"},          {5, "Windows NT 4"},        {11, "Windows 2000 Professional"},
                 {16, "Windows 2000 Server"}, {21, "Windows XP"},         {24, "Windows XP x64"},
                 {26, "Windows Server 2003"}, {27, "Windows Server 2003 x64"}, {28, "Windows Server 2003 R2"},
                 {29, "Windows Server 2003 R2 x64"}, {31, "Windows Vista"}, {34, "Windows Vista x64"},
                 {36, "Windows Server 2008"}, {41, "Windows 7"},          {44, "Windows 7 x64"},
                 {48, "Windows Server 2008 R2"}, {49, "Windows Server 2008 R2 x64"}};
    for (auto &n : names)
        if (n.code == code) return n.name;
    return "unknown or too old";
}

std::string ip(const BYTE *a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

}  // namespace

int main() {
    std::string error;
    const char *file = std::getenv("KORVANE_MACHINE");
    std::unique_ptr<sim::Machine> machine;
    if (file && *file) {
        machine = sim::loadMachineFile(file, error);
        if (!machine) {
            std::fprintf(stderr, "kovademo: %s\n", error.c_str());
            return 2;
        }
        std::printf("machine: %s\n", file);
    } else {
        // The access point of Windows Vista and later is not built yet, so the
        // built-in machine runs Windows XP here.
        machine = sim::makeDefaultMachine();
        machine->setWindows(5, 1, 2600);
        machine->os.csdVersion = "Service Pack 3";
        machine->os.servicePackMajor = 3;
        std::printf("machine: built-in (Windows XP SP3, 32-bit, administrator, one adapter of the maker)\n");
    }
    sim::ScopedMachine scope(*machine);

    Library lib;
    lib.handle = dlopen(KORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "kovademo: cannot load the library: %s\n", dlerror());
        return 1;
    }
    LONG os = lib.fn<LONG()>("KOVA_GetWinOS")();
    std::printf("operating system       %ld (%s)\n", static_cast<long>(os), osName(os));
    std::printf("WOW64                  %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_IsWow64")()));
    std::printf("administrator          %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_DetectUserAdmin")()));

    LONG initial = lib.fn<LONG(LPCSTR, HWND)>("KOVA_Initial")(KORVANE_CALLER_TAG, nullptr);
    std::printf("KOVA_Initial           %ld%s\n", static_cast<long>(initial),
                initial == -107 ? " (no Tirsel.dll beside the program: no DHCP server)" : "");
    int status = 0;
    if (initial == 1 || initial == -107) {
        const LONG capacity = 4;
        std::vector<BYTE> room(4 + capacity * sizeof(AdapterRecord), 0);
        auto *list = reinterpret_cast<AdapterList *>(room.data());
        LONG found = lib.fn<LONG(AdapterList *, LONG)>("KOVA_GetAvailableAdapters")(list, capacity);
        std::printf("adapters               %ld found (result %ld)\n", static_cast<long>(list->nCount),
                    static_cast<long>(found));
        LONG shown = list->nCount < capacity ? list->nCount : capacity;
        for (LONG i = 0; i < shown; ++i) {
            const AdapterRecord &r = list->records[i];
            std::printf("  [%ld] %s\n       pattern %s, model %ld, driver key %s\n       device %s\n",
                        static_cast<long>(i), r.szName, r.szHardwareIdPattern, static_cast<long>(r.nModelIndex),
                        r.szDriverInstance, r.szDevicePath);
        }
        if (shown > 0) {
            const AdapterRecord &chosen = list->records[0];
            LONG selected =
                lib.fn<LONG(const AdapterRecord *, LONG, LONG)>("KOVA_AdapterSelect")(&chosen, 0, 0);
            std::printf("KOVA_AdapterSelect     %ld\n", static_cast<long>(selected));
            if (selected == 1) {
                BYTE mac[6] = {};
                if (lib.fn<LONG(LPBYTE)>("KOVA_GetMacAddrs")(mac) == 1)
                    std::printf("MAC address            %02X-%02X-%02X-%02X-%02X-%02X\n", mac[0], mac[1], mac[2],
                                mac[3], mac[4], mac[5]);
                DWORD firmware = 0, eeprom = 0;
                if (lib.fn<LONG(LPDWORD)>("KOVA_GetFirmwareVer")(&firmware))
                    std::printf("firmware version       0x%08X\n", static_cast<unsigned>(firmware));
                if (lib.fn<LONG(LPDWORD)>("KOVA_GetEEPROMVer")(&eeprom))
                    std::printf("EEPROM version         0x%08X\n", static_cast<unsigned>(eeprom));
                std::printf("operation mode         %ld\n", static_cast<long>(lib.fn<LONG()>("KOVA_QueryOPMode")()));
                NetInfo net = {};
                LONG got = lib.fn<LONG(const AdapterRecord *, NetInfo *)>("KOVA_GetNetConfig")(&chosen, &net);
                if (got == 1)
                    std::printf("network                %s, address %s, mask %s, gateway %s, DHCP server %s\n",
                                net.bDHCPEnable ? "DHCP" : "static", ip(net.IpAddrs).c_str(),
                                ip(net.SubnetMask).c_str(), ip(net.DefaultGateway).c_str(),
                                ip(net.DhcpServer).c_str());
                else
                    std::printf("network                not available (%ld)\n", static_cast<long>(got));
            } else if (selected == -2 && os > 30) {
                std::printf("(the access point of Windows Vista and later is not built yet: no access-point object)\n");
            } else {
                status = 1;
            }
        } else {
            std::printf("no adapter of the maker is present\n");
        }
        lib.fn<void()>("KOVA_DeInitial")();
    } else {
        status = 1;
    }
    dlclose(lib.handle);
    return status;
}
