// A DLL that imports a function of Windows Vista (GetTickCount64) directly:
// tools/check-dll.sh must refuse it, as it would refuse Korvane.dll with
// such an import.
#include <windows.h>

extern "C" __declspec(dllexport) ULONGLONG __cdecl LateImport_Ticks() { return GetTickCount64(); }
