#include "oid_request.h"

#include <cstring>
#include <new>

#include "api/gvar.h"
#include "platform/debug_log.h"
#include "platform/system_info.h"

namespace {

// Opens the device for one request, or logs why not. An empty path is an
// access-point object before its first adapter selection: nothing is opened.
HANDLE openRequestDevice(LPCSTR devicePath, LPCSTR caller) {
    if (!devicePath || devicePath[0] == '\0') {
        DebugPrint("[Korvane] %s(): Get Mac file failed!\n", caller);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE device = CreateFileA(devicePath, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) DebugPrint("[Korvane] %s(): create Mac file failed!\n", caller);
    return device;
}

}  // namespace

LONG OIDQueryInfo(LPCSTR devicePath, DWORD oid, LPVOID buffer, DWORD length, LPDWORD bytesReturned) {
    HANDLE device = openRequestDevice(devicePath, "OIDQueryInfo");
    if (device == INVALID_HANDLE_VALUE) return 0;
    // Callers that do not want the count may pass none; the control call
    // needs somewhere to put it all the same.
    DWORD localCount = 0;
    LPDWORD count = bytesReturned ? bytesReturned : &localCount;
    *count = 0;
    DWORD requested = oid;
    BOOL ok = DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &requested, sizeof requested, buffer, length,
                              count, nullptr);
    if (ok) {
        DebugPrint("[Korvane] OIDQueryInfo(): DeviceIoControl() successfully!! Oid = 0x%X, InfoBufferLen = %d ; "
                   "pBytesReturn = %d\n",
                   oid, length, *count);
    } else {
        DWORD error = GetLastError();
        DebugPrint("[Korvane] OIDQueryInfo(): DeviceIoControl() Failed! Oid = 0x%X, GetLastError() = %d ; "
                   "InfoBufferLen = %d ; pBytesReturn = %d\n",
                   oid, error, length, *count);
    }
    CloseHandle(device);
    return ok ? 1 : 0;
}

LONG OIDSetInfo(LPCSTR devicePath, DWORD oid, LPVOID buffer, DWORD length) {
    HANDLE device = openRequestDevice(devicePath, "OIDSetInfo");
    if (device == INVALID_HANDLE_VALUE) return 0;
    const LONG osCode = gVar.nOSCode;
    DWORD marked = MarkSetOid(osCode, oid);
    // XP x64 takes the value from a private copy rather than from the
    // caller's buffer. Without memory for the copy nothing is sent.
    const bool xpX64 = osCode == WINOS_XP_X64;
    BYTE *copy = nullptr;
    LPVOID sent = buffer;
    if (xpX64 && length != 0 && buffer) {
        copy = new (std::nothrow) BYTE[length];
        if (!copy) {
            DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] OIDSetInfo(): no memory for the request, Oid = 0x%X not sent\n",
                            marked);
            CloseHandle(device);
            return 0;
        }
        std::memcpy(copy, buffer, length);
        sent = copy;
    }
    DWORD count = 0;
    BOOL ok = DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &marked, sizeof marked, sent, length, &count,
                              nullptr);
    if (!ok) {
        DWORD error = GetLastError();
        if (xpX64)
            DebugPrint("[Korvane] OIDSetInfo(): DeviceIoControl() failed!\n");
        else
            DebugPrint("[Korvane] OIDSetInfo(): DeviceIoControl() Failed! Oid = 0x%X, GetLastError() = %d\n", marked,
                       error);
    }
    if (copy) {
        SecureZeroMemory(copy, length);  // set requests carry keys
        delete[] copy;
    }
    CloseHandle(device);
    return ok ? 1 : 0;
}

LONG IsDriverResponding(LPCSTR devicePath) {
    DWORD version = 0;
    return GetFirmwareVer(devicePath, &version) == 1 ? 1 : 0;
}

LONG GetMacAddrs(LPCSTR devicePath, LPBYTE macAddress) {
    DWORD count = 0;
    if (OIDQueryInfo(devicePath, OID_802_3_CURRENT_ADDRESS, macAddress, 6, &count) != 1) {
        DebugPrint("[Korvane] GetMacAddrs: Query OID_802_3_CURRENT_ADDRESS Failed!\n");
        return 0;
    }
    return 1;
}

LONG GetEEPROMVer(LPCSTR devicePath, LPDWORD version) {
    DWORD count = 0;
    DWORD oid = SelectOid(gVar.nOSCode, QN_OID_802_11_QUERY_EEPROM_VERSION, QN_OID_QUERY_EEPROM_VERSION);
    return OIDQueryInfo(devicePath, oid, version, sizeof(DWORD), &count);
}

LONG GetFirmwareVer(LPCSTR devicePath, LPDWORD version) {
    DWORD count = 0;
    DWORD oid = SelectOid(gVar.nOSCode, QN_OID_802_11_QUERY_FIRMWARE_VERSION, QN_OID_QUERY_FIRMWARE_VERSION);
    return OIDQueryInfo(devicePath, oid, version, sizeof(DWORD), &count);
}

LONG GetSideBandParaFromE2PROM_BG(LPCSTR devicePath, LPLONG sideBand) {
    QN_HARDWARE_REGISTER reg = {QN_REGISTER_SPACE_EEPROM, kSideBandEepromOffset, 0};
    DWORD count = 0;
    DWORD oid = SelectOid(gVar.nOSCode, QN_OID_802_11_QUERY_HARDWARE_REGISTER, QN_OID_QUERY_HARDWARE_REGISTER);
    LONG result = OIDQueryInfo(devicePath, oid, &reg, sizeof reg, &count);
    // The callers only need a usable side-band setting; the EEPROM word does
    // not change it.
    if (sideBand) *sideBand = 1;
    return result;
}
