// Window messages over the machine's window table (sim/window_messages.h).
// Posting is callable from any thread and takes only the table's own lock,
// so a callback on a service thread never waits for the machine.
#include <windows.h>

#include "stand_in.h"

using win32::machine;

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!machine().windows.post(hWnd, Msg, wParam, lParam)) return win32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return hWnd && machine().windows.exists(hWnd) ? TRUE : FALSE; }
