// Measures the program table's run marks on a large program:
//
//   bench_line_table <file.nc> [start line]
//
// Loads the file as the program does, then prints the time the table data
// takes to load (one state and one response per line), the memory it adds
// (its own count and the growth of the resident memory), the time to mark
// every line sent and answered "ok" as a run does, and the time of a reset
// for a run from the start line (default: the middle of the program), both
// skipped and resumed, directly and through the model.

#include "bench/BenchReport.h"
#include "program/GCodeProgramData.h"
#include "program/GCodeTableModel.h"
#include "program/TableProgramData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace bench;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The data objects log their load times; the figures come from here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_line_table <file.nc> [start line]\n");
        return 2;
    }
    Report report;
    GCodeProgramData data;
    const QString error = data.open(QString::fromLocal8Bit(argv[1]));
    if (!error.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const int lines = data.lineCount();
    const int start = argc > 2 ? std::atoi(argv[2]) : lines / 2;
    report.add("lines", lines, "");
    report.add("start line", start, "");

    const double residentBefore = residentMiB();
    QElapsedTimer timer;
    timer.start();
    TableProgramData *table = data.ensureChild<TableProgramData>();
    report.add("table load", msSince(timer), "ms");
    report.add("  memory counted", double(table->memUsage()) / (1024.0 * 1024.0), "MiB");
    report.add("  resident growth", residentMiB() - residentBefore, "MiB");

    GCodeTableModel model;
    model.setTableData(table);

    timer.restart();
    for (int i = 0; i < lines; ++i) {
        table->setState(i, TableProgramData::Sent);
        table->setState(i, TableProgramData::Processed);
        table->setResponse(i, QStringLiteral("ok"));
    }
    report.add("mark all sent and ok", msSince(timer), "ms");
    report.add("  resident growth", residentMiB() - residentBefore, "MiB");

    timer.restart();
    table->reset(start, false);
    report.add("reset, skipped before", msSince(timer), "ms");
    timer.restart();
    table->reset(start, true);
    report.add("reset, resumed", msSince(timer), "ms");
    timer.restart();
    model.resetStates(start, false);
    report.add("reset through the model", msSince(timer), "ms");
    report.add("  resident growth", residentMiB() - residentBefore, "MiB");

    timer.restart();
    qint64 characters = 0;
    for (int row = start; row < start + 60 && row < lines; ++row) {
        for (int column = 0; column < 4; ++column)
            characters += model.index(row, column).data().toString().size();
    }
    report.add("one screen of cells", msSince(timer), "ms");

    report.add("peak resident memory", peakResidentMiB(), "MiB");
    report.print();
    return characters > 0 ? 0 : 1;
}
