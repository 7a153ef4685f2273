// Clearing secrets and their intermediates before their memory is reused:
// a store through a volatile pointer that the compiler may not drop as dead.
#pragma once
#include <windows.h>

inline void WipeSecret(void *p, DWORD n) {
    volatile BYTE *q = static_cast<volatile BYTE *>(p);
    while (n--) *q++ = 0;
}
