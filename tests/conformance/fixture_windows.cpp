// Conformance fixture on Windows: a fresh folder below the temporary
// directory, removed with whatever the cases left in it.
#include "fixture.h"

#include <windows.h>

#include <cstdio>

namespace fixture {

namespace {
std::string g_dir;

void removeTree(const std::string &folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string full = folder + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(full + "\\");
            else DeleteFileA(full.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}
}  // namespace

void setUp() {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(temp), temp);
    if (n == 0 || n >= sizeof(temp)) {
        std::printf("GetTempPathA failed (%lu)\n", GetLastError());
        return;
    }
    std::string base = temp;
    if (base.back() != '\\') base += '\\';
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof(name), "kvconf-%lu-%u\\", GetCurrentProcessId(), attempt);
        if (CreateDirectoryA((base + name).c_str(), nullptr)) {
            g_dir = base + name;
            return;
        }
    }
    std::printf("cannot create a test folder below %s\n", base.c_str());
}

void tearDown() {
    if (!g_dir.empty()) removeTree(g_dir);
}

const std::string &dir() { return g_dir; }
std::string path(const std::string &name) { return g_dir + name; }

std::string windowsDirectory() {
    char buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryA(buffer, sizeof(buffer));
    return n && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

bool writeFile(const std::string &windowsPath, const std::string &bytes) {
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool removeFile(const std::string &windowsPath) { return DeleteFileA(windowsPath.c_str()) != FALSE; }

bool fileExists(const std::string &windowsPath) {
    return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string readFile(const std::string &windowsPath) {
    std::string out;
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got) out.append(buffer, got);
    CloseHandle(file);
    return out;
}

bool underWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace fixture
