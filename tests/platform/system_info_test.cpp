// The edition code, which no export reaches.
#include <gtest/gtest.h>

#include "machine.h"
#include "platform/system_info.h"

namespace {

TEST(WinEdition, Table) {
    const struct {
        const char *name;
        DWORD major;
        BYTE productType;
        WORD suite;
        DWORD product;
        LONG result, edition;
    } rows[] = {
        {"NT 4", 4, VER_NT_WORKSTATION, 0, 0, -99, 0},
        {"XP Home", 5, VER_NT_WORKSTATION, VER_SUITE_PERSONAL, 0, 1, 1},
        {"XP Professional", 5, VER_NT_WORKSTATION, 0, 0, 1, 2},
        {"2003 Datacenter before Enterprise", 5, VER_NT_SERVER, VER_SUITE_DATACENTER | VER_SUITE_ENTERPRISE, 0, 1, 4},
        {"2003 Enterprise", 5, VER_NT_SERVER, VER_SUITE_ENTERPRISE, 0, 1, 8},
        {"Compute Cluster", 5, VER_NT_SERVER, VER_SUITE_COMPUTE_SERVER | VER_SUITE_BLADE, 0, 1, 5},
        {"Web (blade)", 5, VER_NT_SERVER, VER_SUITE_BLADE, 0, 1, 3},
        {"Storage Server", 5, VER_NT_DOMAIN_CONTROLLER, VER_SUITE_STORAGE_SERVER, 0, 1, 7},
        {"Home Server", 5, VER_NT_SERVER, VER_SUITE_WH_SERVER, 0, 1, 6},
        {"2003 Standard", 5, VER_NT_SERVER, 0, 0, 1, 0},
        {"7 Ultimate", 6, VER_NT_WORKSTATION, 0, 1, 1, 18},
        {"7 Ultimate N", 6, VER_NT_WORKSTATION, 0, 28, 1, 18},
        {"7 Home Premium", 6, VER_NT_WORKSTATION, 0, 3, 1, 12},
        {"7 Professional", 6, VER_NT_WORKSTATION, 0, 48, 1, 16},
        {"Cluster Server V", 6, VER_NT_SERVER, 0, 64, 1, 42},
        {"Small Business Premium", 6, VER_NT_SERVER, 0, 25, 1, 35},
        {"unknown product", 6, VER_NT_WORKSTATION, 0, 99, 1, 0},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim::Machine m;
        sim::ScopedMachine scope(m);
        m.setWindows(row.major, row.major == 4 ? 0 : 1, 1000, row.productType);
        m.os.suiteMask = row.suite;
        m.os.productInfo = row.product;
        LONG edition = -5;
        EXPECT_EQ(GetWinEdition(&edition), row.result);
        EXPECT_EQ(edition, row.edition);
    }
}

TEST(WinEdition, WithoutGetProductInfo) {
    sim::Machine m;
    sim::ScopedMachine scope(m);
    m.os.hasGetProductInfo = false;
    LONG edition = -5;
    EXPECT_EQ(GetWinEdition(&edition), 1);
    EXPECT_EQ(edition, 0);
}

}  // namespace
