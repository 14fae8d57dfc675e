/*
 * Checks the text forms of durations, byte sizes, G-code numbers and integer lists, along with
 * angle arithmetic and tolerant comparison of doubles. Qt Test pairs a slot with the one of the
 * same name ending in _data: the data slot builds a table, then the test slot runs once per row
 * and fetches the columns by name. Names and types must therefore agree between addColumn and
 * QFETCH. The slots share no state, and intLists checks its values without a table.
 */
#include "core/Format.h"
#include "core/FuzzyCompare.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    void duration_data();
    void duration();
    void byteSize_data();
    void byteSize();
    void angles_data();
    void angles();
    void gcodeNumbers_data();
    void gcodeNumbers();
    void intLists();
    void fuzzyEquality_data();
    void fuzzyEquality();
};

void TestFormat::duration_data()
{
    QTest::addColumn<qint64>("msec");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 3723004 ms is 3600 + 120 + 3 seconds and 4 ms; what is left below a second is dropped, not
    // rounded.
    QTest::newRow("1h 2m 3s 4ms") << qint64(3723004) << "01:02:03";
    QTest::newRow("truncates ms") << qint64(59999) << "00:00:59";
    // Hours grow past two digits instead of wrapping into days: 360000000 ms is 360000 s, or 100
    // h.
    QTest::newRow("100 hours not capped") << qint64(360000000) << "100:00:00";
}

void TestFormat::duration()
{
    QFETCH(qint64, msec);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(msec), text);
}

void TestFormat::byteSize_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0.00 bytes";
    QTest::newRow("100") << 100 << "100.00 bytes";
    QTest::newRow("1023") << 1023 << "1023.00 bytes";
    QTest::newRow("1024") << 1024 << "1.00 Kb";
    // The step between units is 1024, so 1536 / 1024 gives 1.50.
    QTest::newRow("1536") << 1536 << "1.50 Kb";
    QTest::newRow("1 MiB") << 1048576 << "1.00 Mb";
    QTest::newRow("1 GiB") << 1073741824 << "1.00 Gb";
}

void TestFormat::byteSize()
{
    QFETCH(int, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatByteSize(bytes), text);
}

void TestFormat::angles_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("normalized");
    QTest::addColumn<double>("other");
    QTest::addColumn<double>("distance");
    QTest::newRow("negative") << -30.0 << 330.0 << 330.0 << 0.0;
    QTest::newRow("two turns") << 720.0 << 0.0 << 10.0 << 10.0;
    // The shorter way round counts: 350 and 10 lie 340 apart directly, but 360 - 340 = 20 across
    // zero.
    QTest::newRow("across zero") << 350.0 << 350.0 << 10.0 << 20.0;
    QTest::newRow("half turn") << 180.0 << 180.0 << 0.0 << 180.0;
    QTest::newRow("fraction") << -0.5 << 359.5 << 0.5 << 1.0;
}

void TestFormat::angles()
{
    QFETCH(double, in);
    QFETCH(double, normalized);
    QFETCH(double, other);
    QFETCH(double, distance);
    // QCOMPARE allows doubles a relative tolerance, which vanishes at zero: a row expecting 0.0
    // needs an exact zero.
    QCOMPARE(normalizeAngle(in), normalized);
    QCOMPARE(angleDistance(normalizeAngle(in), other), distance);
}

void TestFormat::gcodeNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("text");

    // The units travel as int, which QTest stores without the enum being registered; gcodeNumbers
    // casts them back.
    const int mm = int(GcodeUnits::Millimetres);
    const int inch = int(GcodeUnits::Inches);
    QTest::newRow("whole") << 80.0 << mm << "80";
    QTest::newRow("three decimals") << 80.12345 << mm << "80.123";
    QTest::newRow("rounded, not cut") << 80.12351 << mm << "80.124";
    QTest::newRow("large coordinate keeps its decimals") << 1234.5678 << mm << "1234.568";
    QTest::newRow("beyond six significant digits") << 150000.5 << mm << "150000.5";
    QTest::newRow("a drawing far out") << 1234567.891 << mm << "1234567.891";
    QTest::newRow("a million, no exponent") << 1e6 << mm << "1000000";
    QTest::newRow("negative") << -12.345 << mm << "-12.345";
    QTest::newRow("zero") << 0.0 << mm << "0";
    QTest::newRow("smallest written") << 0.001 << mm << "0.001";
    QTest::newRow("rounds to zero") << 0.0004 << mm << "0";
    QTest::newRow("negative rounds to zero, no sign") << -0.0004 << mm << "0";
    QTest::newRow("tiny, no exponent") << 1e-9 << mm << "0";
    QTest::newRow("inches keep four decimals") << 1.23456 << inch << "1.2346";
    QTest::newRow("inches, small") << 0.0001 << inch << "0.0001";
    QTest::newRow("inches, whole") << 2.0 << inch << "2";
    // Halfway between two texts, away from zero.
    QTest::newRow("halfway rounds up") << 0.0625 << mm << "0.063";
    // 1.0625 and the 1/32 below are exact in binary, so they are true ties: rounding ties to even
    // would turn -1.0625 into -1.062 and fail here.
    QTest::newRow("halfway negative rounds down") << -1.0625 << mm << "-1.063";
    QTest::newRow("a 32nd of an inch") << 0.03125 << inch << "0.0313";
    // The nearest double under the tie must still go down, so ties cannot be settled by adding a
    // small epsilon first.
    QTest::newRow("just below halfway") << std::nextafter(0.0625, 0.0) << mm << "0.062";
    // The board reads single-precision floats: the largest of them is the
    // largest number written, in full; beyond it, and for what is no number,
    // nothing is written (the mark a line holding it is refused for).
    QTest::newRow("the largest number the board reads, in full")
        << double(std::numeric_limits<float>::max()) << inch << "340282346638528859811704183484516925440";
    const QString mark = QString(QChar(unwritableNumberMark));
    QTest::newRow("beyond what the board reads") << 1e39 << mm << mark;
    QTest::newRow("the largest double") << std::numeric_limits<double>::max() << mm << mark;
    QTest::newRow("not a number") << qQNaN() << mm << mark;
    QTest::newRow("infinite") << qInf() << mm << mark;
    QTest::newRow("minus infinite") << -qInf() << inch << mark;
}

void TestFormat::gcodeNumbers()
{
    QFETCH(double, value);
    QFETCH(int, units);
    QFETCH(QString, text);
    const QString written = formatGcodeNumber(value, GcodeUnits(units));
    QCOMPARE(written, text);
    QVERIFY(!written.contains(QLatin1Char('e'), Qt::CaseInsensitive));
    // The buffer form writes the same, or nothing at all.
    char buffer[gcodeNumberCapacity];
    const int length = writeGcodeNumber(buffer, value, GcodeUnits(units));
    // Three views of the same limit have to agree: a negative length, isGcodeNumber being false,
    // and the mark being found in a line built from the text.
    QCOMPARE(length < 0, !isGcodeNumber(value));
    QCOMPARE(holdsUnwritableNumber(QString(QStringLiteral("G0X") + written)), length < 0);
    // A negative size would make fromLatin1 read up to a terminator, and after a refusal the
    // buffer has no text to read.
    if (length >= 0)
        QCOMPARE(QString::fromLatin1(buffer, length), text);
}

void TestFormat::intLists()
{
    QCOMPARE(toStringList({1, -2, 30}), QStringList({"1", "-2", "30"}));
    // Entries that are no integer become 0 and keep their place, so positions still match the
    // input.
    QCOMPARE(toIntList({"7", "x", "", "-3"}), QList<int>({7, 0, 0, -3}));
}

void TestFormat::fuzzyEquality_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << 1.5 << 1.5 << true;
    QTest::newRow("below 1e-7") << 1.0 << 1.0 + 0.9e-7 << true;
    // The limit itself is excluded: a difference of 1e-7 is already unequal, 0.9e-7 is not.
    QTest::newRow("at 1e-7") << 0.0 << 1e-7 << false;
    QTest::newRow("both NaN") << nan << nan << true;
    QTest::newRow("NaN and number") << nan << 0.0 << false;
    // inf - inf is NaN, so a bare check of the difference would call equal infinities different.
    QTest::newRow("equal infinities") << inf << inf << true;
    QTest::newRow("opposite infinities") << inf << -inf << false;
    QTest::newRow("infinity and number") << inf << 1e300 << false;
}

void TestFormat::fuzzyEquality()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    QCOMPARE(isEqual(a, b), equal);
    QCOMPARE(isEqual(b, a), equal);
}

QCNC_TEST(TestFormat)
#include "TestFormat.moc"
