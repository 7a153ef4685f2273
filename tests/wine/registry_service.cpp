// A stand-in for the privileged registry service, for the Wine test of the
// forwarding path: it serves the service's interface on its local RPC
// endpoint with server stubs generated from platform/KorvaneRegistry.idl and
// appends every request buffer it receives, whole, to a record file. It
// applies nothing: the test's key cannot be created by any process (a
// non-volatile key under a volatile one), so a service that applied the
// requests would store nothing either. The mode makes its first request go
// wrong:
//
//   registry_service.exe RECORD_FILE READY_EVENT MODE
//     serve   every call is taken
//     fault   the procedure fails on the first request: it raises an
//             exception (ERROR_INVALID_DATA) after recording it
//     exit    the process ends during the first request, after recording it
//     refuse  the first caller is refused: the procedure checks the call's
//             authentication and raises RPC_S_ACCESS_DENIED before taking
//             anything (Wine does not run an interface's security callback,
//             so the check is the procedure's own)
//
// READY_EVENT is the name of an event the caller made; it is set once the
// endpoint listens.
#include <windows.h>
#include <rpc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KorvaneRegistry.h"

namespace {

HANDLE g_record = INVALID_HANDLE_VALUE;
enum Mode { kServe, kFault, kExit, kRefuse } g_mode = kServe;
volatile LONG g_firstRequest = 1;

void Record(const unsigned char *buffer, LONG length) {
    DWORD written = 0;
    WriteFile(g_record, buffer, static_cast<DWORD>(length), &written, nullptr);
    FlushFileBuffers(g_record);
}

// The call came over an encrypted, NTLM-authenticated binding.
bool CallerAuthenticated() {
    ULONG level = 0, service = 0;
    if (RpcBindingInqAuthClientA(nullptr, nullptr, nullptr, &level, &service, nullptr) != RPC_S_OK) return false;
    return level == RPC_C_AUTHN_LEVEL_PKT_PRIVACY && service == RPC_C_AUTHN_WINNT;
}

}  // namespace

extern "C" void *__RPC_USER MIDL_user_allocate(size_t size) { return std::malloc(size); }
extern "C" void __RPC_USER MIDL_user_free(void *p) { std::free(p); }

extern "C" void __cdecl RegSrvExecute(LONG length, unsigned char *buffer) {
    const bool first = InterlockedExchange(&g_firstRequest, 0) != 0;
    if (!CallerAuthenticated() || (first && g_mode == kRefuse)) RpcRaiseException(RPC_S_ACCESS_DENIED);
    if (buffer && length > 0) Record(buffer, length);
    if (first && g_mode == kFault) RpcRaiseException(ERROR_INVALID_DATA);
    if (first && g_mode == kExit) ExitProcess(3);
}

extern "C" void __cdecl RegSrvGetStatus(LONG *state) {
    if (state) *state = 1;
}

// The procedures the library never calls are not served.
extern "C" void __cdecl RegSrvProc0(char *) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc2(handle_t) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc3(char *, char *, LONG, char *, LONG, LONG) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc4(char *, LONG) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc5(char *, char *) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc6(char *, char *) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc7(char *, char *) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }
extern "C" void __cdecl RegSrvProc8(char *, LONG) { RpcRaiseException(RPC_S_CANNOT_SUPPORT); }

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_service RECORD_FILE READY_EVENT serve|fault|exit|refuse\n");
        return 2;
    }
    if (!std::strcmp(argv[3], "fault")) g_mode = kFault;
    else if (!std::strcmp(argv[3], "exit")) g_mode = kExit;
    else if (!std::strcmp(argv[3], "refuse")) g_mode = kRefuse;
    else if (std::strcmp(argv[3], "serve")) return 2;

    g_record = CreateFileA(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_record == INVALID_HANDLE_VALUE) return 3;

    RPC_STATUS status = RpcServerUseProtseqEpA(reinterpret_cast<RPC_CSTR>(const_cast<char *>("ncalrpc")),
                                               RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                               reinterpret_cast<RPC_CSTR>(const_cast<char *>("//.//QuentaRegistry")),
                                               nullptr);
    if (status == RPC_S_OK) status = RpcServerRegisterAuthInfoA(nullptr, RPC_C_AUTHN_WINNT, nullptr, nullptr);
    if (status == RPC_S_OK)
        status = RpcServerRegisterIfEx(KorvaneRegistry_v1_0_s_ifspec, nullptr, nullptr, 0,
                                       RPC_C_LISTEN_MAX_CALLS_DEFAULT, nullptr);
    if (status == RPC_S_OK) status = RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
    if (status != RPC_S_OK) {
        std::fprintf(stderr, "registry_service: cannot serve the endpoint: %ld\n", static_cast<long>(status));
        return 4;
    }
    if (HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2])) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    RpcMgmtWaitServerListen();
    return 0;
}
