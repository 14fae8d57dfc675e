/*
 * Applies a height map to a four-line program, presses Abort while the progress dialog is up, and
 * checks that the program is left as it was and that a second run goes through. The worker is held
 * until its task is cancelled, so the abort always falls in the middle of the build, however fast
 * the machine. A timer plays the operator and has to fire while apply() is still running, because
 * it is stopped as soon as apply() returns. The outcome is read from the modifier, the program's
 * lines and two signal spies.
 */
#include "core/AsyncTask.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "probing/ProbeProgram.h"
#include "probing/ProgramHeightMapModifier.h"
#include "program/GcodeViewParse.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "widgets/WidgetsInterface.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

// Abort in the progress dialog of a build: the program keeps its own lines,
// no copy is left and the 3D data is built again from those lines.
class TestHeightMapAbort : public QObject
{
    Q_OBJECT
private slots:
    void abortKeepsTheProgramsOwnLines();
};

namespace {

// A missing line gives an empty string, so a comparison fails with a message instead of reading
// past the end. The index must not be negative, as just the upper bound is tested.
QString lineOf(const ProgramData &data, int index)
{
    return data.lineCount() > index ? data.line(index)->toString() : QString();
}

// Hidden dialogs are skipped, so a null result means that no progress is on screen. The timer uses
// this to find the dialog, and the end of the test to see that it has gone.
QProgressDialog *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

void TestHeightMapAbort::abortKeepsTheProgramsOwnLines()
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    testsupport::TestMainProvider provider;
    WidgetsInterface ui(&window);
    provider.userInterfaceObject = &ui;
    auto *probe = new ProbeProgram();
    ActiveProgramHolder holder(probe);
    holder.setMainProgram(new ProgramWithData());
    holder.setActiveProgram(nullptr);
    ProgramData *data = holder.activeProgram()->programData();
    // The initializer has to be in place before ensureChild() below asks for the child that it
    // sets up.
    data->setChildInitializer<VisualizerProgramData>([&window](VisualizerProgramData *vis) {
        vis->setDialogParent(&window);
        vis->setVisibleCheck([]() { return true; });
        vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
    });
    auto *vis = data->ensureChild<VisualizerProgramData>();
    data->unload();
    data->setText(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500\nX0Y10\nX10"));
    testsupport::drainPostedEvents();
    QVERIFY(vis->isLoaded());
    HeightMapData &map = *probe->heightMapData();
    // Three points over 20 mm lie 10 mm apart, at 0, 10 and 20. The drain after these settings
    // lets the grid take its size before heights are written into it.
    map.probeSettings().area.setValue(QRectF(0, 0, 20, 20));
    map.probeSettings().gridX.setValue(3);
    map.probeSettings().gridY.setValue(3);
    map.drawSettings().interpolationStepX.setValue(5);
    map.drawSettings().interpolationStepY.setValue(5);
    testsupport::drainPostedEvents();
    // The height depends on the column alone: 0, 0.1 and 0.2 at X 0, 10 and 20.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            map.setValue(r, c, 0.1 * c);
    }

    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(&window, &holder);
    QVERIFY(modifier);
    // No delay before the dialog appears, otherwise the timer might have nothing to press.
    modifier->setShowDialogAfter(0);
    // The worker shows progress and waits for the Abort, then rewrites as
    // always: an aborted rewrite stops at once.
    modifier->setRewrite([](const ProgramData &source, const GCodeModel &model, const HeightMapData &heights,
                            const QPointF &offset, AsyncTask *task, QString *refusal) {
        // Cancellation is the sole way out of this loop, so the run ends through the operator's
        // click. The lambda captures nothing and so shares no local of the test with the worker.
        while (!task->isCancelled()) {
            task->setProgress(1);
            QThread::msleep(2);
        }
        return ProgramHeightMapModifier::modify(source, model, heights, offset, task, refusal);
    });
    // Once the dialog shows the worker's text, the operator presses Abort.
    QString shownText;
    QTimer operatorHand;
    operatorHand.setInterval(5);
    connect(&operatorHand, &QTimer::timeout, this, [&]() {
        QProgressDialog *dialog = shownProgress();
        QLabel *label = dialog ? dialog->findChild<QLabel *>() : nullptr;
        // Too early: the next tick, 5 ms later, looks again.
        if (!label || label->text().isEmpty())
            return;
        shownText = label->text();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        dialog->grab().save(folder + QStringLiteral("/heightmap_apply_progress.png"));
        // Stopped before the click, so that no later tick can press a second time. The picture is
        // taken earlier still, as the click may close the dialog.
        operatorHand.stop();
        QPushButton *abort = dialog->findChild<QPushButton *>();
        if (abort && abort->text() == QLatin1String("Abort"))
            abort->click();
    });
    operatorHand.start();
    // Created after the program was first loaded, so the spies count just what the aborted run
    // emits.
    QSignalSpy reloads(vis, &AProgramData::dataLoad);
    QSignalSpy refused(modifier, &ProgramHeightMapModifier::notApplied);
    modifier->apply(true);
    operatorHand.stop();
    testsupport::drainPostedEvents();

    QCOMPARE(shownText, QStringLiteral("Modifying G-code program...."));
    QVERIFY(!modifier->isApplied());
    QVERIFY(!modifier->modifiedData());
    QCOMPARE(data->lineCount(), 4);
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1X10Y0F500"));
    QVERIFY(reloads.count() >= 1);
    QVERIFY(vis->isLoaded());
    QVERIFY(!shownProgress());
    // Whoever asked for the map hears that the program runs without it.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("applying it was aborted."));

    // Nothing of the aborted build stays in the way of the next one.
    modifier->setRewrite({});
    modifier->apply(true);
    QVERIFY(modifier->isApplied());
    // The 10 mm move is cut at the interpolation step of 5, so its first piece ends at X5. A
    // straight line between the heights 0 and 0.1 would give 0.05 there; the expected 0.044 shows
    // that the interpolation is not linear.
    QCOMPARE(lineOf(*data, 1), QStringLiteral("G1F500X5Y0Z0.044"));
}

QCNC_TEST(TestHeightMapAbort)
#include "TestHeightMapAbort.moc"
