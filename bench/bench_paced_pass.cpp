// The machine's toll on memory work done once a second (see paced_pass.h),
// on its own: bench/cpu_idle.sh prints it beside the program's figures,
// which pay the same toll at every reading.
//
//   bench_paced_pass [SECONDS]          default 20
#include "paced_pass.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const PassCost cost = pixel_pass_cost(seconds);
    std::printf("a fixed 8 MB pixel pass: %.2f ms CPU back to back, %.2f ms once a second (x%.1f)\n", cost.warm_ms,
                cost.paced_ms, cost.paced_ms / cost.warm_ms);
}
