// GetModuleFileNameA as the library reads the program's path: it grows its
// buffer until the answer is shorter than the buffer, so what matters is
// that a path that does not fit returns the buffer's size (Windows 7, the
// identity of both the simulated machine and a Wine prefix, cuts it to
// nSize-1 characters plus a terminator and sets ERROR_INSUFFICIENT_BUFFER;
// Wine sets the error but leaves out the terminator).
#include <windows.h>

#include <cstring>
#include <string>

#include "check.h"
#include "fixture.h"

KV_CASE(module_path_fits_or_returns_the_buffer_size) {
    char full[MAX_PATH + 1];
    std::memset(full, 'x', sizeof(full));
    const DWORD n = GetModuleFileNameA(nullptr, full, MAX_PATH);
    REQUIRE(n > 3 && n < MAX_PATH);
    CHECK_EQ(full[n], '\0');
    const std::string path(full, n);
    CHECK(path.find('\\') != std::string::npos);

    const struct {
        DWORD size;
        DWORD returned;
        bool cut;
    } rows[] = {
        {n + 1, n, false},  // room for the terminator: fits
        {n, n, true},
        {n - 1, n - 1, true},
        {1, 1, true},
    };
    for (const auto &row : rows) {
        KV_ROW("size " + std::to_string(row.size));
        char out[MAX_PATH + 2];
        std::memset(out, 'x', sizeof(out));
        SetLastError(0xdeadbeef);
        CHECK_EQ(GetModuleFileNameA(nullptr, out, row.size), row.returned);
        if (row.cut) CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        const DWORD kept = row.returned < row.size ? row.returned : row.size - 1;
        CHECK(std::memcmp(out, path.data(), kept) == 0);
        // Wine leaves a cut path without its terminator; the library never
        // looks at a cut path.
        if (!row.cut || !fixture::underWine()) CHECK_EQ(out[kept], '\0');
        CHECK_EQ(out[row.size], 'x');  // nothing past the buffer
    }
}
