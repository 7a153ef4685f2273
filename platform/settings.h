// The library's settings: section "Settings" of Korvane.ini beside the
// calling program's executable, read once when the library is loaded.
#pragma once
#include <windows.h>

#include <string>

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
// The full path of the calling program's executable, read with a buffer
// that grows until the path fits; empty when it cannot be read.
std::string GetHostProgramPath();
// The file of that name beside the calling program, "<program
// directory>\<fileName>", into out of size bytes (MAX_PATH for the ANSI file
// and module functions). False, with out empty, when the program's
// directory is unknown or the whole path and its terminator do not fit: a
// bare or cut name would be looked up somewhere else.
bool BuildHostProgramFilePath(LPCSTR fileName, LPSTR out, DWORD size);
