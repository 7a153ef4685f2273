// Resolving the Windows paths that the stand-in's file functions are given.
#pragma once
#include <filesystem>
#include <string>

#include <windows.h>

namespace win32 {
// The host file of a Windows path on the current machine. A bare file name
// lies in the Windows directory (as the profile functions look it up) when
// bareInWindowsDirectory is set. False for paths outside the machine.
bool hostPath(const std::string &windowsPath, std::filesystem::path &out, bool bareInWindowsDirectory);
// CreateFileA on a path of the machine's drives (files.cpp); device paths
// stay with devices.cpp.
HANDLE createDiskFile(const std::string &windowsPath, DWORD access, DWORD disposition);
}  // namespace win32
