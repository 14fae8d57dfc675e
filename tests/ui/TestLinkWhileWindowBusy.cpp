#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "machine/IControlFunctions.h"
#include "machine/ToolControl.h"
#include "tests/support/BoardFree.h"
#include "tests/support/BoardThread.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WindowServices.h"
#include "tasks/MainExecutor.h"
#include "ui/MainView.h"
#include "ui/frmMain.h"
#include "ui/settings/frmSettings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// The board in a thread of its own, stamping each line as it reads it: a
// board on the window's thread would read nothing while the window works.
struct StampingBoard
{
    testsupport::BoardThread board;
    // The standard library's lock, whose order a race detector sees.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<qint64> stamps;
    QElapsedTimer clock;

    quint16 open()
    {
        clock.start();
        const QString port = board.open(true);
        if (port.isEmpty())
            return 0;
        board.run([this]() {
            testsupport::FakeController *fake = board.fake();
            QObject::connect(
                fake, &testsupport::FakeFirmware::commandReceived, fake,
                [this](const QString &) {
                    std::lock_guard<std::mutex> locked(lock);
                    stamps.push_back(clock.nsecsElapsed());
                    arrived.notify_all();
                },
                Qt::DirectConnection);
        });
        return quint16(port.toInt());
    }

    int count()
    {
        std::lock_guard<std::mutex> locked(lock);
        return int(stamps.size());
    }

    // Waits on this thread without turning its event loop: true once the
    // board has read that many lines. The limit only keeps a broken build
    // from hanging.
    bool waitBlocked(int lines)
    {
        std::unique_lock<std::mutex> locked(lock);
        QElapsedTimer limit;
        limit.start();
        while (int(stamps.size()) < lines) {
            const qint64 left = testsupport::eventWaitLimitMs - limit.elapsed();
            if (left <= 0)
                return false;
            arrived.wait_for(locked, std::chrono::milliseconds(left));
        }
        return true;
    }

    int stampsBetween(qint64 from, qint64 to)
    {
        std::lock_guard<std::mutex> locked(lock);
        int n = 0;
        for (qint64 t : stamps)
            n += t > from && t < to;
        return n;
    }
};

} // namespace

class TestLinkWhileWindowBusy : public QObject
{
    Q_OBJECT

private slots:
    void linesGoOnWhileTheSettingsDialogOpens();
    void runNeverWaitsForTheSettingsDialog();
};

void TestLinkWhileWindowBusy::linesGoOnWhileTheSettingsDialogOpens()
{
    // The window's thread builds and shows the settings dialog while a run
    // streams; the board's answers reach the link's own thread, which writes
    // the lines handed to it ahead without waiting for the window.
    testsupport::FilesBesideProgram files{"settings.ini", "hotkeys.ini", "cnc_cfg.ini"};
    StampingBoard stamping;
    const quint16 port = stamping.open();
    QVERIFY(port != 0);
    controller::Controller controller;
    testsupport::waitForAnswersAsTestsWait(controller);
    testsupport::WindowServices services(&controller, std::unique_ptr<MainSettings>(MainSettings::create()));
    controller.setStatusInterval(testsupport::ControllerBoard::statusIntervalMs);
    auto window = std::make_unique<frmMain>();
    services.provider.controlFunctionsObject = window->controlFunctions();
    if (auto *tool = qobject_cast<ToolControl *>(window->controlFunctions()->toolControl()))
        tool->setSyncInterval(0);

    bool session = false;
    connect(&controller, &controller::Controller::newSession, this, [&session]() { session = true; });
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port);
    QVERIFY(testsupport::waitFor([&]() { return session && !controller.isReadingConfig(); }));
    QVERIFY(testsupport::waitFor([&]() { return controller.cncStatus()->isIdle(); }));
    // The session's head switch holds the board until its frame is
    // answered; a run that holds nothing of its own goes after it.
    QVERIFY(testsupport::waitFor([&]() { return testsupport::boardIsFree(&controller); }));

    // The first line's answer is held: the queue hands the lines behind it
    // on to the link, which keeps them until the board answers.
    stamping.board.run([&]() { stamping.board.fake()->holdReplies(1, QStringLiteral("^G1X1Y")); });
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    int produced = 0;
    executor->setLineSource([&produced]() -> std::optional<QString> {
        if (produced >= 5000)
            return std::nullopt;
        ++produced;
        return QStringLiteral("G1X%1Y%2F3000").arg(produced % 1000).arg(produced % 7);
    });
    executor->start(new ControllerExecutionContext(&controller));
    controller::SendQueue *queue = controller.queue();
    bool holding = false;
    QVERIFY(testsupport::waitFor([&]() {
        stamping.board.run([&]() { holding = stamping.board.fake()->isHolding(); });
        return holding && queue->bytesInFlight() > 2 * queue->window();
    }));

    // While the dialog opens, on the window's thread: the board answers, and
    // this thread waits, turning no event loop, for lines to arrive.
    const int before = stamping.count();
    bool arrivedWhileOpening = false;
    qint64 openingStart = 0;
    qint64 openingEnd = 0;
    struct ShowHook : QObject
    {
        std::function<void()> onShow;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<frmSettings *>(watched) && onShow)
                std::exchange(onShow, nullptr)();
            return false;
        }
    } hook;
    hook.onShow = [&]() {
        stamping.board.run([&]() { stamping.board.fake()->release(); });
        arrivedWhileOpening = stamping.waitBlocked(before + 20);
    };
    qApp->installEventFilter(&hook);
    openingStart = stamping.clock.nsecsElapsed();
    window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
    openingEnd = stamping.clock.nsecsElapsed();
    qApp->removeEventFilter(&hook);
    QPointer<frmSettings> dialog = window->findChild<frmSettings *>();
    QVERIFY(dialog);
    QVERIFY(arrivedWhileOpening);
    // The board's own stamps: lines came while the window was in the opening.
    QVERIFY(stamping.stampsBetween(openingStart, openingEnd) >= 20);

    dialog->reject();
    executor->abort(true);
    executor.reset();
    QVERIFY(testsupport::waitFor([queue]() { return queue->sentCount() == 0 && queue->pendingCount() == 0; }));
    services.provider.controlFunctionsObject = nullptr;
    window.reset();
    const QString overflow = stamping.board.overflow();
    QVERIFY2(overflow.isEmpty(), qPrintable(overflow));
}

void TestLinkWhileWindowBusy::runNeverWaitsForTheSettingsDialog()
{
    // A program runs from the window to a fast board (2,000 lines a second,
    // a raster's short segments) on a thread of its own, and the settings
    // dialog is opened three times meanwhile, the window's thread building
    // and showing it. The queue hands the link the lines ahead, as many as
    // the board takes in the look-ahead time (made long here, so that a
    // loaded machine's slow opening is covered too): while the window's
    // thread opens the dialog, the board takes lines it was handed before,
    // and it never takes all of them: the link always has the next line.
    // (A board answering at once takes lines as fast as the window makes
    // them, and no look-ahead builds up in front of it.)
    testsupport::FilesBesideProgram files{"settings.ini", "hotkeys.ini", "cnc_cfg.ini"};
    testsupport::TempDir dir;
    QStringList lines;
    for (int i = 0; i < 60000; ++i)
        lines << QStringLiteral("G1X%1Y%2F3000").arg(i % 1000).arg(i % 7);
    lines << QStringLiteral("M30");
    QVERIFY(dir.write(QStringLiteral("raster.nc"), lines.join(QLatin1Char('\n')).toLatin1()));

    testsupport::BoardThread board;
    const QString port = board.open(true);
    QVERIFY(!port.isEmpty());
    std::atomic<int> received{0};
    board.run([&]() {
        testsupport::FakeController *fake = board.fake();
        fake->setRecording(false);
        fake->setLineRate(2000);
        fake->setRunReports(true);
        fake->setRunReportLag(15);
        QObject::connect(
            fake, &testsupport::FakeFirmware::commandReceived, fake, [&received](const QString &) { ++received; },
            Qt::DirectConnection);
    });
    controller::Controller controller;
    testsupport::waitForAnswersAsTestsWait(controller);
    testsupport::WindowServices services(&controller, std::unique_ptr<MainSettings>(MainSettings::create()));
    services.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    services.settings->showGcodeResult.setValue(false);
    controller.setStatusInterval(testsupport::ControllerBoard::statusIntervalMs);
    auto window = std::make_unique<frmMain>();
    services.provider.controlFunctionsObject = window->controlFunctions();
    if (auto *tool = qobject_cast<ToolControl *>(window->controlFunctions()->toolControl()))
        tool->setSyncInterval(0);
    bool session = false;
    connect(&controller, &controller::Controller::newSession, this, [&session]() { session = true; });
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), quint16(port.toInt()));
    QVERIFY(testsupport::waitFor([&]() { return session && !controller.isReadingConfig(); }));
    QVERIFY(testsupport::waitFor([&]() { return controller.cncStatus()->isIdle(); }));
    QVERIFY(window->centralView()->loadProgramFile(dir.filePath(QStringLiteral("raster.nc"))));

    controller::SendQueue *queue = controller.queue();
    queue->setLookAheadTime(20000);
    int handed = 0;
    connect(queue, &controller::SendQueue::handOn, this, [&handed]() { ++handed; });
    window->executor()->startOrTogglePause();
    // Lines a few seconds of the board's ahead of it.
    const auto ahead = [&]() { return handed - received.load(); };
    QVERIFY(testsupport::waitFor([&]() { return ahead() > 6000; }));

    QAction *settings = window->findChild<QAction *>(QStringLiteral("actServiceSettings"));
    QPointer<frmSettings> dialog;
    for (int opening = 0; opening < 3; ++opening) {
        const int handedBefore = handed;
        const int receivedBefore = received.load();
        settings->trigger();
        // Read as the window's thread comes back, the board reading on.
        const int receivedAfter = received.load();
        dialog = window->findChild<frmSettings *>();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY2(receivedAfter < handedBefore,
                 qPrintable(QStringLiteral("opening %1: the board took all %2 lines handed on (%3 before it)")
                                .arg(opening)
                                .arg(handedBefore)
                                .arg(receivedBefore)));
        dialog->reject();
        QVERIFY(testsupport::waitFor([&]() { return !dialog->isVisible(); }));
        // The run goes on: the board takes lines, the window hands on more.
        QVERIFY(testsupport::waitFor([&]() { return received.load() > receivedAfter && ahead() > 6000; }));
    }
    QVERIFY(window->executor()->isRunning());

    window->executor()->abortImmediately();
    queue->removeCommands(true, nullptr);
    QVERIFY(testsupport::waitFor([queue]() { return queue->sentCount() == 0 && queue->pendingCount() == 0; }));
    services.provider.controlFunctionsObject = nullptr;
    window.reset();
    const QString overflow = board.overflow();
    QVERIFY2(overflow.isEmpty(), qPrintable(overflow));
}

QCNC_TEST(TestLinkWhileWindowBusy)
#include "TestLinkWhileWindowBusy.moc"
