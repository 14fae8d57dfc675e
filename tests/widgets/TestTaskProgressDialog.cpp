/*
 * Runs worker-thread jobs through a blocking progress dialog above a real main window, and checks
 * when the dialog appears, that it is modal, how an abort ends it, and how the worker's text and
 * exceptions come out. The job cases start the task and then call exec() on the main thread, which
 * holds up the test function until the job is over. What happens meanwhile is therefore observed
 * by timers that fire inside the event loop exec() keeps turning. Window, owner object and
 * provider are built anew for each case, so a dialog found below the window belongs to the running
 * case.
 */
#include "core/AsyncTask.h"
#include "core/TaskProgressDialog.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "widgets/WidgetsInterface.h"
#include "widgets/WidgetsProgressDialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
// Watches a window for the blocking of a modal dialog.
class BlockWatcher : public QObject
{
public:
    // Follows the present state, while wasBlocked latches: by the time exec() returns the window
    // may be free again, and the latch still tells that it was blocked.
    bool blocked = false;
    bool wasBlocked = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked) {
            blocked = true;
            wasBlocked = true;
        } else if (event->type() == QEvent::WindowUnblocked) {
            blocked = false;
        }
        // The base class returns false, so the window still receives the events that are watched
        // here.
        return QObject::eventFilter(watched, event);
    }
};

// A job of `steps` steps of `stepMs` each that stops early when cancelled.
AsyncTask::WorkFunction steppedWork(int steps, int stepMs)
{
    // Both numbers are captured by value because the closure runs on the worker thread after this
    // function has returned.
    return [steps, stepMs](AsyncTask *task) {
        // The flag is read before each step, so a cancel is noticed after at most one sleep.
        // Uncancelled, the last progress equals `steps`.
        for (int i = 1; i <= steps && !task->isCancelled(); ++i) {
            QThread::msleep(stepMs);
            task->setProgress(i);
        }
    };
}
} // namespace

class TestTaskProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void outermostParentWidgetFindsTopWidget();
    void fastJobShowsNoDialog();
    void jobWithoutProgressKeepsEventsFlowingWithoutDialog();
    void lowFirstEstimateNeverShowsDialog();
    void longJobShowsModalDialogAndCloses();
    void abortHidesAtOnceAndThrowsAfterWorkerReturns_data();
    void abortHidesAtOnceAndThrowsAfterWorkerReturns();
    void textSetFromWorkerReachesLabel();
    void errorOfWorkReachesCaller();

private:
    // Searches the window's whole object tree and returns null as long as no dialog has been made,
    // so probes that run early must test the pointer.
    QProgressDialog *progressDialog() const { return m_window->findChild<QProgressDialog *>(); }

    std::unique_ptr<QMainWindow> m_window;
    // Not owned here: the central widget is its parent, so it goes when the window is destroyed.
    QObject *m_owner = nullptr;
    std::unique_ptr<testsupport::TestMainProvider> m_provider;
};

void TestTaskProgressDialog::init()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(400, 300);
    m_window->show();
    // A failure here makes Qt Test skip the case, so the cases can count on a window that is on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *central = new QWidget(m_window.get());
    m_window->setCentralWidget(central);
    // The job's owner is a plain object below the window's widgets.
    m_owner = new QObject(central);
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    m_provider->userInterfaceObject = new WidgetsInterface(m_window.get());
}

void TestTaskProgressDialog::cleanup()
{
    // The interface object in the provider was built with the window's pointer, so the provider
    // goes first and the window after it.
    m_provider.reset();
    m_window.reset();
}

void TestTaskProgressDialog::outermostParentWidgetFindsTopWidget()
{
    // The chain is top, inner, plain, owner. The two plain objects at its lower end must not stop
    // the walk up to the widgets.
    QWidget top;
    auto *inner = new QWidget(&top);
    auto *plain = new QObject(inner);
    auto *owner = new QObject(plain);
    QCOMPARE(outermostParentWidget(owner), &top);
    QCOMPARE(outermostParentWidget(inner), &top);
    QVERIFY(outermostParentWidget(&top) == nullptr); // the object itself does not count
    QObject lonely;
    QVERIFY(outermostParentWidget(&lonely) == nullptr);
    QVERIFY(outermostParentWidget(nullptr) == nullptr);
}

void TestTaskProgressDialog::fastJobShowsNoDialog()
{
    // The number is the total that progress counts up to. Ten steps of 1 ms stay far below the
    // default threshold of 1000 ms.
    ThreadTask task(10);
    task.start(steppedWork(10, 1));
    TaskProgressDialog dialog(m_owner);
    QCOMPARE(dialog.showDialogAfter(), 1000); // a second unless set; the other cases set less
    dialog.exec(&task, QStringLiteral("Estimating job time..."));
    QVERIFY(!dialog.wasShown());
    QVERIFY(task.isFinished());
    QCOMPARE(task.progress(), 10);
    // Passes both when no dialog was made and when one exists but is hidden.
    QVERIFY(!progressDialog() || !progressDialog()->isVisible());
    QCOMPARE(dialog.task(), &task);
}

void TestTaskProgressDialog::jobWithoutProgressKeepsEventsFlowingWithoutDialog()
{
    // The ticker lives on the main thread, so it can count only if exec() processes events while
    // the job runs. A 20 ms timer fits about 7 times into 150 ms; asking for 3 leaves room for a
    // slow machine.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&]() { ++ticks; });
    ticker.start(20);

    ThreadTask task;
    // The job outlasts the 100 ms threshold but never reports progress, so there is nothing to
    // estimate from and no dialog may come up.
    task.start([](AsyncTask *) { QThread::msleep(150); });
    TaskProgressDialog dialog(m_owner);
    dialog.setShowDialogAfter(100);
    dialog.exec(&task, QString());
    QVERIFY(!dialog.wasShown());
    QVERIFY(task.isFinished());
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
}

void TestTaskProgressDialog::lowFirstEstimateNeverShowsDialog()
{
    // The first estimate is 120 ms × (1000 ÷ 700) = 120 ms × 1, and it is
    // never revised, so this job of well over the threshold never shows the
    // dialog. (No estimate is made in the first 100 ms.)
    ThreadTask task(1000);
    task.start([](AsyncTask *t) {
        QThread::msleep(120);
        t->setProgress(700);
        // Brings the job to about 370 ms, against a threshold of 250 ms.
        QThread::msleep(250);
        t->setProgress(1000);
    });
    TaskProgressDialog dialog(m_owner);
    dialog.setShowDialogAfter(250);
    dialog.exec(&task, QString());
    QVERIFY(!dialog.wasShown());
    // The lower bound shows that an estimate was made at all: the first report comes after a sleep
    // of at least 120 ms. The upper bound is the reason why the dialog stayed away.
    QVERIFY(task.estimatedTime() >= 120);
    QVERIFY(task.estimatedTime() < dialog.showDialogAfter());
}

void TestTaskProgressDialog::longJobShowsModalDialogAndCloses()
{
    auto *watcher = new BlockWatcher;
    m_window->installEventFilter(watcher);
    bool sawDialog = false;
    bool modal = false;
    QString label;
    int maximum = -1;
    QTimer probe;
    // Runs inside exec(). It records the first sighting and ignores later ones, so the values
    // describe the dialog as it came up.
    connect(&probe, &QTimer::timeout, [&]() {
        QProgressDialog *pd = progressDialog();
        if (pd && pd->isVisible() && !sawDialog) {
            sawDialog = true;
            // Needs both the property on the dialog and the block event that actually arrived at
            // the main window.
            modal = pd->windowModality() == Qt::WindowModal && watcher->blocked;
            label = pd->labelText();
            maximum = pd->maximum();
        }
    });
    probe.start(20);

    // Steps of 3 ms: the first estimate is about 300 ms.
    ThreadTask task(100);
    task.start(steppedWork(100, 3));
    TaskProgressDialog dialog(m_owner);
    dialog.setShowDialogAfter(100);
    dialog.exec(&task, QStringLiteral("Generating visualizer data..."));

    QVERIFY(dialog.wasShown());
    QVERIFY(sawDialog);
    QVERIFY(modal);
    QCOMPARE(label, QStringLiteral("Generating visualizer data..."));
    QCOMPARE(maximum, 100);
    QVERIFY(task.isFinished());
    QVERIFY(!task.isCancelled());
    // The pointer is used without a test: the QProgressDialog is hidden after the job but still
    // exists while `dialog` is in scope.
    QVERIFY(!progressDialog()->isVisible());
    QVERIFY(watcher->wasBlocked);
    // Keeps processing events until the unblock event has arrived, as it may come after exec() has
    // returned.
    QTRY_VERIFY(!watcher->blocked);
    // The watcher has no parent, so nothing else deletes it. Its destructor also takes it off the
    // window's filter list.
    delete watcher;
}

void TestTaskProgressDialog::abortHidesAtOnceAndThrowsAfterWorkerReturns_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("abort button") << false;
    QTest::newRow("escape key") << true;
}

void TestTaskProgressDialog::abortHidesAtOnceAndThrowsAfterWorkerReturns()
{
    QFETCH(bool, byEscape);

    // Written by the worker and read on the main thread, hence atomic.
    std::atomic<bool> workerReturned{false};
    bool hiddenAtOnce = false;
    // Starts as true so that the check at the end can pass only if the probe ran and found the
    // worker still busy.
    bool returnedWhenHidden = true;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&]() {
        QProgressDialog *pd = progressDialog();
        if (!pd || !pd->isVisible())
            return;
        // Stopped before the input is sent, so the job is cancelled just once.
        probe.stop();
        if (byEscape) {
            QTest::keyClick(pd, Qt::Key_Escape);
        } else {
            auto *abort = pd->findChild<QPushButton *>();
            // A failure inside the lambda leaves only the lambda, but the case is still marked as
            // failed.
            QVERIFY(abort);
            QCOMPARE(abort->text(), QStringLiteral("Abort"));
            abort->click();
        }
        // Read in the same handler, straight after the input, so the dialog must have been hidden
        // synchronously. The worker still has its 100 ms sleep ahead, which is why its flag must
        // be false at this point.
        hiddenAtOnce = !pd->isVisible();
        returnedWhenHidden = workerReturned.load();
    });
    probe.start(20);

    // Slow progress gives a long estimate; after the cancel the worker needs
    // a while longer to return.
    ThreadTask task(1000);
    // Loops until cancelled, so the case depends on the probe finding the dialog. At 10 ms a step,
    // 100 ms bring progress to about 10 of 1000, an estimate of 100 × 100 = 10000 ms, far above
    // the threshold.
    task.start([&](AsyncTask *t) {
        int p = 0;
        while (!t->isCancelled()) {
            QThread::msleep(10);
            t->setProgress(++p);
        }
        QThread::msleep(100);
        workerReturned = true;
    });
    TaskProgressDialog dialog(m_owner);
    dialog.setShowDialogAfter(100);
    bool cancelled = false;
    try {
        dialog.exec(&task, QStringLiteral("Working"));
    } catch (const CancelException &e) {
        cancelled = true;
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Operation was cancelled"));
        // The worker writes to locals of this function by reference, so exec() may throw only
        // after the worker has finished with them.
        QVERIFY(workerReturned.load());
    }
    QVERIFY(cancelled);
    QVERIFY(dialog.wasShown());
    QVERIFY(hiddenAtOnce);
    QVERIFY(!returnedWhenHidden);
    QVERIFY(task.isCancelled());
}

void TestTaskProgressDialog::textSetFromWorkerReachesLabel()
{
    QString shownLabel;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&]() {
        QProgressDialog *pd = progressDialog();
        // Overwritten at each tick while the dialog is visible, so the last label shown is what
        // remains.
        if (pd && pd->isVisible())
            shownLabel = pd->labelText();
    });
    probe.start(20);

    // Declared before the task, unlike in the other cases, because the worker captures it and
    // calls setText() on it from its own thread, perhaps before exec() is entered.
    TaskProgressDialog dialog(m_owner);
    dialog.setShowDialogAfter(100);
    ThreadTask task(100);
    task.start([&dialog](AsyncTask *t) {
        dialog.setText(QStringLiteral("Modifying G-code program...."));
        for (int i = 1; i <= 100; ++i) {
            QThread::msleep(3);
            t->setProgress(i);
        }
    });
    dialog.exec(&task, QString());
    QVERIFY(dialog.wasShown());
    QCOMPARE(shownLabel, QStringLiteral("Modifying G-code program...."));
}

void TestTaskProgressDialog::errorOfWorkReachesCaller()
{
    // Through the dialog as well: the error waits for the dialog to close.
    ThreadTask task(100);
    task.start([](AsyncTask *t) {
        for (int i = 1; i <= 100; ++i) {
            QThread::msleep(3);
            t->setProgress(i);
            // Step 90 comes after about 270 ms, when the dialog is already up: at 100 ms progress
            // is near 33 of 100, which gives an estimate of about 300 ms.
            if (i == 90)
                throw std::runtime_error("broken program data");
        }
    });
    TaskProgressDialog dialog(m_owner);
    dialog.setShowDialogAfter(100);
    // Stays empty if nothing is thrown, and then the comparison below fails.
    QString message;
    try {
        dialog.exec(&task, QString());
    } catch (const std::runtime_error &e) {
        message = QString::fromLatin1(e.what());
    }
    QCOMPARE(message, QStringLiteral("broken program data"));
    QVERIFY(dialog.wasShown());
    QVERIFY(!progressDialog()->isVisible());
}

QCNC_TEST(TestTaskProgressDialog)
#include "TestTaskProgressDialog.moc"
