/*
 * Checks the conversions between the tool type enum and its three outside forms: a plain integer,
 * an identifier and a display text. Two of the tests are table driven: a method ending in _data
 * fills the rows, and Qt Test runs the method of the same name once per row. The tables carry enum
 * values as int, and the test bodies cast them back where a conversion needs the enum.
 */
#include "controller/Tool.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::Tool;

class TestTool : public QObject
{
    Q_OBJECT
private slots:
    void toToolType_data();
    void toToolType();
    void identifiers_data();
    void identifiers();
    void displayTexts();
};

void TestTool::toToolType_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("type");
    QTest::newRow("0") << 0 << int(Tool::Milling);
    QTest::newRow("3") << 3 << int(Tool::TangentialBlade);
    QTest::newRow("4") << 4 << int(Tool::Plasma);
    // Integers outside the known range become None: 5 and 7 lie past Plasma at 4, and -1 lies
    // below Milling.
    QTest::newRow("5") << 5 << int(Tool::None);
    QTest::newRow("7") << 7 << int(Tool::None);
    QTest::newRow("-1") << -1 << int(Tool::None);
}

void TestTool::toToolType()
{
    QFETCH(int, value);
    QFETCH(int, type);
    QCOMPARE(int(Tool::toToolType(value)), type);
}

void TestTool::identifiers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("back");
    QTest::newRow("milling") << int(Tool::Milling) << "milling" << int(Tool::Milling);
    QTest::newRow("laser") << int(Tool::Laser) << "laser" << int(Tool::Laser);
    QTest::newRow("lathe") << int(Tool::Lathe) << "lathe" << int(Tool::Lathe);
    QTest::newRow("blade") << int(Tool::TangentialBlade) << "tanblade" << int(Tool::TangentialBlade);
    QTest::newRow("plasma") << int(Tool::Plasma) << "plasma" << int(Tool::Plasma);
    // None does not survive the round trip: "not set" falls back to Milling.
    QTest::newRow("none") << int(Tool::None) << "not set" << int(Tool::Milling);
}

void TestTool::identifiers()
{
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(int, back);
    // The way back has its own column because two types, Milling and None, both return as Milling.
    QCOMPARE(Tool::typeId(Tool::ToolType(type)), id);
    QCOMPARE(int(Tool::typeFromId(id)), back);
}

void TestTool::displayTexts()
{
    QCOMPARE(Tool::typeText(Tool::TangentialBlade), QString("Tang. blade"));
    QCOMPARE(Tool::typeText(Tool::None), QString("not set"));
    // Unlike typeFromId(), the text lookup accepts "not set" and gives None.
    QCOMPARE(Tool::typeFromText("not set"), Tool::None);
    QCOMPARE(Tool::typeFromText("Tang. blade"), Tool::TangentialBlade);
    QCOMPARE(Tool::typeFromText("Lathe"), Tool::Lathe);
    // Capitalised texts are no identifiers and fall back to Milling.
    QCOMPARE(Tool::typeFromId("Laser"), Tool::Milling);
    QCOMPARE(Tool::typeFromId("Milling"), Tool::Milling);
}

QCNC_TEST(TestTool)
#include "TestTool.moc"
