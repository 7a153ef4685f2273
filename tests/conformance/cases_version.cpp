// GetVersionExA: the record sizes it accepts and the identity it reports
// (Windows 7, workstation: the default of both our simulated machine and a
// fresh Wine prefix).
#include <windows.h>

#include <cstring>

#include "check.h"
#include "fixture.h"

KV_CASE(version_extended_record) {
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = 156;
    REQUIRE(sizeof(info) == 156);
    REQUIRE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
    CHECK_EQ(info.dwMajorVersion, 6u);
    CHECK_EQ(info.dwMinorVersion, 1u);
    CHECK_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    CHECK_EQ(info.dwPlatformId, 2u);
    CHECK_EQ(info.wProductType, VER_NT_WORKSTATION);
    CHECK_EQ(info.dwBuildNumber, 7601u);
    CHECK_EQ(info.wServicePackMajor, 1u);
    CHECK_STR(info.szCSDVersion, "Service Pack 1");
    CHECK(std::memchr(info.szCSDVersion, '\0', sizeof(info.szCSDVersion)) != nullptr);
}

KV_CASE(version_basic_record) {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    REQUIRE(sizeof(info) == 148);
    REQUIRE(GetVersionExA(&info));
    CHECK_EQ(info.dwMajorVersion, 6u);
    CHECK_EQ(info.dwMinorVersion, 1u);
}

KV_CASE(version_wrong_size_fails) {
    const DWORD sizes[] = {0, 100, 147, 149, 155, 157, 200};
    for (DWORD size : sizes) {
        KV_ROW("size " + std::to_string(size));
        OSVERSIONINFOEXA info;
        std::memset(&info, 0x5A, sizeof(info));
        info.dwOSVersionInfoSize = size;
        SetLastError(0xdeadbeef);
        CHECK_EQ(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)), FALSE);
        CHECK_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        CHECK_EQ(info.dwMajorVersion, 0x5A5A5A5Au);  // nothing filled in
    }
}
