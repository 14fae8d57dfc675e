/*
 * Feeds status report lines to a CncStatus and checks the pin states it derives from them. The
 * fields Pn: and Op: fill the states of the controller, Xi: and Xo: those of the extension board;
 * states are kept by name, and several names may share one index. A line is a full snapshot, so a
 * field that is absent clears its pins, and repeating the same pins without analog values emits
 * nothing. Pins can also be read as lower-case properties. Many tests send several lines to one
 * object, so the order of the lines and the running signal counts belong together.
 */
#include "controller/CncStatus.h"
#include "controller/ExtentionStatus.h"
#include "controller/IOState.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace controller;

namespace {
// The indexes that are active, in ascending order.
QList<int> activeIndexes(const IOState &state)
{
    // activeSignals also lists indexes that are known but off, with an empty name, so those are
    // filtered out. Ascending order comes from the map.
    QList<int> result;
    const QMap<int, QString> active = state.activeSignals();
    for (auto it = active.constBegin(); it != active.constEnd(); ++it) {
        if (!it.value().isEmpty())
            result << it.key();
    }
    return result;
}
} // namespace

// The pins of the status report: the controller's inputs and outputs and the
// extension board's, matched to their signal indexes.
class TestIOState : public QObject
{
    Q_OBJECT
private slots:
    void inputPins_data();
    void inputPins();
    void outputPins_data();
    void outputPins();
    void nameTables();
    void activeSignalsPrefersTheFirstActiveName();
    void samePinsTwiceEmitOnce();
    void missingFieldClearsThePins();
    void analogInputs();
    void analogValuesMakeEveryLineAChange();
    void clearStatesKeepsNamesAndTellsTheViews();
    void assignUpdatesOnlyExistingProperties();
    void extensionBoard();
};

void TestIOState::inputPins_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("active");
    QTest::addColumn<QString>("text");
    // Letters without digits are separate names, so "XYZ" is three pins.
    QTest::newRow("letters") << "<Idle|Pn:XYZ>" << QList<int>{1, 2, 3} << "X Y Z";
    // A digit belongs to the letter before it: X2 is one name with index 13, not X together with
    // something else.
    QTest::newRow("second X is the second Y limit") << "<Idle|Pn:X2>" << QList<int>{13} << "X2";
    QTest::newRow("P11 is the probe") << "<Idle|Pn:P11>" << QList<int>{11} << "P11";
    // The text follows the index and not the line: Y2 is sent second but has index 13, so it comes
    // last.
    QTest::newRow("numbered and digits") << "<Idle|Pn:X1Y2P11I12>" << QList<int>{1, 11, 12, 13} << "X1 P11 I12 Y2";
    QTest::newRow("lower case skipped") << "<Idle|Pn:xZe>" << QList<int>{3} << "Z";
    QTest::newRow("ends at >") << "<Idle|Pn:H>" << QList<int>{8} << "H";
    // An unknown name is kept and shown, but it has no input of its own and lands on index 0.
    QTest::newRow("unknown token on index 0") << "<Idle|Pn:Q7>" << QList<int>{0} << "Q7";
    QTest::newRow("empty field") << "<Idle|Pn:|MPos:1,2,3>" << QList<int>{} << "";
}

void TestIOState::inputPins()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, active);
    QFETCH(QString, text);
    CncStatus status;
    status.handleResponseLine(line);
    QCOMPARE(activeIndexes(*status.inputs()), active);
    // Starts at 1 because index 0 collects unknown names. Pins that should be off are checked too,
    // not just those that are on.
    for (int index = 1; index <= 16; ++index)
        QCOMPARE(status.inputs()->isActive(index), active.contains(index));
    // simplified() trims and collapses white space, so the exact spacing of the text is not part
    // of the check.
    QCOMPARE(activeSignalsText(*status.inputs()).simplified(), text);
}

void TestIOState::outputPins_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("active");
    QTest::newRow("spindle and flood") << "<Run|Op:SF>" << QList<int>{1, 4};
    // S in the Pn: field must not switch on output 1, although the same letter names that output
    // in Op:.
    QTest::newRow("reverse and mist") << "<Run|Op:CM|Pn:S>" << QList<int>{2, 3};
    QTest::newRow("numbered") << "<Run|Op:O16O2>" << QList<int>{2, 16};
    QTest::newRow("none") << "<Run|Pn:S>" << QList<int>{};
}

void TestIOState::outputPins()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, active);
    CncStatus status;
    status.handleResponseLine(line);
    QCOMPARE(activeIndexes(*status.outputs()), active);
    QCOMPARE(status.outputs()->isActive(4), active.contains(4));
}

void TestIOState::nameTables()
{
    InputsState inputs;
    // There are 72 names in all, many of them sharing an index: X and AIN1 both lead to 1.
    QCOMPARE(inputs.indexes().size(), 16 + 40 + 14 + 2);
    QCOMPARE(inputs.indexOf("X"), 1);
    QCOMPARE(inputs.indexOf("AIN1"), 1);
    QCOMPARE(inputs.indexOf("P16"), 16);
    QCOMPARE(inputs.indexOf("E"), 15);
    QCOMPARE(inputs.indexOf("P12"), 0); // no input has index 12 among the P names
    // 0 is the answer for an unknown name, so it can never serve as the index of a real pin.
    QCOMPARE(inputs.indexOf("nothing"), 0);
    // Each known name has a state from the start, set to false.
    QCOMPARE(inputs.states().size(), inputs.indexes().size());
    QVERIFY(!inputs.isActive(1));

    OutputsState outputs;
    QCOMPARE(outputs.indexes().size(), 4 + 16);
    QCOMPARE(outputs.indexOf("M"), 3);

    BoardOutputsState boardOutputs;
    QStringList expected;
    for (int i = 1; i <= 16; ++i)
        expected << QStringLiteral("O%1").arg(i);
    // Map keys are ordered as text, with O10 before O2, so the expected names need the same
    // sorting.
    expected.sort();
    QCOMPARE(boardOutputs.indexes().keys(), expected);
    QCOMPARE(BoardInputsState().indexes().size(), 16);
}

void TestIOState::activeSignalsPrefersTheFirstActiveName()
{
    // X and X1 are both names of index 1. With both active only one can be reported, and it is the
    // one that sorts first.
    InputsState both;
    both.setActive("X");
    both.setActive("X1");
    QCOMPARE(both.activeSignals().value(1), QString("X"));
    InputsState second;
    second.setActive("X1");
    QCOMPARE(second.activeSignals().value(1), QString("X1"));
    QCOMPARE(second.activeSignals().value(2), QString()); // known, not active
    // Index 40 is beyond the 16 controller inputs but still has a name, so it has an entry even
    // when it is off.
    QVERIFY(second.activeSignals().contains(40));
}

void TestIOState::samePinsTwiceEmitOnce()
{
    CncStatus status;
    // Only the first line counts, as it changes the pins from none to X and Z.
    QSignalSpy spy(&status, &CncStatus::inputsChanged);
    status.handleResponseLine("<Idle|Pn:XZ>");
    status.handleResponseLine("<Idle|Pn:XZ>");
    QCOMPARE(spy.count(), 1);
    status.handleResponseLine("<Idle|Pn:ZX>"); // the same pins in another order
    QCOMPARE(spy.count(), 1);
}

void TestIOState::missingFieldClearsThePins()
{
    CncStatus status;
    // Sent before the spies exist, so the counts below belong to the next line alone.
    status.handleResponseLine("<Idle|Pn:Z|Op:S>");
    QSignalSpy inputs(&status, &CncStatus::inputsChanged);
    QSignalSpy outputs(&status, &CncStatus::outputsChanged);
    status.handleResponseLine("<Idle|MPos:0,0,0>");
    // One signal for the cleared set of pins. Leaving out a field has the same effect as reporting
    // it empty.
    QCOMPARE(inputs.count(), 1);
    QCOMPARE(outputs.count(), 1);
    for (bool active : status.inputs()->states())
        QVERIFY(!active);
    QVERIFY(!status.outputs()->isActive(1));
}

void TestIOState::analogInputs()
{
    InputsState inputs;
    inputs.setAnalogInput(1, 2.5);
    QCOMPARE(inputs.property("ain1").toDouble(), 2.5);
    // The lower-case analog name is not in the name table, where AIN1 has index 1, so it is
    // reported under index 0.
    QCOMPARE(inputs.activeSignals().value(0), QString("ain1"));
    QVERIFY(activeSignalsText(inputs).startsWith("ain1"));

    CncStatus status;
    QSignalSpy adc(&status, &CncStatus::adcValuesChanged);
    status.handleResponseLine("<Idle|Adc:0.01,3.3,-1>");
    // The small 0.01 and the negative -1 both read as 0, while 3.3 passes unchanged.
    QCOMPARE(status.adcValues(), (QList<double>{0.0, 3.3, 0.0}));
    // The position in the field gives the name: the second value becomes ain2.
    QCOMPARE(status.inputs()->property("ain2").toDouble(), 3.3);
    QCOMPARE(status.inputs()->property("ain3").toDouble(), 0.0);
    QCOMPARE(adc.count(), 1);
    status.handleResponseLine("<Idle|Pn:X>"); // no Adc: the list empties
    QVERIFY(status.adcValues().isEmpty());
    QCOMPARE(adc.count(), 2);
}

void TestIOState::analogValuesMakeEveryLineAChange()
{
    CncStatus status;
    QSignalSpy spy(&status, &CncStatus::inputsChanged);
    status.handleResponseLine("<Idle|Pn:X|Adc:1.5>");
    // The same line is sent three times and each one emits, unlike lines that carry pins alone.
    status.handleResponseLine("<Idle|Pn:X|Adc:1.5>");
    status.handleResponseLine("<Idle|Pn:X|Adc:1.5>");
    // The analog entries are never in a fresh state, so each "Pn:" step differs.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(status.inputs()->property("ain1").toDouble(), 1.5);
}

void TestIOState::clearStatesKeepsNamesAndTellsTheViews()
{
    CncStatus status;
    status.reset(); // scripts' pin properties exist from the first reset on
    status.handleResponseLine("<Idle|Pn:XZ>");
    QCOMPARE(status.inputs()->property("x").toInt(), 1);
    // Watches the state object itself rather than the CncStatus that holds it, since clearStates
    // is called on it directly.
    QSignalSpy spy(status.inputs(), &IOState::changed);
    status.inputs()->clearStates();
    // A view must not keep showing a pin that is no longer known to be on.
    QCOMPARE(spy.count(), 1);
    status.inputs()->clearStates(); // nothing was on: nothing to tell
    QCOMPARE(spy.count(), 1);
    for (bool active : status.inputs()->states())
        QVERIFY(!active);
    // The properties stay and turn to 0, so a script can go on reading them.
    QCOMPARE(status.inputs()->property("x").toInt(), 0);
    QCOMPARE(status.inputs()->property("z").toInt(), 0);
    QCOMPARE(status.inputs()->indexes().size(), InputsState().indexes().size());
}

void TestIOState::assignUpdatesOnlyExistingProperties()
{
    InputsState target;
    // Without this call the target would have no pin properties, and assign would have none to
    // update.
    target.clearStates(); // every pin becomes a property with 0
    InputsState source;
    source.setActive("Y");
    source.setActive("Q9"); // a stray token
    QSignalSpy spy(&target, &IOState::changed);
    target.assign(source);
    // Two names differ between the states, yet assign emits once for the whole set.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(target.property("y").toInt(), 1);
    QVERIFY(!target.property("q9").isValid()); // not copied: the target never had it
    // The stray name does reach the states, even though no property is made for it.
    QVERIFY(target.states().value("Q9"));
    target.assign(source); // equal states: nothing
    QCOMPARE(spy.count(), 1);

    // The copy is a plain IOState, and finding index 2 active shows that the link from Y to its
    // index is copied along with the states.
    IOState copy(source);
    QVERIFY(copy == source);
    QVERIFY(copy.isActive(2));
}

void TestIOState::extensionBoard()
{
    CncStatus status;
    QSignalSpy state(&status, &CncStatus::extBoardStatusChanged);
    QSignalSpy inputs(&status, &CncStatus::extBoardInputsChanged);
    QSignalSpy outputs(&status, &CncStatus::extBoardOutputsChanged);
    QCOMPARE(status.extBoardStatus(), DeviceStatus::DISCONECTED);

    testsupport::MessageCapture log;
    // All three fields change on this line, and each has a signal of its own. "I1I12" is split
    // into the names I1 and I12, so input 2 stays off.
    status.handleResponseLine("<Idle|Xs:Idle|Xi:I1I12|Xo:O3>");
    QCOMPARE(status.extBoardStatus(), DeviceStatus::IDLE);
    QCOMPARE(state.count(), 1);
    QCOMPARE(inputs.count(), 1);
    QCOMPARE(outputs.count(), 1);
    QVERIFY(status.extBoardInputs()->isActive(1));
    QVERIFY(status.extBoardInputs()->isActive(12));
    QVERIFY(!status.extBoardInputs()->isActive(2));
    QVERIFY(status.extBoardOutputs()->isActive(3));
    // The log prints the states in text order of their names, so I10 follows directly after I1.
    QVERIFY2(log.contains(R"([ext.status] Ext. board inputs changed: QMap(("I1", true)("I10", false))"),
             qPrintable(log.all()));

    status.handleResponseLine("<Idle|Xs:Idle|Xi:I1I12|Xo:O3>");
    QCOMPARE(state.count(), 1);
    QCOMPARE(inputs.count(), 1);

    status.handleResponseLine("<Idle|Xs:Jog|Xi:I>"); // a lone "I" is a name of its own
    QCOMPARE(status.extBoardStatus(), DeviceStatus::JOG);
    QVERIFY(status.extBoardInputs()->states().value("I"));
    // Xo: is absent from this line, which clears output 3 and brings the output signals to two.
    QVERIFY(!status.extBoardOutputs()->isActive(3));
    QCOMPARE(outputs.count(), 2);

    status.handleResponseLine("<Idle>"); // no board answers
    QCOMPARE(status.extBoardStatus(), DeviceStatus::DISCONECTED);
    // The three changes are idle, jog and disconnected; the second bare line below repeats the
    // last state and adds none.
    QCOMPARE(state.count(), 3);
    status.handleResponseLine("<Idle>");
    QCOMPARE(state.count(), 3);

    status.handleResponseLine("<Idle|Xs:Sleep>"); // unknown state text
    QCOMPARE(status.extBoardStatus(), DeviceStatus::UNKNOWN);
    // Taken after the unknown state, so that exactly one further change is attributed to the
    // reset.
    const int before = state.count();
    status.reset(); // nothing is known of the board until its next report
    QCOMPARE(status.extBoardStatus(), DeviceStatus::DISCONECTED);
    QCOMPARE(state.count(), before + 1);
}

// As the test class is defined in this source file, its moc output has to be included below.
QCNC_TEST(TestIOState)
#include "TestIOState.moc"
