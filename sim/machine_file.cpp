// Reading a machine file: an ini-style description of a simulated PC.
// The format is documented in the README; every fault names its line.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver/replacement_driver.h"
#include "machine.h"
#include "tirsel.h"
#include "wlan_service.h"

namespace sim {

namespace {

std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A whole number: decimal, or hexadecimal after "0x", with an optional
// minus sign and nothing after it.
bool parseNumber(const std::string &text, long long &out) {
    size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    const bool hex = text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0;
    const std::string digits = text.substr(at + (hex ? 2 : 0));
    if (digits.empty() || digits.size() > 16 ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    const unsigned long long magnitude = std::stoull(digits, nullptr, hex ? 16 : 10);
    if (magnitude > 0x7FFFFFFFFFFFFFFFull) return false;
    out = at ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Dotted decimal parts, "5.1.2600": between minParts and maxParts numbers of
// at most max each, and nothing else.
bool parseDotted(const std::string &text, size_t minParts, size_t maxParts, unsigned long long max,
                 std::vector<unsigned long long> &parts) {
    parts.clear();
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, '.')) {
        if (part.empty() || part.size() > 10 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        parts.push_back(std::stoull(part));
        if (parts.back() > max) return false;
    }
    return !text.empty() && text.back() != '.' && parts.size() >= minParts && parts.size() <= maxParts;
}

std::vector<std::string> splitList(const std::string &text) {
    std::vector<std::string> items;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!trim(item).empty()) items.push_back(trim(item));
    return items;
}

// A SID in its text form: "S-1-", the identifier authority and at most 15
// subauthorities, each decimal (what ConvertStringSidToSid takes).
bool isSidText(const std::string &text) {
    if (text.rfind("S-1-", 0) != 0) return false;
    std::stringstream ss(text.substr(4));
    std::string part;
    int parts = 0;
    while (std::getline(ss, part, '-')) {
        if (part.empty() || part.size() > 10 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        ++parts;
    }
    return parts >= 1 && parts <= 16 && text.back() != '-';
}

struct Reader {
    Machine &m;
    std::string file;
    int line = 0;
    std::string error;
    // Companion software, installed once the whole file is read (Tirsel.dll
    // lies beside the program, whose path may come later in the file).
    bool wlanService = false;
    bool tirsel = false;
    std::string tirselServerAddress;

    bool components(const std::string &key, const std::string &value) {
        if (equalNoCase(key, "WlanService")) return flag(key, value, wlanService);
        if (equalNoCase(key, "Tirsel")) return flag(key, value, tirsel);
        if (equalNoCase(key, "TirselServerAddress")) {
            std::vector<unsigned long long> parts;
            if (!parseDotted(value, 4, 4, 255, parts))
                return fail("'TirselServerAddress' needs a dotted IPv4 address, not '" + value + "'");
            tirselServerAddress = value;
            return true;
        }
        return fail("unknown key '" + key + "' in [Components]");
    }

    bool fail(const std::string &message) {
        error = file + " line " + std::to_string(line) + ": " + message;
        return false;
    }

    // A number in [min, max]; the message gives the range.
    bool number(const std::string &key, const std::string &value, long long &out, long long min = 0,
                long long max = 0xFFFFFFFFll) {
        if (!parseNumber(value, out)) return fail("'" + key + "' needs a number, not '" + value + "'");
        if (out < min || out > max)
            return fail("'" + key + "' is " + std::to_string(min) + " to " + std::to_string(max) + ", not '" + value +
                        "'");
        return true;
    }

    bool flag(const std::string &key, const std::string &value, bool &out) {
        long long n;
        if (!number(key, value, n, 0, 1)) return false;
        out = n != 0;
        return true;
    }

    bool system(const std::string &key, const std::string &value) {
        long long n = 0;
        if (equalNoCase(key, "Version")) {
            std::vector<unsigned long long> parts;
            if (!parseDotted(value, 2, 3, 0xFFFFFFFFull, parts))
                return fail("'Version' is major.minor[.build], not '" + value + "'");
            BYTE type = m.os.productType;
            m.setWindows(static_cast<DWORD>(parts[0]), static_cast<DWORD>(parts[1]),
                         parts.size() > 2 ? static_cast<DWORD>(parts[2]) : 0, type);
            return true;
        }
        if (equalNoCase(key, "Architecture")) {
            if (equalNoCase(value, "x86")) m.setArchitecture(false);
            else if (equalNoCase(value, "amd64")) m.setArchitecture(true);
            else return fail("'Architecture' is x86 or amd64, not '" + value + "'");
            return true;
        }
        if (equalNoCase(key, "ProcessorArchitecture")) {
            m.registry.setString("HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                 "PROCESSOR_ARCHITECTURE", value);
            return true;
        }
        if (equalNoCase(key, "CSDVersion")) {
            m.os.csdVersion = value;
            return true;
        }
        if (equalNoCase(key, "ServicePack")) {
            std::vector<unsigned long long> parts;
            if (!parseDotted(value, 1, 2, 0xFFFF, parts))
                return fail("'ServicePack' is major[.minor], each 0 to 65535, not '" + value + "'");
            m.os.servicePackMajor = static_cast<WORD>(parts[0]);
            m.os.servicePackMinor = static_cast<WORD>(parts.size() > 1 ? parts[1] : 0);
            return true;
        }
        // Each field takes what its record holds: the documented codes, the
        // width of the field, or 0 and 1 for a switch.
        struct NumberField {
            const char *name;
            long long min, max;
            std::function<void(long long)> set;
        };
        const NumberField fields[] = {
            {"PlatformId", 0, 2, [&](long long v) { m.os.platformId = static_cast<DWORD>(v); }},
            {"ProductType", 1, 3, [&](long long v) { m.os.productType = static_cast<BYTE>(v); }},
            {"SuiteMask", 0, 0xFFFF, [&](long long v) { m.os.suiteMask = static_cast<WORD>(v); }},
            {"ServerR2", 0, 0x7FFFFFFF, [&](long long v) { m.os.serverR2 = static_cast<int>(v); }},
            {"Wow64", 0, 1, [&](long long v) { m.os.wow64 = v != 0; }},
            {"IsWow64Process", 0, 1, [&](long long v) { m.os.hasIsWow64Process = v != 0; }},
            {"GetProductInfo", 0, 1, [&](long long v) { m.os.hasGetProductInfo = v != 0; }},
            {"ProductInfo", 0, 0xFFFFFFFFll, [&](long long v) { m.os.productInfo = static_cast<DWORD>(v); }},
            {"VersionQueryFails", 0, 1, [&](long long v) { m.os.versionQueryFails = v != 0; }},
        };
        for (auto &f : fields)
            if (equalNoCase(key, f.name)) {
                if (!number(key, value, n, f.min, f.max)) return false;
                f.set(n);
                return true;
            }
        return fail("unknown key '" + key + "' in [System]");
    }

    bool user(const std::string &key, const std::string &value) {
        if (equalNoCase(key, "Rights")) {
            if (equalNoCase(value, "administrator")) m.setAdministrator(true);
            else if (equalNoCase(value, "limited-administrator")) m.setAdministrator(false);
            else if (equalNoCase(value, "standard")) m.setStandardUser();
            else return fail("'Rights' is administrator, limited-administrator or standard, not '" + value + "'");
            return true;
        }
        if (equalNoCase(key, "Name")) {
            m.user.name = value;
            return true;
        }
        if (equalNoCase(key, "Groups")) {
            m.user.groups.clear();
            for (auto &item : splitList(value)) {
                Group g;
                auto colon = item.find(':');
                g.sid = item.substr(0, colon);
                if (colon != std::string::npos) {
                    long long attrs;
                    if (!number("Groups", item.substr(colon + 1), attrs)) return false;
                    g.attributes = static_cast<DWORD>(attrs);
                }
                if (!isSidText(g.sid)) return fail("'" + g.sid + "' is not a SID");
                m.user.groups.push_back(g);
            }
            return true;
        }
        if (equalNoCase(key, "TokenOpenFails")) return flag(key, value, m.user.tokenOpenFails);
        return fail("unknown key '" + key + "' in [User]");
    }

    bool program(const std::string &key, const std::string &value) {
        if (equalNoCase(key, "Path")) {
            if (value.size() < 3 || value[1] != ':') return fail("'Path' must be a full Windows path");
            m.programPath = value;
            return true;
        }
        return fail("unknown key '" + key + "' in [Program]");
    }

    bool processes(const std::string &key, const std::string &value) {
        if (!equalNoCase(key, "Run")) return fail("unknown key '" + key + "' in [Processes]");
        for (auto &name : splitList(value)) m.addProcess(name);
        return true;
    }

    bool services(const std::string &key, const std::string &value) {
        static const std::pair<const char *, DWORD> states[] = {
            {"stopped", SERVICE_STOPPED},           {"start-pending", SERVICE_START_PENDING},
            {"stop-pending", SERVICE_STOP_PENDING}, {"running", SERVICE_RUNNING},
            {"continue-pending", SERVICE_CONTINUE_PENDING}, {"pause-pending", SERVICE_PAUSE_PENDING},
            {"paused", SERVICE_PAUSED}};
        for (auto &[name, state] : states)
            if (equalNoCase(value, name)) {
                m.addService(key, state);
                return true;
            }
        return fail("service state '" + value + "' is not one of stopped, running, start-pending, stop-pending, "
                    "continue-pending, pause-pending, paused");
    }

    // [Adapter] / [Adapter N]: one network adapter, added when its section
    // ends; keys not given keep the defaults of sim::Adapter.
    std::unique_ptr<Adapter> pendingAdapter;
    bool pendingMakerDriver = true;
    int pendingSectionLine = 0;  // the pending adapter's section header
    int pendingIdLine = 0;       // where its NetCfgInstanceId was given
    int pendingDriverLine = 0;   // where its DriverInstance was given
    // Each adapter's NetCfgInstanceId and its line.
    std::vector<std::pair<std::string, int>> instanceIds;
    std::vector<std::string> driverInstances;

    bool adapter(const std::string &key, const std::string &value) {
        Adapter &a = *pendingAdapter;
        const std::pair<const char *, std::string *> texts[] = {
            {"FriendlyName", &a.friendlyName}, {"Description", &a.deviceDescription}, {"Location", &a.location},
            {"Manufacturer", &a.manufacturer}, {"DriverInstance", &a.driverInstance},
            {"NetCfgInstanceId", &a.netCfgInstanceId}, {"ConnectionName", &a.connectionName},
            {"Service", &a.serviceName}, {"DriverFile", &a.driverFile}};
        for (auto &[name, field] : texts)
            if (equalNoCase(key, name)) {
                *field = value;
                if (field == &a.netCfgInstanceId) pendingIdLine = line;
                if (field == &a.driverInstance) pendingDriverLine = line;
                return true;
            }
        if (equalNoCase(key, "HardwareIds")) {
            a.hardwareIds = splitList(value);
            return true;
        }
        if (equalNoCase(key, "Present")) return flag(key, value, a.present);
        if (equalNoCase(key, "DeviceOpens")) return flag(key, value, a.deviceOpens);
        if (equalNoCase(key, "MakerDriver")) return flag(key, value, pendingMakerDriver);
        return fail("unknown key '" + key + "' in [Adapter]");
    }

    // Adds the pending adapter. Two adapters never share a driver key or a
    // device path (its NetCfgInstanceId): the second would take over the
    // first one's settings or device. The fault names the line that gave
    // the shared value, or the section when it is the default.
    bool flushAdapter() {
        if (!pendingAdapter) return true;
        const Adapter &a = *pendingAdapter;
        const int idLine = pendingIdLine ? pendingIdLine : pendingSectionLine;
        const int driverLine = pendingDriverLine ? pendingDriverLine : pendingSectionLine;
        for (const auto &other : driverInstances)
            if (equalNoCase(other, a.driverInstance)) {
                line = driverLine;
                return fail("another [Adapter] has the driver key '" + a.driverInstance + "' (DriverInstance)");
            }
        for (const auto &[other, otherLine] : instanceIds)
            if (equalNoCase(other, a.netCfgInstanceId)) {
                line = idLine;
                return fail("another [Adapter] has the device path of '" + a.netCfgInstanceId +
                            "' (NetCfgInstanceId)");
            }
        instanceIds.emplace_back(a.netCfgInstanceId, idLine);
        driverInstances.push_back(a.driverInstance);
        pendingIdLine = pendingDriverLine = 0;
        if (pendingMakerDriver) driver::addMakerAdapter(m, std::move(*pendingAdapter));
        else m.addAdapter(std::move(*pendingAdapter));
        pendingAdapter.reset();
        pendingMakerDriver = true;
        return true;
    }

    // The WLAN service names its interfaces by the adapters' GUIDs.
    bool instanceIdsAreGuids() {
        for (auto &[id, idLine] : instanceIds) {
            GUID guid;
            if (parseGuid(id, guid)) continue;
            line = idLine;
            return fail("'NetCfgInstanceId' is a GUID ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}) when [Components] "
                        "WlanService is on, not '" + id + "'");
        }
        return true;
    }

    bool registryValue(const std::string &keyPath, const std::string &name, const std::string &value) {
        auto colon = value.find(':');
        if (colon == std::string::npos) return fail("a registry value is type:data (sz, expand, dword, hex)");
        std::string type = value.substr(0, colon), data = value.substr(colon + 1);
        std::string valueName = name == "@" ? std::string() : name;
        if (equalNoCase(type, "sz")) m.registry.setString(keyPath, valueName, data);
        else if (equalNoCase(type, "expand")) m.registry.setString(keyPath, valueName, data, true, REG_EXPAND_SZ);
        else if (equalNoCase(type, "dword")) {
            long long n;
            if (!number(name, data, n)) return false;
            m.registry.setDword(keyPath, valueName, static_cast<DWORD>(n));
        } else if (equalNoCase(type, "hex")) {
            std::vector<BYTE> bytes;
            std::stringstream ss(data);
            std::string byte;
            while (ss >> byte) {
                long long b;
                if (!parseNumber("0x" + byte, b) || b > 255) return fail("'" + byte + "' is not a hex byte");
                bytes.push_back(static_cast<BYTE>(b));
            }
            m.registry.setBinary(keyPath, valueName, bytes);
        } else {
            return fail("unknown registry type '" + type + "'");
        }
        return true;
    }
};

}  // namespace

namespace {

// Reads the file into r's machine; false with r.error set on a fault.
bool readMachineFile(std::istream &in, Reader &r) {
    Machine *machine = &r.m;
    std::string section, argument, raw;
    std::string fileContent;
    auto flushFile = [&]() {
        if (equalNoCase(section, "File")) machine->files.write(argument, fileContent);
        fileContent.clear();
        return r.flushAdapter();
    };
    while (std::getline(in, raw)) {
        ++r.line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (equalNoCase(section, "File") && !raw.empty() && raw[0] == '|') {
            fileContent += raw.substr(1) + "\r\n";
            continue;
        }
        std::string text = trim(raw);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        // A ';' after a blank starts a comment at the end of the line.
        for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1))
            if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) {
                text = trim(text.substr(0, at));
                break;
            }
        if (text[0] == '[') {
            if (!flushFile()) return false;
            if (text.back() != ']') {
                return r.fail("section header without ']'");
            }
            std::string header = trim(text.substr(1, text.size() - 2));
            auto space = header.find(' ');
            section = header.substr(0, space);
            argument = space == std::string::npos ? std::string() : trim(header.substr(space + 1));
            static const char *known[] = {"System", "User", "Program", "Processes", "Services", "Registry", "File", "Adapter", "Components"};
            bool ok = false;
            for (auto k : known) ok = ok || equalNoCase(section, k);
            if (!ok) {
                return r.fail("unknown section [" + section + "]");
            }
            bool needsArgument = equalNoCase(section, "Registry") || equalNoCase(section, "File");
            bool argumentOptional = equalNoCase(section, "Adapter");
            if (!argumentOptional && needsArgument == argument.empty()) {
                return r.fail(needsArgument ? "[" + section + "] needs a path" : "[" + section + "] takes no argument");
            }
            if (equalNoCase(section, "Adapter")) {
                r.pendingAdapter = std::make_unique<Adapter>();
                r.pendingSectionLine = r.line;
            }
            if (equalNoCase(section, "File")) {
                std::filesystem::path host;
                if (!machine->files.map(argument, host)) {
                    return r.fail("'" + argument + "' is not a drive path inside the machine");
                }
                std::error_code ec;
                if (argument.back() == '\\' || argument.back() == '/' || std::filesystem::is_directory(host, ec)) {
                    return r.fail("'" + argument + "' names a folder, not a file");
                }
                machine->files.write(argument, "");
            }
            if (equalNoCase(section, "Registry") && !machine->registry.create(argument)) {
                return r.fail("'" + argument + "' does not start with a registry root");
            }
            continue;
        }
        if (section.empty()) {
            return r.fail("a line before the first section");
        }
        if (equalNoCase(section, "File")) {
            return r.fail("lines of a [File] section start with '|'");
        }
        auto eq = text.find('=');
        if (eq == std::string::npos) {
            return r.fail("expected key=value");
        }
        std::string key = trim(text.substr(0, eq)), value = trim(text.substr(eq + 1));
        bool ok = false;
        if (equalNoCase(section, "System")) ok = r.system(key, value);
        else if (equalNoCase(section, "User")) ok = r.user(key, value);
        else if (equalNoCase(section, "Program")) ok = r.program(key, value);
        else if (equalNoCase(section, "Processes")) ok = r.processes(key, value);
        else if (equalNoCase(section, "Services")) ok = r.services(key, value);
        else if (equalNoCase(section, "Registry")) ok = r.registryValue(argument, key, value);
        else if (equalNoCase(section, "Adapter")) ok = r.adapter(key, value);
        else if (equalNoCase(section, "Components")) ok = r.components(key, value);
        if (!ok) return false;
    }
    if (!flushFile()) return false;
    if (r.wlanService) {
        if (!r.instanceIdsAreGuids()) return false;
        installWlanService(*machine);
    }
    if (r.tirsel) {
        TirselDll &t = installTirsel(*machine);
        if (!r.tirselServerAddress.empty()) t.serverAddress = r.tirselServerAddress;
    }
    return true;
}

}  // namespace

std::unique_ptr<Machine> loadMachineFile(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read machine file " + path;
        return nullptr;
    }
    auto machine = std::make_unique<Machine>();
    Reader r{*machine, path};
    // Whatever goes wrong while the machine is built is a fault of the file
    // at the line being read, never an exception for the program to die of.
    try {
        if (readMachineFile(in, r)) return machine;
    } catch (const std::exception &e) {
        r.fail(e.what());
    } catch (...) {
        r.fail("the machine cannot be built from this line");
    }
    error = r.error;
    return nullptr;
}

std::unique_ptr<Machine> machineFromEnvironment(std::string &error) {
    const char *path = std::getenv("KORVANE_MACHINE");
    if (path && *path) return loadMachineFile(path, error);
    return makeDefaultMachine();
}

}  // namespace sim
