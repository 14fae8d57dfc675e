#include "tests/support/BoardFree.h"
#include "controller/config/Config.h"
#include "core/CompositeExecutable.h"
#include "core/Format.h"
#include "execution/ModalFrame.h"
#include "settings/MainSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;

namespace {

const QString millimetres = QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");

} // namespace

// The program's own lines between the board's "$G" answer, "G21" and the
// board's units and modes given back, sent outside a run and as a step of
// one, against the fake board.
class TestModalFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void parse_data();
    void parse();
    void stepFramesTheLines_data();
    void stepFramesTheLines();
    void refusedLineStillGivesTheStateBack_data();
    void refusedLineStillGivesTheStateBack();
    void unreadStateSendsNothing_data();
    void unreadStateSendsNothing();
    void unwritableNumberSendsNothing();
    void sendOutsideARun_data();
    void sendOutsideARun();
    void sendWaitsForEachAnswer_data();
    void sendWaitsForEachAnswer();
    void sendHoldsOffOtherStarts();
    void unknownReportUnitsAreReadFirst_data();
    void unknownReportUnitsAreReadFirst();
    void everyEndTellsTheCallerOnce_data();
    void everyEndTellsTheCallerOnce();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestModalFrame::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestModalFrame::init()
{
    m_rig->fake.setSetting(13, QStringLiteral("0"));
    m_rig->fake.setParserState(millimetres);
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

void TestModalFrame::parse_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("system");
    QTest::newRow("G54 in mm") << millimetres << true << "G21" << 1;
    QTest::newRow("G55 in inches") << "[GC:G1 G55 G17 G20 G91 G94 M3 M9 T2 F100 S100]; ok" << true << "G20" << 2;
    QTest::newRow("G59") << "[GC:G0 G59 G17 G21 G90 G94 M5 M9 T0 F0 S0]" << true << "G21" << 6;
    // G59.1 and beyond have no P word on the board: no system.
    QTest::newRow("G59.1") << "[GC:G0 G59.1 G17 G21 G90 G94 M5 M9 T0 F0 S0]" << true << "G21" << 0;
    QTest::newRow("no system word") << "[GC:G0 G17 G21 G90 G94 M5 M9 T0 F0 S0]" << true << "G21" << 0;
    QTest::newRow("no units") << "[GC:G0 G54 G17 G90 G94 M5 M9 T0 F0 S0]" << false << "" << 0;
    QTest::newRow("an error") << "error:3" << false << "" << 0;
}

void TestModalFrame::parse()
{
    QFETCH(QString, answer);
    QFETCH(bool, known);
    QFETCH(QString, units);
    QFETCH(int, system);
    const std::optional<modal_frame::BoardState> state = modal_frame::parse(answer);
    QCOMPARE(state.has_value(), known);
    if (!state)
        return;
    QCOMPARE(state->modes.units, units);
    QCOMPARE(state->system, system);
    QString refusal;
    const QString p = modal_frame::systemWord(*state, &refusal);
    QCOMPARE(p, system ? QStringLiteral("P%1").arg(system) : QString());
    QCOMPARE(refusal.isEmpty(), system != 0);
}

void TestModalFrame::stepFramesTheLines_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("after"); // the board's modal words afterwards
    const QStringList move{"G90", "G53G0Z0"};
    QTest::newRow("millimetres") << millimetres << QStringList{"$G", "G21", "G90", "G53G0Z0", "G21G90G0"}
                                 << "G0 G54 G17 G21 G90 G94";
    // A stock board keeps G20 after an inch program: the move goes in mm
    // and the inches, incremental mode and feed come back after it.
    QTest::newRow("inches, incremental, a feed")
        << "[GC:G1 G54 G17 G20 G91 G94 M5 M9 T0 F254 S0]"
        << QStringList{"$G", "G21", "G90", "G53G0Z0", "G21G1F254", "G20G91"} << "G1 G54 G17 G20 G91 G94";
    QTest::newRow("inverse time") << "[GC:G1 G54 G17 G20 G90 G93 M5 M9 T0 F0 S0]"
                                  << QStringList{"$G", "G21G94", "G90", "G53G0Z0", "G1", "G20G90G93"}
                                  << "G1 G54 G17 G20 G90 G93";
}

void TestModalFrame::stepFramesTheLines()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, sent);
    QFETCH(QString, after);
    m_rig->fake.setParserState(answer);
    MainSettings settings;
    std::unique_ptr<CompositeExecutable> step(modal_frame::step(QStringList{"G90", "G53G0Z0"}, &settings));
    QSignalSpy succeeded(step->executableSignals(), &ExecutableSignals::doneSuccessfully);
    QVERIFY(m_rig->runToEnd(*step));
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
    QVERIFY2(m_rig->fake.parserState().startsWith(QStringLiteral("[GC:") + after), qPrintable(m_rig->fake.parserState()));
}

// The board refuses a line of the frame: the run fails there, nothing after
// it goes, and the board's inches come back all the same.
void TestModalFrame::refusedLineStillGivesTheStateBack_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("the units") << "^G21$" << QStringList{"$G", "G21", "G20G90G0"};
    QTest::newRow("the offset") << "^G10" << QStringList{"$G", "G21", "G10 L2 P1 X1", "G20G90G0"};
}

void TestModalFrame::refusedLineStillGivesTheStateBack()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, sent);
    m_rig->fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    m_rig->fake.failCommands(20, 1, refused);
    MainSettings settings;
    std::unique_ptr<CompositeExecutable> step(
        modal_frame::step(QStringList{"G10 L2 P1 X1", "G0 X5"}, &settings));
    QVERIFY(m_rig->runToEnd(*step));
    QVERIFY(!step->isCompleted());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.receivedCommands().contains("G20G90G0"); }));
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
    QVERIFY(m_rig->fake.parserState().contains(QLatin1String(" G20 ")));
}

void TestModalFrame::unreadStateSendsNothing_data()
{
    QTest::addColumn<QString>("answer"); // empty: "$G" refused
    QTest::newRow("no units in the answer") << "[GC:G0 G54 G17 G90 G94 M5 M9 T0 F0 S0]";
    QTest::newRow("$G refused") << "";
}

void TestModalFrame::unreadStateSendsNothing()
{
    QFETCH(QString, answer);
    if (answer.isEmpty())
        m_rig->fake.failCommands(3, 1, QStringLiteral("^\\$G$"));
    else
        m_rig->fake.setParserState(answer);
    MainSettings settings;
    std::unique_ptr<CompositeExecutable> step(modal_frame::step(QStringList{"G0 X5"}, &settings));
    QVERIFY(m_rig->runToEnd(*step));
    QVERIFY(!step->isCompleted());
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList{"$G"});
}

// A number the formatter could not write (an offset of 1e39, a NaN): not
// one line of the frame goes, not even those before it, and the reason is
// the frame's refusal.
void TestModalFrame::unwritableNumberSendsNothing()
{
    QObject guard;
    std::optional<bool> result;
    QString reason;
    QVERIFY(modal_frame::send(
        m_rig->controller.get(), &guard,
        [](const modal_frame::BoardState &) {
            modal_frame::Lines made;
            made.lines << QStringLiteral("G0 Z5") << QStringLiteral("G10 L2 P1 X") + formatGcodeNumber(1e39);
            return made;
        },
        [&result, &reason](bool answered, const QString &why) {
            result = answered;
            reason = why;
        }));
    QVERIFY(ControllerBoard::waitFor([&result]() { return result.has_value(); }));
    QVERIFY(!*result);
    QVERIFY2(reason.contains(QLatin1String("is not sent: a number of it is not finite")), qPrintable(reason));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList{"$G"});

    // As a step of a run too.
    m_rig->fake.clearRecord();
    MainSettings settings;
    std::unique_ptr<CompositeExecutable> step(
        modal_frame::step(QStringList{"G0 Z5", QStringLiteral("G1 X") + formatGcodeNumber(qQNaN())}, &settings));
    QVERIFY(m_rig->runToEnd(*step));
    QVERIFY(!step->isCompleted());
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList{"$G"});
}

void TestModalFrame::sendOutsideARun_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("millimetres");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("ok");
    QTest::newRow("a work zero in G56, as it is")
        << "[GC:G0 G56 G17 G20 G90 G94 M5 M9 T0 F0 S0]" << false << QStringList{"$G", "G10 L20 P3 X0"} << true;
    QTest::newRow("an offset in G55 from a board in G20")
        << "[GC:G0 G55 G17 G20 G90 G94 M5 M9 T0 F0 S0]" << true
        << QStringList{"$G", "G21", "G10 L20 P2 X0", "G20G90G0"} << true;
    // P0 would write whatever system the board has active.
    QTest::newRow("no system: refused") << "[GC:G0 G59.1 G17 G21 G90 G94 M5 M9 T0 F0 S0]" << true
                                        << QStringList{"$G"} << false;
}

void TestModalFrame::sendOutsideARun()
{
    QFETCH(QString, answer);
    QFETCH(bool, millimetres);
    QFETCH(QStringList, sent);
    QFETCH(bool, ok);
    m_rig->fake.setParserState(answer);
    QObject guard;
    std::optional<bool> result;
    QVERIFY(modal_frame::send(
        m_rig->controller.get(), &guard,
        [millimetres](const modal_frame::BoardState &state) {
            modal_frame::Lines made;
            if (!millimetres)
                made.units.reset();
            const QString p = modal_frame::systemWord(state, &made.refusal);
            if (!p.isEmpty())
                made.lines << QStringLiteral("G10 L20 %1 X0").arg(p);
            return made;
        },
        [&result](bool answered, const QString &) { result = answered; }));
    QVERIFY(ControllerBoard::waitFor([&result]() { return result.has_value(); }));
    QCOMPARE(*result, ok);
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
}

// Outside a run the lines go one after the answer to the other: a line the
// board refuses ends them (nothing that leans on it follows), and the
// board's units and modes are given back.
void TestModalFrame::sendWaitsForEachAnswer_data()
{
    QTest::addColumn<QString>("refused"); // empty: none
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("ok");
    const QStringList probe{"G91", "G21G17", "G38.2Z-50F150", "G0Z1"};
    QTest::newRow("all taken") << QString() << QStringList{"$G", "G21"} + probe + QStringList{"G20G90G0"} << true;
    // A refused "G21" would leave the probe in inches.
    QTest::newRow("the units refused") << "^G21$" << QStringList{"$G", "G21", "G20G90G0"} << false;
    // A refused "G91" would turn the probe into an absolute move.
    QTest::newRow("the distance mode refused") << "^G91$" << QStringList{"$G", "G21", "G91", "G20G90G0"} << false;
    QTest::newRow("the probe refused")
        << "^G38" << QStringList{"$G", "G21", "G91", "G21G17", "G38.2Z-50F150", "G20G90G0"} << false;
}

void TestModalFrame::sendWaitsForEachAnswer()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, sent);
    QFETCH(bool, ok);
    m_rig->fake.setParserState(QStringLiteral("[GC:G0 G55 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    if (!refused.isEmpty())
        m_rig->fake.failCommands(20, 1, refused);
    // Each line is held until the test lets it go: the next one waits.
    m_rig->fake.holdReplies(1, QStringLiteral("^G21$"));
    QObject guard;
    std::optional<bool> result;
    QString reason;
    QVERIFY(modal_frame::send(
        m_rig->controller.get(), &guard,
        [](const modal_frame::BoardState &) {
            modal_frame::Lines made;
            made.lines = QStringList{"G91", "G21G17", "G38.2Z-50F150", "G0Z1"};
            return made;
        },
        [&](bool answered, const QString &why) {
            result = answered;
            reason = why;
        }));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.isHolding(); }));
    QVERIFY(!testsupport::boardIsFree(m_rig->controller.get()));
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), (QStringList{"$G", "G21"}));
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&result]() { return result.has_value(); }));
    QCOMPARE(*result, ok);
    QCOMPARE(reason.isEmpty(), ok);
    QVERIFY(testsupport::boardIsFree(m_rig->controller.get()));
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
    // Whatever went, the board is in its own units and distance mode again.
    QVERIFY(m_rig->fake.parserState().contains(QLatin1String(" G20 G90 ")));
}

// Lines the frame has made reach the board even when the one that asked for
// them is gone, and while they go the frame says so.
void TestModalFrame::sendHoldsOffOtherStarts()
{
    m_rig->fake.holdReplies(1, QStringLiteral("^G0X5$"));
    auto guard = std::make_unique<QObject>();
    QVERIFY(testsupport::boardIsFree(m_rig->controller.get()));
    QVERIFY(modal_frame::send(m_rig->controller.get(), guard.get(), [](const modal_frame::BoardState &) {
        modal_frame::Lines made;
        made.lines = QStringList{"G90", "G0X5"};
        return made;
    }));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.isHolding(); }));
    QVERIFY(!testsupport::boardIsFree(m_rig->controller.get()));
    guard.reset();
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(m_rig->controller.get()); }));
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), (QStringList{"$G", "G21", "G90", "G0X5", "G21G90G0"}));
}

// While the configuration does not know the report units ($13: after a
// reset, a lost link or a failed read) the frame reads the board's settings
// first: a position typed in inches goes in inches, the feed comes back in
// the units the board reports it in. A read that fails sends nothing.
void TestModalFrame::unknownReportUnitsAreReadFirst_data()
{
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("ok");
    QTest::newRow("read, then sent") << false
                                     << QStringList{"$$", "$G", "G20", "G10 L20 P1 X1", "G20G90G1F0.5"} << true;
    QTest::newRow("the read fails") << true << QStringList{"$$"} << false;
}

void TestModalFrame::unknownReportUnitsAreReadFirst()
{
    QFETCH(bool, readFails);
    QFETCH(QStringList, sent);
    QFETCH(bool, ok);
    // The board reports in inches now; the configuration still holds "0".
    m_rig->fake.setSetting(13, QStringLiteral("1"));
    m_rig->fake.setParserState(QStringLiteral("[GC:G1 G54 G17 G20 G90 G94 M5 M9 T0 F0.5 S0]"));
    controller::config::Config *config = m_rig->controller->config();
    config->markUnknown({13});
    QVERIFY(!modal_frame::reportsInches(m_rig->controller.get()));
    if (readFails)
        m_rig->fake.failCommands(3, 1, QStringLiteral("^\\$\\$$"));
    QObject guard;
    std::optional<bool> result;
    QVERIFY(modal_frame::send(
        m_rig->controller.get(), &guard,
        [](const modal_frame::BoardState &state) {
            modal_frame::Lines made;
            made.units = modal_frame::Units::Reported;
            made.lines << QStringLiteral("G10 L20 P1 X%1").arg(state.reportInches ? "1" : "25.4");
            return made;
        },
        [&result](bool answered, const QString &) { result = answered; }));
    QVERIFY(ControllerBoard::waitFor([&result]() { return result.has_value(); }));
    QCOMPARE(*result, ok);
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
    QCOMPARE(modal_frame::reportsInches(m_rig->controller.get()), readFails ? std::optional<bool>() : std::optional<bool>(true));
    m_rig->fake.setSetting(13, QStringLiteral("0"));
    bool read = false;
    m_rig->controller->readConfig([&read](controller::config::Config *) { read = true; }, &guard);
    QVERIFY(ControllerBoard::waitFor([&read]() { return read; }));
    QVERIFY(config->isKnown(13));
}

void TestModalFrame::everyEndTellsTheCallerOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("sent");
    const QStringList frame{"$G", "G21", "G21G90", "G53G0Z0"};
    // The answer to the move is lost on its way: the frame gives it up
    // and ends as a refused one, the operator's modes given back.
    QTest::newRow("the move's answer lost")
        << "lost" << "did not answer \"G53G0Z0\"" << frame + QStringList{"G20G91G0"};
    QTest::newRow("the move refused") << "refused" << "G53G0Z0: error:20" << frame + QStringList{"G20G91G0"};
    QTest::newRow("the board resets while \"$G\" waits")
        << "reset" << "the controller reset itself" << QStringList{"$G"};
    QTest::newRow("the link lost while \"$G\" waits")
        << "link" << "the controller was reset or the connection lost" << QStringList{"$G"};
}

// However a frame ends, its caller is told once, with the reason it ended
// for; a frame cut short gives the board its modes back while the board
// takes lines, and the link holds nothing of it afterwards.
void TestModalFrame::everyEndTellsTheCallerOnce()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(QStringList, sent);
    ControllerBoard rig;
    QVERIFY(rig.openReady());
    rig.controller->boardOwner()->setIdleAnswerTimeout(50);
    // The operator works in relative inches.
    rig.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G91 G94 M5 M9 T0 F0 S0]"));
    if (fault == QLatin1String("lost")) {
        rig.fake.dropReplies(1, QStringLiteral("^G53G0Z0$"));
    } else if (fault == QLatin1String("refused")) {
        rig.fake.failCommands(20, 1, QStringLiteral("^G53G0Z0$"));
    } else {
        rig.fake.holdReplies(1, QStringLiteral("^\\$G$"));
    }
    QObject guard;
    int calls = 0;
    bool ok = true;
    QString why;
    QVERIFY(modal_frame::send(
        rig.controller.get(), &guard,
        [](const modal_frame::BoardState &) {
            modal_frame::Lines made;
            made.lines = QStringList{"G21G90", "G53G0Z0"};
            return made;
        },
        [&](bool answered, const QString &text) {
            ++calls;
            ok = answered;
            why = text;
        },
        QStringLiteral("the move to the safe position")));
    if (fault == QLatin1String("reset") || fault == QLatin1String("link")) {
        QVERIFY(ControllerBoard::waitFor([&rig]() { return rig.fake.isHolding(); }));
        if (fault == QLatin1String("reset"))
            rig.fake.resetItself();
        else
            rig.fake.closeLink();
    }
    QVERIFY(ControllerBoard::waitFor([&calls]() { return calls > 0; }));
    testsupport::drainPostedEvents();
    QCOMPARE(calls, 1);
    QVERIFY(!ok);
    QVERIFY2(why.contains(reason), qPrintable(why));
    if (fault == QLatin1String("link"))
        return;
    if (fault == QLatin1String("reset"))
        QVERIFY(ControllerBoard::waitFor([&rig]() { return rig.controller->hasBoardConfig() && !rig.controller->isReadingConfig(); }));
    QVERIFY(testsupport::boardIsFree(rig.controller.get()));
    QVERIFY(rig.waitPolls());
    if (fault != QLatin1String("reset")) {
        QCOMPARE(rig.fake.receivedCommands(), sent);
        QVERIFY2(rig.fake.parserState().contains(QLatin1String(" G20 G91 ")), qPrintable(rig.fake.parserState()));
    } else {
        QCOMPARE(rig.fake.receivedCommands().mid(0, 1), sent);
        QVERIFY(!rig.fake.receivedCommands().contains(QStringLiteral("G21")));
    }
    // Nothing of the frame holds the link: the next line goes and is answered.
    rig.fake.clearRecord();
    const controller::command::TCommand next = rig.controller->send(QStringLiteral("G4P0"));
    QVERIFY(ControllerBoard::waitFor([&next]() { return next->isOk(); }));
    QCOMPARE(rig.fake.receivedCommands(), QStringList{"G4P0"});
    QCOMPARE(calls, 1);
}

QCNC_TEST(TestModalFrame)
#include "TestModalFrame.moc"
