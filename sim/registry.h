// The simulated machine's registry: hives of keys with case-insensitive names
// and typed values holding exactly the bytes that were stored.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct CaseLess {
    bool operator()(const std::string &a, const std::string &b) const;
};
bool equalNoCase(const std::string &a, const std::string &b);

enum class Hive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct RegKey {
    std::string name;
    RegKey *parent = nullptr;
    bool deleted = false;
    // A standard user (or a non-elevated administrator under User Account
    // Control) may write this key only when this is set; HKEY_CURRENT_USER
    // keys are always writable by their user.
    bool standardUserWritable = false;
    std::map<std::string, std::shared_ptr<RegKey>, CaseLess> subkeys;
    std::vector<RegValue> values;  // in the order they were first written

    RegValue *findValue(const std::string &valueName);
    const RegValue *findValue(const std::string &valueName) const;
    RegValue &setValue(const std::string &valueName, DWORD type, std::vector<BYTE> data);
    bool eraseValue(const std::string &valueName);
    std::string fullPath() const;
};

class Registry {
public:
    Registry();

    std::shared_ptr<RegKey> root(Hive hive) const;
    // Paths name the hive first: "HKLM\\System\\CurrentControlSet\\...".
    // HKLM, HKCU, HKCR, HKU, HKCC and the long HKEY_... names are accepted.
    std::shared_ptr<RegKey> find(const std::string &path) const;
    std::shared_ptr<RegKey> find(Hive hive, const std::string &subPath) const;
    std::shared_ptr<RegKey> create(const std::string &path);
    std::shared_ptr<RegKey> create(Hive hive, const std::string &subPath);
    bool removeKey(const std::string &path);

    // Arranging values: strings are stored with their terminating zero unless
    // told otherwise, as RegSetValueExA with strlen+1 would.
    void setString(const std::string &keyPath, const std::string &name, const std::string &text, bool withNul = true,
                   DWORD type = REG_SZ);
    void setDword(const std::string &keyPath, const std::string &name, DWORD value);
    void setBinary(const std::string &keyPath, const std::string &name, const std::vector<BYTE> &data,
                   DWORD type = REG_BINARY);
    std::optional<RegValue> value(const std::string &keyPath, const std::string &name) const;
    // The value's text up to its first zero byte (or its whole data).
    std::optional<std::string> stringValue(const std::string &keyPath, const std::string &name) const;
    std::optional<DWORD> dwordValue(const std::string &keyPath, const std::string &name) const;

    // The path a 32-bit process on a 64-bit machine reaches when it names
    // subPath from the hive's root without KEY_WOW64_64KEY: HKLM\SOFTWARE is
    // redirected to SOFTWARE\Wow6432Node, everything else is shared.
    static std::string wow64Path(Hive hive, const std::string &subPath);
    // Copies the values and subkeys of from into to, recursively, keeping
    // what to already holds that from does not name.
    static void copyTree(const RegKey &from, RegKey &to);
    // Removes a child key with everything below it; open handles to any of
    // them see ERROR_KEY_DELETED from then on.
    static bool removeChild(RegKey &parent, const std::string &name);

    static bool parseHive(const std::string &name, Hive &hive);
    static std::vector<std::string> splitPath(const std::string &path);

    // Fault injection for tests: the process's registry writes are counted
    // in writesSeen, and the failWriteAt-th of them (from 1; 0 means none)
    // fails with failWriteError and changes nothing, as a write refused by
    // Windows does. Writes are the calls that change the registry:
    // RegSetValueExA, RegCreateKeyExA when it makes a key, RegDeleteValueA
    // and RegDeleteKeyA (the shell's tree copy and delete are made of
    // them). The registry service is another process: its writes are not
    // counted.
    unsigned failWriteAt = 0;
    unsigned writesSeen = 0;
    LONG failWriteError = ERROR_ACCESS_DENIED;
    // Counts one write; true when it is the one to fail.
    bool failThisWrite() { return ++writesSeen == failWriteAt; }
    // The same for the process's reads: RegOpenKeyExA, RegQueryValueExA,
    // RegQueryInfoKeyA, RegEnumValueA and RegEnumKeyExA, each counted once
    // its arguments pass. The failReadAt-th fails with failReadError and
    // returns nothing, as a read that Windows refuses does.
    unsigned failReadAt = 0;
    unsigned readsSeen = 0;
    LONG failReadError = ERROR_ACCESS_DENIED;
    bool failThisRead() { return ++readsSeen == failReadAt; }

private:
    std::map<Hive, std::shared_ptr<RegKey>> hives_;
};

}  // namespace sim
