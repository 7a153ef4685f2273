// shell32 known folders of the machine.
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "paths.h"
#include "stand_in.h"

using namespace win32;

namespace {
// The folder as Windows sets it up: "All Users" profile on Windows 2000/XP,
// C:\ProgramData from Vista on.
std::string commonAppData() {
    return machine().os.major >= 6 ? "C:\\ProgramData" : "C:\\Documents and Settings\\All Users\\Application Data";
}
}  // namespace

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD flags, LPSTR path) {
    if (!path) return E_INVALIDARG;
    if (flags != SHGFP_TYPE_CURRENT && flags != SHGFP_TYPE_DEFAULT) return E_INVALIDARG;
    if ((csidl & ~CSIDL_FLAG_CREATE) != CSIDL_COMMON_APPDATA) notImplemented("SHGetFolderPathA of this folder");
    std::string folder = commonAppData();
    // Every installation has this folder; the machine's files get it when a
    // program first asks for it.
    auto lock = lockMachine();
    std::filesystem::path p;
    if (!hostPath(folder, p, false)) return E_FAIL;
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}
