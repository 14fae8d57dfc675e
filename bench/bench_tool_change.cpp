// The tool-change macro library against the fake board (TCP loopback; the
// board runs in the same thread, so the figures include its work), on a
// "config.db" on disk made by the program's own set-up (which imports the
// library) with 24 holders and 1,000 tools. Prints, over a few runs each:
//  - from the start of a macro that includes both libraries to its first
//    line at the board: the executor and its engine, reading every parameter
//    and holder of the variable library through $.dbtable, evaluating the
//    function library;
//  - prepare_list_of_db_tools over the 1,000 tools (four $.dbtable reads per
//    tool), timed between two lines the macro sends around it.
//
//   bench_tool_change [tools]

#include "bench/BenchEventLoop.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "core/ExecutableSignals.h"
#include "core/MainProvider.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"
#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolDatabaseSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/support/ControllerBoard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kController = 1;
constexpr int kHolders = 24;

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

class Provider : public MainProvider
{
public:
    SettingsBase *settingsBase() const override { return m_db; }
    controller::Controller *controller() const override { return m_controller; }
    MacroManager *macroManager() const override { return m_macros; }
    SettingsBase *m_db = nullptr;
    controller::Controller *m_controller = nullptr;
    MacroManager *m_macros = nullptr;
};

// Starts the macro; done tells when its run ended (a receiver of the bench's
// own: the run drops its context before it announces its end).
void startMacro(controller::Controller &controller, ScriptVars &vars, const QString &text, bool *done, bool *failed)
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
    executor->start(context);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QCNC_BENCH_LOG"))
        qInstallMessageHandler(dropMessages);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int tools = argc > 1 ? std::max(kHolders, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;

    QTemporaryDir dir;
    std::unique_ptr<SettingsBase> db(SettingsBase::open(dir.filePath("config.db"), "bench_tool_change", true));
    if (!db) {
        std::fprintf(stderr, "config.db could not be made\n");
        return 1;
    }
    {
        SettingsBase::Transaction fill(*db);
        ToolChangeParams params(0, kController, 0);
        params.setTcType(1);
        params.setBasketSize(kHolders);
        params.setToolCtrlOutputId(5);
        ToolChangeParamsSettings().saveParams(params, db.get());
        for (int i = 1; i <= tools; ++i) {
            const int id = ToolDatabaseSettings().insertTool(
                ToolDatabaseRecord(0, i, 50 + i * 0.01, 3, 40 + i * 0.001, QStringLiteral("tool %1").arg(i)), db.get());
            if (i <= kHolders)
                ToolHoldersSettings().insertHolder(
                    ToolHolderRecord(0, kController, 0, id, 100 * i, 50, -20, 15 * i, 40 + i * 0.001, 0, 0, 0,
                                     QString(), 0),
                    db.get());
        }
        fill.commit();
    }

    Provider provider;
    provider.m_db = db.get();
    MacroManager macros;
    provider.m_macros = &macros;
    ScriptVars vars;
    testsupport::ControllerBoard board;
    controller::Controller &controller = *board.controller;
    provider.m_controller = &controller;
    if (!board.openReady(20000)) {
        std::fprintf(stderr, "the controller did not connect to the fake board\n");
        return 1;
    }
    controller.cncInfo()->setControllerId(kController);
    macros.loadMacros();
    if (!macros.macroByName(QStringLiteral("tc_vlib")) || !macros.macroByName(QStringLiteral("tc_flib"))) {
        std::fprintf(stderr, "the tool-change library is not in config.db\n");
        return 1;
    }

    const QString includes = QStringLiteral("{\n// include \"tc_vlib\"\n// include \"tc_flib\"\n");
    const int runs = 10;
    bool ok = true;
    double bestStart = 1e9, sumStart = 0;
    double bestList = 1e9, sumList = 0;
    for (int run = 0; run < runs; ++run) {
        board.fake.clearRecord();
        bool done = false, failed = false;
        // The board's own time of arrival of each line: the whole macro may
        // run inside one turn of the wait, its sends waiting in nested loops.
        QList<qint64> arrivals;
        QElapsedTimer timer;
        QObject stamp;
        QObject::connect(&board.fake, &testsupport::FakeFirmware::commandReceived, &stamp,
                         [&arrivals, &timer]() { arrivals << timer.nsecsElapsed(); });
        timer.start();
        startMacro(controller, vars,
                   includes
                       + QStringLiteral("$.send('G4P0');\nvar list = prepare_list_of_db_tools();\n"
                                        "$.send('G4P' + list.length);\n}"),
                   &done, &failed);
        ok = bench::runUntil([&done]() { return done; }, 60000, 5) && !failed && ok;
        ok = ok && arrivals.size() == 2
            && board.fake.receivedCommands() == QStringList({"G4P0", QStringLiteral("G4P%1").arg(tools)});
        if (arrivals.size() < 2)
            break;
        const double startMs = arrivals.at(0) / 1e6;
        const double listMs = (arrivals.at(1) - arrivals.at(0)) / 1e6;
        bestStart = std::min(bestStart, startMs);
        sumStart += startMs;
        bestList = std::min(bestList, listMs);
        sumList += listMs;
    }
    std::printf("macro including tc_vlib and tc_flib (%d holders, %d tools), start to first line at the board: "
                "best %.1f ms, mean %.1f ms over %d runs\n",
                kHolders, tools, bestStart, sumStart / runs, runs);
    std::printf("prepare_list_of_db_tools over %d tools: best %.1f ms, mean %.1f ms over %d runs\n", tools, bestList,
                sumList / runs, runs);
    if (!ok)
        std::printf("FAILED\n");
    return ok ? 0 : 1;
}
