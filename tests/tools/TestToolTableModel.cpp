/*
 * Checks the tool table model in two ways: single-cell edits on one fresh row, and inserting,
 * moving and removing rows. An edit must return true and emit one change signal only if it is
 * accepted; a refused one leaves the cell as it was. The row test carries one model through all
 * its steps, so each step depends on the row count and order left by the one before.
 */
#include "tests/support/TestRegistry.h"
#include "tools/ToolTableModel.h"

#include <QSignalSpy>
#include <QTest>

class TestToolTableModel : public QObject
{
    Q_OBJECT
private slots:
    void editsAnswerWhetherTheyChanged_data();
    void editsAnswerWhetherTheyChanged();
    void rowsInsertRemoveAndMove();
};

void TestToolTableModel::editsAnswerWhetherTheyChanged_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    const QVariant pos = QVariant::fromValue(Vector4D(1, 2, 3, 4));
    QTest::newRow("length") << 0 << QVariant(2.5) << int(Qt::EditRole) << true << QVariant(2.5);
    // A fresh row holds 0.0, so writing 0.0 changes nothing and is refused. The tool holder model
    // accepts such an edit.
    QTest::newRow("equal value") << 1 << QVariant(0.0) << int(Qt::EditRole) << false << QVariant(0.0);
    QTest::newRow("display role") << 0 << QVariant(2.5) << int(Qt::DisplayRole) << false << QVariant(0.0);
    QTest::newRow("position") << 2 << pos << int(Qt::EditRole) << true << pos;
    QTest::newRow("no vector stores zeros") << 2 << QVariant("x") << int(Qt::EditRole) << true
                                            << QVariant::fromValue(Vector4D());
    QTest::newRow("description") << 3 << QVariant("d") << int(Qt::EditRole) << true << QVariant("d");
    QTest::newRow("no such column") << 4 << QVariant(1) << int(Qt::EditRole) << false << QVariant();
}

void TestToolTableModel::editsAnswerWhetherTheyChanged()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    ToolTableModel model;
    QVERIFY(model.insertRows(0, 1));
    // Watching starts after the row is inserted, so a signal from the insertion can't be counted
    // as one from the edit.
    QSignalSpy changed(&model, &ToolTableModel::modelChanged);
    QCOMPARE(model.setData(model.index(0, column), value, role), accepted);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    const QVariant now = model.data(model.index(0, column), Qt::EditRole);
    // Vectors are unwrapped first, so the result rests on comparing Vector4D values and not on how
    // QVariant compares a custom type.
    if (column == 2)
        QCOMPARE(now.value<Vector4D>(), stored.value<Vector4D>());
    else
        QCOMPARE(now, stored);
}

void TestToolTableModel::rowsInsertRemoveAndMove()
{
    ToolTableModel model;
    QCOMPARE(model.columnCount(), 4);
    // The table is empty, so row 1 lies past its end; only row 0 can be inserted at.
    QVERIFY(!model.insertRows(1, 1));
    QVERIFY(model.insertRows(0, 2));
    QVERIFY(model.insertRows(2, 1)); // at the count: appends
    QVERIFY(!model.insertRows(4, 1));
    // Number the rows 0, 1, 2 so that the order after each move can be read back.
    for (int i = 0; i < 3; ++i)
        model.setToolNo(i, i);
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("1"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Length, mm"));

    QVERIFY(model.moveRows(QModelIndex(), 0, 1, QModelIndex(), 2));
    QCOMPARE((QList<int>{model.toolNoAt(0), model.toolNoAt(1), model.toolNoAt(2)}), (QList<int>{1, 2, 0}));
    QVERIFY(model.moveRows(QModelIndex(), 2, 1, QModelIndex(), 0));
    QCOMPARE((QList<int>{model.toolNoAt(0), model.toolNoAt(1), model.toolNoAt(2)}), (QList<int>{0, 1, 2}));
    // With three rows the last valid destination is 2, as it names the final index.
    QVERIFY(!model.moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
    QVERIFY(!model.moveRows(QModelIndex(), 0, 2, QModelIndex(), 2));

    // entryAt() gives access to the stored entry itself, so the write shows up in toolParamsAt().
    model.entryAt(1).length = 7;
    QCOMPARE(model.toolParamsAt(1)->length, 7.0);
    QVERIFY(!model.toolParamsAt(3));
    // Rows 2 and 3 are asked for but row 3 doesn't exist; the whole call is refused, and row 2 is
    // still there for the next removal.
    QVERIFY(!model.removeRows(2, 2));
    QVERIFY(model.removeRows(1, 2));
    QCOMPARE(model.rowCount(), 1);
}

QCNC_TEST(TestToolTableModel)
#include "TestToolTableModel.moc"
