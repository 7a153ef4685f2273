// Registry values for the caller: no guard, each forwards to one platform
// function.
#include "api/exports.h"
#include "platform/registry_utils.h"

KOVA_EXPORT LONG KOVA_ReadRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, LPDWORD type, LPBYTE data,
                                   LPDWORD dataLength) {
    return QuGetRegValue(root, keyPath, valueName, type, data, dataLength);
}

KOVA_EXPORT LONG KOVA_WriteRegValue(HKEY root, LPCSTR keyPath, LPCSTR valueName, const BYTE *data, DWORD type,
                                    DWORD dataLength) {
    return SetRegValue(root, keyPath, valueName, data, type, dataLength);
}
