#ifndef BENCH_PACED_PASS_H
#define BENCH_PACED_PASS_H

// The machine's own toll on work done once a second, the peer of a reading
// at that pace: a fixed pass over pixels (a 1280x800 screen's worth copied,
// then filled: about what a reading's paints read and write), timed back to
// back and after a second's sleep. Caches gone cold between readings make
// both dearer; a reading dearer by as much pays the machine's toll, not its
// own.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

// CPU time on a clock (a thread's or the process's), in nanoseconds.
inline std::int64_t cpu_ns(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct PassCost
{
    double warm_ms = 0, paced_ms = 0;
};

inline PassCost pixel_pass_cost(int paced_seconds)
{
    std::vector<std::uint32_t> from(1280 * 800, 0x00ffffffu), to(from.size());
    auto pass = [&](std::uint32_t fill) {
        const std::int64_t start = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        std::fill(from.begin(), from.end(), fill);
        return cpu_ns(CLOCK_THREAD_CPUTIME_ID) - start;
    };
    PassCost cost;
    std::int64_t sum = 0;
    for (int i = 0; i < 20; ++i)
        sum += pass(std::uint32_t(i));
    cost.warm_ms = sum / 1e6 / 20;
    sum = 0;
    for (int i = 0; i < paced_seconds; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sum += pass(std::uint32_t(i));
    }
    cost.paced_ms = sum / 1e6 / std::max(1, paced_seconds);
    return cost;
}

#endif
