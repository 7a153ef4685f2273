// Cisco's EAP-FAST peer method library CiscoEapFast.dll on the simulated
// machine. The program loads it from its own directory; the library calls
// two of its EAPHost peer exports by name (WINAPI):
//
//   DWORD EapPeerConfigBlob2Xml(flags, method type, blob, blob size,
//                               IXMLDOMDocument2 **document, EAP_ERROR **error)
//   VOID  EapPeerFreeErrorMemory(EAP_ERROR *error)
//
// The conversion loads `xml` into the caller's document (or, with
// replaceDocument, releases it and hands back a new one of its own) and
// answers `result`; with errorRecord set it also hands back an error record,
// which only EapPeerFreeErrorMemory frees. A test places it in one line:
//
//   sim::CiscoEapFastDll &eapFast = sim::installCiscoEapFast(machine);
//   eapFast.xml = u"<Config>...</Config>";
//   eapFast.result = ERROR_INVALID_DATA; eapFast.errorRecord = true;
//   eapFast.removeExport(sim::CiscoEapFastDll::kFreeErrorMemory);
//   eapFast.calls();  eapFast.errorsOutstanding();
#pragma once
#include <windows.h>

#include <eaptypes.h>
#include <ole2.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class Machine;
struct Module;

struct CiscoEapFastCall {
    DWORD flags = 0;
    EAP_METHOD_TYPE methodType = {};
    bool blobNull = false;
    std::vector<BYTE> blob;     // the bytes passed, blob size of them
    bool documentGiven = false; // *document was not null at the call
};

class CiscoEapFastDll {
public:
    static constexpr const char *kFileName = "CiscoEapFast.dll";
    static constexpr const char *kConfigBlob2Xml = "EapPeerConfigBlob2Xml";
    static constexpr const char *kFreeErrorMemory = "EapPeerFreeErrorMemory";

    explicit CiscoEapFastDll(Machine &machine) : machine_(machine) {}

    // What the conversion loads into the document (nothing when empty), and
    // what it answers.
    std::u16string xml;
    DWORD result = ERROR_SUCCESS;
    bool errorRecord = false;
    bool replaceDocument = false;

    // The module no longer offers the export (GetProcAddress fails).
    void removeExport(const std::string &function);

    std::vector<CiscoEapFastCall> calls() const;
    // Error records handed out and not freed yet.
    size_t errorsOutstanding() const;
    size_t errorsFreed() const;

    Module *module = nullptr;  // the module in the machine's table

    // The exports' bodies.
    DWORD convert(DWORD flags, EAP_METHOD_TYPE type, const BYTE *blob, DWORD size, IUnknown **document,
                  EAP_ERROR **error);
    void freeError(EAP_ERROR *error);

private:
    Machine &machine_;
    mutable std::mutex mutex_;
    std::vector<CiscoEapFastCall> calls_;
    std::vector<std::unique_ptr<EAP_ERROR>> outstanding_;  // freed with the machine otherwise
    size_t freed_ = 0;
};

// Places CiscoEapFast.dll with its two exports in the program's directory
// (replacing a module already there) and returns its script.
CiscoEapFastDll &installCiscoEapFast(Machine &machine);

}  // namespace sim
