#include "program/HeightMapData.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <cmath>
#include <limits>

// How a height map keeps its heights tied to the grid they were probed for:
// a change of the probe settings resizes or clears the grid, or keeps it;
// and the ".map" text and the saved state that follow the map.
class TestHeightMapGridReset : public QObject
{
    Q_OBJECT
private slots:
    void resetRules_data();
    void resetRules();
    void burstOfChangesResetsOnce();
    void rememberedSettingsDoNotClearAgain();
    void textFormat();
    void textIgnoresTheUsersLocale();
    void contentSavedFollowsTheMap();
    void saveFailures();
};

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Runs the deferred reactions: the settings' summary signal, then the
// reactions it posts.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A 3 x 2 map (columns x rows) over 20 x 10 mm at (100, 50), probed when
// asked, with one selected and one excluded point.
struct Map
{
    HeightMapData data;
    QSignalSpy starts{&data, &HeightMapData::resetStart};
    QSignalSpy ends{&data, &HeightMapData::resetEnd};

    explicit Map(bool probed = true)
    {
        ProbeSettings &s = data.probeSettings();
        s.feed.setValue(50);
        s.area.setValue(QRectF(100, 50, 20, 10));
        s.gridX.setValue(3);
        s.gridY.setValue(2);
        s.zTop.setValue(1);
        s.zBottom.setValue(-1);
        s.refPointX.setValue(101);
        s.refPointY.setValue(52);
        settle();
        if (probed) {
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 3; ++c)
                    data.setValue(r, c, 0.25 * r + 0.1 * c);
            }
        }
        data.selectedPoints().set(1, 2, true);
        data.excludedPoints().set(0, 1, true);
        settle();
        starts.clear();
        ends.clear();
    }

    int measured() const
    {
        int count = 0;
        for (int r = 0; r < data.values().rowCount(); ++r) {
            for (int c = 0; c < data.values().columnCount(); ++c)
                count += data.values().hasValue(r, c) ? 1 : 0;
        }
        return count;
    }
};

void apply(ProbeSettings &s, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const double v = it.value().toDouble();
        const QString &key = it.key();
        if (key == QLatin1String("feed"))
            s.feed.setValue(int(v));
        else if (key == QLatin1String("areaX"))
            s.area.setValue(QRectF(v, s.area.value().y(), s.area.value().width(), s.area.value().height()));
        else if (key == QLatin1String("areaHeight"))
            s.area.setValue(QRectF(s.area.value().x(), s.area.value().y(), s.area.value().width(), v));
        else if (key == QLatin1String("gridX"))
            s.gridX.setValue(v);
        else if (key == QLatin1String("gridY"))
            s.gridY.setValue(v);
        else if (key == QLatin1String("zTop"))
            s.zTop.setValue(v);
        else if (key == QLatin1String("zBottom"))
            s.zBottom.setValue(v);
        else if (key == QLatin1String("coordType"))
            s.coordType.setValue(int(v));
        else if (key == QLatin1String("refPointX"))
            s.refPointX.setValue(v);
        else if (key == QLatin1String("refPointY"))
            s.refPointY.setValue(v);
        else
            QFAIL(qPrintable(QStringLiteral("unknown setting ") + key));
    }
}

} // namespace

void TestHeightMapGridReset::resetRules_data()
{
    QTest::addColumn<bool>("probed");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("measured");

    const auto one = [](const char *key, double v) { return QVariantMap{{QString::fromLatin1(key), v}}; };
    // The counts: a new size restarts the map, probed or not.
    QTest::newRow("more columns") << true << one("gridX", 4) << 4 << 2 << true << 0;
    QTest::newRow("more rows, unprobed") << false << one("gridY", 5) << 3 << 5 << true << 0;
    QTest::newRow("4.9 columns are 4") << true << one("gridX", 4.9) << 4 << 2 << true << 0;
    // The same truncated count is still another grid definition.
    QTest::newRow("3.5 columns, probed") << true << one("gridX", 3.5) << 3 << 2 << true << 0;
    QTest::newRow("3.5 columns, unprobed") << false << one("gridX", 3.5) << 3 << 2 << false << 0;
    // The rest of the grid definition drops the heights of a probed map only.
    QTest::newRow("Z bottom") << true << one("zBottom", -2) << 3 << 2 << true << 0;
    QTest::newRow("Z bottom, unprobed") << false << one("zBottom", -2) << 3 << 2 << false << 0;
    QTest::newRow("Z top") << true << one("zTop", 3) << 3 << 2 << true << 0;
    QTest::newRow("machine coordinates") << true << one("coordType", 1) << 3 << 2 << true << 0;
    QTest::newRow("reference X") << true << one("refPointX", 102) << 3 << 2 << true << 0;
    QTest::newRow("reference Y") << true << one("refPointY", 51) << 3 << 2 << true << 0;
    QTest::newRow("area moved") << true << one("areaX", 90) << 3 << 2 << true << 0;
    QTest::newRow("area taller") << true << one("areaHeight", 12) << 3 << 2 << true << 0;
    QTest::newRow("NaN Z top") << true << one("zTop", noValue) << 3 << 2 << true << 0;
    // The feed does not change where the heights were measured.
    QTest::newRow("feed") << true << one("feed", 80) << 3 << 2 << false << 6;
    // An area shift far below its own size is the same area.
    QTest::newRow("feed and a tiny area shift") << true << QVariantMap{{"feed", 80}, {"areaX", 100 + 1e-11}} << 3 << 2
                                                << false << 6;

    // Bad counts give no grid in that direction, never a failure.
    QTest::newRow("zero columns") << true << one("gridX", 0) << 0 << 2 << true << 0;
    QTest::newRow("negative columns") << true << one("gridX", -3) << 0 << 2 << true << 0;
    QTest::newRow("below one row") << true << one("gridY", 0.5) << 3 << 0 << true << 0;
    QTest::newRow("NaN columns") << true << one("gridX", noValue) << 0 << 2 << true << 0;
    QTest::newRow("NaN rows") << true << one("gridY", noValue) << 3 << 0 << true << 0;
    QTest::newRow("negative infinite rows") << true << one("gridY", -infinity) << 3 << 0 << true << 0;
    // More points than any grid holds (or an int can count): no grid at all.
    QTest::newRow("infinite columns") << true << one("gridX", infinity) << 0 << 0 << true << 0;
    QTest::newRow("1e300 rows") << true << one("gridY", 1e300) << 0 << 0 << true << 0;
    QTest::newRow("1e5 x 1e5 points") << true << QVariantMap{{"gridX", 1e5}, {"gridY", 1e5}} << 0 << 0 << true << 0;
}

void TestHeightMapGridReset::resetRules()
{
    QFETCH(bool, probed);
    QFETCH(QVariantMap, changes);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, reset);
    QFETCH(int, measured);

    Map map(probed);
    QCOMPARE(map.measured(), probed ? 6 : 0);
    QSignalSpy selectedChanged(&map.data.selectedPoints(), &SelectedPoints::changed);
    QSignalSpy excludedChanged(&map.data.excludedPoints(), &SelectedPoints::changed);
    testsupport::MessageCapture log;
    apply(map.data.probeSettings(), changes);
    settle();

    QCOMPARE(map.data.values().columnCount(), columns);
    QCOMPARE(map.data.values().rowCount(), rows);
    QCOMPARE(map.data.gridColumns(), columns);
    QCOMPARE(map.data.gridRows(), rows);
    QCOMPARE(map.measured(), measured);
    QCOMPARE(map.starts.count(), reset ? 1 : 0);
    QCOMPARE(map.ends.count(), map.starts.count());
    // The point sets follow the heights' grid: cleared with them, kept with them.
    for (SelectedPoints *points : {&map.data.selectedPoints(), &map.data.excludedPoints()}) {
        QCOMPARE(points->columnCount(), columns);
        QCOMPARE(points->rowCount(), rows);
    }
    QCOMPARE(map.data.selectedPoints().contains(1, 2), !reset);
    QCOMPARE(map.data.excludedPoints().contains(0, 1), !reset);
    QCOMPARE(selectedChanged.count(), reset ? 1 : 0);
    QCOMPARE(excludedChanged.count(), reset ? 1 : 0);
    // Only a grid too large to hold is worth a word in the log.
    const bool tooLarge = columns == 0 && rows == 0;
    QCOMPARE(log.messages(QtWarningMsg).size(), tooLarge ? 1 : 0);
    if (tooLarge)
        QVERIFY(log.messages(QtWarningMsg).first().startsWith(QStringLiteral("[heightmap]")));
}

void TestHeightMapGridReset::burstOfChangesResetsOnce()
{
    Map map;
    ProbeSettings &s = map.data.probeSettings();
    s.gridX.setValue(5);
    s.gridY.setValue(4);
    s.zBottom.setValue(-3);
    s.gridX.setValue(6);
    settle();
    QCOMPARE(map.starts.count(), 1);
    QVERIFY(map.data.values().isSize(4, 6));
    QCOMPARE(map.measured(), 0);
}

void TestHeightMapGridReset::rememberedSettingsDoNotClearAgain()
{
    Map map;
    const ProbeSettings before = map.data.probeSettings();
    QVERIFY(before == map.data.probeSettings());
    map.data.probeSettings().zBottom.setValue(-4);
    settle();
    QCOMPARE(map.starts.count(), 1);
    QVERIFY(before != map.data.probeSettings());
    // Probing again under the new settings, then going back to the old ones:
    // these heights belong to -4 and go.
    map.data.setValue(0, 0, 0.5);
    map.data.probeSettings() = before;
    settle();
    QCOMPARE(map.starts.count(), 2);
    QCOMPARE(map.measured(), 0);
    // The same settings again: an empty map has nothing to clear.
    map.data.probeSettings() = before;
    map.data.probeSettings().zBottom.setValue(-4);
    map.data.probeSettings().zBottom.setValue(-1);
    settle();
    QCOMPARE(map.starts.count(), 2);
    QCOMPARE(map.ends.count(), 2);
}

void TestHeightMapGridReset::textFormat()
{
    // 3 x 2 points over 20 x 10 mm at the work origin, one point unprobed.
    HeightMapData map;
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(QRectF(0, 0, 20, 10));
    s.gridX.setValue(3);
    s.gridY.setValue(2);
    s.zBottom.setValue(-1);
    s.zTop.setValue(1);
    s.feed.setValue(50);
    map.drawSettings().interpolationStepX.setValue(10);
    map.drawSettings().interpolationStepY.setValue(5);
    map.drawSettings().showGrid.setValue(true);
    settle();
    map.setValue(0, 0, 0.012);
    map.setValue(0, 2, -0.034);
    map.setValue(1, 0, 0.1);
    map.setValue(1, 1, 0.2);
    map.setValue(1, 2, 0.3);
    QCOMPARE(map.toText(), QStringLiteral("0;0;20;10\r\n3;2;-1;1;0;0;0\r\n0;10;5\r\n0.012;nan;-0.034\r\n0.1;0.2;0.3\r\n"));

    // Six significant digits in the shorter notation, like %g.
    map.setValue(0, 0, 0.1234567);
    map.setValue(0, 1, 1e-7);
    map.setValue(0, 2, 1.5e6);
    map.setValue(1, 0, -infinity);
    s.refPointX.setValue(-2.5);
    s.coordType.setValue(1);
    s.gridX.setValue(3.7);
    const QStringList lines = map.toText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(1), QStringLiteral("3.7;2;-1;1;1;-2.5;0"));
    QCOMPARE(lines.at(3), QStringLiteral("0.123457;1e-07;1.5e+06"));
    QCOMPARE(lines.at(4), QStringLiteral("-inf;0.2;0.3"));

    // A map without rows ends after the third line.
    HeightMapData empty;
    QCOMPARE(empty.toText(), QStringLiteral("0;0;0;0\r\n0;0;0;0;0;0;0\r\n0;0;0\r\n"));
}

void TestHeightMapGridReset::textIgnoresTheUsersLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    HeightMapData map;
    map.probeSettings().area.setValue(QRectF(1234.5, 0.25, 2000, 1));
    map.probeSettings().gridX.setValue(2);
    map.probeSettings().gridY.setValue(1);
    settle();
    map.setValue(0, 1, -1.125);
    const QString text = map.toText();
    QLocale::setDefault(previous);
    QCOMPARE(text, QStringLiteral("1234.5;0.25;2000;1\r\n2;1;0;0;0;0;0\r\n0;0;0\r\nnan;-1.125\r\n"));
}

void TestHeightMapGridReset::contentSavedFollowsTheMap()
{
    testsupport::TempDir dir;
    QVERIFY(dir.isValid());
    Map map;
    QSignalSpy savedChanged(&map.data, &HeightMapData::contentSavedChanged);
    // Without a file the map never asks to be saved.
    QVERIFY(map.data.isContentSaved());
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QVERIFY(map.data.save(path));
    settle();
    QCOMPARE(map.data.fileName(), path);
    QVERIFY(map.data.isContentSaved());
    QCOMPARE(dir.read(QStringLiteral("plate.map")), map.data.toText().toUtf8());
    QCOMPARE(savedChanged.count(), 0);

    // Ten heights in one turn: ten points changed, one change of the state.
    QSignalSpy points(&map.data, &HeightMapData::dataChanged);
    const double old = map.data.values().value(1, 1);
    for (int k = 0; k < 10; ++k)
        map.data.setValue(1, 1, 2.0 + k);
    QCOMPARE(points.count(), 10);
    QVERIFY(map.data.isContentSaved());
    settle();
    QVERIFY(!map.data.isContentSaved());
    QCOMPARE(savedChanged.count(), 1);
    // The old height back: the map equals its file again.
    map.data.setValue(1, 1, old);
    settle();
    QVERIFY(map.data.isContentSaved());
    QCOMPARE(savedChanged.count(), 2);
    // A change below six significant digits is not a change of the file.
    map.data.setValue(1, 1, old + 1e-9);
    settle();
    QVERIFY(map.data.isContentSaved());

    // Clearing the heights by a new grid definition unsaves the map, as
    // does a change of how it is drawn between grid points.
    map.data.probeSettings().zBottom.setValue(-2);
    settle();
    QCOMPARE(map.measured(), 0);
    QVERIFY(!map.data.isContentSaved());
    QVERIFY(map.data.save(path));
    settle();
    QVERIFY(map.data.isContentSaved());
    map.data.drawSettings().interpolationStepX.setValue(20);
    settle();
    QVERIFY(!map.data.isContentSaved());
    // Whether it is shown is not part of the file.
    QVERIFY(map.data.save(path));
    map.data.drawSettings().showInterpolation.setValue(true);
    map.data.probeSettings().feed.setValue(90);
    settle();
    QVERIFY(map.data.isContentSaved());
}

void TestHeightMapGridReset::saveFailures()
{
    testsupport::TempDir dir;
    QVERIFY(dir.isValid());
    Map map;
    const QString path = dir.filePath(QStringLiteral("first.map"));
    QVERIFY(map.data.save(path));
    map.data.setValue(0, 0, 7);
    settle();
    QVERIFY(!map.data.isContentSaved());
    QSignalSpy names(&map.data, &HeightMapData::fileNameChanged);

    QVERIFY(!map.data.save(QString()));
    // A folder cannot be written as a file.
    QVERIFY(!map.data.save(dir.path()));
    QVERIFY(!map.data.save(dir.filePath(QStringLiteral("missing/folder/x.map"))));
    settle();
    QCOMPARE(map.data.fileName(), path);
    QCOMPARE(names.count(), 0);
    QVERIFY(!map.data.isContentSaved());
    QCOMPARE(map.data.values().value(0, 0), 7.0);
}

QCNC_TEST(TestHeightMapGridReset)
#include "TestHeightMapGridReset.moc"
