// A simulated Windows PC: what the library can observe of the system it runs
// on. Tests build one in a few lines, make it current, load the library, and
// afterwards inspect the registry, the files, the services and the debug
// output. The win32 stand-in acts on the current machine.
#pragma once
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapter.h"
#include "firewall.h"
#include "handles.h"
#include "modules.h"
#include "registry.h"
#include "registry_service.h"
#include "window_messages.h"

namespace sim {

class TirselDll;  // sim/tirsel.h
class QuCertMgrDll;  // sim/qucertmgr.h
class CiscoEapFastDll;  // sim/cisco_eap.h
class WlanService;  // sim/wlan_service.h

struct OsIdentity {
    DWORD major = 6;
    DWORD minor = 1;
    DWORD build = 7601;
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    BYTE productType = VER_NT_WORKSTATION;
    WORD suiteMask = VER_SUITE_SINGLEUSERTS;
    WORD servicePackMajor = 1;
    WORD servicePackMinor = 0;
    std::string csdVersion = "Service Pack 1";
    int serverR2 = 0;                 // GetSystemMetrics(SM_SERVERR2)
    bool amd64 = false;               // the processor architecture
    bool wow64 = false;               // the (32-bit) library runs under WOW64
    bool hasIsWow64Process = true;    // kernel32 exports IsWow64Process
    bool hasGetProductInfo = true;    // kernel32 exports GetProductInfo
    DWORD productInfo = 1;            // what GetProductInfo reports
    bool versionQueryFails = false;   // GetVersionExA fails
};

struct Group {
    std::string sid;  // "S-1-5-32-544"
    DWORD attributes = SE_GROUP_ENABLED | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY;
};

struct User {
    std::string name = "Owner";
    std::vector<Group> groups;
    // The token carries administrator rights (an elevated administrator, or
    // an administrator on a system without User Account Control).
    bool elevated = true;
    bool tokenOpenFails = false;

    bool inAdministrators() const;
};

struct Process {
    DWORD pid = 0;
    std::string exeFile;
};

struct Service {
    std::string name;
    DWORD state = SERVICE_RUNNING;
    std::vector<DWORD> controlsReceived;
};

// One line as the library passed it to OutputDebugStringA.
class DebugOutput {
public:
    void write(const std::string &text);
    std::vector<std::string> lines() const;
    std::string text() const;
    bool contains(const std::string &fragment) const;
    void clear();
    bool echo = false;  // also copy to stderr

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Windows paths of the machine are files below its root folder: drive C: is
// root/C, and each path component matches an existing name regardless of case.
class FileSystem {
public:
    explicit FileSystem(std::filesystem::path root = {});
    ~FileSystem();
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

    const std::filesystem::path &root() const { return root_; }
    // The host path of a Windows path; false for paths that are not drive
    // paths or that would leave the root.
    bool map(const std::string &windowsPath, std::filesystem::path &hostPath) const;
    void write(const std::string &windowsPath, const std::string &content);
    bool exists(const std::string &windowsPath) const;
    std::string read(const std::string &windowsPath) const;
    void remove(const std::string &windowsPath);

    std::string windowsDirectory = "C:\\Windows";
    std::string systemDirectory = "C:\\Windows\\System32";

    // Fault injection for tests, as the registry's: the process's file writes
    // are counted in writesSeen, and the failWriteAt-th of them (from 1; 0
    // means none) fails and changes nothing, as a write refused by a full
    // disk. Writes are each WriteFile, each write of the profile functions
    // and each MoveFileExA.
    unsigned failWriteAt = 0;
    unsigned writesSeen = 0;
    // Counts one write; true when it is the one to fail.
    bool failThisWrite() { return ++writesSeen == failWriteAt; }
    // Whole-file replacements of the file (a profile-function write, a move
    // onto it, a truncating open), counted by host path.
    void noteRewrite(const std::filesystem::path &hostPath);
    long rewrites(const std::string &windowsPath) const;

private:
    std::filesystem::path root_;
    bool ownsRoot_ = false;
    mutable std::mutex rewritesMutex_;
    std::map<std::string, long> rewrites_;
};

class Machine {
public:
    // The built-in default: Windows 7, 32-bit, an elevated administrator.
    Machine();
    ~Machine();
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // Sets the processor architecture and the registry's
    // PROCESSOR_ARCHITECTURE value together; a 32-bit process on an AMD64
    // machine runs under WOW64.
    void setArchitecture(bool amd64);
    // Sets the version record fields of a named system.
    void setWindows(DWORD major, DWORD minor, DWORD build, BYTE productType = VER_NT_WORKSTATION);
    // The user as a standard user, an administrator (elevated or not).
    void setStandardUser();
    void setAdministrator(bool elevated);

    // Adds an adapter and writes what Windows keeps about it: its driver key
    // (NetCfgInstanceId, DriverDesc), its connection name, its enumeration
    // key with the driver's service, and the service's ImagePath and file.
    Adapter &addAdapter(Adapter adapter = {});
    Adapter *adapterByPath(const std::string &devicePath);

    Service &addService(const std::string &name, DWORD state);
    Service *service(const std::string &name);
    void addProcess(const std::string &exeFile);

    std::string programPath = "C:\\Program Files\\Quenta\\Velmar.exe";
    std::string programDirectory() const;

    OsIdentity os;
    User user;
    std::vector<Process> processes;
    std::vector<Service> services;
    std::vector<std::unique_ptr<Adapter>> adapters;  // stable addresses
    bool scmOpenFails = false;
    bool snapshotFails = false;
    bool deviceClassLookupFails = false;  // SetupDiClassGuidsFromNameA fails
    bool deviceListFails = false;         // SetupDiGetClassDevsA fails
    Registry registry;
    RegistryService registryService;  // absent until a test installs it
    FileSystem files;
    DebugOutput debug;
    HandleTable handles;
    ModuleTable modules;  // companion libraries a test placed on the machine
    Firewall firewall;    // Windows Firewall, current profile (COM, win32/src/firewall.cpp)
    WindowTable windows;  // the caller's windows and what was posted to them
    std::vector<std::pair<std::string, UINT>> programsStarted;  // WinExec: command line, show mode
    std::recursive_mutex mutex;
    // Machine time in milliseconds: Sleep advances it, GetTickCount reads it.
    std::atomic<DWORD> tickCount{100000};
    // Run by Sleep on the sleeping thread, after the clock has advanced and
    // without the machine's lock: what happens on the machine meanwhile.
    std::vector<std::function<void(DWORD ms)>> sleepHooks;
    // Tirsel.dll's behaviour once sim/tirsel.h has installed it.
    std::shared_ptr<TirselDll> tirsel;
    // CiscoEapFast.dll's behaviour once sim/cisco_eap.h has installed it.
    std::shared_ptr<CiscoEapFastDll> ciscoEapFast;
    // QuCertMgr.dll's behaviour once sim/qucertmgr.h has installed it.
    std::shared_ptr<QuCertMgrDll> quCertMgr;
    // The WLAN service once sim/wlan_service.h has installed it.
    std::shared_ptr<WlanService> wlan;

private:
    DWORD nextPid_ = 1000;
};

// The machine the stand-in acts on. With none set, the first call makes the
// machine of KORVANE_MACHINE or the built-in default, and keeps it.
Machine &current();
void setCurrent(Machine *machine);

class ScopedMachine {
public:
    explicit ScopedMachine(Machine &machine) : previous_(currentOrNull()) { setCurrent(&machine); }
    ~ScopedMachine() { setCurrent(previous_); }
    ScopedMachine(const ScopedMachine &) = delete;
    ScopedMachine &operator=(const ScopedMachine &) = delete;
    static Machine *currentOrNull();

private:
    Machine *previous_;
};

// Reads a machine file (see the README for its format). On a fault the
// result is null and error names the file and line.
std::unique_ptr<Machine> loadMachineFile(const std::string &path, std::string &error);
// The built-in default: Windows 7, 32-bit, an elevated administrator, one
// adapter of the maker with its driver, its TCP/IP settings and an HWID.ini
// beside the program that names its chip family, the maker's registry
// service and Tirsel.dll.
std::unique_ptr<Machine> makeDefaultMachine();
void addDefaultMakerAdapter(Machine &machine);
// The registry service and Tirsel.dll of the built-in machine.
void addDefaultCompanions(Machine &machine);
// The machine of KORVANE_MACHINE, or the built-in default when it is unset.
std::unique_ptr<Machine> machineFromEnvironment(std::string &error);

}  // namespace sim
