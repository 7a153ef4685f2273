// advapi32 registry calls over the machine's registry.
//
// Views: the library is a 32-bit process, so on a 64-bit machine a path that
// starts at HKEY_LOCAL_MACHINE and names SOFTWARE reaches SOFTWARE\Wow6432Node
// unless KEY_WOW64_64KEY is asked for; HKEY_LOCAL_MACHINE\SYSTEM is shared.
// Rights: a standard user (or a non-elevated administrator) may write only
// keys marked standardUserWritable, and HKEY_CURRENT_USER.
#include <algorithm>
#include <cstring>

#include "stand_in.h"

using namespace win32;

namespace {

struct KeyObject : sim::KernelObject {
    std::shared_ptr<sim::RegKey> key;
    REGSAM access = 0;
};

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

bool predefined(HKEY key, sim::Hive &hive) {
    switch (static_cast<DWORD>(reinterpret_cast<uintptr_t>(key))) {
    case 0x80000000: hive = sim::Hive::ClassesRoot; return true;
    case 0x80000001: hive = sim::Hive::CurrentUser; return true;
    case 0x80000002: hive = sim::Hive::LocalMachine; return true;
    case 0x80000003: hive = sim::Hive::Users; return true;
    case 0x80000005: hive = sim::Hive::CurrentConfig; return true;
    default: return false;
    }
}

bool mayWrite(const sim::RegKey &key) { return key.standardUserWritable || callerHasAdminRights(); }

// The key behind a handle, with the rights the handle was opened with;
// predefined root handles carry every right the caller has.
std::shared_ptr<sim::RegKey> resolve(HKEY handle, REGSAM &access) {
    sim::Hive hive;
    if (predefined(handle, hive)) {
        access = KEY_ALL_ACCESS;
        return machine().registry.root(hive);
    }
    auto object = machine().handles.get<KeyObject>(reinterpret_cast<HANDLE>(handle));
    if (!object) return nullptr;
    access = object->access;
    return object->key;
}

REGSAM expand(REGSAM sam) {
    if (sam & GENERIC_READ) sam |= KEY_READ;
    if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
    if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
    if (sam & MAXIMUM_ALLOWED) sam |= callerHasAdminRights() ? KEY_ALL_ACCESS : KEY_READ;
    return sam & ~(KEY_WOW64_RES);
}

LONG checkRights(const sim::RegKey &key, REGSAM sam) {
    if ((sam & kWriteRights) && !mayWrite(key)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

HKEY addHandle(std::shared_ptr<sim::RegKey> key, REGSAM sam) {
    auto object = std::make_shared<KeyObject>();
    object->key = std::move(key);
    object->access = sam;
    return reinterpret_cast<HKEY>(machine().handles.add(object));
}

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The path as this process's view sees it from the parent handle.
std::string viewPath(HKEY parent, const std::string &path, REGSAM sam) {
    sim::Hive hive;
    const auto &os = machine().os;
    bool view32 = (os.wow64 && !(sam & KEY_WOW64_64KEY)) || (os.amd64 && (sam & KEY_WOW64_32KEY));
    if (!view32 || !predefined(parent, hive)) return path;
    return sim::Registry::wow64Path(hive, path);
}

// Counts one write of this process; the scripted fault when it is the one
// to fail, else ERROR_SUCCESS.
LONG refusedWrite() {
    sim::Registry &registry = machine().registry;
    return registry.failThisWrite() ? registry.failWriteError : ERROR_SUCCESS;
}

// Counts one read of this process; the scripted fault when it is the one to
// fail, else ERROR_SUCCESS.
LONG refusedRead() {
    sim::Registry &registry = machine().registry;
    return registry.failThisRead() ? registry.failReadError : ERROR_SUCCESS;
}

// Walks from a handle along a relative path, optionally creating what is
// missing (which needs the right to write each parent).
LONG walk(HKEY parent, LPCSTR subKey, REGSAM sam, bool create, std::shared_ptr<sim::RegKey> &out, bool *created) {
    REGSAM parentAccess;
    auto key = resolve(parent, parentAccess);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->deleted) return ERROR_KEY_DELETED;
    if (subKey && subKey[0] == '\\') return ERROR_BAD_PATHNAME;
    if (created) *created = false;
    for (auto &part : sim::Registry::splitPath(viewPath(parent, subKey ? subKey : "", sam))) {
        auto it = key->subkeys.find(part);
        if (it != key->subkeys.end()) {
            key = it->second;
            continue;
        }
        if (!create) return ERROR_FILE_NOT_FOUND;
        if (!mayWrite(*key)) return ERROR_ACCESS_DENIED;
        if (LONG rc = refusedWrite()) return rc;
        auto child = std::make_shared<sim::RegKey>();
        child->name = part;
        child->parent = key.get();
        child->standardUserWritable = key->standardUserWritable;
        key->subkeys[part] = child;
        key = child;
        if (created) *created = true;
    }
    out = key;
    return ERROR_SUCCESS;
}

// The key of a handle for an operation that needs these rights.
LONG keyFor(HKEY handle, REGSAM needed, std::shared_ptr<sim::RegKey> &key) {
    REGSAM access = 0;
    key = resolve(handle, access);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->deleted) return ERROR_KEY_DELETED;
    if ((access & needed) != needed) return ERROR_ACCESS_DENIED;
    if ((needed & kWriteRights) && !mayWrite(*key)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's character buffer of *size characters; on
// success *size is the name's length without its terminator.
LONG copyName(const std::string &name, LPSTR out, LPDWORD size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    if (!out || *size <= name.size()) return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, REGSAM sam, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    if (LONG rc = refusedRead()) return rc;
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = walk(parent, subKey, sam, false, key, nullptr)) return rc;
    sam = expand(sam);
    if (LONG rc = checkRights(*key, sam)) return rc;
    *result = addHandle(key, sam);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM sam, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    std::shared_ptr<sim::RegKey> key;
    bool created = false;
    if (LONG rc = walk(parent, subKey, sam, true, key, &created)) return rc;
    sam = expand(sam);
    if (LONG rc = checkRights(*key, sam)) return rc;
    *result = addHandle(key, sam);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY handle, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    if (LONG rc = refusedRead()) return rc;
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = keyFor(handle, KEY_QUERY_VALUE, key)) return rc;
    const sim::RegValue *value = key->findValue(name ? name : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    DWORD stored = static_cast<DWORD>(value->data.size());
    if (!size) return ERROR_SUCCESS;
    if (!data) {
        *size = stored;
        return ERROR_SUCCESS;
    }
    if (*size < stored) {
        *size = stored;
        return ERROR_MORE_DATA;
    }
    if (stored) std::memcpy(data, value->data.data(), stored);
    // A string stored without its terminator gets one when there is room;
    // the reported size stays the stored size.
    if (isStringType(value->type) && stored && value->data.back() != 0 && *size > stored) data[stored] = 0;
    *size = stored;
    return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY handle, LPCSTR name, DWORD, DWORD type, const BYTE *data, DWORD size) {
    if (!data && size) return ERROR_NOACCESS;
    auto lock = lockMachine();
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = keyFor(handle, KEY_SET_VALUE, key)) return rc;
    if (LONG rc = refusedWrite()) return rc;
    std::vector<BYTE> bytes(data, data + size);
    // A string whose count stops just short of its terminator keeps it.
    if (isStringType(type) && size && data[size - 1] != 0 && data[size] == 0) bytes.push_back(0);
    key->setValue(name ? name : "", type, std::move(bytes));
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteValueA(HKEY handle, LPCSTR name) {
    auto lock = lockMachine();
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = keyFor(handle, KEY_SET_VALUE, key)) return rc;
    const std::string valueName = name ? name : "";
    // Only a value that exists counts as a write.
    if (!key->findValue(valueName)) return ERROR_FILE_NOT_FOUND;
    if (LONG rc = refusedWrite()) return rc;
    key->eraseValue(valueName);
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteKeyA(HKEY parent, LPCSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = walk(parent, subKey, 0, false, key, nullptr)) return rc;
    if (!key->parent) return ERROR_ACCESS_DENIED;
    if (!mayWrite(*key) || !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    if (LONG rc = refusedWrite()) return rc;
    sim::Registry::removeChild(*key->parent, key->name);
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyExA(HKEY handle, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                          LPDWORD classSize, PFILETIME lastWrite) {
    if (reserved || !nameSize) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    if (LONG rc = refusedRead()) return rc;
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = keyFor(handle, KEY_ENUMERATE_SUB_KEYS, key)) return rc;
    if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key->subkeys.begin();
    std::advance(it, index);
    if (LONG rc = copyName(it->second->name, name, nameSize)) return rc;
    if (keyClass && classSize && *classSize) keyClass[0] = 0;
    if (classSize) *classSize = 0;
    if (lastWrite) *lastWrite = FILETIME{};
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueA(HKEY handle, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD dataSize) {
    if (reserved || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    if (LONG rc = refusedRead()) return rc;
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = keyFor(handle, KEY_QUERY_VALUE, key)) return rc;
    if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const sim::RegValue &value = key->values[index];
    DWORD stored = static_cast<DWORD>(value.data.size());
    if (data && *dataSize < stored) {
        *dataSize = stored;
        return ERROR_MORE_DATA;
    }
    if (LONG rc = copyName(value.name, name, nameSize)) return rc;
    if (type) *type = value.type;
    if (data && stored) std::memcpy(data, value.data.data(), stored);
    if (dataSize) *dataSize = stored;
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY handle, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                             LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                             LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                             PFILETIME lastWrite) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    if (LONG rc = refusedRead()) return rc;
    std::shared_ptr<sim::RegKey> key;
    if (LONG rc = keyFor(handle, KEY_QUERY_VALUE, key)) return rc;
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (auto &[n, child] : key->subkeys) maxKey = std::max<DWORD>(maxKey, static_cast<DWORD>(child->name.size()));
    for (auto &v : key->values) {
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (keyClass && classSize && *classSize) keyClass[0] = 0;
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(key->subkeys.size());
    if (maxSubKeyLength) *maxSubKeyLength = maxKey;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = static_cast<DWORD>(key->values.size());
    if (maxValueNameLength) *maxValueNameLength = maxName;
    if (maxValueLength) *maxValueLength = maxData;
    if (securityDescriptorSize) *securityDescriptorSize = 0;
    if (lastWrite) *lastWrite = FILETIME{};
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY handle) {
    sim::Hive hive;
    if (predefined(handle, hive)) return ERROR_SUCCESS;
    auto &m = machine();
    if (!m.handles.get<KeyObject>(reinterpret_cast<HANDLE>(handle))) return ERROR_INVALID_HANDLE;
    m.handles.close(reinterpret_cast<HANDLE>(handle));
    return ERROR_SUCCESS;
}
