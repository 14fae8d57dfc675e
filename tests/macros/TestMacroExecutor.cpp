/*
 * Runs macro texts through one shared rig and compares the commands the fake board received with
 * the expected list. Most cases call run(), which returns that list and reports the end of the
 * run. The cases that must act while a script is waiting or looping use start(), a zero timer and
 * waitDone() instead. Because the rig lives for the whole class, init() brings the board back to
 * an idle, empty state before each case. Two free functions, scriptValueToText and selectedUnits,
 * are tested without the board.
 */
#include "macros/EvaluableExecutor.h"
#include "tests/macros/MacroRig.h"
#include "tests/support/FakeFirmware.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QScriptEngine>
#include <QTimer>
#include <QTest>

#include <memory>

using macrotest::MacroRig;
using testsupport::ControllerBoard;

// Macro texts of JavaScript and G-code run against the fake board: what
// reaches the wire, in which order, when a synchronous send goes on, how a
// script ends, fails and includes libraries.
class TestMacroExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void wire_data();
    void wire();
    void syncSendWaitsForItsAnswer();
    void exitEndsTheMacro();
    void scriptErrorFailsTheRunAndSendsNothing_data();
    void scriptErrorFailsTheRunAndSendsNothing();
    void numberNoLineCanHoldFailsTheRun_data();
    void numberNoLineCanHoldFailsTheRun();
    void includesRunOnceAndMissingOnesAreReportedOnce();
    void abortEndsASyncWaitAndALoopingScript();
    void scriptValueToText_data();
    void scriptValueToText();
    void selectedUnits_data();
    void selectedUnits();

private:
    // The new macro is handed to the rig's manager; nothing here deletes it. Scripts find it by
    // name in an include line.
    void addMacro(const QString &name, const QString &script, int index = 0)
    {
        m_rig->macros.addUserMacro(new MacroAction(QUuid::createUuid(), 0, index, name, QString(), script));
    }

    std::unique_ptr<MacroRig> m_rig;
};

void TestMacroExecutor::initTestCase()
{
    m_rig = std::make_unique<MacroRig>();
    QVERIFY(m_rig->open());
}

void TestMacroExecutor::init()
{
    // A test that failed early can leave the board holding an answer. It has to be released first,
    // or the buffer would never drain. The record is cleared last, so that lines still on their
    // way do not show up in the next case.
    if (m_rig->board.fake.isHolding())
        m_rig->board.fake.release();
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.bufferUsed() == 0; }));
    m_rig->board.fake.clearRecord();
}

void TestMacroExecutor::cleanupTestCase()
{
    m_rig.reset();
}

void TestMacroExecutor::wire_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QStringList>("wire");
    // The group in braces is evaluated and its value takes its place in the line: 1+2.5 becomes
    // 3.5.
    QTest::newRow("group") << "G0 X{1+2.5}" << QStringList{"G0 X3.5"};
    // The whole line goes out in upper case, and a whole number is written without decimals.
    QTest::newRow("lower case, whole number") << "g0 x{10}" << QStringList{"G0 X10"};
    // An undefined value leaves nothing behind, so the text before the group stands alone as X1.
    QTest::newRow("undefined group") << "G0 X1{undefined}" << QStringList{"G0 X1"};
    QTest::newRow("plain lines in order") << "G0 X1\n\nG0 Y2" << QStringList{"G0 X1", "G0 Y2"};
    QTest::newRow("comment") << "// x" << QStringList();
    // A brace on a line of its own opens a block that runs as one script. What it evaluates to is
    // not sent; without $.send or $.retval the wire stays silent.
    QTest::newRow("block without retval") << "{\nvar a = 1;\n}" << QStringList();
    // The last line opens a brace that is never closed, so the block is incomplete. Nothing of it
    // runs, not even the valid send at its start, and the run still ends without failure.
    QTest::newRow("block open at the end") << "{\n$.send('G0 X9');\nvar a = {;" << QStringList();
    // A send reaches the wire while the block is running; the text given to retval follows once
    // the block is done. Both go out in upper case or as given: g1 x2 becomes G1 X2.
    QTest::newRow("sends before retval")
        << "{\n$.send('g1 x2');\n$.retval('G0 X5');\n}" << QStringList{"G1 X2", "G0 X5"};
    QTest::newRow("async then sync") << "{\n$.send('G0 Y1', SendMode.ASYNC);\n$.send('G0 Y2');\n}"
                                     << QStringList{"G0 Y1", "G0 Y2"};
    // Blocks and groups share one set of globals: depth is 2 from the block, and 2*1.5 gives the 3
    // after the minus sign.
    QTest::newRow("globals carry over") << "{\nvar depth = 2;\n}\nG1 Z-{depth*1.5}" << QStringList{"G1 Z-3"};
    // A value holding braces goes out as it is: it is never run as code,
    // and one that reproduces its group does not loop.
    QTest::newRow("value with braces") << "G0 X{'{1+1}'}" << QStringList{"G0 X{1+1}"};
    // The script literal evaluates to {'{x}'}, again a text with a group inside. It goes out
    // upper-cased instead of being evaluated a second time.
    QTest::newRow("value reproducing its group") << "G0 X{'{\\'{x}\\'}'}" << QStringList{"G0 X{'{X}'}"};
    // A closing brace without an opening one is ordinary text.
    QTest::newRow("more closing braces") << "G0 X1 }" << QStringList{"G0 X1 }"};
    QTest::newRow("status enum") << "G0 X{Status.IDLE + SendMode.ASYNC}" << QStringList{"G0 X2"};
    // Inside a group retval supplies the group's value instead of a line of its own.
    QTest::newRow("retval in a group") << "G0 X{$.retval('7')}" << QStringList{"G0 X7"};
    // Numbers go out as G-code numbers: three decimals in millimetres, four
    // once the macro's lines selected inches.
    QTest::newRow("millimetres: three decimals") << "G0 X{1/3} Y{-2/3}" << QStringList{"G0 X0.333 Y-0.667"};
    QTest::newRow("inches after G20") << "G20\nG0 X{1/3}" << QStringList{"G20", "G0 X0.3333"};
    // The line's own G20 counts for its groups even though it stands after them, so 1/3 already
    // gets four decimals.
    QTest::newRow("inches of its own line") << "G0 X{1/3} G20" << QStringList{"G0 X0.3333 G20"};
    // A line sent from inside a block changes the units for the macro lines that follow the block.
    QTest::newRow("inches selected by a send") << "{\n$.send('G20 G0');\n}\nG0 X{1/3}"
                                               << QStringList{"G20 G0", "G0 X0.3333"};
    // The G21 applies to the line that holds it and stays in force for the next one, so both
    // values have three decimals.
    QTest::newRow("back to millimetres") << "G20\nG21 G0 X{1/3}\nG0 Y{1/3}"
                                         << QStringList{"G20", "G21 G0 X0.333", "G0 Y0.333"};
    // A script builds its lines with $.num, which writes the same numbers:
    // never a sum's binary residue, an exponent or "-0".
    QTest::newRow("$.num of a sum") << "{\n$.send('G1G53G90Y' + $.num(200.7 + 0.1));\n}"
                                    << QStringList{"G1G53G90Y200.8"};
    // 1e21 is written out as a one and 21 zeros. -1e-7 rounds to zero at three decimals and loses
    // its sign. 150000.5 keeps its digits, where a six-digit format would cut them.
    QTest::newRow("$.num never writes an exponent")
        << "{\n$.send('G0X' + $.num(1e21) + 'Y' + $.num(-1e-7) + 'Z' + $.num(150000.5));\n}"
        << QStringList{"G0X1000000000000000000000Y0Z150000.5"};
    // Blanks around the number are ignored, and the text is converted before it is written.
    QTest::newRow("$.num of a text holding a number") << "{\n$.send('G0X' + $.num(' -2.5 '));\n}"
                                                      << QStringList{"G0X-2.5"};
    // The units follow the lines as the script sends them, even within one block: four decimals
    // after G20, then three once G21 was sent.
    QTest::newRow("$.num in inches once a line selected them")
        << "G20\n{\n$.send('G0X' + $.num(1/3));\n$.send('G21');\n$.send('G0X' + $.num(1/3));\n}"
        << QStringList{"G20", "G0X0.3333", "G21", "G0X0.333"};
}

void TestMacroExecutor::wire()
{
    QFETCH(QString, macro);
    QFETCH(QStringList, wire);
    bool ended = false;
    QCOMPARE(m_rig->run(macro, &ended), wire);
    QVERIFY(ended);
    // The wire alone does not tell success from failure: a run that breaks off can leave the same
    // lines, for example none.
    QVERIFY(!m_rig->failed);
}

void TestMacroExecutor::syncSendWaitsForItsAnswer()
{
    // The script waits inside its evaluation: the board's hold is answered
    // from there, after the host had time to send what it would.
    QStringList whileHeld;
    // The connection ends with this object, so no later hold can call a lambda that refers to the
    // local list.
    QObject receiver;
    connect(&m_rig->board.fake, &testsupport::FakeFirmware::replyHeld, &receiver, [this, &whileHeld]() {
        // The zero timer leaves the fake's signal handler before polling. The record is taken
        // while the answer is still held, and only then is the board released; the other way
        // round, G0 X7 could already be in it.
        QTimer::singleShot(0, [this, &whileHeld]() {
            m_rig->board.waitPolls();
            whileHeld = m_rig->board.fake.receivedCommands();
            m_rig->board.fake.release();
        });
    });
    // The hold must be set before the macro starts, or the answer to G4 P2 could pass before the
    // test can see the wait.
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4 P2"));
    m_rig->start(QStringLiteral("{\n$.send('G4 P1', SendMode.ASYNC);\n$.send('G4 P2');\n$.send('G0 X' + 7);\n}"));
    QVERIFY(m_rig->waitDone());
    // Both reached the board; the next statement waited for the answer.
    QCOMPARE(whileHeld, (QStringList{"G4 P1", "G4 P2"}));
    QCOMPARE(m_rig->board.fake.receivedCommands(), (QStringList{"G4 P1", "G4 P2", "G0 X7"}));
    QVERIFY(!m_rig->failed);
}

void TestMacroExecutor::exitEndsTheMacro()
{
    bool ended = false;
    // The exit stops the block at once, so X4 is not sent, nor is the macro line X5 after it. The
    // text given to exit, X3, does not go out either. Ending this way is not a failure.
    QCOMPARE(m_rig->run(QStringLiteral("G0 X1\n{\n$.send('G0 X2');\n$.exit('G0 X3');\n$.send('G0 X4');\n}\nG0 X5"),
                        &ended),
             (QStringList{"G0 X1", "G0 X2"}));
    QVERIFY(ended);
    QVERIFY(!m_rig->failed);
    // An exit inside a group drops the whole line it stands in, so no bare "G0 X" reaches the
    // board, and Y1 does not follow.
    QCOMPARE(m_rig->run(QStringLiteral("G0 X{$.exit()}\nG0 Y1"), &ended), QStringList());
    QVERIFY(ended);

    // An included library that exits ends the run before the block that
    // includes it, and a send the script makes after catching the exit is
    // not waited for.
    addMacro(QStringLiteral("refuses"), QStringLiteral("$.send('G0 Z1');\nif (refuse) $.exit();"), 1);
    // The first block sets refuse, which the library can read as a global. The library sends Z1
    // and exits, so neither the block's Z2 nor the line Z3 goes out.
    QCOMPARE(m_rig->run(QStringLiteral("{\nvar refuse = 1;\n}\n{\n// include \"refuses\"\n$.send('G0 Z2');\n}\nG0 Z3"),
                        &ended),
             QStringList{"G0 Z1"});
    QVERIFY(ended);
    QVERIFY(!m_rig->failed);
    // Catching the exception does not take the exit back: the script runs on, but Z4 and Z5 stay
    // off the wire.
    QCOMPARE(m_rig->run(QStringLiteral("{\ntry { $.exit(); } catch (e) {}\n$.send('G0 Z4');\n}\nG0 Z5"), &ended),
             QStringList());
    QVERIFY(ended);
}

void TestMacroExecutor::scriptErrorFailsTheRunAndSendsNothing_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QStringList>("wire");
    // Lines before the error are already sent and stay sent. The faulty line and those after it
    // are not.
    QTest::newRow("group") << "G0 X1\nG0 X{nothing.x}\nG0 X2" << QStringList{"G0 X1"};
    // A block fails at the statement that throws, so the send before it has gone out.
    QTest::newRow("block") << "{\n$.send('G0 Y1');\nnothing.y;\n}\nG0 Y2" << QStringList{"G0 Y1"};
    // A syntax error is found before the block starts, so nothing in it runs.
    QTest::newRow("syntax") << "{\nvar = ;\n}\nG0 Z1" << QStringList();
}

void TestMacroExecutor::scriptErrorFailsTheRunAndSendsNothing()
{
    QFETCH(QString, macro);
    QFETCH(QStringList, wire);
    // The capture has to exist before the run, because the error is logged during it.
    testsupport::MessageCapture capture;
    bool ended = false;
    QCOMPARE(m_rig->run(macro, &ended), wire);
    QVERIFY(ended);
    QVERIFY(m_rig->failed);
    QVERIFY2(capture.contains(QStringLiteral("[ev_exec] Error in script evaluate: root")), qPrintable(capture.all()));
}

void TestMacroExecutor::numberNoLineCanHoldFailsTheRun_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QString>("logged");
    const QString group = QStringLiteral("no number to write into a line");
    QTest::newRow("not a number") << "G0 X1\nG0 X{0/0}\nG0 X2" << group;
    // The line is dropped as a whole: the sound Y1 in front of the bad group is not sent either.
    QTest::newRow("infinite") << "G0 X1\nG0 Y1 X{-1/0}\nG0 X2" << group;
    // $.num throws while the argument of the first send is being built, so that send never
    // happens, and X3 and X2 are not reached.
    const QString send = QStringLiteral("G0 X1\n{\n$.send('G0 X' + $.num(%1));\n$.send('G0 X3');\n}\nG0 X2");
    QTest::newRow("$.num of NaN") << send.arg("0/0") << "$.num(NaN): no finite number";
    QTest::newRow("$.num of Infinity") << send.arg("-1/0") << "$.num(-Infinity): no finite number";
    // A holder that is not in the table.
    QTest::newRow("$.num of undefined") << send.arg("[][3]") << "$.num(undefined): no finite number";
    // Plain JavaScript conversion turns null and an empty text into 0, so both have to be refused
    // explicitly.
    QTest::newRow("$.num of null") << send.arg("null") << "$.num(null): no finite number";
    QTest::newRow("$.num of an empty text") << send.arg("''") << "$.num(): no finite number";
    // Reading just the leading digits would give 12; a text counts only if it is a number as a
    // whole.
    QTest::newRow("$.num of a text that is no number") << send.arg("'12 mm'") << "$.num(12 mm): no finite number";
    QTest::newRow("$.num of a sum with undefined") << send.arg("[][3] + 0.1") << "$.num(NaN): no finite number";
}

// Written as a number, NaN or Infinity would be "0": a move to the origin.
void TestMacroExecutor::numberNoLineCanHoldFailsTheRun()
{
    QFETCH(QString, macro);
    QFETCH(QString, logged);
    testsupport::MessageCapture capture;
    bool ended = false;
    QCOMPARE(m_rig->run(macro, &ended), QStringList{"G0 X1"});
    QVERIFY(ended);
    QVERIFY(m_rig->failed);
    QVERIFY2(capture.contains(logged), qPrintable(capture.all()));
}

void TestMacroExecutor::includesRunOnceAndMissingOnesAreReportedOnce()
{
    // A includes B, B includes A: each loads once, the included one first.
    addMacro(QStringLiteral("A"), QStringLiteral("// include \"B\"\nvar order = (typeof order == 'undefined') ? "
                                                 "[] : order;\norder.push('A');"),
             2);
    // Blanks before the slashes, none after them and several before the name still make an
    // include. Whichever library runs first creates the array, so a second load would show as a
    // repeated letter in the result.
    addMacro(QStringLiteral("B"), QStringLiteral("  //include   \"A\"\nvar order = (typeof order == 'undefined') ? "
                                                 "[] : order;\norder.push('B');"),
             1);
    testsupport::MessageCapture capture;
    bool ended = false;
    // Loading A meets the include of B first. B's include of A is skipped because A is already
    // being loaded, so B is pushed, then A: "BA". The later includes add nothing, and the missing
    // library does not keep the line after it from being sent.
    QCOMPARE(m_rig->run(QStringLiteral("// include \"A\"\n// include \"B\"\n{\n// include \"A\"\n}\n"
                                       "// include \"nope\"\nG0 X{order.join('')}\n// include \"nope\""),
                        &ended),
             QStringList{"G0 XBA"});
    QVERIFY(ended);
    // The name is included twice, but the message may appear once.
    QCOMPARE(capture.messages().filter(QStringLiteral("Can't find script content for include")).size(), 1);
    QVERIFY(capture.contains(QStringLiteral("nope")));
}

void TestMacroExecutor::abortEndsASyncWaitAndALoopingScript()
{
    // Aborted while the script waits for its held line.
    QWeakPointer<MacroExecutor> weak;
    auto receiver = std::make_unique<QObject>();
    // weak is captured by reference because it is assigned only when the run starts, further down.
    // Being weak, it does not keep the executor alive past its run.
    connect(&m_rig->board.fake, &testsupport::FakeFirmware::replyHeld, receiver.get(), [this, &weak]() {
        QTimer::singleShot(0, [this, &weak]() {
            if (QSharedPointer<MacroExecutor> e = weak.toStrongRef())
                e->abort(true);
            // The release comes after the abort, so the late answer meets a script that is already
            // ended and must not let it go on to G0 X1.
            m_rig->board.fake.release();
        });
    });
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4 P9"));
    weak = m_rig->start(QStringLiteral("{\n$.send('G4 P9');\n$.send('G0 X1');\n}"));
    QVERIFY(m_rig->waitDone());
    // Gives the host time to send a line it should not, before the record is checked.
    QVERIFY(m_rig->board.waitPolls());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList{"G4 P9"});
    // Ends the connection, so that this handler cannot abort the second run.
    receiver.reset();

    // A script that loops without waiting: the engine lets events through,
    // so the abort reaches it.
    m_rig->board.fake.clearRecord();
    weak = m_rig->start(QStringLiteral("{\nwhile (true) {}\n}\nG0 X2"));
    // The timer is set only after start() has returned, so start() must not evaluate the script
    // itself: the loop would never give control back.
    QTimer::singleShot(0, [weak]() {
        if (QSharedPointer<MacroExecutor> e = weak.toStrongRef())
            e->abort(true);
    });
    // The long limit leaves room for the engine, which lets events through only from time to time.
    QVERIFY(m_rig->waitDone(30000));
    QVERIFY(m_rig->board.fake.receivedCommands().isEmpty());
}

void TestMacroExecutor::scriptValueToText_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("inches");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNull");
    QTest::newRow("negative") << "-0.5" << false << "-0.5" << false;
    QTest::newRow("whole") << "3" << false << "3" << false;
    QTest::newRow("ten") << "10" << false << "10" << false;
    QTest::newRow("three decimals") << "0.125" << false << "0.125" << false;
    QTest::newRow("rounded") << "1/3" << false << "0.333" << false;
    QTest::newRow("rounded in inches") << "1/3" << true << "0.3333" << false;
    // The usual six significant digits would turn this into 1.23457e+06.
    QTest::newRow("beyond six digits") << "1234567.891" << false << "1234567.891" << false;
    QTest::newRow("text") << "'abc'" << false << "abc" << false;
    // Undefined gives a null string, not just an empty one, so a caller can tell "no value" from
    // an empty text.
    QTest::newRow("undefined") << "undefined" << false << "" << true;
    QTest::newRow("bool") << "true" << false << "true" << false;
}

void TestMacroExecutor::scriptValueToText()
{
    QFETCH(QString, expression);
    QFETCH(bool, inches);
    QFETCH(QString, text);
    QFETCH(bool, isNull);
    QScriptEngine engine;
    const QString result =
        ::scriptValueToText(engine.evaluate(expression), inches ? GcodeUnits::Inches : GcodeUnits::Millimetres);
    QCOMPARE(result, text);
    // Needs its own check, since QCOMPARE takes a null and an empty QString as equal.
    QCOMPARE(result.isNull(), isNull);
}

void TestMacroExecutor::selectedUnits_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("units"); // -1 none
    const int mm = int(GcodeUnits::Millimetres);
    const int inch = int(GcodeUnits::Inches);
    QTest::newRow("G20") << "G20" << inch;
    // A code may follow directly on the digits of the previous word; blanks are not needed between
    // words.
    QTest::newRow("G21 among words") << "G90G21G0X1" << mm;
    // Lower case, a blank after the letter and a leading zero are accepted: "g 020" is G20.
    QTest::newRow("spaces and a leading zero") << "g 020 x1" << inch;
    QTest::newRow("the last one") << "G20 G21" << mm;
    QTest::newRow("arc") << "G2 X1 Y0 I1" << -1;
    QTest::newRow("arc with a leading zero") << "G02X10Y0R5" << -1;
    // The number has to be exactly 20 or 21. 201 and 20.1 merely start with the same digits, and
    // G2 followed by 0.5 is not joined into a G20.
    QTest::newRow("another code") << "G201 G20.1 G2 0.5" << -1;
    // Text in parentheses or after a semicolon selects nothing.
    QTest::newRow("in a comment") << "G0 X1 (G20) ; G20" << -1;
    // A G right after another letter does not start a word, unlike a G after a digit.
    QTest::newRow("word letter before") << "MG20" << -1;
}

void TestMacroExecutor::selectedUnits()
{
    QFETCH(QString, line);
    QFETCH(int, units);
    const std::optional<GcodeUnits> selected = ::selectedUnits(line);
    QCOMPARE(selected ? int(*selected) : -1, units);
}

QCNC_TEST(TestMacroExecutor)
#include "TestMacroExecutor.moc"
