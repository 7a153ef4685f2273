// kernel32 device access: "\\.\{NetCfgInstanceId}" opens an adapter's device,
// and DeviceIoControl hands the request to the driver behind it.
#include <cstring>
#include <string>

#include "driver/replacement_driver.h"
#include "paths.h"
#include "stand_in.h"

using namespace win32;

namespace {

// An open device: the driver that was behind the path when it was opened.
struct DeviceObject : sim::KernelObject {
    explicit DeviceObject(std::shared_ptr<sim::driver::ReplacementDriver> d) : driver(std::move(d)) {}
    ~DeviceObject() override { driver->noteClose(); }
    std::shared_ptr<sim::driver::ReplacementDriver> driver;
};

bool isDevicePath(const std::string &path) { return path.rfind("\\\\.\\", 0) == 0; }

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                          HANDLE) {
    if (!name) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::string path = name;
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (flags & FILE_FLAG_OVERLAPPED) notImplemented("CreateFileA with FILE_FLAG_OVERLAPPED");
    if (!isDevicePath(path)) return createDiskFile(path, access, disposition);
    auto lock = lockMachine();
    auto &m = machine();
    sim::Adapter *adapter = m.adapterByPath(path);
    // A device exists only while its adapter is present and its driver is
    // started; otherwise the name is unknown to the object manager.
    if (!adapter || !adapter->present || !adapter->deviceOpens || !adapter->driver || adapter->driver->vanished())
        return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (disposition != OPEN_EXISTING) return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    adapter->driver->noteOpen();
    return m.handles.add(std::make_shared<DeviceObject>(adapter->driver));
}

BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                            LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
    if (overlapped) notImplemented("DeviceIoControl with an OVERLAPPED structure");
    auto object = machine().handles.get<DeviceObject>(device);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    // Windows writes the count through the pointer of a synchronous call; a
    // null pointer there faults in the caller's process.
    if (!bytesReturned) return fail(ERROR_NOACCESS, FALSE);
    DWORD count = 0, error = 0;
    BOOL ok = object->driver->deviceIoControl(code, in, inLength, out, outLength, count, error);
    *bytesReturned = count;
    if (!ok) SetLastError(error);
    return ok;
}
