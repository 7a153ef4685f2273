// One status poll (KOVA_QueryApWLANStatus) on the maker's adapter, the Vista
// query on Windows 7 beside the 2000/XP query on Windows XP: how many driver
// requests and WLAN service calls one poll makes, and its CPU time with
// logging off (DebugMode=0) and on (DebugMode=3).
//
// The exports are called as library code (korvane_static) after the
// application object was built on the machine, as a load would build it.
//
//   bench_status_bench [polls]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "api/exports_status.h"
#include "api/korvane_app.h"
#include "bench/xp_access_point.h"
#include "driver/replacement_driver.h"
#include "machine.h"
#include "softap/wlan_status.h"
#include "wlan_service.h"

namespace {

struct Counts {
    size_t requests = 0;     // driver requests
    unsigned opens = 0;      // device opens, the export guard's device check included
    size_t wlanCalls = 0;    // WLAN service calls
};

// The library loaded, initialised and the adapter selected on a machine of
// the generation, whose Korvane.ini has the given DebugMode; on Windows 7
// the adapter's WLAN interface is connected.
class Bench {
public:
    Bench(bool vista, int debugMode)
        : adapter_(sim::driver::addMakerAdapter(machine_)), driver_(sim::driver::driverOf(adapter_)) {
        if (vista) {
            machine_.setWindows(6, 1, 7601);
            wlan_ = &sim::installWlanService(machine_);
            wlan_->interfaceOf(adapter_)->connect("Lab", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
        } else {
            machine_.setWindows(5, 1, 2600);
        }
        app_ = kvbench::bringUp(machine_, adapter_, debugMode);
    }
    ~Bench() { kvbench::tearDown(app_); }

    LONG poll() {
        ApWLANStatus status{};
        return KOVA_QueryApWLANStatus(&status);
    }
    Counts count() {
        driver_.clearRequests();
        unsigned opensBefore = driver_.opens();
        size_t wlanBefore = wlan_ ? wlan_->calls().size() : 0;
        if (poll() != 1) std::fprintf(stderr, "KOVA_QueryApWLANStatus failed\n");
        Counts c;
        c.requests = driver_.requestCount();
        c.opens = driver_.opens() - opensBefore;
        c.wlanCalls = wlan_ ? wlan_->calls().size() - wlanBefore : 0;
        return c;
    }
    // Process CPU seconds per poll, the best of five runs (the least disturbed).
    double secondsPerPoll(int polls) {
        double best = 0;
        for (int run = 0; run < 5; ++run) {
            std::clock_t start = std::clock();
            for (int i = 0; i < polls; ++i) {
                poll();
                // The machine keeps every request and log line; keep that small.
                if ((i & 63) == 63) {
                    driver_.clearRequests();
                    machine_.debug.clear();
                }
            }
            double t = double(std::clock() - start) / CLOCKS_PER_SEC / polls;
            if (run == 0 || t < best) best = t;
        }
        return best;
    }
    size_t logLines() {
        machine_.debug.clear();
        poll();
        return machine_.debug.lines().size();
    }

private:
    sim::Machine machine_;
    sim::ScopedMachine scope_{machine_};
    sim::Adapter &adapter_;
    sim::driver::ReplacementDriver &driver_;
    sim::WlanService *wlan_ = nullptr;
    std::unique_ptr<CKorvaneApp> app_;
};

}  // namespace

int main(int argc, char **argv) {
    int polls = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (polls <= 0) polls = 2000;
    const struct {
        const char *name;
        bool vista;
    } generations[] = {{"Vista query (Windows 7)", true}, {"2000/XP query (Windows XP)", false}};

    std::printf("one KOVA_QueryApWLANStatus, 802.11n chip family:\n");
    std::printf("  %-28s %9s %8s %10s %12s %12s %10s\n", "", "requests", "opens", "WLAN calls", "CPU log off",
                "CPU log on", "log lines");
    for (const auto &g : generations) {
        Counts c;
        double seconds[2] = {};
        size_t lines = 0;
        for (int i = 0; i < 2; ++i) {
            Bench bench(g.vista, i == 0 ? 0 : 3);
            bench.poll();  // the first sample starts the counters
            if (i == 0) c = bench.count();
            else lines = bench.logLines();
            seconds[i] = bench.secondsPerPoll(polls);
        }
        std::printf("  %-28s %9zu %8u %10zu %9.1f us %9.1f us %10zu\n", g.name, c.requests, c.opens, c.wlanCalls,
                    seconds[0] * 1e6, seconds[1] * 1e6, lines);
    }
    std::printf("(opens include the export guard's device check; CPU time is the best of 5 runs of %d polls)\n",
                polls);
    return 0;
}
