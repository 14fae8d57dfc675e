/*
 * Exercises a height map as an editor uses it: creating, clearing, copying and saving it, and
 * marking points as selected or excluded. Point sets are compared as sorted lists of texts, and a
 * small table model supplies view selections. Some effects of a change arrive through the event
 * loop, so tests run settle() before they look at the saved state. The last test limits the size
 * of files the process may write, to make a save fail halfway.
 */
#include "program/HeightMapData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelection>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <cmath>
#include <csignal>

// Lets the ranges travel in a QVariant, which is how the signal spy stores them and value() takes
// them out again. initTestCase() registers the type at run time as well.
Q_DECLARE_METATYPE(SelectedPoints::TRanges)

// What the editor does to a map besides probing it: new and cleared maps,
// the point sets the table selects and excludes, the copy the program
// modifier keeps, and saving over an existing file.
class TestHeightMapEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void setRangesClipsToTheGrid_data();
    void setRangesClipsToTheGrid();
    void setFromNeedsTheSameSize();
    void viewSelectionTurnsUpsideDown_data();
    void viewSelectionTurnsUpsideDown();
    void createNewAndClear();
    void excludeSelected();
    void copyKeepsTheHeights();
    void failedSaveKeepsTheOldFile();
};

namespace {

// Handling one event can post another, so a single pass may not be enough; four are made.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A table of the given size, as the height map's view shows it.
class Grid : public QAbstractTableModel
{
public:
    Grid(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    // A table has no children, so a valid parent must report 0 rows, and 0 columns below.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex &, int) const override { return QVariant(); }

private:
    int m_rows;
    int m_columns;
};

// The points set, as "row,column" texts in grid order.
QStringList marked(const SelectedPoints &points)
{
    QStringList list;
    for (int r = 0; r < points.rowCount(); ++r) {
        for (int c = 0; c < points.columnCount(); ++c) {
            if (points.contains(r, c))
                list << QStringLiteral("%1,%2").arg(r).arg(c);
        }
    }
    return list;
}

// A 4 x 3 map (columns x rows) over 30 x 20 mm, every point measured.
void defineMap(HeightMapData &map)
{
    ProbeSettings &s = map.probeSettings();
    s.feed.setValue(50);
    s.area.setValue(QRectF(5, 5, 30, 20));
    s.gridX.setValue(4);
    s.gridY.setValue(3);
    s.zTop.setValue(2);
    s.zBottom.setValue(-1);
    map.drawSettings().interpolationStepX.setValue(20);
    map.drawSettings().interpolationStepY.setValue(10);
    settle();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            map.setValue(r, c, 0.5 * r - 0.125 * c);
    }
    settle();
}

// Counts cells that hold a height; a fully measured map of 3 rows and 4 columns gives 12.
int measured(const HeightMapData &map)
{
    int n = 0;
    for (int r = 0; r < map.values().rowCount(); ++r) {
        for (int c = 0; c < map.values().columnCount(); ++c)
            n += map.values().hasValue(r, c) ? 1 : 0;
    }
    return n;
}

} // namespace

void TestHeightMapEditing::initTestCase()
{
    qRegisterMetaType<SelectedPoints::TRanges>();
}

void TestHeightMapEditing::setRangesClipsToTheGrid_data()
{
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<QStringList>("points");
    // Column 1 and row 2 come out as "2,1".
    QTest::newRow("one point") << 1 << 2 << 1 << 2 << QStringList{"2,1"};
    QTest::newRow("block") << 0 << 0 << 1 << 1 << QStringList{"0,0", "0,1", "1,0", "1,1"};
    // On the 3 by 3 grid, columns 2 to 9 shrink to 2, and rows 1 to 9 to 1 and 2.
    QTest::newRow("beyond the grid") << 2 << 1 << 9 << 9 << QStringList{"1,2", "2,2"};
    QTest::newRow("before the grid") << -3 << -3 << 0 << 0 << QStringList{"0,0"};
    // A range with its ends swapped selects nothing; it is not turned round.
    QTest::newRow("inverted") << 2 << 2 << 0 << 0 << QStringList();
}

void TestHeightMapEditing::setRangesClipsToTheGrid()
{
    QFETCH(int, firstColumn);
    QFETCH(int, firstRow);
    QFETCH(int, lastColumn);
    QFETCH(int, lastRow);
    QFETCH(QStringList, points);
    SelectedPoints set;
    set.resize(3, 3);
    QSignalSpy changed(&set, &SelectedPoints::changed);
    set.setRanges({{firstColumn, firstRow, lastColumn, lastRow}}, true);
    QCOMPARE(marked(set), points);
    // setRanges() does not send changed, so code that waits for this signal is not told about the
    // new points.
    QCOMPARE(changed.count(), 0);
    // Clearing the same ranges leaves nothing.
    set.setRanges({{firstColumn, firstRow, lastColumn, lastRow}}, false);
    QCOMPARE(marked(set), QStringList());
}

void TestHeightMapEditing::setFromNeedsTheSameSize()
{
    SelectedPoints target;
    target.resize(3, 3);
    target.set(2, 2, true);
    SelectedPoints source;
    source.resize(3, 3);
    source.set(0, 1, true);
    source.set(2, 2, true);
    QSignalSpy changed(&target, &SelectedPoints::changed);

    // True adds the source's points to those already there and sends one signal, although 2,2 was
    // set before.
    target.setFrom(source, true);
    QCOMPARE(marked(target), QStringList({"0,1", "2,2"}));
    QCOMPARE(changed.count(), 1);
    target.set(1, 1, true);
    // False removes the source's points and leaves the others, here 1,1. The count of 2 below also
    // shows that set() sent no signal of its own.
    target.setFrom(source, false);
    QCOMPARE(marked(target), QStringList({"1,1"}));
    QCOMPARE(changed.count(), 2);

    // The same number of points in another shape is another grid.
    SelectedPoints other;
    other.resize(1, 9);
    other.set(0, 4, true);
    // Both sets hold 9 points, but 1 by 9 is not 3 by 3: the call changes nothing and stays
    // silent.
    target.setFrom(other, true);
    QCOMPARE(marked(target), QStringList({"1,1"}));
    QCOMPARE(changed.count(), 2);

    SelectedPoints copy;
    copy.resize(3, 3);
    QVERIFY(copy != target);
    copy.set(1, 1, true);
    QVERIFY(copy == target);
}

void TestHeightMapEditing::viewSelectionTurnsUpsideDown_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("right");
    QTest::addColumn<QStringList>("points");
    // 5 grid rows, 2 columns: view row 0 shows grid row 4.
    QTest::newRow("rows 0 to 1") << 0 << 0 << 1 << 1 << QStringList{"3,0", "3,1", "4,0", "4,1"};
    // View row v shows grid row 4 - v, so the last view row is grid row 0.
    QTest::newRow("last view row") << 4 << 1 << 4 << 1 << QStringList{"0,1"};
    QTest::newRow("middle column") << 1 << 0 << 3 << 0 << QStringList{"1,0", "2,0", "3,0"};
}

void TestHeightMapEditing::viewSelectionTurnsUpsideDown()
{
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, bottom);
    QFETCH(int, right);
    QFETCH(QStringList, points);
    Grid model(5, 2);
    SelectedPoints set;
    set.resize(5, 2);
    QSignalSpy items(&set, &SelectedPoints::itemsChanged);
    QSignalSpy changed(&set, &SelectedPoints::changed);

    const QItemSelection selection(model.index(top, left), model.index(bottom, right));
    // The first argument holds newly selected cells, the second deselected ones. Listeners get
    // itemsChanged with the ranges, not changed.
    set.updateFromSelection(selection, QItemSelection());
    QCOMPARE(marked(set), points);
    QCOMPARE(items.count(), 1);
    QCOMPARE(changed.count(), 0);
    const auto on = items.first().at(0).value<SelectedPoints::TRanges>();
    QCOMPARE(on.size(), 1);
    QCOMPARE(on.first().firstColumn, left);
    QCOMPARE(on.first().lastColumn, right);
    // Turning the rows over also swaps their ends: view rows 0 to 1 become grid rows 3 to 4. Kept
    // in view order, the range would be inverted and select nothing.
    QCOMPARE(on.first().firstRow, 4 - bottom);
    QCOMPARE(on.first().lastRow, 4 - top);

    // Deselecting the same cells clears them; an empty range counts for nothing.
    set.updateFromSelection(QItemSelection(), selection);
    QCOMPARE(marked(set), QStringList());
    QItemSelection nothing;
    nothing << QItemSelectionRange(QModelIndex(), QModelIndex());
    set.updateFromSelection(nothing, QItemSelection());
    // Three calls, three signals: the invalid range is dropped, but its signal still goes out with
    // an empty list.
    QCOMPARE(items.count(), 3);
    QVERIFY(items.last().at(0).value<SelectedPoints::TRanges>().isEmpty());
}

void TestHeightMapEditing::createNewAndClear()
{
    testsupport::TempDir dir;
    HeightMapData map;
    defineMap(map);
    map.selectedPoints().set(1, 1, true);
    map.excludedPoints().set(0, 2, true);
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QVERIFY(map.save(path));
    settle();
    const ProbeSettings before = map.probeSettings();
    QSignalSpy starts(&map, &HeightMapData::resetStart);
    QSignalSpy ends(&map, &HeightMapData::resetEnd);
    QSignalSpy names(&map, &HeightMapData::fileNameChanged);

    // Both reset signals and the name signal have arrived by the time the call returns; no
    // settle() is needed for them.
    map.createNew();
    QCOMPARE(starts.count(), 1);
    QCOMPARE(ends.count(), 1);
    QCOMPARE(names.count(), 1);
    QCOMPARE(map.fileName(), QStringLiteral("Untitled"));
    QVERIFY(map.isUntitled());
    QCOMPARE(measured(map), 0);
    // Heights and point sets go, but the grid keeps its 3 rows and 4 columns, and the probe
    // settings stay as they were.
    QVERIFY(map.values().isSize(3, 4));
    QVERIFY(marked(map.selectedPoints()).isEmpty());
    QVERIFY(marked(map.excludedPoints()).isEmpty());
    settle();
    QVERIFY(map.probeSettings() == before);
    QVERIFY(map.isContentSaved());
    // A height makes the new map one to save.
    map.setValue(0, 0, 0.5);
    settle();
    QVERIFY(!map.isContentSaved());
    // Again while untitled: no new name.
    map.createNew();
    settle();
    QCOMPARE(names.count(), 1);
    QVERIFY(map.isContentSaved());

    map.setValue(2, 3, 1.5);
    // Heights go as with createNew(), unsaved ones included, but the map ends up neither named nor
    // untitled. The name signal comes a second time.
    map.clear();
    settle();
    QCOMPARE(map.fileName(), QString());
    QVERIFY(!map.isUntitled());
    QCOMPARE(names.count(), 2);
    QCOMPARE(measured(map), 0);
    QVERIFY(map.values().isSize(3, 4));
    // Without a name nothing asks to be saved.
    map.setValue(2, 3, 1.5);
    settle();
    QVERIFY(map.isContentSaved());
}

void TestHeightMapEditing::excludeSelected()
{
    testsupport::TempDir dir;
    HeightMapData map;
    defineMap(map);
    QVERIFY(map.save(dir.filePath(QStringLiteral("plate.map"))));
    settle();
    QSignalSpy excludedChanged(&map.excludedPoints(), &SelectedPoints::changed);
    QSignalSpy savedChanged(&map, &HeightMapData::contentSavedChanged);

    // Nothing selected: the set says it changed, and nothing did.
    map.excludeSelected(true);
    // Each call sends one signal whether or not it changes a point, so the three calls in this
    // test add up to 3.
    QCOMPARE(excludedChanged.count(), 1);
    QVERIFY(marked(map.excludedPoints()).isEmpty());

    // Columns 1 to 2 of row 0, which become the points 0,1 and 0,2.
    map.selectedPoints().setRanges({{1, 0, 2, 0}}, true);
    map.excludeSelected(true);
    QCOMPARE(marked(map.excludedPoints()), QStringList({"0,1", "0,2"}));
    map.selectedPoints().reset();
    map.selectedPoints().set(0, 2, true);
    // The selection is now 0,2 alone, so including it again leaves 0,1 excluded.
    map.excludeSelected(false);
    QCOMPARE(marked(map.excludedPoints()), QStringList({"0,1"}));
    QCOMPARE(excludedChanged.count(), 3);
    // Exclusions are not in the file: the map stays saved, heights stay.
    settle();
    QVERIFY(map.isContentSaved());
    QCOMPARE(savedChanged.count(), 0);
    QCOMPARE(measured(map), 12);
}

void TestHeightMapEditing::copyKeepsTheHeights()
{
    testsupport::TempDir dir;
    HeightMapData map;
    defineMap(map);
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QVERIFY(map.save(path));
    // Changed after saving, so the map to copy differs from its file.
    map.setValue(1, 2, 7.25);
    map.selectedPoints().set(0, 0, true);
    map.excludedPoints().set(2, 3, true);
    settle();
    QVERIFY(!map.isContentSaved());

    HeightMapData copy;
    copy.copyFrom(map);
    settle();
    QCOMPARE(copy.fileName(), path);
    QVERIFY(copy.values() == map.values());
    QVERIFY(copy.probeSettings() == map.probeSettings());
    QVERIFY(copy.drawSettings() == map.drawSettings());
    QCOMPARE(copy.toText(), map.toText());
    QVERIFY(!copy.isContentSaved());
    // The point sets are the editor's: the copy has them empty, at the grid's size.
    QCOMPARE(copy.selectedPoints().rowCount(), 3);
    QCOMPARE(copy.excludedPoints().columnCount(), 4);
    QVERIFY(marked(copy.selectedPoints()).isEmpty());
    QVERIFY(marked(copy.excludedPoints()).isEmpty());
    // The old height back: the copy also knows what was saved.
    copy.setValue(1, 2, 0.25);
    settle();
    QVERIFY(copy.isContentSaved());
    // Changing the original leaves the copy alone.
    map.setValue(0, 0, 99);
    QVERIFY(copy.values().value(0, 0) != 99);
}

void TestHeightMapEditing::failedSaveKeepsTheOldFile()
{
    testsupport::TempDir dir;
    HeightMapData map;
    defineMap(map);
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    QVERIFY(map.save(path));
    const QByteArray saved = dir.read(QStringLiteral("plate.map"));
    // The old file is longer than the limit set below, so a save that wrote over it in place could
    // not leave it whole.
    QVERIFY(saved.size() > 64);

    // A larger grid whose text does not fit on the "disk": files of this
    // process may not grow beyond 64 bytes while the limit holds.
    map.probeSettings().gridX.setValue(40);
    map.probeSettings().gridY.setValue(40);
    settle();
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 40; ++c)
            map.setValue(r, c, r * 0.001 + c);
    }
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    // Lowering the soft limit alone keeps the hard limit, so the process is allowed to raise it
    // again afterwards.
    small.rlim_cur = 64;
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an
    // error that save() can report, so this has to come before the limit.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    // The result is kept and checked after the limit and the signal handler are restored. A
    // failing QVERIFY returns at once and would leave both in force for later tests.
    const bool written = map.save(path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!written);
    QCOMPARE(dir.read(QStringLiteral("plate.map")), saved);
    // No half-written second file may remain beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"plate.map"}));
    settle();
    // After the failed save the larger grid still counts as unsaved, so the user's heights are not
    // taken for stored.
    QVERIFY(!map.isContentSaved());
}

QCNC_TEST(TestHeightMapEditing)
#include "TestHeightMapEditing.moc"
