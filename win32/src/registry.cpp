// advapi32 registry calls over the machine's registry.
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
    if ((sam & kWriteRights) && !key.standardUserWritable && !callerHasAdminRights()) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

HKEY addHandle(std::shared_ptr<sim::RegKey> key, REGSAM sam) {
    auto object = std::make_shared<KeyObject>();
    object->key = std::move(key);
    object->access = sam;
    return reinterpret_cast<HKEY>(machine().handles.add(object));
}

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

LONG WINAPI RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, REGSAM sam, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    REGSAM parentAccess;
    auto key = resolve(parent, parentAccess);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->deleted) return ERROR_KEY_DELETED;
    if (subKey && subKey[0] == '\\') return ERROR_BAD_PATHNAME;
    for (auto &part : sim::Registry::splitPath(subKey ? subKey : "")) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        key = it->second;
    }
    sam = expand(sam);
    if (LONG rc = checkRights(*key, sam)) return rc;
    *result = addHandle(key, sam);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM sam, LPSECURITY_ATTRIBUTES,
                            PHKEY result, LPDWORD disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    REGSAM parentAccess;
    auto key = resolve(parent, parentAccess);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->deleted) return ERROR_KEY_DELETED;
    if (subKey[0] == '\\') return ERROR_BAD_PATHNAME;
    bool created = false;
    for (auto &part : sim::Registry::splitPath(subKey)) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) {
            if (!key->standardUserWritable && !callerHasAdminRights()) return ERROR_ACCESS_DENIED;
            auto child = std::make_shared<sim::RegKey>();
            child->name = part;
            child->parent = key.get();
            child->standardUserWritable = key->standardUserWritable;
            key->subkeys[part] = child;
            key = child;
            created = true;
        } else {
            key = it->second;
        }
    }
    sam = expand(sam);
    if (LONG rc = checkRights(*key, sam)) return rc;
    *result = addHandle(key, sam);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY handle, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    auto lock = lockMachine();
    REGSAM access;
    auto key = resolve(handle, access);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->deleted) return ERROR_KEY_DELETED;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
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
    REGSAM access;
    auto key = resolve(handle, access);
    if (!key) return ERROR_INVALID_HANDLE;
    if (key->deleted) return ERROR_KEY_DELETED;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    sim::Hive hive;
    if (predefined(handle, hive) && !key->standardUserWritable && !callerHasAdminRights()) return ERROR_ACCESS_DENIED;
    std::vector<BYTE> bytes(data, data + size);
    // A string whose count stops just short of its terminator keeps it.
    if (isStringType(type) && size && data[size - 1] != 0 && data[size] == 0) bytes.push_back(0);
    key->setValue(name ? name : "", type, std::move(bytes));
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
