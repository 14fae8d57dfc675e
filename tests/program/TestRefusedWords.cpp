/*
 * Runs single program lines through refused_words::check and compares the text it returns, where
 * an empty text means that the line passes. Each row also says what the program takes care of
 * itself, and lines() turns that into the Handled value given to the check. The last test runs a
 * whole program through checkProgram, which counts the refused lines but lists no more than the
 * given number of them.
 */
#include "program/ProgramData.h"
#include "program/RefusedWords.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

// The words of a program line that a GRBL-derived controller refuses, as
// the program would pass them on (a letter without its number, a number
// with an exponent, a G or M number that is no code or a code the board
// does not take, a tape mark), named line by line; what the program handles
// itself (its radius correction, a line a binding replaces, subprograms)
// and every other line passes, whatever its comments and words.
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
    // True when the program computes the cutter radius correction itself, so that G41 and G42 are
    // not reported.
    QTest::addColumn<bool>("radiusCorrection");
    QTest::addColumn<QString>("bound"); // a line a binding replaces: its word

    QTest::newRow("a move") << "G1 X10.5 Y-2 F500" << "" << false << "";
    QTest::newRow("words run together, lower case") << "g0x1y.5z-.25" << "" << false << "";
    QTest::newRow("blanks inside a word") << "G 1 X 10" << "" << false << "";
    QTest::newRow("codes with a decimal") << "G38.2 Z-10 F100" << "" << false << "";
    QTest::newRow("a safety line") << "G17 G21 G40 G49 G80 G90 G94 G91.1" << "" << false << "";
    QTest::newRow("probe, machine move, homes") << "G38.3 Z-5 F50" << "" << false << "";
    QTest::newRow("stored positions") << "G28.1 G30.1 G92.1 G53 G0 Z0" << "" << false << "";
    QTest::newRow("systems") << "G54 G59 G59.1 G59.3 G61" << "" << false << "";
    QTest::newRow("the board's tool table and rotation") << "G10 L1 P1 Z-5 G68 X0 Y0 R5 G69" << "" << false << "";
    QTest::newRow("tool change, spindle, coolant, outputs")
        << "T1 M6 M61 Q1 M3 S1000 M7 M8 M9 M5 M62 P1 M63 P1 M64 P2 M65 P2 M56" << "" << false << "";
    // G43.1 passes while plain G43 is refused further down: the decimal is part of the code.
    QTest::newRow("dynamic tool length") << "G43.1 Z5" << "" << false << "";
    QTest::newRow("pause and ends") << "M0 M1 M2 M30 M02" << "" << false << "";
    QTest::newRow("subprogram call and end, run by the program") << "M98 P100 L2 G65 P7 M17" << "" << false << "";
    QTest::newRow("tool length from the table") << "G43 H1 Z15" << "G43: a code the controller does not take" << false << "";
    QTest::newRow("drilling cycle") << "G81 R2 Z-5 F100" << "G81: a canned cycle, which the controller does not run"
                                    << false << "";
    // Several problems of a line come in the order of its words, joined by "; ".
    QTest::newRow("peck and boring cycles") << "G83 Z-5 Q1 G89 G73"
                                             << "G83: a canned cycle, which the controller does not run; G89: a canned "
                                                "cycle, which the controller does not run; G73: a canned cycle, which "
                                                "the controller does not run"
                                             << false << "";
    QTest::newRow("constant surface speed") << "G96 S200" << "G96: a code the controller does not take" << false << "";
    QTest::newRow("lathe diameter mode") << "G7" << "G7: a code the controller does not take" << false << "";
    QTest::newRow("spline") << "G5 X1 Y1" << "G5: a code the controller does not take" << false << "";
    // The second decimal counts: G38.25 must not be cut or rounded to G38.2, which passes above.
    QTest::newRow("a code of two decimals") << "G38.25 Z-1" << "G38.25: a code the controller does not take" << false << "";
    QTest::newRow("subprogram return of another dialect") << "M99" << "M99: a code the controller does not take" << false
                                                          << "";
    // The same line is refused here and passes in the next row; the radiusCorrection flag is the
    // one difference.
    QTest::newRow("radius compensation, the program's own off")
        << "G41 D1 X0 Y0"
        << "G41: cutter radius compensation, which the controller does not do (the program's own is off)" << false << "";
    QTest::newRow("radius compensation, the program's own on") << "G41 D1 X0 Y0" << "" << true << "";
    QTest::newRow("right of the path, the program's own on") << "G42 X1" << "" << true << "";
    QTest::newRow("a word a binding runs a macro for") << "M300 P1" << "" << false << "M300";
    // The binding is for M201 and the line holds M200, so the binding does not excuse it.
    QTest::newRow("a binding of another word") << "M200 P1" << "M200: a code the controller does not take" << false
                                               << "M201";
    // The predicate built in lines() rejects text with a parenthesis, so this row passes only if
    // the check strips the comment before it asks.
    QTest::newRow("a head's own word, with a comment") << "M100 (spindle head)" << "" << false << "M100";
    QTest::newRow("line number and program end") << "N120 M30" << "" << false << "";
    // Each word in the comment would be refused outside of it: two numbers beyond any code, a
    // letter without a number and an exponent.
    QTest::newRow("comment holding anything") << "G0 X1 (G999 X M9999 1E3)" << "" << false << "";
    QTest::newRow("semicolon comment") << "M3 S1000 ; X alone" << "" << false << "";
    QTest::newRow("comment only") << "(Part 7)" << "" << false << "";
    QTest::newRow("empty") << "" << "" << false << "";
    QTest::newRow("parameter") << "#1 = 5" << "" << false << "";
    QTest::newRow("expression") << "G1 X[#1 + 2]" << "" << false << "";
    QTest::newRow("macro expression") << "G0 X{x}" << "" << false << "";
    QTest::newRow("label") << "O100 sub" << "" << false << "";
    QTest::newRow("system command") << "$H" << "" << false << "";
    QTest::newRow("tape mark") << "%" << "%: a tape mark, which the controller does not take" << false << "";
    QTest::newRow("tape mark with a comment") << "% (part 7)" << "%: a tape mark, which the controller does not take"
                                              << false << "";
    // The slash does not hide the rest of the line: the words after it are checked as usual.
    QTest::newRow("block delete") << "/G0 X" << "X: no number" << false << "";

    QTest::newRow("a lone axis letter") << "X" << "X: no number" << false << "";
    QTest::newRow("a letter at the end") << "G0 X1 Y" << "Y: no number" << false << "";
    // The sign is reported along with the letter, since it was read as the beginning of a number.
    QTest::newRow("a sign alone") << "G1 X-" << "X-: no number" << false << "";
    // "no such code" is for numbers outside the range of codes, unlike G96 or M99 above, which are
    // codes that the controller does not take.
    QTest::newRow("G beyond any code") << "G999" << "G999: no such code" << false << "";
    QTest::newRow("M beyond any code") << "M9999" << "M9999: no such code" << false << "";
    QTest::newRow("a negative code") << "G-1 X0" << "G-1: no such code" << false << "";
    QTest::newRow("exponent") << "G1 X1E3 F100" << "X1E3: a number with an exponent" << false << "";
    // The word is reported in upper case however the program writes it.
    QTest::newRow("negative exponent, lower case") << "g1 x2.5e-2" << "X2.5E-2: a number with an exponent" << false << "";
    QTest::newRow("two problems") << "G999 X" << "G999: no such code; X: no number" << false << "";
}

void TestRefusedWords::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, problem);
    QFETCH(bool, radiusCorrection);
    QFETCH(QString, bound);
    refused_words::Handled handled;
    handled.radiusCorrection = radiusCorrection;
    // Without a bound word the predicate stays unset, which is the case of a program with no
    // bindings.
    if (!bound.isEmpty()) {
        // As a binding's pattern finds its word in the line.
        const QRegularExpression pattern(QStringLiteral("\\b%1\\b").arg(bound));
        // It is handed the line without its comment.
        handled.replaced = [pattern](const QString &text) {
            return !text.contains(QLatin1Char('(')) && pattern.match(text).hasMatch();
        };
    }
    QCOMPARE(refused_words::check(line, handled), problem);
}

void TestRefusedWords::programNamesTheFirstLinesAndCountsAll()
{
    // 18 lines in all: these five, twelve with an exponent and M30. Refused are G999, M9999, the
    // lone X and the twelve, which makes 15.
    QStringList text{"G21 G90", "G999", "G0 X1", "M9999", "X"};
    for (int i = 0; i < 12; ++i)
        text << QStringLiteral("G1 X%1E2").arg(i);
    text << QStringLiteral("M30");
    ProgramData data;
    // setText returns a null string on success and a message otherwise.
    QVERIFY(data.setText(text.join(QLatin1Char('\n'))).isNull());
    // An empty Handled, so nothing is excused, and a limit of 4 listed lines; the count goes on
    // beyond that limit.
    const refused_words::Report report = refused_words::checkProgram(data, {}, 4);
    QCOMPARE(report.count, 15);
    QCOMPARE(report.lines, (QList<int>{2, 4, 5, 6}));
    QCOMPARE(report.problems.first(), QStringLiteral("G999: no such code"));
    QCOMPARE(report.problems.last(), QStringLiteral("X0E2: a number with an exponent"));
}

QCNC_TEST(TestRefusedWords)
#include "TestRefusedWords.moc"
