/*
 * Replays short scripts of steps against a HandedOnLines and checks which numbers still find their
 * command. linesByNumber_data() gives the bound, the steps and the expected end state;
 * linesByNumber() plays the steps, then looks numbers up and compares the sizes of the ring and of
 * the lines set aside. The commands are owned by the test, so a step can drop a line or let its
 * command go, independently of each other.
 */
#include "controller/HandedOnLines.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QHash>
#include <QTest>

#include <climits>

using controller::HandedOnLines;
using controller::command::TCommand;

// The send queue's record of the lines it handed on, by their numbers: what
// a number finds after lines came and went in and out of turn, past the
// ring's bound, across the numbers' wrap.
class TestHandedOnLines : public QObject
{
    Q_OBJECT
private slots:
    void linesByNumber_data();
    void linesByNumber();
};

void TestHandedOnLines::linesByNumber_data()
{
    // Steps: "+n" hands line n on (its command kept), "-n" drops it as the
    // queue does when its command goes, "xn" lets its command go unsaid.
    QTest::addColumn<int>("bound");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QList<int>>("notFound");
    QTest::addColumn<int>("ring");
    QTest::addColumn<int>("aside");
    QTest::newRow("dropped in turn") << 8 << QStringList{"+0", "+1", "+2", "-0", "-1"} << QList<int>{2}
                                     << QList<int>{0, 1} << 1 << 0;
    // A line dropped from the middle keeps its place: the ring still spans 0 to 2 and counts 3. In
    // the next row dropping 0 frees the dropped places behind it too, which gives 0.
    QTest::newRow("dropped out of turn") << 8 << QStringList{"+0", "+1", "+2", "-1"} << QList<int>{0, 2}
                                         << QList<int>{1} << 3 << 0;
    QTest::newRow("the oldest dropped last") << 8 << QStringList{"+0", "+1", "+2", "-1", "-2", "-0"} << QList<int>{}
                                             << QList<int>{0, 1, 2} << 0 << 0;
    // With 0 to 2 the ring is full, so 3 pushes 0 aside, and the dropped 1 and 2 need no place.
    // After 3 and 4 have gone too, the ring holds 5 alone.
    QTest::newRow("a kept line moves aside past the bound")
        << 3 << QStringList{"+0", "+1", "-1", "+2", "-2", "+3", "-3", "+4", "-4", "+5"} << QList<int>{0, 5}
        << QList<int>{1, 2, 3, 4} << 1 << 1;
    QTest::newRow("a kept line aside is dropped there")
        << 2 << QStringList{"+0", "+1", "+2", "+3", "-0"} << QList<int>{1, 2, 3} << QList<int>{0} << 2 << 1;
    // 0 does not continue the ring after INT_MAX: both older lines move aside and the ring starts
    // again with 0 and 1. Dropping INT_MAX then leaves one aside.
    QTest::newRow("numbers wrap") << 8 << QStringList{"+2147483646", "+2147483647", "+0", "+1", "-2147483647"}
                                  << QList<int>{INT_MAX - 1, 0, 1} << QList<int>{INT_MAX} << 2 << 1;
    QTest::newRow("the last number dropped alone") << 8 << QStringList{"+2147483647", "-2147483647", "+0"}
                                                   << QList<int>{0} << QList<int>{INT_MAX} << 1 << 0;
    QTest::newRow("a gap starts the ring again") << 8 << QStringList{"+0", "+1", "+5", "+6"}
                                                 << QList<int>{0, 1, 5, 6} << QList<int>{2, 4, 7} << 2 << 2;
    // The second 5 does not follow 6, so the ring starts again with it; only 6 stays aside, as the
    // old 5 is replaced.
    QTest::newRow("a number again names its new line") << 8 << QStringList{"+5", "+6", "+5"} << QList<int>{5, 6}
                                                       << QList<int>{} << 1 << 1;
    // The place in the ring remains, hence 2, though its command is no longer found.
    QTest::newRow("a command gone unsaid is found no more") << 8 << QStringList{"+0", "+1", "x0"} << QList<int>{1}
                                                            << QList<int>{0} << 2 << 0;
    QTest::newRow("an unknown number dropped changes nothing")
        << 8 << QStringList{"+3", "-2", "-9", "-4"} << QList<int>{3} << QList<int>{2, 4, 9} << 1 << 0;
    QTest::newRow("nothing yet") << 8 << QStringList{} << QList<int>{} << QList<int>{0, -1} << 0 << 0;
}

void TestHandedOnLines::linesByNumber()
{
    QFETCH(int, bound);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, found);
    QFETCH(QList<int>, notFound);
    QFETCH(int, ring);
    QFETCH(int, aside);
    HandedOnLines lines(bound);
    // Holds the commands alive, as the record does not: removing one here is what an "x" step
    // does.
    QHash<int, TCommand> kept;
    for (const QString &step : steps) {
        const int number = step.mid(1).toInt();
        if (step.startsWith(QLatin1Char('+'))) {
            kept.insert(number, testsupport::textCommand(QStringLiteral("G1X%1").arg(number)));
            lines.insert(number, kept.value(number));
        } else if (step.startsWith(QLatin1Char('-'))) {
            // The command stays in kept, so a number not found afterwards is due to remove()
            // alone.
            lines.remove(number);
        } else {
            kept.remove(number);
        }
    }
    for (int number : found) {
        QVERIFY2(lines.contains(number), qPrintable(QString::number(number)));
        // Compares the command object, not its text: in the row that hands 5 on twice, both
        // commands read "G1X5".
        QCOMPARE(lines.value(number).data(), kept.value(number).data());
    }
    for (int number : notFound) {
        QVERIFY2(!lines.contains(number), qPrintable(QString::number(number)));
        QVERIFY(!lines.value(number));
    }
    QCOMPARE(lines.ringSize(), ring);
    QCOMPARE(lines.asideCount(), aside);
    kept.clear();
    testsupport::drainPostedEvents();
}

QCNC_TEST(TestHandedOnLines)
#include "TestHandedOnLines.moc"
