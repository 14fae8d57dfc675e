/*
 * Fixes how a line of G-code is cut into words and how those words become codes, labels and
 * numbers. tokenize() only splits, while parse() also classifies and carries the modal motion and
 * the used-axis flags from line to line. Every slot starts with a new lexer, but within a slot the
 * order of the parsed lines matters. describe() turns the lexer's state into one text, so a table
 * row can state the whole result. The free functions for code words, numbers, comments and tool
 * words are checked on their own.
 */
#include "program/GcodeLineLexer.h"
#include "tests/support/TestRegistry.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>

namespace {

QString number(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    // Nine significant digits are enough to tell any two floats apart, and QString::number()
    // ignores the default locale, which numbersIgnoreTheLocale() relies on.
    return QString::number(v, 'g', 9);
}

// The lexer's view of its last line in one comparable text, listing only what
// is present: "G[256] M[] O[] X10 Y-0.5 F100 P0 L1 mode2".
QString describe(const GcodeLineLexer &lexer)
{
    QStringList parts;
    QStringList codes;
    for (quint16 c : lexer.gCodes())
        codes << QString::number(c);
    parts << "G[" + codes.join(',') + "]";
    codes.clear();
    for (quint16 c : lexer.mCodes())
        codes << QString::number(c);
    parts << "M[" + codes.join(',') + "]";
    codes.clear();
    for (qint32 o : lexer.oLabels())
        codes << QString::number(o);
    parts << "O[" + codes.join(',') + "]";
    // The letters are in the index order of axisValues(): 0 is X, 3 is A, 5 is C. An entry of NaN
    // means that the line has no such word.
    static const char axes[] = "XYZABC";
    for (int i = 0; i < 6; ++i) {
        if (!std::isnan(lexer.axisValues()[i]))
            parts << QLatin1Char(axes[i]) + number(lexer.axisValues()[i]);
    }
    static const char arcs[] = "IJKR";
    for (int i = 0; i < 4; ++i) {
        if (!std::isnan(lexer.arcValues()[i]))
            parts << QLatin1Char(arcs[i]) + number(lexer.arcValues()[i]);
    }
    // w.kind is used as an index into this string, so the order of the letters has to follow the
    // numbering of the kinds.
    static const char scalars[] = "FSTDH";
    for (const GcodeLineLexer::ScalarWord &w : lexer.scalarWords())
        parts << QLatin1Char(scalars[w.kind]) + number(w.value);
    // P and L are listed even when the line has neither, and then show their defaults, 0 and 1.
    parts << "P" + number(lexer.pValue()) << "L" + number(lexer.lValue());
    parts << "mode" + QString::number(lexer.axisWordMode());
    return parts.join(' ');
}

QStringList wordsOf(const GcodeLineLexer &lexer)
{
    QStringList words;
    for (const GcodeLineLexer::Word &w : lexer.words())
        words << w.view().toString();
    return words;
}

} // namespace

class TestGcodeLexer : public QObject
{
    Q_OBJECT
private slots:
    void splitsWords_data();
    void splitsWords();
    void classifiesLines_data();
    void classifiesLines();
    void lineWithoutWordsKeepsPreviousValues_data();
    void lineWithoutWordsKeepsPreviousValues();
    void axisUsedFlagsStay();
    void codeEncoding_data();
    void codeEncoding();
    void numbersIgnoreTheLocale();
    void wordValueMatchesToolkitConversion();
    void longLinesAndWords();
    void hugeLines_data();
    void hugeLines();
    void stripCommentsRemovesBothStyles_data();
    void stripCommentsRemovesBothStyles();
    void extractToolNumberFindsFirstTWord_data();
    void extractToolNumberFindsFirstTWord();
    void toolSelectionAndChangeWords_data();
    void toolSelectionAndChangeWords();
};

// A word ends where a letter or a minus follows its number. Blanks, comments and other ignored
// characters vanish without ending it.
void TestGcodeLexer::splitsWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("comment inside") << "g1x-2.5 (comment) y3" << QStringList({"G1", "X-2.5", "Y3"});
    QTest::newRow("blank inside a word") << "G 1" << QStringList({"G1"});
    QTest::newRow("blank between letter and number") << "x 5" << QStringList({"X5"});
    // The minus closes X1 and is itself dropped, which leaves a second word without a letter.
    QTest::newRow("minus ends a number") << "X1-2" << QStringList({"X1", "2"});
    QTest::newRow("comment does not end a word") << "G1(c)2" << QStringList({"G12"});
    // A letter starts a new word only after a number, so G and X stay together here.
    QTest::newRow("joined letters") << "GX1" << QStringList({"GX1"});
    QTest::newRow("letters end numbers") << "N10G1X5.5Y-.5" << QStringList({"N10", "G1", "X5.5", "Y-.5"});
    // Parentheses are counted by depth: stopping at the first closing one would leave "c" behind
    // as a word.
    QTest::newRow("nested comment") << "(a (b) c) X5" << QStringList({"X5"});
    QTest::newRow("semicolon comment") << "G1 X10 ; Y20" << QStringList({"G1", "X10"});
    // A semicolon wins even inside parentheses, so X5 is lost with the rest of the line.
    QTest::newRow("semicolon inside parentheses ends the line") << "(note; more) X5" << QStringList();
    QTest::newRow("unclosed comment") << "G0 (to the end X9" << QStringList({"G0"});
    QTest::newRow("other characters dropped") << "%G0#X1*" << QStringList({"G0", "X1"});
    QTest::newRow("only first letter upper-cased") << "gx1" << QStringList({"Gx1"});
    QTest::newRow("tab and CR") << "G0\tX1\r" << QStringList({"G0", "X1"});
    // Any Unicode letter counts as one, so it joins G0 and, being first, is the letter that is
    // upper-cased.
    QTest::newRow("unicode letter joins") << QString::fromUtf8("\xc3\xa9G0") << QStringList({QString::fromUtf8("\xc3\x89G0")});
}

void TestGcodeLexer::splitsWords()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    GcodeLineLexer lexer;
    // The return value tells whether the line had any words at all.
    QCOMPARE(lexer.tokenize(line), !words.isEmpty());
    QCOMPARE(wordsOf(lexer), words);
}

// A code is stored as its number times 256 plus its first decimal, so G1 is 256 and G90.1 is 90 *
// 256 + 1 = 23041. In these rows the mode is 2 after a motion code, 1 after G92 or G10, 3 after
// G43.1 and 0 without such a code.
void TestGcodeLexer::classifiesLines_data()
{
    // Lines before the last one set the modal motion.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    QTest::newRow("semicolon drops words") << QStringList({"G1 X10 ; Y20"}) << "G[256] M[] O[] X10 P0 L1 mode2";
    // An axis word without a code of its own adds the modal motion, which is G0 (code 0) in a new
    // lexer.
    QTest::newRow("nested comment") << QStringList({"(a (b) c) X5"}) << "G[0] M[] O[] X5 P0 L1 mode0";
    QTest::newRow("joined axes") << QStringList({"x5y-0.5"}) << "G[0] M[] O[] X5 Y-0.5 P0 L1 mode0";
    QTest::newRow("G90.1 is not modal motion") << QStringList({"G90.1"}) << "G[23041] M[] O[] P0 L1 mode0";
    QTest::newRow("axis word repeats modal motion") << QStringList({"G1 X1", "Y2"}) << "G[256] M[] O[] Y2 P0 L1 mode0";
    // G92 claims the axis word for itself, so the modal G1 is not added beside 23552.
    QTest::newRow("G92 takes axis words") << QStringList({"G1 X1", "G92 X0"}) << "G[23552] M[] O[] X0 P0 L1 mode1";
    QTest::newRow("G10 parameters") << QStringList({"G10 L20 P1 X0"}) << "G[2560] M[] O[] X0 P1 L20 mode1";
    QTest::newRow("G43.1 tool length") << QStringList({"G43.1 Z2"}) << "G[11009] M[] O[] Z2 P0 L1 mode3";
    // X10 comes before any code of its line and so adds the modal G1 first; the G0 after it then
    // follows as a second code.
    QTest::newRow("axis before motion") << QStringList({"G1", "X10 G0"}) << "G[256,0] M[] O[] X10 P0 L1 mode2";
    // G38.2 (38 * 256 + 2 = 9730) does not claim the axis word, so Z-5 still adds the modal G0.
    // Plain G38 in the next row does count as a motion.
    QTest::newRow("probe then modal") << QStringList({"G0", "G38.2 Z-5"}) << "G[9730,0] M[] O[] Z-5 P0 L1 mode0";
    QTest::newRow("G38 is modal") << QStringList({"G38 Z-5"}) << "G[9728] M[] O[] Z-5 P0 L1 mode2";
    QTest::newRow("arc words") << QStringList({"G2 X0 Y0 I-5 J-5 K0 R3"})
                               << "G[512] M[] O[] X0 Y0 I-5 J-5 K0 R3 P0 L1 mode2";
    // An arc word is enough to repeat the modal motion: I2 alone gives G3 again, 3 * 256 = 768.
    QTest::newRow("arc word alone repeats arc") << QStringList({"G3 X1 I1", "I2"})
                                                << "G[768] M[] O[] I2 P0 L1 mode0";
    QTest::newRow("scalars in order") << QStringList({"F100 S2000 T3 D1 H2"})
                                      << "G[] M[] O[] F100 S2000 T3 D1 H2 P0 L1 mode0";
    QTest::newRow("subprogram call") << QStringList({"M98 P100 L2"}) << "G[] M[25088] O[] P100 L2 mode0";
    // Labels are read as decimal integers: leading zeros are ignored, and text that is no number
    // gives 0.
    QTest::newRow("labels") << QStringList({"O100 O0012 Oabc"}) << "G[] M[] O[100,12,0] P0 L1 mode0";
    QTest::newRow("line numbers and unknown letters") << QStringList({"N10 E5 Q1 U2 V3 W4 M3"})
                                                      << "G[] M[768] O[] P0 L1 mode0";
    // An unreadable number still counts as a word with the value 0, so both axes are present and
    // the modal motion is added.
    QTest::newRow("bad numbers are 0") << QStringList({"X1.2.3 Y"}) << "G[0] M[] O[] X0 Y0 P0 L1 mode0";
    QTest::newRow("lower case") << QStringList({"g0 z5 m5"}) << "G[0] M[1280] O[] Z5 P0 L1 mode2";
    // 81 * 256 = 20736 stays modal, so X5 on the next line repeats the cycle, while R1 and Z-3 are
    // not carried over.
    QTest::newRow("canned cycle is modal") << QStringList({"G81 R1 Z-3", "X5"}) << "G[20736] M[] O[] X5 P0 L1 mode0";
    // "GP1" read its P as a digit: G321, whose low 16 bits made a G65 call.
    QTest::newRow("letters in a code word are no call") << QStringList({"GP1 P100 L2"}) << "G[] M[] O[] P100 L2 mode0";
    // G-0, M-98 and MP17 are dropped without touching the modal G1, which X5 then repeats.
    QTest::newRow("invalid codes change no mode") << QStringList({"G1", "G-0 M-98 MP17 X5"})
                                                  << "G[256] M[] O[] X5 P0 L1 mode0";
}

void TestGcodeLexer::classifiesLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    GcodeLineLexer lexer;
    // One lexer reads all lines in turn, so the earlier ones shape the modal state; only the
    // result of the last line is compared.
    for (const QString &line : lines)
        QVERIFY(lexer.parse(line));
    QCOMPARE(describe(lexer), expected);
}

void TestGcodeLexer::lineWithoutWordsKeepsPreviousValues_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   \t ";
    QTest::newRow("comment") << "(only a comment)";
    QTest::newRow("semicolon comment") << "; note G0 X1";
    QTest::newRow("percent") << "%";
}

void TestGcodeLexer::lineWithoutWordsKeepsPreviousValues()
{
    QFETCH(QString, line);
    GcodeLineLexer lexer;
    QVERIFY(lexer.parse(QStringLiteral("G1 X3 F200")));
    const QString before = describe(lexer);
    // parse() returns false for a line without words and keeps the previous values, so a caller
    // has to check the result before taking them for this line's.
    QVERIFY(!lexer.parse(line));
    QCOMPARE(describe(lexer), before);
}

void TestGcodeLexer::axisUsedFlagsStay()
{
    GcodeLineLexer lexer;
    QVERIFY(lexer.parse(QStringLiteral("G0 X1")));
    QVERIFY(lexer.parse(QStringLiteral("G1 A90")));
    // The flags add up over all lines: X and A come from the two lines above, Y from a move and C
    // from G92, while Z and B never occur.
    for (const char *line : {"G1 Y2", "M5", "G92 C0"})
        QVERIFY(lexer.parse(QString::fromLatin1(line)));
    const bool *used = lexer.axisUsed();
    QVERIFY(used[0] && used[1] && !used[2] && used[3] && !used[4] && used[5]);
    // Neither M5 nor G92 replaces the modal motion, so G1 is still in force.
    QCOMPARE(lexer.modalMotion(), quint16(256));
}

void TestGcodeLexer::codeEncoding_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("code");
    QTest::newRow("G1") << "G1" << 256;
    QTest::newRow("G01") << "G01" << 256;
    QTest::newRow("G38.2") << "G38.2" << 9730;
    // Only the first decimal counts, so G38.25 gets the code of G38.2.
    QTest::newRow("G38.25") << "G38.25" << 9730;
    QTest::newRow("G43.1") << "G43.1" << 11009;
    QTest::newRow("G90.1") << "G90.1" << 23041;
    QTest::newRow("G91.1") << "G91.1" << 23297;
    QTest::newRow("M98") << "M98" << 25088;
    QTest::newRow("M17") << "M17" << 4352;
    // A letter without a number is read as 0 and so gets the same code as G0.
    QTest::newRow("bare letter") << "G" << 0;
    QTest::newRow("trailing point") << "G1." << 256;
    QTest::newRow("G0.0") << "G0.0" << 0;
    // The number has to fit in 8 bits: 255 * 256 + 9 = 65289 is still within 16 bits.
    QTest::newRow("largest number") << "G255.9" << 255 * 256 + 9;
    // Not codes: the lexer drops them (see invalidCodeWordsAreDropped).
    QTest::newRow("letter as digit") << "GP1" << int(kInvalidCode);
    QTest::newRow("sign") << "G-1" << int(kInvalidCode);
    QTest::newRow("number beyond 8 bits") << "G300" << int(kInvalidCode);
    // 321 * 256 = 82176, and cut to 16 bits that is 16640 = 65 * 256, the code of G65.
    QTest::newRow("G321 would wrap to G65") << "G321" << int(kInvalidCode);
    QTest::newRow("non-digit decimal") << "G38.." << int(kInvalidCode);
    // QChar::isDigit() is true for digits of other scripts too, so the check has to compare with
    // '0' to '9'.
    QTest::newRow("other script digit") << QString::fromUtf8("G\xd9\xa1") << int(kInvalidCode);
}

void TestGcodeLexer::codeEncoding()
{
    QFETCH(QString, word);
    QFETCH(int, code);
    QCOMPARE(int(encodeCodeWord(word)), code);
}

void TestGcodeLexer::numbersIgnoreTheLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept to restore it at the
    // end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    // The text returned by setlocale() may be overwritten by a later call, so it is copied before
    // the locale changes.
    const std::string savedNumeric = oldNumeric ? oldNumeric : "C";
    // setlocale() returns null and changes nothing when the system lacks this locale; the test
    // then still runs with Qt's default locale switched.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    GcodeLineLexer lexer;
    QVERIFY(lexer.parse(QStringLiteral("G1 X1.5 Y-0.25 F1200.5")));
    QCOMPARE(describe(lexer), QStringLiteral("G[256] M[] O[] X1.5 Y-0.25 F1200.5 P0 L1 mode2"));
    // A decimal comma is no decimal point: it ends the word.
    QVERIFY(lexer.parse(QStringLiteral("X1,5")));
    QCOMPARE(lexer.axisValues()[0], 1.0f);

    // Both settings apply to the whole process, so they are put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, savedNumeric.c_str());
    QLocale::setDefault(previous);
    if (!comma)
        qInfo("de_DE.UTF-8 is not installed; only the toolkit's default locale was changed");
}

void TestGcodeLexer::wordValueMatchesToolkitConversion()
{
    // The fast path for plain decimals must give exactly the toolkit's double.
    QRandomGenerator rnd(1234);
    const char alphabet[] = "0123456789.-";
    for (int n = 0; n < 20000; ++n) {
        QString text;
        const int length = 1 + int(rnd.bounded(20));
        // sizeof counts the terminating null of the array, and the - 1 keeps it out of the draw.
        for (int i = 0; i < length; ++i)
            text += QLatin1Char(alphabet[rnd.bounded(int(sizeof(alphabet) - 1))]);
        // Random characters often give text that is no number, so every third round builds an
        // integer part, a point and a fraction instead.
        if (n % 3 == 0) // mostly well-formed numbers
            text = QString::number(rnd.bounded(2000000) - 1000000) + '.' + QString::number(rnd.bounded(100000));
        bool ok = false;
        const double expected = text.toDouble(&ok);
        const double got = wordValue(text);
        const double want = ok ? expected : 0.0;
        // Comparing bytes tells -0 from 0, which == would not, and also catches a difference in
        // the last bit.
        QVERIFY2(std::memcmp(&got, &want, sizeof(double)) == 0 || (std::isnan(got) && std::isnan(want)),
                 qPrintable(text + " -> " + QString::number(got, 'g', 17) + " != " + QString::number(want, 'g', 17)));
    }
    // Edge cases: a 15-digit integer that a double holds exactly and a 19-digit one that it
    // cannot, many decimals, a missing digit on either side of the point, text that is no number,
    // and an exponent.
    for (const char *text : {"0.1", "-0", "5.", ".5", "-.5", "00012.50", "123456789012345", "1234567890123456789",
                             "0.000000000000000000001", "-", ".", "", "1.2.3", "1e3"}) {
        bool ok = false;
        const double want = QString(text).toDouble(&ok);
        const double got = wordValue(QString::fromLatin1(text));
        // If the toolkit rejects the text, got is compared with itself, so the check rests on the
        // second half, which requires 0.
        QVERIFY2(std::memcmp(&got, ok ? &want : &got, sizeof(double)) == 0 && (ok || got == 0.0), text);
    }
    // A leading zero does not mean octal. A fraction, or a value beyond 32 bits as in the lines
    // below, gives 0 rather than a cut-off number.
    QCOMPARE(wordInteger(QStringLiteral("0100")), 100);
    QCOMPARE(wordInteger(QStringLiteral("1.5")), 0);
    QCOMPARE(wordInteger(QStringLiteral("12345678901")), 0);
    QCOMPARE(wordInteger(QStringLiteral("-7")), -7);
}

void TestGcodeLexer::longLinesAndWords()
{
    // No fixed limits: many words and a word longer than a storage step.
    QString line;
    for (int i = 0; i < 2000; ++i)
        line += QStringLiteral("M%1 ").arg(i % 10);
    // 1502 characters with the value 7, so a word that was cut short would show up in both its
    // text and its number.
    const QString longNumber = "X" + QString(1500, QLatin1Char('0')) + "7";
    line += longNumber;
    GcodeLineLexer lexer;
    QVERIFY(lexer.parse(line));
    QCOMPARE(lexer.mCodes().count(), 2000);
    QCOMPARE(lexer.words().count(), 2001);
    QCOMPARE(lexer.words()[2000].view().toString(), longNumber);
    QCOMPARE(lexer.axisValues()[0], 7.0f);
    QCOMPARE(lexer.words()[0].view().toString(), QStringLiteral("M0")); // earlier words intact
    QVERIFY(lexer.parse(QStringLiteral("G0 X1")));
    // Each parse starts a new word list, so nothing of the long line remains.
    QCOMPARE(lexer.words().count(), 2);
}

void TestGcodeLexer::hugeLines_data()
{
    // The inputs that took minutes while the word lists grew by fixed steps;
    // each must lex in time linear in its length.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("lastWord");
    QTest::newRow("1.2 MB of words") << QStringLiteral("X1 ").repeated(400000) << 400000 << "X1";
    // A program with CR-only line ends is one line to the program reader.
    QTest::newRow("3 MB program with CR line ends")
        << QStringLiteral("G1 X10.5 Y-2 F300\r").repeated(170000) << 680000 << "F300";
    // Digits without a letter form one single word; the empty last word tells hugeLines() to
    // compare its length instead of its text.
    QTest::newRow("10 MB of digits") << QString(10 * 1024 * 1024, QLatin1Char('7')) << 1 << QString();
    QTest::newRow("codes") << QStringLiteral("G1M3").repeated(300000) << 600000 << "M3";
}

void TestGcodeLexer::hugeLines()
{
    QFETCH(QString, line);
    QFETCH(int, words);
    QFETCH(QString, lastWord);
    GcodeLineLexer lexer;
    QVERIFY(lexer.parse(line));
    QCOMPARE(lexer.words().count(), words);
    if (!lastWord.isEmpty())
        QCOMPARE(lexer.words()[words - 1].view().toString(), lastWord);
    else
        QCOMPARE(lexer.words()[0].length, line.size());
    // Cutting the source line to the length of the first word works because no row has a blank
    // inside that word.
    QCOMPARE(lexer.words()[0].view().toString(), line.left(lexer.words()[0].length).trimmed()); // earlier words intact
    // The next ordinary line reuses the storage.
    QVERIFY(lexer.parse(QStringLiteral("G0 X1")));
    // No feed, M code or word of the huge line may show up in the result of the short one.
    QCOMPARE(describe(lexer), QStringLiteral("G[0] M[] O[] X1 P0 L1 mode2"));
}

void TestGcodeLexer::stripCommentsRemovesBothStyles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("both") << "G1 X1 (move) ; done" << "G1 X1";
    QTest::newRow("double parentheses") << "((a)) G0" << "G0";
    QTest::newRow("none") << "  G0 X1  " << "G0 X1";
    QTest::newRow("only comment") << "(tool change)" << "";
    // Only the ends are trimmed: the blanks before and after the removed comment both stay, giving
    // two in a row.
    QTest::newRow("two comments") << "G0 (a) X1 (b)" << "G0  X1";
}

void TestGcodeLexer::stripCommentsRemovesBothStyles()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(stripComments(text), stripped);
}

void TestGcodeLexer::extractToolNumberFindsFirstTWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("found");
    QTest::newRow("M6 T12") << "M6 T12" << 12 << true;
    // The search is case-sensitive, unlike the lexer, which upper-cases the first letter of a
    // word.
    QTest::newRow("lower case") << "t12" << 0 << false;
    QTest::newRow("first of two") << "T3 M6 T4" << 3 << true;
    // The number is 0 here too, so only the second member of the result tells a missing T word
    // from T0.
    QTest::newRow("none") << "M6" << 0 << false;
    QTest::newRow("joined") << "M6T07" << 7 << true;
}

void TestGcodeLexer::extractToolNumberFindsFirstTWord()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(bool, found);
    const auto result = extractToolNumber(text);
    QCOMPARE(result.first, number);
    QCOMPARE(result.second, found);
}

// A T word selects a tool except on a tool table line; only M6 changes it.
void TestGcodeLexer::toolSelectionAndChangeWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<bool>("change");
    QTest::newRow("T alone") << "T2" << 2 << false;
    QTest::newRow("T with M6") << "T2 M6" << 2 << true;
    QTest::newRow("M06 joined") << "M06T3" << 3 << true;
    QTest::newRow("M6 alone") << "M6" << -1 << true;
    // G10 with L1 writes a table entry, so its T7 names the entry and selects nothing, even with
    // no blanks between the words.
    QTest::newRow("tool table entry") << "G10L1P1Z-12.5R3T7" << -1 << false;
    QTest::newRow("tool table, words apart") << "G90 G10 L1 P2 Z0 R0 T0" << -1 << false;
    QTest::newRow("work offset line keeps no T") << "G10L20P0Z1" << -1 << false;
    // The whole code has to match: G100 merely begins like G10, just as M60 and M6.1 below begin
    // like M6.
    QTest::newRow("G100 is no tool table") << "G100 T4" << 4 << false;
    QTest::newRow("M60 is no change") << "M60 T1" << 1 << false;
    QTest::newRow("M6.1 is no change") << "M6.1" << -1 << false;
    QTest::newRow("M106 is no change") << "M106" << -1 << false;
}

void TestGcodeLexer::toolSelectionAndChangeWords()
{
    QFETCH(QString, text);
    QFETCH(int, selected);
    QFETCH(bool, change);
    const auto tool = selectedToolNumber(text);
    QCOMPARE(tool.second, selected >= 0);
    // Without a selection the number itself is left open, and only the flag is checked.
    if (selected >= 0)
        QCOMPARE(tool.first, selected);
    QCOMPARE(hasToolChangeWord(text), change);
}

QCNC_TEST(TestGcodeLexer)
#include "TestGcodeLexer.moc"
