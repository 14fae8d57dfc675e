/*
 * Checks how the tool holder model takes edits, moves and list-wide changes, and what it reports
 * through its dirty flag and signals. The edit test runs once per data row, with a temporary
 * database in place so that a typed tool number can be resolved to a stored tool. The other tests
 * need no database, because their holders have no tool bound. Each test builds its own model and
 * clears the dirty flag before a step whose effect on it is measured.
 */
#include "core/Vector.h"
#include "settings/SettingsBase.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tools/ToolHolderModel.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

struct Db
{
    Db()
    {
        // Every instance takes a new connection name (holder_model_1, holder_model_2 and so on),
        // since edits() builds one per data row within the same process.
        base.reset(SettingsBase::open(dir.filePath("config.db"), QStringLiteral("holder_model_%1").arg(++counter), true));
        // The provider gets a plain pointer; ownership stays with base.
        provider.settingsBaseObject = base.get();
        for (const char *row : {"(5, 10, 1.5, 7.25, 'first')", "(5, 20, 2.5, 8.5, 'second')", "(6, 30, 3, 9, 'six')"})
            base->execute(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, measured_length, "
                                         "comment) VALUES %1")
                              .arg(QLatin1String(row)));
    }
    static inline int counter = 0;
    // The order matters on destruction, which runs in reverse: the provider goes before the base
    // it points to, and the base before the folder that holds its file.
    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> base;
    testsupport::TestMainProvider provider;
};

// Gives ids 11, 12 and 13, offset by ten so that an id can't be mistaken for a holder number. The
// tool id is 0 and the measured length 4.5.
QList<ToolHolderRecord> threeHolders()
{
    QList<ToolHolderRecord> list;
    for (int i = 1; i <= 3; ++i)
        list << ToolHolderRecord(10 + i, 1, i, 0, i, 0, 0, 0, 4.5, 0, 0, 0, QString(), 0);
    return list;
}

} // namespace

class TestToolHolderModel : public QObject
{
    Q_OBJECT
private slots:
    void edits_data();
    void edits();
    void movesRenumber();
    void signalsOfTheWholeList();
};

void TestToolHolderModel::edits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("toolNo");
    QTest::addColumn<double>("measured");
    QTest::addColumn<QString>("info");

    // Both rows of tool 5 match; the first one inserted wins, so the measured length becomes 7.25
    // and not 8.5.
    QTest::newRow("number with two rows takes the lower id") << 1 << QVariant(5) << true << 5 << 7.25
                                                             << "Length: 10.000\nRadius: 1.500\nfirst";
    QTest::newRow("unknown number") << 1 << QVariant(42) << false << 6 << 9.0 << "Length: 30.000\nRadius: 3.000\nsix";
    // The 9.0 was copied from tool 6 during the setup in edits() and outlives the binding.
    QTest::newRow("\"-\" unbinds, keeps the length") << 1 << QVariant("-") << true << 0 << 9.0
                                                     << "Length: 0.000\nRadius: 0.000\n";
    QTest::newRow("position that is no vector") << 2 << QVariant("x") << true << 6 << 9.0
                                                << "Length: 30.000\nRadius: 3.000\nsix";
    QTest::newRow("measured length") << 3 << QVariant(1.25) << true << 6 << 1.25 << "Length: 30.000\nRadius: 3.000\nsix";
    // The setup already left 9.0 here, yet the edit must return true and set the dirty flag.
    QTest::newRow("equal value still an edit") << 3 << QVariant(9.0) << true << 6 << 9.0
                                               << "Length: 30.000\nRadius: 3.000\nsix";
    QTest::newRow("no such column") << 4 << QVariant(1) << false << 6 << 9.0 << "Length: 30.000\nRadius: 3.000\nsix";
}

void TestToolHolderModel::edits()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(int, toolNo);
    QFETCH(double, measured);
    QFETCH(QString, info);

    Db db;
    ToolHolderModel model;
    model.setHolders(threeHolders());
    // Start from a non-zero position, so that the zeros expected after a value that is no vector
    // prove a write.
    QVERIFY(model.setData(model.index(0, ToolHolderModel::PositionColumn), QVariant::fromValue(Vector4D(1, 2, 3, 4))));
    QVERIFY(model.setData(model.index(0, ToolHolderModel::ToolColumn), 6));
    model.clearDirty();
    // Created after the setup edits and clearDirty(), so only the edit under test is counted.
    QSignalSpy dirty(&model, &ToolHolderModel::dirtyChanged);

    QCOMPARE(model.setData(model.index(0, column), value), accepted);
    const ToolHolderRecord h = model.holderAt(0);
    QCOMPARE(h.toolDbNo(), toolNo);
    QCOMPARE(h.measuredLength(), measured);
    QCOMPARE(model.data(model.index(0, 0)).toString(), info);
    QCOMPARE(model.isDirty(), accepted);
    QCOMPARE(dirty.count(), accepted ? 1 : 0);
    if (column == 2)
        QCOMPARE(model.data(model.index(0, 2), Qt::EditRole).value<Vector4D>(), Vector4D());
    QCOMPARE(model.data(model.index(0, 1)).toString(), toolNo ? QString::number(toolNo) : QString("-"));
}

void TestToolHolderModel::movesRenumber()
{
    ToolHolderModel model;
    model.setHolders(threeHolders());
    // The destination is the row's final index: 11 ends up last. Under the convention of Qt's
    // beginMoveRows(), 2 would mean "before row 2" and give 12, 11, 13.
    QVERIFY(model.moveRows(QModelIndex(), 0, 1, QModelIndex(), 2));
    QList<int> ids, numbers;
    for (const ToolHolderRecord &h : model.holders()) {
        ids << h.id();
        numbers << h.holderNo();
    }
    QCOMPARE(ids, (QList<int>{12, 13, 11}));
    QCOMPARE(numbers, (QList<int>{1, 2, 3}));
    QVERIFY(model.isDirty());

    model.clearDirty();
    QVERIFY(!model.moveRows(QModelIndex(), 2, 1, QModelIndex(), 3)); // the last row down
    QVERIFY(!model.moveRows(QModelIndex(), 0, 2, QModelIndex(), 2)); // more than one row
    QVERIFY(!model.isDirty());

    // A removal keeps the numbers of the others.
    model.removeHolder(1);
    QCOMPARE(model.holderAt(1).holderNo(), 3);
}

void TestToolHolderModel::signalsOfTheWholeList()
{
    ToolHolderModel model;
    QSignalSpy changed(&model, &ToolHolderModel::modelChanged);
    model.setHolders(threeHolders());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.isDirty());
    model.setHolderId(0, 11); // the id it has
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.isDirty());
    model.setHolderId(0, 99);
    // The total runs on from here: one for the new id, then one for each clear(), which makes 3.
    QCOMPARE(changed.count(), 1);
    model.clear();
    model.clear();
    QCOMPARE(changed.count(), 3); // also when empty
}

QCNC_TEST(TestToolHolderModel)
#include "TestToolHolderModel.moc"
