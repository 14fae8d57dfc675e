#include "execution/CmdAxisTransformer.h"
#include "execution/GCodeExecutor.h"
#include "execution/GCodeProgram.h"
#include "execution/ICommandBindings.h"
#include "program/GCodeModel.h"
#include "tests/support/ControllerBoard.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

// Runs the program to its end on the rig's controller; false when it did not end.

QStringList times(const QStringList &lines, int n)
{
    QStringList all;
    for (int i = 0; i < n; ++i)
        all << lines;
    return all;
}

const QString subprograms = QStringLiteral("O100\nG1 X1\nG1 X2\nM17\nO200\nG1 Y7\nM98 P100\nM17\nO300\nM17\n");

} // namespace

// Programs with subprogram calls, run through their G-code executor to the
// fake board.
class TestGCodeExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void subprogramCalls_data();
    void subprogramCalls();
    void callsNestAtMost64Deep();
    void callBodiesPassTheProgramsTransformersAndSkips();
    void abortDuringCallAbortsCallThenProgram();
    void boundCommandRunsInPlaceOfLine();
    void runsAgainWithNewExecutor();
    void tapeDelimitersStayButAreNotSent();
    void noLineFollowsARefusal_data();
    void noLineFollowsARefusal();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestGCodeExecutor::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestGCodeExecutor::init()
{
    // Lines an aborted test left in flight arrive before the next poll: let
    // them in before the record starts again.
    QVERIFY(m_rig->waitPolls(1));
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

void TestGCodeExecutor::subprogramCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("error");
    const QStringList body = {"G1 X1", "G1 X2"};
    const QStringList after = {"G0 X9", "M30"};
    const QString bad = QStringLiteral("Bad subroutine repeat count");
    QTest::newRow("L3 three times") << "M98 P100 L3" << QStringList("G0 X0") + times(body, 3) + after << QString();
    QTest::newRow("no L once") << "M98 P100" << QStringList("G0 X0") + body + after << QString();
    QTest::newRow("G65 call") << "G65 P100 L2" << QStringList("G0 X0") + times(body, 2) + after << QString();
    QTest::newRow("L0 sends nothing") << "M98 P100 L0" << QStringList("G0 X0") + after << QString();
    QTest::newRow("lower case") << "m98 p100 l2" << QStringList("G0 X0") + times(body, 2) + after << QString();
    QTest::newRow("lower case G65") << "g65 p100 l2" << QStringList("G0 X0") + times(body, 2) + after << QString();
    QTest::newRow("the numbers of a call, no call") << "G1 X98.65 Y65" << QStringList{"G0 X0", "G1 X98.65 Y65"} + after
                                                    << QString();
    QTest::newRow("comment after the call") << "M98 P100 (twice? no) ; once"
                                            << QStringList("G0 X0") + body + after << QString();
    QTest::newRow("nested call") << "M98 P200 L2"
                                 << QStringList("G0 X0") + times(QStringList("G1 Y7") + body, 2) + after << QString();
    QTest::newRow("empty body") << "M98 P300 L5" << QStringList("G0 X0") + after << QString();
    QTest::newRow("unknown subprogram sent as written") << "M98 P7" << QStringList{"G0 X0", "M98 P7"} + after
                                                        << QString();
    QTest::newRow("comment only line") << "(nothing to do)" << QStringList("G0 X0") + after << QString();
    // A comment alone is passed over before its comments are taken out:
    // what is left of the others is the same as before.
    QTest::newRow("comment alone, padded") << " \t(pass 3: contour) " << QStringList("G0 X0") + after << QString();
    QTest::newRow("comment alone, a semicolon inside") << "(a ; b)" << QStringList("G0 X0") + after << QString();
    QTest::newRow("comment alone, a stray closing") << "(a) )" << QStringList("G0 X0") + after << QString();
    QTest::newRow("two comments") << "(a)(b)" << QStringList("G0 X0") + after << QString();
    QTest::newRow("a comment, then a line") << "(a) G1 X3" << QStringList{"G0 X0", "G1 X3"} + after << QString();
    QTest::newRow("a nested comment, then a line") << "((a)) G1 X3" << QStringList{"G0 X0", "G1 X3"} + after
                                                   << QString();
    QTest::newRow("a line, then a comment") << "G1 X3 (a)" << QStringList{"G0 X0", "G1 X3"} + after << QString();
    QTest::newRow("a line between comments") << "(a) G1 X3 (b)" << QStringList{"G0 X0", "G1 X3"} + after
                                             << QString();
    QTest::newRow("tape delimiter") << " % " << QStringList("G0 X0") + after << QString();
    QTest::newRow("tape delimiter with a comment") << "% (part 7)" << QStringList("G0 X0") + after << QString();
    QTest::newRow("negative L") << "M98 P100 L-2" << QStringList("G0 X0") << bad;
    QTest::newRow("L without number") << "M98 P100 LX" << QStringList("G0 X0") << bad;
    QTest::newRow("L before P") << "M98 L3 P100" << QStringList("G0 X0") << bad;
}

void TestGCodeExecutor::subprogramCalls()
{
    QFETCH(QString, call);
    QFETCH(QStringList, sent);
    QFETCH(QString, error);
    ProgramFixture f;
    QVERIFY(f.load(QStringLiteral("G0 X0\n") + call + QStringLiteral("\nG0 X9\nM30\n") + subprograms));
    QVERIFY(f.vis->model()->findSubprogram(100).found);

    QVERIFY(m_rig->runToEnd(f.program));
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
    // A body ends with M17: only the program itself must send M2 / M30.
    QCOMPARE(f.program.error().message(), error);
    QCOMPARE(f.program.isCompleted(), error.isEmpty());
}

void TestGCodeExecutor::callsNestAtMost64Deep()
{
    // Defined before its first call, so that the parse, which stops at the
    // same depth, has found the body's end.
    ProgramFixture f;
    f.load(QStringLiteral("O1\nG1 X1\nM98 P1\nM17\nM98 P1\nM30\n"));
    const QString parseError = f.ui.texts();
    QVERIFY2(parseError.contains(QStringLiteral("nested more than 64 levels deep")), qPrintable(parseError));
    QCOMPARE(f.vis->model()->findSubprogram(1).endLine, 3);

    QVERIFY(m_rig->runToEnd(f.program));
    // The program's own pass over the body, then one per level.
    QCOMPARE(m_rig->fake.receivedCommands(),
             QStringList("O1") + times({"G1 X1"}, GCodeExecutor::maxCallDepth + 1));
    QCOMPARE(f.program.error().message(),
             QStringLiteral("Subprogram calls nested more than 64 levels deep at line 3 (call of O1): "
                            "a subprogram probably calls itself."));
}

void TestGCodeExecutor::callBodiesPassTheProgramsTransformersAndSkips()
{
    ProgramFixture f(QStringLiteral("G1 X5 (main)\nM98 P100 L2\nM30\nO100\nG1 X1 Y2\nT5 M6\nG0 Z1\nM17\n"));
    // Installed the way a task installs its mapping: when the executor is named.
    connect(&f.program, &Program::mainExecutorChanged, this, [&f]() {
        auto *executor = qobject_cast<StringExecutor *>(f.program.mainExecutor().data());
        QVERIFY(executor);
        auto *mapping = new CmdAxisTransformer;
        mapping->setAxisMap({{QStringLiteral("X"), QStringLiteral("XA")}});
        executor->addTransformer(mapping);
        executor->addSkipPattern(QStringLiteral("^.*(M0*6)(?!\\d)"));
    });

    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    const QStringList body = {"G1 X1 A1 Y2", "G0 Z1"};
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList("G1 X5A5") + body + body + QStringList("M30"));
}

void TestGCodeExecutor::abortDuringCallAbortsCallThenProgram()
{
    ProgramFixture f(QStringLiteral("G0 X0\nM98 P100\nG0 X9\nM30\nO100\nG1 X1\nG1 X2\nM17\n"));
    // The body's first line is never answered: the call is certainly running.
    m_rig->fake.dropReplies(1, QStringLiteral("X1"));
    QPointer<GCodeExecutor> call;
    QSignalSpy programDone(f.program.executableSignals(), &ExecutableSignals::done);
    connect(&f.program, &Program::mainExecutorChanged, this, [&]() {
        auto *main = qobject_cast<BindableExecutor *>(f.program.mainExecutor().data());
        connect(main, &BindableExecutor::cmdReplaced, this,
                [&](const ProgramExecutor::SPtr &r) { call = qobject_cast<GCodeExecutor *>(r.data()); });
    });
    f.program.start(m_rig->newContext());
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.receivedCommands().contains("G1 X1"); }));
    QVERIFY(call);
    QSignalSpy callDone(call->executableSignals(), &ExecutableSignals::done);
    const QPointer<ProgramExecutor> main = f.program.mainExecutor().data();

    f.program.abort(false);
    QVERIFY(call->isAborted());
    QVERIFY(main->isAborted());
    QVERIFY(ControllerBoard::waitFor([&]() { return programDone.count() > 0; }));
    QCOMPARE(callDone.count(), 1);
    QVERIFY(f.program.isAborted());
    // Nothing after the call.
    const QStringList received = m_rig->fake.receivedCommands();
    QVERIFY2(!received.contains("G0 X9") && !received.contains("M30"), qPrintable(received.join(", ")));
}

namespace {
// Every line with M6 runs a tool change of two moves.
class ToolChangeBinding : public ICommandBindings
{
public:
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner,
                                       QObject *runContext) override
    {
        lines << line;
        contexts << runContext;
        if (!line.contains(QLatin1String("M6")))
            return {};
        auto macro = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        macro->feedFromList({"G53 G0 Z0", "G4 P1"});
        return macro;
    }
    QStringList lines;
    QList<QObject *> contexts;
};
} // namespace

void TestGCodeExecutor::boundCommandRunsInPlaceOfLine()
{
    ToolChangeBinding bindings;
    ProgramFixture f(QStringLiteral("G0 X1\nT2 M6 (change)\nM98 P100\nM30\nO100\nM6\nM17\n"));
    f.provider.commandBindingsObject = &bindings;
    m_rig->fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    // A tool change runs between the board's parser state read, millimetres
    // and the program's modes set again.
    const QStringList change = {"$G", "G21", "G53 G0 Z0", "G4 P1", "G21G90G0"};
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList("G0 X1") + change + change + QStringList("M30"));
    // Asked after the subprogram calls, without comments, with the run's context.
    QCOMPARE(bindings.lines, QStringList({"G0 X1", "T2 M6", "M6", "M30"}));
    QVERIFY(!bindings.contexts.contains(nullptr));
}

void TestGCodeExecutor::runsAgainWithNewExecutor()
{
    ProgramFixture f(QStringLiteral("G0 X1\nM30\n"));
    QSignalSpy changed(&f.program, &Program::mainExecutorChanged);
    QVERIFY(m_rig->runToEnd(f.program));
    const QWeakPointer<ProgramExecutor> first = f.program.mainExecutor();
    QVERIFY(ControllerBoard::waitFor([&]() { return first.isNull(); }));
    QVERIFY(m_rig->runToEnd(f.program));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G0 X1", "M30", "G0 X1", "M30"}));
    QVERIFY(f.program.isCompleted());
}

void TestGCodeExecutor::tapeDelimitersStayButAreNotSent()
{
    // A program as CAM post-processors (and the drawing converter) write it.
    // The board answers "%" with error:1: the run would stop on line 1.
    ProgramFixture f;
    QVERIFY(f.load(QStringLiteral("%\n(part)\nG0 X1\nM2\n%")));
    QCOMPARE(f.data.lineCount(), 5);
    QCOMPARE(f.data.line(0)->toString(), QStringLiteral("%"));
    QCOMPARE(f.data.line(4)->toString(), QStringLiteral("%"));

    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY2(f.program.isCompleted(), qPrintable(f.program.error().message()));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G0 X1", "M2"}));
    QCOMPARE(f.data.lineCount(), 5);
}

void TestGCodeExecutor::noLineFollowsARefusal_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("code");
    // A stock board refuses an arc without an end point (error:26).
    QTest::newRow("arc without axis words") << QStringLiteral("N104 G17 G02 I.5 J.5") << 0;
    // The units word refused with the rest of its line: what follows would
    // run in the wrong units.
    QTest::newRow("units refused") << QStringLiteral("N0090 G43 H1 G20") << 20;
}

void TestGCodeExecutor::noLineFollowsARefusal()
{
    QFETCH(QString, refused);
    QFETCH(int, code);
    // Many short lines on either side: the board's buffer holds several of
    // them at once, so lines after the refused one are in flight and more
    // wait to be written when its answer comes.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("G1 X%1 Y1 F500").arg(i % 10);
    lines << refused;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("G0 X+0.0 Y+%1").arg(i % 10);
    lines << QStringLiteral("M30");
    ProgramFixture f(lines.join('\n') + '\n');
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(refused) + QLatin1Char('$');
    if (code)
        m_rig->fake.failCommands(code, 1, pattern);
    // The answer to the refused line waits until the program has written
    // all the board's buffer takes behind it.
    m_rig->fake.holdReplies(1, pattern);
    int receivedAtTheError = -1;
    QObject watch;
    connect(&m_rig->fake, &testsupport::FakeFirmware::output, &watch, [&](const QByteArray &bytes) {
        if (receivedAtTheError < 0 && bytes.contains("error:"))
            receivedAtTheError = m_rig->fake.receivedCommands().size();
    });
    bool done = false;
    connect(f.program.executableSignals(), &ExecutableSignals::done, &watch, [&done]() { done = true; });
    f.program.start(m_rig->newContext());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.isHolding(); }));
    // The snapshot once the program has written all the board takes behind
    // the held line (its window full: the next line, of the same length as
    // the last, does not fit), not while it may still write: on a loaded
    // machine its lines come as its turns do.
    QVERIFY(ControllerBoard::waitFor([this]() {
        const QList<QByteArray> &written = m_rig->fake.receivedLines();
        const int next = written.isEmpty() ? 0 : int(written.last().size()) + 1;
        return m_rig->fake.bufferUsed() + next > m_rig->queue()->window();
    }));
    QVERIFY(m_rig->waitPolls(3));
    const QStringList beforeTheAnswer = m_rig->fake.receivedCommands();
    QVERIFY2(beforeTheAnswer.last() != refused, "no line in flight behind the refused one");

    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&done]() { return done; }));
    QVERIFY(m_rig->waitPolls(3));
    QVERIFY(f.program.error().isError());
    QCOMPARE(receivedAtTheError, beforeTheAnswer.size());
    // The lines after the refused one that the board had already are the
    // board's; once it answered, no program line followed.
    const QStringList after = m_rig->fake.receivedCommands().mid(receivedAtTheError);
    QVERIFY2(after.filter(QRegularExpression(QStringLiteral("^(G|N|M30)"))).isEmpty(), qPrintable(after.join(',')));
    m_rig->queue()->removeCommands(true, nullptr);
}

QCNC_TEST(TestGCodeExecutor)
#include "TestGCodeExecutor.moc"
