#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "execution/ScriptVars.h"
#include "tasks/ParserStateFollower.h"
#include "tasks/ProbeAnswerFollower.h"
#include "tasks/ProgramEndFollower.h"
#include "tasks/SpindleToolFollower.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using controller::command::TCommand;
using testsupport::ControllerBoard;
using testsupport::TaskRig;

// What the program makes of the commands it sends, with no window, each
// follower on its own: the tool in the spindle, a program end, a probe
// answer, the parser state.
class TestCommandFollowers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void toolWordsAndChanges_data();
    void toolWordsAndChanges();
    void programEndEmptiesTheQueue_data();
    void programEndEmptiesTheQueue();
    void probeAnswerGoesToTheScripts_data();
    void probeAnswerGoesToTheScripts();
    void parserStateIsAskedWhenDirty();

private:
    // Sends the line and waits for its answer; the answer's command.
    TCommand sendAnswered(const QString &line)
    {
        const TCommand command = m_rig->board.controller->send(line);
        if (!command || !ControllerBoard::waitFor([&]() { return command->isOk() || command->isError(); }))
            return TCommand();
        testsupport::drainPostedEvents();
        return command;
    }

    std::unique_ptr<TaskRig> m_rig;
};

void TestCommandFollowers::init()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    m_rig->vars.setToolState(1, true);
}

void TestCommandFollowers::cleanup()
{
    m_rig.reset();
}

void TestCommandFollowers::toolWordsAndChanges_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("failCode");
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("requested");
    QTest::newRow("a T word selects") << QStringList{"T3"} << 0 << 1 << 3;
    QTest::newRow("M6 with its T changes") << QStringList{"M6 T2"} << 0 << 2 << 0;
    QTest::newRow("T, then M6") << QStringList{"T4", "M6"} << 0 << 4 << 0;
    QTest::newRow("in a comment nothing") << QStringList{"G0 X1 (T5 M6)"} << 0 << 1 << 0;
    QTest::newRow("a tool table line names an entry") << QStringList{"G10 L1 P1 Z1 T7"} << 0 << 1 << 0;
    QTest::newRow("a refused change changes nothing") << QStringList{"M6 T6"} << 20 << 1 << 0;
    // A line without a T or an M is passed over before its comments are
    // taken out: the words that count are the same either way.
    QTest::newRow("a line without either keeps the request") << QStringList{"T4", "G1 X1 F100"} << 0 << 1 << 4;
    QTest::newRow("a T in a comment, a T word after it") << QStringList{"(T5) T3"} << 0 << 1 << 3;
    QTest::newRow("M6 in a semicolon comment") << QStringList{"T4", "G0 X1 ; M6"} << 0 << 1 << 4;
    QTest::newRow("M06 changes") << QStringList{"T4", "M06"} << 0 << 4 << 0;
    QTest::newRow("M60 is no change") << QStringList{"T4", "M60"} << 0 << 1 << 4;
    // The command's text is upper case, whatever was typed.
    QTest::newRow("lower case words") << QStringList{"t3", "m6"} << 0 << 3 << 0;
    QTest::newRow("a parameter is no tool number") << QStringList{"T#5"} << 0 << 1 << 0;
}

void TestCommandFollowers::toolWordsAndChanges()
{
    QFETCH(QStringList, lines);
    QFETCH(int, failCode);
    QFETCH(int, tool);
    QFETCH(int, requested);
    SpindleToolFollower follower(m_rig->board.controller.get(), &m_rig->vars);
    if (failCode)
        m_rig->board.fake.failCommands(failCode, 1, QStringLiteral("M6"));
    for (const QString &line : lines)
        QVERIFY(sendAnswered(line));
    QCOMPARE(m_rig->vars.currentTool(), tool);
    QCOMPARE(m_rig->vars.isToolRequested() ? m_rig->vars.newTool() : 0, requested);
}

void TestCommandFollowers::programEndEmptiesTheQueue_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("the board drops what follows") << "M30" << QStringList{"ok"} << true;
    QTest::newRow("the board says it ended the program") << "M30" << QStringList{"[Pgm End]", "ok"} << false;
    QTest::newRow("an end in a comment is none") << "G4P0 (M30)" << QStringList{"ok"} << false;
    // A line without an M is passed over before its comments are taken out.
    QTest::newRow("M2 ends") << "M2" << QStringList{"ok"} << true;
    QTest::newRow("M02 ends") << "M02" << QStringList{"ok"} << true;
    QTest::newRow("M20 is none") << "M20" << QStringList{"ok"} << false;
    QTest::newRow("M300 is none") << "M300" << QStringList{"ok"} << false;
    QTest::newRow("an end after a motion") << "G1 X1 F100 M30" << QStringList{"ok"} << true;
    QTest::newRow("an end after a comment") << "(end) M30" << QStringList{"ok"} << true;
    QTest::newRow("an end in a semicolon comment is none") << "G4P0 ; M30" << QStringList{"ok"} << false;
    QTest::newRow("lower case ends") << "m30" << QStringList{"ok"} << true;
    QTest::newRow("a line without an M") << "G4P0" << QStringList{"ok"} << false;
}

void TestCommandFollowers::programEndEmptiesTheQueue()
{
    QFETCH(QString, line);
    QFETCH(QStringList, reply);
    QFETCH(bool, emptied);
    controller::Controller *c = m_rig->board.controller.get();
    ProgramEndFollower ends(c);
    ParserStateFollower parserState(c, &m_rig->executor, nullptr, &ends);
    QSignalSpy emptiedSpy(&ends, &ProgramEndFollower::queueEmptied);
    m_rig->board.fake.setReply(QStringLiteral("(?i)^") + QRegularExpression::escape(line) + QStringLiteral("$"), reply);
    m_rig->board.fake.holdReplies(1, QStringLiteral("^G4P1$"));
    parserState.setDirty(false);
    const TCommand end = c->send(line);
    const TCommand behind = c->send(QStringLiteral("G4P1"));
    QVERIFY(ControllerBoard::waitFor([&]() { return end->isOk(); }));
    testsupport::drainPostedEvents();
    QCOMPARE(emptiedSpy.count(), emptied ? 1 : 0);
    // The board's modes went back to its defaults with the end.
    QCOMPARE(parserState.isDirty(), emptied);
    QCOMPARE(c->queue()->sentCount(), emptied ? 0 : 1);
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->board.fake.isHolding(); }));
    m_rig->board.fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return c->queue()->sentCount() == 0; }));
}

void TestCommandFollowers::probeAnswerGoesToTheScripts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("read");
    QTest::newRow("a probing line") << "G38.2 Z-10 F100" << true;
    QTest::newRow("after a comment") << "(probe) G38.2 Z-10 F100" << true;
    // The board's answer carries the report all the same: the line decides.
    QTest::newRow("in a comment none") << "G0 Z1 (G38.2)" << false;
    QTest::newRow("in a semicolon comment none") << "G0 Z1 ; G38.2" << false;
    QTest::newRow("another probing none") << "G38.3 Z-10 F100" << false;
    QTest::newRow("lower case") << "g38.2 z-10 f100" << true;
}

void TestCommandFollowers::probeAnswerGoesToTheScripts()
{
    QFETCH(QString, line);
    QFETCH(bool, read);
    ProbeAnswerFollower follower(m_rig->board.controller.get(), &m_rig->vars);
    m_rig->board.fake.setReply(QStringLiteral("(?i)^") + QRegularExpression::escape(line) + QStringLiteral("$"),
                               {"[PRB:1.000,2.000,-3.500:1]", "ok"});
    QVERIFY(sendAnswered(line));
    QCOMPARE(m_rig->vars.probeCoordinates()->x(), read ? 1.0 : 0.0);
    QCOMPARE(m_rig->vars.probeCoordinates()->z(), read ? -3.5 : 0.0);
}

void TestCommandFollowers::parserStateIsAskedWhenDirty()
{
    ParserStateFollower follower(m_rig->board.controller.get(), &m_rig->executor, nullptr, nullptr);
    QSignalSpy answered(&follower, &ParserStateFollower::answered);
    follower.setDirty(false);
    follower.refresh();
    m_rig->board.waitPolls();
    QVERIFY(!m_rig->board.fake.receivedCommands().contains(QStringLiteral("$G")));
    follower.setDirty(true);
    follower.refresh();
    QVERIFY(answered.wait(testsupport::eventWaitLimitMs));
    QVERIFY(answered.at(0).at(0).toString().startsWith(QLatin1String("[GC:")));
    QVERIFY(m_rig->board.fake.receivedCommands().contains(QStringLiteral("$G")));
    // Once the query is over, the state is dirty again for the next refresh.
    testsupport::drainPostedEvents();
    QVERIFY(ControllerBoard::waitFor([&]() { return follower.isDirty(); }));

    // A run changes the modes as it goes: its start makes the answer stale,
    // and says so, so that what "$G" answered before is not shown as the
    // board's state while the run's own modes are in force.
    QSignalSpy stale(&follower, &ParserStateFollower::stale);
    follower.setDirty(false);
    QVERIFY(m_rig->loadMain(QStringLiteral("M3 S10000\nG1 X1 F100\nM30\n")));
    m_rig->forgetRuns();
    m_rig->executor.start();
    QVERIFY(m_rig->waitDone());
    QVERIFY(!stale.isEmpty());
    QVERIFY(follower.isDirty());
}

QCNC_TEST(TestCommandFollowers)
#include "TestCommandFollowers.moc"
