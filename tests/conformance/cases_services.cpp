// The service control manager as the library uses it to find, query and
// stop the wireless configuration service: what each open right allows and
// the errors of a missing service, a missing right and a service that is
// not running. The Windows Installer service (stopped until something
// installs) stands in for a service of the system.
#include <windows.h>

#include <cstring>

#include "check.h"
#include "fixture.h"

namespace {

const char kService[] = "MSIServer";

class Manager {
public:
    Manager() { handle = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT); }
    ~Manager() {
        if (handle) CloseServiceHandle(handle);
    }
    SC_HANDLE handle;
};

}  // namespace

KV_CASE(service_open_errors) {
    Manager m;
    REQUIRE(m.handle != nullptr);
    SetLastError(0);
    CHECK(OpenServiceA(m.handle, "KorvaneNoSuchService", SERVICE_QUERY_STATUS) == nullptr);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    SetLastError(0);
    CHECK(OpenServiceA(nullptr, kService, SERVICE_QUERY_STATUS) == nullptr);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    CHECK(OpenServiceA(m.handle, nullptr, SERVICE_QUERY_STATUS) == nullptr);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

KV_CASE(service_query_needs_the_query_right) {
    Manager m;
    REQUIRE(m.handle != nullptr);
    SC_HANDLE s = OpenServiceA(m.handle, kService, SERVICE_QUERY_STATUS);
    REQUIRE(s != nullptr);
    SERVICE_STATUS status;
    std::memset(&status, 0xCC, sizeof status);
    CHECK(QueryServiceStatus(s, &status));
    CHECK_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    CHECK_EQ(status.dwControlsAccepted, 0u);
    SetLastError(0);
    CHECK(!QueryServiceStatus(s, nullptr));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    // Stopping needs its own right.
    SetLastError(0);
    CHECK(!ControlService(s, SERVICE_CONTROL_STOP, &status));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseServiceHandle(s);

    s = OpenServiceA(m.handle, kService, SERVICE_STOP);
    REQUIRE(s != nullptr);
    SetLastError(0);
    CHECK(!QueryServiceStatus(s, &status));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseServiceHandle(s);
}

KV_CASE(service_stop_of_a_stopped_service_reports_its_status) {
    Manager m;
    REQUIRE(m.handle != nullptr);
    SC_HANDLE s = OpenServiceA(m.handle, kService, SERVICE_STOP | SERVICE_QUERY_STATUS);
    REQUIRE(s != nullptr);
    SERVICE_STATUS status;
    std::memset(&status, 0xCC, sizeof status);
    SetLastError(0);
    CHECK(!ControlService(s, SERVICE_CONTROL_STOP, &status));
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    CHECK_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    CloseServiceHandle(s);
}
