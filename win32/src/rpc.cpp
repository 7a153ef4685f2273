// rpcrt4's local RPC client calls and the registry service's client stubs.
// A binding names an ncalrpc endpoint; the machine's registry service is the
// only server there is. A binding that asked for the server's identity to be
// checked (mutual authentication against a SID) reaches only a server of
// that account, as the RPC run time would refuse the security context; a
// binding that did not ask reaches whoever serves the endpoint.
//
// A call that does not complete raises a structured exception in the client
// stub, as rpcrt4 does: the server is not there (RPC_S_SERVER_UNAVAILABLE),
// refuses the security context (RPC_S_SEC_PKG_ERROR), refuses the caller
// (RPC_S_ACCESS_DENIED), ends during the call (RPC_S_CALL_FAILED), or its
// procedure raised an exception, whose code reaches the caller.
#include <rpc.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KorvaneRegistry.h"
#include "stand_in.h"

using namespace win32;

extern "C" {
handle_t hKorvaneRegistryBinding = nullptr;
}

namespace {

struct BindingObject : sim::KernelObject {
    std::string protocolSequence;
    std::string endpoint;
    bool authenticated = false;
    std::string requiredServerSid;  // empty: the server is not checked
};

// The first version of the Windows RPC run time that takes a security record
// of each version (as documented: version 2 from Windows XP, 3 from Windows
// Server 2003, 4 from Vista, 5 from Windows 8), and where it takes
// RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT (not on Windows XP and earlier
// clients, nor Windows 2000 and earlier servers). The documentation gives no
// status for what the run time does not take; an invalid argument is what it
// reports for a bad one.
bool qosSupported(const sim::OsIdentity &os, const RPC_SECURITY_QOS &qos) {
    const DWORD version = os.major * 100 + os.minor;
    static const DWORD firstVersion[] = {0, 500, 501, 502, 600, 602};
    if (qos.Version < 1 || qos.Version > 5 || version < firstVersion[qos.Version]) return false;
    const bool server = os.productType != VER_NT_WORKSTATION;
    if ((qos.Capabilities & RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT) && version < (server ? 502u : 600u)) return false;
    return true;
}

std::string text(RPC_CSTR s) { return s ? reinterpret_cast<const char *>(s) : ""; }

std::string sidText(const BYTE *sid) {
    std::string out("S-");
    out.append(std::to_string(sid[0])).append("-");
    unsigned long long authority = 0;
    for (int i = 0; i < 6; ++i) authority = (authority << 8) | sid[2 + i];
    out.append(std::to_string(authority));
    for (int i = 0; i < sid[1]; ++i) {
        DWORD sub;
        std::memcpy(&sub, sid + 8 + 4 * i, 4);
        out.append("-").append(std::to_string(sub));
    }
    return out;
}

std::shared_ptr<BindingObject> binding(RPC_BINDING_HANDLE handle) {
    return machine().handles.get<BindingObject>(static_cast<HANDLE>(handle));
}

// Where a call on this binding goes: the service, an impostor, or nowhere.
enum class Peer { None, Service, Impostor, Refused };

Peer peerOf(const BindingObject &b) {
    auto &service = machine().registryService;
    if (!sim::equalNoCase(b.endpoint, sim::RegistryService::kEndpoint) || !service.endpointOpen(machine()))
        return Peer::None;
    if (!b.requiredServerSid.empty() && b.requiredServerSid != service.serverAccountSid(machine()))
        return Peer::Refused;
    return service.impostor ? Peer::Impostor : Peer::Service;
}

}  // namespace

RPC_STATUS RPC_ENTRY RpcStringBindingComposeA(RPC_CSTR objUuid, RPC_CSTR protseq, RPC_CSTR networkAddr,
                                              RPC_CSTR endpoint, RPC_CSTR options, RPC_CSTR *stringBinding) {
    if (!stringBinding) return RPC_S_INVALID_STRING_BINDING;
    // Appended piece by piece: GCC 12 at -O3 misreads "x" + std::string
    // (a bogus -Wrestrict).
    std::string s;
    if (!text(objUuid).empty()) s.append(text(objUuid)).append("@");
    s.append(text(protseq)).append(":").append(text(networkAddr));
    if (!text(endpoint).empty() || !text(options).empty()) {
        s.append("[").append(text(endpoint));
        if (!text(options).empty()) s.append(",").append(text(options));
        s.append("]");
    }
    auto *out = static_cast<unsigned char *>(std::malloc(s.size() + 1));
    if (!out) return ERROR_OUTOFMEMORY;
    std::memcpy(out, s.c_str(), s.size() + 1);
    *stringBinding = out;
    return RPC_S_OK;
}

RPC_STATUS RPC_ENTRY RpcBindingFromStringBindingA(RPC_CSTR stringBinding, RPC_BINDING_HANDLE *result) {
    if (!result) return RPC_S_INVALID_BINDING;
    std::string s = text(stringBinding);
    auto at = s.find('@');
    if (at != std::string::npos) s = s.substr(at + 1);
    auto colon = s.find(':');
    if (colon == std::string::npos) return RPC_S_INVALID_STRING_BINDING;
    auto object = std::make_shared<BindingObject>();
    object->protocolSequence = s.substr(0, colon);
    if (object->protocolSequence != "ncalrpc") return RPC_S_PROTSEQ_NOT_SUPPORTED;
    auto open = s.find('[', colon);
    if (open != std::string::npos) {
        auto close = s.find(']', open);
        if (close == std::string::npos) return RPC_S_INVALID_STRING_BINDING;
        std::string inside = s.substr(open + 1, close - open - 1);
        object->endpoint = inside.substr(0, inside.find(','));
    }
    *result = machine().handles.add(object);
    return RPC_S_OK;
}

RPC_STATUS RPC_ENTRY RpcBindingSetAuthInfoExA(RPC_BINDING_HANDLE handle, RPC_CSTR serverPrincName, ULONG authnLevel,
                                              ULONG authnSvc, RPC_AUTH_IDENTITY_HANDLE, ULONG,
                                              RPC_SECURITY_QOS *qos) {
    auto b = binding(handle);
    if (!b) return RPC_S_INVALID_BINDING;
    if (authnSvc != RPC_C_AUTHN_WINNT && authnSvc != RPC_C_AUTHN_NONE) return RPC_S_UNKNOWN_AUTHN_SERVICE;
    if (authnLevel > RPC_C_AUTHN_LEVEL_PKT_PRIVACY) return ERROR_INVALID_PARAMETER;
    if (serverPrincName) notImplemented("RpcBindingSetAuthInfoExA with a server principal name");
    auto lock = lockMachine();
    if (qos && !qosSupported(machine().os, *qos)) return RPC_S_INVALID_ARG;
    sim::RpcClientSecurity security;
    security.authnLevel = authnLevel;
    security.authnService = authnSvc;
    if (qos) {
        security.hasQos = true;
        security.qosVersion = qos->Version;
        security.capabilities = qos->Capabilities;
        security.identityTracking = qos->IdentityTracking;
        security.impersonationType = qos->ImpersonationType;
        auto *v3 = reinterpret_cast<RPC_SECURITY_QOS_V3_A *>(qos);
        if (qos->Version >= RPC_C_SECURITY_QOS_VERSION_3 && v3->Sid)
            security.serverSid = sidText(static_cast<const BYTE *>(v3->Sid));
    }
    b->authenticated = authnSvc != RPC_C_AUTHN_NONE;
    b->requiredServerSid.clear();
    if (security.capabilities & RPC_C_QOS_CAPABILITIES_MUTUAL_AUTH) b->requiredServerSid = security.serverSid;
    if (sim::equalNoCase(b->endpoint, sim::RegistryService::kEndpoint))
        machine().registryService.clientBindings.push_back(security);
    return RPC_S_OK;
}

RPC_STATUS RPC_ENTRY RpcMgmtIsServerListening(RPC_BINDING_HANDLE handle) {
    auto lock = lockMachine();
    auto b = binding(handle);
    if (!b) return RPC_S_INVALID_BINDING;
    switch (peerOf(*b)) {
    case Peer::None: return RPC_S_NOT_LISTENING;
    case Peer::Refused: return RPC_S_SEC_PKG_ERROR;
    default: return RPC_S_OK;
    }
}

RPC_STATUS RPC_ENTRY RpcStringFreeA(RPC_CSTR *string) {
    if (!string) return RPC_S_INVALID_STRING_BINDING;
    std::free(*string);
    *string = nullptr;
    return RPC_S_OK;
}

RPC_STATUS RPC_ENTRY RpcBindingFree(RPC_BINDING_HANDLE *handle) {
    if (!handle || !binding(*handle)) return RPC_S_INVALID_BINDING;
    machine().handles.close(static_cast<HANDLE>(*handle));
    *handle = nullptr;
    return RPC_S_OK;
}

void RPC_ENTRY RpcRaiseException(RPC_STATUS exception) {
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = static_cast<DWORD>(exception);
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    throw record;
}

// ---- client stubs of the registry service ----

namespace {
// Where a call on the process's binding goes; raises what the run time
// raises when it goes nowhere or fails on the way.
Peer reach() {
    auto b = binding(hKorvaneRegistryBinding);
    if (!b) RpcRaiseException(RPC_S_INVALID_BINDING);
    Peer peer = peerOf(*b);
    if (peer == Peer::None) RpcRaiseException(RPC_S_SERVER_UNAVAILABLE);
    if (peer == Peer::Refused) RpcRaiseException(RPC_S_SEC_PKG_ERROR);
    return peer;
}
}  // namespace

extern "C" void RegSrvGetStatus(LONG *state) {
    auto lock = lockMachine();
    // A null [in, out] pointer is refused by the stub before anything is sent.
    if (!state) RpcRaiseException(RPC_X_NULL_REF_POINTER);
    auto &service = machine().registryService;
    if (reach() == Peer::Service) {
        if (DWORD failure = service.takeFailure(machine())) RpcRaiseException(static_cast<RPC_STATUS>(failure));
    }
    service.getStatus(machine(), state);
}

extern "C" void RegSrvExecute(LONG length, unsigned char *buffer) {
    auto lock = lockMachine();
    if (length < 0) RpcRaiseException(RPC_S_INVALID_BOUND);
    if (!buffer && length) RpcRaiseException(RPC_X_NULL_REF_POINTER);
    auto &service = machine().registryService;
    if (reach() == Peer::Service) {
        const sim::RpcCallFailure failure = service.failNextCall;
        if (DWORD code = service.takeFailure(machine())) {
            if (failure == sim::RpcCallFailure::Fault) {
                sim::RegistryServiceCall call;
                call.procedure = 9;
                call.buffer.assign(buffer, buffer + length);
                call.result = static_cast<LONG>(code);
                service.calls.push_back(std::move(call));
            }
            RpcRaiseException(static_cast<RPC_STATUS>(code));
        }
    }
    service.execute(machine(), buffer, static_cast<DWORD>(length));
}

extern "C" void RegSrvProc0(char *) { notImplemented("RegSrvProc0"); }
extern "C" void RegSrvProc2(handle_t) { notImplemented("RegSrvProc2"); }
extern "C" void RegSrvProc3(char *, char *, LONG, char *, LONG, LONG) { notImplemented("RegSrvProc3"); }
extern "C" void RegSrvProc4(char *, LONG) { notImplemented("RegSrvProc4"); }
extern "C" void RegSrvProc5(char *, char *) { notImplemented("RegSrvProc5"); }
extern "C" void RegSrvProc6(char *, char *) { notImplemented("RegSrvProc6"); }
extern "C" void RegSrvProc7(char *, char *) { notImplemented("RegSrvProc7"); }
extern "C" void RegSrvProc8(char *, LONG) { notImplemented("RegSrvProc8"); }
