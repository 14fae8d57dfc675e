/*
 * Drives a VisualizerProgramData through its ProgramData and checks when the toolpath is rebuilt,
 * from which text, and what remains after a cancel or an error. setText() returns when the build
 * is over, with the event loop of the progress dialog running inside it; an edit only asks for a
 * rebuild, which comes in a later turn of the event loop. Several tests step into a running build:
 * the parser configurator posts a call to the window, which arrives while the build waits for its
 * worker. A very long program or a huge repeat count keeps the worker busy until then.
 */
#include "ParseHelpers.h"
#include "core/Postable.h"
#include "core/UserInterface.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/VisualizerProgramData.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <limits>
#include <memory>

using namespace visfixture;

namespace {

QString longProgram(int lines)
{
    QString text;
    text.reserve(lines * 12);
    for (int i = 0; i < lines; ++i)
        text += (i % 2) ? QStringLiteral("G1 X%1 Y2\n").arg(i % 100) : QStringLiteral("G1 Y%1\n").arg(i % 50);
    return text;
}

} // namespace

class TestVisualizerProgramData : public QObject
{
    Q_OBJECT
private slots:
    void buildsModelBehindProgressDialog();
    void zeroLinesKeepEmptyModelWithoutDialog();
    void tenEditsGiveOneRebuild();
    void blockerSuppressesRebuilds();
    void resetRebuildsAtOnce();
    void hiddenViewParsesWithoutFlags();
    void rebuildAskedDuringBuildRunsAgain();
    void outOfDateBuildIsStopped();
    void abortedRebuildIsCancelledAndRebuiltLater();
    void cancelWhileRebuildPendingCancels();
    void textReplacedDuringRebuildIsBuilt();
    void abortedFirstBuildFails();
    void parseErrorReachesUser();
    void missingConfiguratorFailsLoad();
    void unloadLeavesEmptyModel();
};

void TestVisualizerProgramData::buildsModelBehindProgressDialog()
{
    Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G0 X10\nG1 Y10\nG2 X0 Y0 I-5 J-5\nM98 P5\nM30\nO5\nG0 Z1\nM17")).isNull());
    QVERIFY(f.vis->isLoaded());
    QVERIFY(f.vis->isShown());
    QCOMPARE(f.configured, 1);
    QCOMPARE(f.ui.progressOwners, QList<QObject *>{&f.window});
    // The half circle from 10,10 to 0,0 around 5,5 has a radius of about 7.07 and a length of
    // about 22.2, which the fixture's arc step of 1.0 divides into 23 segments. With the two
    // straight moves and the Z move of O5 that makes 2 + 23 + 1 = 26.
    QCOMPARE(f.segments(), 26);
    QCOMPARE(f.vis->model()->lineEndSegment(2), 24);
    QCOMPARE(f.vis->model()->lineEndSegment(3), 25);
    QVERIFY(f.vis->model()->findSubprogram(5).found);
    QCOMPARE(f.vis->geometry()->segmentFlags().count(), 26);
    // Built in a worker thread, handed over to this one.
    QCOMPARE(f.vis->model()->thread(), QThread::currentThread());
    QCOMPARE(f.vis->geometry()->thread(), QThread::currentThread());
    QCOMPARE(f.vis->geometry()->lines().events()->thread(), QThread::currentThread());
    QVERIFY(f.data.tasks().isEmpty());
    QCOMPARE(VisualizerProgramData::of(&f.data), f.vis);
    QVERIFY(f.vis->memUsage() > f.vis->model()->memUsage());
}

// An empty text is a successful load, not a failure: the data counts as loaded with no segments,
// and no parser is ever set up for it.
void TestVisualizerProgramData::zeroLinesKeepEmptyModelWithoutDialog()
{
    Fixture f;
    QVERIFY(f.data.setText(QString()).isNull());
    QVERIFY(f.vis->isLoaded());
    QCOMPARE(f.segments(), 0);
    QCOMPARE(f.configured, 0);
    QVERIFY(f.ui.progressOwners.isEmpty());
}

void TestVisualizerProgramData::tenEditsGiveOneRebuild()
{
    Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G1 X1\nG1 X2\nG1 X3")).isNull());
    QCOMPARE(f.loads->count(), 1);
    for (int i = 0; i < 10; ++i)
        f.data.setLineText(i % 3, QStringLiteral("G1 X%1 Y%1").arg(i + 10));
    QCOMPARE(f.loads->count(), 1);
    QTRY_COMPARE(f.loads->count(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(f.loads->count(), 2);
    QCOMPARE(f.configured, 2);
    // The rebuilt model has the last text.
    QCOMPARE(f.vis->geometry()->lines().at(0)->end(), Vector3D(19, 19, 0));
    QCOMPARE(f.vis->geometry()->lines().at(2)->end(), Vector3D(18, 18, 0));

    f.data.insertLines(3, 1);
    f.data.setLineText(3, QStringLiteral("G0 Z5"));
    QTRY_COMPARE(f.loads->count(), 3);
    QCOMPARE(f.segments(), 4);
    f.data.removeLines(0, 2);
    QTRY_COMPARE(f.loads->count(), 4);
    QCOMPARE(f.segments(), 2);
}

// Refreshes asked for under the blocker are dropped, not kept for later: after its release the
// program has three lines, but the model still has the two segments of the old text.
void TestVisualizerProgramData::blockerSuppressesRebuilds()
{
    Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G1 X1\nG1 X2")).isNull());
    {
        auto guard = f.vis->refreshBlocker();
        QVERIFY(!f.vis->isRefreshEnabled());
        f.data.setLineText(0, QStringLiteral("G1 X5"));
        f.data.insertLines(0, 1);
    }
    QVERIFY(f.vis->isRefreshEnabled());
    testsupport::drainPostedEvents();
    QCOMPARE(f.loads->count(), 1);
    QCOMPARE(f.segments(), 2);

    // A refresh requested before the blocker still finds it in place when it runs.
    f.data.setLineText(1, QStringLiteral("G1 X6"));
    auto guard = f.vis->refreshBlocker();
    testsupport::drainPostedEvents();
    QCOMPARE(f.loads->count(), 1);
}

// Unlike an edit, swapping or clearing the whole content rebuilds before the call returns, so the
// checks follow without a turn of the event loop.
void TestVisualizerProgramData::resetRebuildsAtOnce()
{
    Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G1 X1")).isNull());
    ProgramData other;
    QVERIFY(other.setText(QStringLiteral("G1 X1\nG1 X2\nG1 X3")).isNull());
    f.data.swapData(&other);
    QCOMPARE(f.loads->count(), 2);
    QCOMPARE(f.segments(), 3);

    f.data.clear();
    QCOMPARE(f.loads->count(), 3);
    QCOMPARE(f.segments(), 0);
}

// A view that is not visible still gets its segments, but no flags for them. Hiding a visible one
// drops the flags and keeps the segments; a second hide() has nothing to drop and must not signal
// again.
void TestVisualizerProgramData::hiddenViewParsesWithoutFlags()
{
    Fixture hidden(false);
    QVERIFY(hidden.data.setText(QStringLiteral("G1 X1\nG1 X2")).isNull());
    QCOMPARE(hidden.segments(), 2);
    QCOMPARE(hidden.vis->geometry()->segmentFlags().count(), 0);
    QVERIFY(!hidden.vis->isShown());

    Fixture shown;
    QVERIFY(shown.data.setText(QStringLiteral("G1 X1\nG1 X2")).isNull());
    QSignalSpy cleared(shown.vis->geometry()->segmentFlags().events(), &GeometryEvents::cleared);
    shown.vis->hide();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(shown.vis->geometry()->segmentFlags().count(), 0);
    QVERIFY(!shown.vis->isShown());
    shown.vis->hide();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(shown.segments(), 2);
}

void TestVisualizerProgramData::rebuildAskedDuringBuildRunsAgain()
{
    Fixture f;
    int calls = 0;
    // The refresh is posted, not called, because the configurator runs before the build waits for
    // its worker. The event loop of the dialog delivers it during that wait.
    f.vis->setParserConfigurator([&f, &calls](GcodeViewParse *) {
        // The first build is asked to start again while it waits for its worker.
        if (++calls == 1)
            postToObject(&f.window, [&f]() { f.vis->refresh(); });
    });
    QVERIFY(f.data.setText(longProgram(400000)).isNull());
    QCOMPARE(calls, 2);
    // Two builds give one load: the build that went out of date ends without a dataLoad signal, so
    // listeners see only the final result.
    QCOMPARE(f.loads->count(), 1);
    QVERIFY(f.vis->isLoaded());
    QCOMPARE(f.segments(), 400000);
    testsupport::drainPostedEvents();
    QCOMPARE(f.loads->count(), 1);
}

void TestVisualizerProgramData::outOfDateBuildIsStopped()
{
    // The first parse would read four billion lines of subprogram repeats;
    // the build it was for went out of date and must not be waited for.
    Fixture f;
    int calls = 0;
    f.vis->setParserConfigurator([&f, &calls](GcodeViewParse *parse) {
        ParseLimits limits;
        if (++calls == 1) {
            // Two body lines for each of 2147483647 repeats make about 4.3 billion. With this
            // limit the parse cannot end early by itself, so the test gets through only if the
            // worker is stopped.
            limits.callLines = std::numeric_limits<qint64>::max();
            postToObject(&f.window, [&f]() { f.vis->refresh(); });
        } else {
            limits.callLines = 10;
        }
        parse->setLimits(limits);
    });
    // ignoreMessage() has to come before the build that logs the warning, and it also fails the
    // test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("more than 10 lines")));
    QVERIFY(f.data.setText(QStringLiteral("M98 P1 L2147483647\nM30\nO1\nG4 P0\nM17")).isNull());
    QCOMPARE(calls, 2);
    QCOMPARE(f.loads->count(), 1);
    QVERIFY(f.vis->isLoaded());
    // The one question comes from the second build; the stopped build must not report to the user.
    QCOMPARE(f.ui.questions.size(), 1);
    QVERIFY(f.ui.questions.at(0).contains(QLatin1String("more than 10 lines")));
}

void TestVisualizerProgramData::abortedRebuildIsCancelledAndRebuiltLater()
{
    Fixture f;
    QVERIFY(f.data.setText(longProgram(400000)).isNull());
    QCOMPARE(f.segments(), 400000);
    QSignalSpy ends(f.vis, &AProgramData::loadEnd);

    // The operator aborts the rebuild after an edit as soon as it waits for
    // its worker: the toolpath of the text before the edit must not pass for
    // the new one.
    auto abort = [&f](GcodeViewParse *) {
        postToObject(&f.window, [&f]() {
            for (AsyncTask *task : f.data.tasks())
                task->cancel();
        });
    };
    f.vis->setParserConfigurator(abort);
    f.data.setLineText(0, QStringLiteral("G0 X-100"));
    QTRY_COMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toBool(), false);
    QVERIFY(f.vis->isUnloaded());
    QVERIFY(!f.vis->isShown());
    QCOMPARE(f.segments(), 0);
    QCOMPARE(f.vis->model()->lineIndex().count(), 0);
    QVERIFY(f.vis->isRebuildWanted());
    QVERIFY(f.data.tasks().isEmpty());
    // The aborting configurator is still in place, so this load() is cancelled as well and sends
    // the second loadEnd. That is why the next edit brings the count to 3.
    QCOMPARE(f.vis->load(), QStringLiteral("Canceled"));

    // The next edit builds the edited text.
    f.vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
    f.data.setLineText(1, QStringLiteral("G0 X-200"));
    QTRY_COMPARE(ends.count(), 3);
    QCOMPARE(ends.at(2).at(0).toBool(), true);
    QVERIFY(f.vis->isLoaded());
    QVERIFY(!f.vis->isRebuildWanted());
    QCOMPARE(f.vis->geometry()->lines().at(0)->end(), Vector3D(-100, 0, 0));
    QCOMPARE(f.vis->geometry()->lines().at(1)->end(), Vector3D(-200, 0, 0));

    // A program that is unloaded after an aborted build is not built by a
    // late refresh.
    f.vis->setParserConfigurator(abort);
    f.data.setLineText(2, QStringLiteral("G0 X-300"));
    QTRY_COMPARE(ends.count(), 4);
    QVERIFY(f.vis->isRebuildWanted());
    // The refresh is still pending when unload() withdraws the wanted rebuild. When its turn comes
    // it must find nothing to do, so the count stays at 4.
    f.vis->refresh();
    f.data.unload();
    QVERIFY(!f.vis->isRebuildWanted());
    QCoreApplication::processEvents();
    QVERIFY(f.vis->isUnloaded());
    QCOMPARE(ends.count(), 4);
}

// The cancel has to win over the rebuild asked for just before it. A second configurator call
// would mean that the build was taken for one that is merely out of date and was started again.
void TestVisualizerProgramData::cancelWhileRebuildPendingCancels()
{
    Fixture f;
    QVERIFY(f.data.setText(longProgram(400000)).isNull());
    QSignalSpy ends(f.vis, &AProgramData::loadEnd);
    int calls = 0;
    f.vis->setParserConfigurator([&f, &calls](GcodeViewParse *) {
        ++calls;
        postToObject(&f.window, [&f]() {
            // Another rebuild is asked for (as a deferred refresh does), then
            // the operator aborts.
            f.vis->reload(true);
            for (AsyncTask *task : f.data.tasks())
                task->cancel();
        });
    });
    f.data.setLineText(0, QStringLiteral("G0 X-100"));
    QTRY_COMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toBool(), false);
    QCOMPARE(calls, 1);
    QVERIFY(f.vis->isUnloaded());
    QCOMPARE(f.segments(), 0);
}

// Another file opened into the program while the rebuild after an edit
// waits for its worker: the unload of the old text stops that build, and
// the new text must get its toolpath rather than be left with none (its own
// load found the data still loading).
void TestVisualizerProgramData::textReplacedDuringRebuildIsBuilt()
{
    Fixture f;
    QVERIFY(f.data.setText(longProgram(400000)).isNull());
    QSignalSpy ends(f.vis, &AProgramData::loadEnd);
    int calls = 0;
    // setText() returns a null string on success, so this start value shows whether the posted
    // call ran at all.
    QString reloaded = QStringLiteral("not run");
    f.vis->setParserConfigurator([&f, &calls, &reloaded](GcodeViewParse *parse) {
        parse->setArcStep(1.0, false);
        if (++calls == 1) {
            postToObject(&f.window, [&f, &reloaded]() {
                f.data.unload();
                reloaded = f.data.setText(QStringLiteral("G0 X7\nG0 Y8\n"));
            });
        }
    });
    f.data.setLineText(0, QStringLiteral("G0 X-100"));
    // The build of the old text ends without a loadEnd of its own; the only one belongs to the new
    // text.
    QTRY_COMPARE(ends.count(), 1);
    QCOMPARE(reloaded, QString());
    QCOMPARE(ends.at(0).at(0).toBool(), true);
    QCOMPARE(calls, 2);
    QVERIFY(f.vis->isLoaded());
    QVERIFY(!f.vis->isRebuildWanted());
    QCOMPARE(f.segments(), 2);
    QCOMPARE(f.vis->geometry()->lines().at(0)->end(), Vector3D(7, 0, 0));
    QCOMPARE(f.vis->geometry()->lines().at(1)->end(), Vector3D(7, 8, 0));
    testsupport::drainPostedEvents();
    QCOMPARE(ends.count(), 1);
}

// The text and its toolpath succeed or fail apart: setText() reports success while the toolpath
// data ends unloaded. The spy is made before setText() because loadEnd has already been sent when
// that returns.
void TestVisualizerProgramData::abortedFirstBuildFails()
{
    Fixture f;
    f.vis->setParserConfigurator([&f](GcodeViewParse *) {
        postToObject(&f.window, [&f]() {
            for (AsyncTask *task : f.data.tasks())
                task->cancel();
        });
    });
    QSignalSpy ends(f.vis, &AProgramData::loadEnd);
    QVERIFY(f.data.setText(longProgram(400000)).isNull());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toBool(), false);
    QVERIFY(f.vis->isUnloaded());
    QCOMPARE(f.segments(), 0);
}

void TestVisualizerProgramData::parseErrorReachesUser()
{
    Fixture f;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nested more than .* O7")));
    QVERIFY(f.data.setText(QStringLiteral("G1 X1\nM98 P7\nM30\nO7\nG1 Y1\nM98 P7\nM17")).isNull());
    QVERIFY(f.vis->isLoaded());
    QVERIFY(f.segments() >= 2);
    QCOMPARE(f.ui.questions.size(), 1);
    QVERIFY(f.ui.questions.at(0).contains(QLatin1String("O7")));
    QCOMPARE(f.ui.types.at(0), int(ADialog::Warning));
}

// Without a configurator the toolpath cannot be built, but the program text stays loaded. A direct
// load() gives the reason as a non-empty string.
void TestVisualizerProgramData::missingConfiguratorFailsLoad()
{
    Fixture f;
    f.vis->setParserConfigurator(nullptr);
    QSignalSpy ends(f.vis, &AProgramData::loadEnd);
    QVERIFY(f.data.setText(QStringLiteral("G1 X1")).isNull());
    QVERIFY(f.data.isLoaded());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toBool(), false);
    QVERIFY(f.vis->isUnloaded());
    QVERIFY(!f.vis->load().isEmpty());
}

// The old model is deleted within unload() itself, as the QPointer is null without a turn of the
// event loop. geometry() can still be asked afterwards and then has no segments.
void TestVisualizerProgramData::unloadLeavesEmptyModel()
{
    Fixture f;
    QVERIFY(f.data.setText(QStringLiteral("G1 X1\nG1 X2")).isNull());
    QPointer<GCodeModel> built = f.vis->model();
    f.data.unload();
    QVERIFY(f.vis->isUnloaded());
    QVERIFY(!built);
    QCOMPARE(f.segments(), 0);
    QVERIFY(!f.vis->isShown());
}

QCNC_TEST(TestVisualizerProgramData)
#include "TestVisualizerProgramData.moc"
