// The machine's module table behind LoadLibraryA, GetProcAddress and
// FreeLibrary.
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
