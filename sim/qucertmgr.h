// The maker's certificate library QuCertMgr.dll on the simulated machine: it
// installs a WAPI pre-shared key or the WAPI user and AS certificates for the
// WAPI supplicant and hands back a value and a MAC. The program loads it from
// its own directory and calls two exports by name (cdecl):
//
//   LONG QuCertMgr_InstallPSK(LONG keyType, LPCSTR psk, BYTE **value,
//                             DWORD *valueLength, BYTE **mac, DWORD *macLength)
//   LONG QuCertMgr_InstallCert(LPCSTR userCertPath, LPCSTR asCertPath,
//                              BYTE **value, DWORD *valueLength,
//                              BYTE **mac, DWORD *macLength)
//
// A test places it beside the program in one line and scripts it:
//
//   sim::QuCertMgrDll &cert = sim::installQuCertMgr(machine);
//   cert.script(sim::QuCertMgrDll::kInstallPsk, {{0x01, 0x02}, {0xAA}});
//   cert.removeExport(sim::QuCertMgrDll::kInstallCert);  // a library without it
//   cert.calls();                                        // what the program called
//
// An answer writes its bytes into the caller's buffers (at most 128 value
// and 17 MAC bytes, the buffers' documented sizes) and reports its lengths,
// which a test may set larger than what was written, or points the caller's
// pointers at storage of the library's own. An export whose script has run
// out reports nothing: the buffers and lengths stay as they were, result 0.
#pragma once
#include <windows.h>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class Machine;
struct Module;

struct QuCertMgrCall {
    std::string function;  // the export's name
    LONG keyType = 0;      // InstallPSK
    std::string psk;       // InstallPSK
    std::string userCertPath, asCertPath;  // InstallCert
    bool valueBufferZeroed = false;  // what the caller handed over: zero-filled
    bool macBufferZeroed = false;    // buffers and lengths of 0
    DWORD valueLengthIn = 0, macLengthIn = 0;
};

struct QuCertMgrAnswer {
    std::vector<BYTE> value;
    std::vector<BYTE> mac;
    // The lengths reported; unset means the sizes of value and mac.
    std::optional<DWORD> valueLength, macLength;
    // Points the caller's pointers at the library's own storage.
    bool repoint = false;
    LONG result = 0;
};

class QuCertMgrDll {
public:
    static constexpr const char *kFileName = "QuCertMgr.dll";
    static constexpr const char *kInstallPsk = "QuCertMgr_InstallPSK";
    static constexpr const char *kInstallCert = "QuCertMgr_InstallCert";
    static constexpr DWORD kValueBufferSize = 128;
    static constexpr DWORD kMacBufferSize = 17;

    explicit QuCertMgrDll(Machine &machine) : machine_(machine) {}

    // The next answers of an export, in order.
    void script(const std::string &function, QuCertMgrAnswer answer);
    // The module no longer offers the export (GetProcAddress fails).
    void removeExport(const std::string &function);

    std::vector<QuCertMgrCall> calls() const;
    std::vector<QuCertMgrCall> callsOf(const std::string &function) const;

    Module *module = nullptr;  // the module in the machine's table

    // The exports' bodies.
    LONG answer(QuCertMgrCall call, BYTE **value, DWORD *valueLength, BYTE **mac, DWORD *macLength);

private:
    Machine &machine_;
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<QuCertMgrAnswer>> scripts_;
    std::vector<QuCertMgrCall> calls_;
    BYTE ownValue_[kValueBufferSize] = {};
    BYTE ownMac_[kMacBufferSize] = {};
};

// Places QuCertMgr.dll with its two exports in the program's directory
// (replacing a module already there) and returns its script.
QuCertMgrDll &installQuCertMgr(Machine &machine);

}  // namespace sim
