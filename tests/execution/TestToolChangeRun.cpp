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

const QString defaultParserState = QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");

// Every line with M6 runs a change of two lines.
class TwoLineChange : public ICommandBindings
{
public:
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *) override
    {
        if (!line.contains(QLatin1String("M6")))
            return {};
        auto change = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        change->feedFromList({"G53 G0 Z0", "G4 P1"});
        return change;
    }
};

} // namespace

// A program line that changes the tool through bound macros: the change
// runs in millimetres between the program's own modes, and the line's other
// words follow it.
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
    void m6NeedsARequestedTool_data();
    void m6NeedsARequestedTool();

private:
    // Runs the program in a context holding the script variables; false
    // when it did not end.
    bool run(ProgramFixture &f, ScriptVars &vars);

    std::unique_ptr<ControllerBoard> m_rig;
};

void TestToolChangeRun::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestToolChangeRun::init()
{
    QVERIFY(m_rig->waitPolls(1));
    m_rig->fake.setParserState(defaultParserState);
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

bool TestToolChangeRun::run(ProgramFixture &f, ScriptVars &vars)
{
    auto *context = new ProgramExecutionContext(m_rig->controller.get());
    context->hold<ScriptVars>(&vars);
    bool done = false;
    QObject receiver;
    QObject::connect(f.program.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
    f.program.start(context);
    return ControllerBoard::waitFor([&done]() { return done; });
}

void TestToolChangeRun::restoreLines_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reportInches");
    QTest::addColumn<QStringList>("lines"); // empty: the answer is refused

    QTest::newRow("mm, absolute, rapid, no feed")
        << "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]" << false << QStringList{"G21G90G0"};
    QTest::newRow("mm, incremental, linear")
        << "[GC:G1 G54 G17 G21 G91 G94 M3 M9 T1 F300 S9000]" << false << QStringList{"G21G91G1F300"};
    // The feed is kept in mm/min: it is given in mm before the units go back.
    QTest::newRow("inch program, mm report")
        << "[GC:G1 G54 G17 G20 G90 G94 M5 M9 T1 F508 S0]" << false << QStringList{"G21G1F508", "G20G90"};
    QTest::newRow("inch program, inch report")
        << "[GC:G1 G54 G17 G20 G91 G94 M5 M9 T1 F20.0 S0]" << true << QStringList{"G20G91G1F20"};
    QTest::newRow("mm program, inch report")
        << "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T1 F20.0 S0]" << true << QStringList{"G20G0F20", "G21G90"};
    // Modes that need axis words are cancelled: a line relying on them is
    // refused by the board rather than cut as a straight line.
    QTest::newRow("arc") << "[GC:G2 G54 G17 G21 G90 G94 M5 M9 T1 F300 S0]" << false << QStringList{"G21G90G80F300"};
    QTest::newRow("probing") << "[GC:G38.2 G54 G17 G21 G91 G94 M5 M9 T1 F100 S0]" << false
                             << QStringList{"G21G91G80F100"};
    QTest::newRow("linear without a feed") << "[GC:G1 G54 G17 G21 G90 G94 M5 M9 T1 F0 S0]" << false
                                           << QStringList{"G21G90G80"};
    QTest::newRow("inverse time last") << "[GC:G1 G54 G17 G21 G90 G93 M5 M9 T1 F0 S0]" << false
                                       << QStringList{"G1", "G21G90G93"};
    QTest::newRow("no units") << "[GC:G0 G54 G17 G90 G94 M5 M9 T0 F0 S0]" << false << QStringList();
    QTest::newRow("no answer") << "ok" << false << QStringList();
}

void TestToolChangeRun::restoreLines()
{
    QFETCH(QString, answer);
    QFETCH(bool, reportInches);
    QFETCH(QStringList, lines);
    const std::optional<ToolChangeRun::ModalState> state = ToolChangeRun::parseModalState(answer);
    QCOMPARE(bool(state), !lines.isEmpty());
    if (state)
        QCOMPARE(ToolChangeRun::restoreLines(*state, reportInches), lines);
}

void TestToolChangeRun::wordsAfterChange_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("words");
    QTest::newRow("the change alone") << "T2 M6" << "";
    QTest::newRow("spindle after") << "N20 T2 M6 S12000 M3" << "S12000 M3";
    QTest::newRow("words run together") << "M06T3G43H3" << "G43H3";
    QTest::newRow("a move") << "T1M6X10" << "X10";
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
    QTest::newRow("inch program, words after the change")
        << "G20 G91\nG1 X1 F10\nT2 M6 S500 M3\nG1 X1\nM30" << defaultParserState << QString()
        << QStringList{"G20 G91", "G1 X1 F10", "$G", "G21"} + change
               + QStringList{"G21G1F254", "G20G91", "S500 M3", "G1 X1", "M30"}
        << -1;
    QTest::newRow("the program ends on the change's line")
        << "T2 M6 M30" << defaultParserState << QString()
        << QStringList{"$G", "G21"} + change + QStringList{"G21G90G0", "M30"} << -1;
    QTest::newRow("a refused line of the change: nothing after it")
        << "T2 M6 S500 M3\nG1 X1\nM30" << defaultParserState << "^G4 P1$"
        << QStringList{"$G", "G21"} + change << 0;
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
    TwoLineChange bindings;
    ProgramFixture f(program);
    f.provider.commandBindingsObject = &bindings;
    m_rig->fake.setParserState(parserState);
    if (!refused.isEmpty())
        m_rig->fake.failCommands(20, 1, refused);
    ScriptVars vars;
    QVERIFY(run(f, vars));
    QVERIFY2(m_rig->fake.receivedCommands() == wire, qPrintable(m_rig->fake.receivedCommands().join(',')));
    if (error < 0) {
        QVERIFY(f.program.isCompleted());
        return;
    }
    QVERIFY(f.program.error().isError());
    if (error > 0) {
        QCOMPARE(f.program.error().categoryId(), error::CommandCheckCategory::categoryId);
        QCOMPARE(f.program.error().code(), error);
    }
}

void TestToolChangeRun::m6NeedsARequestedTool_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("requested"); // a tool requested before the run
    QTest::addColumn<bool>("changes");

    QTest::newRow("T on the line") << "T2 M6\nM30" << false << true;
    QTest::newRow("T on an earlier line") << "T2\nG0 X1\nM6\nM30" << false << true;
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
    vars.setTool(1);
    if (requested)
        vars.setNewTool(2);
    QVERIFY(run(f, vars));
    QCOMPARE(m_rig->fake.receivedCommands().contains(QStringLiteral("G53 G0 Z0")), changes);
    QCOMPARE(f.program.isCompleted(), changes);
    if (changes) {
        QCOMPARE(vars.newTool(), 2);
        return;
    }
    QCOMPARE(f.program.error().categoryId(), error::CommandCheckCategory::categoryId);
    QCOMPARE(f.program.error().code(), int(error::CommandCheckCategory::noToolRequestedCode));
    QVERIFY(!m_rig->fake.receivedCommands().contains(QStringLiteral("M30")));
}

QCNC_TEST(TestToolChangeRun)
#include "TestToolChangeRun.moc"
