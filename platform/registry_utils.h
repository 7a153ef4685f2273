// Registry and ini helpers: each opens a key through the registry client,
// does one thing and closes the key again, with fixed result codes (1 for
// success, small negative numbers naming the step that failed). The access
// each one asks for, and on 64-bit Windows the registry view:
//
//   QuGetRegValue            KEY_READ        32-bit view
//   SetRegValue              KEY_ALL_ACCESS  default view
//   DeleteRegKey/-Value      KEY_ALL_ACCESS  64-bit view
//   CopyRegKey               source KEY_QUERY_VALUE, destination KEY_ALL_ACCESS
//   EnumRegSubKey            KEY_READ
//
// Keys under HKEY_LOCAL_MACHINE\SYSTEM are shared by both views, so the view
// only matters for HKEY_LOCAL_MACHINE\SOFTWARE.
#pragma once
#include <windows.h>

#include <string>

class CRegistryClient;

// Result codes of the helpers.
enum RegUtilResult : LONG {
    REGUTIL_OK = 1,
    REGUTIL_NO_CLIENT = -1,      // no registry client exists
    REGUTIL_OPEN_FAILED = -4,    // the key cannot be created or opened
    REGUTIL_READ_FAILED = -5,    // the value cannot be read / the subkey deleted / no such index
    REGUTIL_WRITE_FAILED = -6,   // the value cannot be set
    REGUTIL_NO_FILE = -8,        // the ini file to import does not exist
};

// Writes one value, creating the key when needed. Password value names are
// stored scrambled when the settings ask for it.
LONG SetRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, const BYTE *data, DWORD type, DWORD dataLength);
// Reads one value; password values come back in plain text. dataLength is
// the buffer size in and the value's size out. On -4 and -5 the Win32 error
// of the failed open or query is the thread's last error.
LONG QuGetRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPDWORD type, LPBYTE data, LPDWORD dataLength);
// Reads a text value into out (outSize bytes, zero-filled first); the text
// is always terminated, a stored text without terminator that fills the
// whole buffer loses its last character. Same codes as QuGetRegValue.
LONG QuGetRegText(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPSTR out, DWORD outSize);
// Deletes HKEY_LOCAL_MACHINE\parentPath\subKeyName with everything below it.
LONG DeleteRegKey(LPCSTR parentPath, LPCSTR subKeyName);
// The same in the default view, the one SetRegValue and CopyRegKey write:
// for a key that the library copied there itself, so that the delete finds
// it where the copy was made also on 64-bit Windows.
LONG DeleteCopiedRegKey(LPCSTR parentPath, LPCSTR subKeyName);
LONG DeleteRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName);
// Copies the values and subkeys of HKLM\sourceParentPath\sourceSubKeyName
// into HKLM\destinationPath. 0 when the copy was made, else a Win32 error.
LONG CopyRegKey(LPCSTR sourceParentPath, LPCSTR destinationPath, LPCSTR sourceSubKeyName);
// Copies every value of an open key into another, unchanged (no scrambling);
// destinationPath names the destination under HKEY_LOCAL_MACHINE for a
// forwarded write. 1 when all were copied, 0 at the first failure.
LONG QuCopyRegValues(HKEY source, HKEY destination, LPCSTR destinationPath);
// The name of subkey number index; out holds 256 bytes.
LONG EnumRegSubKey(HKEY root, LPCSTR keyPath, DWORD index, LPSTR out);
constexpr DWORD kRegSubKeyNameSize = 256;

// A text of an ini file, at most 255 characters.
std::string ReadIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPCSTR file);
// Writes the values described by an ini file (one section per value: keys
// RegName, RegType, RegValue) under HKEY_LOCAL_MACHINE\keyPath, in file
// order. 1, -8 when the file does not exist, else the code of the first
// SetRegValue that failed (the values written before it stay).
LONG ImportIniToRegistry(LPCSTR keyPath, LPCSTR iniPath);

// Points the registry editor at a key: the next time it opens, it shows the
// selected adapter's driver key.
class CRegeditLastKey {
public:
    explicit CRegeditLastKey(CRegistryClient *client) : m_pClient(client) {}
    ~CRegeditLastKey() = default;
    // The editor's label for its root (the text before the first backslash
    // of its LastKey); out holds 256 bytes. 1 when there is one, else 0.
    LONG GetRootName(LPSTR out);
    // keyPath is under HKEY_LOCAL_MACHINE.
    void SetLastKey(LPCSTR keyPath);

private:
    CRegistryClient *m_pClient;
};
