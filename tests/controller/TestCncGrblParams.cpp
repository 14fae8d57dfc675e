/*
 * Feeds whole "$#" answers to the parser and checks the two things kept from them: a table of
 * tools and a set of named offsets. The helper builds an answer with fixed offset lines and the
 * tool lines of the case, so both kinds are parsed side by side. Each parse starts from nothing,
 * which means that tools do not pile up and that offsets missing from a later answer disappear.
 * Lookups by index or name return an optional, empty when there is no match.
 */
#include "controller/CncGrblParams.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::CncGrblParams;
using controller::CncToolParams;

// Lets the tool table be stored in a QVariant, which the data columns of Qt Test need.
Q_DECLARE_METATYPE(QList<CncToolParams>)

namespace {

// A "$#" answer of a three-axis controller around the given tool lines.
QStringList answer(const QStringList &toolLines)
{
    // The offset lines carry three values, TLO carries one, and PRB ends with an extra number
    // after a colon. The values 10.000 for G55 and 12.500 for TLO are the ones the offset cases
    // look for.
    QStringList lines = {"[G54:0.000,0.000,0.000]", "[G55:10.000,0.000,0.000]", "[G59.2:0.000,0.000,0.000]",
                         "[G28:0.000,0.000,0.000]", "[G92:0.000,0.000,0.000]", "[TLO:12.500]",
                         "[PRB:0.000,0.000,0.000:0]"};
    return lines + toolLines + QStringList{"ok"};
}

} // namespace

class TestCncGrblParams : public QObject
{
    Q_OBJECT
private slots:
    void toolLines_data();
    void toolLines();
    void shortToolLinesAreLogged();
    void outOfRangeIndexGivesNothing();
    void parsingAgainReplacesTheTable();
    void offsets_data();
    void offsets();
};

void TestCncGrblParams::toolLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<CncToolParams>>("table");
    QTest::newRow("no tool line") << answer({}) << QList<CncToolParams>{};
    QTest::newRow("one tool") << answer({"[T:1|0.000,0.000,25.400|1.500|3]"})
                              << QList<CncToolParams>{{25.4, 1.5, 3}};
    // Rows keep the order of the lines: tool 7 comes first and becomes row 0, tool 2 becomes row
    // 1. The tool number itself is not part of the stored row.
    QTest::newRow("answer order, not tool numbers")
        << answer({"[T:7|0.000,0.000,5.000|0.500|1]", "[T:2|0.000,0.000,-3.250|2.000|4]"})
        << QList<CncToolParams>{{5.0, 0.5, 1}, {-3.25, 2.0, 4}};
    // The line stops after the three offsets and is still accepted: 10.000 becomes the first
    // value, and the other two stay at 0.
    QTest::newRow("fractional last number gives pocket 0")
        << answer({"[T:2|0.000,0.000,10.000]"}) << QList<CncToolParams>{{10.0, 0.0, 0}};
    QTest::newRow("lower-case t is no tool line") << answer({"[t:1|0.000,0.000,25.400|1.500|3]"})
                                                  << QList<CncToolParams>{};
    QTest::newRow("no number") << answer({"[T:]"}) << QList<CncToolParams>{};
}

void TestCncGrblParams::toolLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<CncToolParams>, table);
    testsupport::MessageCapture quiet;
    CncGrblParams params;
    params.parseCncGrblParams(lines);
    QCOMPARE(params.toolParamsList(), table);
}

void TestCncGrblParams::shortToolLinesAreLogged()
{
    testsupport::MessageCapture log;
    CncGrblParams params;
    // Neither line adds a row, but the two give one error message between them, so the count below
    // must be exactly 1.
    params.parseCncGrblParams({"[T:3|1.5]", "[T:]"});
    QCOMPARE(params.count(), 0);
    QCOMPARE(log.all().count("??? Cannot parse tool params ???"), 1);
    QVERIFY(log.contains("parseCncGrblParams: \"[T:]\""));
}

void TestCncGrblParams::outOfRangeIndexGivesNothing()
{
    testsupport::MessageCapture quiet;
    CncGrblParams params;
    params.parseCncGrblParams(answer({"[T:1|0.000,0.000,25.400|1.500|3]"}));
    // The index is the row and not the tool number: tool 1 sits at row 0, and 1 is already past
    // the end.
    QVERIFY(params.toolParams(0).has_value());
    QCOMPARE(params.toolParams(0)->pocket, 3);
    QVERIFY(!params.toolParams(1));
    QVERIFY(!params.toolParams(-1));
    params.clear();
    QVERIFY(!params.toolParams(0));
}

void TestCncGrblParams::parsingAgainReplacesTheTable()
{
    testsupport::MessageCapture quiet;
    CncGrblParams params;
    const QStringList lines = answer({"[T:1|0.000,0.000,25.400|1.500|3]", "[T:2|0.000,0.000,1.000|1.000|1]"});
    params.parseCncGrblParams(lines);
    params.parseCncGrblParams(lines);
    // Two lines parsed twice must give 2 rows; appending would give 4.
    QCOMPARE(params.count(), 2);
}

void TestCncGrblParams::offsets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("a system") << "G55" << true << QList<double>{10.0, 0.0, 0.0};
    // The name is matched without regard to case, so "g59.2" finds the line that starts with
    // G59.2.
    QTest::newRow("a system with a point, asked in lower case") << "g59.2" << true << QList<double>{0.0, 0.0, 0.0};
    QTest::newRow("the G92 shift") << "G92" << true << QList<double>{0.0, 0.0, 0.0};
    QTest::newRow("the tool length offset") << "TLO" << true << QList<double>{12.5};
    QTest::newRow("not in the answer") << "G56" << false << QList<double>{};
    // PRB is present in the answer, yet asking for it must give an empty optional, just as for the
    // absent G56.
    QTest::newRow("the probe result is no offset") << "PRB" << false << QList<double>{};
}

// The offsets of the same answer, for what a resume compares.
void TestCncGrblParams::offsets()
{
    QFETCH(QString, name);
    QFETCH(bool, present);
    QFETCH(QList<double>, values);
    testsupport::MessageCapture quiet;
    CncGrblParams params;
    // Before the first answer no name is known, whatever the row asks for.
    QVERIFY(!params.offset(name));
    params.parseCncGrblParams(answer({"[T:1|0.000,0.000,25.400|1.500|3]"}));
    QCOMPARE(params.offset(name).has_value(), present);
    if (present)
        QCOMPARE(*params.offset(name), values);
    // A later answer without it takes it away.
    params.parseCncGrblParams({"[G54:1.000,2.000,3.000]", "ok"});
    QCOMPARE(params.offset(name).has_value(), name == QLatin1String("G54"));
}

QCNC_TEST(TestCncGrblParams)
#include "TestCncGrblParams.moc"
