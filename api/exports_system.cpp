// System questions: no guard, each forwards to one platform function.
#include "api/exports.h"
#include "api/guards.h"
#include "platform/system_info.h"

KOVA_EXPORT LONG KOVA_GetWinOS() {
    LONG os = 0;
    GetWinOS(&os);
    return os;
}

KOVA_EXPORT LONG KOVA_IsWow64() { return IsWow64(); }

KOVA_EXPORT LONG KOVA_DetectUserAdmin() { return DetectUserAdmin(); }

KOVA_EXPORT LONG KOVA_DetectMoreThanOneProcess() { return DetectMoreThanOneProcess(); }

KOVA_EXPORT LONG KOVA_IsFileExist(LPCSTR path) {
    return guard::Unguarded(guard::Given("KOVA_IsFileExist", path), 0, [&] { return IsFileExist(path); });
}

KOVA_EXPORT LONG KOVA_StopXpZeroConfig() { return StopXpZeroConfig(); }

LONG KOVA_GetWinEdition() {
    LONG edition = 0;
    if (GetWinEdition(&edition) != 1) return 0;
    return edition;
}
