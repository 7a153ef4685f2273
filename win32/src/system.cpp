// kernel32 system information, handles, modules and time over the machine.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "stand_in.h"

namespace win32 {
void notImplemented(const char *function) {
    std::fprintf(stderr, "win32 stand-in: %s is not implemented\n", function);
    std::abort();
}

bool callerHasAdminRights() {
    auto &m = machine();
    return m.user.elevated && m.user.inAdministrators();
}
}  // namespace win32

using namespace win32;

namespace {
thread_local DWORD t_lastError = 0;
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct ModuleObject : sim::KernelObject {};

// System modules are always loaded; their handles are fixed values.
const struct {
    const char *name;
    uintptr_t handle;
} kSystemModules[] = {{"kernel32.dll", 0x7b600000}, {"advapi32.dll", 0x7b700000}, {"user32.dll", 0x7b800000}};

const char *systemModuleName(HMODULE module) {
    for (auto &m : kSystemModules)
        if (reinterpret_cast<uintptr_t>(module) == m.handle) return m.name;
    return nullptr;
}

std::string baseName(const std::string &path) {
    auto pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}
}  // namespace

DWORD WINAPI GetLastError(void) { return t_lastError; }
VOID WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }
DWORD WINAPI GetCurrentProcessId(void) { return 4242; }
DWORD WINAPI GetCurrentThreadId(void) {
    return static_cast<DWORD>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (!machine().handles.close(hObject)) return fail(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) return fail(ERROR_NOACCESS, FALSE);
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    auto lock = lockMachine();
    const auto &os = machine().os;
    if (os.versionQueryFails) return fail(ERROR_GEN_FAILURE, FALSE);
    info->dwMajorVersion = os.major;
    info->dwMinorVersion = os.minor;
    info->dwBuildNumber = os.build;
    info->dwPlatformId = os.platformId;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    std::strncpy(info->szCSDVersion, os.csdVersion.c_str(), sizeof(info->szCSDVersion) - 1);
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto *ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = os.servicePackMajor;
        ex->wServicePackMinor = os.servicePackMinor;
        ex->wSuiteMask = os.suiteMask;
        ex->wProductType = os.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex) {
    if (nIndex == SM_SERVERR2) return machine().os.serverR2;
    return 0;
}

BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process) {
    if (hProcess != kCurrentProcess) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!machine().os.hasIsWow64Process) notImplemented("IsWow64Process on a system without it");
    if (!Wow64Process) return fail(ERROR_NOACCESS, FALSE);
    *Wow64Process = machine().os.wow64 ? TRUE : FALSE;
    return TRUE;
}

BOOL WINAPI GetProductInfo(DWORD, DWORD, DWORD, DWORD, PDWORD type) {
    if (!type) return fail(ERROR_NOACCESS, FALSE);
    *type = machine().os.productInfo;
    return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (!name) return reinterpret_cast<HMODULE>(0x00400000);  // the program itself
    std::string base = baseName(name);
    for (auto &m : kSystemModules)
        if (sim::equalNoCase(base, m.name) || sim::equalNoCase(base + ".dll", m.name))
            return reinterpret_cast<HMODULE>(m.handle);
    return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    // An ordinal (a "name" below 0x10000) is never offered by the machine.
    bool byOrdinal = reinterpret_cast<uintptr_t>(name) <= 0xFFFF;
    if (sim::Module *companion = machine().modules.loadedModule(module)) {
        if (byOrdinal) return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
        auto it = companion->exports.find(name);
        if (it == companion->exports.end()) return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
        return it->second;
    }
    const char *system = systemModuleName(module);
    if (!system) return fail(ERROR_MOD_NOT_FOUND, static_cast<FARPROC>(nullptr));
    if (byOrdinal) return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
    const auto &os = machine().os;
    if (std::strcmp(system, "kernel32.dll") == 0) {
        if (std::strcmp(name, "IsWow64Process") == 0 && os.hasIsWow64Process)
            return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(&IsWow64Process));
        if (std::strcmp(name, "GetProductInfo") == 0 && os.hasGetProductInfo)
            return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(&GetProductInfo));
    }
    return fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
}

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
    if (!name) return fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
    auto &m = machine();
    // A bare name is searched as Windows does: the program's directory, the
    // system directory, the Windows directory.
    if (HMODULE companion = m.modules.load(name, {m.programDirectory(), m.files.systemDirectory,
                                                  m.files.windowsDirectory}))
        return companion;
    if (HMODULE system = GetModuleHandleA(name)) return system;
    return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    if (systemModuleName(module)) return TRUE;
    if (machine().modules.free(module)) return TRUE;
    return fail(ERROR_INVALID_HANDLE, FALSE);
}

namespace {
// Copies a module path as GetModuleFileNameA does when the buffer is too
// small. Vista and later cut it to nSize-1 characters plus a terminator,
// return nSize and set ERROR_INSUFFICIENT_BUFFER; Windows 2000 and XP copy
// nSize characters with no terminator, return nSize and leave the last error
// at ERROR_SUCCESS (and return 0 for nSize 0).
DWORD copyModulePath(const std::string &text, LPSTR out, DWORD size) {
    const bool beforeVista = machine().os.major < 6;
    if (size == 0) return fail(beforeVista ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER, static_cast<DWORD>(0));
    if (!out) return fail(ERROR_INVALID_PARAMETER, static_cast<DWORD>(0));
    if (text.size() >= size) {
        if (beforeVista) {
            std::memcpy(out, text.data(), size);
            return fail(ERROR_SUCCESS, size);
        }
        std::memcpy(out, text.data(), size - 1);
        out[size - 1] = '\0';
        return fail(ERROR_INSUFFICIENT_BUFFER, size);
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
}  // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size) {
    std::string path;
    if (!module || module == reinterpret_cast<HMODULE>(0x00400000)) path = machine().programPath;
    else if (const char *system = systemModuleName(module)) path = machine().files.systemDirectory + "\\" + system;
    else return fail(ERROR_MOD_NOT_FOUND, static_cast<DWORD>(0));
    return copyModulePath(path, out, size);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const std::string &dir = machine().files.windowsDirectory;
    if (!buffer || dir.size() >= size) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    const std::string &dir = machine().files.systemDirectory;
    if (!buffer || dir.size() >= size) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}

VOID WINAPI Sleep(DWORD ms) {
    sim::Machine &m = machine();
    m.tickCount += ms;
    std::vector<std::function<void(DWORD)>> hooks;
    {
        auto lock = lockMachine();
        hooks = m.sleepHooks;
    }
    for (auto &hook : hooks) hook(ms);
}
DWORD WINAPI GetTickCount(void) { return machine().tickCount.load(); }

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    void *p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HLOCAL>(nullptr));
    return p;
}

HLOCAL WINAPI LocalFree(HLOCAL mem) {
    std::free(mem);
    return nullptr;
}

VOID WINAPI OutputDebugStringA(LPCSTR text) {
    if (text) machine().debug.write(text);
}
