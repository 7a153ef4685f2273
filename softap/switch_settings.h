// The access point's default settings and the switch of the adapter's
// registry between its station settings and its access-point settings.
//
// Three places hold settings, all under HKEY_LOCAL_MACHINE:
//   driver key              the live settings the driver reads when it starts;
//   driver key\ApDefault    the access point's copy, prepared once from
//                           APDefault.ini (or from the built-in values) and
//                           later changed only by storing a configuration;
//   driver key\Default      the station copy; this library only reads it.
// APDefault.ini lies beside the calling program: one section per setting,
// named like its registry value, with the keys "RegName", "RegType" and
// "RegValue" (a "|" separates the strings of a multi-string).
//
// A caller moves the adapter to access point and back:
//
//     InitAPSettings(instance, device)   ApDefault prepared (first time only),
//                                        channel and 40 MHz repaired, copied
//                                        into the driver key, "OpMode" = "1",
//                                        NDI\params\Radio parked under
//                                        HKLM\Software\Quenta\Radio
//     SoftAP::RestoreStationSetting()    Default copied into the driver key,
//                                        the radio definition put back
//
// SoftAP::GetAPDefault (ap_defaults.cpp) fills a configuration record from
// the file with the file fallbacks, plus the four hardware values of the
// driver key; CheckAPSettings creates or completes ApDefault from the
// built-in values.
#pragma once
#include <windows.h>

#include <string>

// Results besides the registry helpers' codes (platform/registry_utils.h).
enum ApDefaultResult : LONG {
    APDEF_OK = 1,
    APDEF_NOT_READY = -2,        // no access-point object
    APDEF_PATH_TOO_LONG = -103,  // the path of APDefault.ini does not fit in 256 bytes
    APDEF_TEXT_TOO_LONG = -105,  // a text of the file does not fit its field or list
    APDEF_BAD_WEP_KEY = -106,    // a character WEP key that is empty or over 31 characters
};

namespace ap_defaults {

inline constexpr char kIniFileName[] = "APDefault.ini";
inline constexpr char kIniValueKey[] = "RegValue";
inline constexpr DWORD kIniPathSize = 256;

// "<program directory>APDefault.ini" into out (kIniPathSize bytes). false
// when the program's directory cannot be told or the path does not fit: a
// bare name would be looked up in the Windows directory.
bool IniPath(LPSTR out);
// "RegValue" of a section, or fallback when the section or key is missing,
// through a buffer of bufferSize bytes (so at most bufferSize - 1
// characters).
std::string IniValue(LPCSTR iniPath, LPCSTR section, LPCSTR fallback, DWORD bufferSize = 256);
// "-%02X" of the address's last byte.
std::string MacSuffix(const BYTE (&mac)[6]);
// OID_802_3_CURRENT_ADDRESS on a device; mac is zeroed first and stays
// zero on failure.
bool QueryCurrentMac(LPCSTR devicePath, BYTE (&mac)[6]);
// The driver key of an instance under HKEY_LOCAL_MACHINE, no trailing
// backslash.
std::string DriverKeyOf(LPCSTR driverInstance);

}  // namespace ap_defaults

// Creates ApDefault with the built-in values when it is missing (and copies
// it into the driver key), or adds the three hardware values an existing
// one lacks (and copies it). Failures show only in the log.
void CheckAPSettings(LPCSTR driverInstance, LPCSTR devicePath);
// Moves the adapter's registry to its access-point settings; 1, or the code
// of the step that failed (see the results above and the registry
// helpers'). A missing "CountryWirelessMode" gives -5 without stopping.
LONG InitAPSettings(LPCSTR driverInstance, LPCSTR devicePath);
// Called before the caller's configuration is stored in ApDefault: a
// preparation that stopped partway is over, so the next InitAPSettings
// never replaces the caller's values by the file's. false (logged) when the
// mark could not be removed or looked at; then nothing may be stored.
bool EndPendingPreparation(LPCSTR apDefaultPath);
