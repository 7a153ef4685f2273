// A fresh machine with the library's state built on it as a load would
// build it (OS code, settings, registry client), for tests that call the
// library's code directly. DebugMode 3 so that every log line is kept.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/gvar.h"
#include "api/korvane_app.h"
#include "korvane_library.h"
#include "platform/adapter_discovery.h"

namespace kvtest {

class LibraryStateTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        ReleaseHwidTable();
        app_.reset();
    }
    // Rebuilds the state after the machine was changed (system, user,
    // settings file).
    void start(const std::string &settingsLines = "DebugMode=3\r\n") {
        ReleaseHwidTable();
        app_.reset();
        writeSettings(machine, settingsLines);
        app_ = std::make_unique<CKorvaneApp>();
        machine.debug.clear();
    }
    void writeHwidIni(const std::string &body) { machine.files.write(machine.programDirectory() + "HWID.ini", body); }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};

private:
    std::unique_ptr<CKorvaneApp> app_;
};

}  // namespace kvtest
