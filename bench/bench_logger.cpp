// Cost of logging through the logger's message handler.
//  - Handler/*: messages per second as the logging thread sees them (one event
//    and one posted call each), from the GUI thread and from a worker thread,
//    with the logger's thread running and its file writer attached.
//    GuiThreadBursts logs in bursts that leave the logger's thread time to
//    catch up, as the program does; the others log without pause.
//  - EndToEnd/*: the same messages until all of them are in the log file (the
//    logger is deleted at the end of each run, which writes what is left).
//  - Filtered/*: 1,000,000 "[queue]" debug messages while debug is filtered
//    out, as a streaming job logs one per line; NoopHandler is the price of
//    qDebug itself, with a handler that does nothing.
#include "logger/Logger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

const int million = 1000000;

// A logger writing into its own temporary folder for the life of the object.
struct RunningLogger
{
    explicit RunningLogger(int severity, bool start = true)
    {
        logger = logger::Logger::instance(nullptr, dir.filePath(QStringLiteral("Syslog")));
        logger->setSeverity(severity);
        if (start)
            logger->start();
    }
    ~RunningLogger() { delete logger; }

    qint64 writtenBytes() const
    {
        qint64 total = 0;
        const QFileInfoList files = QDir(dir.filePath(QStringLiteral("Syslog"))).entryInfoList(QDir::Files);
        for (const QFileInfo &info : files)
            total += info.size();
        return total;
    }

    QTemporaryDir dir;
    logger::Logger *logger = nullptr;
};

void logLines(int count)
{
    for (int i = 0; i < count; ++i)
        qDebug("[queue] G1 X%d Y%d F1200", i, i / 2);
}

void BM_Handler_GuiThread(benchmark::State &state)
{
    RunningLogger log(0);
    int i = 0;
    for (auto _ : state) {
        ++i;
        qDebug("[queue] G1 X%d Y%d F1200", i, i / 2);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Handler_GuiThread)->Iterations(million)->Unit(benchmark::kNanosecond);

// Bursts of 1000 messages with a pause between them, in which the logger's
// thread catches up: the cost when no backlog of posted calls builds up.
void BM_Handler_GuiThreadBursts(benchmark::State &state)
{
    RunningLogger log(0);
    const int burst = 1000;
    for (auto _ : state) {
        logLines(burst);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_Handler_GuiThreadBursts)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_Handler_WorkerThread(benchmark::State &state)
{
    RunningLogger log(0);
    const int count = int(state.range(0));
    for (auto _ : state) {
        double seconds = 0;
        std::thread worker([&]() {
            const auto begin = std::chrono::steady_clock::now();
            logLines(count);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        });
        worker.join();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Handler_WorkerThread)->Arg(100000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EndToEnd(benchmark::State &state)
{
    const bool fromWorker = state.range(0) != 0;
    const int count = int(state.range(1));
    qint64 bytes = 0;
    for (auto _ : state) {
        RunningLogger log(0);
        if (fromWorker)
            std::thread(logLines, count).join();
        else
            logLines(count);
        delete log.logger; // hands out and writes everything still collected
        log.logger = nullptr;
        bytes = log.writtenBytes();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.SetLabel(fromWorker ? "worker thread" : "GUI thread");
}
BENCHMARK(BM_EndToEnd)->Args({0, 200000})->Args({1, 200000})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// One run of 1,000,000 messages: the time shown is the cost of the million.
void BM_Filtered_Printf(benchmark::State &state)
{
    RunningLogger log(1);
    for (auto _ : state)
        logLines(million);
    state.SetItemsProcessed(state.iterations() * million);
}
BENCHMARK(BM_Filtered_Printf)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Filtered_Stream(benchmark::State &state)
{
    RunningLogger log(1);
    const QString line = QStringLiteral("G1 X10.000 Y20.000 F1200");
    for (auto _ : state) {
        for (int i = 0; i < million; ++i)
            qDebug() << "[queue] send" << i << line;
    }
    state.SetItemsProcessed(state.iterations() * million);
}
BENCHMARK(BM_Filtered_Stream)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void noopHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_Filtered_NoopHandler(benchmark::State &state)
{
    const QtMessageHandler previous = qInstallMessageHandler(&noopHandler);
    for (auto _ : state)
        logLines(million);
    qInstallMessageHandler(previous);
    state.SetItemsProcessed(state.iterations() * million);
}
BENCHMARK(BM_Filtered_NoopHandler)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same million accepted (debug on): what every message would cost the
// logging thread if the filter ran only on the logger's thread.
void BM_Accepted_Printf(benchmark::State &state)
{
    for (auto _ : state) {
        RunningLogger log(0);
        logLines(million);
        state.PauseTiming();
        delete log.logger;
        log.logger = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * million);
}
BENCHMARK(BM_Accepted_Printf)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
