// Macro runs against the fake board (TCP loopback; the board runs in the
// same thread, so the figures include its work). Prints:
//  - the start-up of one macro run: making the executor (its script engine),
//    starting it (the "$" object and the enum objects) and evaluating a
//    first block, up to the first line handed to the send queue; runs per
//    second and the mean time of one start-up;
//  - a macro that sends 100,000 lines by $.send (synchronously, each waiting
//    for its "ok"; "M5" unless given): lines per second, wall clock and CPU
//    of the host thread;
//  - the peak resident memory.
//
//   bench_macros [lines [line expression]]   e.g. bench_macros 200 "'G1 X' + (i % 100) + ' F1000'"

#include "bench/BenchEventLoop.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "core/ExecutableSignals.h"
#include "core/MainProvider.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "macros/MacroExecutor.h"
#include "tests/support/ControllerBoard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

class Provider : public MainProvider
{
public:
    SettingsBase *settingsBase() const override { return nullptr; }
    controller::Controller *controller() const override { return m_controller; }
    controller::Controller *m_controller = nullptr;
};


// Starts the macro; done tells when its run ended. The run owns its context
// and drops it before it announces its end, so the context cannot be the
// receiver of that announcement: a receiver of the bench's own waits for it.
void startMacro(controller::Controller &controller, ScriptVars &vars, const QString &text, bool *done,
                bool *failed, const std::function<void()> &onFirstCommand = {})
{
    auto executor = SharedPtrDelayedDelete::create<MacroExecutor>();
    executor->feedFromText(text);
    auto *context = new ProgramExecutionContext(&controller);
    context->hold<ScriptVars>(&vars);
    auto *receiver = new QObject;
    QObject::connect(executor->executableSignals(), &ExecutableSignals::done, receiver, [receiver, done]() {
        *done = true;
        receiver->deleteLater();
    });
    QObject::connect(executor->executableSignals(), &ExecutableSignals::errorOccurred, receiver,
                     [failed]() { *failed = true; });
    if (onFirstCommand) {
        auto fired = std::make_shared<bool>(false);
        QObject::connect(executor.data(), &ProgramExecutor::cmdCreated, receiver, [fired, onFirstCommand]() {
            if (!*fired) {
                *fired = true;
                onFirstCommand();
            }
        });
    }
    executor->start(context);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QCNC_BENCH_LOG"))
        qInstallMessageHandler(dropMessages);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString line = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("'M5'");
    Provider provider;
    ScriptVars vars;

    testsupport::ControllerBoard board;
    controller::Controller &controller = *board.controller;
    provider.m_controller = &controller;
    if (!board.openReady(20000)) {
        std::fprintf(stderr, "the controller did not connect to the fake board\n");
        return 1;
    }
    // Start-up: executor, engine, "$", a first block, the first command.
    const int runs = 200;
    qint64 startupNs = 0;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        bool done = false, failed = false;
        qint64 firstCommand = 0;
        QElapsedTimer timer;
        timer.start();
        startMacro(controller, vars, QStringLiteral("{\nvar z = 1 + %1;\n$.send('G4 P0');\n}").arg(i), &done, &failed,
                   [&]() { firstCommand = timer.nsecsElapsed(); });
        ok = bench::runUntil([&done]() { return done; }, 60000) && !failed && ok;
        startupNs += firstCommand;
    }
    const double startupMs = double(startupNs) / runs / 1e6;
    std::printf("macro run start-up (executor, engine, $, first block, first command): %.3f ms mean, "
                "%.0f start-ups per second, over %d runs\n",
                startupMs, 1000.0 / startupMs, runs);

    // Throughput: one script sending the lines one by one, each waiting for its answer.
    // The default line is one the board answers at once, so the figure is the
    // host's; motion lines are paced by the board's planner model (a G1 move
    // gets its "ok" when a block leaves the planner, about one per status
    // poll), which a script expression can be given to measure instead.
    bool done = false, failed = false;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();
    startMacro(controller, vars,
               QStringLiteral("{\nfor (var i = 0; i < %1; ++i)\n    $.send(%2);\n}")
                   .arg(lines)
                   .arg(line),
               &done, &failed);
    ok = bench::runUntil([&done]() { return done; }, 3600 * 1000) && !failed && ok;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpuStart;
    const int received = board.fake.receivedLines().size();
    std::printf("$.send of %d lines: %.0f lines/s, %.2f s, host thread %.2f s CPU = %.0f lines per CPU second, "
                "board received %d lines\n",
                lines, lines / seconds, seconds, cpu, lines / cpu, received);
    std::printf("peak RSS %.0f MiB\n", peakResidentMiB());
    if (!ok)
        std::printf("FAILED\n");
    return ok ? 0 : 1;
}
