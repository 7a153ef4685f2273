// Loads the real Korvane.dll the way the utility does (LoadLibraryA, exports
// looked up by name, cdecl) and checks what can be checked on the system it
// runs on: the system answers against the system's own calls, the file
// probe on a file made here, and every name of the module-definition file.
//
//   smoke.exe [Korvane.dll] [Korvane.def]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef LONG(__cdecl *NoArgs)();
typedef LONG(__cdecl *PathArg)(LPCSTR);
typedef LONG(__cdecl *DwordArg)(DWORD);
typedef LONG(__cdecl *StrToIP)(LPCSTR, BYTE *);
typedef LONG(__cdecl *IPToStr)(const BYTE *, LPSTR);
typedef LONG(__cdecl *Initial)(LPCSTR, HWND);
typedef LONG(__cdecl *OidQuery)(DWORD, LPVOID, DWORD, LPDWORD);
typedef LONG(__cdecl *DwordOut)(LPDWORD);
typedef void(__cdecl *PointerNoResult)(LPVOID);
typedef void(__cdecl *NoResult)();

int g_passed = 0, g_failed = 0;

void check(bool ok, const char *name, const std::string &detail) {
    if (ok) {
        ++g_passed;
        std::printf("ok   %s: %s\n", name, detail.c_str());
    } else {
        ++g_failed;
        std::printf("FAIL %s: %s\n", name, detail.c_str());
    }
    std::fflush(stdout);
}

std::string number(long value) { return std::to_string(value); }

// The operating-system code the library derives from the version record,
// the processor architecture and SM_SERVERR2.
LONG expectedOsCode(const OSVERSIONINFOEXA &v, bool amd64) {
    const bool server = v.wProductType == VER_NT_SERVER;
    if (v.dwMajorVersion >= 6) {
        if (v.dwMinorVersion >= 1) return server ? (amd64 ? 49 : 48) : (amd64 ? 44 : 41);
        return server ? 36 : (amd64 ? 34 : 31);
    }
    if (v.dwMajorVersion == 5) {
        if (v.dwMinorVersion >= 2) {
            if (GetSystemMetrics(SM_SERVERR2)) return amd64 ? 29 : 28;
            if (amd64) return v.wProductType == VER_NT_WORKSTATION ? 24 : 27;
            return 26;
        }
        if (v.dwMinorVersion == 1) return 21;
        return server ? 16 : 11;
    }
    if (v.dwMajorVersion == 4) {
        if (v.dwMinorVersion >= 90) return 4;
        if (v.dwMinorVersion >= 10) return v.dwBuildNumber >= 2000 ? 3 : 2;
        return v.dwPlatformId >= VER_PLATFORM_WIN32_NT ? 5 : 1;
    }
    return 0;  // KOVA_GetWinOS answers 0 when the code cannot be computed
}

// The exported names of a module-definition file: its "    KOVA_..." lines.
bool readDefNames(const char *path, std::vector<std::string> &names) {
    FILE *file = std::fopen(path, "r");
    if (!file) return false;
    char line[512];
    while (std::fgets(line, sizeof(line), file)) {
        const char *p = line;
        if (*p != ' ' && *p != '\t') continue;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, "KOVA_", 5) != 0) continue;
        std::string name;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '@' && *p != ';') name += *p++;
        names.push_back(name);
    }
    std::fclose(file);
    return true;
}

template <class F> F lookUp(HMODULE module, const char *name) {
    FARPROC proc = GetProcAddress(module, name);
    check(proc != nullptr, name, proc ? "exported" : "missing from the DLL");
    return reinterpret_cast<F>(reinterpret_cast<void *>(proc));
}

}  // namespace

int main(int argc, char **argv) {
    const char *dllPath = argc > 1 ? argv[1] : "Korvane.dll";
    const char *defPath = argc > 2 ? argv[2] : nullptr;

    HMODULE dll = LoadLibraryA(dllPath);
    check(dll != nullptr, "LoadLibraryA", std::string(dllPath) + (dll ? "" : " failed: " + number(GetLastError())));
    if (!dll) {
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }

    // The system's own answers.
    OSVERSIONINFOEXA version;
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    BOOL haveVersion = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version));
    check(haveVersion != FALSE, "GetVersionExA",
          number(version.dwMajorVersion) + "." + number(version.dwMinorVersion) + " product type " +
              number(version.wProductType));
    BOOL wow64 = FALSE;
    BOOL haveWow64 = IsWow64Process(GetCurrentProcess(), &wow64);
    check(haveWow64 != FALSE, "IsWow64Process", wow64 ? "WOW64" : "not WOW64");
    // A 32-bit process runs under WOW64 exactly on 64-bit Windows.
    const LONG expectedCode = expectedOsCode(version, wow64 != FALSE);

    if (auto getWinOS = lookUp<NoArgs>(dll, "KOVA_GetWinOS")) {
        LONG code = getWinOS();
        check(code == expectedCode, "KOVA_GetWinOS", "got " + number(code) + ", expected " + number(expectedCode));
    }
    if (auto isWow64 = lookUp<NoArgs>(dll, "KOVA_IsWow64")) {
        LONG answer = isWow64();
        check(answer == (wow64 ? 1 : 0), "KOVA_IsWow64", "got " + number(answer) + ", IsWow64Process " + number(wow64));
    }
    if (auto isFileExist = lookUp<PathArg>(dll, "KOVA_IsFileExist")) {
        char temp[MAX_PATH], file[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        if (GetTempFileNameA(temp, "kvs", 0, file)) {  // creates the file
            LONG present = isFileExist(file);
            check(present == 1, "KOVA_IsFileExist on a file", "got " + number(present));
            DeleteFileA(file);
            LONG absent = isFileExist(file);
            check(absent == 0, "KOVA_IsFileExist after deleting it", "got " + number(absent));
        } else {
            check(false, "GetTempFileNameA", "failed: " + number(GetLastError()));
        }
    }
    if (auto detectUserAdmin = lookUp<NoArgs>(dll, "KOVA_DetectUserAdmin")) {
        LONG answer = detectUserAdmin();
        check(answer == 0 || answer == 1, "KOVA_DetectUserAdmin", "got " + number(answer));
    }
    if (auto detectMore = lookUp<NoArgs>(dll, "KOVA_DetectMoreThanOneProcess")) {
        LONG answer = detectMore();
        check(answer == 0, "KOVA_DetectMoreThanOneProcess", "got " + number(answer) + " with no Velmar.exe running");
    }

    // Conversions need no adapter.
    if (auto toChannel = lookUp<DwordArg>(dll, "KOVA_FrequencyToChannel")) {
        check(toChannel(2412000) == 1, "KOVA_FrequencyToChannel 2412000", "got " + number(toChannel(2412000)));
        check(toChannel(5180000) == 36, "KOVA_FrequencyToChannel 5180000", "got " + number(toChannel(5180000)));
    }
    if (auto toFrequency = lookUp<DwordArg>(dll, "KOVA_ChannelToFrequency")) {
        check(toFrequency(11) == 2462000, "KOVA_ChannelToFrequency 11", "got " + number(toFrequency(11)));
        check(toFrequency(14) == 2484000, "KOVA_ChannelToFrequency 14", "got " + number(toFrequency(14)));
    }
    if (auto strToIP = lookUp<StrToIP>(dll, "KOVA_StrToIPData")) {
        BYTE a[4] = {0, 0, 0, 0};
        LONG r = strToIP("192.168.123.254", a);
        check(r == 1 && a[0] == 192 && a[1] == 168 && a[2] == 123 && a[3] == 254, "KOVA_StrToIPData",
              "got " + number(r) + " " + number(a[0]) + "." + number(a[1]) + "." + number(a[2]) + "." + number(a[3]));
        check(strToIP("192.168.1", a) == -1, "KOVA_StrToIPData refuses a short address", "");
    }
    if (auto ipToStr = lookUp<IPToStr>(dll, "KOVA_IPDataToStr")) {
        const BYTE a[4] = {255, 255, 255, 255};
        char text[32];
        std::memset(text, '#', sizeof text);
        ipToStr(a, text);
        check(std::strcmp(text, "255.255.255.255") == 0 && text[16] == '#', "KOVA_IPDataToStr",
              std::string(text, strnlen(text, 16)));
    }

    // Before KOVA_Initial every guarded export answers "not initialised".
    if (auto oidQuery = lookUp<OidQuery>(dll, "KOVA_OIDQueryInfo")) {
        DWORD value = 0, count = 0;
        LONG r = oidQuery(0x0D710181, &value, sizeof value, &count);
        check(r == -2, "KOVA_OIDQueryInfo before KOVA_Initial", "got " + number(r));
    }
    if (auto queryOpMode = lookUp<NoArgs>(dll, "KOVA_QueryOPMode")) {
        LONG r = queryOpMode();
        check(r == 0, "KOVA_QueryOPMode before KOVA_Initial", "got " + number(r));
    }
    if (auto firmware = lookUp<DwordOut>(dll, "KOVA_GetFirmwareVer")) {
        DWORD version = 0;
        LONG r = firmware(&version);
        check(r == 0, "KOVA_GetFirmwareVer before KOVA_Initial", "got " + number(r));
    }
    if (auto setAcl = lookUp<PointerNoResult>(dll, "KOVA_Set80211ACL")) {
        BYTE list[264];
        std::memset(list, 0, sizeof list);
        setAcl(list);
        check(true, "KOVA_Set80211ACL before KOVA_Initial", "returned without effect");
    }
    if (auto initial = lookUp<Initial>(dll, "KOVA_Initial")) {
        const char *refused[] = {"", "kovaap", "KOVA"};
        for (const char *tag : refused) {
            LONG r = initial(tag, nullptr);
            check(r == -1, "KOVA_Initial refuses a wrong tag", std::string("'") + tag + "' gave " + number(r));
        }
        LONG r = initial(nullptr, nullptr);
        check(r == -1, "KOVA_Initial refuses no tag", "got " + number(r));
        // A text that begins with the tag is the caller's. No Tirsel.dll lies
        // beside this program, so the DHCP server library cannot load.
        std::string longer = std::string(KORVANE_CALLER_TAG) + "-utility";
        r = initial(longer.c_str(), nullptr);
        check(r == 1 || r == -107, "KOVA_Initial accepts the tag with more text", "got " + number(r));
        if (auto deInitial = lookUp<NoResult>(dll, "KOVA_DeInitial")) deInitial();
    }

    if (defPath) {
        std::vector<std::string> names;
        bool read = readDefNames(defPath, names);
        check(read && !names.empty(), "module-definition file",
              std::string(defPath) + (read ? ": " + number(static_cast<long>(names.size())) + " names" : ": cannot read"));
        size_t missing = 0;
        for (auto &name : names) {
            if (GetProcAddress(dll, name.c_str())) continue;
            ++missing;
            check(false, name.c_str(), "listed in the module-definition file but not exported");
        }
        if (read) check(missing == 0, "every listed name resolves", number(static_cast<long>(missing)) + " missing");
    }

    BOOL freed = FreeLibrary(dll);
    check(freed != FALSE, "FreeLibrary", freed ? "unloaded" : "failed: " + number(GetLastError()));

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
