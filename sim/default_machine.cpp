// The built-in machine: what kovademo and a bare stand-in run on when no
// machine file is named.
#include "driver/replacement_driver.h"
#include "machine.h"
#include "netconfig.h"

namespace sim {

void addDefaultMakerAdapter(Machine &machine) {
    Adapter &adapter = driver::addMakerAdapter(machine);
    writeTcpipInterface(machine, adapter);
    // The chip families of the maker's adapters, beside the calling program.
    machine.files.write(machine.programDirectory() + "HWID.ini",
                        "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n[QN1310]\r\nDeviceID_1=USB\\VID_148F&PID_3070\r\n");
}

std::unique_ptr<Machine> makeDefaultMachine() {
    auto machine = std::make_unique<Machine>();
    addDefaultMakerAdapter(*machine);
    return machine;
}

}  // namespace sim
