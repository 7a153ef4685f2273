// libFuzzer target for the driver's answers: every value the library queries
// from the adapter's driver is outside input.
//
// The first input byte chooses Windows XP or Windows 7 (bit 0). The rest is a
// sequence of counted chunks, one per identifier that the flows below query
// (learnt once per system from a run against the driver's own answers, in
// identifier order); a length byte of 255 leaves that identifier to the
// driver, any other chunk is its answer, short or long. Then the caller's
// queries and a configuration round run over those answers: every output
// record keeps its guard bytes, its texts terminated, and nothing crashes.
#include <algorithm>
#include <set>
#include <vector>

#include "api/exports_config.h"
#include "api/exports_defaults.h"
#include "api/exports_status.h"
#include "api/exports_store.h"
#include "fuzz_machine.h"
#include "softap/softap_records.h"
#include "softap/wlan_status.h"

namespace {

using kvfuzz::Guarded;
using kvfuzz::require;

void runFlows() {
    {
        Guarded<ApWLANStatus> status;
        KOVA_QueryApWLANStatus(status.get());
        status.check();
    }
    {
        Guarded<pApConfigData> config;
        Guarded<ApOidRecords> records;
        std::memset(config.get(), 0, sizeof(pApConfigData));
        std::memset(records.get(), 0, sizeof(ApOidRecords));
        KOVA_ReadConfigData(config.get());
        config.check();
        KOVA_SetConfigData(config.get(), records.get());
        config.check();
        records.check();
    }
    {
        Guarded<NDIS_802_11_CONFIGURATION> configuration;
        KOVA_Query80211CONFIGURATION(configuration.get());
        configuration.check();
        Guarded<BACapRecord> baCap;
        KOVA_QueryBACap(baCap.get());
        baCap.check();
        Guarded<BYTE[6]> mac;
        KOVA_GetMacAddrs(*mac.get());
        mac.check();
        Guarded<WORD> ht;
        KOVA_QueryHTStatus(ht.get());
        ht.check();
    }
    LONG rssi = 0, swOn = 0, hwOn = 0, model = 0;
    DWORD word = 0;
    KOVA_QuerySignalStrength(&rssi);
    KOVA_QuerySWRadioState(&swOn, &hwOn);
    KOVA_GetCurrentDeviceModel(&model);
    KOVA_GetEEPROMVer(&word);
    KOVA_GetFirmwareVer(&word);
    KOVA_QueryAntennaNumber(&word);
    KOVA_QueryInitialState(&word);
    KOVA_CheckAllowBW40ForBand(&word);
    KOVA_QueryOPMode();
    KOVA_Is80211NSupport();
    KOVA_Is80211ASupport();
    KOVA_InitAPSettings();
}

// The identifiers that the flows query on this system, in order.
std::vector<DWORD> learnQueries(bool windows7) {
    kvfuzz::FuzzMachine m(windows7);
    if (!m.bringUp()) std::abort();
    m.driver.clearRequests();
    runFlows();
    std::set<DWORD> oids;
    for (const auto &r : m.driver.requests())
        if (!r.set && r.oid) oids.insert(r.oid);
    return {oids.begin(), oids.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::vector<DWORD> queries[2] = {learnQueries(false), learnQueries(true)};
    kvfuzz::InputReader in(data, size);
    const bool windows7 = in.byte() & 1;
    kvfuzz::FuzzMachine m(windows7);
    for (DWORD oid : queries[windows7]) {
        if (in.empty()) break;
        std::optional<std::string> answer = in.optionalChunk();
        if (answer) m.driver.answerOid(oid, sim::driver::Bytes(answer->begin(), answer->end()));
    }
    if (m.bringUp()) runFlows();
    return 0;
}
