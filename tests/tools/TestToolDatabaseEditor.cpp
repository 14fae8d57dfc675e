/*
 * Qt Test cases that work the tool database page through its buttons, model and column delegates,
 * then check the page, the stored rows and the lines sent to the controller. Except in the pure
 * delegate test, a case fills a Rig first and constructs a Page on it afterwards, so the page
 * starts out unmodified with those rows loaded. Edits and removals stay in the page until
 * applyChanges() or the Apply button saves them, and storedNumbers() reads the database apart from
 * the page to tell pending from saved. Dialogs are recorded in rig.ui, and a removal goes ahead
 * only once the test answers its dialog.
 */
#include "settings/ToolDatabaseSettings.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/tools/ToolsRig.h"
#include "tools/ToolDatabaseModel.h"
#include "tools/ui/ToolDatabaseWidget.h"
#include "tools/ui/ToolDelegate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using toolstest::Rig;

namespace {

// The page on the rig's database; the controller is not connected.
struct Page
{
    explicit Page(Rig &rig) : widget(&rig.toolTable), model(widget.model()) {}
    // Looks the button up by object name, so renaming it in the form gives a null pointer here and
    // the click() in a test crashes instead of failing.
    QPushButton *button(const char *name) { return widget.findChild<QPushButton *>(name); }
    QTableView *view() { return widget.findChild<QTableView *>("tableWidget"); }
    QList<int> numbers() const
    {
        QList<int> n;
        for (const ToolDatabaseRecord &r : model->records())
            n << r.toolDbNo();
        return n;
    }
    // Must stay declared ahead of model: members are initialised in declaration order, and model
    // is taken from this widget.
    ToolDatabaseWidget widget;
    ToolDatabaseModel *model;
};

// Loads through a fresh ToolDatabaseSettings, not the page's model, so unsaved edits do not show.
// Rows 1 and 2 give "1,2"; an empty table gives an empty string.
QString storedNumbers(Rig &rig)
{
    QStringList n;
    for (const ToolDatabaseRecord &r : ToolDatabaseSettings().loadTools(rig.db.get()))
        n << QString::number(r.toolDbNo());
    return n.join(',');
}

} // namespace

// The tool database page: numbers kept unique, removals only at Apply, and
// the controller's tool table brought in line on Apply.
class TestToolDatabaseEditor : public QObject
{
    Q_OBJECT
private slots:
    void addTakesTheNextNumber_data();
    void addTakesTheNextNumber();
    void numbersStayUnique();
    void removeWaitsForApply();
    void removeAllThenAdd();
    void applyWithoutChangesDoesNothing();
    void failedApplyKeepsTheEdits();
    void syncWritesOnlyDifferingHolders();
    void toolDelegatePicksNumbers();
    void columnEditorsKeepTheirRanges_data();
    void columnEditorsKeepTheirRanges();
};

// The new number is one above the highest stored, whatever the row order: 3, 7, 2 gives 8, not 3
// or 4. It never starts below 1, so 0 and -4 still give 1.
void TestToolDatabaseEditor::addTakesTheNextNumber_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("added");
    QTest::newRow("empty table") << QList<int>() << 1;
    QTest::newRow("after 7") << QList<int>{3, 7, 2} << 8;
    QTest::newRow("only 0 and negatives") << QList<int>{0, -4} << 1;
}

void TestToolDatabaseEditor::addTakesTheNextNumber()
{
    QFETCH(QList<int>, stored);
    QFETCH(int, added);
    Rig rig;
    for (int n : stored)
        rig.tool(n);
    Page page(rig);
    page.widget.show();
    QVERIFY(!page.widget.isModified());
    page.button("addButton")->click();
    QCOMPARE(page.numbers().last(), added);
    QVERIFY(page.widget.isModified());
    // Rows count from 0, so the old row count is the index of the appended row, which must have
    // become the current one.
    QCOMPARE(page.view()->currentIndex().row(), stored.size());
    // Splitting an empty string yields one empty part; without SkipEmptyParts the empty table
    // would count as 1 row instead of 0.
    QCOMPARE(storedNumbers(rig).split(',', Qt::SkipEmptyParts).size(), stored.size());
}

void TestToolDatabaseEditor::numbersStayUnique()
{
    Rig rig;
    rig.tool(5);
    rig.tool(6);
    Page page(rig);
    ToolDatabaseModel *m = page.model;

    // Column 0 is the tool number. The refusal has to leave the row, and the page's modified
    // state, as they were.
    QVERIFY(!m->setData(m->index(1, 0), 5));
    QCOMPARE(page.numbers(), (QList<int>{5, 6}));
    QCOMPARE(rig.ui.texts(), QString("Tool 5 already exists, specify unique number!"));
    QCOMPARE(rig.ui.dialogs.first().title, QString("Tool duplicated"));
    QVERIFY(!page.widget.isModified());

    // The row's own number changes nothing.
    QSignalSpy changed(m, &ToolDatabaseModel::dataChanged);
    QVERIFY(m->setData(m->index(0, 0), 5));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!page.widget.isModified());
    QVERIFY(!m->isDirty());

    // An equal length is still an edit.
    QVERIFY(m->setData(m->index(0, 1), 10.0));
    QVERIFY(page.widget.isModified());
    QCOMPARE(m->data(m->index(0, 1)).toString(), QString("10.000"));

    // Any number of rows may hold 0; a freed number is free again.
    QVERIFY(m->setData(m->index(0, 0), 0));
    QVERIFY(m->setData(m->index(1, 0), 0));
    QVERIFY(m->setData(m->index(1, 0), 5));
    QCOMPARE(page.numbers(), (QList<int>{0, 5}));
    // 7 is free, so this refusal comes from the role, not from a duplicate. The next one fails
    // because row 2 lies past the two existing rows.
    QVERIFY(!m->setData(m->index(0, 0), 7, Qt::DisplayRole));
    QVERIFY(!m->setData(m->index(2, 0), 7));
}

void TestToolDatabaseEditor::removeWaitsForApply()
{
    Rig rig;
    // The database id of the row, not its tool number; holders and pendingDeletions() refer to
    // tools by this id.
    const int t1 = rig.tool(1);
    rig.tool(2);
    rig.holder(t1);
    Page page(rig);
    page.widget.show();

    // No row is selected yet, so the click asks for a selection and removes nothing.
    page.button("deleteButton")->click();
    QCOMPARE(rig.ui.texts(), QString("Select the row to delete"));

    page.view()->selectRow(0);
    page.button("deleteButton")->click();
    QCOMPARE(rig.ui.dialogs.last().text, QString("Are you sure you want to delete tool 1?"));
    rig.ui.last->answer(ADialog::Yes);
    QCOMPARE(page.numbers(), QList<int>{2});
    QCOMPARE(page.widget.pendingDeletions(), QList<int>{t1});
    // The row has left the page but not the database; only its id is queued.
    QCOMPARE(storedNumbers(rig), QString("1,2"));

    // Leaving without saving brings the tool back.
    page.widget.reloadTools();
    QCOMPARE(page.numbers(), (QList<int>{1, 2}));
    QVERIFY(page.widget.pendingDeletions().isEmpty());

    page.view()->selectRow(0);
    page.button("deleteButton")->click();
    rig.ui.last->answer(ADialog::Yes);
    QSignalSpy updated(&page.widget, &ToolDatabaseWidget::updateToolChangeSettings);
    page.button("applyButton")->click();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(storedNumbers(rig), QString("2"));
    // Apply also resets the holder that pointed at the removed tool to 0, so no holder is left
    // naming a missing row.
    auto q = rig.db->executeQuery("SELECT tool_db_id FROM tool_holders");
    QVERIFY(q->next());
    QCOMPARE(q->value(0).toInt(), 0);
    QVERIFY(!page.widget.isModified());
}

void TestToolDatabaseEditor::removeAllThenAdd()
{
    Rig rig;
    rig.tool(4);
    rig.tool(9);
    Page page(rig);
    page.button("deleteAllButton")->click();
    QCOMPARE(rig.ui.dialogs.last().type, int(ADialog::Critical));
    rig.ui.last->answer(ADialog::Yes);
    QCOMPARE(page.model->rowCount(), 0);
    page.button("addButton")->click();
    page.button("applyButton")->click();
    QCOMPARE(storedNumbers(rig), QString("1"));
    QCOMPARE(page.numbers(), QList<int>{1});
    // Numbering restarts at 1 after everything is removed, but the row id does not: the two
    // removed tools must not lend their ids to the new one.
    QVERIFY(page.model->toolIdAt(0) > 2);
}

void TestToolDatabaseEditor::applyWithoutChangesDoesNothing()
{
    Rig rig;
    rig.tool(3);
    Page page(rig);
    QSignalSpy updated(&page.widget, &ToolDatabaseWidget::updateToolChangeSettings);
    rig.db->execute("UPDATE tool_database SET comment = 'outside'");
    page.button("applyButton")->click();
    QVERIFY(page.widget.applyChanges());
    QCOMPARE(updated.count(), 0);
    // The row the page shows was not written back over the change made outside.
    QCOMPARE(ToolDatabaseSettings().loadTools(rig.db.get()).first().comment(), QString("outside"));
}

void TestToolDatabaseEditor::failedApplyKeepsTheEdits()
{
    Rig rig;
    rig.tool(1);
    rig.tool(2);
    Page page(rig);
    // Column 4 is the comment. This edit gives Apply an update to make ahead of the insert that
    // fails.
    page.model->setData(page.model->index(0, 4), "edited");
    page.button("addButton")->click();
    // The insert of the new row fails after the update of the first went through.
    QVERIFY(rig.db->execute("CREATE TRIGGER refuse BEFORE INSERT ON tool_database BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QSignalSpy updated(&page.widget, &ToolDatabaseWidget::updateToolChangeSettings);
    testsupport::MessageCapture log;
    QVERIFY(!page.widget.applyChanges());
    QCOMPARE(updated.count(), 0);
    // The first row's comment is empty again, so the update was rolled back together with the
    // failed insert, while the page still holds all three rows for another try.
    QCOMPARE(ToolDatabaseSettings().loadTools(rig.db.get()).first().comment(), QString());
    QCOMPARE(page.numbers(), (QList<int>{1, 2, 3}));
    QVERIFY(page.widget.isModified());
    QCOMPARE(rig.ui.dialogs.last().type, int(ADialog::Critical));
}

void TestToolDatabaseEditor::syncWritesOnlyDifferingHolders()
{
    Rig rig(4);
    // The arguments are number, radius and length, in that order, whereas setToolTableEntry()
    // below takes slot, length, radius and tool number.
    const int t7 = rig.tool(7, 3, 10.5);
    const int t8 = rig.tool(8, 2, 20);
    rig.holder(t7, 10.5);   // in line with its entry
    rig.holder(t8, 20);     // radius differs
    rig.holder(0, 0);       // tool number differs (board has 5)
    rig.holder(t7, 10.5004); // in line within the answer's three decimals
    rig.holder(t8, 20);     // beyond the board's table
    rig.board.fake.setToolTableEntry(1, 10.5, 3, 7);
    rig.board.fake.setToolTableEntry(2, 20, 1, 8);
    rig.board.fake.setToolTableEntry(3, 0, 0, 5);
    rig.board.fake.setToolTableEntry(4, 10.5, 3, 7);
    QVERIFY(rig.open());
    QVERIFY(rig.readToolTable());
    // Drops what opening and reading the table sent, so that the G10 lines counted later come from
    // Apply alone.
    rig.board.fake.clearRecord();

    Page page(rig);
    // Some edit is needed, because Apply on an unmodified page does nothing and would not start
    // the sync.
    page.model->setData(page.model->index(0, 4), "touched");
    QVERIFY(page.widget.applyChanges());
    // One line after the answer to the other.
    QVERIFY(rig.board.waitFor([&]() { return rig.lines("G10").size() >= 2; }));
    // The wait above ends at two lines; going on for further polls gives a surplus third line the
    // chance to appear.
    QVERIFY(rig.board.waitPolls());
    // Slot 2 gets the database radius 2 in place of 1, and slot 3 is zeroed because its holder has
    // no tool. Slots 1 and 4 already match, 10.5004 being 10.500 at three decimals, and the fifth
    // holder has no slot among the board's four.
    QCOMPARE(rig.lines("G10"), (QStringList{"G10L1P2Z20R2T8", "G10L1P3Z0R0T0"}));
}

void TestToolDatabaseEditor::toolDelegatePicksNumbers()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), 9);
    model.setData(model.index(1, 0), 4);
    ToolDelegate delegate;
    delegate.setToolNumbers({2, 4});
    QWidget parent;
    QStyleOptionViewItem option;
    // Declared after parent so that it is destroyed first; a child widget deleted this way leaves
    // its parent's list, and parent does not delete it again.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(0, 0)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    // The two offered numbers plus the leading "-" entry, which stands for no tool.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QString("-"));
    QCOMPARE(combo->itemText(2), QString("4"));

    delegate.setEditorData(combo, model.index(0, 0)); // 9 is no longer offered
    QCOMPARE(combo->currentText(), QString("-"));
    delegate.setEditorData(combo, model.index(1, 0));
    QCOMPARE(combo->currentText(), QString("4"));

    QSignalSpy committed(&delegate, &ToolDelegate::commitData);
    combo->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt sends for a user's choice only, so the
    // test raises it by hand. The delegate must commit on it at once, without waiting for the
    // editor to close.
    emit combo->activated(0);
    QCOMPARE(committed.count(), 1);
    // Choosing "-" is stored as 0.
    delegate.setModelData(combo, &model, model.index(1, 0));
    QCOMPARE(model.data(model.index(1, 0)).toInt(), 0);
}

// Length and radius stop at 0, while a measured length may be negative down to -10000. The last
// column is the text the model shows for the row inserted by the test, always with three decimals.
void TestToolDatabaseEditor::columnEditorsKeepTheirRanges_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("shown");
    QTest::newRow("length") << 1 << 0.0 << 10000.0 << "6.000";
    QTest::newRow("radius") << 2 << 0.0 << 10000.0 << "0.000";
    QTest::newRow("measured length") << 3 << -10000.0 << 10000.0 << "-2.500";
}

void TestToolDatabaseEditor::columnEditorsKeepTheirRanges()
{
    QFETCH(int, column);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, shown);
    Rig rig;
    rig.db->execute("INSERT INTO tool_database (tool_db_no, length, radius, measured_length, comment) "
                    "VALUES (1, 6, 0, -2.5, '')");
    Page page(rig);
    const QModelIndex index = page.model->index(0, column);
    QCOMPARE(page.model->data(index).toString(), shown);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(page.view()->itemDelegateForColumn(column)->createEditor(page.view(), option, index));
    auto *box = qobject_cast<QDoubleSpinBox *>(editor.get());
    QVERIFY(box);
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->decimals(), 3);
    // What the editor takes is what the row gets.
    page.view()->itemDelegateForColumn(column)->setEditorData(box, index);
    // Below every minimum, so the spin box clamps it: to 0 for length and radius, to -10000 for
    // the measured length.
    box->setValue(-20000);
    page.view()->itemDelegateForColumn(column)->setModelData(box, page.model, index);
    QCOMPARE(page.model->data(index, Qt::EditRole).toDouble(), minimum);
    // In the radius case 0 is written over 0, and that still has to count as an edit.
    QVERIFY(page.widget.isModified());
}

QCNC_TEST(TestToolDatabaseEditor)
#include "TestToolDatabaseEditor.moc"
