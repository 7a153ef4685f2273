// The passphrase mapping's benchmark as a 32-bit Windows program: the same
// table as bench_korvane_bench's first part, on the 32-bit build of the
// library's code. Times are wall-clock (QueryPerformanceCounter), the best
// of interleaved rounds.
//
//   mapping_bench.exe [rounds]
#include <windows.h>

#include <cstdlib>

#include "bench/mapping_figures.h"

namespace {

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char **argv) {
    kvbench::Timing timing = {Seconds, 7};
    if (argc > 1) timing.rounds = std::max(1, std::atoi(argv[1]));
    return kvbench::MappingFigures(timing, nullptr) ? 0 : 1;
}
