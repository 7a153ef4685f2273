// Host stand-in: the kernel32 wait calls (<synchapi.h>, through <windows.h>).
#pragma once
#include "windef.h"
#include "winnt.h"
#include "winerror.h"

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
