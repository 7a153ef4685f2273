// libFuzzer target for the ini files beside the calling program: Korvane.ini
// (the library's settings, read at load), HWID.ini (the chip families, read
// by the search), APDefault.ini (the access point's defaults) and Tirsel.ini
// (the fallback DHCP server addresses).
//
// Byte 0: bit 0 Windows 7 (else XP). Then the four files' texts in that
// order, separated by NUL bytes. The library loads, searches, reads and
// writes its defaults and enables and disables the DHCP server with Tirsel
// reporting both server addresses missing: records keep their guard bytes,
// counts stay within their lists, and nothing crashes.
#include "api/exports_defaults.h"
#include "api/exports_dhcp.h"
#include "api/exports_store.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kvfuzz::InputReader in(data, size);
    kvfuzz::FuzzMachine m(in.byte() & 1);
    m.writeProgramFile("Korvane.ini", in.text());
    m.writeProgramFile("HWID.ini", in.text());
    m.writeProgramFile("APDefault.ini", in.text());
    m.writeProgramFile("Tirsel.ini", in.text());
    m.tirsel->script(sim::TirselDll::kEnableEx,
                     {sim::TirselDll::kFirstAddressMissing, sim::TirselDll::kSecondAddressMissing, 0});
    if (!m.bringUp()) return 0;

    kvfuzz::Guarded<pApConfigData> defaults;
    KOVA_GetAPDefault(defaults.get());
    defaults.check();
    KOVA_InitAPSettings();
    kvfuzz::Guarded<pApConfigData> config;
    std::memset(config.get(), 0, sizeof(pApConfigData));
    KOVA_ReadConfigData(config.get());
    config.check();
    KOVA_EnableDhcpServer();
    KOVA_DisableDhcpServer();
    return 0;
}
