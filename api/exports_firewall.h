// The exported firewall operation (api/exports_firewall.cpp).
#pragma once
#include <windows.h>

#include "api/exports.h"

// No guard: works with or without KOVA_Initial. Adds the program (full
// path, ANSI) under the display name (UTF-16) to the firewall's authorised
// applications; always 1, the outcome is in the debug log.
KOVA_EXPORT LONG KOVA_SetFirewall(LPCSTR path, LPCWSTR name);
