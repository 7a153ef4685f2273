// UTF-16 to the ANSI code page, as the Native Wi-Fi manager compares a WLAN
// interface's description with an adapter's name. The machine's ANSI code
// page is Windows-1252, and so is Wine's default.
#include <windows.h>

#include <cstring>

#include "check.h"
#include "fixture.h"

KV_CASE(strings_wide_to_ansi) {
    const WCHAR text[] = {'W', 'i', 0x00E9, ' ', 0x20AC, ' ', 0x4E00, 0};
    char out[16];
    std::memset(out, 'x', sizeof out);
    BOOL usedDefault = FALSE;
    CHECK_EQ(WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, -1, out, sizeof out, nullptr, &usedDefault), 8);
    CHECK_MEM(out, "Wi\xE9 \x80 ?", 8);
    CHECK(usedDefault);

    // A counted text converts without a terminator; the size query counts.
    std::memset(out, 'x', sizeof out);
    CHECK_EQ(WideCharToMultiByte(CP_ACP, 0, text, 2, out, sizeof out, nullptr, nullptr), 2);
    CHECK_EQ(out[2], 'x');
    CHECK_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 8);

    // Too small: nothing is reported as converted.
    SetLastError(0);
    CHECK_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 3, nullptr, nullptr), 0);
    CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}
