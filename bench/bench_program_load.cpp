// Loads a G-code file the way the program does and measures each stage:
//
//   bench_program_load <file.nc> [repeats] [settled vertex budget] [card]
//
// First of all (in a fresh process, so that the peak memory is its own) it
// opens the program as the main window does when the operator opens it as
// a task, with the 3D view on: the file checked twice, the task's program
// data reading it, then the table marks, the toolpath model with the view's
// vertices built in the model's worker at the vertex budget the view has
// then (a software renderer's, FramePacer::softwareVertexBudget; with
// "card" a graphics card's, FramePacer::defaultVertexBudget), and the job
// time estimate reading the model's parse. The view's frames then go
// through its pacer (FramePacer) as on a machine whose view settles on the
// budget given (default 65536, what Mesa's software renderer here settles
// on in the window's 679 x 395 view, as bench_window_load shows; a graphics
// card keeps 1048576 or more): every change of the budget builds the
// vertices again or merges them, as the window does. It prints
// the wall time from opening the file until the table, the estimate and
// the view's last vertices are ready, the budget at the load and the one
// settled on, the vertex builds it took, and the peak resident memory.
//
// Then each stage alone: the time to read and split the text into lines,
// the time to lex and parse every line, the toolpath model (segments,
// bounds, path length, build time and memory), and the job time estimate
// with the time it takes. Arcs are split as the program does by default:
// 5-degree pieces.
//
// Its last two lines are the goals of opening a big program, as ratios
// within the run: the whole window against the lex and parse alone, and the
// peak resident memory of the whole load against the segment records plus
// the line vertices (what the model and the view must hold). A program past
// the piece ceiling (some 7 million lines of the generator's) loads a model
// up to the ceiling, thinned vertices and its estimate, and says where it
// stopped.
//
// With repeats > 0 the stages run that many times more and the best times
// are printed as well. The allocator then keeps freed memory, so the
// repeats show the work without the first-touch page faults of fresh
// memory (expensive on some virtual machines; bench_fresh_memory measures
// what a load's peak costs to commit by itself).

#include "core/AsyncTask.h"
#include "core/Format.h"
#include "bench/BenchReport.h"
#include "program/EstimatedTimeUpdater.h"
#include "program/GCodeModel.h"
#include "program/GCodeProgramData.h"
#include "program/GcodeParser.h"
#include "program/GcodeViewParse.h"
#include "program/LoadMemoryError.h"
#include "program/ParserLineSource.h"
#include "program/PlannerParser.h"
#include "program/ProgramTextCheck.h"
#include "program/TableProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/FramePacer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/ToolpathVertexBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench;

// Stage 1: read the file and split it into indexed lines.
bool loadStage(ProgramData &data, const QString &path, Report &report)
{
    const StageUsage usage;
    QElapsedTimer timer;
    timer.start();
    const QString error = data.open(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!error.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    report.add("lines", data.lineCount(), "");
    report.add("load and split", ms, "ms");
    usage.report(report, "  user CPU", "  system CPU", "  page faults");
    report.add("peak RSS after load", peakResidentMiB(), "MiB");
    return true;
}

// Stage 2: lex and parse every line, walking every target point as its
// consumers do.
bool parseStage(const ProgramData &data, Report &report)
{
    struct Task : AsyncTask
    {
        void start() override {}
    } task;
    task.setMaximum(data.lineCount());

    const StageUsage usage;
    QElapsedTimer timer;
    timer.start();
    ParserLineSource source(&data, &task);
    GcodeParser parser;
    parser.setLineSource(&source);
    qint64 points = 0;
    qint64 arcs = 0;
    const TargetPoint *previous = nullptr;
    const TargetPoint *current = nullptr;
    while (parser.nextLine()) {
        while (parser.nextPoint(previous, current)) {
            ++points;
            arcs += current->arc() != nullptr;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!parser.errorText().isEmpty())
        std::fprintf(stderr, "parse stopped: %s\n", qPrintable(parser.errorText()));
    report.add("target points", double(points), "");
    report.add("  of them arcs", double(arcs), "");
    report.add("lex and parse", ms, "ms");
    usage.report(report, "  user CPU", "  system CPU", "  page faults");
    return true;
}

// The arc pieces of the program's default settings.
constexpr double kArcStepDegrees = 5.0;

struct IdleTask : AsyncTask
{
    void start() override {}
};

// Stage 3: build the toolpath model as the 3D view's worker does.
std::unique_ptr<GCodeModel> modelStage(const ProgramData &data, Report &report)
{
    IdleTask task;
    task.setMaximum(data.lineCount());

    const StageUsage usage;
    QElapsedTimer timer;
    timer.start();
    ParserLineSource source(&data, &task);
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Gantry);
    parse.setArcStep(kArcStepDegrees, true);
    parse.setPlaneNormals(Vector3D(1.0f, 1.0f, 1.0f));
    std::unique_ptr<GCodeModel> model(parse.parse(&source));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!parse.errorText().isEmpty())
        std::fprintf(stderr, "parse stopped: %s\n", qPrintable(parse.errorText()));

    const GCodeGeometry &geometry = *model->geometry();
    double pathLength = 0.0;
    for (const LineSegment *segment : geometry.lines().storage())
        pathLength += double((segment->end() - segment->start()).length());
    const BoundingBox &box = geometry.info().bounds();
    const int segments = geometry.lines().count();

    report.add("segments", segments, "");
    report.add("model build", ms, "ms");
    report.add("  segments per second", ms > 0 ? segments / (ms / 1e3) : 0.0, "");
    usage.report(report, "  user CPU", "  system CPU", "  page faults");
    report.add("  model memory (estimate)", double(model->memUsage()) / (1024.0 * 1024.0), "MiB");
    report.add("  peak RSS after model", peakResidentMiB(), "MiB");
    report.add("bounds min X", box.min()[0], "mm");
    report.add("bounds min Y", box.min()[1], "mm");
    report.add("bounds min Z", box.min()[2], "mm");
    report.add("bounds max X", box.max()[0], "mm");
    report.add("bounds max Y", box.max()[1], "mm");
    report.add("bounds max Z", box.max()[2], "mm");
    report.add("total path length", pathLength, "mm");
    return model;
}

// Stage 4: the job time estimate with the planner's default machine.
void estimateStage(const ProgramData &data, Report &report)
{
    IdleTask task;
    task.setMaximum(data.lineCount());

    const StageUsage usage;
    QElapsedTimer timer;
    timer.start();
    ParserLineSource source(&data, &task);
    PlannerParser parser;
    parser.arcInterpolator().setStep(kArcStepDegrees);
    parser.arcInterpolator().setDegreeMode(true);
    parser.setLineSource(&source);
    TimePlanner planner{TimePlannerSettings()};
    const double minutes = estimateJobMinutes(parser, planner);
    const double ms = double(timer.nsecsElapsed()) / 1e6;

    const qint64 estimateMs = qint64(minutes * 60.0) * 1000;
    report.add("estimated job time", double(estimateMs) / 1e3, "s (" + formatDuration(estimateMs).toStdString() + ")");
    report.add("estimate computation", ms, "ms");
    usage.report(report, "  user CPU", "  system CPU", "  page faults");
}

// The vertex budget the 3D view settles on on this machine, once its frames
// have shown what they cost: Mesa's software renderer here keeps the
// window's view to 65536 vertices. Given on the command line for another
// machine.
constexpr int kSettledBudget = 1 << 16;

// The frames of the 3D view as its pacer sees them on a machine whose view
// settles on `settled` vertices: each frame costs in proportion to what it
// draws, between half the pacer's target and the target at that budget (the
// pacer then neither grows nor shrinks it).
struct ViewFrames
{
    explicit ViewFrames(int settled)
        : msPerVertex(0.75 * FramePacer::defaultTargetMs / double(std::max(settled, 1)))
    {
    }
    // Draws frames until the budget changes (true) or has stayed for enough
    // frames to stand (false).
    bool draw(FramePacer &pacer, int vertices)
    {
        for (int frame = 0; frame < 16; ++frame) {
            const double cost = msPerVertex * double(vertices);
            now += 100;
            if (pacer.frameDone(cost, cost, now, vertices))
                return true;
        }
        return false;
    }
    const double msPerVertex;
    qint64 now = 0;
};

// The whole load as the window makes it when the operator opens a program
// (as a task: the Open dialog, the recent files, the command line): the
// file is checked twice (by the open, then by the task's load), the task's
// program data unloads what it held and reads the file, and its children
// load with the lines: the table marks, then the toolpath model, whose
// worker builds the 3D view's vertices at the vertex budget the view has
// then (FramePacer's, the one the view starts with) while the job time
// estimate, which follows the data, reads the model's parse. Then the
// view's frames decide, as its pacer does, whether that budget stands: each
// change builds the vertices again from the segments (or merges them, for a
// smaller budget), on this thread as the window's GUI thread does. The
// whole program shows once the table, the estimate and the last vertex
// build are ready (the frames' own drawing and upload are not counted).
// toolpathBuilt is false when the toolpath did not fit: the program data has
// said why, as it does in the program, which goes on without it.
bool wholeLoadStage(const QString &path, int startBudget, int settledBudget, Report &report, bool &toolpathBuilt)
{
    GCodeProgramData data;
    TableProgramData *table = data.ensureChild<TableProgramData>();
    VisualizerProgramData *vis = data.ensureChild<VisualizerProgramData>();
    vis->setParserConfigurator([](GcodeViewParse *parse) {
        parse->setKind(GcodeViewParse::Gantry);
        parse->setArcStep(kArcStepDegrees, true);
        parse->setPlaneNormals(Vector3D(1.0f, 1.0f, 1.0f));
    });
    const std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    const ToolpathStyle style = toolpathColors(*settings);
    const float pointSize = float(GcodeDrawer::defaultPointSize);
    FramePacer pacer;
    if (startBudget != pacer.vertexBudget())
        pacer.setVertexBudget(startBudget);
    Vertexes vertexes;
    ToolpathLineIndex lineIndex;
    QElapsedTimer timer;
    std::atomic<qint64> vertexReadyNs{0};
    std::atomic<qint64> parsedNs{0};
    int builds = 0;
    vis->setModelFinisher([&]() -> VisualizerProgramData::ModelFinisher {
        // The budget the view has when the build starts.
        const int lines = GcodeDrawer::lineLimitFor(pacer.vertexBudget());
        return [&, lines](GCodeModel &model, AsyncTask *task) {
            parsedNs.store(timer.nsecsElapsed());
            buildToolpathVectors(*model.geometry(), style, pointSize, vertexes, task, lines, &lineIndex);
            vertexReadyNs.store(timer.nsecsElapsed());
        };
    });

    EstimatedTimeUpdater estimator(nullptr, nullptr, nullptr);
    estimator.setParserInitializer([](PlannerParser *parser) {
        parser->arcInterpolator().setStep(kArcStepDegrees);
        parser->arcInterpolator().setDegreeMode(true);
    });
    qint64 estimateMs = -1;
    qint64 estimateReadyNs = 0;
    QObject::connect(&estimator, &EstimatedTimeUpdater::timeUpdated, [&](qlonglong ms) {
        if (data.lineCount() <= 0)
            return; // the estimate of the empty program before the load
        estimateMs = ms;
        estimateReadyNs = timer.nsecsElapsed();
    });
    qint64 tableReadyNs = 0;
    QObject::connect(table, &AProgramData::loadEnd, [&](bool ok) {
        if (ok && table->lineCount() > 0)
            tableReadyNs = timer.nsecsElapsed();
    });
    estimator.setData(&data);
    // The program's data holds the empty program the window starts with.
    data.setText(QString());
    QCoreApplication::processEvents();

    // The text is ready when the table, the first of the children, starts
    // its load.
    qint64 textReadyNs = 0;
    QObject::connect(table, &AProgramData::loadStart, [&]() {
        if (textReadyNs == 0)
            textReadyNs = timer.nsecsElapsed();
    });

    const StageUsage usage;
    timer.start();
    // The file is checked before anything is unloaded: by the open, then by
    // the task's load.
    for (int check = 0; check < 2; ++check) {
        const QString problem = ProgramTextCheck::checkFile(path);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return false;
        }
    }
    const qint64 checkedNs = timer.nsecsElapsed();
    const int firstBudget = pacer.vertexBudget();
    // The task's program unloads and reads the file: its children load with
    // the lines, the table first.
    data.unload();
    const QString error = data.open(path);
    if (!error.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const qint64 modelReadyNs = timer.nsecsElapsed();
    toolpathBuilt = vis->isLoaded() && vis->geometry()->lines().count() > 0;
    if (vertexReadyNs.load() > 0)
        builds = 1;
    while (estimateMs < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The view's frames: a budget change builds the vertices again.
    ViewFrames frames(settledBudget);
    qint64 lastBuildNs = vertexReadyNs.load();
    while (toolpathBuilt && frames.draw(pacer, vertexes.lines.size() + vertexes.points.size())) {
        const int limit = GcodeDrawer::lineLimitFor(pacer.vertexBudget());
        if (limit > 0 && lineIndex.count() > limit)
            mergeToolpathLines(vertexes.lines, lineIndex, limit);
        else
            buildToolpathVectors(*vis->geometry(), style, pointSize, vertexes, nullptr, limit, &lineIndex);
        ++builds;
        lastBuildNs = timer.nsecsElapsed();
    }
    const double ms = double(std::max({tableReadyNs, estimateReadyNs, lastBuildNs})) / 1e6;

    const qint64 segments = vis->geometry()->lines().count();
    const double recordsMiB = double(segments) * double(sizeof(LineSegment)) / 1048576.0;
    const double peak = peakResidentMiB();
    report.add("WHOLE WINDOW, view on", ms, "ms (open until table, estimate and the view's last vertices are ready)");
    report.add("  file checked twice", double(checkedNs) / 1e6, "ms");
    report.add("  text ready", double(textReadyNs) / 1e6, "ms");
    report.add("  table ready", double(tableReadyNs) / 1e6, "ms");
    report.add("  model parsed", double(parsedNs.load()) / 1e6, "ms (the vertex build starts)");
    report.add("  model ready", double(modelReadyNs) / 1e6, "ms");
    report.add("  first vertices ready", double(vertexReadyNs.load()) / 1e6, "ms");
    report.add("  last vertices ready", double(lastBuildNs) / 1e6, "ms");
    report.add("  estimate ready", double(estimateReadyNs) / 1e6, "ms");
    usage.report(report, "  user CPU", "  system CPU", "  page faults");
    report.add("  segments", double(segments), "");
    report.add("  budget at the load", double(firstBudget), "vertices");
    report.add("  budget settled", double(pacer.vertexBudget()), "vertices");
    report.add("  vertex builds", double(builds), "");
    report.add("  line vertices", double(vertexes.lines.size()), "");
    report.add("  estimated job time", double(estimateMs) / 1e3, "s");
    report.add("  segment records", recordsMiB, "MiB");
    report.add("  peak resident memory", peak, "MiB");
    report.add("  peak / segment records", recordsMiB > 0 ? peak / recordsMiB : 0.0, "");
    return true;
}

// The first figure of that name, or NaN.
double figure(const Report &report, const char *name)
{
    for (const Figure &f : report.figures) {
        if (qstrcmp(f.name, name) == 0)
            return f.value;
    }
    return std::nan("");
}

// The two goals of opening a big program, as ratios within this run (the
// absolute times vary from machine to machine): the whole load against the
// lex and parse alone, and the peak resident memory of the whole load against
// what the model and the view must hold (the segment records and the line
// vertices).
void addGoalRatios(Report &report)
{
    const double whole = figure(report, "WHOLE WINDOW, view on");
    const double parse = figure(report, "lex and parse");
    const double records = figure(report, "  segment records");
    const double vertices = figure(report, "  line vertices") * double(sizeof(VertexData)) / 1048576.0;
    const double peak = figure(report, "  peak resident memory");
    report.add("whole window / lex and parse", parse > 0 ? whole / parse : 0.0, "(goal: 3 at most)");
    report.add("peak / (records + vertices)", records + vertices > 0 ? peak / (records + vertices) : 0.0,
               "(goal: 1.2 at most)");
}

} // namespace

static int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <G-code file> [repeats] [settled vertex budget, default %d] [card: the view starts "
                     "at a graphics card's budget, not at a software renderer's]\n",
                     argv[0], kSettledBudget);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 0;
    const int settledBudget = argc > 3 ? std::max(1, std::atoi(argv[3])) : kSettledBudget;
    const int startBudget = argc > 4 && qstrcmp(argv[4], "card") == 0 ? FramePacer::defaultVertexBudget
                                                                        : FramePacer::softwareVertexBudget;
    if (repeats > 0) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }

    Report report;
    report.add("file size", double(QFileInfo(path).size()) / (1024.0 * 1024.0), "MiB");
    bool toolpathBuilt = true;
    if (!wholeLoadStage(path, startBudget, settledBudget, report, toolpathBuilt))
        return 1;
    if (!toolpathBuilt) {
        report.print();
        return 0;
    }
    QElapsedTimer total;
    total.start();

    GCodeProgramData data;
    if (!loadStage(data, path, report))
        return 1;
    parseStage(data, report);
    std::unique_ptr<GCodeModel> model = modelStage(data, report);
    estimateStage(data, report);

    report.add("total", double(total.nsecsElapsed()) / 1e6, "ms");
    report.add("peak resident memory", peakResidentMiB(), "MiB");

    double bestLoad = 0;
    double bestParse = 0;
    double bestModel = 0;
    double bestEstimate = 0;
    for (int i = 0; i < repeats; ++i) {
        model.reset();
        data.unload();
        Report again;
        loadStage(data, path, again);
        parseStage(data, again);
        model = modelStage(data, again);
        estimateStage(data, again);
        for (const Figure &f : again.figures) {
            double *best = qstrcmp(f.name, "load and split") == 0 ? &bestLoad
                : qstrcmp(f.name, "lex and parse") == 0          ? &bestParse
                : qstrcmp(f.name, "model build") == 0            ? &bestModel
                : qstrcmp(f.name, "estimate computation") == 0   ? &bestEstimate
                                                                 : nullptr;
            if (best && (i == 0 || f.value < *best))
                *best = f.value;
        }
    }
    if (repeats > 0) {
        report.add("repeated: best load", bestLoad, "ms");
        report.add("repeated: best parse", bestParse, "ms");
        report.add("repeated: best model build", bestModel, "ms");
        report.add("repeated: best estimate", bestEstimate, "ms");
        report.add("repeated: best total", bestLoad + bestParse + bestModel + bestEstimate, "ms");
    }
    addGoalRatios(report);
    report.print();
    return 0;
}

int main(int argc, char **argv)
{
    // The program's catch (the load of its program data): a stage that runs
    // out of memory ends with the message the program shows, and the
    // program would go on.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &e) {
        const auto *known = dynamic_cast<const LoadMemoryError *>(&e);
        std::fprintf(stderr, "%s\n", qPrintable(known ? known->text() : LoadMemoryError::loadText()));
        return 0;
    }
}
