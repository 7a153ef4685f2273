#include "system_info.h"

#include <cstring>
#include <new>
#include <tlhelp32.h>

#include "platform/debug_log.h"

PFN_IsWow64Process g_pfnIsWow64Process = InitIsWow64ProcessPointer();

PFN_IsWow64Process InitIsWow64ProcessPointer() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<PFN_IsWow64Process>(reinterpret_cast<void *>(GetProcAddress(kernel, "IsWow64Process")));
}

namespace {
// The extended version record; a failed query leaves it zero-filled.
OSVERSIONINFOEXA QueryVersion() {
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info));
    return info;
}
}  // namespace

LONG GetWinOS(LONG *pOSCode) {
    *pOSCode = 0;
    const bool amd64 = IsPlatformAmd64() != 0;
    const OSVERSIONINFOEXA v = QueryVersion();
    // A domain controller counts as a workstation in every test below.
    const bool server = v.wProductType == VER_NT_SERVER;
    LONG code;
    if (v.dwMajorVersion >= 6) {
        if (v.dwMinorVersion >= 1) code = server ? (amd64 ? WINOS_2008_R2_X64 : WINOS_2008_R2) : (amd64 ? WINOS_7_X64 : WINOS_7);
        else code = server ? WINOS_2008 : (amd64 ? WINOS_VISTA_X64 : WINOS_VISTA);
    } else if (v.dwMajorVersion == 5) {
        if (v.dwMinorVersion >= 2) {
            if (GetSystemMetrics(SM_SERVERR2) != 0) code = amd64 ? WINOS_2003_R2_X64 : WINOS_2003_R2;
            else if (amd64) code = v.wProductType == VER_NT_WORKSTATION ? WINOS_XP_X64 : WINOS_2003_X64;
            else code = WINOS_2003;
        } else if (v.dwMinorVersion == 1) {
            code = WINOS_XP;
        } else {
            code = server ? WINOS_2000_SERVER : WINOS_2000_PRO;
        }
    } else if (v.dwMajorVersion == 4) {
        if (v.dwMinorVersion >= 90) code = WINOS_ME;
        else if (v.dwMinorVersion >= 10) code = v.dwBuildNumber >= 2000 ? WINOS_98SE : WINOS_98;
        else code = v.dwPlatformId >= VER_PLATFORM_WIN32_NT ? WINOS_NT4 : WINOS_95;
    } else {
        return -99;
    }
    *pOSCode = code;
    return 1;
}

LONG GetWinEdition(LONG *pEdition) {
    *pEdition = 0;
    IsPlatformAmd64();
    const OSVERSIONINFOEXA v = QueryVersion();
    if (v.dwMajorVersion < 5) return -99;
    if (v.dwMajorVersion == 5) {
        if (v.wProductType == VER_NT_WORKSTATION) {
            *pEdition = (v.wSuiteMask & VER_SUITE_PERSONAL) ? 1 : 2;
            return 1;
        }
        static const struct {
            WORD suite;
            LONG edition;
        } kServerSuites[] = {{VER_SUITE_DATACENTER, 4},     {VER_SUITE_ENTERPRISE, 8}, {VER_SUITE_COMPUTE_SERVER, 5},
                             {VER_SUITE_BLADE, 3},          {VER_SUITE_STORAGE_SERVER, 7}, {VER_SUITE_WH_SERVER, 6}};
        for (auto &s : kServerSuites)
            if (v.wSuiteMask & s.suite) {
                *pEdition = s.edition;
                return 1;
            }
        return 1;
    }
    DWORD product = 0;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto getProductInfo = kernel ? reinterpret_cast<PFN_GetProductInfo>(
                                       reinterpret_cast<void *>(GetProcAddress(kernel, "GetProductInfo")))
                                 : nullptr;
    if (getProductInfo) getProductInfo(v.dwMajorVersion, v.dwMinorVersion, 0, 0, &product);
    static const struct {
        DWORD product;
        LONG edition;
    } kProducts[] = {{1, 18},  {28, 18}, {2, 11},  {5, 11},  {3, 12},  {26, 12}, {4, 22},  {27, 22}, {6, 20},
                     {16, 20}, {7, 37},  {36, 37}, {8, 31},  {37, 31}, {9, 34},  {10, 44}, {38, 44}, {11, 14},
                     {47, 14}, {12, 32}, {39, 32}, {13, 38}, {40, 38}, {14, 45}, {41, 45}, {15, 46}, {17, 40},
                     {18, 42}, {64, 42}, {25, 35}, {48, 16}, {49, 16}};
    for (auto &p : kProducts)
        if (p.product == product) {
            *pEdition = p.edition;
            break;
        }
    return 1;
}

LONG IsWow64() {
    LONG os = 0;
    GetWinOS(&os);
    if (os < WINOS_XP_X64 || !g_pfnIsWow64Process) return 0;
    BOOL wow64 = FALSE;
    g_pfnIsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 ? 1 : 0;
}

LONG IsPlatformAmd64() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        DebugPrint("[Korvane] Open Registry Key Fail!\n");
        return 0;
    }
    char arch[128] = {};
    DWORD size = sizeof(arch) - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, "PROCESSOR_ARCHITECTURE", nullptr, &type, reinterpret_cast<LPBYTE>(arch), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        DebugPrint("[Korvane] Get Platform Type Fail!\n");
        return 0;
    }
    arch[size < sizeof(arch) ? size : sizeof(arch) - 1] = '\0';
    return std::strcmp(arch, "AMD64") == 0 ? 1 : 0;
}

LONG DetectUserAdmin() {
    LONG os = 0;
    GetWinOS(&os);
    if (IsWin9xCode(os)) return 1;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &admins))
        return 0;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        FreeSid(admins);
        return 0;
    }

    // The token's groups; a limited token under User Account Control keeps
    // the Administrators group for deny only, and still counts.
    LONG result = 0;
    DWORD size = 1024;
    BYTE *buffer = new (std::nothrow) BYTE[size];
    DWORD needed = 0;
    while (buffer && !GetTokenInformation(token, TokenGroups, buffer, size, &needed)) {
        delete[] buffer;
        buffer = nullptr;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) break;
        size = needed;
        buffer = new (std::nothrow) BYTE[size];
    }
    if (buffer) {
        const auto *groups = reinterpret_cast<const TOKEN_GROUPS *>(buffer);
        for (DWORD i = 0; i < groups->GroupCount; ++i)
            if (EqualSid(groups->Groups[i].Sid, admins)) {
                result = 1;
                break;
            }
        delete[] buffer;
    }
    CloseHandle(token);
    FreeSid(admins);
    return result;
}

LONG DetectMoreThanOneProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        DebugPrint("[KORVANE] Detect Process CreateToolhelp32Snapshot (of processes)\n");
        return 0;
    }
    PROCESSENTRY32 entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.dwSize = sizeof(entry);
    if (!Process32First(snapshot, &entry)) {
        DebugPrint("[KORVANE] Detect Process Can't Open Process32First\n");
        CloseHandle(snapshot);
        return 0;
    }
    int count = 0;
    do {
        DebugPrint("[KORVANE] Detect Process Name :%s\n", entry.szExeFile);
        if (std::strcmp(entry.szExeFile, "Velmar.exe") == 0) ++count;
    } while (Process32Next(snapshot, &entry));
    CloseHandle(snapshot);
    return count > 1 ? 1 : 0;
}

LONG IsFileExist(LPCSTR path) {
    if (!path) return 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    return 1;
}

namespace {
const char kZeroConfigService[] = "WZCSVC";
}

// Each function asks the service manager only for the rights it uses: the
// state is open to every user, so a standard user learns it too; the stop
// needs an administrator, and the manager refuses it to anyone else.
LONG IsZeroConfig() {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return 0;
    LONG running = 0;
    if (SC_HANDLE service = OpenServiceA(manager, kZeroConfigService, SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status;
        std::memset(&status, 0, sizeof(status));
        if (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING) running = 1;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return running;
}

// Non-zero only when the service is stopped or stopping afterwards, or does
// not exist: a caller without the right to stop it (a standard user) or a
// stop the service refuses gets 0 while the service keeps running.
LONG StopXpZeroConfig() {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceA(manager, kZeroConfigService, SERVICE_QUERY_STATUS | SERVICE_STOP);
    DWORD error = service ? ERROR_SUCCESS : GetLastError();
    const bool mayStop = service != nullptr;
    // Refused the stop right: the state alone tells whether anything was
    // left to stop.
    if (!service && error == ERROR_ACCESS_DENIED) {
        service = OpenServiceA(manager, kZeroConfigService, SERVICE_QUERY_STATUS);
        if (!service) error = GetLastError();
    }
    LONG stopped = !service && error == ERROR_SERVICE_DOES_NOT_EXIST ? 1 : 0;
    if (service) {
        SERVICE_STATUS status;
        std::memset(&status, 0, sizeof(status));
        if (QueryServiceStatus(service, &status)) {
            // The stop is sent unless the service is exactly stopped; the
            // call does not wait for it to complete. A refused stop still
            // counts when the service is stopping anyway.
            if (status.dwCurrentState == SERVICE_STOPPED) stopped = 1;
            else if (mayStop && ControlService(service, SERVICE_CONTROL_STOP, &status)) stopped = 1;
            else if (QueryServiceStatus(service, &status))
                stopped = status.dwCurrentState == SERVICE_STOPPED || status.dwCurrentState == SERVICE_STOP_PENDING;
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return stopped;
}
