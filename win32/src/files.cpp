// kernel32 file searches, files and directories over the machine's files.
#include <algorithm>
#include <cstring>
#include <fstream>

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
// The host path of a file named by its full Windows path, when the folder
// that is to hold it exists (else the caller fails with ERROR_PATH_NOT_FOUND).
bool inExistingFolder(const std::string &windowsPath, std::filesystem::path &out) {
    std::error_code ec;
    return hostPath(windowsPath, out, false) && std::filesystem::is_directory(out.parent_path(), ec);
}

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

// Files opened with CreateFileA. Each read and write goes to the host file at
// once, so other openers and the profile functions see it straight away.
namespace {
struct DiskFileObject : sim::KernelObject {
    std::filesystem::path path;
    DWORD access = 0;
    uint64_t position = 0;
};

std::shared_ptr<DiskFileObject> diskFile(HANDLE handle) { return machine().handles.get<DiskFileObject>(handle); }

uint64_t hostFileSize(const std::filesystem::path &p) {
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    return ec ? 0 : size;
}
}  // namespace

HANDLE win32::createDiskFile(const std::string &name, DWORD access, DWORD disposition) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    auto lock = lockMachine();
    std::filesystem::path p;
    std::error_code ec;
    if (!inExistingFolder(name, p)) return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (std::filesystem::is_directory(p, ec)) return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    bool exists = std::filesystem::exists(p, ec);
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
        return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (exists && disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (!exists || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
        std::ofstream create(p, std::ios::binary | std::ios::trunc);
        if (!create) return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        if (exists) machine().files.noteRewrite(p);
    }
    auto object = std::make_shared<DiskFileObject>();
    object->path = p;
    object->access = access;
    HANDLE handle = machine().handles.add(object);
    // Opening over an existing file succeeds with this note in the last error.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
    if (overlapped) notImplemented("ReadFile with an OVERLAPPED structure");
    auto file = diskFile(handle);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(file->access & GENERIC_READ)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!done) return fail(ERROR_NOACCESS, FALSE);
    auto lock = lockMachine();
    std::ifstream in(file->path, std::ios::binary);
    uint64_t size = hostFileSize(file->path);
    DWORD n = file->position >= size ? 0 : static_cast<DWORD>(std::min<uint64_t>(count, size - file->position));
    if (n) {
        in.seekg(static_cast<std::streamoff>(file->position));
        in.read(static_cast<char *>(buffer), n);
    }
    file->position += n;
    *done = n;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
    if (overlapped) notImplemented("WriteFile with an OVERLAPPED structure");
    auto file = diskFile(handle);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(file->access & GENERIC_WRITE)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!done) return fail(ERROR_NOACCESS, FALSE);
    auto lock = lockMachine();
    // A write the machine is told to refuse writes nothing, as a full disk.
    if (machine().files.failThisWrite()) return fail(ERROR_DISK_FULL, FALSE);
    // Writing past the end fills the gap with zeros, as NTFS shows it.
    if (hostFileSize(file->path) < file->position) {
        std::error_code ec;
        std::filesystem::resize_file(file->path, file->position, ec);
    }
    std::fstream out(file->path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(file->position));
    out.write(static_cast<const char *>(buffer), count);
    out.close();
    if (!out) return fail(ERROR_ACCESS_DENIED, FALSE);
    file->position += count;
    *done = count;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD high) {
    auto file = diskFile(handle);
    if (!file) return fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    uint64_t size = hostFileSize(file->path);
    if (high) *high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG high, DWORD method) {
    auto file = diskFile(handle);
    if (!file) return fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    int64_t move = high ? (static_cast<int64_t>(*high) << 32) | static_cast<uint32_t>(distance) : distance;
    int64_t base = method == FILE_BEGIN     ? 0
                   : method == FILE_CURRENT ? static_cast<int64_t>(file->position)
                   : method == FILE_END     ? static_cast<int64_t>(hostFileSize(file->path))
                                            : -1;
    if (base < 0) return fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (base + move < 0) return fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
    file->position = static_cast<uint64_t>(base + move);
    if (high) *high = static_cast<LONG>(file->position >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(file->position);
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
    auto file = diskFile(handle);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!(file->access & GENERIC_WRITE)) return fail(ERROR_ACCESS_DENIED, FALSE);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
    if (!name) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    auto lock = lockMachine();
    std::filesystem::path p;
    std::error_code ec;
    if (!inExistingFolder(name, p)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (!std::filesystem::exists(p, ec)) return fail(ERROR_FILE_NOT_FOUND, FALSE);
    if (std::filesystem::is_directory(p, ec)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!std::filesystem::remove(p, ec)) return fail(ERROR_ACCESS_DENIED, FALSE);
    return TRUE;
}

// A file or folder renamed on the machine's one volume. An existing target
// is replaced only with MOVEFILE_REPLACE_EXISTING, and never when it is a
// folder; the replacement is whole, as NTFS renames are.
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) notImplemented("MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT");
    if (!existing || !target) return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto lock = lockMachine();
    std::filesystem::path from, to;
    std::error_code ec;
    if (!inExistingFolder(existing, from)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (!std::filesystem::exists(from, ec)) return fail(ERROR_FILE_NOT_FOUND, FALSE);
    if (!inExistingFolder(target, to)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    const bool renamingItself = std::filesystem::equivalent(from, to, ec);
    if (std::filesystem::exists(to, ec) && !renamingItself) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS, FALSE);
        if (std::filesystem::is_directory(to, ec) || std::filesystem::is_directory(from, ec))
            return fail(ERROR_ACCESS_DENIED, FALSE);
    }
    if (machine().files.failThisWrite()) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (renamingItself) to = from.parent_path() / std::filesystem::path(target).filename();
    std::filesystem::rename(from, to, ec);
    if (ec) return fail(ERROR_ACCESS_DENIED, FALSE);
    machine().files.noteRewrite(to);
    return TRUE;
}

// The security descriptor is the caller's business: the machine's files carry
// no access control.
BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
    if (!name) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    auto lock = lockMachine();
    std::filesystem::path p;
    std::error_code ec;
    if (!hostPath(name, p, false)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (std::filesystem::exists(p, ec)) return fail(ERROR_ALREADY_EXISTS, FALSE);
    if (!std::filesystem::is_directory(p.parent_path(), ec)) return fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (!std::filesystem::create_directory(p, ec)) return fail(ERROR_ACCESS_DENIED, FALSE);
    return TRUE;
}
