// The built-in machine: what kovademo and a bare stand-in run on when no
// machine file is named.
#include "driver/replacement_driver.h"
#include "machine.h"
#include "netconfig.h"
#include "tirsel.h"
#include "wlan_service.h"

namespace sim {

void addDefaultMakerAdapter(Machine &machine) {
    Adapter &adapter = driver::addMakerAdapter(machine);
    writeTcpipInterface(machine, adapter);
    // The chip families of the maker's adapters, beside the calling program.
    machine.files.write(machine.programDirectory() + "HWID.ini",
                        "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n[QN1310]\r\nDeviceID_1=USB\\VID_148F&PID_3070\r\n");
}

void addDefaultCompanions(Machine &machine) {
    // The maker's registry service sets the access point's static address;
    // Tirsel.dll beside the program serves DHCP on it.
    machine.registryService.install(machine);
    TirselDll &tirsel = installTirsel(machine);
    tirsel.serverAddress = "192.168.123.1";
}

std::unique_ptr<Machine> makeDefaultMachine() {
    auto machine = std::make_unique<Machine>();
    addDefaultMakerAdapter(*machine);
    addDefaultCompanions(*machine);
    // Windows 7 runs the access point through the WLAN service.
    installWlanService(*machine);
    return machine;
}

}  // namespace sim
