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
