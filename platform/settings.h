// The library's settings: section "Settings" of Korvane.ini beside the
// calling program's executable, read once when the library is loaded.
#pragma once
#include <windows.h>

class CIniSettings {
public:
    CIniSettings();
    ~CIniSettings();

    void Load();
    int ReadAllowStandardUserSetAdvance();
    int ReadAllowStandardUserSetProfile();
    int ReadDebugMode();
    int ReadSupplicant();
    int ReadEncryptedPassword();

    int GetAllowStandardUserSetAdvance() const { return m_nAllowStandardUserSetAdvance; }
    int GetAllowStandardUserSetProfile() const { return m_nAllowStandardUserSetProfile; }
    int GetDebugMode() const { return m_nDebugMode; }
    int GetSupplicant() const { return m_nSupplicant; }
    int GetEncryptedPassword() const { return m_nEncryptedPassword; }

private:
    LONG m_nAllowStandardUserSetAdvance = 1;
    LONG m_nAllowStandardUserSetProfile = 0;
    LONG m_nDebugMode = 0;
    LONG m_nSupplicant = 0;
    LONG m_nEncryptedPassword = 1;
};

// An integer of "Korvane." + extension beside the calling program.
int ReadSettingsIniInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR extension);
// A text of the same file, through a 256-byte buffer; out must hold 256
// bytes.
void ReadSettingsIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, LPCSTR extension);
// The directory of the calling program's executable, with its trailing
// backslash (empty when the path cannot be read); out holds MAX_PATH bytes.
void GetHostProgramDirectory(LPSTR out);
