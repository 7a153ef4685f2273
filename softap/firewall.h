// Letting a program through the Windows Firewall (the COM interfaces of
// Windows XP SP2 and later): the program's entry in the authorised
// applications of the current profile. Nothing here uses the access-point
// object, so it works before KOVA_Initial and after KOVA_DeInitial.
//
// COM is initialised on the calling thread for the duration of one change
// only; no interface pointer is kept.
#pragma once
#include <windows.h>

struct INetFwProfile;  // <netfw.h>

// The longest path or name the firewall entry takes, in UTF-16 characters.
constexpr int kFirewallTextMax = 255;

// Adds the program (path and name ANSI); always 1, whatever the firewall
// answered (the outcome is in the debug log).
LONG SetFirewallRequest(LPCSTR path, LPCSTR name);
// add 1 adds or re-enables the entry, 0 removes an enabled one. The last
// HRESULT.
HRESULT ChangeFirewallEntry(BOOL add, LPCSTR path, LPCSTR name);
// The current profile (*profile null on failure; released by the cleanup).
HRESULT WindowsFirewallInitialize(INetFwProfile **profile);
void WindowsFirewallCleanup(INetFwProfile *profile);
// *enabled 1 when the program is listed and enabled; a program that is not
// listed is no failure.
HRESULT WindowsFirewallQueryApp(INetFwProfile *profile, LPCSTR path, BOOL *enabled);
HRESULT WindowsFirewallChangeApp(BOOL add, INetFwProfile *profile, LPCSTR path, LPCSTR name);
