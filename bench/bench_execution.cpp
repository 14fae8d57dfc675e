// Streams a G-code program through the whole line pipeline of a program run
// (the program's provider, skip patterns, transformers, radius correction,
// the binders, the execution indexes) into the controller's send queue and
// over TCP loopback to the fake board, which runs in its own thread, answers
// every line at once and reports each one running. Prints lines per second
// (wall clock: the link's round trips under the 127-byte window included),
// the CPU time of the host's thread with the lines per CPU second it stands
// for, and the peak resident memory, for each set-up:
//
//   gen_gcode /tmp/big.nc 1000000
//   bench_execution /tmp/big.nc
//
// The set-ups: the plain program; with the skip patterns of ignored tool
// changes and an axis swap; and with radius correction on as well (the
// parser state G41, tool radius 1 mm, so that every XY move is corrected).
// The last set-up adds 20 command bindings (words the program does not
// hold), so that every line is also matched against them.

#include "bench/BenchEventLoop.h"
#include "controller/CncParserState.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "controller/run/StringExecutor.h"
#include "core/MainProvider.h"
#include "core/UserInterface.h"
#include "execution/CmdAxisTransformer.h"
#include "execution/GCodeProgram.h"
#include "execution/IToolRadiusProvider.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/RadiusCorrectionTransformer.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/BoardThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// CPU seconds of the calling thread (the GUI thread, where the whole
// host side runs): what the host spent, whatever the link's round trips.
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
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The toolpath is built without a progress dialog.
class QuietInterface : public AUserInterface
{
public:
    ADialog *createDialog(QObject *parent, int type, const QString &title, const QString &text,
                          const QList<ADialog::Action> &actions) override
    {
        std::printf("dialog: %s\n", qPrintable(text));
        return new Dialog(type, title, text, actions, parent);
    }

private:
    class Dialog : public ADialog
    {
    public:
        using ADialog::ADialog;
        void show() override {}
    };
};

class Provider : public MainProvider
{
public:
    SettingsBase *settingsBase() const override { return nullptr; }
    AUserInterface *userInterface() const override { return const_cast<QuietInterface *>(&ui); }
    ICommandBindings *commandBindings() const override { return bindings; }
    CommandBindingManager *commandBindingManager() const override { return bindings; }
    QuietInterface ui;
    CommandBindingManager *bindings = nullptr;
};

class OneRadius : public IToolRadiusProvider
{
public:
    std::optional<float> radius(int) override { return 1.0f; }
};


struct Setup
{
    const char *name;
    bool skipsAndMapping;
    bool radiusCorrection;
    bool bindings;
};

bool runOnce(controller::Controller &controller, GCodeProgram &program, const Setup &setup)
{
    const QMetaObject::Connection install = QObject::connect(&program, &Program::mainExecutorChanged, [&]() {
        auto *executor = qobject_cast<StringExecutor *>(program.mainExecutor().data());
        if (setup.skipsAndMapping) {
            executor->addSkipPattern(QStringLiteral("^.*(M0*6)(?!\\d)"));
            executor->addSkipPattern(QStringLiteral("^.*T(\\d+)(?!\\d)"));
            auto *swap = new CmdAxisTransformer;
            swap->setAxisMap({{QStringLiteral("X"), QStringLiteral("Y")}, {QStringLiteral("Y"), QStringLiteral("X")}});
            executor->addTransformer(swap);
        }
        if (setup.radiusCorrection)
            installRadiusCorrectionTransformer(&program);
    });
    controller.cncParserState()->parseParserState(
        setup.radiusCorrection ? QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 G41 T0 F0 S0]")
                               : QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 G40 T0 F0 S0]"));
    OneRadius radius;
    auto *context = new ProgramExecutionContext(&controller);
    context->hold<IToolRadiusProvider>(&radius);

    bool done = false;
    QObject receiver;
    QObject::connect(program.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
    program.resetIndexes();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();
    program.start(context);
    const bool ended = bench::runUntil([&done]() { return done; }, 3600 * 1000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpuStart;
    QObject::disconnect(install);
    const int lines = program.nextIndex();
    std::printf("%-36s %9.0f lines/s  %7.2f s  host thread %7.2f s CPU = %9.0f lines per CPU second  %s, "
                "peak RSS %.0f MiB\n",
                setup.name, lines / seconds, seconds, cpu, lines / cpu,
                !ended ? "did not end" : program.isCompleted() ? "completed" : qPrintable(program.error().message()),
                peakResidentMiB());
    return ended && program.isCompleted();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program.nc>   (make one with gen_gcode)\n", argv[0]);
        return 2;
    }
    qInstallMessageHandler(dropMessages);
    Provider provider;

    GCodeProgram program;
    ProgramData data(nullptr, &program);
    data.setChildInitializer<VisualizerProgramData>([](VisualizerProgramData *vis) {
        vis->setVisibleCheck([]() { return false; });
        vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(5.0, true); });
    });
    data.ensureChild<VisualizerProgramData>();
    program.setData(&data);
    QElapsedTimer timer;
    timer.start();
    const QString error = data.open(QString::fromLocal8Bit(argv[1]));
    if (!error.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d lines loaded and parsed in %.2f s, peak RSS %.0f MiB\n", data.lineCount(),
                double(timer.nsecsElapsed()) / 1e9, peakResidentMiB());

    testsupport::BoardThread board;
    const QString port = board.open(true);
    board.run([&board]() {
        board.fake()->setRunReports(true);
        board.fake()->setRecording(false);
    });
    controller::Controller controller;
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), quint16(port.toInt()));
    if (!bench::runUntil([&]() { return controller.connection()->isConnected() && controller.session(); }, 20000)) {
        std::fprintf(stderr, "the controller did not connect to the fake board\n");
        return 1;
    }

    const Setup setups[] = {
        {"plain", false, false, false},
        {"skip patterns, axis swap", true, false, false},
        {"skip patterns, axis swap, G41 r1", true, true, false},
        {"20 command bindings", false, false, true},
    };
    MacroManager macros;
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, QStringLiteral("head"), QString(), QStringLiteral("M8"));
    macros.addUserMacro(macro);
    CommandBindingManager bindings;
    for (int i = 0; i < 20; ++i) {
        auto *binding = new CommandBinding;
        binding->setCommand(QStringLiteral("M%1").arg(301 + i));
        binding->setMacros({macro->id()});
        bindings.addBinding(binding);
    }
    bool ok = true;
    for (const Setup &setup : setups) {
        provider.bindings = setup.bindings ? &bindings : nullptr;
        ok = runOnce(controller, program, setup) && ok;
    }
    provider.bindings = nullptr;
    if (!board.overflow().isEmpty()) {
        std::printf("board buffer OVERFLOW: %s\n", qPrintable(board.overflow()));
        ok = false;
    }
    if (!ok)
        std::printf("FAILED\n");
    return ok ? 0 : 1;
}
