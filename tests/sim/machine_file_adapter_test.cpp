// [Adapter] sections of a machine file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/replacement_driver.h"
#include "machine.h"

namespace {

std::unique_ptr<sim::Machine> load(const std::string &text, std::string &error) {
    // One file per test: ctest runs the tests of this suite side by side.
    auto path = std::filesystem::temp_directory_path() /
                (std::string("kv-adapter-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    auto machine = sim::loadMachineFile(path.string(), error);
    std::filesystem::remove(path);
    return machine;
}

TEST(MachineFileAdapters, SectionsAddAdaptersWithTheirKeys) {
    std::string error;
    auto m = load(
        "[Adapter 1]\n"
        "HardwareIds = USB\\VID_148F&PID_2870&REV_0101, USB\\VID_148F&PID_2870\n"
        "FriendlyName = Quenta USB\n"
        "DriverInstance = 0012\n"
        "NetCfgInstanceId = {11111111-2222-3333-4444-555555555555}\n"
        "DeviceOpens = 0\n"
        "[Adapter]\n"
        "MakerDriver = 0\n"
        "Present = 0\n",
        error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->adapters.size(), 2u);
    const sim::Adapter &a = *m->adapters[0];
    EXPECT_EQ(a.hardwareIds, (std::vector<std::string>{"USB\\VID_148F&PID_2870&REV_0101", "USB\\VID_148F&PID_2870"}));
    EXPECT_EQ(a.friendlyName, "Quenta USB");
    EXPECT_FALSE(a.deviceOpens);
    EXPECT_TRUE(a.driver);
    EXPECT_EQ(m->registry.stringValue(std::string(sim::kNetClassKey) + "\\0012", "NetCfgInstanceId"),
              "{11111111-2222-3333-4444-555555555555}");
    EXPECT_FALSE(m->adapters[1]->driver);
    EXPECT_FALSE(m->adapters[1]->present);
    EXPECT_EQ(m->adapters[1]->driverInstance, "0007");
}

TEST(MachineFileAdapters, UnknownKeyNamesItsLine) {
    std::string error;
    EXPECT_FALSE(load("[Adapter 1]\nColour = blue\n", error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(load("[Adapter 1]\nPresent = maybe\n", error));
}

}  // namespace
