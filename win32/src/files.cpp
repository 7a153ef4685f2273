// kernel32 file searches over the machine's files.
#include <cstring>

#include "paths.h"
#include "stand_in.h"

using namespace win32;

bool win32::hostPath(const std::string &windowsPath, std::filesystem::path &out, bool bareInWindowsDirectory) {
    auto &files = machine().files;
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') return files.map(windowsPath, out);
    if (windowsPath.find_first_of("\\/") == std::string::npos && bareInWindowsDirectory)
        return files.map(files.windowsDirectory + "\\" + windowsPath, out);
    return false;
}

namespace {
struct FindObject : sim::KernelObject {
    std::vector<std::filesystem::path> matches;
    size_t next = 0;
};

// Windows wildcards: '*' any run, '?' any one character, everything else
// (brackets included) literal, regardless of case.
bool wildcardMatch(const char *p, const char *n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (*p == '*') ++p;
            if (!*p) return true;
            for (; *n; ++n)
                if (wildcardMatch(p, n)) return true;
            return false;
        }
        if (!*n) return false;
        if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    return !*n;
}

bool matchesPattern(const std::string &pattern, const std::string &name) {
    if (wildcardMatch(pattern.c_str(), name.c_str())) return true;
    // A final ".*" also matches a name without an extension ("*.*" is "*").
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return wildcardMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

void fillFindData(const std::filesystem::path &p, LPWIN32_FIND_DATAA data) {
    std::memset(data, 0, sizeof(*data));
    std::error_code ec;
    bool dir = std::filesystem::is_directory(p, ec);
    data->dwFileAttributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!dir) {
        auto size = std::filesystem::file_size(p, ec);
        data->nFileSizeLow = static_cast<DWORD>(size);
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
    }
    std::strncpy(data->cFileName, p.filename().string().c_str(), MAX_PATH - 1);
}
}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA data) {
    if (!name || !data) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::string path = name;
    auto slash = path.find_last_of("\\/");
    std::string dirPart = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::filesystem::path dir;
    if (dirPart.size() == 2 && dirPart[1] == ':') dirPart += "\\";
    if (!hostPath(dirPart, dir, false)) return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    auto object = std::make_shared<FindObject>();
    for (auto &entry : std::filesystem::directory_iterator(dir, ec))
        if (matchesPattern(pattern, entry.path().filename().string())) object->matches.push_back(entry.path());
    if (object->matches.empty()) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    fillFindData(object->matches[0], data);
    object->next = 1;
    return machine().handles.add(object);
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    auto object = machine().handles.get<FindObject>(handle);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (object->next >= object->matches.size()) return fail(ERROR_NO_MORE_FILES, FALSE);
    fillFindData(object->matches[object->next++], data);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
    auto &m = machine();
    if (!m.handles.get<FindObject>(handle)) return fail(ERROR_INVALID_HANDLE, FALSE);
    m.handles.close(handle);
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    std::filesystem::path p;
    std::error_code ec;
    if (!name || !hostPath(name, p, false) || !std::filesystem::exists(p, ec))
        return fail(ERROR_FILE_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
    return std::filesystem::is_directory(p, ec) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}
