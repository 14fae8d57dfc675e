// Opens a program in the main window as the operator does, and times what
// the operator waits for, against the program's own lex and parse of the
// same file:
//
//   build/bench/gen_gcode /tmp/big.nc 1000000
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench_window_load
//       /tmp/big.nc [opens, default 3] [file|task: how the program is opened, default task]
//
// The window (1280 x 1000, shown and exposed, with its 3D view) is
// connected to the fake board over TCP loopback, as bench_main_window has
// it. Each open goes through the recent-files path ("task": the file
// becomes the task list's program, the path of the Open dialog and of the
// command line) or through the central view's direct load ("file"); the
// program before it is cleared first. A 1 ms timer of the GUI thread
// watches, also inside the load's progress dialog, for
//   - the table: the program table's model has every line;
//   - the estimate: the view's overlay shows a job time;
//   - the toolpath model: its data has loaded (the frames the view drew
//     until then are counted with their cost);
//   - each vertex fill of the toolpath drawer (taken as built with the
//     model, built again, or merged down to a smaller budget) and the frame
//     that drew it, with its cost and the vertices it drew;
// until the view's vertex budget has stood for three seconds of frames.
// The whole program shows once the table, the estimate and the frame of
// the last fill are there. Just before each open the lex and parse of the
// same lines (GcodeParser walking every target point, as
// bench_program_load's "lex and parse" does) runs once on this thread, so
// that the machine's other load weighs on both alike; each open is divided
// by the parse before it. Prints each open, the medians, and the median of
// the ratios.

#include "bench/BenchEventLoop.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "core/AsyncTask.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeProgramData.h"
#include "program/GCodeTableModel.h"
#include "program/GcodeParser.h"
#include "program/ParserLineSource.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "program/GCodeGeometry.h"
#include "settings/MainSettings.h"
#include "tests/support/BoardThread.h"
#include "tests/support/WindowServices.h"
#include "ui/MainView.h"
#include "ui/frmMain.h"
#include "visualizer/GCodeProgramDrawer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/MainScene.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("?");
}

struct Fill
{
    double atMs = 0;
    // The first frame after it, and what it drew.
    double shownMs = -1;
    int vertices = 0;
    int budget = 0;
    bool prepared = false;
    // What that frame cost the GUI thread.
    double frameMs = 0;
    // The frames drawn and their cost up to that one.
    int framesThen = 0;
    double costThen = 0;
};

struct OpenFigures
{
    double tableMs = -1;
    double estimateMs = -1;
    // The toolpath model (and the vertices built with it) ended its load.
    double modelMs = -1;
    // The frames the view drew from the open until then, and their cost.
    int loadFrames = 0;
    double loadFramesMs = 0;
    // Those of the settled view, after the last fill's.
    int settledFrames = 0;
    double settledFramesMs = 0;
    std::vector<Fill> fills;
    int budget = 0;
    int segments = 0;
    int lines = 0;
    bool thinned = false;

    double viewMs() const { return fills.empty() ? -1 : fills.back().shownMs; }
    double wholeMs() const
    {
        if (tableMs < 0 || estimateMs < 0 || viewMs() < 0)
            return -1;
        return std::max({tableMs, estimateMs, viewMs()});
    }
};

GcodeDrawer *toolpathDrawer(MainView *view)
{
    VisualizerWidget *widget = view->visualizer();
    auto *program = widget ? qobject_cast<GCodeProgramDrawer *>(widget->scene()->programs()->activeDrawable())
                           : nullptr;
    ProgramToolpathDrawer *toolpath = program ? program->toolpathDrawer() : nullptr;
    return toolpath ? toolpath->gcodeDrawer() : nullptr;
}

// One open of the program, watched from the start of the open until the
// view's budget has stood for three seconds of frames.
OpenFigures openOnce(frmMain &window, const QString &path, bool throughTasks)
{
    MainView *view = window.centralView();
    Renderer *renderer = view->visualizer()->renderer();
    OpenFigures figures;
    // The program before goes, and so does what the view drew of it.
    if (ProgramData *data = window.programHolder()->activeProgramData())
        data->clear();
    bench::runUntil([]() { return false; }, 1500);

    QElapsedTimer clock;
    QPointer<GcodeDrawer> drawer;
    int fillsSeen = 0;
    int framesSeen = renderer->frameStatistics().frames;
    double costSeen = renderer->frameStatistics().totalMs;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    const auto look = [&]() {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        ProgramData *data = window.programHolder()->activeProgramData();
        const int lines = data ? data->lineCount() : 0;
        if (figures.tableMs < 0 && lines > 0 && view->tableModel() && view->tableModel()->rowCount() >= lines)
            figures.tableMs = now;
        if (figures.estimateMs < 0 && lines > 0 && view->visualizer()->overlay()->estimate() > 0)
            figures.estimateMs = now;
        GcodeDrawer *current = toolpathDrawer(view);
        if (current != drawer) {
            drawer = current;
            fillsSeen = 0;
        }
        if (figures.modelMs < 0 && lines > 0) {
            const VisualizerProgramData *toolpath = VisualizerProgramData::of(data);
            if (toolpath && toolpath->isLoaded() && toolpath->geometry()->lines().count() > 0) {
                figures.modelMs = now;
                figures.loadFrames = renderer->frameStatistics().frames - figures.loadFrames;
                figures.loadFramesMs = renderer->frameStatistics().totalMs - figures.loadFramesMs;
            }
        }
        // A fill happens inside a frame (the drawer's data are made as the
        // frame draws): a fill seen with a new frame was drawn by it.
        const int frames = renderer->frameStatistics().frames;
        const double frameMs = renderer->frameStatistics().totalMs - costSeen;
        if (drawer && drawer->fillCount() != fillsSeen && drawer->geometry()->lines().count() > 0) {
            fillsSeen = drawer->fillCount();
            Fill fill;
            fill.atMs = now;
            fill.budget = drawer->vertexBudget();
            fill.prepared = drawer->tookPrepared();
            figures.fills.push_back(fill);
        }
        if (frames != framesSeen) {
            framesSeen = frames;
            for (Fill &fill : figures.fills) {
                if (fill.shownMs < 0) {
                    fill.shownMs = now;
                    fill.vertices = renderer->verticesDrawn();
                    fill.frameMs = frameMs;
                    fill.framesThen = frames;
                    fill.costThen = renderer->frameStatistics().totalMs;
                }
            }
        }
        costSeen = renderer->frameStatistics().totalMs;
    };
    QObject::connect(&watch, &QTimer::timeout, look);
    figures.loadFrames = renderer->frameStatistics().frames;
    figures.loadFramesMs = renderer->frameStatistics().totalMs;
    clock.start();
    watch.start();
    if (throughTasks)
        view->openFile(path);
    else
        view->loadProgramFile(path);
    look();
    int budget = renderer->vertexBudget();
    QElapsedTimer sinceChange;
    sinceChange.start();
    bench::runUntil(
        [&]() {
            if (renderer->vertexBudget() != budget) {
                budget = renderer->vertexBudget();
                sinceChange.restart();
            }
            const Fill *last = figures.fills.empty() ? nullptr : &figures.fills.back();
            return figures.wholeMs() >= 0 && last && last->shownMs >= 0 && sinceChange.elapsed() > 3000;
        },
        600000, 5);
    watch.stop();
    if (!figures.fills.empty()) {
        figures.settledFrames = renderer->frameStatistics().frames - figures.fills.back().framesThen;
        figures.settledFramesMs = renderer->frameStatistics().totalMs - figures.fills.back().costThen;
    }
    figures.budget = renderer->vertexBudget();
    if (ProgramData *data = window.programHolder()->activeProgramData())
        figures.lines = data->lineCount();
    if (GcodeDrawer *last = toolpathDrawer(view)) {
        figures.segments = last->geometry()->lines().count();
        figures.thinned = last->isThinned();
    }
    return figures;
}

// The lex and parse of every line, as bench_program_load times it.
double lexAndParseMs(const ProgramData &data)
{
    struct Task : AsyncTask
    {
        void start() override {}
    } task;
    task.setMaximum(data.lineCount());
    QElapsedTimer timer;
    timer.start();
    ParserLineSource source(&data, &task);
    GcodeParser parser;
    parser.setLineSource(&source);
    qint64 points = 0;
    const TargetPoint *previous = nullptr;
    const TargetPoint *current = nullptr;
    while (parser.nextLine()) {
        while (parser.nextPoint(previous, current))
            ++points;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (points == 0 || !parser.errorText().isEmpty())
        std::fprintf(stderr, "the lex and parse read no point, or stopped: %s\n", qPrintable(parser.errorText()));
    return ms;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void printOpen(int i, const OpenFigures &f, double parseMs)
{
    std::printf("open %d: %d lines, %d segments; the lex and parse before it %.0f ms\n", i + 1, f.lines, f.segments,
                parseMs);
    std::printf("  %-40s %9.0f ms\n", "table shown", f.tableMs);
    std::printf("  %-40s %9.0f ms\n", "estimate shown", f.estimateMs);
    std::printf("  %-40s %9.0f ms (the view drew %d frames meanwhile, %.0f ms)\n", "toolpath model loaded", f.modelMs,
                f.loadFrames, f.loadFramesMs);
    int budget = 0;
    for (const Fill &fill : f.fills) {
        const char *how = fill.prepared && budget == 0 ? ", built with the model"
            : budget > fill.budget                      ? ", merged"
                                                        : ", built again";
        std::printf("  %-40s %9.0f ms, drawn at %.0f ms (a frame of %.0f ms): %d vertices (budget %d)%s\n",
                    "vertices filled", fill.atMs, fill.shownMs, fill.frameMs, fill.vertices, fill.budget, how);
        budget = fill.budget;
    }
    std::printf("  %-40s %9.0f ms (%.1f x the lex and parse)\n", "whole program shown", f.wholeMs(),
                parseMs > 0 ? f.wholeMs() / parseMs : 0.0);
    std::printf("  %-40s %9d vertices%s; %d frames of %.1f ms each after it\n", "budget settled", f.budget,
                f.thinned ? " (toolpath thinned)" : "", f.settledFrames,
                f.settledFrames > 0 ? f.settledFramesMs / f.settledFrames : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program file> [opens, default 3] [task|file]\n", argv[0]);
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int opens = argc > 2 ? std::max(1, QString::fromLatin1(argv[2]).toInt()) : 3;
    const bool throughTasks = argc > 3 ? qstrcmp(argv[3], "file") != 0 : true;
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "no program file %s\n", argv[1]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("BENCH_LOG"))
        qInstallMessageHandler(dropMessages);

    // The lines the lex and parse reads, next to each open: the machine's
    // other load weighs on both alike.
    GCodeProgramData reference;
    if (!reference.open(path).isNull())
        return 1;

    testsupport::BoardThread board;
    const QString port = board.open(true);
    if (port.isEmpty())
        return 1;
    board.run([&board]() {
        board.fake()->setState(QStringLiteral("Idle"));
        board.fake()->setRecording(false);
    });
    controller::Controller controller;
    testsupport::WindowServices services(&controller);

    frmMain window;
    window.resize(1280, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port.toUShort());
    if (!bench::runUntil([&controller]() { return controller.session() && controller.cncStatus()->isIdle(); },
                         120000)) {
        std::printf("the board was not identified\n");
        return 1;
    }
    MainView *view = window.centralView();
    if (!view->visualizer()) {
        std::printf("the window has no 3D view\n");
        return 1;
    }
    // The view starts as it does for the operator: frames of the empty scene.
    bench::runUntil([]() { return false; }, 1000);

    std::vector<OpenFigures> all;
    std::vector<double> parses;
    for (int i = 0; i < opens; ++i) {
        parses.push_back(lexAndParseMs(reference));
        all.push_back(openOnce(window, path, throughTasks));
    }

    std::printf("%s, opened %s, view %dx%d on the %s renderer\n", qPrintable(QFileInfo(path).fileName()),
                throughTasks ? "as a task (recent files, Open, command line)" : "by the central view's load",
                view->visualizer()->renderer()->width(), view->visualizer()->renderer()->height(),
                qgetenv("LIBGL_ALWAYS_SOFTWARE") == "1" ? "software" : "default");
    std::vector<double> table, estimate, model, viewShown, whole, ratios;
    for (int i = 0; i < opens; ++i) {
        printOpen(i, all[i], parses[i]);
        table.push_back(all[i].tableMs);
        estimate.push_back(all[i].estimateMs);
        model.push_back(all[i].modelMs);
        viewShown.push_back(all[i].viewMs());
        whole.push_back(all[i].wholeMs());
        ratios.push_back(parses[i] > 0 ? all[i].wholeMs() / parses[i] : 0.0);
    }
    std::printf("median of %d opens:\n", opens);
    std::printf("  %-40s %9.0f ms (just before each open)\n", "lex and parse", median(parses));
    std::printf("  %-40s %9.0f ms\n", "table shown", median(table));
    std::printf("  %-40s %9.0f ms\n", "estimate shown", median(estimate));
    std::printf("  %-40s %9.0f ms\n", "toolpath model loaded", median(model));
    std::printf("  %-40s %9.0f ms\n", "last vertices drawn", median(viewShown));
    std::printf("  %-40s %9.0f ms\n", "whole program shown", median(whole));
    std::printf("%-42s %9.1f (goal: 3 at most)\n", "whole program shown / lex and parse", median(ratios));
    std::printf("%-42s %9s\n", "peak memory of the process", qPrintable(peakMemory()));
    return 0;
}
