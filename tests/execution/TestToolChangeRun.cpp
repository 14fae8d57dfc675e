/*
 * Runs short G-code programs against a fake board and compares the lines the board received, how
 * the program ended and what the script variables say about the tool. The binding classes stand in
 * for tool change macros: for a line with M6 they return an executor holding the change's lines,
 * for other lines an empty pointer. One board serves the whole class, and init() resets its parser
 * state and its record before each row. The functions that only work on text, such as parsing the
 * parser state or finding the words after the change, are called directly without a run.
 */
#include "controller/CoordinateSystem.h"
#include "controller/CncParserState.h"
#include "core/Error.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ICommandBindings.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "execution/ToolChangeRun.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

// The modes a run starts from unless a row gives others. Bringing them back takes the line
// "G21G90G0", with no feed word because F is 0.
const QString defaultParserState = QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");

// Every line with M6 runs a change of two lines.
class TwoLineChange : public ICommandBindings
{
public:
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *) override
    {
        // A plain search in the text, so M60 or M64 would match as well. In the programs below, M6
        // appears only on lines meant as changes.
        if (!line.contains(QLatin1String("M6")))
            return {};
        auto change = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        change->feedFromList({"G53 G0 Z0", "G4 P1"});
        return change;
    }
};

// Every line with M6 runs the given lines as its change.
class ScriptedChange : public ICommandBindings
{
public:
    explicit ScriptedChange(const QStringList &lines) : m_lines(lines) {}
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *) override
    {
        if (!line.contains(QLatin1String("M6")))
            return {};
        // One line at a time, as a macro sends its lines.
        auto change = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        change->feedFromList(m_lines);
        // The rows with a refused line depend on this: when M64P1 is refused, the T0 behind it
        // must not have counted yet, or the guess would be an empty spindle and not tool 1.
        change->setWaitForCompletion(true);
        return change;
    }

private:
    QStringList m_lines;
};

} // namespace

// A program line that changes the tool through bound macros: the change
// runs in millimetres between the program's own modes, and the line's other
// words follow it; the change decides the tool in the spindle, which must
// be known before it starts.
class TestToolChangeRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void restoreLines_data();
    void restoreLines();
    void wordsAfterChange_data();
    void wordsAfterChange();
    void changeIsFramed_data();
    void changeIsFramed();
    void changeSeesTheSystemTheProgramSelected();
    void m6NeedsARequestedTool_data();
    void m6NeedsARequestedTool();
    void changeDecidesTheToolInTheSpindle_data();
    void changeDecidesTheToolInTheSpindle();
    void unknownToolIsConfirmedFirst_data();
    void unknownToolIsConfirmedFirst();
    void mayChangeSpindle_data();
    void mayChangeSpindle();

private:
    // Runs the program in a context holding the script variables; false
    // when it did not end.
    bool run(ProgramFixture &f, ScriptVars &vars);

    // Created in initTestCase() and shared by all tests. A setting that init() does not reset has
    // to be put back by the test that changes it.
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestToolChangeRun::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    // A failure here makes Qt Test skip the test functions, which could do nothing without an open
    // board.
    QVERIFY(m_rig->openReady());
}

void TestToolChangeRun::init()
{
    QVERIFY(m_rig->waitPolls(1));
    m_rig->fake.setParserState(defaultParserState);
    // Cleared after the wait for a poll, so that lines which still arrive from the row before do
    // not end up in this row's record.
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

bool TestToolChangeRun::run(ProgramFixture &f, ScriptVars &vars)
{
    auto *context = new ProgramExecutionContext(m_rig->controller.get());
    // The variables belong to the caller, who reads the outcome from the same object after the
    // run.
    context->hold<ScriptVars>(&vars);
    bool done = false;
    // Bounds the life of the connection. It is declared after the flag and so destroyed before it,
    // and a signal that comes after a timeout cannot write to a flag that is gone.
    QObject receiver;
    // Connected before start(), so that an end reached during that call is seen too.
    QObject::connect(f.program.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
    f.program.start(context);
    // True means that the program ended, not that it succeeded; callers check isCompleted() or the
    // error themselves.
    return ControllerBoard::waitFor([&done]() { return done; });
}

void TestToolChangeRun::restoreLines_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reportInches");
    QTest::addColumn<QStringList>("lines"); // empty: the answer is refused

    QTest::newRow("mm, absolute, rapid, no feed")
        << "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]" << false << QStringList{"G21G90G0"};
    // Units, distance mode, motion mode and feed come back on one line. The running spindle, M3
    // S9000, is not among the restored words.
    QTest::newRow("mm, incremental, linear")
        << "[GC:G1 G54 G17 G21 G91 G94 M3 M9 T1 F300 S9000]" << false << QStringList{"G21G91G1F300"};
    // The feed is kept in mm/min: it is given in mm before the units go back.
    QTest::newRow("inch program, mm report")
        << "[GC:G1 G54 G17 G20 G90 G94 M5 M9 T1 F508 S0]" << false << QStringList{"G21G1F508", "G20G90"};
    // Report and program share the inch, so one line is enough, and F20.0 is written as F20.
    QTest::newRow("inch program, inch report")
        << "[GC:G1 G54 G17 G20 G91 G94 M5 M9 T1 F20.0 S0]" << true << QStringList{"G20G91G1F20"};
    // The other way round: the feed is reported in inches, so it is set under G20 first, and G21
    // then returns the program to millimetres.
    QTest::newRow("mm program, inch report")
        << "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T1 F20.0 S0]" << true << QStringList{"G20G0F20", "G21G90"};
    // Modes that need axis words are cancelled: a line relying on them is
    // refused by the board rather than cut as a straight line.
    QTest::newRow("arc") << "[GC:G2 G54 G17 G21 G90 G94 M5 M9 T1 F300 S0]" << false << QStringList{"G21G90G80F300"};
    // The probing mode is replaced by G80 as well, while the distance mode G91 and the feed are
    // kept.
    QTest::newRow("probing") << "[GC:G38.2 G54 G17 G21 G91 G94 M5 M9 T1 F100 S0]" << false
                             << QStringList{"G21G91G80F100"};
    // With F0 there is no feed to give back, so G1 is replaced by G80 and no F word is written.
    QTest::newRow("linear without a feed") << "[GC:G1 G54 G17 G21 G90 G94 M5 M9 T1 F0 S0]" << false
                                           << QStringList{"G21G90G80"};
    // Under G93 a G1 line needs an F word of its own. The motion mode therefore goes out first on
    // a separate line, and G93 follows with the units.
    QTest::newRow("inverse time last") << "[GC:G1 G54 G17 G21 G90 G93 M5 M9 T1 F0 S0]" << false
                                       << QStringList{"G1", "G21G90G93"};
    // Without G20 or G21 the feed has no known unit and the modes cannot be given back, so the
    // whole answer is refused.
    QTest::newRow("no units") << "[GC:G0 G54 G17 G90 G94 M5 M9 T0 F0 S0]" << false << QStringList();
    QTest::newRow("no answer") << "ok" << false << QStringList();
}

void TestToolChangeRun::restoreLines()
{
    QFETCH(QString, answer);
    QFETCH(bool, reportInches);
    QFETCH(QStringList, lines);
    const std::optional<ToolChangeRun::ModalState> state = ToolChangeRun::parseModalState(answer);
    // A refused answer leaves no state to write lines from, so the second comparison runs only for
    // answers that parse.
    QCOMPARE(bool(state), !lines.isEmpty());
    if (state)
        QCOMPARE(ToolChangeRun::restoreLines(*state, reportInches), lines);
}

void TestToolChangeRun::wordsAfterChange_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("words");
    QTest::newRow("the change alone") << "T2 M6" << "";
    // The line number, the T word and M6 are taken out; the remaining words keep their order and
    // the space between them.
    QTest::newRow("spindle after") << "N20 T2 M6 S12000 M3" << "S12000 M3";
    // M06 is the same word as M6, and words need no space between them: without M06 and T3,
    // "M06T3G43H3" leaves "G43H3".
    QTest::newRow("words run together") << "M06T3G43H3" << "G43H3";
    QTest::newRow("a move") << "T1M6X10" << "X10";
    // The number is read whole, so M60 is not taken for M6 with a 0 behind it.
    QTest::newRow("M60 is another word") << "M6 M60" << "M60";
}

void TestToolChangeRun::wordsAfterChange()
{
    QFETCH(QString, line);
    QFETCH(QString, words);
    QCOMPARE(ToolChangeRun::wordsAfterChange(line), words);
}

void TestToolChangeRun::changeIsFramed_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("parserState"); // the board's before the run
    QTest::addColumn<QString>("refused");     // a line the board answers with an error
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<int>("error"); // -1: the run completes; 0: the board's refusal fails it

    const QStringList change{"G53 G0 Z0", "G4 P1"};
    // The board starts in G21 G90 G0, so the restored modes come from the program's first two
    // lines. The feed F10 in inches is 10 * 25.4 = 254 mm/min, sent as F254 while G21 still holds;
    // G20G91 follows, and the words beside M6 come last.
    QTest::newRow("inch program, words after the change")
        << "G20 G91\nG1 X1 F10\nT2 M6 S500 M3\nG1 X1\nM30" << defaultParserState << QString()
        << QStringList{"G20 G91", "G1 X1 F10", "$G", "G21"} + change
               + QStringList{"G21G1F254", "G20G91", "S500 M3", "G1 X1", "M30"}
        << -1;
    // M30 is a word beside the change like any other, so it goes out by itself once the modes are
    // back, and the run still completes.
    QTest::newRow("the program ends on the change's line")
        << "T2 M6 M30" << defaultParserState << QString()
        << QStringList{"$G", "G21"} + change + QStringList{"G21G90G0", "M30"} << -1;
    // The spindle stops and the modes come back; the words beside the change
    // and the program after it never run.
    QTest::newRow("a refused line of the change: the modes back, nothing else")
        << "G20 G91\nT2 M6 S500 M3\nG1 X1\nM30" << defaultParserState << "^G4 P1$"
        << QStringList{"G20 G91", "$G", "G21"} + change + QStringList{"M5", "G20G91G0"} << 0;
    // The change stops at the answer to "$G": not even G21 is sent, since the modes could not be
    // brought back afterwards.
    QTest::newRow("a parser state without units: nothing moves")
        << "T2 M6\nG1 X1\nM30" << "[GC:G0 G54 G17 G90 G94 M5 M9 T0 F0 S0]" << QString() << QStringList{"$G"}
        << error::CommandCheckCategory::parserStateUnknownCode;
}

void TestToolChangeRun::changeIsFramed()
{
    QFETCH(QString, program);
    QFETCH(QString, parserState);
    QFETCH(QString, refused);
    QFETCH(QStringList, wire);
    QFETCH(int, error);
    // Declared before the fixture, which holds its address, and so destroyed after it.
    TwoLineChange bindings;
    ProgramFixture f(program);
    f.provider.commandBindingsObject = &bindings;
    m_rig->fake.setParserState(parserState);
    if (!refused.isEmpty())
        m_rig->fake.failCommands(20, 1, refused);
    ScriptVars vars;
    QVERIFY(run(f, vars));
    // After a refusal the stop and the modes go as the controller's own
    // lines, behind the run's end.
    ControllerBoard::waitFor([&]() { return m_rig->fake.receivedCommands().size() >= wire.size(); });
    // Waits on after the expected number of lines has arrived, so that a surplus line would also
    // be in the record when it is compared.
    QVERIFY(m_rig->waitPolls());
    QVERIFY2(m_rig->fake.receivedCommands() == wire, qPrintable(m_rig->fake.receivedCommands().join(',')));
    if (error < 0) {
        QVERIFY(f.program.isCompleted());
        return;
    }
    QVERIFY(f.program.error().isError());
    // For 0 it is enough that the run ended with an error, as the board's refusal brings its own;
    // a positive value names the exact code expected.
    if (error > 0) {
        QCOMPARE(f.program.error().categoryId(), error::CommandCheckCategory::categoryId);
        QCOMPARE(f.program.error().code(), error);
    }
}

// No "$G" is read while a run streams: the one the change reads tells the
// controller's parser state (and the change's macros, through $.gc.cs) the
// system the program selected, so that a work zero the change writes goes
// into it, not into the operator's G54.
void TestToolChangeRun::changeSeesTheSystemTheProgramSelected()
{
    m_rig->fake.setCoordinateSystems(true);
    // Brings the controller to G54 first. A G55 seen later can then only have been learned during
    // the run.
    m_rig->controller->requestParserState();
    QVERIFY(ControllerBoard::waitFor(
        [this]() { return m_rig->controller->cncParserState()->coordSystem() == QLatin1String("G54"); }));
    m_rig->fake.clearRecord();
    QString atChange;
    QObject watch;
    // The system is noted at the moment the change's first line reaches the board. A look after
    // the run would not show what the change itself had to work with.
    QObject::connect(&m_rig->fake, &testsupport::FakeFirmware::commandReceived, &watch, [&](const QString &line) {
        if (line == QLatin1String("G53 G0 Z0"))
            atChange = m_rig->controller->cncParserState()->coordSystem();
    });
    TwoLineChange bindings;
    ProgramFixture f(QStringLiteral("G21 G90 G55\nG0 X1\nT2 M6\nG0 X2\nM30"));
    f.provider.commandBindingsObject = &bindings;
    ScriptVars vars;
    QVERIFY(run(f, vars));
    QVERIFY(f.program.isCompleted());
    QCOMPARE(atChange, QStringLiteral("G55"));
    // init() does not reset this setting, and the next tests use the same board.
    m_rig->fake.setCoordinateSystems(false);
}

void TestToolChangeRun::m6NeedsARequestedTool_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("requested"); // a tool requested before the run
    QTest::addColumn<bool>("changes");

    QTest::newRow("T on the line") << "T2 M6\nM30" << false << true;
    // The request outlives the lines between T2 and M6.
    QTest::newRow("T on an earlier line") << "T2\nG0 X1\nM6\nM30" << false << true;
    // The T word of a G10 line belongs to the table entry and requests no tool, so the M6 after it
    // has none to change to.
    QTest::newRow("a tool table line selects nothing") << "G10 L1 P1 Z0 R0 T2\nM6\nM30" << false << false;
    QTest::newRow("requested before the run") << "M6\nM30" << true << true;
    QTest::newRow("nothing requested") << "M6\nM30" << false << false;
}

void TestToolChangeRun::m6NeedsARequestedTool()
{
    QFETCH(QString, program);
    QFETCH(bool, requested);
    QFETCH(bool, changes);
    TwoLineChange bindings;
    ProgramFixture f(program);
    f.provider.commandBindingsObject = &bindings;
    ScriptVars vars;
    // Tool 1 is in the spindle, and the rows that change ask for tool 2, so each of them is a real
    // change.
    vars.setTool(1);
    if (requested)
        vars.setNewTool(2);
    QVERIFY(run(f, vars));
    // The first line of the bound change shows on the wire whether the change ran at all.
    QCOMPARE(m_rig->fake.receivedCommands().contains(QStringLiteral("G53 G0 Z0")), changes);
    QCOMPARE(f.program.isCompleted(), changes);
    if (changes) {
        QCOMPARE(vars.newTool(), 2);
        return;
    }
    QCOMPARE(f.program.error().categoryId(), error::CommandCheckCategory::categoryId);
    QCOMPARE(f.program.error().code(), int(error::CommandCheckCategory::noToolRequestedCode));
    // The program stops at the refused M6, so its later lines must not reach the board.
    QVERIFY(!m_rig->fake.receivedCommands().contains(QStringLiteral("M30")));
}

void TestToolChangeRun::changeDecidesTheToolInTheSpindle_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("refused"); // a line of it the board answers with an error
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("known");

    // Tool 1 in the spindle, tool 2 requested.
    const QStringList dropAndInstall{"G53 G0 Z0", "M64P1", "T0", "G53 G0 X100", "M65P1", "T2", "G53 G0 Z0"};
    // The T words inside the change report what the spindle holds: T0 after the drop, T2 after the
    // install. The last one, 2, stands at the end.
    QTest::newRow("drop and install: the last tool it reported") << dropAndInstall << QString() << 2 << true;
    // No T word appears in the change, so its completion alone makes the requested tool the
    // current one.
    QTest::newRow("a change that reports no tool put in the requested one")
        << QStringList{"G53 G0 Z0", "G4 P1"} << QString() << 2 << true;
    // A dwell and M5 cannot alter what the spindle holds, so tool 1 is still known when M5 is
    // refused. The move comes later and is never reached.
    QTest::newRow("refused before anything moved: the tool as it was")
        << QStringList{"G4 P1", "M5", "G53 G0 Z0"} << "^M5$" << 1 << true;
    // The Z move has already run, so the spindle is in doubt. T0 was not reached, and the guess
    // stays at tool 1.
    QTest::newRow("refused while dropping: not known, tool 1 the guess") << dropAndInstall << "^M64P1$" << 1 << false;
    // T0 has passed by then, so the guess is 0, but a move followed it and the result is not
    // known.
    QTest::newRow("refused after the drop: not known, the empty spindle the guess")
        << dropAndInstall << "^M65P1$" << 0 << false;
}

void TestToolChangeRun::changeDecidesTheToolInTheSpindle()
{
    QFETCH(QStringList, change);
    QFETCH(QString, refused);
    QFETCH(int, tool);
    QFETCH(bool, known);
    ScriptedChange bindings(change);
    ProgramFixture f(QStringLiteral("T2 M6\nM30"));
    f.provider.commandBindingsObject = &bindings;
    if (!refused.isEmpty())
        m_rig->fake.failCommands(20, 1, refused);
    ScriptVars vars;
    vars.setTool(1);
    QVERIFY(run(f, vars));
    QCOMPARE(f.program.isCompleted(), refused.isEmpty());
    QCOMPARE(vars.currentTool(), tool);
    QCOMPARE(vars.isToolKnown(), known);
    // Must be cleared after a refused change as well, or the variables would go on claiming that a
    // change is running.
    QVERIFY(!vars.isChangeRunning());
    if (!refused.isEmpty()) {
        // The detail marks the error as one that came from a tool change, apart from errors in the
        // program's own lines.
        QVERIFY(f.program.error().detail(ToolChangeRun::changeErrorDetail).toBool());
        // The request stays for the next change.
        QVERIFY(vars.isToolRequested());
        QCOMPARE(vars.newTool(), 2);
    }
}

void TestToolChangeRun::unknownToolIsConfirmedFirst_data()
{
    QTest::addColumn<int>("guess");
    QTest::addColumn<int>("answer"); // -1: no user interface
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("changes");

    QTest::newRow("yes: the change runs") << 1 << int(ADialog::Yes) << "Is tool 1 in the spindle?" << true;
    QTest::newRow("no: nothing is sent") << 1 << int(ADialog::No) << "Is tool 1 in the spindle?" << false;
    // A guess of 0 means an empty spindle, and the question is worded for that. Closing the dialog
    // counts as no.
    QTest::newRow("closed: nothing is sent") << 0 << int(ADialog::None) << "Is the spindle empty?" << false;
    // Without a user interface the doubt cannot be settled, so the run fails just as it does after
    // a no.
    QTest::newRow("nobody to ask: nothing is sent") << 1 << -1 << QString() << false;
}

void TestToolChangeRun::unknownToolIsConfirmedFirst()
{
    QFETCH(int, guess);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, changes);
    TwoLineChange bindings;
    ProgramFixture f(QStringLiteral("T2 M6\nM30"));
    f.provider.commandBindingsObject = &bindings;
    // The answer comes once the question is shown, with its default then.
    ADialog::Action byDefault = ADialog::None;
    // Like byDefault, this starts with a value that the checks below refuse, so a dialog whose
    // handler never ran cannot pass them.
    bool guardsMotion = false;
    if (answer < 0)
        f.provider.userInterfaceObject = nullptr;
    else
        QObject::connect(&f.ui, &testsupport::RecordingUserInterface::dialogCreated, &f.ui,
                         [&f, answer, &byDefault, &guardsMotion]() {
                             f.ui.last->post([&f, answer, &byDefault, &guardsMotion]() {
                                 byDefault = f.ui.last->defaultAction();
                                 guardsMotion = f.ui.last->guardsMotion();
                                 f.ui.last->answer(ADialog::Action(answer));
                             });
                         });
    ScriptVars vars;
    // Keeps the number as a guess and marks it as not known, the state that a change refused
    // halfway leaves behind.
    vars.setToolState(guess, false);
    QVERIFY(run(f, vars));
    if (answer >= 0) {
        QCOMPARE(f.ui.dialogs.size(), 1);
        QVERIFY2(f.ui.dialogs.first().text.contains(question), qPrintable(f.ui.dialogs.first().text));
        QCOMPARE(byDefault, ADialog::No);
        // Yes moves the machine: a key held from before never answers it.
        QVERIFY(guardsMotion);
    }
    QCOMPARE(f.program.isCompleted(), changes);
    QCOMPARE(m_rig->fake.receivedCommands().contains(QStringLiteral("G53 G0 Z0")), changes);
    // Yes lets the change run, and its completion makes tool 2 known. After any other answer the
    // doubt remains, and the guess keeps its value.
    QCOMPARE(vars.isToolKnown(), changes);
    if (changes) {
        QCOMPARE(vars.currentTool(), 2);
        return;
    }
    // The question comes before everything else, so not even the "$G" that opens a change is on
    // the wire.
    QVERIFY2(m_rig->fake.receivedCommands().isEmpty(), qPrintable(m_rig->fake.receivedCommands().join(',')));
    QCOMPARE(f.program.error().code(), int(error::CommandCheckCategory::toolUnknownCode));
    QVERIFY(f.program.error().detail(ToolChangeRun::changeErrorDetail).toBool());
    QCOMPARE(vars.currentTool(), guess);
}

void TestToolChangeRun::mayChangeSpindle_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("changes");
    QTest::newRow("dwell") << "G4P0.1" << false;
    QTest::newRow("spindle off") << "M5" << false;
    // A T word reports a tool but moves nothing, so it does not count by itself.
    QTest::newRow("tool word") << "T0" << false;
    QTest::newRow("units") << "G21" << false;
    // What counts is the axis word, here Z-5, found even though the words run together; machine
    // and relative coordinates make no difference.
    QTest::newRow("machine move") << "G90G1G53Z-5F2000" << true;
    QTest::newRow("relative move") << "G1G91X0Y-100F1000" << true;
    QTest::newRow("output on") << "M64P16" << true;
    QTest::newRow("output off") << "M65P1" << true;
    // The number is read whole: M640 is not M64 with a 0 behind it.
    QTest::newRow("M640 is no output") << "M640" << false;
    // Text in parentheses is left out before axis words are looked for, so the X10 in it is no
    // move.
    QTest::newRow("axis in a comment") << "G4P1 (X10)" << false;
}

void TestToolChangeRun::mayChangeSpindle()
{
    QFETCH(QString, line);
    QFETCH(bool, changes);
    // This answer separates the known from the unknown tool after a refusal: until a line with a
    // true result has gone out, the spindle still holds what it held before.
    QCOMPARE(ToolChangeRun::mayChangeSpindle(line), changes);
}

QCNC_TEST(TestToolChangeRun)
#include "TestToolChangeRun.moc"
