// The debug log: formatted lines to the system debugger output, written only
// when the settings' DebugMode allows. Lines carry their own line end.
#pragma once
#include <windows.h>

// Written whenever DebugMode is non-zero; at most 1023 characters.
void DebugPrint(LPCSTR format, ...);
// Written when DebugMode is at least the level (1 error, 2 warning,
// 3 trace); at most 511 characters.
void DebugPrintLevel(int level, LPCSTR format, ...);

enum DebugLevel { DEBUG_LEVEL_ERROR = 1, DEBUG_LEVEL_WARNING = 2, DEBUG_LEVEL_TRACE = 3 };
