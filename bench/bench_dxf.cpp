// DXF drawings converted to G-code for the tangential blade: first a
// 35-byte CIRCLE of radius 4.9e11, which would need 9.8 million segments
// and is refused (time and peak memory of the refusal); then generated
// drawings of 10,000 LINEs, 5,000 and 10,000 CIRCLEs (r 50, tolerance 0.025:
// about 100 chords each, a million for the larger one) and 1,000 cubic
// SPLINEs, each converted from memory; then the 10,000-circle drawing loaded
// through a task's program into its lines, as File > Open loads it. Prints
// for each the conversion time, G-code lines per second, segments, the
// program's size and the peak memory of the process after it (peaks only
// grow: the stages run from the smallest to the largest).
//
//   bench_dxf

#include "BenchReport.h"
#include "core/MainProvider.h"
#include "dxf/FileConverter.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/ExecutiveNodeManager.h"
#include "program/ProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgram.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

class Provider : public MainProvider
{
public:
    SettingsBase *settingsBase() const override { return nullptr; }
    ExecutiveNodeManager *executiveNodeManager() const override { return m_nodes; }
    ExecutiveNodeManager *m_nodes = nullptr;
};

QByteArray number(double v)
{
    return QByteArray::number(v, 'g', 12);
}

QByteArray section(const QByteArray &entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

QByteArray lines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const double x = (i % 100) * 12.0;
        const double y = (i / 100) * 12.0;
        out += "0\nLINE\n8\n0\n10\n" + number(x) + "\n20\n" + number(y) + "\n11\n" + number(x + 10) + "\n21\n"
            + number(y + 7) + "\n";
    }
    return section(out);
}

QByteArray circles(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += "0\nCIRCLE\n8\n0\n10\n" + number((i % 100) * 110.0 + 50) + "\n20\n" + number((i / 100) * 110.0 + 50)
            + "\n40\n50\n";
    }
    return section(out);
}

QByteArray splines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const double x = (i % 20) * 80.0;
        const double y = (i / 20) * 40.0;
        // Clamped uniform knots, as CAD programs write an open spline.
        out += "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n11\n73\n7\n";
        for (const char *knot : {"0", "0", "0", "0", "1", "2", "3", "4", "4", "4", "4"})
            out += QByteArray("40\n") + knot + "\n";
        const double cx[] = {0, 10, 20, 30, 40, 50, 60};
        const double cy[] = {0, 20, 20, 0, -20, -20, 0};
        for (int k = 0; k < 7; ++k)
            out += "10\n" + number(x + cx[k]) + "\n20\n" + number(y + 20 + cy[k]) + "\n30\n0\n";
    }
    return section(out);
}

GcodeToolSettings settings()
{
    GcodeToolSettings s(0, true);
    s.setBladeAxis("A");
    s.setZAxis("Z");
    s.setCutFeedRate(1000);
    s.setTurnRate(200);
    s.setActivationAngle(15);
    s.setCutDepth(2);
    s.setDivingRate(100);
    s.setSafeZ(20);
    s.setArcTolerance(0.025);
    return s;
}

void convert(const char *title, const QByteArray &drawing)
{
    QBuffer buffer;
    buffer.setData(drawing);
    buffer.open(QIODevice::ReadOnly);
    const GcodeToolSettings s = settings();
    dxf::DxfToGcode converter(&buffer);
    QElapsedTimer timer;
    timer.start();
    const bench::StageUsage usage;
    const QString text = converter.convert(&s, QStringLiteral("Converted from bench.dxf"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double lineCount = double(text.count(QLatin1Char('\n')) + 1);
    bench::Report report;
    report.add("drawing", double(drawing.size()) / 1024.0 / 1024.0, "MiB");
    report.add("conversion", ms, "ms");
    report.add("G-code lines", lineCount, "");
    report.add("lines per second", lineCount / (ms / 1000.0), "");
    report.add("ns per line", ms * 1e6 / lineCount, "ns");
    report.add("program text", double(text.size()) * 2 / 1024.0 / 1024.0, "MiB");
    report.add("peak memory so far", bench::peakResidentMiB(), "MiB");
    usage.report(report, "user CPU", "system CPU", "page faults");
    std::printf("== %s\n", title);
    report.print();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);

    {
        QBuffer buffer;
        buffer.setData(section("0\nCIRCLE\n10\n0\n20\n0\n40\n4.9e11\n"));
        buffer.open(QIODevice::ReadOnly);
        const GcodeToolSettings s = settings();
        dxf::DxfToGcode converter(&buffer);
        QElapsedTimer timer;
        timer.start();
        QString cause;
        try {
            converter.convert(&s, QStringLiteral("Converted from huge.dxf"));
        } catch (const QString &e) {
            cause = e;
        }
        bench::Report report;
        report.add("refusal", double(timer.nsecsElapsed()) / 1e6, "ms");
        report.add("peak memory so far", bench::peakResidentMiB(), "MiB");
        std::printf("== one CIRCLE of radius 4.9e11: %s\n", qPrintable(cause.isEmpty() ? QStringLiteral("converted!") : cause));
        report.print();
    }
    convert("10,000 LINEs", lines(10000));
    convert("1,000 SPLINEs (degree 3, 7 control points)", splines(1000));
    convert("5,000 CIRCLEs (r 50, t 0.025)", circles(5000));
    const QByteArray big = circles(10000);
    convert("10,000 CIRCLEs (r 50, t 0.025)", big);

    // The same drawing through a task's program, as the window opens it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("circles.dxf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(big) != big.size())
        return 1;
    file.close();
    Provider provider;
    ExecutiveNodeManager nodes;
    provider.m_nodes = &nodes;
    auto *knife = new executivenode::ExecutiveNode(QStringLiteral("knife"), controller::Tool::TangentialBlade);
    knife->setId(1);
    knife->setToolDriver(new executivenode::ToolDriverStepper);
    nodes.addNode(knife);
    ProgramTaskList list;
    ProgramTask *task = list.addTask(path);
    task->setSelectedExecutors(QList<int>{1});
    task->setTanBladeFeedRate(1000);
    task->setTanBladeTurnRate(200);
    QElapsedTimer timer;
    timer.start();
    const bench::StageUsage usage;
    task->load();
    while (!task->taskProgram()->isLoaded() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const ProgramData *data = task->taskProgram()->programData();
    bench::Report report;
    report.add("whole load", ms, "ms");
    report.add("program lines", data ? double(data->lineCount()) : 0.0, "");
    report.add("peak memory so far", bench::peakResidentMiB(), "MiB");
    usage.report(report, "user CPU", "system CPU", "page faults");
    std::printf("== 10,000 CIRCLEs loaded through a task\n");
    report.print();
    return task->taskProgram()->isLoaded() ? 0 : 1;
}
