// The library's process-wide state. Zero when the library is loaded; the
// application object sets the OS code, the settings and the registry client,
// the exported functions the rest.
#pragma once
#include <windows.h>

#include <atomic>

#include "platform/adapter_record.h"

class SoftAP;
class CIniSettings;
class CRegistryClient;

struct GlobalVar {
    LONG nOSCode;
    bool bReady;                     // KOVA_Initial accepted the caller tag
    AdapterRecord selectedAdapter;   // copied by KOVA_AdapterSelect
    SoftAP *pSoftAP;
    CIniSettings *pSettings;
    CRegistryClient *pRegistryClient;
    HMODULE m_hTirsel;
    AdapterList *pHwidTable;
    bool bHwidTableLoaded;
    // The DHCP enable counter: a disable on another thread cancels a
    // waiting enable through it.
    std::atomic<LONG> nEnableDhcpServer;
};

extern GlobalVar gVar;
