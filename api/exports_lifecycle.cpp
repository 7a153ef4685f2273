// Starting, retargeting and ending the caller's use of the library.
//
// The caller loads the library, calls KOVA_Initial once with its tag (and
// the window for Native Wi-Fi events), lists the adapters, selects one with
// KOVA_AdapterSelect and ends with KOVA_DeInitial. The states this moves
// through are what the guards of every other export test:
//   loaded       only the exports without guards work;
//   initialised  the guarded exports answer -9 / 0 until a selected
//                adapter's device opens and the access-point object holds
//                the selection;
//   selected     everything works; the guards re-test the device each call;
//   released     exports that need the access-point object answer as not
//                initialised, those that use only the selected adapter's
//                device path keep working.
#include <cstring>
#include <new>

#include "api/exports_ap.h"
#include "api/gvar.h"
#include "platform/adapter_discovery.h"
#include "platform/debug_log.h"
#include "platform/registry_utils.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "softap/softap_vista.h"
#include "softap/softap_xp.h"

namespace {
// The tag is six characters, compared exactly at the start of the text.
constexpr char kCallerTag[] = KORVANE_CALLER_TAG;
constexpr int kCallerTagLength = 6;
static_assert(sizeof(kCallerTag) == kCallerTagLength + 1, "KORVANE_CALLER_TAG must be six characters");

// The registry editor is pointed at the driver key under this root.
const char kRegeditClassRoot[] = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\";

const char kTirselFileName[] = "Tirsel.dll";

bool AcceptsCallerTag(LPCSTR tag) {
    if (!tag || lstrlenA(tag) < kCallerTagLength) return false;
    for (int i = 0; i < kCallerTagLength; ++i)
        if (tag[i] != kCallerTag[i]) return false;
    return true;
}

void ReleaseSoftAP() {
    if (!gVar.pSoftAP) return;
    gVar.pSoftAP->DeInit();
    delete gVar.pSoftAP;
    gVar.pSoftAP = nullptr;
}

SoftAP *CreateSoftAP(LONG osCode, HWND notifyWindow) {
    if (IsVistaOrLaterCode(osCode)) {
        LONG encryptedPassword = gVar.pSettings ? gVar.pSettings->GetEncryptedPassword() : 1;
        return new (std::nothrow) SoftAP_Vista(notifyWindow, gVar.pRegistryClient, encryptedPassword);
    }
    if (IsWin9xCode(osCode)) return nullptr;         // no access point before Windows 2000
    return new (std::nothrow) SoftAP_XP(gVar.pRegistryClient);
}

// Companion libraries are loaded from the calling program's directory by
// full path, never through the search path.
HMODULE LoadTirsel() {
    char path[MAX_PATH];
    if (!BuildHostProgramFilePath(kTirselFileName, path, sizeof(path))) return nullptr;
    return LoadLibraryA(path);
}

// A record from the caller may carry texts that fill their fields; keep
// every text of the selected copy terminated so that no reader runs past it.
template <size_t N> void Terminate(CHAR (&field)[N]) { field[N - 1] = '\0'; }
void TerminateTexts(AdapterRecord &r) {
    Terminate(r.szName);
    Terminate(r.szHardwareIdPattern);
    Terminate(r.szDriverInstance);
    Terminate(r.szFriendlyName);
    Terminate(r.szDevicePath);
    Terminate(r.szNetCfgInstanceId);
    Terminate(r.szNtDeviceName);
    Terminate(r.szLocation);
    Terminate(r.szManufacturer);
}
}  // namespace

KOVA_EXPORT LONG KOVA_Initial(LPCSTR callerTag, HWND notifyWindow) {
    DebugPrint("[Korvane] --> KOVA_Initial()\n");
    if (!AcceptsCallerTag(callerTag)) return -1;

    // The new object starts without an adapter: the selection of gVar stays
    // (the exports that use only its device keep working), and the exports
    // that reach the object refuse until KOVA_AdapterSelect gives it one.
    ReleaseSoftAP();
    gVar.pSoftAP = CreateSoftAP(gVar.nOSCode, notifyWindow);
    gVar.bReady = true;

    // A second initialisation loads the library again: keep the new handle
    // and drop the old reference, so that KOVA_DeInitial's one release
    // really unloads it.
    HMODULE previous = gVar.m_hTirsel;
    gVar.m_hTirsel = LoadTirsel();
    if (previous) FreeLibrary(previous);
    if (!gVar.m_hTirsel) {
        DebugPrint("[Korvane] Load Tirsel.dll failed!\n");
        return -107;
    }
    DebugPrint("[Korvane] Load Tirsel.dll successfully\n");
    DebugPrint("[Korvane] <-- KOVA_Initial()\n");
    return 1;
}

KOVA_EXPORT void KOVA_DeInitial() {
    ReleaseHwidTable();
    ReleaseSoftAP();
    if (gVar.m_hTirsel) {
        FreeLibrary(gVar.m_hTirsel);
        gVar.m_hTirsel = nullptr;
    }
}

KOVA_EXPORT LONG KOVA_AdapterSelect(const AdapterRecord *adapterRecord, LONG reserved1, LONG reserved2) {
    if (!gVar.bReady || !gVar.pSoftAP) return -2;
    if (!adapterRecord) {
        DebugPrint("[Korvane] KOVA_AdapterSelect(): no adapter record given\n");
        return -9;
    }
    // The selected copy keeps its texts terminated, so a path that fills its
    // field could not be kept whole: it names no device.
    if (!std::memchr(adapterRecord->szDevicePath, 0, sizeof(adapterRecord->szDevicePath))) {
        DebugPrint("[Korvane] KOVA_AdapterSelect(): the device path fills its field\n");
        return -9;
    }
    if (!IsDeviceExist(adapterRecord->szDevicePath)) return -9;

    std::memcpy(&gVar.selectedAdapter, adapterRecord, sizeof(gVar.selectedAdapter));
    TerminateTexts(gVar.selectedAdapter);

    char keyPath[sizeof(kRegeditClassRoot) + sizeof(gVar.selectedAdapter.szDriverInstance)] = {};
    lstrcpynA(keyPath, kRegeditClassRoot, sizeof(keyPath));
    lstrcpynA(keyPath + lstrlenA(keyPath), gVar.selectedAdapter.szDriverInstance,
              static_cast<int>(sizeof(keyPath)) - lstrlenA(keyPath));
    CRegeditLastKey(gVar.pRegistryClient).SetLastKey(keyPath);

    LONG result = gVar.pSoftAP->AdapterSelect(&gVar.selectedAdapter, reserved1, reserved2);
    // A selection the object did not take (a Vista driver that does not
    // answer the probe, which leaves the object with no record or the one
    // selected before) or a record without a driver instance is no
    // selection: every export that reaches the object refuses then.
    if (result == 1 && !gVar.pSoftAP->HoldsAdapter(gVar.selectedAdapter)) {
        DebugPrintLevel(DEBUG_LEVEL_ERROR,
                        "[Korvane] KOVA_AdapterSelect(): the access point took no adapter record, none selected\n");
        return -2;
    }
    return result;
}
