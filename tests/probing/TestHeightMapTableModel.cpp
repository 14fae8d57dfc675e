/*
 * Runs a HeightMapTableModel over a real HeightMapData and compares what the model shows, stores
 * and signals with the map behind it. Before each test, and before each data row, init() settles a
 * 4 x 3 grid and only then attaches the model; cleanup() takes both down in the reverse order. The
 * tests write to the map and read through the model, or the other way round, so both directions of
 * the row flip are covered. Changes of the grid's size arrive through posted events, which have to
 * be drained before their effect is checked.
 */
#include "probing/ui/HeightMapTableModel.h"
#include "program/HeightMapData.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

// The table of a map's heights: upside down against the grid, its texts,
// what an entry does, and which changes it announces.
class TestHeightMapTableModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cellTexts_data();
    void cellTexts();
    void entries_data();
    void entries();
    void followsTheMap();
    void emptyMapAndHeaders();

private:
    // The model works on this map through a plain pointer. Declared first, the map is also
    // destroyed last.
    std::unique_ptr<HeightMapData> m_map;
    std::unique_ptr<HeightMapTableModel> m_model;
};

namespace {

// NaN marks a point without a height. It is unequal even to itself, so the tests ask std::isnan.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

} // namespace

void TestHeightMapTableModel::init()
{
    // 4 columns, 3 rows.
    m_map = std::make_unique<HeightMapData>();
    m_map->probeSettings().area.setValue(QRectF(0, 0, 30, 20));
    m_map->probeSettings().gridX.setValue(4);
    m_map->probeSettings().gridY.setValue(3);
    // Lets the map take on the new grid before the model is attached, so that the tests start from
    // a settled table.
    testsupport::drainPostedEvents();
    m_model = std::make_unique<HeightMapTableModel>();
    m_model->setHeightMapData(m_map.get());
}

void TestHeightMapTableModel::cleanup()
{
    // The model goes first because it still points at the map.
    m_model.reset();
    m_map.reset();
}

void TestHeightMapTableModel::cellTexts_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("excluded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editable");
    QTest::newRow("three decimals") << 1.23456 << false << "1.235" << true;
    // Rounding to three decimals leaves zero, but the sign of the small value stays in the text.
    QTest::newRow("small negative") << -0.0004 << false << "-0.000" << true;
    QTest::newRow("large") << 12345.5 << false << "12345.500" << true;
    QTest::newRow("not probed") << noValue << false << "-" << true;
    // Exclusion wins over a stored height: the cross replaces "0.500" and the cell can't be
    // edited.
    QTest::newRow("excluded with a height") << 0.5 << true << "\u00d7" << false;
    QTest::newRow("excluded, not probed") << noValue << true << "\u00d7" << false;
}

void TestHeightMapTableModel::cellTexts()
{
    QFETCH(double, z);
    QFETCH(bool, excluded);
    QFETCH(QString, text);
    QFETCH(bool, editable);
    // The map counts its rows from the other end: table row = 3 - 1 - grid row, so grid row 0 is
    // table row 2.
    m_map->setValue(0, 1, z);
    m_map->excludedPoints().set(0, 1, excluded);
    // Grid row 0 is the last table row.
    const QModelIndex cell = m_model->index(2, 1);
    QCOMPARE(m_model->data(cell).toString(), text);
    // An editor opens with the rounded text too: "1.235" for 1.23456.
    QCOMPARE(m_model->data(cell, Qt::EditRole).toString(), text);
    QCOMPARE(m_model->data(cell, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QVERIFY(!m_model->data(cell, Qt::ToolTipRole).isValid());
    QCOMPARE(bool(m_model->flags(cell) & Qt::ItemIsEditable), editable);
    // An excluded cell loses only its editing, it can still be selected.
    QVERIFY(m_model->flags(cell) & Qt::ItemIsSelectable);
    // The same point seen from the top row is another one.
    QCOMPARE(m_model->data(m_model->index(0, 1)).toString(), QStringLiteral("-"));
    // Including it again shows what it holds.
    m_map->excludedPoints().set(0, 1, false);
    // Excluding a point hides its height without erasing it: the row with 0.5 shows "0.500" again.
    QCOMPARE(m_model->data(cell).toString(), std::isnan(z) ? QStringLiteral("-") : QString::number(z, 'f', 3));
}

void TestHeightMapTableModel::entries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stored");
    // The refused entries below expect 7.0, the height that entries() stores beforehand.
    QTest::newRow("number") << "2.5" << true << 2.5;
    QTest::newRow("negative, blanks") << " -0.125 " << true << -0.125;
    // The text shown for a point without a height is also the entry that removes one.
    QTest::newRow("unprobe") << "-" << true << noValue;
    QTest::newRow("letters") << "abc" << false << 7.0;
    QTest::newRow("decimal comma") << "1,5" << false << 7.0;
    // Refused as a whole, neither read as 1500 nor cut down to 1.
    QTest::newRow("grouped") << "1,500" << false << 7.0;
    QTest::newRow("empty") << "" << false << 7.0;
    QTest::newRow("infinite") << "inf" << false << 7.0;
}

void TestHeightMapTableModel::entries()
{
    QFETCH(QString, entry);
    QFETCH(bool, accepted);
    QFETCH(double, stored);
    m_map->setValue(2, 3, 7.0);
    // Created after the height is preset, so that only the edit itself is counted.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // Grid row 2 is table row 3 - 1 - 2 = 0.
    const QModelIndex cell = m_model->index(0, 3);
    QCOMPARE(m_model->setData(cell, entry, Qt::EditRole), accepted);
    const double now = m_map->values().value(2, 3);
    if (std::isnan(stored))
        QVERIFY(std::isnan(now));
    else
        QCOMPARE(now, stored);
    // An accepted edit is announced exactly once, a refused one not at all.
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    // Only edits are taken, and only inside the grid.
    QVERIFY(!m_model->setData(cell, "3", Qt::DisplayRole));
    // Valid rows are 0 to 2, so row 3 is the first one outside.
    QVERIFY(!m_model->setData(m_model->index(3, 0), "3", Qt::EditRole));
    QVERIFY(!m_model->setData(QModelIndex(), "3", Qt::EditRole));
}

void TestHeightMapTableModel::followsTheMap()
{
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resetting(m_model.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

    m_map->setValue(0, 1, 0.5);
    QCOMPARE(changed.count(), 1);
    // Arguments 0 and 1 of dataChanged are the top left and bottom right cells; equal ones mean
    // that a single cell is refreshed.
    QCOMPARE(changed.first().at(0).toModelIndex(), m_model->index(2, 1));
    QCOMPARE(changed.first().at(1).toModelIndex(), m_model->index(2, 1));
    m_map->setValue(2, 3, 0.5);
    QCOMPARE(changed.last().at(0).toModelIndex(), m_model->index(0, 3));

    // A change of the excluded points refreshes the whole table at once.
    m_map->excludedPoints().set(1, 1, true);
    m_map->excludeSelected(true);
    // Two signals came from the heights; the two exclusion calls together add just one.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).toModelIndex(), m_model->index(0, 0));
    QCOMPARE(changed.last().at(1).toModelIndex(), m_model->index(2, 3));

    // A new grid resets the model around the change.
    m_map->probeSettings().gridX.setValue(5);
    // The reset is counted only after the posted grid change has been delivered.
    testsupport::drainPostedEvents();
    QCOMPARE(resetting.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_model->columnCount(), 5);
    QCOMPARE(m_model->rowCount(), 3);

    // Another map: the first is forgotten.
    HeightMapData other;
    m_model->setHeightMapData(&other);
    QCOMPARE(m_model->rowCount(), 0);
    // Drops the signals counted so far, so that the next check sees only what the first map
    // causes.
    changed.clear();
    m_map->setValue(0, 0, 1.0);
    QCOMPARE(changed.count(), 0);
}

void TestHeightMapTableModel::emptyMapAndHeaders()
{
    HeightMapData empty;
    HeightMapTableModel model;
    model.setHeightMapData(&empty);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    empty.excludedPoints().reset();
    empty.excludeSelected(true);
    // A table without cells has no valid range to announce, so changes of the exclusions stay
    // silent.
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.data(model.index(0, 0)).isValid());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    // Numbered from 1 on both sides, whatever grid row the table row shows.
    QCOMPARE(m_model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    // Sections count from 0 and labels from 1: section 3 reads "4".
    QCOMPARE(m_model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("4"));
    QVERIFY(!m_model->headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
    // The model never owned its map.
    m_model.reset();
    // The map still answers with its 4 columns after the model is gone.
    QCOMPARE(m_map->values().columnCount(), 4);
}

QCNC_TEST(TestHeightMapTableModel)
#include "TestHeightMapTableModel.moc"
