// Status reports per second through the parser: a full report with every
// field whose values all change from one report to the next, the same full
// report unchanged, and a typical report of a running machine (only the
// position moves). The posted calls a change causes run after each report, as
// the event loop runs them between two received lines. Log output is
// formatted and then dropped. The running machine's reports are also
// measured in their two halves: the parse, which the link's thread does as
// each report arrives, and what the GUI thread still does with the values.
#include "controller/CncStatus.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Two full reports that differ in every field.
QString fullReport(int variant)
{
    static const QString reports[2] = {
        QStringLiteral("<Check|MPos:1.000,2.000,3.000,4.000|WCO:0.500,0.000,0.000,0.000|FS:1200,8000,7950|"
                       "Bf:15,128|MPG:0|UPTIME:77|Sys:256|H:1,7|Ov:110,100,90|A:SM|THC:5,10,3,7,1,120.5,UE|"
                       "Pn:XP|Adc:1.5,3.3|EncPos:1,2|EncErr:0,0|EncVel:5,6|EncAlm:1|T:3,1|Op:SF|Xs:Idle|"
                       "Xi:I1|Xo:O2>"),
        QStringLiteral("<Idle|MPos:1.500,2.000,3.000,4.000|WCO:0.250,0.000,0.000,0.000|FS:1250,9000,8950|"
                       "Bf:14,120|MPG:0|UPTIME:78|Sys:0|H:1,3|Ov:100,90,80|A:F|THC:6,11,4,8,2,121.5,D|"
                       "Pn:Z|Adc:1.7,3.1|EncPos:1,3|EncErr:0,1|EncVel:5,7|EncAlm:0|T:4,0|Op:M|Xs:Jog|"
                       "Xi:I2|Xo:O3>"),
    };
    return reports[variant % 2];
}

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_StatusFullReportEveryFieldChanging(benchmark::State &state)
{
    controller::CncStatus status;
    const QString reports[2] = {fullReport(0), fullReport(1)};
    int i = 0;
    for (auto _ : state) {
        status.handleResponseLine(reports[i++ & 1]);
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusFullReportEveryFieldChanging);

void BM_StatusFullReportUnchanged(benchmark::State &state)
{
    controller::CncStatus status;
    const QString report = fullReport(1);
    status.handleResponseLine(report);
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        status.handleResponseLine(report);
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusFullReportUnchanged);

QStringList runningMachineReports()
{
    QStringList reports;
    for (int n = 0; n < 1000; ++n)
        reports << QStringLiteral("<Run|MPos:%1,20.000,-3.000|FS:1200,12000|Ov:100,100,100|A:S|Pn:|WCO:0,0,0>")
                       .arg(n * 0.01, 0, 'f', 3);
    return reports;
}

void BM_StatusRunningMachine(benchmark::State &state)
{
    controller::CncStatus status;
    const QStringList reports = runningMachineReports();
    int i = 0;
    for (auto _ : state) {
        status.handleResponseLine(reports.at(i++ % reports.size()));
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusRunningMachine);

void BM_StatusRunningMachineParseOnLink(benchmark::State &state)
{
    const QStringList reports = runningMachineReports();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(controller::StatusReport::parse(reports.at(i++ % reports.size())));
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusRunningMachineParseOnLink);

void BM_StatusRunningMachineApplyOnGui(benchmark::State &state)
{
    controller::CncStatus status;
    std::vector<controller::StatusReport> reports;
    for (const QString &line : runningMachineReports())
        reports.push_back(controller::StatusReport::parse(line));
    size_t i = 0;
    for (auto _ : state) {
        status.apply(reports[i++ % reports.size()]);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusRunningMachineApplyOnGui);

// Reports from a board that sends far more analog values or pin names than
// any board has: what each report costs the GUI thread must grow no faster
// than the report's length.
void BM_StatusManyAnalogValues(benchmark::State &state)
{
    controller::CncStatus status;
    QStringList values;
    for (int n = 0; n < state.range(0); ++n)
        values << QString::number(n % 50 * 0.1, 'f', 1);
    const QString report = "<Idle|MPos:0,0,0|Adc:" + values.join(',') + ">";
    for (auto _ : state) {
        status.handleResponseLine(report);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusManyAnalogValues)->Arg(8)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_StatusManyPins(benchmark::State &state)
{
    controller::CncStatus status;
    QString pins;
    for (int n = 0; n < state.range(0); ++n)
        pins += QStringLiteral("X%1").arg(n);
    const QString report = "<Idle|MPos:0,0,0|Pn:" + pins + "|Op:" + pins + ">";
    for (auto _ : state) {
        status.handleResponseLine(report);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["reports/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusManyPins)->Arg(8)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("full report: %s\n", qPrintable(fullReport(1)));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
