// The exported functions: extern "C", the default C calling convention,
// exported by their plain names through Korvane.def.
#pragma once
#include <windows.h>

#define KOVA_EXPORT extern "C"

KOVA_EXPORT LONG KOVA_GetWinOS();
KOVA_EXPORT LONG KOVA_IsWow64();
KOVA_EXPORT LONG KOVA_DetectUserAdmin();
KOVA_EXPORT LONG KOVA_DetectMoreThanOneProcess();
KOVA_EXPORT LONG KOVA_IsFileExist(LPCSTR path);
KOVA_EXPORT LONG KOVA_StopXpZeroConfig();

// Not exported: nothing calls it.
LONG KOVA_GetWinEdition();
