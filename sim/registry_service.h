// The maker's privileged registry service on the simulated machine: a
// LocalSystem process behind the local RPC endpoint "//.//QuentaRegistry".
// It listens only while the machine's service table says it runs; it
// applies each request buffer with its own rights (no access checks) and
// records every call it receives, so that tests can compare buffers byte
// for byte.
//
//   m.registryService.install(m);            // installed and running
//   m.registryService.listening = false;     // running, endpoint closed
//   m.registryService.impostor = true;       // the endpoint is served by a
//                                            // process of another account
//   m.registryService.failNextCall = sim::RpcCallFailure::EndsMidCall;
//                                            // how the next call goes wrong
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace sim {

class Machine;
struct Adapter;

// How a call can go wrong once it has reached the service. The client's
// stub raises an exception for each, as the RPC run time does.
enum class RpcCallFailure {
    None,
    Fault,          // the procedure raised an exception: faultCode reaches the caller
    EndsMidCall,    // the service process ends during the call (RPC_S_CALL_FAILED)
    RefusesCaller,  // its security callback refuses the caller (RPC_S_ACCESS_DENIED)
};

// The security a client set on its binding to the endpoint
// (RpcBindingSetAuthInfoEx), as the run time holds it.
struct RpcClientSecurity {
    ULONG authnLevel = 0;
    ULONG authnService = 0;
    bool hasQos = false;
    ULONG qosVersion = 0;
    ULONG capabilities = 0;
    ULONG identityTracking = 0;
    ULONG impersonationType = 0;
    std::string serverSid;  // the Sid of a version 3 or later record, as text
};

struct RegistryServiceCall {
    int procedure = 0;         // 1 (state query) or 9 (request buffer)
    std::vector<BYTE> buffer;  // procedure 9: every byte received
    LONG result = ERROR_SUCCESS;  // what applying the request gave
};

class RegistryService {
public:
    static constexpr const char *kServiceName = "QuentaRegistry";
    static constexpr const char *kEndpoint = "//.//QuentaRegistry";
    static constexpr const char *kServiceAccountSid = "S-1-5-18";

    // Adds the service to the machine's service table, running.
    void install(Machine &machine, DWORD state = SERVICE_RUNNING);
    bool running(Machine &machine) const;

    // Whether a process listens on the endpoint, and the account it runs as.
    bool endpointOpen(Machine &machine) const;
    std::string serverAccountSid(Machine &machine) const;

    // The two procedures the library calls. Calls that reach an impostor
    // are recorded in impostorCalls and not applied.
    void getStatus(Machine &machine, LONG *state);
    void execute(Machine &machine, const BYTE *buffer, DWORD length);

    // The buffers of procedure 9 that the service received, in order.
    std::vector<std::vector<BYTE>> received() const;

    bool listening = true;  // the running service has its endpoint open
    bool impostor = false;  // another process serves the endpoint
    std::string impostorSid = "S-1-5-21-1004336348-1177238915-682003330-1001";
    // A 32-bit service on a 64-bit machine sees HKLM\SOFTWARE through the
    // WOW64 view, as the 32-bit library does.
    bool sees32BitView = true;
    LONG readyState = 1;  // the answer to procedure 1
    // Request 8 rewrites the connection's TCP/IP interface key at once; the
    // adapter itself (what GetAdaptersInfo reports) takes on the new address
    // only once the machine's clock has advanced this many milliseconds, as
    // Windows takes a moment to apply it. Sleep advances the clock.
    DWORD addressDelayMs = 0;
    std::vector<RegistryServiceCall> calls;
    std::vector<RegistryServiceCall> impostorCalls;
    // The next call that reaches the service fails this way, once. A
    // faulting procedure has received the request (it is recorded, with the
    // fault code as its result) but applied nothing; a service that ends
    // mid-call or refuses the caller records nothing, and one that ended is
    // no longer running.
    RpcCallFailure failNextCall = RpcCallFailure::None;
    DWORD faultCode = ERROR_ACCESS_DENIED;
    // Every security setting clients made on bindings to the endpoint.
    std::vector<RpcClientSecurity> clientBindings;

    // What the next call does given failNextCall: 0 to go ahead, else the
    // status the client's stub raises (the failure is used up).
    DWORD takeFailure(Machine &machine);

private:
    // The part of an adapter's IPv4 configuration that request 8 changes.
    struct IpFields {
        bool dhcpEnabled = true;
        std::string ipAddress, subnetMask, gateway, dhcpServer;
        std::vector<std::string> nameServers;
    };
    struct PendingAddress {
        Adapter *adapter;
        IpFields fields;
        DWORD since;  // machine tick of the request
    };
    LONG apply(Machine &machine, const BYTE *buffer, DWORD length);
    void configure(Machine &machine, Adapter &adapter, bool dhcp, const std::string &ip, const std::string &mask,
                   const std::string &gateway);
    void settle(Machine &machine);
    std::map<const Adapter *, IpFields> leases_;  // the DHCP lease a static address replaced
    std::vector<PendingAddress> pending_;
    bool settleHookInstalled_ = false;
};

}  // namespace sim
