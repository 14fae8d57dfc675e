/*
 * Drives a jog controller wired to a fake board through a test rig and compares what comes out:
 * the jog lines, the real-time bytes, the state of the linear and rotary vectors and the dialogs
 * shown. Each data row starts on a fresh rig that is already connected and has an empty record. A
 * test sets rates, steps and feeds first, since a press sizes and sends its line from them, then
 * presses, releases or calls a move. To show that something was not sent, a test passes the rig's
 * fence first, so a stray line or byte would have reached the board's record before the
 * comparison.
 */
#include "controller/SendQueue.h"
#include "core/IKeyPress.h"
#include "tests/machine/JogRig.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

using namespace machinetest;
using JogType = JogDelegate::JogType;

// Lets the enum travel through the data table: addColumn<JogType> and QFETCH need a registered
// metatype. The macro specializes a Qt template, so it has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(JogDelegate::JogType)

namespace {

// Directions are per vector, not per axis letter: with the rotary vector the same x, y and z
// components stand for A, B and C, so xPlus pressed with linear = false is A+.
const Vector3D xPlus(1, 0, 0);
const Vector3D xMinus(-1, 0, 0);
const Vector3D yPlus(0, 1, 0);
const Vector3D yMinus(0, -1, 0);
const Vector3D zPlus(0, 0, 1);
const Vector3D zMinus(0, 0, -1);

// The moving operations of the jog controller, by name.
void move(JogController *jog, const QString &operation)
{
    // The keys are the strings that the rows of moveLines and refusals carry, so renaming one here
    // means renaming it there. The table is static and therefore built once; the controller comes
    // in as an argument because each row has its own.
    static const QMap<QString, std::function<void(JogController *)>> operations{
        {QStringLiteral("press X+"), [](JogController *j) { j->pressDirection(true, xPlus); }},
        {QStringLiteral("press A+"), [](JogController *j) { j->pressDirection(false, xPlus); }},
        {QStringLiteral("pendant continuous X"), [](JogController *j) { j->continuousJogStart(controller::X, 1000); }},
        {QStringLiteral("pendant step X"), [](JogController *j) { j->stepJog(controller::X, 1, 1000); }},
        {QStringLiteral("go to Z"), [](JogController *j) { j->goTo(controller::Z); }},
        {QStringLiteral("go to machine Z"), [](JogController *j) { j->goToMachine(controller::Z); }},
        {QStringLiteral("calibration Y"), [](JogController *j) { j->calibrationJog(false, 10, 200, controller::Y); }},
        {QStringLiteral("calibration A"), [](JogController *j) { j->calibrationJog(true, 90, 500, controller::A); }},
        {QStringLiteral("calibration X tiny"), [](JogController *j) { j->calibrationJog(true, 0.00005, 100, controller::X); }},
        {QStringLiteral("around"), [](JogController *j) { j->jogAround(Vector3D(10, -5, 0), Vector3D(110, 45, 3), 1000, false, {}); }},
        {QStringLiteral("around, safe"), [](JogController *j) { j->jogAround(Vector3D(10, -5, 0), Vector3D(110, 45, 3), 1000, true, {}); }},
        {QStringLiteral("around 1234.5678"), [](JogController *j) { j->jogAround(Vector3D(0, 0, 0), Vector3D(1234.5678f, 0.00002f, 0), 500, false, {}); }},
    };
    // On an unknown name this marks the test as failed and returns from this helper alone; the
    // calling test runs on. Without it, value() would return an empty std::function, and calling
    // that throws.
    QVERIFY2(operations.contains(operation), qPrintable(operation));
    operations.value(operation)(jog);
}

} // namespace

// The jog controller and its vectors against the fake board: the jog lines
// of every kind of press, the chain of a continuous jog with its round-trip
// sizing and its one increment in flight, the cancel on release, the step
// bytes while a program is paused, the stop, and every refusal.
class TestJogController : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each data row, not once per slot, so no row
    // inherits another's settings, queue or dialogs.
    void init();
    void cleanup();
    // Qt Test finds the rows of a test by this name: the slot's own name with _data added. The
    // column names given there must match the QFETCH variables, type included.
    void firstLine_data();
    void firstLine();
    void roundTripSizesTheIncrements();
    void secondDirectionJoinsTheChain();
    void oppositeDirectionTakesOver();
    void lateAnswerStartsNoSecondChain();
    void pendantJogs();
    void onHoldStepBytes_data();
    void onHoldStepBytes();
    void moveLines_data();
    void moveLines();
    void aroundTellsWhenItIsOver_data();
    void aroundTellsWhenItIsOver();
    void refusals_data();
    void refusals();
    void zeroFeedIsRefused_data();
    void zeroFeedIsRefused();
    void stepBeyondTheTravelIsRefused_data();
    void stepBeyondTheTravelIsRefused();
    void stop_data();
    void stop();
    void stopEndsAHeldJog();
    void keySources_data();
    void keySources();
    void executionStartReleasesEverything();
    void joggingFollowsTheJogContext();
    void feedListsAndDirections();
    void focusLossReleasesHeldKeys_data();
    void focusLossReleasesHeldKeys();

private:
    // The rig's provider keeps a plain pointer to m_ui, so m_ui must live as long as the rig does.
    std::unique_ptr<JogRig> m_rig;
    std::unique_ptr<testsupport::RecordingUserInterface> m_ui;
};

// Leaves a connected rig with an empty record. A QVERIFY that fails in here makes Qt Test skip the
// test function for that row, so the tests can use m_rig without checking it.
void TestJogController::init()
{
    m_rig = std::make_unique<JogRig>();
    m_ui = std::make_unique<testsupport::RecordingUserInterface>();
    // Set before open(), so that the recording interface is already in place for whatever the
    // connection brings up.
    m_rig->provider.userInterfaceObject = m_ui.get();
    QVERIFY(m_rig->open());
    // Written to the board as well; forgotten before the test's own lines.
    m_rig->setStiffAxes();
    // The record can be cleared only after the fence: a setting still on its way would otherwise
    // land in the emptied record and show up among the lines a test compares.
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();
}

// The rig goes first, because its provider still points to the user interface until then.
void TestJogController::cleanup()
{
    m_rig.reset();
    m_ui.reset();
}

// Each row is one press and the exact text of its first line. Lengths are the duration of the
// increment times the feed per second, so F1200 counts as 20 mm/s; step rows take their length
// from the step instead.
void TestJogController::firstLine_data()
{
    QTest::addColumn<JogType>("kind");
    QTest::addColumn<int>("roundTrip");
    QTest::addColumn<double>("acceleration");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("feed");
    QTest::addColumn<Vector3D>("direction");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cancelOnRelease");

    // A continuous increment lasts long enough for the machine to brake from
    // its feed within it (1.25 v / 2a, plus the round trip), and for the next
    // report and line to come (1.5 x (5 ms poll + round trip)); within 0.02
    // s and 0.5 s. The feed within $110 = 3000.
    QTest::newRow("braking: 1.25 x 20 / 200 s") << JogDelegate::NORMAL << 0 << 100.0 << 0.0 << 1200.0 << xPlus
                                                << "$J=G21G91X2.5F1200" << true;
    // FAST takes the maximum rate in place of the feed: 3000 mm/min is 50 mm/s, 1.25 x 50 / 200 =
    // 0.3125 s, and 0.3125 x 50 = 15.625 mm.
    QTest::newRow("fast: maximum rate") << JogDelegate::FAST << 0 << 100.0 << 0.0 << 1200.0 << xPlus
                                        << "$J=G21G91X15.625F3000" << true;
    // The feed is cut to 3000 before the length is worked out, which is why the length equals that
    // of the fast jog. With 6000 it would have come out longer. The direction shows in the sign of
    // X, while F stays positive.
    QTest::newRow("feed above the maximum rate") << JogDelegate::NORMAL << 0 << 100.0 << 0.0 << 6000.0 << xMinus
                                                 << "$J=G21G91X-15.625F3000" << true;
    // Braking plus round trip is 0.125 + 0.1 = 0.225 s, more than the 1.5 x 105 ms = 0.1575 s for
    // the next report, so the longer one counts: 0.225 x 20 = 4.5 mm.
    QTest::newRow("braking and a round trip of 100 ms") << JogDelegate::NORMAL << 100 << 100.0 << 0.0 << 1200.0
                                                        << xPlus << "$J=G21G91X4.5F1200" << true;
    // Here the other bound wins: braking needs 1.25 x 20 / 2000 + 0.2 = 0.2125 s, the next report
    // 0.3075 s, and 0.3075 x 20 = 6.15 mm.
    QTest::newRow("a slow link: 1.5 x 205 ms") << JogDelegate::NORMAL << 200 << 1000.0 << 0.0 << 1200.0 << xPlus
                                               << "$J=G21G91X6.15F1200" << true;
    // Braking alone would ask for 1.25 x 20 / 20 = 1.25 s; the upper limit cuts it to 0.5 s, which
    // is 10 mm at 20 mm/s.
    QTest::newRow("a sluggish machine: 0.5 s") << JogDelegate::NORMAL << 0 << 10.0 << 0.0 << 1200.0 << xPlus
                                               << "$J=G21G91X10F1200" << true;
    // Both bounds fall below the lower limit, 0.000125 s for braking and 1.5 x 5 ms = 0.0075 s for
    // the report, so 0.02 s x 20 mm/s = 0.4 mm is sent.
    QTest::newRow("a stiff machine: 0.02 s") << JogDelegate::NORMAL << 0 << 100000.0 << 0.0 << 1200.0 << xPlus
                                             << "$J=G21G91X0.4F1200" << true;
    // An acceleration of 0 gives no braking time to divide out; the line must still be a finite,
    // short one, the same as on the stiff machine.
    QTest::newRow("acceleration unknown: 0.02 s") << JogDelegate::NORMAL << 0 << 0.0 << 0.0 << 1200.0 << xPlus
                                                  << "$J=G21G91X0.4F1200" << true;
    // Steps: one line, never cancelled by the release.
    QTest::newRow("stored step") << JogDelegate::NORMAL << 0 << 100.0 << 0.1 << 1200.0 << yMinus
                                 << "$J=G21G91Y-0.1F1200" << false;
    // ONE_MM moves 1 mm although the stored step is 0, which for a NORMAL press would mean a
    // continuous jog.
    QTest::newRow("one mm on Z") << JogDelegate::ONE_MM << 0 << 100.0 << 0.0 << 600.0 << zPlus
                                 << "$J=G21G91Z1F600" << false;
    // The stored step of 5 would give Z-5 if it were looked at before the kind of press.
    QTest::newRow("one mm beats the stored step") << JogDelegate::ONE_MM << 0 << 100.0 << 5.0 << 600.0 << zMinus
                                                  << "$J=G21G91Z-1F600" << false;
    // Each moving axis gets the whole step, so the path itself is longer than 1 mm; the step is
    // not shared out between the axes.
    QTest::newRow("diagonal step") << JogDelegate::NORMAL << 0 << 100.0 << 1.0 << 1000.0 << Vector3D(1, -1, 0)
                                   << "$J=G21G91X1Y-1F1000" << false;
}

// Presses, waits for the first line on the board, releases, and then looks at whether the release
// sent the cancel byte 0x85. The first line alone is compared, since a continuous jog may go on to
// write more before its release.
void TestJogController::firstLine()
{
    QFETCH(JogType, kind);
    QFETCH(int, roundTrip);
    QFETCH(double, acceleration);
    QFETCH(double, step);
    QFETCH(double, feed);
    QFETCH(Vector3D, direction);
    QFETCH(QString, expected);
    QFETCH(bool, cancelOnRelease);

    // All three linear axes get the same values, so a row's result depends on its direction only
    // through the letters and signs, and a diagonal has no slower axis.
    for (int axis = 0; axis < 3; ++axis) {
        m_rig->setMaxRate(axis, 3000);
        m_rig->setAcceleration(axis, acceleration);
    }
    // A slow board keeps the chain at its first line.
    m_rig->board.fake.setPlannerBlocks(1);
    m_rig->delegate->kind = kind;
    m_rig->jogController->setSteps(Vector6D(step, step, step, 0, 0, 0));
    m_rig->jogController->setFeeds(Vector6D(feed, feed, feed, 0, 0, 0));
    // Set by hand before the press: the first increment has no measurement of its own yet and is
    // sized from this value.
    m_rig->linear()->setRoundTripTime(roundTrip);

    m_rig->jogController->pressDirection(true, direction);
    QVERIFY(m_rig->waitJogLines(1));
    QCOMPARE(m_rig->jogLines().first(), expected);
    m_rig->jogController->releaseDirection(true, direction);
    QVERIFY(m_rig->linear()->isAtRest());
    // The end of a continuous jog forgets the round trip; a step's is not measured.
    QCOMPARE(m_rig->linear()->roundTripTime(), cancelOnRelease ? qint64(0) : qint64(roundTrip));
    // Without the fence, a cancel still under way would be missed, and the rows that expect none
    // would pass too early.
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->realTimeBytes().contains(char(0x85)), cancelOnRelease);
    // A continuous jog may have sent further increments by now, so the count is checked for steps
    // alone, where a second line would mean the step had been chained.
    if (!cancelOnRelease)
        QCOMPARE(m_rig->jogLines().size(), 1);
}

// Feeds the vector a scripted clock, so that the lengths of three successive increments can be
// checked to the last digit.
void TestJogController::roundTripSizesTheIncrements()
{
    // The clock of the measurement: sent at 0, answered at 100; sent at 100,
    // answered at 300: round trips 100 and 0.4 x 200 + 0.6 x 100 = 140. On
    // a stiff machine the increment lasts 1.5 x (5 ms poll + round trip),
    // at least 0.02 s: 0.02 s, 0.1575 s, 0.2175 s at 25 mm/s.
    auto ticks = std::make_shared<QList<qint64>>(QList<qint64>{0, 100, 100, 300, 300});
    // Each reading takes the next time from the list, and the last one stays for good. The
    // expected lengths therefore depend on one reading per sending and one per answer; an extra
    // reading would shift all later ones. The list sits behind a shared pointer because the clock
    // function is copied into a std::function-like holder and outlives this scope, while its
    // readings must go on from where they stood.
    m_rig->linear()->setClock([ticks]() { return ticks->size() > 1 ? ticks->takeFirst() : ticks->first(); });
    m_rig->setMaxRate(0, 3000);
    m_rig->jogController->setFeeds(Vector6D(1500, 1500, 1500, 0, 0, 0));
    m_rig->jogController->pressDirection(true, xPlus);
    QVERIFY(m_rig->waitJogLines(3));
    m_rig->jogController->releaseDirection(true, xPlus);
    const QStringList lines = m_rig->jogLines();
    QCOMPARE(lines.at(0), QStringLiteral("$J=G21G91X0.5F1500"));
    // 0.1575 s x 25 mm/s = 3.9375 mm, written with three decimals as 3.938; the next line is
    // 0.2175 x 25 = 5.4375, written as 5.438. The stiff axes set in init keep braking out of both.
    QCOMPARE(lines.at(1), QStringLiteral("$J=G21G91X3.938F1500"));
    QCOMPARE(lines.at(2), QStringLiteral("$J=G21G91X5.438F1500"));
    QVERIFY(m_rig->waitRealTime(0x85));
    QCOMPARE(m_rig->maxJogLinesInFlight, 1);
    QVERIFY(!m_rig->board.fake.overflowed());
}

// Follows one chain through three stages: X alone, X and Y together, Y alone. The line is meant to
// change with the directions held, without a cancel in between and without a second line beside
// the one in flight.
void TestJogController::secondDirectionJoinsTheChain()
{
    // No round trip is ever measured: every increment is 0.02 s of motion.
    m_rig->linear()->setClock([]() { return qint64(0); });
    m_rig->setMaxRate(0, 3000);
    m_rig->setMaxRate(1, 3000);
    m_rig->board.fake.setPlannerBlocks(1);
    // X and Y get different feeds so that the F word of a line tells which axis leads it.
    m_rig->jogController->setFeeds(Vector6D(1200, 600, 600, 0, 0, 0));
    JogController *jog = m_rig->jogController.get();

    jog->pressDirection(true, xPlus);
    QVERIFY(m_rig->waitJogLines(2));
    // An index into what the host has written, taken before the press, so that the lines read from
    // it on are those written after the change. The first of them must already carry both axes.
    int from = m_rig->written.size();
    jog->pressDirection(true, yPlus);
    QVERIFY(m_rig->waitFor([&]() { return !m_rig->writtenJogLines(from).isEmpty(); }));
    // Both axes the same length, at the feed of X, the first moving axis.
    QCOMPARE(m_rig->writtenJogLines(from).first(), QStringLiteral("$J=G21G91X0.4Y0.4F1200"));

    from = m_rig->written.size();
    jog->releaseDirection(true, xPlus);
    // Y alone runs at 600 mm/min, 10 mm/s, and 0.02 s of that is 0.2 mm.
    QVERIFY(m_rig->waitFor([&]() { return !m_rig->writtenJogLines(from).isEmpty(); }));
    // Y now leads, with the feed it was pressed with.
    QCOMPARE(m_rig->writtenJogLines(from).first(), QStringLiteral("$J=G21G91Y0.2F600"));
    // Letting go of one of two held directions must not cancel, as that would also stop the axis
    // still held. The cancel is due when the last direction goes, checked below.
    QVERIFY(m_rig->fence());
    QVERIFY(!m_rig->realTimeBytes().contains(char(0x85)));

    jog->releaseDirection(true, yPlus);
    QVERIFY(m_rig->waitRealTime(0x85));
    QVERIFY(m_rig->linear()->isAtRest());
    QCOMPARE(m_rig->maxJogLinesInFlight, 1);
}

// Two opposite directions cannot add up on one axis, so the later press replaces the earlier one
// in the running chain.
void TestJogController::oppositeDirectionTakesOver()
{
    // With a clock that stands still the round trip stays 0, which fixes each increment at 0.02 s,
    // or 0.4 mm at 1200 mm/min.
    m_rig->linear()->setClock([]() { return qint64(0); });
    m_rig->setMaxRate(0, 3000);
    m_rig->board.fake.setPlannerBlocks(1);
    m_rig->jogController->setFeeds(Vector6D(1200, 1200, 1200, 0, 0, 0));
    JogController *jog = m_rig->jogController.get();

    jog->pressDirection(true, xPlus);
    QVERIFY(m_rig->waitJogLines(2));
    const int from = m_rig->written.size();
    jog->pressDirection(true, xMinus);
    QVERIFY(m_rig->waitFor([&]() { return !m_rig->writtenJogLines(from).isEmpty(); }));
    QCOMPARE(m_rig->writtenJogLines(from).first(), QStringLiteral("$J=G21G91X-0.4F1200"));
    // Either key clears X: releasing the first one ends the jog.
    jog->releaseDirection(true, xPlus);
    QVERIFY(m_rig->linear()->isAtRest());
    QVERIFY(m_rig->waitRealTime(0x85));
}

// Covers a vector that came to rest without a cancel while its increment was still unanswered. If
// the next press sent its own line at once, the late answer would continue the old chain as well,
// and two chains would run side by side.
void TestJogController::lateAnswerStartsNoSecondChain()
{
    m_rig->setMaxRate(0, 3000);
    m_rig->setMaxRate(1, 3000);
    m_rig->jogController->setFeeds(Vector6D(1200, 1200, 1200, 0, 0, 0));
    JogController *jog = m_rig->jogController.get();
    testsupport::FakeController &fake = m_rig->board.fake;

    // The first increment's answer is late, as on a slow link.
    fake.holdReplies(1, QStringLiteral("^\\$J="));
    jog->pressDirection(true, xPlus);
    // Waits until the board has the line and is holding its answer; changing who is in control
    // earlier could stop the line from going out at all.
    QVERIFY(m_rig->waitFor([&]() { return fake.isHolding(); }));
    // The pendant takes control: the release cannot cancel; the vector rests.
    fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    QVERIFY(m_rig->waitFor([&]() { return !jog->canJog(); }));
    jog->releaseDirection(true, xPlus);
    QVERIFY(m_rig->linear()->isAtRest());
    fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
    QVERIFY(m_rig->waitFor([&]() { return jog->canJog(); }));
    // Confirms the situation the test is about: jogging is allowed again, the vector rests, and
    // the old increment is still in flight.
    QCOMPARE(m_rig->jogLinesInFlight(), 1);
    // A new jog while the old increment still waits for its answer: nothing
    // goes beside it, and its answer continues one chain, in the new direction.
    const int from = m_rig->written.size();
    jog->pressDirection(true, yPlus);
    // Checked right after the press, with no waiting in between. The test then relies on the held
    // answer to get the new direction going.
    QCOMPARE(m_rig->writtenJogLines(from), QStringList());
    fake.release();
    QVERIFY(m_rig->waitFor([&]() { return m_rig->writtenJogLines(from).size() >= 3; }));
    QCOMPARE(m_rig->maxJogLinesInFlight, 1);
    jog->releaseDirection(true, yPlus);
    QVERIFY(m_rig->waitRealTime(0x85));
    // No line after the press may still name X: the late answer belongs to an X increment but must
    // be followed by Y lines.
    for (const QString &line : m_rig->writtenJogLines(from))
        QVERIFY2(line.startsWith(QLatin1String("$J=G21G91Y")), qPrintable(line));
}

// The pendant names an axis and gives a signed amount or feed instead of pressing a direction. The
// three parts check a single step, a continuous jog on the rotary vector, and a continuous start
// that meets a vector already in use.
void TestJogController::pendantJogs()
{
    JogController *jog = m_rig->jogController.get();
    m_rig->board.fake.setPlannerBlocks(1);
    m_rig->setMaxRate(2, 500);
    // A step by axis: one line, the feed limited by $112, and the vector at rest.
    jog->stepJog(controller::Z, -0.1, 300);
    QVERIFY(m_rig->linear()->isAtRest());
    QVERIFY(m_rig->waitJogLines(1));
    QCOMPARE(m_rig->jogLines(), QStringList{QStringLiteral("$J=G21G91Z-0.1F300")});

    // A continuous A- jog at |-500| ($113 = 500); the stop's sign does not matter.
    m_rig->board.fake.clearRecord();
    // The sign of the feed becomes the sign of the axis word, and F is written positive. 500 per
    // minute is 8.333 per second, and 0.02 s of that is 0.167.
    jog->continuousJogStart(controller::A, -500);
    QVERIFY(m_rig->waitJogLines(1));
    QCOMPARE(m_rig->jogLines().first(), QStringLiteral("$J=G21G91A-0.167F500"));
    jog->continuousJogContinue(controller::A, -500);
    jog->continuousJogStop(controller::A, 500);
    QVERIFY(m_rig->rotary()->isAtRest());
    QVERIFY(m_rig->waitRealTime(0x85));
    // The answer to the increment under way may come after the cancel, and
    // cancel again; the fence lets that byte arrive before the record is cleared.
    QVERIFY(m_rig->waitFor([&]() { return !jog->isJogging() && !jog->flow()->isCancelling(); }));
    QVERIFY(m_rig->fence());

    // A continuous press is ignored while a step jog of the vector is held.
    m_rig->board.fake.clearRecord();
    m_rig->jogController->setSteps(Vector6D(1, 1, 1, 0, 0, 0));
    m_rig->jogController->setFeeds(Vector6D(100, 100, 100, 0, 0, 0));
    jog->pressDirection(true, xPlus);
    // Y belongs to the same linear vector as the held X step. Were the start accepted, the
    // direction would change and a Y line would follow the X step.
    jog->continuousJogStart(controller::Y, 100);
    QCOMPARE(m_rig->linear()->direction(), xPlus);
    jog->releaseDirection(true, xPlus);
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines(), QStringList{QStringLiteral("$J=G21G91X1F100")});
    QVERIFY(!m_rig->realTimeBytes().contains(char(0x85)));
}

// Builds one row per step and direction, 18 in all, and then the cases that must send nothing.
void TestJogController::onHoldStepBytes_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<Vector3D>("direction");
    QTest::addColumn<int>("byte"); // -1: nothing

    const struct
    {
        double step;
        int bytes[6]; // X+, X-, Y+, Y-, Z+, Z-
    } table[] = {
        {0.01, {0xD3, 0xD6, 0xD9, 0xDC, 0xA7, 0xAA}},
        {0.1, {0xD2, 0xD5, 0xD8, 0xDB, 0xA6, 0xA9}},
        {1.0, {0xD1, 0xD4, 0xD7, 0xDA, 0xA5, 0xA8}},
    };
    // directions, names and the bytes of each table row share the index d, so their order must
    // stay the same in all three.
    const Vector3D directions[] = {xPlus, xMinus, yPlus, yMinus, zPlus, zMinus};
    const char *names[] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-"};
    for (const auto &row : table) {
        for (int d = 0; d < 6; ++d) {
            QTest::addRow("%g %s", row.step, names[d]) << row.step << true << directions[d] << row.bytes[d];
        }
    }
    // On hold a step is sent as a single byte, which leaves room only for the listed sizes and for
    // one axis at a time. Whatever has no byte is dropped rather than rounded to a neighbouring
    // step.
    QTest::newRow("step 0.5: nothing") << 0.5 << true << yMinus << -1;
    QTest::newRow("no step chosen: nothing") << 0.0 << true << yMinus << -1;
    QTest::newRow("diagonal: nothing") << 0.1 << true << Vector3D(1, 1, 0) << -1;
    QTest::newRow("rotary: nothing") << 0.1 << false << xPlus << -1;
}

// Puts the executor and the board into a paused program, then presses and releases once.
void TestJogController::onHoldStepBytes()
{
    QFETCH(double, step);
    QFETCH(bool, linear);
    QFETCH(Vector3D, direction);
    QFETCH(int, byte);

    // The ordinary steps are 0, which outside a hold would make the press a continuous jog; a byte
    // in the record thus comes from the on-hold step set below.
    m_rig->jogController->setSteps(Vector6D(0, 0, 0, 0, 0, 0));
    m_rig->jogController->setFeeds(Vector6D(1000, 1000, 1000, 360, 360, 360));
    m_rig->executor.running = true;
    m_rig->executor.programRunning = true;
    m_rig->executor.paused = true;
    QVERIFY(m_rig->report(QStringLiteral("Hold:0")));
    m_rig->jogController->setOnHoldStep(step);
    m_rig->jogController->pressDirection(linear, direction);
    m_rig->jogController->releaseDirection(linear, direction);
    QVERIFY(m_rig->fence());
    // Compares the whole record, so it also shows that the release adds nothing, neither a second
    // step nor the cancel byte.
    QCOMPARE(m_rig->realTimeBytes(), byte < 0 ? QByteArray() : QByteArray(1, char(byte)));
    QVERIFY(m_rig->jogLines().isEmpty());
}

// Each row names an operation of move() and lists all the lines it may put on the board, in order.
void TestJogController::moveLines_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("go to Z") << "go to Z" << QStringList{"$J=G21G90Z0"};
    QTest::newRow("go to machine Z") << "go to machine Z" << QStringList{"$J=G21G90G53Z0"};
    // The flag false turns the distance of 10 into Y-10, while the rows with true keep it
    // positive. A linear calibration move names X, Y and Z, the resting ones as 0, which in G91
    // means no motion; the one on A names its axis alone.
    QTest::newRow("calibration back on Y") << "calibration Y" << QStringList{"$J=G21G91X0Y-10Z0F200"};
    QTest::newRow("calibration on A") << "calibration A" << QStringList{"$J=G21G91A90F500"};
    // Below 0.0001 a number is written as 0, never as "5e-05".
    QTest::newRow("calibration, tiny distance") << "calibration X tiny" << QStringList{"$J=G21G91X0Y0Z0F100"};
    // Starts at the lower corner, goes up Y, across X, back down Y and home along X, which makes
    // five lines for four sides. The Z of 3 in the second corner appears in none of them.
    QTest::newRow("around the bounds")
        << "around"
        << QStringList{"$J=G21G90X10Y-5F1000", "$J=G21G90X10Y45F1000", "$J=G21G90X110Y45F1000",
                       "$J=G21G90X110Y-5F1000", "$J=G21G90X10Y-5F1000"};
    // The safe position in millimetres between the board's own modes; the
    // jog lines carry their own.
    QTest::newRow("around, safe position first")
        << "around, safe"
        << QStringList{"$G",
                       "G21",
                       "G21G90",
                       "G53G0Z0",
                       "G21G90G0",
                       "$J=G21G90X10Y-5F1000",
                       "$J=G21G90X10Y45F1000",
                       "$J=G21G90X110Y45F1000",
                       "$J=G21G90X110Y-5F1000",
                       "$J=G21G90X10Y-5F1000"};
    // Six significant digits would turn the width into 1234.57; three decimals are expected
    // instead. The height of 0.00002 is written as 0, so two corners coincide in each pair, and
    // the five lines are sent all the same.
    QTest::newRow("around: more than six digits")
        << "around 1234.5678"
        << QStringList{"$J=G21G90X0Y0F500", "$J=G21G90X0Y0F500", "$J=G21G90X1234.568Y0F500",
                       "$J=G21G90X1234.568Y0F500", "$J=G21G90X0Y0F500"};
}

// Waits until at least the expected number of lines has arrived, then passes the fence and
// compares the full list, so that a surplus line fails the test too.
void TestJogController::moveLines()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);

    m_rig->jogController->setSafePositionCommands(m_rig->settings->safePositionCommands());
    move(m_rig->jogController.get(), operation);
    QVERIFY(m_rig->waitFor([&]() { return m_rig->lines().size() >= expected.size(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), expected);
}

// The safe column selects whether the move starts with the safe position, and completed is the
// value the callback must get. A count of 0 marks the rows that end before any jog line is sent.
void TestJogController::aroundTellsWhenItIsOver_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<int>("jogLines"); // the jog lines that reach the board
    QTest::addColumn<bool>("completed");

    QTest::newRow("completed") << "" << false << 5 << true;
    QTest::newRow("completed after the safe position") << "" << true << 5 << true;
    QTest::newRow("refused while a program runs") << "running" << true << 0 << false;
    // One refused line does not keep the others back: all five reach the board, yet the result is
    // false.
    QTest::newRow("a jog line refused") << "jog error" << false << 5 << false;
    QTest::newRow("the safe position refused") << "safe error" << true << 0 << false;
    // A stop while the safe position's line waits for its answer: once it
    // is answered, no jog line follows.
    QTest::newRow("stopped during the safe position") << "stop" << true << 0 << false;
    // Every jog line taken, then a stop while the machine runs them.
    QTest::newRow("stopped on its way round") << "stop on the way" << false << 5 << false;
}

// The caller of a trace around the bounds is told once, when the machine
// rests after the trace's last line, or at once when it is refused.
void TestJogController::aroundTellsWhenItIsOver()
{
    QFETCH(QString, condition);
    QFETCH(bool, safe);
    QFETCH(int, jogLines);
    QFETCH(bool, completed);

    m_rig->jogController->setSafePositionCommands(m_rig->settings->safePositionCommands());
    // The board moves only when the test lets its clock run.
    m_rig->board.fake.setManualClock(true);
    // The failures and the held answer have to be arranged before jogAround, which may send its
    // first line at once. The patterns pick out one line each: the second corner, X10Y45, or the
    // safe position's own move.
    if (condition == QLatin1String("running"))
        m_rig->executor.running = true;
    else if (condition == QLatin1String("jog error"))
        m_rig->board.fake.failCommands(15, 1, QStringLiteral("^\\$J=G21G90X10Y45"));
    else if (condition == QLatin1String("safe error"))
        m_rig->board.fake.failCommands(2, 1, QStringLiteral("^G53G0Z0$"));
    else if (condition == QLatin1String("stop"))
        m_rig->board.fake.holdReplies(1, QStringLiteral("^G53G0Z0$"));
    // A list instead of a flag, so that a second call, even with the same value, makes the
    // comparison at the end fail.
    QList<bool> calls;
    bool restingAtTheCall = false;
    // The callback writes to locals of this function, so the test has to see it called before
    // returning. The machine's state is taken inside the call, because a look afterwards could
    // find it at rest even if the call had come too early.
    m_rig->jogController->jogAround(Vector3D(10, -5, 0), Vector3D(110, 45, 0), 1000, safe, [&](bool done) {
        calls << done;
        restingAtTheCall = m_rig->status()->isAtRest();
    });
    // The stop has to fall between the safe position's line and its answer. Releasing the answer
    // afterwards gives the controller the very event on which it would otherwise go on to the jog
    // lines.
    if (condition == QLatin1String("stop")) {
        QVERIFY(m_rig->waitFor([&]() { return m_rig->board.fake.isHolding(); }));
        m_rig->jogController->stop();
        m_rig->board.fake.release();
    }
    if (jogLines > 0) {
        QVERIFY(m_rig->waitJogLines(jogLines));
        // Every line answered and the machine still on its way: not over.
        QVERIFY(m_rig->waitFor([&]() { return !m_rig->jogController->isJogging(); }));
        QVERIFY(m_rig->board.waitPolls());
        QVERIFY(m_rig->status()->isJog());
        QCOMPARE(calls, QList<bool>());
        if (condition == QLatin1String("stop on the way"))
            m_rig->jogController->stop();
        // Half a minute of the board's time at one go. At F1000 the sides of the rectangle, 50 +
        // 100 + 50 + 100 = 300 mm, take 18 s.
        m_rig->board.fake.advanceClock(30000);
    }
    QVERIFY(m_rig->waitFor([&]() { return !calls.isEmpty(); }));
    QVERIFY(restingAtTheCall);
    // More reports and a fence after the first call, so that a repeated call would have had its
    // chance before the list is compared.
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY(m_rig->fence());
    QCOMPARE(calls, QList<bool>{completed});
    QCOMPARE(m_rig->jogLines().size(), jogLines);
    m_rig->executor.running = false;
}

// Crosses five conditions with nine operations, 45 rows. The move around the bounds is taken with
// its safe position, since its plain G lines must be held back as well as its jog lines.
void TestJogController::refusals_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("operation");

    const QStringList conditions{"pendant in control", "running", "executable running", "alarm", "holding"};
    const QStringList operations{"press X+",   "press A+",          "pendant continuous X", "pendant step X",
                                 "go to Z",    "go to machine Z",   "calibration Y",        "calibration A",
                                 "around, safe"};
    for (const QString &condition : conditions) {
        for (const QString &operation : operations)
            QTest::addRow("%s: %s", qPrintable(condition), qPrintable(operation)) << condition << operation;
    }
}

// Brings about the condition, tries the operation, and then lifts the refusal at the board before
// looking at the record.
void TestJogController::refusals()
{
    QFETCH(QString, condition);
    QFETCH(QString, operation);

    m_rig->jogController->setFeeds(Vector6D(1000, 1000, 1000, 360, 360, 360));
    m_rig->jogController->setSafePositionCommands(m_rig->settings->safePositionCommands());
    if (condition == QLatin1String("pendant in control")) {
        m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
        QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isMpgControl(); }));
    } else if (condition == QLatin1String("running")) {
        QVERIFY(m_rig->report(QStringLiteral("Run")));
    } else if (condition == QLatin1String("executable running")) {
        m_rig->executor.running = true;
    } else if (condition == QLatin1String("alarm")) {
        QVERIFY(m_rig->report(QStringLiteral("Alarm")));
    } else {
        QVERIFY(m_rig->report(QStringLiteral("Hold:0")));
    }
    QVERIFY(!m_rig->jogController->canJog());
    move(m_rig->jogController.get(), operation);
    QVERIFY(m_rig->linear()->isAtRest());
    QVERIFY(m_rig->rotary()->isAtRest());
    QVERIFY(!m_rig->jogController->isJogging());
    // Control and state are given back before the final check, so that an operation put off
    // instead of refused could now go out and be caught.
    m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isHostControl(); }));
    QVERIFY(m_rig->fence());
    // Compares all lines, not just the jog lines, so that a safe position sent ahead of a refused
    // move is noticed.
    QCOMPARE(m_rig->lines(), QStringList());
}

// The feed that counts is the one that would be written after F: limited by the maximum rate and
// rounded to a whole number.
void TestJogController::zeroFeedIsRefused_data()
{
    QTest::addColumn<double>("feed");
    QTest::addColumn<double>("maxRate");
    QTest::addColumn<double>("step");

    QTest::newRow("continuous, feed 0") << 0.0 << 3000.0 << 0.0;
    QTest::newRow("continuous, feed 0.4 rounds to 0") << 0.4 << 3000.0 << 0.0;
    // A feed of 1000 limited by a maximum rate of 0 comes out as 0, so the refusal has to look at
    // the limited value, not the one set.
    QTest::newRow("continuous, maximum rate 0") << 1000.0 << 0.0 << 0.0;
    QTest::newRow("step, feed 0") << 0.0 << 3000.0 << 1.0;
}

void TestJogController::zeroFeedIsRefused()
{
    QFETCH(double, feed);
    QFETCH(double, maxRate);
    QFETCH(double, step);

    m_rig->setMaxRate(0, maxRate);
    m_rig->jogController->setSteps(Vector6D(step, step, step, 0, 0, 0));
    m_rig->jogController->setFeeds(Vector6D(feed, feed, feed, 0, 0, 0));
    JogController *jog = m_rig->jogController.get();
    // A refused key tends to be pressed again, so three presses are made here. They must leave no
    // line and no byte behind, the releases included.
    for (int i = 0; i < 3; ++i) {
        jog->pressDirection(true, xPlus);
        // The refused press leaves the vector at rest: nothing to cancel.
        QVERIFY(m_rig->linear()->isAtRest());
        jog->releaseDirection(true, xPlus);
    }
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines(), QStringList());
    QVERIFY(m_rig->realTimeBytes().isEmpty());
    // One message, not one per press.
    QCOMPARE(m_ui->dialogs.size(), 1);
    QCOMPARE(m_ui->dialogs.first().type, int(ADialog::Warning));
    QVERIFY(m_ui->dialogs.first().text.contains(QStringLiteral("feed is 0")));
    // Once the operator closed it (the toolkit then deletes its dialog), the
    // next refusal tells again.
    m_ui->last->answer(ADialog::Ok);
    delete m_ui->last;
    jog->pressDirection(true, xPlus);
    QCOMPARE(m_ui->dialogs.size(), 2);
}

// A row with an empty list is a refusal; the row with a line checks that a move just within the
// travel still passes.
void TestJogController::stepBeyondTheTravelIsRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");
    // $130 is 1015: the pendant's step and a calibration move are jogs too (the
    // feed within X's maximum rate, 500).
    QTest::newRow("pendant step of 2000") << "pendant step X 2000" << QStringList();
    QTest::newRow("pendant step within") << "pendant step X 1000" << QStringList{"$J=G21G91X1000F500"};
    QTest::newRow("calibration of 2000") << "calibration X 2000" << QStringList();
    QTest::newRow("pendant step beyond every machine") << "pendant step A 1e9" << QStringList();
    // A move around the bounds at F0 is refused as a jog at F0 is.
    QTest::newRow("around at feed 0") << "around at feed 0" << QStringList();
}

// Sets the travel of X, runs one operation and checks the record, the vectors and the message.
void TestJogController::stepBeyondTheTravelIsRefused()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);
    m_rig->config()->setValue(130, 1015);
    // Changing the setting may put a line of its own on the wire; the record is cleared once that
    // has arrived.
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();
    static const QMap<QString, std::function<void(JogController *)>> operations{
        {QStringLiteral("pendant step X 2000"), [](JogController *j) { j->stepJog(controller::X, 2000, 1000); }},
        {QStringLiteral("pendant step X 1000"), [](JogController *j) { j->stepJog(controller::X, 1000, 1000); }},
        {QStringLiteral("calibration X 2000"), [](JogController *j) { j->calibrationJog(true, 2000, 100, controller::X); }},
        {QStringLiteral("pendant step A 1e9"), [](JogController *j) { j->stepJog(controller::A, 1e9, 1000); }},
        {QStringLiteral("around at feed 0"),
         [](JogController *j) { j->jogAround(Vector3D(10, -5, 0), Vector3D(110, 45, 3), 0, false, {}); }},
    };
    operations.value(operation)(m_rig->jogController.get());
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines(), expected);
    QVERIFY(m_rig->linear()->isAtRest());
    QVERIFY(m_rig->rotary()->isAtRest());
    // Ties the message to the refusal: one dialog if nothing was sent, none if the line went out.
    QCOMPARE(m_ui->dialogs.size(), expected.isEmpty() ? 1 : 0);
}

// The bytes column is the complete real-time record of the row, and leftSent is what remains in
// the queue of sent commands right after the stop, before any further answer.
void TestJogController::stop_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("executorRunning");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("leftSent");

    // While jogging only the jog lines not yet written go: one written stays
    // until its answer says whether the board planned it after the cancel.
    // In Home, Run or Hold:0 everything goes.
    QTest::newRow("idle") << "Idle" << false << QByteArray("\x85") << QStringList{"$J=G21G91X5F100", "G4P1"};
    QTest::newRow("homing") << "Home" << false << QByteArray("\x19") << QStringList();
    QTest::newRow("run") << "Run" << false << QByteArray("\x19") << QStringList();
    QTest::newRow("hold complete") << "Hold:0" << false << QByteArray("\x19") << QStringList();
    // The next two states leave both the board and the queue alone. In the last row it is the
    // executor that makes the difference: the same Run without a running program clears
    // everything.
    QTest::newRow("hold in progress: nothing") << "Hold:1" << false << QByteArray() << QStringList{"$J=G21G91X5F100", "G4P1"};
    QTest::newRow("alarm: nothing") << "Alarm" << false << QByteArray() << QStringList{"$J=G21G91X5F100", "G4P1"};
    QTest::newRow("program running: nothing") << "Run" << true << QByteArray() << QStringList{"$J=G21G91X5F100", "G4P1"};
}

// Keeps two commands unanswered, puts the board into the state of the row and looks at what stop()
// leaves behind.
void TestJogController::stop()
{
    QFETCH(QString, state);
    QFETCH(bool, executorRunning);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, leftSent);

    // A jog line and a plain line that stay unanswered.
    testsupport::FakeController &fake = m_rig->board.fake;
    // With their answers dropped, both lines stay in the queue until something removes them, so
    // whatever is missing later was taken out by stop() itself.
    fake.dropReplies(2, QStringLiteral("^(\\$J=G21G91X5F100|G4P1)$"));
    m_rig->jogController->sendJog(QStringLiteral("G21G91X5F100"));
    m_rig->controller()->send(QStringLiteral("G4P1"), controller::command::TCommandContext());
    QVERIFY(m_rig->waitFor([&]() { return m_rig->lines().size() == 2; }));
    QVERIFY(m_rig->jogController->isJogging());
    // The state comes after the two lines: in several of these states a jog would be refused, and
    // there would be nothing to stop.
    QVERIFY(m_rig->report(state));
    m_rig->executor.running = executorRunning;

    m_rig->jogController->stop();
    // Read at once, without letting events run, to see the effect of the call alone.
    QStringList sent;
    for (const controller::command::TCommand &command : m_rig->controller()->queue()->sentCommands())
        sent << command->text();
    QCOMPARE(sent, leftSent);
    m_rig->executor.running = false;
    // The bytes are compared only after the board is back at Idle, so a byte sent on leaving the
    // state would count against the row as well.
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->realTimeBytes(), bytes);
}

// The stop button while a jog key is still held: the jog ends there, and
// no increment follows once the cancel is over.
void TestJogController::stopEndsAHeldJog()
{
    m_rig->setMaxRate(0, 3000);
    m_rig->jogController->setFeeds(Vector6D(1200, 1200, 1200, 0, 0, 0));
    JogController *jog = m_rig->jogController.get();
    IKeyPress key;
    jog->attachXRight(&key);
    emit key.pressed();
    // Two lines show that the chain is running, so the stop meets a jog that would carry on by
    // itself.
    QVERIFY(m_rig->waitJogLines(2));
    jog->stop();
    QVERIFY(m_rig->linear()->isAtRest());
    QVERIFY(m_rig->waitRealTime(0x85));
    QVERIFY(m_rig->waitFor([&]() { return !jog->isJogging() && !jog->flow()->isCancelling(); }));
    QVERIFY(m_rig->fence());
    // Counted after the cancel is over. The five polls that follow give a chain that had survived
    // enough reports to write its next increment.
    const int sent = m_rig->writtenJogLines().size();
    QVERIFY(m_rig->board.waitPolls(5));
    QCOMPARE(m_rig->writtenJogLines().size(), sent);
    // The key's release afterwards sends nothing more.
    const QByteArray bytes = m_rig->realTimeBytes();
    emit key.released();
    QVERIFY(m_rig->board.waitPolls(2));
    QCOMPARE(m_rig->writtenJogLines().size(), sent);
    QCOMPARE(m_rig->realTimeBytes(), bytes);
}

// The first column is the key of the attachment table in keySources. An expected text beginning
// with $J= is taken as a line, any other text as a signal name, and an empty one means neither.
void TestJogController::keySources_data()
{
    QTest::addColumn<QString>("attach");
    QTest::addColumn<QString>("expected"); // a jog line, or a signal name, or "stop"

    QTest::newRow("X left") << "XLeft" << "$J=G21G91X-1F1000";
    QTest::newRow("X right") << "XRight" << "$J=G21G91X1F1000";
    QTest::newRow("Y back") << "YBack" << "$J=G21G91Y-1F1000";
    QTest::newRow("Y ahead") << "YAhead" << "$J=G21G91Y1F1000";
    // The feed shows which entry was used: 500 is the third value of setFeeds, 360 the fourth.
    QTest::newRow("Z down") << "ZDown" << "$J=G21G91Z-1F500";
    QTest::newRow("Z up") << "ZUp" << "$J=G21G91Z1F500";
    QTest::newRow("A back") << "ABack" << "$J=G21G91A-1F360";
    QTest::newRow("A ahead") << "AAhead" << "$J=G21G91A1F360";
    QTest::newRow("feed XY next") << "FeedXYNext" << "feedXYNext";
    QTest::newRow("feed XY previous") << "FeedXYPrev" << "feedXYPrev";
    QTest::newRow("feed Z next") << "FeedZNext" << "feedZNext";
    QTest::newRow("feed Z previous") << "FeedZPrev" << "feedZPrev";
    QTest::newRow("step next") << "StepNext" << "stepNext";
    QTest::newRow("step previous") << "StepPrev" << "stepPrev";
    QTest::newRow("XY work zero: nothing") << "XYWorkZero" << "";
}

// Attaches one key source, presses and releases it, and checks that it leads to its own line or
// its own signal and to nothing else.
void TestJogController::keySources()
{
    QFETCH(QString, attach);
    QFETCH(QString, expected);

    JogController *jog = m_rig->jogController.get();
    // A step of 1 on all axes makes each press a single line with a fixed length, independent of
    // timing, acceleration and round trip.
    m_rig->jogController->setSteps(Vector6D(1, 1, 1, 1, 1, 1));
    m_rig->jogController->setFeeds(Vector6D(1000, 1000, 500, 360, 360, 360));
    m_rig->setMaxRate(0, 3000);
    m_rig->setMaxRate(1, 3000);
    m_rig->setMaxRate(2, 500);
    m_rig->setMaxRate(3, 500);
    // Keys never take the on-hold path.
    m_rig->executor.paused = true;
    IKeyPress key;
    // The names must match the rows exactly: value() gives a null member pointer for an unknown
    // one, and it is called without a check.
    const QMap<QString, void (JogController::*)(IKeyPress *)> attachments{
        {"XLeft", &JogController::attachXLeft},           {"XRight", &JogController::attachXRight},
        {"YBack", &JogController::attachYBack},           {"YAhead", &JogController::attachYAhead},
        {"ZDown", &JogController::attachZDown},           {"ZUp", &JogController::attachZUp},
        {"ABack", &JogController::attachABack},           {"AAhead", &JogController::attachAAhead},
        {"FeedXYNext", &JogController::attachFeedXYNext}, {"FeedXYPrev", &JogController::attachFeedXYPrev},
        {"FeedZNext", &JogController::attachFeedZNext},   {"FeedZPrev", &JogController::attachFeedZPrev},
        {"StepNext", &JogController::attachStepNext},     {"StepPrev", &JogController::attachStepPrev},
        {"XYWorkZero", &JogController::attachXYWorkZero},
    };
    (jog->*attachments.value(attach))(&key);
    const QList<QPair<QString, void (IJogController::*)()>> signalList{
        {QStringLiteral("feedXYNext"), &IJogController::feedXYNext},
        {QStringLiteral("feedXYPrev"), &IJogController::feedXYPrev},
        {QStringLiteral("feedZNext"), &IJogController::feedZNext},
        {QStringLiteral("feedZPrev"), &IJogController::feedZPrev},
        {QStringLiteral("stepNext"), &IJogController::stepNext},
        {QStringLiteral("stepPrev"), &IJogController::stepPrev},
    };
    QStringList emitted;
    for (const auto &signal : signalList) {
        const QString name = signal.first;
        // The name is captured by value because it changes with each turn of the loop. The
        // connections end with the jog controller, which cleanup destroys before the next row.
        connect(jog, signal.second, this, [&emitted, name]() { emitted << name; });
    }
    emit key.pressed();
    emit key.released();
    QVERIFY(m_rig->fence());
    if (expected.startsWith(QLatin1String("$J="))) {
        QCOMPARE(m_rig->jogLines(), QStringList{expected});
        QVERIFY(emitted.isEmpty());
    } else {
        QCOMPARE(m_rig->jogLines(), QStringList());
        QCOMPARE(emitted, expected.isEmpty() ? QStringList() : QStringList{expected});
    }
    QVERIFY(m_rig->realTimeBytes().isEmpty());
}

// Sets both vectors going, one by a press and one by the pendant, because a program start must end
// the two of them, whoever started them.
void TestJogController::executionStartReleasesEverything()
{
    m_rig->setMaxRate(0, 3000);
    m_rig->board.fake.setPlannerBlocks(1);
    m_rig->jogController->setFeeds(Vector6D(1000, 1000, 1000, 360, 360, 360));
    m_rig->jogController->pressDirection(true, xPlus);
    m_rig->jogController->continuousJogStart(controller::A, 360);
    // Waits for lines on the board before the program starts, so that there is motion to cancel.
    QVERIFY(m_rig->waitJogLines(2));
    emit m_rig->executor.eventsObject.executionStarted(nullptr);
    QVERIFY(m_rig->linear()->isAtRest());
    QVERIFY(m_rig->rotary()->isAtRest());
    QVERIFY(m_rig->waitRealTime(0x85));
}

// Jogging is bound to the unanswered line: it starts with the call, before the board has replied,
// and ends with the answer.
void TestJogController::joggingFollowsTheJogContext()
{
    JogController *jog = m_rig->jogController.get();
    QSignalSpy changed(jog, &IJogController::joggingChanged);
    testsupport::FakeController &fake = m_rig->board.fake;
    // Holding back the answer stretches the moment between sending and answering, which would
    // otherwise be too short to look into.
    fake.holdReplies(1, QStringLiteral("^\\$J="));
    jog->goTo(controller::X);
    QVERIFY(jog->isJogging());
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_rig->waitFor([&]() { return fake.isHolding(); }));
    m_rig->drain();
    QVERIFY(jog->isJogging());
    fake.release();
    QVERIFY(m_rig->waitFor([&]() { return !jog->isJogging(); }));
    // One change at the start and one at the end; a signal repeated without a change of state
    // would raise the count.
    QCOMPARE(changed.size(), 2);
}

void TestJogController::feedListsAndDirections()
{
    JogController *jog = m_rig->jogController.get();
    const QList<int> linear{100, 500, 1000, 2000, 3000, 5000, 12000};
    const QList<int> rotary{360, 720, 1440, 2880, 5760};
    QCOMPARE(jog->feedList(controller::X), linear);
    // Among the axes asked here A alone has the rotary list; B gets the linear one.
    QCOMPARE(jog->feedList(controller::B), linear);
    QCOMPARE(jog->feedList(controller::A), rotary);
    // An entry that is no number becomes 0 and keeps its place, so the positions in the list still
    // match those of the texts given.
    jog->setFeedLists(QStringList{"100", "fast", "250"}, QStringList());
    QCOMPARE(jog->feedList(controller::Z), (QList<int>{100, 0, 250}));

    QCOMPARE(JogController::unitDirection(controller::X, 5), xPlus);
    QCOMPARE(JogController::unitDirection(controller::Y, -0.1), yMinus);
    // An amount of 0 counts as negative; there is no zero direction.
    QCOMPARE(JogController::unitDirection(controller::Z, 0), zMinus);
    // A and C land on x and z of the rotary vector, so the caller has to know from the axis which
    // vector the direction is meant for.
    QCOMPARE(JogController::unitDirection(controller::A, 1), xPlus);
    QCOMPARE(JogController::unitDirection(controller::C, -1), zMinus);

    // The letters of the active executive node; the rotary vector keeps A, B, C.
    m_rig->setMaxRate(5, 1000);
    jog->setAxisNames(QStringList{"U", "V", "W"});
    m_rig->jogController->setSteps(Vector6D(1, 1, 1, 1, 1, 1));
    m_rig->jogController->setFeeds(Vector6D(100, 100, 100, 100, 100, 100));
    jog->pressDirection(true, zPlus);
    jog->releaseDirection(true, zPlus);
    jog->pressDirection(false, zPlus);
    jog->releaseDirection(false, zPlus);
    QVERIFY(m_rig->waitJogLines(2));
    QCOMPARE(m_rig->jogLines(), (QStringList{"$J=G21G91W1F100", "$J=G21G91C1F100"}));
}

// Covers the two ways in which a held key can lose its release: the focus moves within the
// application, or the application as a whole goes inactive.
void TestJogController::focusLossReleasesHeldKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another window takes the focus") << "other window";
    QTest::newRow("the application is deactivated") << "deactivated";
}

// Runs a jog from a key and one from the pendant at the same time and takes the focus away; the
// first must end and the second go on.
void TestJogController::focusLossReleasesHeldKeys()
{
    QFETCH(QString, how);

    QWidget window;
    QWidget other;
    window.setWindowTitle(QStringLiteral("jog"));
    window.show();
    window.activateWindow();
    // There has to be a focus to lose: without an active window first, showing the other one would
    // not be a change away from it.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    m_rig->setMaxRate(0, 3000);
    // Index 3 is A, the axis of the pendant's jog.
    m_rig->setMaxRate(3, 3000);
    m_rig->board.fake.setPlannerBlocks(1);
    JogController *jog = m_rig->jogController.get();
    jog->setFeeds(Vector6D(1000, 1000, 1000, 360, 360, 360));
    IKeyPress key;
    jog->attachXRight(&key);
    emit key.pressed();
    // The pendant's jog goes on: its release comes from the pendant.
    jog->continuousJogStart(controller::A, 360);
    // Makes sure that jogging is well under way before the focus goes.
    QVERIFY(m_rig->waitJogLines(3));

    if (how == QLatin1String("other window")) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        // What the platform reports when another program takes the screen.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    }
    QVERIFY(m_rig->linear()->isAtRest());
    // Sources are kept apart: releasing all vectors, as a program start does, would stop the
    // pendant's jog here as well.
    QVERIFY(!m_rig->rotary()->isAtRest());
    QVERIFY(m_rig->waitRealTime(0x85));
    // The key's late release changes nothing more.
    emit key.released();
    // The pendant's own stop still works after the focus was lost, which shows that its hold was
    // left intact.
    jog->continuousJogStop(controller::A, 360);
    QVERIFY(m_rig->rotary()->isAtRest());
}

QCNC_TEST(TestJogController)
#include "TestJogController.moc"
