// The stand-in's kept form of ini files: it is used between calls only
// while the file is unchanged, whichever way the file changed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "machine.h"

namespace {

const char kPath[] = "C:\\Data\\kept.ini";

std::string read(const char *key = "k") {
    char buffer[64] = {};
    GetPrivateProfileStringA("s", key, "none", buffer, sizeof(buffer), kPath);
    return buffer;
}

class KeptIniForm : public ::testing::Test {
protected:
    void SetUp() override { machine.files.write("C:\\Data\\other.txt", ""); }
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
};

TEST_F(KeptIniForm, AFileChangedBehindTheApiIsReadAfresh) {
    machine.files.write(kPath, "[s]\r\nk=one\r\n");
    EXPECT_EQ(read(), "one");
    // Same size at once: within one tick of the file clock nothing but the
    // bytes tell the two apart.
    machine.files.write(kPath, "[s]\r\nk=two\r\n");
    EXPECT_EQ(read(), "two");
    // Same size after the file has aged: its last-write time moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(read(), "two");
    machine.files.write(kPath, "[s]\r\nk=six\r\n");
    EXPECT_EQ(read(), "six");
    machine.files.remove(kPath);
    EXPECT_EQ(read(), "none");
}

TEST_F(KeptIniForm, WritesThroughTheApiAreSeenAtOnce) {
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "one", kPath));
    EXPECT_EQ(read(), "one");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "two", kPath));
    EXPECT_EQ(read(), "two");
    ASSERT_TRUE(WritePrivateProfileSectionA("s", "k=six\0j=1\0", kPath));
    EXPECT_EQ(read(), "six");
    EXPECT_EQ(read("j"), "1");
    EXPECT_EQ(machine.files.read(kPath), "[s]\r\nk=six\r\nj=1\r\n");
}

TEST_F(KeptIniForm, EachMachineReadsItsOwnFile) {
    machine.files.write(kPath, "[s]\r\nk=one\r\n");
    EXPECT_EQ(read(), "one");
    {
        sim::Machine other;
        sim::ScopedMachine otherScope{other};
        other.files.write(kPath, "[s]\r\nk=two\r\n");
        EXPECT_EQ(read(), "two");
    }
    EXPECT_EQ(read(), "one");
}

}  // namespace
