// The firewall export: the display name in the system's ANSI code page, then
// the firewall request.
#include "api/exports_firewall.h"

#include "platform/debug_log.h"
#include "softap/firewall.h"

KOVA_EXPORT LONG KOVA_SetFirewall(LPCSTR path, LPCWSTR name) {
    if (!path || !name) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] KOVA_SetFirewall: no program path or name given\n");
        return 1;
    }
    // Two bytes per character is the most an ANSI code page needs.
    CHAR ansiName[2 * kFirewallTextMax + 1] = {};
    if (lstrlenW(name) > kFirewallTextMax ||
        WideCharToMultiByte(CP_ACP, 0, name, -1, ansiName, sizeof(ansiName), nullptr, nullptr) == 0) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR, "[Korvane] KOVA_SetFirewall: the name does not fit the firewall entry\n");
        return 1;
    }
    return SetFirewallRequest(path, ansiName);
}
