// What loading and unloading Korvane.dll leaves in the process: 30
// LoadLibrary/FreeLibrary cycles, plain and with a session inside
// (KOVA_Initial, KOVA_GetAvailableAdapters, KOVA_AdapterSelect,
// KOVA_SetConfigData, KOVA_DeInitial),
// must leave no handle and no more private memory than the same cycles of a
// minimal C++ DLL built by the same toolchain and flags (minimal_dll.cpp),
// which shows what the C++ runtime alone leaves.
//
//   load_cycles.exe Korvane.dll minimal.dll [MAJOR.MINOR]
//
// With MAJOR.MINOR the program first checks that the system reports that
// version, so that a run meant for a 2000/XP prefix runs in one.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/Korvane.h"

namespace {

const int kCycles = 30;

int g_passed = 0, g_failed = 0;

void check(bool ok, const std::string &what) {
    ok ? ++g_passed : ++g_failed;
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
}

// The process's open handles, counted by asking for the flags of every
// handle value in turn: GetHandleInformation answers for an open handle
// only. (GetProcessHandleCount needs XP SP1, and Wine answers it with 0.)
long HandleCount() {
    long count = 0;
    for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// Committed private memory of the process: every committed region that is
// neither an image nor a mapped file, counted from the address space itself.
long long PrivateBytes() {
    long long total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (BYTE *p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += static_cast<long long>(info.RegionSize);
        BYTE *next = static_cast<BYTE *>(info.BaseAddress) + info.RegionSize;
        if (next <= p) break;
        p = next;
    }
    return total;
}

template <class F> F Export(HMODULE module, const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// A file that CreateFileA opens stands in for the adapter's device, so that
// KOVA_AdapterSelect gets past the device check and reaches the driver
// requests, which the file refuses.
std::string g_device;
// Sessions whose KOVA_AdapterSelect answered 1, so that KOVA_SetConfigData
// applied the configuration (the driver requests fail on the file, the
// apply runs through).
int g_applied = 0;

bool TouchMinimal(HMODULE module) {
    typedef LONG(__cdecl * TouchFn)();
    TouchFn touch = Export<TouchFn>(module, "Minimal_Touch");
    return touch && touch() > 0;
}

bool Session(HMODULE module) {
    auto initial = Export<decltype(&KOVA_Initial)>(module, "KOVA_Initial");
    auto adapters = Export<decltype(&KOVA_GetAvailableAdapters)>(module, "KOVA_GetAvailableAdapters");
    auto select = Export<decltype(&KOVA_AdapterSelect)>(module, "KOVA_AdapterSelect");
    auto setConfig = Export<decltype(&KOVA_SetConfigData)>(module, "KOVA_SetConfigData");
    auto deInitial = Export<decltype(&KOVA_DeInitial)>(module, "KOVA_DeInitial");
    if (!initial || !adapters || !select || !setConfig || !deInitial) return false;
    // No Tirsel.dll lies beside this program: -107, with the session set up.
    LONG r = initial(KORVANE_CALLER_TAG, nullptr);
    if (r != 1 && r != KOVA_E_NO_TIRSEL) return false;

    // The system's adapters (the maker's: none under Wine), as the utility
    // lists them first.
    static BYTE listRoom[sizeof(LONG) + 4 * sizeof(KOVA_AdapterRecord)];
    adapters(reinterpret_cast<KOVA_AdapterList *>(listRoom), 4);

    KOVA_AdapterRecord adapter;
    std::memset(&adapter, 0, sizeof adapter);
    lstrcpynA(adapter.szName, "Load cycle adapter", sizeof adapter.szName);
    lstrcpynA(adapter.szDriverInstance, "0007", sizeof adapter.szDriverInstance);
    lstrcpynA(adapter.szDevicePath, g_device.c_str(), sizeof adapter.szDevicePath);
    if (select(&adapter, 0, 0) == 1) ++g_applied;

    KOVA_pApConfigData config;
    std::memset(&config, 0, sizeof config);
    const char ssid[] = "LoadCycle";
    config.SSID.SsidLength = sizeof ssid - 1;
    std::memcpy(config.SSID.Ssid, ssid, sizeof ssid - 1);
    config.lFreq = 2437000;
    config.nBeaconPeriod = 100;
    config.nRtsThreshold = 2347;
    config.nFragThreshold = 2346;
    config.nIdleTime = 300;
    KOVA_ApOidRecords records;
    std::memset(&records, 0, sizeof records);
    setConfig(&config, &records);
    deInitial();
    return true;
}

struct Cost {
    long handles;
    long long bytes;
    bool ok;
};

// One cycle first, so that what the first load of any DLL sets up once per
// process is not counted; then the measured cycles.
Cost Cycles(const char *path, bool (*inside)(HMODULE)) {
    Cost cost = {0, 0, true};
    for (int i = 0; i <= kCycles; ++i) {
        if (i == 1) {
            cost.handles = HandleCount();
            cost.bytes = PrivateBytes();
        }
        HMODULE module = LoadLibraryA(path);
        if (!module) {
            std::printf("     LoadLibraryA(%s) failed: %lu\n", path, GetLastError());
            cost.ok = false;
            return cost;
        }
        if (inside && !inside(module)) cost.ok = false;
        if (!FreeLibrary(module)) cost.ok = false;
        // The module must really be gone, not merely released once.
        if (GetModuleHandleA(path)) cost.ok = false;
    }
    cost.handles = HandleCount() - cost.handles;
    cost.bytes = PrivateBytes() - cost.bytes;
    return cost;
}

std::string Describe(const char *what, const Cost &cost) {
    char line[256];
    std::snprintf(line, sizeof line, "%s: %d cycles leave %ld handles and %lld KB of private memory", what, kCycles,
                  cost.handles, cost.bytes / 1024);
    return line;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::printf("usage: load_cycles.exe Korvane.dll minimal.dll [MAJOR.MINOR]\n");
        return 2;
    }
    const char *korvane = argv[1];
    const char *minimal = argv[2];

    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    char reported[32];
    std::snprintf(reported, sizeof reported, "%lu.%lu", version.dwMajorVersion, version.dwMinorVersion);
    if (argc > 3) check(std::strcmp(reported, argv[3]) == 0, std::string("system reports ") + reported +
                                                                  ", expected " + argv[3]);
    else std::printf("     system reports %s\n", reported);
    // The count must see a handle come and go.
    const long before = HandleCount();
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const long with = HandleCount();
    if (probe) CloseHandle(probe);
    if (!probe || with != before + 1 || HandleCount() != before) {
        check(false, "the handle count sees an event's handle");
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }

    char temp[MAX_PATH], device[MAX_PATH];
    if (!GetTempPathA(sizeof temp, temp) || !GetTempFileNameA(temp, "kvd", 0, device)) {
        check(false, "a temporary file for the stand-in device");
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }
    g_device = device;

    Cost baseline = Cycles(minimal, TouchMinimal);
    // The yardstick's handles are the stock runtime's, shown, not judged.
    check(baseline.ok, Describe("minimal DLL", baseline));
    Cost plain = Cycles(korvane, nullptr);
    check(plain.ok && plain.handles == 0, Describe("Korvane.dll, load and unload", plain));
    check(plain.bytes <= baseline.bytes, "Korvane.dll, load and unload: no more memory than the minimal DLL");
    Cost session = Cycles(korvane, Session);
    check(session.ok && session.handles == 0, Describe("Korvane.dll, with a session inside", session));
    // On 2000/XP the selection takes the stand-in device, so every session
    // applies a configuration; on Vista and later it needs an interface of
    // the WLAN service, which Wine's does not list.
    std::string applied = std::to_string(g_applied) + " of " + std::to_string(kCycles + 1) +
                          " sessions selected the adapter and applied a configuration";
    if (version.dwMajorVersion < 6) check(g_applied == kCycles + 1, applied);
    else std::printf("     %s\n", applied.c_str());
    check(session.bytes <= baseline.bytes, "Korvane.dll, with a session inside: no more memory than the minimal DLL");

    DeleteFileA(device);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
