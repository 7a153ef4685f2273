// The machine's Windows Firewall as its COM interfaces show it: whether it
// is on, and the current profile's list of authorised applications. A test
// arranges entries, scripts a failing step, runs the library and reads the
// list back.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace sim {

struct FirewallApplication {
    std::u16string imageFileName;  // the program's full path
    std::u16string name;           // what the firewall's list shows
    bool enabled = true;
};

// The steps of the COM interfaces that a test can make fail.
enum class FirewallStep {
    CreateManager,          // CoCreateInstance of the firewall manager
    LocalPolicy,            // INetFwMgr::get_LocalPolicy
    CurrentProfile,         // INetFwPolicy::get_CurrentProfile
    AuthorizedApplications, // INetFwProfile::get_AuthorizedApplications
    CreateApplication,      // CoCreateInstance of an authorised application
    Add,                    // INetFwAuthorizedApplications::Add
    Remove,                 // INetFwAuthorizedApplications::Remove
};

class Firewall {
public:
    // Windows XP before SP2 has no firewall objects: creating them fails
    // with REGDB_E_CLASSNOTREG.
    bool installed = true;
    bool enabled = true;
    std::vector<FirewallApplication> applications;
    // Calls of Add and Remove that reached the list (after any scripted
    // failure).
    unsigned adds = 0;
    unsigned removes = 0;
    // Objects handed out and not yet released: 0 once the caller is done.
    int liveObjects = 0;

    void failAt(FirewallStep step, HRESULT result) { failures_[step] = result; }
    // S_OK, or the scripted failure of the step.
    HRESULT scripted(FirewallStep step) const;

    // Image file names match without regard to case, as the firewall's do.
    FirewallApplication *find(const std::u16string &imageFileName);
    const FirewallApplication *find(const std::string &imageFileName) const;

    // An ASCII text as UTF-16, for tests.
    static std::u16string utf16(const std::string &ascii);

private:
    std::map<FirewallStep, HRESULT> failures_;
};

}  // namespace sim
