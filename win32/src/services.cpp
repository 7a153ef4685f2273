// The service control manager over the machine's services.
#include "stand_in.h"

using namespace win32;

namespace {
struct ManagerObject : sim::KernelObject {};
struct ServiceObject : sim::KernelObject {
    std::string name;
    DWORD access = 0;
};

void fillStatus(const sim::Service &s, LPSERVICE_STATUS status) {
    status->dwServiceType = 0x20;  // SERVICE_WIN32_SHARE_PROCESS
    status->dwCurrentState = s.state;
    status->dwControlsAccepted = s.state == SERVICE_RUNNING ? 1u : 0u;
    status->dwWin32ExitCode = 0;
    status->dwServiceSpecificExitCode = 0;
    status->dwCheckPoint = 0;
    status->dwWaitHint = 0;
}
}  // namespace

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machineName, LPCSTR, DWORD access) {
    auto &m = machine();
    if (machineName && *machineName) return fail(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
    if (m.scmOpenFails) return fail(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
    // Only an administrator's token may ask for more than connecting and
    // enumerating.
    DWORD userRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL;
    if ((access & ~userRights) && !callerHasAdminRights()) return fail(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
    return m.handles.add(std::make_shared<ManagerObject>());
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
    auto &m = machine();
    if (!m.handles.get<ManagerObject>(manager)) return fail(ERROR_INVALID_HANDLE, static_cast<SC_HANDLE>(nullptr));
    if (!name) return fail(ERROR_INVALID_ADDRESS, static_cast<SC_HANDLE>(nullptr));
    auto lock = lockMachine();
    if (!m.service(name)) return fail(ERROR_SERVICE_DOES_NOT_EXIST, static_cast<SC_HANDLE>(nullptr));
    DWORD userRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE |
                       READ_CONTROL | SERVICE_USER_DEFINED_CONTROL;
    if ((access & ~userRights) && !callerHasAdminRights()) return fail(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
    auto object = std::make_shared<ServiceObject>();
    object->name = name;
    object->access = access;
    return m.handles.add(object);
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    auto object = machine().handles.get<ServiceObject>(service);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(object->access & SERVICE_QUERY_STATUS)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!status) return fail(ERROR_INVALID_ADDRESS, FALSE);
    auto lock = lockMachine();
    sim::Service *s = machine().service(object->name);
    if (!s) return fail(ERROR_SERVICE_DOES_NOT_EXIST, FALSE);
    fillStatus(*s, status);
    return TRUE;
}

BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    auto object = machine().handles.get<ServiceObject>(service);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (control == SERVICE_CONTROL_STOP && !(object->access & SERVICE_STOP)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!status) return fail(ERROR_INVALID_ADDRESS, FALSE);
    auto lock = lockMachine();
    sim::Service *s = machine().service(object->name);
    if (!s) return fail(ERROR_SERVICE_DOES_NOT_EXIST, FALSE);
    if (control == SERVICE_CONTROL_STOP) {
        if (s->state == SERVICE_STOPPED) {
            fillStatus(*s, status);
            return fail(ERROR_SERVICE_NOT_ACTIVE, FALSE);
        }
        // The service manager passes no control to a service that is
        // starting or already stopping.
        if (s->state == SERVICE_START_PENDING || s->state == SERVICE_STOP_PENDING) {
            fillStatus(*s, status);
            return fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL, FALSE);
        }
        s->state = SERVICE_STOP_PENDING;  // the service stops on its own time
    }
    s->controlsReceived.push_back(control);
    fillStatus(*s, status);
    return TRUE;
}

BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD, LPCSTR *) {
    auto object = machine().handles.get<ServiceObject>(service);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(object->access & SERVICE_START)) return fail(ERROR_ACCESS_DENIED, FALSE);
    auto lock = lockMachine();
    sim::Service *s = machine().service(object->name);
    if (!s) return fail(ERROR_SERVICE_DOES_NOT_EXIST, FALSE);
    if (s->state == SERVICE_RUNNING) return fail(1056 /* ERROR_SERVICE_ALREADY_RUNNING */, FALSE);
    s->state = SERVICE_RUNNING;
    return TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE handle) {
    auto &m = machine();
    if (!m.handles.get<ManagerObject>(handle) && !m.handles.get<ServiceObject>(handle))
        return fail(ERROR_INVALID_HANDLE, FALSE);
    m.handles.close(handle);
    return TRUE;
}
