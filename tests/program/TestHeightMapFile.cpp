/*
 * Runs HeightMapData::save(), load() and toText() against small files in a temporary folder and
 * compares the text written, the settings and heights read back, and the messages for refused
 * files. kExample and fillExample() describe the same 3 x 2 map, one as file text and one as
 * settings and values, so writing and reading are tested against one reference. Table-driven tests
 * take their rows from the function of the same name ending in _data. load() reports through its
 * return value, where an empty string means success. Part of its reaction is posted as an event,
 * so several tests call sendPostedEvents() before they look at the map or count signals.
 */
#include "program/HeightMapData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// NaN stands for a point not probed. It is unequal even to itself, so grids are compared as text
// through heights() and not value by value.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// The heights row by row, "nan" for a point not probed, as one text to compare.
QString heights(const HeightMapData &map)
{
    QStringList all;
    // Without this return, rows of no columns would still be joined, and two of them would give "
    // | " where an empty text is expected.
    if (map.values().columnCount() <= 0)
        return QString();
    for (int r = 0; r < map.values().rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < map.values().columnCount(); ++c) {
            const double v = map.values().value(r, c);
            // Ten significant digits show -99999.999 in full, yet hide the binary rounding of
            // values such as 0.1.
            row << (std::isnan(v) ? QStringLiteral("nan") : QString::number(v, 'g', 10));
        }
        all << row.join(' ');
    }
    return all.join(QLatin1String(" | "));
}

// The probe settings the file holds, in its order.
QList<double> probeFields(const ProbeSettings &s)
{
    return {s.gridX.value(),    s.gridY.value(),     s.zBottom.value(),  s.zTop.value(),
            double(s.coordType.value()), s.refPointX.value(), s.refPointY.value()};
}

// A 3 x 2 map over 20 x 10 mm with one point not probed.
void fillExample(HeightMapData &map)
{
    ProbeSettings &probe = map.probeSettings();
    probe.area.setValue(QRectF(0, 0, 20, 10));
    probe.gridX.setValue(3);
    probe.gridY.setValue(2);
    probe.zBottom.setValue(-1);
    probe.zTop.setValue(1);
    // The feed has no place in the file text. headerFieldsRead() relies on this 50 still being
    // there after another file is loaded.
    probe.feed.setValue(50);
    map.drawSettings().interpolationStepX.setValue(10);
    map.drawSettings().interpolationStepY.setValue(5);
    // Comes after the counts of 3 and 2 are set and before the heights go in, since setValue()
    // below addresses rows 0 to 1 and columns 0 to 2 of the resized grid.
    map.applyGridSize();
    // The first index is the row along Y, the second the column along X. With 3 columns over 20
    // mm, -0.034 belongs to X 20 Y 0.
    const double values[2][3] = {{0.012, noValue, -0.034}, {0.1, 0.2, 0.3}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c)
            map.setValue(r, c, values[r][c]);
    }
}

const QByteArray kExample = "0;0;20;10\r\n"
                            "3;2;-1;1;0;0;0\r\n"
                            "0;10;5\r\n"
                            "0.012;nan;-0.034\r\n"
                            "0.1;0.2;0.3\r\n";

} // namespace

// The ".map" file of a height map: what is written, how every kind of
// content reads back, and the file errors that leave the map alone.
class TestHeightMapFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data only supplies
    // rows to its namesake. Renaming one of a pair without the other breaks that link.
    void writesTheExample();
    void numbersAreWrittenLikePrintfG_data();
    void numbersAreWrittenLikePrintfG();
    void headerFieldsRead_data();
    void headerFieldsRead();
    void gridRead_data();
    void gridRead();
    void loadKeepsTheHeightsAndRoundTrips();
    void unusableFilesAreRefused_data();
    void unusableFilesAreRefused();
    void interpolationStepsKeepTheEditorsRange_data();
    void interpolationStepsKeepTheEditorsRange();
    void fileErrorsLeaveTheMapAlone();
};

// Compares raw bytes, so the separators, the CR LF line ends and the number format are all part of
// the expectation.
void TestHeightMapFile::writesTheExample()
{
    testsupport::TempDir dir;
    HeightMapData map;
    fillExample(map);
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    // Created after the map is filled, so the single signal counted below comes from save() taking
    // over the new file name.
    QSignalSpy named(&map, &HeightMapData::fileNameChanged);
    QVERIFY(map.save(path));
    // The feed and the point sets are no part of the file.
    QCOMPARE(dir.read(QStringLiteral("plate.map")), kExample);
    QCOMPARE(map.fileName(), path);
    QCOMPARE(named.count(), 1);
}

// The expected texts follow printf's %g: six significant digits, no trailing zeros, and an
// exponent of at least two digits, as in 1e-07.
void TestHeightMapFile::numbersAreWrittenLikePrintfG_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("short") << 12.5 << "12.5";
    QTest::newRow("six digits") << 0.1234567 << "0.123457";
    QTest::newRow("negative") << -0.1234567 << "-0.123457";
    QTest::newRow("small") << 1e-7 << "1e-07";
    QTest::newRow("large") << 1.5e6 << "1.5e+06";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "inf";
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << "-inf";
}

// Writes the same value twice, as the X of the reference point and as the only height of a 1 x 1
// map, because header fields and heights must both keep the format.
void TestHeightMapFile::numbersAreWrittenLikePrintfG()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // Under a locale with a decimal comma and digit grouping too.
    const QLocale before;
    // The default locale is global to the process, so it has to be put back before any check can
    // leave this function.
    QLocale::setDefault(QLocale(QLocale::German));
    testsupport::TempDir dir;
    HeightMapData map;
    map.probeSettings().gridX.setValue(1);
    map.probeSettings().gridY.setValue(1);
    map.probeSettings().refPointX.setValue(value);
    map.applyGridSize();
    map.setValue(0, 0, value);
    // The result is kept and checked only after the locale is restored. QVERIFY returns from the
    // function when it fails, and doing so here would leave the German locale set for the tests
    // that follow.
    const bool saved = map.save(dir.filePath(QStringLiteral("one.map")));
    QLocale::setDefault(before);
    QVERIFY(saved);
    const QList<QByteArray> lines = dir.read(QStringLiteral("one.map")).split('\n');
    // Four lines that each end in CR LF, split at LF, give four parts plus an empty one. The CR
    // stays at the end of each part, hence the \r in the texts below.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(QString::fromLatin1(lines.at(1)), QStringLiteral("1;1;0;0;0;%1;0\r").arg(text));
    QCOMPARE(QString::fromLatin1(lines.at(3)), text + '\r');
}

// None of these contents has a height line: a file may stop after its header, or even within it,
// and still load.
void TestHeightMapFile::headerFieldsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRectF>("area");
    // gridX gridY zBottom zTop coordType refPointX refPointY, then the interpolation.
    QTest::addColumn<QList<double>>("probe");
    QTest::addColumn<QList<double>>("interpolation");
    using L = QList<double>;
    QTest::newRow("all fields") << QByteArray("1;2;30;40\n3;2;-1.5;2;1;4;5\n0;12;7\n") << QRectF(1, 2, 30, 40)
                                << L{3, 2, -1.5, 2, 1, 4, 5} << L{0, 12, 7};
    // Missing interpolation steps read as 0, which the editor's range
    // makes 2.
    QTest::newRow("missing fields are 0") << QByteArray("0;0;5;5\n3;2\n") << QRectF(0, 0, 5, 5)
                                          << L{3, 2, 0, 0, 0, 0, 0} << L{0, 2, 2};
    // Blanks around a number are dropped, an empty field counts as 0 and the exponent letter may
    // have either case, so " 1.5 ;;2.5; 1E1" is the area (1.5, 0, 2.5, 10). The empty X step reads
    // as 0 and is raised to 2, while the Y step of 4 stays.
    QTest::newRow("blanks, letter case and empty fields")
        << QByteArray(" 1.5 ;;2.5; 1E1\n2; 3 ;-1E0;;1;1e1;-2E-1\n0;;4\n") << QRectF(1.5, 0, 2.5, 10)
        << L{2, 3, -1, 0, 1, 10, -0.2} << L{0, 2, 4};
}

void TestHeightMapFile::headerFieldsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QRectF, area);
    QFETCH(QList<double>, probe);
    QFETCH(QList<double>, interpolation);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("in.map"), content));
    HeightMapData map;
    // Values of an earlier map are all replaced.
    fillExample(map);
    // Set to 1 so that the row with missing fields shows the type being put back to 0 and not
    // merely left alone.
    map.probeSettings().coordType.setValue(1);
    QCOMPARE(map.load(dir.filePath(QStringLiteral("in.map"))), QString());
    const ProbeSettings &s = map.probeSettings();
    QCOMPARE(s.area.value(), area);
    QCOMPARE(probeFields(s), probe);
    const HeightMapDrawSettings &d = map.drawSettings();
    // The extra parentheses keep the commas of the braced list from being taken as separators
    // between macro arguments.
    QCOMPARE((QList<double>{double(d.interpolationType.value()), d.interpolationStepX.value(),
                            d.interpolationStepY.value()}),
             interpolation);
    // Not stored: the feed stays.
    QCOMPARE(s.feed.value(), 50);
}

void TestHeightMapFile::gridRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QByteArray head = "0;0;20;10\n";
    // The same content is read with CR LF and with LF alone; both have to give the same heights.
    QTest::newRow("crlf") << QByteArray(kExample) << "0.012 nan -0.034 | 0.1 0.2 0.3";
    QTest::newRow("lf") << QByteArray(kExample).replace("\r\n", "\n") << "0.012 nan -0.034 | 0.1 0.2 0.3";
    QTest::newRow("nan in any case") << head + "2;1\n0;0;0\nNaN;NAN\n" << "nan nan";
    // 2.7 and 1.9 become 2 columns and 1 row. The third height and the line holding 4 then lie
    // outside the grid and are dropped.
    QTest::newRow("a count is truncated") << head + "2.7;1.9\n0;0;0\n1;2;3\n4\n" << "1 2";
    QTest::newRow("fields and lines beyond the grid are ignored") << head + "2;1\n0;0;0\n1;2;3;4\n5;6\n"
                                                                  << "1 2";
    // A field of blanks only counts as empty. An empty height means not probed, whereas an empty
    // header field means 0.
    QTest::newRow("empty heights stay unprobed") << head + "3;1\n0;0;0\n;  ;1e-3\n" << "nan nan 0.001";
    QTest::newRow("missing heights stay unprobed") << head + "3;2\n0;0;0\n1\n" << "1 nan nan | nan nan nan";
    // The limit itself is still accepted, with either sign; -100000 is among the refused values
    // further down.
    QTest::newRow("heights at the machine's reach") << head + "2;1\n0;0;0\n-99999.999;99999.999\n"
                                                    << "-99999.999 99999.999";
}

void TestHeightMapFile::gridRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("in.map"), content));
    HeightMapData map;
    fillExample(map);
    // A selection left over from the earlier map, which the load has to clear.
    map.selectedPoints().set(0, 0, true);
    QCOMPARE(map.load(dir.filePath(QStringLiteral("in.map"))), QString());
    QCOMPARE(heights(map), expected);
    const int rows = map.values().rowCount();
    const int columns = map.values().columnCount();
    // The selection and exclusion tables must follow the size of the height table, or their rows
    // and columns would no longer match its points.
    QCOMPARE(map.selectedPoints().rowCount(), rows);
    QCOMPARE(map.excludedPoints().columnCount(), columns);
    QVERIFY(!map.selectedPoints().contains(0, 0));
    // The deferred reaction to the changed settings keeps what was read.
    QCoreApplication::sendPostedEvents();
    // No event loop runs inside a test function, so the posted events are delivered by hand above.
    // Without that call this comparison would only repeat the earlier one.
    QCOMPARE(heights(map), expected);
}

void TestHeightMapFile::loadKeepsTheHeightsAndRoundTrips()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), kExample));
    HeightMapData map;
    // The spies are in place before load(), so signals sent during the call are counted as well as
    // those of the posted events.
    QSignalSpy starts(&map, &HeightMapData::resetStart);
    QSignalSpy ends(&map, &HeightMapData::resetEnd);
    QSignalSpy named(&map, &HeightMapData::fileNameChanged);
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QCOMPARE(map.load(path), QString());
    // Delivers the deferred reaction before counting; a second reset caused by it would otherwise
    // go unnoticed.
    QCoreApplication::sendPostedEvents();
    // One reset brackets the whole load, the later settings reaction included.
    QCOMPARE(starts.count(), 1);
    QCOMPARE(ends.count(), 1);
    QCOMPARE(named.count(), 1);
    QCOMPARE(map.fileName(), path);
    QCOMPARE(heights(map), QStringLiteral("0.012 nan -0.034 | 0.1 0.2 0.3"));
    // Written again, the same text.
    QVERIFY(map.save(dir.filePath(QStringLiteral("copy.map"))));
    QCOMPARE(dir.read(QStringLiteral("copy.map")), kExample);
    // Precision beyond six digits is not kept.
    map.setValue(1, 1, 0.1234567);
    QVERIFY(map.save(path));
    HeightMapData again;
    QCOMPARE(again.load(path), QString());
    // The height went to the file as "0.123457". The comparison of doubles tolerates only tiny
    // relative differences, so an unrounded 0.1234567 would fail here.
    QCOMPARE(again.values().value(1, 1), 0.123457);
}

void TestHeightMapFile::unusableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray lines23 = "2;1;-1;1;0;0;0\n0;10;10\n";
    // The message quotes the field as the file spells it, so "INF" keeps its capitals, but without
    // the blanks around it: " NaN" is reported as "NaN".
    const QString notFinite = QStringLiteral("line %1 holds \"%2\", which is not a finite number.");
    const QString noArea = QStringLiteral("line 1: the width and the height of the probe area must be above 0.");
    QTest::newRow("NaN corner") << "nan;0;20;10\n" + lines23 + "1;2\n" << notFinite.arg(1).arg("nan");
    QTest::newRow("infinite width") << "0;0;INF;10\n" + lines23 + "1;2\n" << notFinite.arg(1).arg("INF");
    // The explicit QByteArray matters: a bare literal streamed into a test row is stored as a
    // QString, which does not fit the content column.
    QTest::newRow("infinite Z bottom") << QByteArray("0;0;20;10\n2;1;-inf;1;0;0;0\n0;10;10\n1;2\n")
                                       << notFinite.arg(2).arg("-inf");
    QTest::newRow("NaN reference point") << QByteArray("0;0;20;10\n2;1;-1;1;0;0; NaN\n0;10;10\n1;2\n")
                                         << notFinite.arg(2).arg("NaN");
    // Both counts are unusable and the first one is reported.
    QTest::newRow("NaN grid count") << QByteArray("0;0;20;10\nnan;inf\n0;10;10\n1;2\n") << notFinite.arg(2).arg("nan");
    QTest::newRow("NaN interpolation step") << QByteArray("0;0;20;10\n2;1;-1;1;0;0;0\n0;nan;10\n1;2\n")
                                            << notFinite.arg(3).arg("nan");
    // The second of two columns over a width of 20 lies at X 20, and the first row at Y 0, which
    // gives the place in the message.
    QTest::newRow("infinite height") << "0;0;20;10\n" + lines23 + "1;inf\n"
                                     << notFinite.arg(4).arg("inf") + " It is the height at X 20.000 Y 0.000.";
    QTest::newRow("width 0") << "0;0;0;10\n" + lines23 + "1;2\n" << noArea;
    QTest::newRow("height 0") << "0;0;20;0\n" + lines23 + "1;2\n" << noArea;
    // An area given from right to left is refused, not turned round.
    QTest::newRow("negative width") << "20;0;-20;10\n" + lines23 + "1;2\n" << noArea;
    // Missing fields read as 0, so an empty file fails on its width and height.
    QTest::newRow("empty file") << QByteArray() << noArea;
    // Text that is no number is not taken for 0: a height of "0,5" read as
    // 0 cut 0.5 mm deeper there.
    const QString noNumber = QStringLiteral("line %1, field %2 holds \"%3\", which is not a number.");
    const QString atPoint = QStringLiteral(" It is the height at X %1 Y %2.");
    // Only the semicolon separates fields, so "0,5" arrives whole as field 2.
    QTest::newRow("height with a decimal comma") << "0;0;20;10\n" + lines23 + "1;0,5\n"
                                                 << noNumber.arg(4).arg(2).arg("0,5") + atPoint.arg("20.000", "0.000");
    QTest::newRow("height of letters") << QByteArray("0;0;20;10\n2;2;-1;1;0;0;0\n0;10;10\n1;2\nx;3\n")
                                       << noNumber.arg(5).arg(1).arg("x") + atPoint.arg("0.000", "10.000");
    QTest::newRow("corner of letters") << "1;x;20;10\n" + lines23 + "1;2\n" << noNumber.arg(1).arg(2).arg("x");
    QTest::newRow("Z top with a decimal comma") << QByteArray("0;0;20;10\n2;1;-1;2,5;0;0;0\n0;10;10\n1;2\n")
                                                << noNumber.arg(2).arg(4).arg("2,5");
    QTest::newRow("interpolation of letters") << QByteArray("0;0;20;10\n2;1;-1;1;0;0;0\nbicubic;10;10\n1;2\n")
                                              << QStringLiteral("line 3, field 1 holds \"bicubic\", which is not a "
                                                                "whole number.");
    // Heights and places beyond any machine: 1e308 overflowed the sum and
    // made every Z of the rewritten program "Z0".
    const QString beyond = QStringLiteral("line %1, field %2 holds %3, beyond the 99999.999 mm that a machine can reach.");
    QTest::newRow("height of 1e308") << "0;0;20;10\n" + lines23 + "1e308;2\n"
                                     << beyond.arg(4).arg(1).arg("1e308") + atPoint.arg("0.000", "0.000");
    // The limit applies to the magnitude: -100000 is refused just as 100000 would be beyond
    // 99999.999.
    QTest::newRow("height just beyond") << "0;0;20;10\n" + lines23 + "1;-100000\n"
                                        << beyond.arg(4).arg(2).arg("-100000") + atPoint.arg("20.000", "0.000");
    QTest::newRow("width of 1e308") << "0;0;1e308;10\n" + lines23 + "1;2\n" << beyond.arg(1).arg(3).arg("1e308");
    // Each field within reach, the grid reached X 199,998 and Probe went there.
    QTest::newRow("far corner beyond reach") << "99999;99999;99999;99999\n" + lines23 + "1;2\n"
                                             << QStringLiteral("line 1: the probe area reaches X 199998.000 Y 199998.000, "
                                                               "beyond the 99999.999 mm that a machine can reach.");
    // "0.25" cut to "0." loaded as a height of 0.
    QTest::newRow("last number cut") << "0;0;20;10\n" + lines23 + "1;0."
                                     << QStringLiteral("the file ends in the middle of line 4: it was cut short.");
    QTest::newRow("reference point far away") << QByteArray("0;0;20;10\n2;1;-1;1;0;1e6;0\n0;10;10\n1;2\n")
                                              << beyond.arg(2).arg(6).arg("1e6");
    // 1.0 is no kind of coordinates: read as 0 it put a machine map where
    // the work origin is.
    QTest::newRow("coordinates of 1.0") << QByteArray("0;0;20;10\n2;1;-1;1;1.0;0;0\n0;10;10\n1;2\n")
                                        << QStringLiteral("line 2, field 5 holds \"1.0\", which is not a whole number.");
    // 7 passes as a whole number but is neither of the two accepted values, so it gets a message
    // of its own.
    QTest::newRow("coordinates of 7") << QByteArray("0;0;20;10\n2;1;-1;1;7;0;0\n0;10;10\n1;2\n")
                                      << QStringLiteral("line 2, field 5 holds 7; the coordinates are 0 (work) or 1 "
                                                        "(machine).");
    // A grid of no points, or of more than the editor can show, gave an
    // empty map and a line in the log.
    const QString grid = QStringLiteral("line 2: a grid of %1 x %2 points; a map has 1 to 1000 points along X and along Y.");
    QTest::newRow("no grid") << QByteArray("0;0;20;10\n0;5\n0;0;0\n1;2\n") << grid.arg("0", "5");
    // Two negative counts have a positive product, here 6, so looking at the number of points
    // alone would not catch them.
    QTest::newRow("negative counts") << QByteArray("0;0;20;10\n-3;-2\n0;0;0\n1;2\n") << grid.arg("-3", "-2");
    QTest::newRow("missing counts") << QByteArray("0;0;20;10\n\n0;0;0\n1;2\n") << grid.arg("0", "0");
    QTest::newRow("one too many") << QByteArray("0;0;20;10\n1001;2\n0;0;0\n1;2\n") << grid.arg("1001", "2");
    // The counts appear as numbers written anew, 1e+09, and not as the file's own 1e9. Their
    // product of 1e18 would not fit an int.
    QTest::newRow("too many for any grid") << QByteArray("0;0;20;10\n1e9;1e9\n0;0;0\n1;2\n") << grid.arg("1e+09", "1e+09");
}

// Loads the good example first, so there is a name, an area and heights that a refused load could
// damage.
void TestHeightMapFile::unusableFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), kExample));
    QVERIFY(dir.write(QStringLiteral("bad.map"), content));
    HeightMapData map;
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QCOMPARE(map.load(path), QString());
    // Delivers what the good load posted before the spies exist, so that the counts below belong
    // to the bad file alone.
    QCoreApplication::sendPostedEvents();
    QSignalSpy starts(&map, &HeightMapData::resetStart);
    QSignalSpy named(&map, &HeightMapData::fileNameChanged);
    // The message contains this full path. The two-argument arg() fills both places in one pass,
    // so a percent sign in the path is not taken for a placeholder.
    const QString bad = dir.filePath(QStringLiteral("bad.map"));
    // Refused, naming the file and the line; the map is the one it was.
    QCOMPARE(map.load(bad), QStringLiteral("Cannot use the height map %1:\n%2").arg(bad, reason));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(starts.count(), 0);
    QCOMPARE(named.count(), 0);
    QCOMPARE(map.fileName(), path);
    QCOMPARE(heights(map), QStringLiteral("0.012 nan -0.034 | 0.1 0.2 0.3"));
    QCOMPARE(map.probeSettings().area.value(), QRectF(0, 0, 20, 10));
    // Covers the remaining stored fields too, since toText() must still give the whole example.
    QCOMPARE(map.toText().toLatin1(), kExample);
}

// Steps outside 2 to 1000 are moved to the nearer limit, unlike grid counts, which make the file
// unusable: 20000 becomes 1000, and 1 and -5 become 2.
void TestHeightMapFile::interpolationStepsKeepTheEditorsRange_data()
{
    QTest::addColumn<QByteArray>("line3");
    QTest::addColumn<double>("stepX");
    QTest::addColumn<double>("stepY");
    QTest::newRow("huge") << QByteArray("0;20000;20000") << 1000.0 << 1000.0;
    QTest::newRow("too few and negative") << QByteArray("0;1;-5") << 2.0 << 2.0;
    QTest::newRow("within") << QByteArray("0;2;1000") << 2.0 << 1000.0;
}

void TestHeightMapFile::interpolationStepsKeepTheEditorsRange()
{
    QFETCH(QByteArray, line3);
    QFETCH(double, stepX);
    QFETCH(double, stepY);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("in.map"), "0;0;20;10\n2;1;-1;1;0;0;0\n" + line3 + "\n1;2\n"));
    HeightMapData map;
    QCOMPARE(map.load(dir.filePath(QStringLiteral("in.map"))), QString());
    QCOMPARE(map.drawSettings().interpolationStepX.value(), stepX);
    QCOMPARE(map.drawSettings().interpolationStepY.value(), stepY);
    QCOMPARE(heights(map), QStringLiteral("1 2"));
}

void TestHeightMapFile::fileErrorsLeaveTheMapAlone()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), kExample));
    HeightMapData map;
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QCOMPARE(map.load(path), QString());
    // The spies start after the good load, so the expected counts are 0.
    QSignalSpy starts(&map, &HeightMapData::resetStart);
    QSignalSpy named(&map, &HeightMapData::fileNameChanged);

    const QString missing = dir.filePath(QStringLiteral("missing.map"));
    // A file that cannot be opened has its own message, distinct from the one for content that
    // cannot be used.
    QCOMPARE(map.load(missing), QStringLiteral("Can't open file:\n") + missing);
    QVERIFY(!map.save(QString()));
    // The folder does not exist, and save() fails instead of creating it.
    QVERIFY(!map.save(dir.filePath(QStringLiteral("no/such/folder/out.map"))));

    QCOMPARE(starts.count(), 0);
    QCOMPARE(named.count(), 0);
    // A failed save must not take over the new name, or the map would claim a file that was never
    // written.
    QCOMPARE(map.fileName(), path);
    QCOMPARE(heights(map), QStringLiteral("0.012 nan -0.034 | 0.1 0.2 0.3"));
    QCOMPARE(map.probeSettings().area.value(), QRectF(0, 0, 20, 10));
}

// The class uses Q_OBJECT inside a .cpp file, so its moc output is included below, after the class
// definition it depends on.
QCNC_TEST(TestHeightMapFile)
#include "TestHeightMapFile.moc"
