// How fast this machine hands out fresh memory: maps a table of the given
// size the way the program maps its big tables (large pages) and commits it
// in pieces of one large page on 1, 2, 4 and 8 threads, first after a pause
// (memory the system has had time to take back, as at the start of a load),
// then again at once (memory just given back by the run before).
//
// A program load commits its records, segment flags and vertices fresh; on
// a virtual machine whose host takes freed memory back, each fresh large
// page costs the host's zeroing and mapping as well as the guest's. This
// sets a floor under the whole load that no ordering of the load's own work
// can go below: compare the paused figure for the load's peak with the
// whole load of bench_program_load.
//
// usage: bench_fresh_memory [MiB, default 1210] [pause in seconds, default 5]

#include "BenchReport.h"

#include "program/LargePages.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

using namespace bench;

namespace {

struct Commit
{
    double wallMs = 0;
    double systemMs = 0;
};

// Maps `bytes`, commits it on `threads` threads taking one large page at a
// time, and gives it back.
Commit commitFresh(std::size_t bytes, int threads)
{
    char *table = static_cast<char *>(large_pages::map(bytes));
    const std::size_t mapped = large_pages::mappedBytes(bytes);
    std::atomic<std::size_t> next{0};
    const rusage before = usageNow();
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> helpers;
    for (int i = 0; i < threads; ++i) {
        helpers.emplace_back([&]() {
            for (;;) {
                const std::size_t at = next.fetch_add(large_pages::kLargePage);
                if (at >= mapped)
                    return;
                large_pages::populate(table + at, std::min(large_pages::kLargePage, mapped - at));
            }
        });
    }
    for (std::thread &helper : helpers)
        helper.join();
    Commit commit;
    commit.wallMs = double(timer.nsecsElapsed()) / 1e6;
    commit.systemMs = cpuMs(usageNow().ru_stime) - cpuMs(before.ru_stime);
    large_pages::unmap(table, bytes);
    return commit;
}

} // namespace

int main(int argc, char **argv)
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 1210;
    const int pause = argc > 2 ? std::atoi(argv[2]) : 5;
    if (mib <= 0 || pause < 0) {
        std::fprintf(stderr, "usage: %s [MiB] [pause in seconds]\n", argv[0]);
        return 2;
    }
    const std::size_t bytes = std::size_t(mib) << 20;
    static const char *const names[][4] = {
        {"1 thread, after a pause", "  system CPU", "1 thread, at once", "  system CPU"},
        {"2 threads, after a pause", "  system CPU", "2 threads, at once", "  system CPU"},
        {"4 threads, after a pause", "  system CPU", "4 threads, at once", "  system CPU"},
        {"8 threads, after a pause", "  system CPU", "8 threads, at once", "  system CPU"},
    };
    Report report;
    report.add("fresh memory committed", double(mib), "MiB");
    try {
        for (int k = 0; k < 4; ++k) {
            const int threads = 1 << k;
            std::this_thread::sleep_for(std::chrono::seconds(pause));
            const Commit paused = commitFresh(bytes, threads);
            const Commit atOnce = commitFresh(bytes, threads);
            report.add(names[k][0], paused.wallMs, "ms");
            report.add(names[k][1], paused.systemMs, "ms");
            report.add(names[k][2], atOnce.wallMs, "ms");
            report.add(names[k][3], atOnce.systemMs, "ms");
        }
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "no room for %ld MiB\n", mib);
        return 1;
    }
    report.print();
    return 0;
}
