// Cost of LastPostable::post while many other events wait in the thread's
// queue: a burst must stay linear in the number of posts.
#include "core/LastPostable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Each iteration fills the queue with pending callbacks for another object, times only the burst
// of posts, then drains the queue untimed.
static void BM_LastPostableBurst(benchmark::State &state)
{
    const int pending = int(state.range(0));
    const int burst = int(state.range(1));
    QObject parent;
    QObject busy;
    LastPostable *channel = LastPostable::forId(0x42, &parent);
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < pending; ++i)
            postToObject(&busy, []() {});
        state.ResumeTiming();
        for (int i = 0; i < burst; ++i)
            channel->post([&runs]() { ++runs; });
        state.PauseTiming();
        // Draining here keeps the next iteration from starting with leftover events on top of its
        // own pending ones.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["pending"] = pending;
    // Reads 1 when each burst collapses into a single callback, and 1000 when a burst of 1000 is
    // not merged at all.
    state.counters["runs_per_burst"] = double(runs) / double(state.iterations());
}
// Arguments are pending events, then posts per burst; the last case repeats 10000 pending with ten
// times the posts, so linear cost shows as about ten times the time.
BENCHMARK(BM_LastPostableBurst)
    ->Args({0, 1000})
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMicrosecond);

// For comparison: coalescing by searching the queue, as a plain
// removePostedEvents() does; its cost grows with every pending event.
static void BM_RemovePostedEventsBurst(benchmark::State &state)
{
    const int pending = int(state.range(0));
    const int burst = int(state.range(1));
    QObject busy;
    QObject inner;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < pending; ++i)
            postToObject(&busy, []() {});
        state.ResumeTiming();
        for (int i = 0; i < burst; ++i) {
            // Leaves at most one event queued for inner; with 100000 pending and 1000 posts, the
            // searches pass over close to 100 million entries.
            QCoreApplication::removePostedEvents(&inner, QEvent::MetaCall);
            postToObject(&inner, [&runs]() { ++runs; });
        }
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["pending"] = pending;
}
BENCHMARK(BM_RemovePostedEventsBurst)
    ->Args({0, 1000})
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMicrosecond);

// The drain after every 1024 posts is timed too, so the result includes delivery as well as
// posting.
static void BM_PostToObject(benchmark::State &state)
{
    QObject context;
    int runs = 0;
    int sinceDrain = 0;
    for (auto _ : state) {
        postToObject(&context, [&runs]() { ++runs; });
        if (++sinceDrain == 1024) {
            QCoreApplication::processEvents();
            sinceDrain = 0;
        }
    }
    // Delivers the remainder outside the timing: 2500 iterations would leave 452 callbacks here.
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostToObject);

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, because they deliver their events through it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
