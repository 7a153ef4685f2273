// Host stand-in: user32 calls.
#pragma once
#include "windef.h"

#define SM_SERVERR2 89
int WINAPI GetSystemMetrics(int nIndex);
int WINAPI wvsprintfA(LPSTR lpOutput, LPCSTR lpFmt, va_list arglist);
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
#define WM_USER 0x0400
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsWindow(HWND hWnd);
#define SW_MINIMIZE 6
