// The few differences between the Windows build and the host build that
// library code cannot avoid. Nothing else in the library tests the build.
#pragma once
#include <windows.h>

// A UTF-16 string literal: KV_W("text").
#ifdef _WIN32
#define KV_W(text) L##text
#else
#define KV_W(text) u##text
#endif
