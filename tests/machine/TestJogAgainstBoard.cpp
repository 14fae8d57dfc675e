#include "core/IKeyPress.h"
#include "tests/machine/JogRig.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace machinetest;

// A continuous jog held on a key, against the fake board over a
// pseudo-terminal opened as a serial port: the board moves while the key is
// held, the release stops it, and flow control never overfills its buffer.
class TestJogAgainstBoard : public QObject
{
    Q_OBJECT
private slots:
    void heldKeyJogsUntilReleased();
    void releaseStopsWithinOneIncrement_data();
    void releaseStopsWithinOneIncrement();
    void pressWhileBrakingWaitsForTheStop();
};

void TestJogAgainstBoard::heldKeyJogsUntilReleased()
{
    JogRig rig;
    testsupport::FakeController &fake = rig.board.fake;
    fake.setSetting(110, QStringLiteral("3000.000"));
    // Brisk enough that an increment lasts a fraction of the 5 mm jogged.
    fake.setSetting(120, QStringLiteral("500.000"));
    QVERIFY(rig.board.openPty());
    QVERIFY(rig.fence());
    QVERIFY(rig.report(QStringLiteral("Idle")));
    fake.clearRecord();

    JogController *jog = rig.jogController.get();
    jog->setFeeds(Vector6D(1200, 1200, 600, 360, 360, 360));
    IKeyPress key;
    jog->attachXRight(&key);

    // What the board has done when the cancel reaches it.
    int plannedAtCancel = -1;
    double xAtCancel = 0.0;
    connect(&fake, &testsupport::FakeFirmware::realTimeReceived, this, [&](int byte) {
        if (byte == 0x85 && plannedAtCancel < 0) {
            plannedAtCancel = fake.jogLinesPlanned();
            xAtCancel = fake.position().at(0);
        }
    });

    emit key.pressed();
    QVERIFY(rig.waitFor([&]() { return fake.position().at(0) >= 5.0; }));
    QVERIFY(rig.waitFor([&]() { return rig.status()->isJog(); }));
    // The increment still in flight at the release is all that may run after it.
    const QString inFlight = rig.writtenJogLines().last();
    emit key.released();

    QVERIFY(rig.waitFor([&]() { return fake.state() == QLatin1String("Idle") && rig.status()->isIdle(); }));
    QVERIFY(plannedAtCancel >= 0);
    QVERIFY2(fake.jogLinesPlanned() - plannedAtCancel <= 1,
             qPrintable(QStringLiteral("%1 jog lines ran after the cancel").arg(fake.jogLinesPlanned() - plannedAtCancel)));
    const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("X([0-9.]+)")).match(inFlight);
    QVERIFY(x.hasMatch());
    QVERIFY(fake.position().at(0) - xAtCancel <= x.captured(1).toDouble() + 0.001);
    // Many short increments, one at a time, each within 0.5 s of motion.
    QVERIFY(rig.writtenJogLines().size() >= 3);
    QCOMPARE(rig.maxJogLinesInFlight, 1);
    for (const QString &line : rig.writtenJogLines()) {
        const double length = QRegularExpression(QStringLiteral("X([0-9.]+)")).match(line).captured(1).toDouble();
        QVERIFY2(length > 0.0 && length <= 10.0, qPrintable(line));
    }
    QVERIFY2(!fake.overflowed(), qPrintable(fake.overflowDetail()));
    QVERIFY(!jog->linearVector()->isContinuous());
}

namespace {

// The longest X move of the jog lines.
double longestIncrement(const QStringList &lines)
{
    double longest = 0.0;
    static const QRegularExpression x(QStringLiteral("X(-?[0-9.]+)"));
    for (const QString &line : lines)
        longest = std::max(longest, std::abs(x.match(line).captured(1).toDouble()));
    return longest;
}

} // namespace

void TestJogAgainstBoard::releaseStopsWithinOneIncrement_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<double>("acceleration"); // $120, mm/s²
    QTest::addColumn<bool>("bufferField");    // the reports carry "Bf:"
    QTest::addColumn<bool>("lateAnswer");     // the increment sent last is answered after the cancel

    QTest::newRow("key released") << "key" << 1000.0 << true << false;
    QTest::newRow("key released, stiff machine") << "key" << 20000.0 << true << false;
    QTest::newRow("another window takes the focus") << "focus" << 1000.0 << true << false;
    QTest::newRow("the window is hidden") << "hide" << 1000.0 << true << false;
    QTest::newRow("increment answered after the cancel") << "key" << 1000.0 << true << true;
    QTest::newRow("board without Bf") << "key" << 1000.0 << false << false;
}

// A continuous X jog at 12000 mm/min against the board's planner model,
// whose time the test drives: a second of jogging, then the release. The
// board must come to rest within one increment of where it was at the
// release, whatever it had queued or still held in its receive buffer.
void TestJogAgainstBoard::releaseStopsWithinOneIncrement()
{
    QFETCH(QString, release);
    QFETCH(double, acceleration);
    QFETCH(bool, bufferField);
    QFETCH(bool, lateAnswer);

    JogRig rig;
    testsupport::FakeController &fake = rig.board.fake;
    fake.setPlannerModel(true);
    fake.setManualClock(true);
    fake.setSetting(110, QStringLiteral("12000.000"));
    fake.setSetting(120, QString::number(acceleration, 'f', 3));
    if (!bufferField)
        fake.removeStatusField(QStringLiteral("Bf"));
    QVERIFY(rig.open());

    QWidget window;
    QWidget other;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    JogController *jog = rig.jogController.get();
    jog->setFeeds(Vector6D(12000, 12000, 2000, 360, 360, 360));
    // The round trips are measured in the board's time, which stands still
    // while the host and the board talk: the link takes no time.
    jog->linearVector()->setClock([&fake]() { return fake.manualTime(); });
    IKeyPress key;
    jog->attachXRight(&key);

    // The board's clock goes on by 10 ms, then the host has seen its reports.
    // No jog line may ever wait on the board for planner room.
    // And it holds at most two increments: a fraction of a second of motion.
    bool lineWaited = false;
    int mostPlanned = 0;
    const auto tick = [&]() {
        fake.advanceClock(10);
        const bool polled = rig.board.waitPolls(2);
        lineWaited = lineWaited || fake.isLineWaitingForPlanner();
        mostPlanned = std::max(mostPlanned, fake.plannedBlocks());
        return polled;
    };

    emit key.pressed();
    for (int t = 0; t < 1000; t += 10)
        QVERIFY(tick());
    // Jogging at its feed, not held back by the pacing.
    QVERIFY2(fake.speed() > 0.95 * 12000, qPrintable(QString::number(fake.speed())));
    if (lateAnswer) {
        // The next increment reaches the board but its answer is late, as on a slow link.
        fake.holdReplies(1, QStringLiteral("^\\$J="));
        for (int t = 0; t < 1000 && !fake.isHolding(); t += 10)
            QVERIFY(tick());
        QVERIFY(fake.isHolding());
    }
    const double atRelease = fake.position().at(0);
    QVERIFY(atRelease > 100.0);

    if (release == QLatin1String("key")) {
        emit key.released();
    } else if (release == QLatin1String("focus")) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        window.hide();
    }
    QVERIFY(jog->linearVector()->isAtRest());

    // At most 5 s of the board's time until everything has settled.
    bool answered = !lateAnswer;
    for (int t = 0; t < 5000; t += 10) {
        if (!answered && fake.state() == QLatin1String("Idle")) {
            fake.release();
            answered = true;
        }
        QVERIFY(tick());
        if (answered && fake.state() == QLatin1String("Idle") && rig.status()->isIdle() && !jog->isJogging())
            break;
    }
    QCOMPARE(fake.state(), QStringLiteral("Idle"));
    QVERIFY(!jog->isJogging());

    const QStringList lines = rig.writtenJogLines();
    const double increment = longestIncrement(lines);
    const double overrun = fake.position().at(0) - atRelease;
    QVERIFY2(overrun <= increment + 0.001,
             qPrintable(QStringLiteral("%1 mm past the release; increments of up to %2 mm; %3 jog lines")
                            .arg(overrun)
                            .arg(increment)
                            .arg(lines.size())));
    QVERIFY2(!lineWaited, "a jog line waited on the board for planner room");
    QVERIFY2(mostPlanned <= 2, qPrintable(QStringLiteral("%1 blocks planned at once").arg(mostPlanned)));
    QVERIFY2(!fake.overflowed(), qPrintable(fake.overflowDetail()));
}

// A press while the board still brakes after a release is sent only once
// the board has stopped: a line that reached it earlier would be planned
// and then thrown away with the rest, or run after the cancel.
void TestJogAgainstBoard::pressWhileBrakingWaitsForTheStop()
{
    JogRig rig;
    testsupport::FakeController &fake = rig.board.fake;
    fake.setPlannerModel(true);
    fake.setManualClock(true);
    fake.setSetting(110, QStringLiteral("12000.000"));
    fake.setSetting(120, QStringLiteral("1000.000"));
    QVERIFY(rig.open());
    JogController *jog = rig.jogController.get();
    jog->setFeeds(Vector6D(12000, 12000, 2000, 360, 360, 360));
    jog->linearVector()->setClock([&fake]() { return fake.manualTime(); });
    const auto tick = [&]() {
        fake.advanceClock(10);
        return rig.board.waitPolls(2);
    };

    // The jog lines of the second press, by whether they reached the board
    // before its first stop after the release.
    bool released = false;
    bool stopped = false;
    QStringList early;
    QStringList later;
    connect(&fake, &testsupport::FakeFirmware::motionStopped, this, [&]() { stopped = stopped || released; });
    connect(&fake, &testsupport::FakeFirmware::commandReceived, this, [&](const QString &command) {
        if (released && command.startsWith(QLatin1String("$J=")))
            (stopped ? later : early) << command;
    });

    jog->pressDirection(true, Vector3D(1, 0, 0));
    for (int t = 0; t < 500; t += 10)
        QVERIFY(tick());
    QVERIFY(fake.speed() > 0.95 * 12000);
    jog->releaseDirection(true, Vector3D(1, 0, 0));
    released = true;
    jog->pressDirection(true, Vector3D(-1, 0, 0));
    // From 200 mm/s at 1000 mm/s² the board brakes for 0.2 s.
    int braking = 0;
    while (!stopped && braking < 100) {
        QVERIFY(tick());
        ++braking;
    }
    QVERIFY2(early.isEmpty(), qPrintable(QStringLiteral("reached the braking board: ") + early.join(' ')));
    QVERIFY2(braking >= 10, qPrintable(QString::number(braking)));
    const double stoppedAt = fake.position().at(0);
    for (int t = 0; t < 300; t += 10)
        QVERIFY(tick());
    QVERIFY(!later.isEmpty());
    // The second press runs, the other way.
    QVERIFY(fake.position().at(0) < stoppedAt - 10.0);
    jog->releaseDirection(true, Vector3D(-1, 0, 0));
    QVERIFY(rig.waitFor([&]() { return rig.realTimeBytes().count(char(0x85)) >= 2; }));
}

QCNC_TEST(TestJogAgainstBoard)
#include "TestJogAgainstBoard.moc"
