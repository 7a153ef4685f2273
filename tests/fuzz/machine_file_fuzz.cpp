// libFuzzer target for the machine file: the text that describes a simulated
// PC to kovademo and to the test programs. Every text either loads or gives
// an error naming the file and its line; a machine that loads carries the
// library through load, search, selection and a status poll.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "api/exports_status.h"
#include "fuzz_machine.h"
#include "softap/wlan_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/korvane-machine-fuzz-" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    std::unique_ptr<sim::Machine> machine = sim::loadMachineFile(path, error);
    std::remove(path.c_str());
    if (!machine) {
        kvfuzz::require(error.find(path) != std::string::npos);
        return 0;
    }
    kvfuzz::require(error.empty());
    sim::ScopedMachine scope(*machine);
    {
        CKorvaneApp app;
        const LONG initial = KOVA_Initial(KORVANE_CALLER_TAG, nullptr);
        if (initial == 1 || initial == -107) {  // -107: no Tirsel.dll, still ready
            std::unique_ptr<BYTE[]> bytes(new BYTE[AdapterListSize(4)]());
            auto *list = reinterpret_cast<AdapterList *>(bytes.get());
            if (KOVA_GetAvailableAdapters(list, 4) == 1 && list->nCount > 0 &&
                KOVA_AdapterSelect(&list->records[0], 0, 0) == 1) {
                kvfuzz::Guarded<ApWLANStatus> status;
                KOVA_QueryApWLANStatus(status.get());
                status.check();
            }
        }
        KOVA_DeInitial();
    }
    return 0;
}
