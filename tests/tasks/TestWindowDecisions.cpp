/*
 * Checks three decisions by calling them directly: MainWindowCommands::decide on a made-up state,
 * StartFromLine on a real executor, and WindowClose::close with callbacks that answer its
 * questions. One TaskRig is shared, with the program prepared in it before each test and the rig
 * settled afterwards. Tables write states and results as words, which stateOf and enabled
 * translate. A close that goes through disconnects the board, so closeAsksInItsOrder then puts a
 * new rig in place for whatever follows.
 */
#include "execution/GCodeProgram.h"
#include "tasks/MainWindowCommands.h"
#include "tasks/StartFromLine.h"
#include "tasks/WindowClose.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QTest>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

namespace {

// Its five lines have the indexes 0 to 4, and the tables for a start from a line count on that.
// The G4 is the line whose reply is held to keep a run going. Several tests have a local variable
// of the same name that hides this one.
const QString program = QStringLiteral("G0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n");

// A state by its words: "running", "program", "connected", "valid", "idle",
// "run", "extension", "send", "unfinished".
MainWindowCommands::State stateOf(const QString &words)
{
    // The text is split so that whole words are compared: "running" does not also set run. A word
    // that is not known here is passed over silently and leaves its flag false.
    const QStringList w = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    MainWindowCommands::State s;
    // A running program counts as running too. "running" alone stands for a run that is not a
    // program, such as a macro.
    s.running = w.contains(QLatin1String("running")) || w.contains(QLatin1String("program"));
    s.programRunning = w.contains(QLatin1String("program"));
    s.connected = w.contains(QLatin1String("connected"));
    s.statusValid = w.contains(QLatin1String("valid"));
    s.idle = w.contains(QLatin1String("idle"));
    s.run = w.contains(QLatin1String("run"));
    s.extensionBoard = w.contains(QLatin1String("extension"));
    s.canSendCommands = w.contains(QLatin1String("send"));
    s.unfinishedRun = w.contains(QLatin1String("unfinished"));
    return s;
}

// The commands a decision enables, by their words.
QString enabled(const MainWindowCommands &c)
{
    QStringList w;
    // The order of this table is the order of the words in the result, so the expected strings
    // have to keep it: "properties" before "status", and "new" last.
    const std::pair<bool, const char *> all[] = {
        {c.properties, "properties"},      {c.status, "status"},         {c.toolChange, "toolChange"},
        {c.axisCalibration, "calibration"}, {c.moveTo, "moveTo"},         {c.moveAround, "moveAround"},
        {c.restore, "restore"},            {c.newFile, "new"}};
    for (const auto &[on, name] : all) {
        if (on)
            w << QLatin1String(name);
    }
    return w.join(QLatin1Char(' '));
}

} // namespace

// The main window's decisions, made without the window: which commands it
// enables, a start from a line of the program table, and what its close
// asks and does.
class TestWindowDecisions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsFollowTheRunAndTheBoard_data();
    void commandsFollowTheRunAndTheBoard();
    void extensionBoardHasNoToolChangeNorCalibration();
    void startFromLineOnlyOfALoadedProgramsLine_data();
    void startFromLineOnlyOfALoadedProgramsLine();
    void startFromLineRunsFromThatLine();
    void closeAsksInItsOrder_data();
    void closeAsksInItsOrder();

private:
    // Lives across the tests, except that a close that goes through replaces it.
    std::unique_ptr<TaskRig> m_rig;
};

void TestWindowDecisions::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
}

void TestWindowDecisions::init()
{
    QVERIFY(m_rig->prepare(program));
}

void TestWindowDecisions::cleanup()
{
    QVERIFY(m_rig->settleAfter());
}

// Each row pairs words for stateOf with the exact text that enabled must return. The empty text
// means that no command in its table is on, not even a new file.
void TestWindowDecisions::commandsFollowTheRunAndTheBoard_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no link") << "valid idle unfinished" << "new";
    QTest::newRow("connected and idle")
        << "connected valid idle send unfinished" << "properties status toolChange calibration moveTo moveAround restore new";
    QTest::newRow("no interrupted run") << "connected valid idle send" << "properties status toolChange calibration moveTo moveAround new";
    // The board's state not known yet: nothing reads or writes its configuration.
    QTest::newRow("state unknown") << "connected" << "moveAround new";
    // Compared with the idle row, the missing "idle" takes away the configuration commands, and
    // the missing "send" takes away moveTo.
    QTest::newRow("the board runs") << "connected valid run" << "moveAround new";
    QTest::newRow("a program runs") << "program connected valid run" << "";
    // A macro or a restore: the configuration may be read, nothing else moves.
    QTest::newRow("something else runs") << "running connected valid idle" << "properties status toolChange calibration";
    // moveTo and moveAround hang on different flags. Here "send" without "connected" gives only
    // moveTo, while in the row of the unknown state "connected" without "send" gives only
    // moveAround.
    QTest::newRow("the machine may be sent commands") << "send" << "moveTo new";
}

void TestWindowDecisions::commandsFollowTheRunAndTheBoard()
{
    QFETCH(QString, state);
    QFETCH(QString, enabled);
    // The :: is needed because the fetched variable enabled hides the function of that name.
    QCOMPARE(::enabled(MainWindowCommands::decide(stateOf(state))), enabled);
}

void TestWindowDecisions::extensionBoardHasNoToolChangeNorCalibration()
{
    // The Shown flags are separate from toolChange and axisCalibration, which say whether a
    // command is enabled and are covered by the table above.
    const MainWindowCommands plain = MainWindowCommands::decide(stateOf("connected valid idle"));
    QVERIFY(plain.toolChangeShown && plain.axisCalibrationShown);
    const MainWindowCommands extension = MainWindowCommands::decide(stateOf("connected valid idle extension"));
    QVERIFY(!extension.toolChangeShown && !extension.axisCalibrationShown);
    QVERIFY(extension.properties);
    // Starts with every flag off. identified has no word in stateOf and is set by hand, and it
    // alone turns backup on, even with no connection.
    MainWindowCommands::State state = stateOf("");
    QVERIFY(!MainWindowCommands::decide(state).backup);
    state.identified = true;
    QVERIFY(MainWindowCommands::decide(state).backup);
}

// Lines are counted from 0, so for the five-line program 4 is the last that may start and 5 is the
// first refused. -1 stands for no choice.
void TestWindowDecisions::startFromLineOnlyOfALoadedProgramsLine_data()
{
    QTest::addColumn<bool>("canSend");
    QTest::addColumn<QString>("which"); // "loaded", "unloaded", "none"
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("starts");
    QTest::newRow("a line of the loaded program") << true << "loaded" << 2 << true;
    QTest::newRow("its first line") << true << "loaded" << 0 << true;
    QTest::newRow("its last line") << true << "loaded" << 4 << true;
    QTest::newRow("past its last line") << true << "loaded" << 5 << false;
    QTest::newRow("no line chosen") << true << "loaded" << -1 << false;
    QTest::newRow("commands may not be sent") << false << "loaded" << 2 << false;
    QTest::newRow("a program not loaded") << true << "unloaded" << 0 << false;
    QTest::newRow("no program") << true << "none" << 0 << false;
}

void TestWindowDecisions::startFromLineOnlyOfALoadedProgramsLine()
{
    QFETCH(bool, canSend);
    QFETCH(QString, which);
    QFETCH(int, line);
    QFETCH(bool, starts);
    GCodeProgram unloaded;
    ProgramWithData *program = which == QLatin1String("loaded")     ? m_rig->holder.activeProgram()
                               : which == QLatin1String("unloaded") ? &unloaded
                                                                   : nullptr;
    QCOMPARE(StartFromLine::mayStart(canSend, program, line), starts);
    // Rows that may start end here, since startFromLineRunsFromThatLine does the real start. For
    // the others start has to refuse as well and leave the executor idle.
    if (starts)
        return;
    QVERIFY(!StartFromLine::start(&m_rig->executor, canSend, program, line));
    QVERIFY(!m_rig->executor.isRunning());
}

void TestWindowDecisions::startFromLineRunsFromThatLine()
{
    ProgramWithData *program = m_rig->holder.activeProgram();
    // Index 3 is "G1 Y3", so that line has to reach the board, while "G0 X1" at index 0 must not.
    QVERIFY(StartFromLine::start(&m_rig->executor, true, program, 3));
    QVERIFY(m_rig->waitDone());
    const QStringList received = m_rig->board.fake.receivedCommands();
    QVERIFY2(received.contains(QStringLiteral("G1 Y3")), qPrintable(received.join(" | ")));
    QVERIFY2(!received.contains(QStringLiteral("G0 X1")), qPrintable(received.join(" | ")));
}

// The asked column holds the questions in the order they must come. An answer that keeps the
// window open ends the list, so "taskList" appears only in rows that close.
void TestWindowDecisions::closeAsksInItsOrder_data()
{
    QTest::addColumn<bool>("programRuns");
    QTest::addColumn<bool>("changesGo");   // the unsaved changes' answer
    QTest::addColumn<bool>("terminate");   // the running program's
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing keeps it") << false << true << false << "changes taskList" << true;
    QTest::newRow("the changes kept") << false << false << false << "changes" << false;
    QTest::newRow("a run terminated") << true << true << true << "changes terminate taskList" << true;
    QTest::newRow("a run kept") << true << true << false << "changes terminate" << false;
    QTest::newRow("the changes kept while a run goes") << true << false << true << "changes" << false;
}

void TestWindowDecisions::closeAsksInItsOrder()
{
    QFETCH(bool, programRuns);
    QFETCH(bool, changesGo);
    QFETCH(bool, terminate);
    QFETCH(QString, asked);
    QFETCH(bool, closes);
    if (programRuns) {
        // With the reply to G4 held back the program cannot finish by itself, so it is surely
        // still running when the close is decided.
        m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
        m_rig->executor.start(m_rig->holder.activeProgram());
        QVERIFY(m_rig->waitRunning());
        QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->executor.isProgramRunning(); }));
    }
    QStringList questions;
    // The callbacks capture this function's locals by reference, so they may be called only while
    // it runs. questions is read as soon as close returns, so every question has to be asked
    // within that call.
    WindowClose::Questions ask;
    ask.programChanges = [&](ProgramWithData *program) {
        // Each loaded program is asked about; the first answer that keeps
        // the window open ends the close.
        if (!questions.contains(QLatin1String("changes")))
            questions << QStringLiteral("changes");
        // A null program counts as an answer that keeps the window open, so the rows that expect a
        // close would fail on it.
        return program && changesGo;
    };
    ask.terminateRun = [&]() {
        questions << QStringLiteral("terminate");
        return terminate;
    };
    ask.taskListSave = [&]() { questions << QStringLiteral("taskList"); };
    controller::connection::Connection *link = m_rig->board.link();
    QVERIFY(link->isConnected());
    QCOMPARE(WindowClose::close(&m_rig->holder, &m_rig->executor, link, m_rig->board.queue(), ask), closes);
    QCOMPARE(questions.join(QLatin1Char(' ')), asked);
    if (closes) {
        // The link may take a moment to drop, so its end is waited for. The queue must then be
        // empty, with nothing sent and unanswered and nothing still to send.
        QVERIFY(ControllerBoard::waitFor([link]() { return !link->isConnected(); }));
        QCOMPARE(m_rig->board.queue()->sentCount(), 0);
        QCOMPARE(m_rig->board.queue()->pendingCount(), 0);
        // The next test's board.
        m_rig = std::make_unique<TaskRig>();
        // cleanup settles this rig and the next init prepares the program in it, so it has to be
        // open already. link belonged to the rig just replaced and must not be used after this
        // point.
        QVERIFY(m_rig->open());
    } else {
        QVERIFY(link->isConnected());
        // A refused close must leave everything as it was: the link up, and a held program still
        // running.
        QCOMPARE(m_rig->executor.isProgramRunning(), programRuns);
    }
}

QCNC_TEST(TestWindowDecisions)
#include "TestWindowDecisions.moc"
