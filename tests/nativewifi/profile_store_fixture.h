// A fresh machine with the library's settings (DebugMode 3, so every log
// line is kept) and a profile store for model index 4 ("QN1300_").
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nativewifi/profile_ini.h"
#include "tests/platform/library_state_fixture.h"

namespace kvtest {

constexpr char kStoreFolder[] = "C:\\ProgramData\\Quenta\\";

class ProfileStoreTest : public LibraryStateTest {
protected:
    void SetUp() override {
        LibraryStateTest::SetUp();
        store = std::make_unique<CNativeWiFiProfIni>(4, 1);
    }
    // The store's file of this test's adapter ("Wireless" as base name).
    static std::string file(const std::string &suffix) { return std::string(kStoreFolder) + "QN1300_Wireless" + suffix; }
    std::string read(const std::string &path) const { return machine.files.read(path); }
    void write(const std::string &path, const std::string &text) { machine.files.write(path, text); }
    std::string value(const std::string &path, const char *section, const char *key) const {
        char buffer[1024] = {};
        GetPrivateProfileStringA(section, key, "<absent>", buffer, sizeof(buffer), path.c_str());
        return buffer;
    }

    std::unique_ptr<CNativeWiFiProfIni> store;
};

}  // namespace kvtest
