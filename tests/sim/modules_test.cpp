// The machine's module table behind LoadLibraryA, GetProcAddress and
// FreeLibrary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "machine.h"

namespace {

int fakeExport(int x) { return x + 1; }

TEST(Modules, CompanionLibraryByFullPathWithExportsByName) {
    sim::Machine m;
    sim::ScopedMachine scope(m);
    std::string path = m.programDirectory() + "Tirsel.dll";
    m.modules.add(path).exportFunction("Tirsel_Probe", &fakeExport);

    HMODULE h = LoadLibraryA(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadLibraryA("C:\\PROGRAM FILES\\quenta\\tirsel.DLL"), h) << "paths compare without case";
    EXPECT_EQ(m.modules.find(path)->refCount, 2);

    auto fn = reinterpret_cast<int (*)(int)>(reinterpret_cast<void (*)()>(GetProcAddress(h, "Tirsel_Probe")));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(41), 42);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "tirsel_probe"), nullptr) << "export names are exact";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(m.modules.find(path)->loaded());
    EXPECT_EQ(GetProcAddress(h, "Tirsel_Probe"), nullptr) << "an unloaded module offers nothing";
    EXPECT_FALSE(FreeLibrary(h));
}

TEST(Modules, BareNamesFollowTheSearchOrderAndMissingOnesFail) {
    sim::Machine m;
    sim::ScopedMachine scope(m);
    m.modules.add(m.files.systemDirectory + "\\Helper.dll");
    m.modules.add(m.programDirectory() + "Helper.dll");
    HMODULE h = LoadLibraryA("Helper.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(m.modules.find(m.programDirectory() + "Helper.dll")->loaded()) << "the program's directory first";
    EXPECT_FALSE(m.modules.find(m.files.systemDirectory + "\\Helper.dll")->loaded());

    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("C:\\Nowhere\\Tirsel.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    auto requests = m.modules.loadRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "C:\\Nowhere\\Tirsel.dll");
}

// The program's own path, cut as each Windows version cuts it when the
// buffer is too small: Vista and later keep room for the terminator and say
// so, 2000 and XP fill the buffer with no terminator and report success.
TEST(ModuleFileName, ACutPathFollowsTheWindowsVersion) {
    const struct {
        const char *name;
        DWORD major, minor;
        bool terminated;
        DWORD error;
    } rows[] = {
        {"XP", 5, 1, false, ERROR_SUCCESS},
        {"2000", 5, 0, false, ERROR_SUCCESS},
        {"Windows 7", 6, 1, true, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        sim::ScopedMachine scope(m);
        m.setWindows(row.major, row.minor, 2600);
        m.programPath = "C:\\Tools\\Velmar.exe";  // 19 characters
        char out[32];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(GetModuleFileNameA(nullptr, out, 20), 19u);
        EXPECT_STREQ(out, "C:\\Tools\\Velmar.exe");

        std::memset(out, 'x', sizeof(out));
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GetModuleFileNameA(nullptr, out, 19), 19u);
        EXPECT_EQ(GetLastError(), row.error);
        EXPECT_EQ(std::string(out, 18), "C:\\Tools\\Velmar.ex");
        EXPECT_EQ(out[18], row.terminated ? '\0' : 'e');
        EXPECT_EQ(out[19], 'x');  // nothing past the buffer
    }
}

}  // namespace
