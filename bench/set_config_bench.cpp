// KOVA_SetConfigData on an XP machine with the maker's adapter: how many
// driver requests (queries and sets) one call sends for a configuration
// that differs from the driver's and for one it already holds, and the CPU
// time of one call with logging off (DebugMode=0) and on (DebugMode=3).
//
//   bench_set_config_bench [calls]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "bench/xp_access_point.h"

namespace {

using kvbench::OpenVariant;

struct Counts {
    size_t queries = 0, sets = 0;
    unsigned opens = 0;  // device opens, the guard's included
};

// The access point with what this benchmark counts and times.
class Bench {
public:
    explicit Bench(int debugMode) : ap_(debugMode), machine_(ap_.machine()), driver_(ap_.driver()) {}

    void call(pApConfigData config) {
        ApOidRecords block{};
        KOVA_SetConfigData(&config, &block);
    }
    Counts count(const pApConfigData &config) {
        driver_.clearRequests();
        unsigned opensBefore = driver_.opens();
        call(config);
        Counts c;
        c.opens = driver_.opens() - opensBefore;
        for (const auto &r : driver_.requests()) (r.set ? c.sets : c.queries)++;
        return c;
    }
    // Process CPU seconds per call, the best of five runs (the least disturbed).
    template <class Next> double secondsPerCall(int calls, Next &&next) {
        double best = 0;
        for (int run = 0; run < 5; ++run) {
            double t = timeCalls(calls, next);
            if (run == 0 || t < best) best = t;
        }
        return best;
    }
    template <class Next> double timeCalls(int calls, Next &&next) {
        std::clock_t start = std::clock();
        for (int i = 0; i < calls; ++i) {
            call(next(i));
            // The machine keeps every request and log line; keep that small.
            if ((i & 63) == 63) {
                driver_.clearRequests();
                machine_.debug.clear();
            }
        }
        return double(std::clock() - start) / CLOCKS_PER_SEC / calls;
    }
    // The lines a call writes that moves the driver from one configuration
    // to another.
    size_t logLines(const pApConfigData &from, const pApConfigData &to) {
        call(from);
        machine_.debug.clear();
        call(to);
        return machine_.debug.lines().size();
    }

private:
    kvbench::XpAccessPoint ap_;
    sim::Machine &machine_;
    sim::driver::ReplacementDriver &driver_;
};

}  // namespace

int main(int argc, char **argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (calls <= 0) calls = 2000;
    const pApConfigData a = OpenVariant(0), b = OpenVariant(1), psk = kvtest::setconfig::wpa2PskConfig();

    {
        Bench bench(0);
        bench.call(a);
        Counts unchanged = bench.count(a);
        Counts changed = bench.count(b);
        std::printf("driver requests per KOVA_SetConfigData (open configuration, XP):\n");
        for (const auto &[name, c] : {std::pair{"changed:  ", changed}, std::pair{"unchanged:", unchanged}})
            std::printf("  %s %zu (%zu queries, %zu sets), %u device opens\n", name, c.queries + c.sets, c.queries,
                        c.sets, c.opens);
    }

    std::printf("CPU time per call (best of 5 runs of %d calls):\n", calls);
    for (int debugMode : {0, 3}) {
        Bench bench(debugMode);
        // Alternating between the two variants makes every compared setting
        // differ on each call.
        double changed = bench.secondsPerCall(calls, [&](int i) { return (i & 1) ? b : a; });
        double unchanged = bench.secondsPerCall(calls, [&](int) { return a; });
        int pskCalls = calls / 20 > 0 ? calls / 20 : 1;
        double pskUnchanged = bench.secondsPerCall(pskCalls, [&](int) { return psk; });
        std::printf("  DebugMode=%d: changed %.1f us, unchanged %.1f us, WPA2-PSK unchanged %.1f us"
                    " (%zu log lines per changed open call)\n",
                    debugMode, changed * 1e6, unchanged * 1e6, pskUnchanged * 1e6, bench.logLines(a, b));
    }
    return 0;
}
