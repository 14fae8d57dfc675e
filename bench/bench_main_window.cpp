// The main window with a program of a million lines, against the fake board
// (in a thread of its own, answering every line at once) over TCP loopback:
// the time to load the program into the window (program data and table),
// the lines per second of a whole run with the 3D view and the program table
// shown and with both hidden, and the longest gap between two status reports
// the board sent during each run: drawing must never starve the link. Run
// under a display with the software renderer:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench_main_window [lines]
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "execution/ActiveProgramHolder.h"
#include "tasks/MainExecutor.h"
#include "execution/ProgramWithData.h"
#include "settings/MainSettings.h"
#include "tests/support/WindowServices.h"
#include "tests/support/FakeController.h"
#include "ui/MainView.h"
#include "ui/frmMain.h"
#include "visualizer/VisualizerWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The fake board in a thread of its own, so that the figures are the host's.
class BoardThread
{
public:
    BoardThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
    }
    ~BoardThread()
    {
        run([this]() { m_fake.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    template<typename F>
    void run(F f)
    {
        QMetaObject::invokeMethod(&m_anchor, f, Qt::BlockingQueuedConnection);
    }
    quint16 listen()
    {
        quint16 port = 0;
        run([&]() {
            m_fake = std::make_unique<testsupport::FakeController>();
            m_fake->setState(QStringLiteral("Idle"));
            if (m_fake->listenTcp())
                port = m_fake->tcpPort();
        });
        return port;
    }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<testsupport::FakeController> m_fake;
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

struct RunFigures
{
    double seconds = 0;
    qint64 longestStatusGapMs = 0;
    int statusReports = 0;
};

RunFigures run(frmMain *window, controller::Controller *controller, int lines)
{
    RunFigures figures;
    QElapsedTimer sinceReport;
    bool started = false;
    QMetaObject::Connection watch = QObject::connect(
        controller->connection(), &controller::connection::Connection::onLine, [&](const QString &line) {
            if (!line.startsWith(QLatin1Char('<')))
                return;
            ++figures.statusReports;
            if (started)
                figures.longestStatusGapMs = std::max(figures.longestStatusGapMs, sinceReport.elapsed());
            started = true;
            sinceReport.restart();
        });
    ProgramWithData *program = window->programHolder()->activeProgram();
    program->resetIndexes();
    bool done = false;
    QMetaObject::Connection end = QObject::connect(window->executor()->events(), &MainExecutorEvents::executionDone,
                                                   [&done](Executable *) { done = true; });
    QElapsedTimer timer;
    timer.start();
    window->executor()->startOrTogglePause();
    waitFor([&done]() { return done; }, 3600 * 1000);
    figures.seconds = timer.elapsed() / 1000.0;
    QObject::disconnect(watch);
    QObject::disconnect(end);
    Q_UNUSED(lines)
    return figures;
}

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
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("G1 X%1 Y%2 F1000\n").arg(i % 300).arg((i / 300) % 200).toLatin1();
        file.write(text);
    }

    BoardThread board;
    const quint16 port = board.listen();
    if (!port)
        return 1;
    controller::Controller controller;
    testsupport::WindowServices services(&controller);
    MainSettings *settings = services.settings.get();

    frmMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port);
    if (!waitFor([&controller]() { return controller.session() && controller.cncStatus()->isIdle(); }, 30000)) {
        std::printf("the board was not identified\n");
        return 1;
    }

    QElapsedTimer load;
    load.start();
    if (!window.centralView()->loadProgramFile(path))
        return 1;
    QCoreApplication::processEvents();
    const double loadSeconds = load.elapsed() / 1000.0;

    std::printf("program of %d lines, status every %d ms, 3D view on the %s renderer\n", lines,
                settings->queryStateTime.value(), qgetenv("LIBGL_ALWAYS_SOFTWARE") == "1" ? "software" : "default");
    std::printf("%-44s %10.3f s\n", "load into the window", loadSeconds);

    const RunFigures shown = run(&window, &controller, lines);
    std::printf("%-44s %10.0f lines/s\n", "run, 3D view and table shown", lines / shown.seconds);
    std::printf("%-44s %10lld ms (%d reports)\n", "  longest gap between status reports", shown.longestStatusGapMs,
                shown.statusReports);

    MainView *view = window.centralView();
    if (view->visualizer())
        view->visualizer()->hide();
    view->panels()->tblProgram->hide();
    const RunFigures hidden = run(&window, &controller, lines);
    std::printf("%-44s %10.0f lines/s\n", "run, 3D view and table hidden", lines / hidden.seconds);
    std::printf("%-44s %10lld ms (%d reports)\n", "  longest gap between status reports", hidden.longestStatusGapMs,
                hidden.statusReports);
    return 0;
}
