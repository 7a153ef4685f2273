// Questions about the running system: the operating-system code, edition,
// WOW64, processor architecture, administrator rights, a second instance of
// the utility, file existence and the Wireless Zero Configuration service.
#pragma once
#include <windows.h>

// Operating-system codes (GetWinOS).
enum WinOSCode : LONG {
    WINOS_95 = 1, WINOS_98 = 2, WINOS_98SE = 3, WINOS_ME = 4, WINOS_NT4 = 5,
    WINOS_2000_PRO = 11, WINOS_2000_SERVER = 16,
    WINOS_XP = 21, WINOS_XP_X64 = 24, WINOS_2003 = 26, WINOS_2003_X64 = 27, WINOS_2003_R2 = 28, WINOS_2003_R2_X64 = 29,
    WINOS_VISTA = 31, WINOS_VISTA_X64 = 34, WINOS_2008 = 36,
    WINOS_7 = 41, WINOS_7_X64 = 44, WINOS_2008_R2 = 48, WINOS_2008_R2_X64 = 49,
};
// Code 10 or less: Windows 9x/Me/NT 4; 11 to 30: 2000, XP and Server 2003;
// above 30: Vista and later.
inline bool IsWin9xCode(LONG os) { return os <= 10; }
inline bool IsVistaOrLaterCode(LONG os) { return os > 30; }

LONG GetWinOS(LONG *pOSCode);
LONG GetWinEdition(LONG *pEdition);
LONG IsWow64();
LONG IsPlatformAmd64();
LONG DetectUserAdmin();
LONG DetectMoreThanOneProcess();
LONG IsFileExist(LPCSTR path);
LONG IsZeroConfig();
LONG StopXpZeroConfig();

typedef BOOL(WINAPI *PFN_IsWow64Process)(HANDLE, PBOOL);
typedef BOOL(WINAPI *PFN_GetProductInfo)(DWORD, DWORD, DWORD, DWORD, PDWORD);
// Filled once by a static initialiser while the library loads; null when
// kernel32 lacks the function.
extern PFN_IsWow64Process g_pfnIsWow64Process;
PFN_IsWow64Process InitIsWow64ProcessPointer();
