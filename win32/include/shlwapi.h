// Host stand-in: the shell's registry tree functions.
#pragma once
#include "windows.h"

DWORD WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR pszSubKey);
DWORD WINAPI SHCopyKeyA(HKEY hkeySrc, LPCSTR pszSrcSubKey, HKEY hkeyDest, DWORD fReserved);
