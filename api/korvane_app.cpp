// Load: the OS code first (no settings exist yet, so nothing is logged),
// then the settings, then the registry client built from them. Unload
// wipes the kept pre-shared key, deletes the settings and the registry
// client in that order and leaves the access-point object, Tirsel.dll and
// the HWID table to KOVA_DeInitial.
#include "korvane_app.h"

#include <new>

#include "api/gvar.h"
#include "platform/psk_cache.h"
#include "platform/registry_client.h"
#include "platform/settings.h"
#include "platform/system_info.h"

BEGIN_MESSAGE_MAP(CKorvaneApp, CWinApp)
END_MESSAGE_MAP()

CKorvaneApp::CKorvaneApp() : CWinApp(nullptr) {
    // Builds the kept key's lock before this object is complete, so that the
    // lock outlives the wipe in the destructor.
    ClearPskCache();
    GetWinOS(&gVar.nOSCode);
    gVar.pSettings = new (std::nothrow) CIniSettings();
    // Without a settings object the registry client takes the settings'
    // defaults.
    const CIniSettings *s = gVar.pSettings;
    gVar.pRegistryClient = new (std::nothrow) CRegistryClient(
        s ? s->GetAllowStandardUserSetAdvance() : 1, s ? s->GetAllowStandardUserSetProfile() : 0,
        s ? s->GetEncryptedPassword() : 1, DetectUserAdmin(), IsVistaOrLaterCode(gVar.nOSCode) ? 1 : 0);
}

CKorvaneApp::~CKorvaneApp() {
    ClearPskCache();
    delete gVar.pSettings;
    gVar.pSettings = nullptr;
    delete gVar.pRegistryClient;
    gVar.pRegistryClient = nullptr;
}
