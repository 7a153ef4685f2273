// A network adapter of the simulated machine: the device as the device
// manager lists it, its driver key, its connection, and the driver behind
// its device path.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace sim {

namespace driver {
class ReplacementDriver;  // sim/driver/: answers the adapter's OID requests
}

struct Adapter {
    // Device properties (SetupAPI registry properties).
    std::vector<std::string> hardwareIds = {"PCI\\VEN_1814&DEV_0781&SUBSYS_27901814&REV_00"};
    std::string friendlyName;                    // often empty
    std::string deviceDescription = "Quenta 802.11n Wireless LAN Card";
    std::string location = "PCI bus 3, device 0, function 0";
    std::string manufacturer = "Quenta";
    std::string driverInstance = "0007";         // subkey of the network class key
    std::string netCfgInstanceId = "{6A1B3C2D-4E5F-4071-8293-A4B5C6D7E8F9}";
    std::string connectionName = "Wireless Network Connection";
    std::string serviceName = "quwlan";          // the driver's service
    std::string driverFile = "system32\\DRIVERS\\quwlan.sys";
    bool present = true;      // listed among the present devices
    bool deviceOpens = true;  // the driver is started: its device path opens
    // IPv4 configuration, as GetAdaptersInfo reports it and as
    // sim/netconfig.h writes it into the TCP/IP interface key. Dotted texts;
    // GetAdaptersInfo reports an empty address as "0.0.0.0", an empty server "".
    bool dhcpEnabled = true;
    std::string ipAddress = "192.168.1.100", subnetMask = "255.255.255.0", gateway = "192.168.1.1";
    std::string dhcpServer = "192.168.1.1", winsPrimary, winsSecondary;
    std::vector<std::string> nameServers = {"192.168.1.1"};
    bool listedBySystem = true;  // GetAdaptersInfo has an entry for it
    std::shared_ptr<driver::ReplacementDriver> driver;

    std::string devicePath() const { return "\\\\.\\" + netCfgInstanceId; }
    std::string classKey() const;  // "HKLM\\SYSTEM\\...\\Class\\{4D36E972-...}\\0007"
};

// The network adapter class and the registry locations that name adapters.
extern const char kNetClassGuid[];       // "{4D36E972-E325-11CE-BFC1-08002BE10318}"
extern const char kNetClassKey[];        // "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-...}"
extern const char kNetworkConnectionsKey[];  // "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-...}"

}  // namespace sim
