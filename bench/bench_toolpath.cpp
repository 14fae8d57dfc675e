// The 3D view's toolpath from a program's model, and the cost of following
// a run:
//
//   bench_toolpath <file.nc> [window segments, default 10000] [reports, default 2000]
//
// Loads and parses the program as the program does (5-degree arc pieces),
// then builds the vertices of the toolpath as the drawer does at its first
// frame and prints the build time, the vertex count and memory, whether the
// vertex array was filled in place (sized once: the only copy of the
// vertices on their way to the GPU is the upload itself) and the peak
// resident memory. Then it follows a run the way status reports drive it:
// each report searches the segments from the first undrawn one to the end of
// the running line for the machine position (a window of the given size,
// the position on its last segment: the longest search), marks the passed
// segments drawn and records them for the colour patch.

#include "bench/BenchReport.h"
#include "core/AsyncTask.h"
#include "program/GCodeModel.h"
#include "program/GCodeProgramData.h"
#include "program/GcodeViewParse.h"
#include "program/ParserLineSource.h"
#include "settings/MainSettings.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/LinePointChecker.h"
#include "visualizer/ToolpathVertexBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace bench;

struct IdleTask : AsyncTask
{
    void start() override {}
};

std::unique_ptr<GCodeModel> buildModel(const ProgramData &data, Report &report)
{
    IdleTask task;
    task.setMaximum(data.lineCount());
    QElapsedTimer timer;
    timer.start();
    ParserLineSource source(&data, &task);
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Gantry);
    parse.setArcStep(5.0, true);
    std::unique_ptr<GCodeModel> model(parse.parse(&source));
    // Flag records, as a model built while the view is on has them.
    model->geometry()->segmentFlags().resize(data.lineCount(), model->geometry()->lines().count());
    report.add("segments", model->geometry()->lines().count(), "");
    report.add("model build (for reference)", double(timer.nsecsElapsed()) / 1e6, "ms");
    report.add("  peak RSS after model", peakResidentMiB(), "MiB");
    return model;
}

// The colours of the default settings.
ToolpathStyle drawerStyle()
{
    const std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    return toolpathColors(*settings);
}

void vectorStage(GCodeGeometry &geometry, Report &report)
{
    Vertexes vertexes;
    const StageUsage usage;
    QElapsedTimer timer;
    timer.start();
    buildToolpathVectors(geometry, drawerStyle(), 6.0f, vertexes);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const VertexData *filled = vertexes.lines.constData();
    const int reserved = 2 * geometry.lines().count();

    const double vertexMiB = double(vertexes.lines.size() + vertexes.points.size()) * sizeof(VertexData) / 1048576.0;
    report.add("vector build", ms, "ms");
    report.add("  segments per second", ms > 0 ? geometry.lines().count() / (ms / 1e3) : 0.0, "");
    usage.report(report, "  user CPU", "  system CPU", "  page faults");
    report.add("  line vertices", vertexes.lines.size(), "");
    report.add("  vertex memory", vertexMiB, "MiB");
    report.add("  reserved, untouched", double(reserved - vertexes.lines.size()) * sizeof(VertexData) / 1048576.0,
               "MiB");
    // Sized once, filled in place: the array was never reallocated (and so
    // never copied) before the upload.
    report.add("  array reallocations", vertexes.lines.capacity() == reserved ? 0 : 1, "");
    report.add("  peak RSS after vertices", peakResidentMiB(), "MiB");
    if (filled != vertexes.lines.constData())
        std::fprintf(stderr, "the vertex array moved while filled\n");
}

void followStage(GCodeGeometry &geometry, int window, int reports, Report &report)
{
    const int count = geometry.lines().count();
    window = std::min(window, count - 1);
    if (window < 2 || reports < 1)
        return;
    // A drawer that has drawn a frame: its recorded ranges merge as in a run.
    GcodeDrawer drawer;
    drawer.updateData();
    PlainLinePointChecker checker(GeometrySegments{&geometry});
    SegmentFlags &flags = geometry.segmentFlags();
    // Confirmation with positions moving forward on the first segments.
    for (int k = 0; k < PlainLinePointChecker::confirmationHits; ++k) {
        const LineSegment *s = geometry.lines().at(0);
        checker.find(0, window, s->start() + (s->end() - s->start()) * (0.1f + 0.1f * k));
    }
    // Each report: the window starts at the first undrawn segment and the
    // position lies on its last one; the tool has passed a few segments.
    constexpr int kStep = 3;
    int drawnUpTo = 0;
    int found = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < reports && drawnUpTo + window < count; ++r) {
        const int last = drawnUpTo + window;
        const LineSegment *s = geometry.lines().at(last);
        const int hit = checker.find(drawnUpTo, last, (s->start() + s->end()) * 0.5f);
        found += hit >= 0;
        const int next = drawnUpTo + kStep;
        for (int i = drawnUpTo; i < next; ++i)
            flags.setDrawn(i, true);
        drawer.markDirty(drawnUpTo, next);
        drawnUpTo = next;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    report.add("following window", window, "segments");
    report.add("  reports", reports, "");
    report.add("  positions found", found, "");
    report.add("  per report (longest search)", ms * 1000.0 / reports, "us");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <G-code file> [window segments] [reports]\n", argv[0]);
        return 2;
    }
    const int window = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int reports = argc > 3 ? std::atoi(argv[3]) : 2000;

    Report report;
    GCodeProgramData data;
    const QString error = data.open(QString::fromLocal8Bit(argv[1]));
    if (!error.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    report.add("lines", data.lineCount(), "");
    std::unique_ptr<GCodeModel> model = buildModel(data, report);
    vectorStage(*model->geometry(), report);
    followStage(*model->geometry(), window, reports, report);
    report.add("peak RSS", peakResidentMiB(), "MiB");
    report.print();
    return 0;
}
