// G-code that takes a reader by surprise: one line of many words, a long
// program of labels without end, a long program of calls of a missing label.
// Each is measured at growing sizes: the time must grow linearly with the
// input (items/s stays level), not with its square.
#include "program/GcodeLineLexer.h"
#include "program/GcodeParser.h"
#include "program/ParserLineSource.h"
#include "program/ProgramData.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// One line of `n` words, as a program with CR-only line ends reads.
void BM_LexOneLongLine(benchmark::State &state)
{
    const QString line = QStringLiteral("G1 X10.5 Y-2 F300\r").repeated(int(state.range(0)) / 4);
    GcodeLineLexer lexer;
    for (auto _ : state)
        benchmark::DoNotOptimize(lexer.parse(line));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LexOneLongLine)->Arg(40000)->Arg(400000)->Arg(1600000)->Unit(benchmark::kMillisecond);

// One word of `n` digits.
void BM_LexOneLongWord(benchmark::State &state)
{
    const QString line(int(state.range(0)), QLatin1Char('7'));
    GcodeLineLexer lexer;
    for (auto _ : state)
        benchmark::DoNotOptimize(lexer.parse(line));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LexOneLongWord)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// A whole parse of a program of `n` lines.
void parseLines(benchmark::State &state, const QString &line)
{
    ProgramData data;
    const QString error = data.setText(line.repeated(int(state.range(0))));
    if (!error.isNull()) {
        state.SkipWithError("the program does not load");
        return;
    }
    for (auto _ : state) {
        ParserLineSource source(&data, nullptr);
        GcodeParser parser;
        parser.setLineSource(&source);
        while (parser.nextLine()) {
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseLabelsWithoutEnd(benchmark::State &state)
{
    parseLines(state, QStringLiteral("O1\n"));
}
BENCHMARK(BM_ParseLabelsWithoutEnd)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_ParseCallsOfMissingLabel(benchmark::State &state)
{
    parseLines(state, QStringLiteral("M98 P7\n"));
}
BENCHMARK(BM_ParseCallsOfMissingLabel)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropMessages);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
