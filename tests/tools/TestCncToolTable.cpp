#include "tests/support/BoardFree.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"
#include "tests/tools/ToolsRig.h"

#include "tools/CncToolTable.h"

#include <QTest>

#include <cmath>

using toolstest::Rig;

// The board's tool table written by the program: one entry per frame, its
// millimetres under G21 whatever the board's units, nothing written outside
// the board's table.
class TestCncToolTable : public QObject
{
    Q_OBJECT

private slots:
    void entryLines_data();
    void entryLines();
    void numbersOutsideTheTableWriteNothing_data();
    void numbersOutsideTheTableWriteNothing();
    void entryGoesInMillimetresUnderInches();
    void noBoardNoTable();
    void entriesBeyondTheMachineWriteNothing_data();
    void entriesBeyondTheMachineWriteNothing();
};

void TestCncToolTable::entryLines_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << 12.5 << 1.5 << "G10L1P2Z12.5R1.5T4";
    QTest::newRow("zeros") << 0.0 << 0.0 << "G10L1P2Z0R0T4";
    QTest::newRow("negative, rounded to a micron") << -11.23456 << 0.0004 << "G10L1P2Z-11.235R0T4";
    // Never an exponent, never a count of significant digits.
    QTest::newRow("large") << 150000.5 << 1e-7 << "G10L1P2Z150000.5R0T4";
}

void TestCncToolTable::entryLines()
{
    QFETCH(double, length);
    QFETCH(double, radius);
    QFETCH(QString, line);
    QCOMPARE(CncToolTable::entryLine(2, length, radius, 4), line);
}

void TestCncToolTable::numbersOutsideTheTableWriteNothing_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("past the table") << 7;
}

void TestCncToolTable::numbersOutsideTheTableWriteNothing()
{
    QFETCH(int, number);
    Rig rig(6);
    QVERIFY(rig.open());
    CncToolTable table(rig.board.controller.get());
    QCOMPARE(table.maxToolNumber(), 6);
    QVERIFY(!table.setCncTool(number, 10, 1, 1));
    testsupport::drainPostedEvents();
    QVERIFY(testsupport::boardIsFree(rig.board.controller.get()));
    QCOMPARE(rig.lines("G10"), QStringList());
    QCOMPARE(rig.lines("$G"), QStringList());

    // The last entry of the table is written.
    QVERIFY(table.setCncTool(6, 10, 1, 1));
    QVERIFY(rig.board.waitFor([&]() { return rig.board.fake.toolTable().value(5).z == 10.0; }));
    QCOMPARE(rig.lines("G10"), QStringList{"G10L1P6Z10R1T1"});
}

void TestCncToolTable::entryGoesInMillimetresUnderInches()
{
    Rig rig(6);
    QVERIFY(rig.open());
    const controller::command::TCommand inches = testsupport::sendWhenFree(rig.board.controller.get(), QStringLiteral("G20"));
    QVERIFY(rig.board.waitFor([&]() { return inches->isOk(); }));
    CncToolTable table(rig.board.controller.get());
    QVERIFY(table.setCncTool(2, 25.4, 2.54, 3));
    // The frame ends with the board's modes given back.
    QVERIFY(rig.board.waitFor([&]() { return !rig.lines("G10").isEmpty() && testsupport::boardIsFree(rig.board.controller.get()); }));
    // The board stores millimetres; a line taken in G20 would be 25.4 times too long.
    const auto entry = rig.board.fake.toolTable().value(1);
    QCOMPARE(entry.z, 25.4);
    QCOMPARE(entry.r, 2.54);
    QCOMPARE(entry.tool, 3);
    // The board's inches are given back after the entry.
    const QStringList sent = rig.board.fake.receivedCommands();
    const int at = sent.indexOf(QStringLiteral("G10L1P2Z25.4R2.54T3"));
    QVERIFY2(at > 0 && sent.mid(0, at).join(QLatin1Char(' ')).contains(QLatin1String("G21")), qPrintable(sent.join(", ")));
    QVERIFY2(sent.mid(at + 1).join(QLatin1Char(' ')).contains(QLatin1String("G20")), qPrintable(sent.join(", ")));
}

void TestCncToolTable::noBoardNoTable()
{
    controller::Controller controller;
    CncToolTable table(&controller);
    QCOMPARE(table.maxToolNumber(), 0);
    QVERIFY(!table.setCncTool(1, 10, 1, 1));
}

void TestCncToolTable::entriesBeyondTheMachineWriteNothing_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("pocket");
    QTest::addColumn<bool>("written");
    // The fake board's Z travel is 200 mm.
    QTest::newRow("a length of 1e20") << 1e20 << 1.0 << 1 << false;
    QTest::newRow("a length beyond the Z travel") << -250.0 << 1.0 << 1 << false;
    QTest::newRow("a length at the Z travel") << -200.0 << 1.0 << 1 << true;
    QTest::newRow("a radius below 0") << 10.0 << -1.0 << 1 << false;
    QTest::newRow("a radius of NaN") << 10.0 << std::nan("") << 1 << false;
    QTest::newRow("a pocket below 0") << 10.0 << 1.0 << -3 << false;
}

// The tool table offsets every move the tool makes: an entry the machine
// cannot use is not written, and the operator is told.
void TestCncToolTable::entriesBeyondTheMachineWriteNothing()
{
    QFETCH(double, length);
    QFETCH(double, radius);
    QFETCH(int, pocket);
    QFETCH(bool, written);
    Rig rig(6);
    testsupport::RecordingUserInterface ui;
    rig.provider.userInterfaceObject = &ui;
    QVERIFY(rig.open());
    CncToolTable table(rig.board.controller.get());
    QCOMPARE(table.setCncTool(2, length, radius, pocket), written);
    QVERIFY(rig.board.waitFor([&]() { return testsupport::boardIsFree(rig.board.controller.get()); }));
    testsupport::drainPostedEvents();
    QCOMPARE(rig.lines("G10").size(), written ? 1 : 0);
    QCOMPARE(ui.dialogs.size(), written ? 0 : 1);
    if (!written)
        QVERIFY2(ui.dialogs.first().text.startsWith(QStringLiteral("Tool 2 was not written")), qPrintable(ui.texts()));
}

QCNC_TEST(TestCncToolTable)
#include "TestCncToolTable.moc"
