#include "program/ProgramData.h"
#include "program/ProgramModes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// The modes a program's own words have given before a line: what a resume
// selects again and records, where no "$G" was read while the run went on.
class TestProgramModes : public QObject
{
    Q_OBJECT
private slots:
    void modesBeforeALine_data();
    void modesBeforeALine();
    void readsOnOrStartsAgain();
};

void TestProgramModes::modesBeforeALine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("system"); // empty: none given

    QTest::newRow("nothing given") << "G0 X1\nG1 X2 F100" << 2 << QString();
    QTest::newRow("a system on a line of its own") << "G55\nG0 X1\nG1 X2" << 2 << "G55";
    QTest::newRow("with other words, in lower case") << "g21 g90 g56 g0 x1\nG1 X2" << 1 << "G56";
    // The line itself sets its own words when it runs.
    QTest::newRow("the line's own words are not yet in effect") << "G0 X1\nG57 G1 X2" << 1 << QString();
    QTest::newRow("the last word wins") << "G54\nG20\nG91\nG59.1\nG1 X1" << 4 << "G59.1";
    QTest::newRow("a comment says nothing") << "G55\n(G56 G20) G0 X1 ; G57\nG1 X2" << 2 << "G55";
    // The board's program end selects G54.
    QTest::newRow("a program end") << "G56 G20 G91 T4\nG0 X1\nM30\nG0 X2" << 3 << "G54";
    QTest::newRow("past the end") << "G58\nG0 X1" << 10 << "G58";
}

void TestProgramModes::modesBeforeALine()
{
    QFETCH(QString, program);
    QFETCH(int, line);
    QFETCH(QString, system);
    ProgramData data;
    QVERIFY(data.setText(program).isNull());
    ProgramModesReader reader;
    QCOMPARE(reader.before(data, line).system, system);
}

// Asked every second while a run goes on, for a line further on each time:
// it reads on; asked for an earlier line, or after an edit, it reads the
// lines again.
void TestProgramModes::readsOnOrStartsAgain()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G0 X0\nG55\nG0 X1\nG56\nG0 X2\nG0 X3")).isNull());
    ProgramModesReader reader;
    QCOMPARE(reader.before(data, 1).system, QString());
    QCOMPARE(reader.before(data, 3).system, QStringLiteral("G55"));
    QCOMPARE(reader.before(data, 5).system, QStringLiteral("G56"));
    QCOMPARE(reader.before(data, 2).system, QStringLiteral("G55"));
    data.setLineText(1, QStringLiteral("G57"));
    QCOMPARE(reader.before(data, 3).system, QStringLiteral("G57"));
}

QCNC_TEST(TestProgramModes)
#include "TestProgramModes.moc"
