// Measures the height map applied to a large program, as "Use heightmap"
// does it:
//
//   bench_heightmap <file.nc>
//
// The program (best made by gen_gcode, 1,000,000 lines) is loaded and its
// toolpath parsed as the 3D view does; a 100 x 100 map over the toolpath's
// bounds, interpolated on a 100 x 100 grid, is applied in a worker thread.
// Printed: the rewrite time and its output lines per second, the output
// lines and characters, the reload after the swap (the compensated text split
// into lines, the exchange, and the toolpath parsed again from the
// compensated lines), the peak resident memory, and the delay from an Abort
// (given halfway through a second rewrite) to the worker's end.

#include "bench/BenchReport.h"
#include "core/AsyncTask.h"
#include "probing/ProgramHeightMapModifier.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/GCodeProgramData.h"
#include "program/GcodeViewParse.h"
#include "program/HeightMapData.h"
#include "program/ParserLineSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using namespace bench;

struct IdleTask : AsyncTask
{
    void start() override {}
};

std::unique_ptr<GCodeModel> parseModel(const ProgramData &data)
{
    IdleTask task;
    task.setMaximum(data.lineCount());
    ParserLineSource source(&data, &task);
    GcodeViewParse parse;
    parse.setKind(GcodeViewParse::Gantry);
    // The program's default arc pieces: 5 degrees.
    parse.setArcStep(5.0, true);
    parse.setPlaneNormals(Vector3D(1.0f, 1.0f, 1.0f));
    return std::unique_ptr<GCodeModel>(parse.parse(&source));
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.nc>\n", argv[0]);
        return 2;
    }
    Report report;
    GCodeProgramData data;
    const QString error = data.open(QString::fromLocal8Bit(argv[1]));
    if (!error.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    report.add("program lines", data.lineCount(), "");
    std::unique_ptr<GCodeModel> model = parseModel(data);
    const BoundingBox &box = model->geometry()->info().bounds();
    const QRectF area(box.min()[0], box.min()[1], box.max()[0] - box.min()[0], box.max()[1] - box.min()[1]);
    report.add("segments", model->geometry()->lines().count(), "");

    HeightMapData map;
    map.probeSettings().area.setValue(area);
    map.probeSettings().gridX.setValue(100);
    map.probeSettings().gridY.setValue(100);
    map.drawSettings().interpolationStepX.setValue(100);
    map.drawSettings().interpolationStepY.setValue(100);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (map.values().columnCount() != 100 || map.values().rowCount() != 100) {
        std::fprintf(stderr, "the map's grid is %d x %d\n", map.values().columnCount(), map.values().rowCount());
        return 1;
    }
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 100; ++c)
            map.setValue(r, c, 0.2 * std::sin(c * 0.13) * std::cos(r * 0.07) + 0.001 * ((r * 31 + c * 17) % 7));
    }
    QCoreApplication::sendPostedEvents();

    // The rewrite, in a worker thread as the modifier runs it.
    QString result;
    QElapsedTimer timer;
    {
        ThreadTask task(data.lineCount());
        const StageUsage usage;
        timer.start();
        task.start([&](AsyncTask *self) {
            result = ProgramHeightMapModifier::modify(data, *model, map, QPointF(), self);
        });
        task.wait();
        const double ms = msSince(timer);
        const int lines = int(result.count(QLatin1String("\r\n")));
        report.add("rewrite", ms, "ms");
        usage.report(report, "  user CPU", "  system CPU", "  page faults");
        report.add("output lines", lines, "");
        report.add("output characters", result.size(), "");
        report.add("output lines per second", lines / (ms / 1000.0), "");
    }
    report.add("peak RSS after rewrite", peakResidentMiB(), "MiB");

    // The copy takes the text, the program's data exchanges lines with it,
    // and the 3D view parses the compensated lines.
    {
        GCodeProgramData copy;
        timer.start();
        copy.unload();
        copy.setText(std::move(result));
        report.add("copy split into lines", msSince(timer), "ms");
        timer.start();
        data.swapLines(&copy);
        report.add("swap", msSince(timer), "ms");
        timer.start();
        std::unique_ptr<GCodeModel> compensated = parseModel(data);
        report.add("toolpath of the copy", msSince(timer), "ms");
        report.add("  its segments", compensated->geometry()->lines().count(), "");
        report.add("peak RSS after reload", peakResidentMiB(), "MiB");
        data.swapLines(&copy);
    }

    // Abort halfway through a second rewrite.
    {
        QString partial;
        ThreadTask task(data.lineCount());
        task.start([&](AsyncTask *self) {
            partial = ProgramHeightMapModifier::modify(data, *model, map, QPointF(), self);
        });
        while (!task.isFinished() && task.progress() < data.lineCount() / 2)
            QThread::msleep(1);
        timer.start();
        task.cancel();
        task.wait();
        report.add("Abort to the worker's end", msSince(timer), "ms");
        report.add("  lines done when aborted", task.progress(), "");
    }

    // Abort inside one line: a single move across the area cut into about
    // 12,000,000 pieces, aborted 50 ms after it started.
    {
        GCodeProgramData line;
        line.setText(QStringLiteral("G1X%1Y%2F500").arg(area.right()).arg(area.bottom()));
        std::unique_ptr<GCodeModel> lineModel = parseModel(line);
        HeightMapData fine;
        fine.copyFrom(map);
        fine.drawSettings().interpolationStepX.setValue(10000001);
        fine.drawSettings().interpolationStepY.setValue(10000001);
        QString partial;
        ThreadTask task(line.lineCount());
        task.start([&](AsyncTask *self) {
            partial = ProgramHeightMapModifier::modify(line, *lineModel, fine, QPointF(), self);
        });
        QThread::msleep(50);
        const bool endedEarly = task.isFinished();
        timer.start();
        task.cancel();
        task.wait();
        report.add("Abort inside one line", msSince(timer), "ms");
        if (endedEarly)
            std::fprintf(stderr, "the long line ended before its Abort\n");
    }
    report.add("peak RSS at the end", peakResidentMiB(), "MiB");
    report.print();
    return 0;
}
