// The registry helpers over the registry client. Every key a helper opens
// is closed before it returns; a key that the client's fall-back answered
// without opening stays null and is not closed.
#include "platform/registry_utils.h"

#include <shlwapi.h>

#include <climits>
#include <cstring>
#include <vector>

#include "api/gvar.h"
#include "platform/debug_log.h"
#include "platform/ini_lists.h"
#include "platform/registry_client.h"
#include "platform/system_info.h"

namespace {

const char kRegeditKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";

// A 32-bit process on 64-bit Windows sees a redirected SOFTWARE key unless
// it asks for a view.
bool underWow64() { return gVar.nOSCode >= WINOS_XP_X64 && IsWow64() == 1; }
REGSAM view32() { return underWow64() ? KEY_WOW64_32KEY : 0; }
REGSAM view64() { return underWow64() ? KEY_WOW64_64KEY : 0; }

void closeKey(HKEY key) {
    if (key) RegCloseKey(key);
}

// Opens root\keyPath through the client, runs one operation on the key and
// closes it: 1, -1 without a client, -4 when the key cannot be opened, -5
// when the operation fails. On -4 and -5 the failed step's Win32 error is
// the thread's last error, so that a caller can tell a key or value that
// does not exist from one the registry refused to show.
template <class Operation> LONG onOpenKey(HKEY root, LPCSTR keyPath, REGSAM access, Operation operation) {
    CRegistryClient *client = gVar.pRegistryClient;
    if (!client) return REGUTIL_NO_CLIENT;
    HKEY key = nullptr;
    if (LONG open = client->OpenKey(root, keyPath, 0, access, &key, REG_KIND_ADVANCE); open != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(open));
        return REGUTIL_OPEN_FAILED;
    }
    LONG rc = operation(*client, key);
    closeKey(key);
    if (rc == ERROR_SUCCESS) return REGUTIL_OK;
    SetLastError(static_cast<DWORD>(rc));
    return REGUTIL_READ_FAILED;
}

// atoi as the Windows C runtime has it: leading blanks, an optional sign,
// digits; out-of-range values saturate instead of being undefined.
LONG textToLong(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<LONG>(value);
}

// All section names of an ini file. A list still cut in the largest buffer
// loses its last name, which may be a cut one.
std::vector<std::string> sectionNames(LPCSTR iniPath) {
    std::vector<CHAR> buffer;
    DWORD n = 0;
    const bool whole = ReadIniList(
        [&](LPSTR out, DWORD size) { return GetPrivateProfileSectionNamesA(out, size, iniPath); }, buffer, n);
    std::vector<std::string> names;
    for (DWORD i = 0; i < n && buffer[i];) {
        std::string name(&buffer[i]);
        i += static_cast<DWORD>(name.size()) + 1;
        names.push_back(std::move(name));
    }
    if (!whole && !names.empty()) {
        DebugPrint("[Korvane] %s has too many sections, listed in part\n", iniPath);
        names.pop_back();
    }
    return names;
}

}  // namespace

LONG SetRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, const BYTE *data, DWORD type, DWORD dataLength) {
    CRegistryClient *client = gVar.pRegistryClient;
    if (!client) return REGUTIL_NO_CLIENT;
    if (!data && dataLength) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] SetRegValue(%s), no data\n", valueName ? valueName : "");
        return REGUTIL_WRITE_FAILED;
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (client->CreateKey(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition, REG_KIND_ADVANCE) != ERROR_SUCCESS)
        return REGUTIL_OPEN_FAILED;
    LONG rc = client->SetValue(key, valueName, 0, type, data, dataLength, keyPath, REG_KIND_ADVANCE, root, 1);
    closeKey(key);
    return rc == ERROR_SUCCESS ? REGUTIL_OK : REGUTIL_WRITE_FAILED;
}

LONG QuGetRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPDWORD type, LPBYTE data, LPDWORD dataLength) {
    return onOpenKey(root, keyPath, KEY_READ | view32(), [&](CRegistryClient &client, HKEY key) {
        return client.QueryValue(key, valueName, nullptr, type, data, dataLength, 1);
    });
}

LONG QuGetRegText(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPSTR out, DWORD outSize) {
    if (!out || outSize == 0) return REGUTIL_READ_FAILED;
    std::memset(out, 0, outSize);
    DWORD length = outSize;
    LONG rc = QuGetRegValue(root, keyPath, valueName, nullptr, reinterpret_cast<LPBYTE>(out), &length);
    if (rc != REGUTIL_OK) {
        out[0] = '\0';
        return rc;
    }
    out[length < outSize ? length : outSize - 1] = '\0';
    return REGUTIL_OK;
}

namespace {
LONG deleteTreeIn(REGSAM view, LPCSTR parentPath, LPCSTR subKeyName) {
    return onOpenKey(HKEY_LOCAL_MACHINE, parentPath, KEY_ALL_ACCESS | view, [&](CRegistryClient &client, HKEY key) {
        return client.DeleteTree(key, subKeyName, parentPath, REG_KIND_PROFILE);
    });
}
}  // namespace

LONG DeleteRegKey(LPCSTR parentPath, LPCSTR subKeyName) { return deleteTreeIn(view64(), parentPath, subKeyName); }

LONG DeleteCopiedRegKey(LPCSTR parentPath, LPCSTR subKeyName) { return deleteTreeIn(0, parentPath, subKeyName); }

LONG DeleteRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName) {
    return onOpenKey(root, keyPath, KEY_ALL_ACCESS | view64(), [&](CRegistryClient &client, HKEY key) {
        return client.DeleteValue(key, valueName, root, keyPath, REG_KIND_ADVANCE);
    });
}

LONG CopyRegKey(LPCSTR sourceParentPath, LPCSTR destinationPath, LPCSTR sourceSubKeyName) {
    CRegistryClient *client = gVar.pRegistryClient;
    if (!client) return ERROR_INVALID_HANDLE;
    HKEY source = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, sourceParentPath, 0, KEY_QUERY_VALUE, &source);
    if (rc != ERROR_SUCCESS) return rc;
    HKEY destination = nullptr;
    rc = client->OpenKey(HKEY_LOCAL_MACHINE, destinationPath, 0, KEY_ALL_ACCESS, &destination, REG_KIND_ADVANCE);
    if (rc == ERROR_SUCCESS) {
        rc = client->CopyKey(source, sourceSubKeyName, destination, 0, sourceParentPath, destinationPath,
                             REG_KIND_ADVANCE);
    } else {
        // A destination that does not exist yet is created and filled
        // directly: the service has no request for create-and-copy.
        DWORD disposition = 0;
        rc = client->CreateKey(HKEY_LOCAL_MACHINE, destinationPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &destination, &disposition, REG_KIND_ADVANCE);
        if (rc == ERROR_SUCCESS) rc = SHCopyKeyA(source, sourceSubKeyName, destination, 0);
    }
    closeKey(destination);
    closeKey(source);
    return rc;
}

LONG QuCopyRegValues(HKEY source, HKEY destination, LPCSTR destinationPath) {
    DebugPrint("[Korvane] --> QuCopyRegValues()\n");
    CRegistryClient *client = gVar.pRegistryClient;
    auto failed = []() {
        DebugPrint("[Korvane] <-- QuCopyRegValues(), Return FALSE\n");
        return 0;
    };
    if (!client) return failed();
    // The usual buffers hold a 259-character name and 2056 bytes of data;
    // a larger value is read with buffers of its size rather than lost.
    std::vector<char> name(260);
    // One byte more than the data: see below.
    std::vector<BYTE> data(2056 + 1);
    for (DWORD index = 0;;) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size() - 1);
        DWORD type = 0;
        LONG rc = RegEnumValueA(source, index, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA && name.size() < 16384) {
            name.assign(16384, '\0');
            if (dataSize >= data.size()) data.assign(dataSize + 1, 0);
            continue;
        }
        if (rc == ERROR_MORE_DATA && dataSize >= data.size() && dataSize <= (1u << 24)) {
            data.assign(dataSize + 1, 0);
            continue;
        }
        if (rc != ERROR_SUCCESS) return failed();
        // A text stored without its terminator stays without one: the
        // registry takes in a zero that follows the counted bytes.
        data[dataSize] = 1;
        if (client->SetValue(destination, name.data(), 0, type, data.data(), dataSize, destinationPath,
                             REG_KIND_ADVANCE, HKEY_LOCAL_MACHINE, 0) != ERROR_SUCCESS)
            return failed();
        ++index;
    }
    DebugPrint("[Korvane] <-- QuCopyRegValues(), Return TRUE\n");
    return 1;
}

LONG EnumRegSubKey(HKEY root, LPCSTR keyPath, DWORD index, LPSTR out) {
    if (!out) return REGUTIL_READ_FAILED;
    out[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return REGUTIL_OPEN_FAILED;
    DWORD size = kRegSubKeyNameSize;
    LONG rc = RegEnumKeyExA(key, index, out, &size, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        out[0] = '\0';
        return REGUTIL_READ_FAILED;
    }
    return REGUTIL_OK;
}

std::string ReadIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPCSTR file) {
    char buffer[256] = {};
    GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof(buffer), file);
    return buffer;
}

LONG ImportIniToRegistry(LPCSTR keyPath, LPCSTR iniPath) {
    if (!IsFileExist(iniPath)) return REGUTIL_NO_FILE;
    for (const std::string &section : sectionNames(iniPath)) {
        std::string name = ReadIniString(section.c_str(), "RegName", "", iniPath);
        std::string typeText = ReadIniString(section.c_str(), "RegType", "", iniPath);
        std::string text = ReadIniString(section.c_str(), "RegValue", "", iniPath);
        BYTE value[256] = {};
        DWORD type = REG_SZ;
        DWORD length = static_cast<DWORD>(text.size());
        std::memcpy(value, text.data(), text.size());
        if (typeText == "REG_BINARY") {
            type = REG_BINARY;
        } else if (typeText == "REG_DWORD") {
            type = REG_DWORD;
            DWORD number = static_cast<DWORD>(textToLong(text.c_str()));
            std::memset(value, 0, sizeof(value));
            for (int i = 0; i < 4; ++i) value[i] = static_cast<BYTE>(number >> (8 * i));
            length = 4;
        } else if (typeText == "REG_MULTI_SZ") {
            type = REG_MULTI_SZ;
            length = static_cast<DWORD>(text.size()) + 1;
        }
        LONG rc = SetRegValue(HKEY_LOCAL_MACHINE, keyPath, name.c_str(), value, type, length);
        if (rc != REGUTIL_OK) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] ImportIniToRegistry(), [%s] not written (%d)\n",
                            section.c_str(), rc);
            return rc;
        }
    }
    return REGUTIL_OK;
}

LONG CRegeditLastKey::GetRootName(LPSTR out) {
    if (!out) return 0;
    out[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegeditKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    char lastKey[256] = {};
    DWORD size = sizeof(lastKey) - 1;
    LONG rc = RegQueryValueExA(key, "LastKey", nullptr, nullptr, reinterpret_cast<LPBYTE>(lastKey), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return 0;
    const char *slash = std::strchr(lastKey, '\\');
    if (!slash) return 0;
    lstrcpynA(out, lastKey, static_cast<int>(slash - lastKey) + 1);
    return 1;
}

void CRegeditLastKey::SetLastKey(LPCSTR keyPath) {
    char root[256];
    if (!m_pClient || !keyPath || !GetRootName(root)) return;
    HKEY key = nullptr;
    if (m_pClient->OpenKey(HKEY_CURRENT_USER, kRegeditKey, 0, KEY_ALL_ACCESS, &key, REG_KIND_ADVANCE) != ERROR_SUCCESS)
        return;
    std::string text = std::string(root) + "\\HKEY_LOCAL_MACHINE\\" + keyPath;
    m_pClient->SetValue(key, "LastKey", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                        static_cast<DWORD>(text.size()), kRegeditKey, REG_KIND_ADVANCE, HKEY_CURRENT_USER, 1);
    closeKey(key);
}
