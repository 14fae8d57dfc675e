// The program table following a run of a million lines against the fake
// board (in a thread of its own, answering every line at once and reporting
// each line it runs) over TCP loopback: every line is sent, answered, run
// and completed, and the table marks it and keeps the running line in view.
// Prints the lines per second with the table shown (autoscroll on, the 3D
// view hidden) and the GUI thread's longest stall: the longest time a 1 ms
// timer of the GUI thread waited beyond its interval. Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_program_table [lines]
#include "bench/BenchEventLoop.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "execution/ActiveProgramHolder.h"
#include "tasks/MainExecutor.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeTableModel.h"
#include "program/TableProgramData.h"
#include "settings/MainSettings.h"
#include "tests/support/WindowServices.h"
#include "tests/support/BoardThread.h"
#include "tests/support/WaitFor.h"
#include "ui/MainView.h"
#include "ui/ViewPanel.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}


} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    qInstallMessageHandler(dropMessages);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.nc"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text;
        text.reserve(lines * 24);
        for (int i = 0; i < lines - 1; ++i)
            text += QStringLiteral("G1 X%1 Y%2 F1000\n").arg(i % 300).arg((i / 300) % 200).toLatin1();
        text += "M30\n";
        file.write(text);
    }

    testsupport::BoardThread board;
    const QString port = board.open(true);
    if (port.isEmpty())
        return 1;
    board.run([&board]() {
        board.fake()->setState(QStringLiteral("Idle"));
        board.fake()->setRunReports(true);
        board.fake()->setRecording(false);
    });

    controller::Controller controller;
    testsupport::WindowServices services(&controller);
    MainSettings *settings = services.settings.get();

    frmMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    MainView *view = window.centralView();
    // The table alone: the 3D view's cost is the main window benchmark's.
    view->viewPanel()->hide();
    view->setAutoScroll(true);
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port.toUShort());
    if (!testsupport::waitFor([&controller]() { return controller.session() && controller.cncStatus()->isIdle(); },
                              30000)) {
        std::printf("the board was not identified\n");
        return 1;
    }
    if (!view->loadProgramFile(path))
        return 1;
    QCoreApplication::processEvents();

    bench::StallMeter stalls;
    QEventLoop run;
    QObject::connect(window.executor()->events(), &MainExecutorEvents::executionDone, &run, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    window.executor()->startOrTogglePause();
    run.exec();
    const double seconds = timer.elapsed() / 1000.0;
    const double longest = stalls.stop();

    TableProgramData *table = view->tableModel()->tableData();
    int completed = 0;
    for (int i = 0; table && i < table->lineCount(); ++i)
        completed += table->state(i) == TableProgramData::Completed ? 1 : 0;
    std::printf("program of %d lines, status every %d ms, run reports on, table shown with autoscroll,\n"
                "program commands echoed by the console (hidden)\n",
                lines, settings->queryStateTime.value());
    std::printf("%-44s %10.0f lines/s\n", "run followed by the table", lines / seconds);
    std::printf("%-44s %10.1f ms\n", "longest stall of the GUI thread", longest);
    std::printf("%-44s %10d of %d\n", "lines marked Completed", completed, lines);
    return completed == lines ? 0 : 2;
}
