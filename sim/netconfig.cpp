#include "netconfig.h"

#include "machine.h"

namespace sim {

namespace {

std::vector<BYTE> multiString(const std::vector<std::string> &texts) {
    std::vector<BYTE> bytes;
    for (auto &t : texts) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

std::string joined(const std::vector<std::string> &texts, char separator) {
    std::string out;
    for (auto &t : texts) {
        if (!out.empty()) out += separator;
        out += t;
    }
    return out;
}

}  // namespace

std::string tcpipInterfaceKey(const Adapter &adapter) {
    return "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + adapter.netCfgInstanceId;
}

void writeTcpipInterface(Machine &machine, const Adapter &a) {
    const std::string key = tcpipInterfaceKey(a);
    machine.registry.removeKey(key);
    Registry &r = machine.registry;
    r.create(key);
    r.setDword(key, "EnableDHCP", a.dhcpEnabled ? 1 : 0);
    auto text = [&](const char *name, const std::string &value) {
        if (!value.empty()) r.setString(key, name, value);
    };
    auto multi = [&](const char *name, const std::string &value) {
        if (!value.empty()) r.setBinary(key, name, multiString({value}), REG_MULTI_SZ);
    };
    if (a.dhcpEnabled) {
        multi("IPAddress", "0.0.0.0");
        multi("SubnetMask", "0.0.0.0");
        text("DhcpIPAddress", a.ipAddress);
        text("DhcpSubnetMask", a.subnetMask);
        multi("DhcpDefaultGateway", a.gateway);
        text("DhcpServer", a.dhcpServer);
        text("DhcpNameServer", joined(a.nameServers, ' '));
    } else {
        multi("IPAddress", a.ipAddress);
        multi("SubnetMask", a.subnetMask);
        multi("DefaultGateway", a.gateway);
        text("NameServer", joined(a.nameServers, ','));
    }
}

}  // namespace sim
