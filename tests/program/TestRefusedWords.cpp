#include "program/ProgramData.h"
#include "program/RefusedWords.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// The words of a program line that a GRBL-derived controller refuses and
// this program's reading drops or reads as 0 (a letter without its number,
// a number with an exponent, a G or M number that is no code), named line
// by line; every other line passes, whatever its codes, comments and words.
class TestRefusedWords : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void programNamesTheFirstLinesAndCountsAll();
};

void TestRefusedWords::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("problem"); // empty: the board takes it

    QTest::newRow("a move") << "G1 X10.5 Y-2 F500" << "";
    QTest::newRow("words run together, lower case") << "g0x1y.5z-.25" << "";
    QTest::newRow("blanks inside a word") << "G 1 X 10" << "";
    QTest::newRow("codes with a decimal") << "G38.2 Z-10 F100" << "";
    // Only the board knows whether it has G43: nothing is said of it.
    QTest::newRow("a code the board may not have") << "G43 H1" << "";
    QTest::newRow("line number and program end") << "N120 M30" << "";
    QTest::newRow("comment holding anything") << "G0 X1 (G999 X M9999 1E3)" << "";
    QTest::newRow("semicolon comment") << "M3 S1000 ; X alone" << "";
    QTest::newRow("comment only") << "(Part 7)" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("parameter") << "#1 = 5" << "";
    QTest::newRow("expression") << "G1 X[#1 + 2]" << "";
    QTest::newRow("macro expression") << "G0 X{x}" << "";
    QTest::newRow("label") << "O100 sub" << "";
    QTest::newRow("system command") << "$H" << "";
    QTest::newRow("tape mark") << "%" << "";
    QTest::newRow("block delete") << "/G0 X" << "X: no number";

    QTest::newRow("a lone axis letter") << "X" << "X: no number";
    QTest::newRow("a letter at the end") << "G0 X1 Y" << "Y: no number";
    QTest::newRow("a sign alone") << "G1 X-" << "X-: no number";
    QTest::newRow("G beyond any code") << "G999" << "G999: no such code";
    QTest::newRow("M beyond any code") << "M9999" << "M9999: no such code";
    QTest::newRow("a negative code") << "G-1 X0" << "G-1: no such code";
    QTest::newRow("exponent") << "G1 X1E3 F100" << "X1E3: a number with an exponent";
    QTest::newRow("negative exponent, lower case") << "g1 x2.5e-2" << "X2.5E-2: a number with an exponent";
    QTest::newRow("two problems") << "G999 X" << "G999: no such code; X: no number";
}

void TestRefusedWords::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, problem);
    QCOMPARE(refused_words::check(line), problem);
}

void TestRefusedWords::programNamesTheFirstLinesAndCountsAll()
{
    QStringList text{"G21 G90", "G999", "G0 X1", "M9999", "X"};
    for (int i = 0; i < 12; ++i)
        text << QStringLiteral("G1 X%1E2").arg(i);
    text << QStringLiteral("M30");
    ProgramData data;
    QVERIFY(data.setText(text.join(QLatin1Char('\n'))).isNull());
    const refused_words::Report report = refused_words::checkProgram(data, 4);
    QCOMPARE(report.count, 15);
    QCOMPARE(report.lines, (QList<int>{2, 4, 5, 6}));
    QCOMPARE(report.problems.first(), QStringLiteral("G999: no such code"));
    QCOMPARE(report.problems.last(), QStringLiteral("X0E2: a number with an exponent"));
}

QCNC_TEST(TestRefusedWords)
#include "TestRefusedWords.moc"
