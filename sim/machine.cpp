#include "machine.h"
#include "wlan_service.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace {
const char *kEnvironmentKey = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char *kAdministrators = "S-1-5-32-544";
const char *kUsers = "S-1-5-32-545";
const DWORD kEnabled = SE_GROUP_ENABLED | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY;
}  // namespace

bool User::inAdministrators() const {
    return std::any_of(groups.begin(), groups.end(), [](const Group &g) { return g.sid == kAdministrators; });
}

// ---- debug output -------------------------------------------------------

void DebugOutput::write(const std::string &text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
    if (echo) std::fputs(text.c_str(), stderr);
}

std::vector<std::string> DebugOutput::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::string DebugOutput::text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (auto &l : lines_) all += l;
    return all;
}

bool DebugOutput::contains(const std::string &fragment) const { return text().find(fragment) != std::string::npos; }

void DebugOutput::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

// ---- files ----------------------------------------------------------------

FileSystem::FileSystem(std::filesystem::path root) {
    if (root.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvmachine-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create the machine's root folder");
        root_ = buf.data();
        ownsRoot_ = true;
    } else {
        root_ = root;
        std::filesystem::create_directories(root_);
    }
}

FileSystem::~FileSystem() {
    if (ownsRoot_) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

bool FileSystem::map(const std::string &windowsPath, std::filesystem::path &hostPath) const {
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
        return false;
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() -> bool {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (size_t i = 2; i < windowsPath.size(); ++i) {
        char c = windowsPath[i];
        if (c == '\\' || c == '/') {
            if (!flush()) return false;
        } else {
            part += c;
        }
    }
    if (!flush()) return false;
    std::filesystem::path p = root_ / std::string(1, static_cast<char>(std::toupper(windowsPath[0])));
    for (auto &name : parts) {
        std::filesystem::path exact = p / name;
        std::error_code ec;
        if (!std::filesystem::exists(exact, ec) && std::filesystem::is_directory(p, ec)) {
            for (auto &entry : std::filesystem::directory_iterator(p, ec)) {
                if (equalNoCase(entry.path().filename().string(), name)) {
                    exact = entry.path();
                    break;
                }
            }
        }
        p = exact;
    }
    hostPath = p;
    return true;
}

void FileSystem::write(const std::string &windowsPath, const std::string &content) {
    std::filesystem::path p;
    if (!map(windowsPath, p)) throw std::invalid_argument("not a machine path: " + windowsPath);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

bool FileSystem::exists(const std::string &windowsPath) const {
    std::filesystem::path p;
    std::error_code ec;
    return map(windowsPath, p) && std::filesystem::exists(p, ec);
}

std::string FileSystem::read(const std::string &windowsPath) const {
    std::filesystem::path p;
    if (!map(windowsPath, p)) return {};
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void FileSystem::noteRewrite(const std::filesystem::path &hostPath) {
    std::lock_guard<std::mutex> lock(rewritesMutex_);
    ++rewrites_[hostPath.lexically_normal().string()];
}

long FileSystem::rewrites(const std::string &windowsPath) const {
    std::filesystem::path p;
    if (!map(windowsPath, p)) return 0;
    std::lock_guard<std::mutex> lock(rewritesMutex_);
    auto found = rewrites_.find(p.lexically_normal().string());
    return found == rewrites_.end() ? 0 : found->second;
}

void FileSystem::remove(const std::string &windowsPath) {
    std::filesystem::path p;
    std::error_code ec;
    if (map(windowsPath, p)) std::filesystem::remove(p, ec);
}

// ---- the machine -----------------------------------------------------------

Machine::Machine() {
    user.groups = {{"S-1-1-0", kEnabled}, {kAdministrators, kEnabled | SE_GROUP_OWNER}, {kUsers, kEnabled}};
    setArchitecture(false);
    registry.create("HKLM\\SOFTWARE");
    registry.create("HKLM\\SYSTEM\\CurrentControlSet\\Services");
    registry.create("HKCU\\Software");
    addProcess("System");
    addProcess("explorer.exe");
}

Machine::~Machine() {
    // The WLAN service's thread may still be calling back into the program.
    if (wlan) wlan->shutdown();
    if (ScopedMachine::currentOrNull() == this) setCurrent(nullptr);
}

void Machine::setArchitecture(bool amd64) {
    os.amd64 = amd64;
    os.wow64 = amd64;
    registry.setString(kEnvironmentKey, "PROCESSOR_ARCHITECTURE", amd64 ? "AMD64" : "x86");
    if (amd64) registry.create("HKLM\\SOFTWARE\\Wow6432Node");  // the 32-bit view of SOFTWARE
}

void Machine::setWindows(DWORD major, DWORD minor, DWORD build, BYTE productType) {
    os.major = major;
    os.minor = minor;
    os.build = build;
    os.productType = productType;
    os.platformId = major >= 5 || (major == 4 && minor == 0) ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
    os.hasGetProductInfo = major >= 6;
    os.hasIsWow64Process = major > 5 || (major == 5 && minor >= 1);
}

void Machine::setStandardUser() {
    user.groups = {{"S-1-1-0", kEnabled}, {kUsers, kEnabled}};
    user.elevated = false;
}

void Machine::setAdministrator(bool elevated) {
    if (!user.inAdministrators()) user.groups.push_back({kAdministrators, kEnabled | SE_GROUP_OWNER});
    for (auto &g : user.groups)
        if (g.sid == kAdministrators)
            g.attributes = elevated ? (kEnabled | SE_GROUP_OWNER) : SE_GROUP_USE_FOR_DENY_ONLY;
    user.elevated = elevated;
}

Service &Machine::addService(const std::string &name, DWORD state) {
    if (Service *s = service(name)) {
        s->state = state;
        return *s;
    }
    services.push_back(Service{name, state, {}});
    return services.back();
}

Service *Machine::service(const std::string &name) {
    for (auto &s : services)
        if (equalNoCase(s.name, name)) return &s;
    return nullptr;
}

const char kNetClassGuid[] = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kNetClassKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
const char kNetworkConnectionsKey[] =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

std::string Adapter::classKey() const { return std::string(kNetClassKey) + "\\" + driverInstance; }

Adapter &Machine::addAdapter(Adapter adapter) {
    adapters.push_back(std::make_unique<Adapter>(std::move(adapter)));
    Adapter &a = *adapters.back();
    registry.setString(a.classKey(), "NetCfgInstanceId", a.netCfgInstanceId);
    registry.setString(a.classKey(), "DriverDesc", a.deviceDescription);
    registry.setString(std::string(kNetworkConnectionsKey) + "\\" + a.netCfgInstanceId + "\\Connection", "Name",
                       a.connectionName);
    if (!a.hardwareIds.empty()) {
        // Enum\<bus>\<device id>\<instance>: the bus is the text before the
        // first backslash of the hardware ID.
        const std::string &id = a.hardwareIds.front();
        auto slash = id.find('\\');
        std::string bus = slash == std::string::npos ? id : id.substr(0, slash);
        std::string device = slash == std::string::npos ? id : id.substr(slash + 1);
        std::string enumKey = "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\" + bus + "\\" + device + "\\4&1a2b3c4d&0&00E" +
                              std::to_string(adapters.size());
        registry.setString(enumKey, "Service", a.serviceName);
        registry.setString(enumKey, "Driver", std::string(kNetClassGuid) + "\\" + a.driverInstance);
    }
    registry.setString("HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + a.serviceName, "ImagePath", a.driverFile, true,
                       REG_EXPAND_SZ);
    files.write(files.windowsDirectory + "\\" + a.driverFile, "MZ");
    return a;
}

Adapter *Machine::adapterByPath(const std::string &devicePath) {
    for (auto &a : adapters)
        if (equalNoCase(a->devicePath(), devicePath)) return a.get();
    return nullptr;
}

void Machine::addProcess(const std::string &exeFile) { processes.push_back(Process{nextPid_++, exeFile}); }

std::string Machine::programDirectory() const {
    auto pos = programPath.find_last_of('\\');
    return pos == std::string::npos ? std::string() : programPath.substr(0, pos + 1);
}

// ---- the current machine ----------------------------------------------------

namespace {
std::atomic<Machine *> g_current{nullptr};
std::unique_ptr<Machine> g_fallback;
std::mutex g_fallbackMutex;
}  // namespace

Machine *ScopedMachine::currentOrNull() { return g_current.load(); }

void setCurrent(Machine *machine) { g_current.store(machine); }

Machine &current() {
    if (Machine *m = g_current.load()) return *m;
    std::lock_guard<std::mutex> lock(g_fallbackMutex);
    if (Machine *m = g_current.load()) return *m;
    if (!g_fallback) {
        std::string error;
        g_fallback = machineFromEnvironment(error);
        if (!g_fallback) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(2);
        }
    }
    g_current.store(g_fallback.get());
    return *g_fallback;
}

}  // namespace sim
