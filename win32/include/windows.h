// Host stand-in for <windows.h>: declares only what the library and its tests
// use, with the documented names, values and 32-bit types. Implemented in
// win32/src over the simulated machine.
#pragma once
#include "windef.h"
#include "winnt.h"
#include "winerror.h"
#include "winbase.h"
#include "fileapi.h"
#include "ioapiset.h"
#include "winuser.h"
#include "winreg.h"
#include "winsvc.h"
#include "processthreadsapi.h"
#include "synchapi.h"
