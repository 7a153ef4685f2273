// shlwapi's registry tree functions, built on the registry calls as the
// shell builds them: a tree is deleted leaves first and copied value by
// value, so the rights and view rules of each step apply.
#include <shlwapi.h>

#include <string>
#include <vector>

#include "stand_in.h"

namespace {

std::vector<std::string> subkeyNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    return names;
}

LONG deleteTree(HKEY parent, const std::string &subKey) {
    HKEY key;
    LONG rc = RegOpenKeyExA(parent, subKey.c_str(), 0, KEY_READ | DELETE, &key);
    if (rc != ERROR_SUCCESS) return rc;
    for (auto &name : subkeyNames(key)) {
        rc = deleteTree(key, name);
        if (rc != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? RegDeleteKeyA(parent, subKey.c_str()) : rc;
}

LONG copyValues(HKEY from, HKEY to) {
    char name[16384];
    std::vector<BYTE> data(1024);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof(name), type = 0, dataSize = static_cast<DWORD>(data.size());
        LONG rc = RegEnumValueA(from, i, name, &nameSize, nullptr, &type, data.data(), &dataSize);
        if (rc == ERROR_MORE_DATA) {
            data.resize(dataSize);
            --i;
            continue;
        }
        if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) return rc;
        // Exactly the stored bytes: a string without terminator stays so.
        std::vector<BYTE> exact(data.begin(), data.begin() + dataSize);
        exact.push_back(1);  // keeps RegSetValueExA from adopting a terminator
        rc = RegSetValueExA(to, name, 0, type, exact.data(), dataSize);
        if (rc != ERROR_SUCCESS) return rc;
    }
}

LONG copyTree(HKEY from, HKEY to) {
    LONG rc = copyValues(from, to);
    for (auto &name : subkeyNames(from)) {
        if (rc != ERROR_SUCCESS) break;
        HKEY source, destination;
        rc = RegOpenKeyExA(from, name.c_str(), 0, KEY_READ, &source);
        if (rc != ERROR_SUCCESS) break;
        rc = RegCreateKeyExA(to, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &destination, nullptr);
        if (rc == ERROR_SUCCESS) {
            rc = copyTree(source, destination);
            RegCloseKey(destination);
        }
        RegCloseKey(source);
    }
    return rc;
}

}  // namespace

DWORD WINAPI SHDeleteKeyA(HKEY parent, LPCSTR subKey) {
    auto lock = win32::lockMachine();
    return static_cast<DWORD>(deleteTree(parent, subKey ? subKey : ""));
}

DWORD WINAPI SHCopyKeyA(HKEY source, LPCSTR subKey, HKEY destination, DWORD) {
    auto lock = win32::lockMachine();
    HKEY from = source;
    if (subKey && *subKey) {
        LONG rc = RegOpenKeyExA(source, subKey, 0, KEY_READ, &from);
        if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    }
    LONG rc = copyTree(from, destination);
    if (from != source) RegCloseKey(from);
    return static_cast<DWORD>(rc);
}
