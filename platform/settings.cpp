#include "settings.h"

#include <cstring>

namespace {
const char kSection[] = "Settings";
// Korvane.ini is looked for only beside a program whose path fits this
// buffer with its terminator.
constexpr size_t kSettingsProgramPathSize = 256;
// The longest path Windows hands out (the \\?\ form).
constexpr DWORD kLongestModulePath = 32768;

// programPath up to its last backslash, then fileName, into out.
bool JoinBesideProgram(const std::string &programPath, LPCSTR fileName, LPSTR out, DWORD size) {
    if (size) out[0] = '\0';
    size_t slash = programPath.find_last_of('\\');
    if (slash == std::string::npos || !fileName) return false;
    const size_t name = std::strlen(fileName);
    if (slash + 1 + name + 1 > size) return false;
    std::memcpy(out, programPath.data(), slash + 1);
    std::memcpy(out + slash + 1, fileName, name + 1);
    return true;
}

// "<program directory>\Korvane.<extension>", built afresh for every read.
bool settingsPath(LPCSTR extension, char (&path)[MAX_PATH + 32]) {
    std::string program = GetHostProgramPath();
    if (program.size() >= kSettingsProgramPathSize) return false;
    char name[32];
    wsprintfA(name, "Korvane.%.16s", extension ? extension : "");
    return JoinBesideProgram(program, name, path, sizeof(path));
}
}  // namespace

std::string GetHostProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), size);
        if (n == 0) return {};
        // A path that was cut comes back as the buffer's size, with or
        // without a terminator depending on the Windows version.
        if (n < size) {
            path.resize(n);
            return path;
        }
        if (size >= kLongestModulePath) return {};
        path.resize(size * 2);
    }
}

bool BuildHostProgramFilePath(LPCSTR fileName, LPSTR out, DWORD size) {
    return JoinBesideProgram(GetHostProgramPath(), fileName, out, size);
}

int ReadSettingsIniInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR extension) {
    char path[MAX_PATH + 32];
    if (!settingsPath(extension, path)) return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

void ReadSettingsIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, LPCSTR extension) {
    char path[MAX_PATH + 32];
    char buffer[256] = {};
    if (settingsPath(extension, path)) GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof(buffer), path);
    else lstrcpynA(buffer, defaultText ? defaultText : "", sizeof(buffer));
    lstrcpynA(out, buffer, sizeof(buffer));
}

CIniSettings::CIniSettings() { Load(); }

CIniSettings::~CIniSettings() = default;

void CIniSettings::Load() {
    ReadAllowStandardUserSetAdvance();
    ReadAllowStandardUserSetProfile();
    ReadDebugMode();
    ReadSupplicant();
    ReadEncryptedPassword();
}

int CIniSettings::ReadAllowStandardUserSetAdvance() {
    int value = ReadSettingsIniInt(kSection, "AllowStandardUserSetAdvance", 1, "ini");
    m_nAllowStandardUserSetAdvance = value == 1 ? 1 : 0;
    return value;
}

int CIniSettings::ReadAllowStandardUserSetProfile() {
    int value = ReadSettingsIniInt(kSection, "AllowStandardUserSetProfile", 0, "ini");
    m_nAllowStandardUserSetProfile = value == 1 ? 1 : 0;
    return value;
}

int CIniSettings::ReadDebugMode() {
    m_nDebugMode = ReadSettingsIniInt(kSection, "DebugMode", 0, "ini");
    return m_nDebugMode;
}

int CIniSettings::ReadSupplicant() {
    m_nSupplicant = ReadSettingsIniInt(kSection, "Supplicant", 0, "ini");
    return m_nSupplicant;
}

int CIniSettings::ReadEncryptedPassword() {
    m_nEncryptedPassword = ReadSettingsIniInt(kSection, "EncryptedPassword", 1, "ini");
    return m_nEncryptedPassword;
}
