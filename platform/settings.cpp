#include "settings.h"

#include <cstring>

namespace {
const char kSection[] = "Settings";

// "<program directory>\Korvane.<extension>", built afresh for every read.
// False when the program's directory cannot be told: a bare file name would
// be looked up in the Windows directory instead.
bool settingsPath(LPCSTR extension, char (&path)[MAX_PATH + 32]) {
    char dir[MAX_PATH];
    GetHostProgramDirectory(dir);
    if (!dir[0]) return false;
    wsprintfA(path, "%sKorvane.%.16s", dir, extension ? extension : "");
    return true;
}
}  // namespace

void GetHostProgramDirectory(LPSTR out) {
    char module[256] = {};
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof(module));
    out[0] = '\0';
    if (n == 0 || n >= sizeof(module)) return;
    char *slash = std::strrchr(module, '\\');
    if (!slash) return;
    slash[1] = '\0';
    lstrcpynA(out, module, MAX_PATH);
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
