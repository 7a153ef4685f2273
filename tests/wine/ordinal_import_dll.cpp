// A DLL that imports a function by ordinal only (shlwapi's IsOS, ordinal
// 437, which shlwapi.dll exported without a name before Vista):
// tools/check-dll.sh must refuse it, since no table row can vouch for an
// import it cannot name.
#include <windows.h>

extern "C" __declspec(dllimport) BOOL WINAPI IsOS(DWORD feature);

extern "C" __declspec(dllexport) LONG __cdecl OrdinalImport_IsNt() { return IsOS(0) ? 1 : 0; }
