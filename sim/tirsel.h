// The maker's companion library Tirsel.dll on the simulated machine: it runs
// a DHCP server and Internet Connection Sharing for an adapter. The program
// loads it from its own directory and calls three exports by name (cdecl):
//
//   LONG Tirsel_EnableDhcpServer(void)           0 started
//   LONG Tirsel_EnableDhcpServerEx(LPCSTR id)     0 started, 13 / 14 the adapter
//                                                 lacks the first / second
//                                                 server address
//   LONG Tirsel_DisableDhcpServer(void)           stops what the others started
//
// A test places it beside the program in one line and scripts it:
//
//   sim::TirselDll &tirsel = sim::installTirsel(machine);
//   tirsel.script(sim::TirselDll::kEnableEx, {13, 0});  // missing address, then started
//   tirsel.removeExport(sim::TirselDll::kDisable);      // a library without it
//   tirsel.onCall = [&](const sim::TirselCall &c) { ... };  // runs inside the call
//   tirsel.calls();                                      // what the program called
//
// An export whose script has run out answers its fallback: 0 for the two
// simple ones; for the Ex export 0, or, when serverAddress is set, 13 until
// the adapter of that NetCfgInstanceId carries that address statically.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class Machine;
struct Module;

struct TirselCall {
    std::string function;  // the export's name
    std::string argument;  // the Ex export's identifier, else empty
    LONG result = 0;
    DWORD tick = 0;  // the machine's clock at the call
};

class TirselDll {
public:
    static constexpr const char *kFileName = "Tirsel.dll";
    static constexpr const char *kEnable = "Tirsel_EnableDhcpServer";
    static constexpr const char *kEnableEx = "Tirsel_EnableDhcpServerEx";
    static constexpr const char *kDisable = "Tirsel_DisableDhcpServer";
    // The answers of the Ex export about the adapter's server addresses.
    static constexpr LONG kFirstAddressMissing = 13;
    static constexpr LONG kSecondAddressMissing = 14;

    explicit TirselDll(Machine &machine) : machine_(machine) {}

    // The next results of an export, answered in order before the fallback.
    void script(const std::string &function, std::vector<LONG> results);
    // The module no longer offers the export (GetProcAddress fails).
    void removeExport(const std::string &function);
    // Names the connection that connection sharing serves: HKLM
    // "SOFTWARE\Tirsel" value "Lan" (in the 32-bit view, where the 32-bit
    // library keeps it).
    void setLanConnection(const std::string &connectionName);

    // The calls received, in order; those of one export.
    std::vector<TirselCall> calls() const;
    std::vector<TirselCall> callsOf(const std::string &function) const;
    // A server was started and not stopped since.
    bool serving() const;

    // Runs inside every export after its call is recorded, on the calling
    // thread and without the library's lock: a test can act "meanwhile".
    std::function<void(const TirselCall &)> onCall;
    // When set, the Ex export's fallback answers 13 until the adapter whose
    // NetCfgInstanceId it is given has this address without DHCP.
    std::string serverAddress;

    Module *module = nullptr;  // the module in the machine's table

    // The exports' bodies.
    LONG answer(const std::string &function, const std::string &argument);

private:
    LONG fallback(const std::string &function, const std::string &argument);
    Machine &machine_;
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<LONG>> scripts_;
    std::vector<TirselCall> calls_;
    bool serving_ = false;
};

// Places Tirsel.dll with its three exports in the program's directory
// (replacing a module already there) and returns its script.
TirselDll &installTirsel(Machine &machine);

}  // namespace sim
