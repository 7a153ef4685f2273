// Conformance fixture on the host: one simulated machine, current for the
// run, with the test directory on its C: drive.
#include "fixture.h"

#include <filesystem>
#include <memory>

#include "machine.h"
#include "wlan_service.h"

namespace fixture {

namespace {
std::unique_ptr<sim::Machine> g_machine;
const std::string kDir = "C:\\kvconf\\";
}  // namespace

void setUp() {
    g_machine = std::make_unique<sim::Machine>();
    sim::setCurrent(g_machine.get());
    std::filesystem::path p;
    if (g_machine->files.map(kDir, p)) std::filesystem::create_directories(p);
    if (g_machine->files.map(g_machine->files.windowsDirectory, p)) std::filesystem::create_directories(p);
    // What every Windows installation has that the cases look at: a network
    // adapter, the Windows Installer service (stopped until used) and the
    // WLAN service.
    g_machine->addAdapter();
    g_machine->addService("MSIServer", SERVICE_STOPPED);
    sim::installWlanService(*g_machine);
}

void tearDown() {
    sim::setCurrent(nullptr);
    g_machine.reset();
}

const std::string &dir() { return kDir; }
std::string path(const std::string &name) { return kDir + name; }
std::string windowsDirectory() { return g_machine->files.windowsDirectory; }

bool writeFile(const std::string &windowsPath, const std::string &bytes) {
    g_machine->files.write(windowsPath, bytes);
    return true;
}

bool removeFile(const std::string &windowsPath) {
    if (!g_machine->files.exists(windowsPath)) return false;
    g_machine->files.remove(windowsPath);
    return true;
}

bool fileExists(const std::string &windowsPath) { return g_machine->files.exists(windowsPath); }
std::string readFile(const std::string &windowsPath) { return g_machine->files.read(windowsPath); }

bool underWine() { return false; }

}  // namespace fixture
