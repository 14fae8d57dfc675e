/*
 * Drives the real tools dialog through its form and its holder model, then checks what reached the
 * outside: the G10 and $# lines at the fake board, the rows in "config.db" and the file
 * "cnc_cfg.ini". Host lends the dialog the rig's tool table and settings, Answers stands in for
 * the message boxes, and Dialog owns the window. Tests store parameters and holders before the
 * dialog is made, because it loads them from the database. The board answers later than the calls
 * return, so a test with a link waits for the Apply button before editing and for the expected
 * lines before checking them.
 */
#include "macros/MacroManager.h"
#include "settings/CncSettings.h"
#include "tests/support/EventDrain.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolDatabaseSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/support/TestRegistry.h"
#include "tests/tools/ToolsRig.h"
#include "tools/ToolHolderModel.h"
#include "tools/ui/ToolChangePositionEditors.h"
#include "tools/ui/ToolChangeWidget.h"
#include "tools/ui/ToolDatabaseWidget.h"
#include "widgets/FileDialog.h"
#include "tools/ui/frmAtc.h"
#include "ui_ToolChangeWidget.h"
#include "ui_WidgetToolChangePosition.h"
#include "ui_frmAtc.h"

#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using toolstest::Rig;

namespace {

// The main window as the dialog reaches it: "cnc_cfg.ini" in the rig's
// folder and the tool table lines sent as the main window sends them.
class Host : public IAtcHost
{
public:
    // The settings file lies in the rig's own folder, so tests cannot see each other's settings.
    // The rig is kept by reference and has to outlive the host.
    explicit Host(Rig &rig)
        : m_rig(rig)
        , settings(rig.dir.filePath("cnc_cfg.ini"))
    {
        settings.cncKey("SERA-4B", "ABC123456");
    }
    int maxToolNumber() const override { return m_rig.toolTable.maxToolNumber(); }
    bool setCncTool(int number, double length, double radius, int pocket) override
    {
        // Goes through the rig's tool table, so what the dialog asks for shows up as G10 lines in
        // the record of the fake board.
        return m_rig.toolTable.setCncTool(number, length, radius, pocket);
    }
    CncSettings::CncConfig &cncSettings() override { return settings.currentConfig(); }
    // Tests use the presence of the file as the sign that a save happened, so nothing else here
    // may write it.
    bool saveCncSettings() override { return settings.save(); }

    Rig &m_rig;
    CncSettings settings;
};

// Answers the dialog's questions and records them.
struct Answers
{
    Answers()
    {
        // The function set is shared by the whole program and captures this object. Keep one
        // Answers at a time, alive as long as a question may come.
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                          QMessageBox::StandardButtons) {
            asked << text;
            return answer;
        });
    }
    // Takes the function back, since it would otherwise point to a destroyed object in the next
    // test.
    ~Answers() { FileDialog::setAskFunction(nullptr); }
    QStringList asked;
    // The reply to every question until a test changes it. It has to be set before the action that
    // asks.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// The automatic tool change stored for the rig's controller.
void storeAutomatic(Rig &rig, int basketSize)
{
    // Type 1 is the automatic change, the one that makes the holder page selectable. The size is
    // stored apart from the holders, so a test adds the matching number of holders itself.
    ToolChangeParams p(0, Rig::controllerId, basketSize);
    p.setTcType(1);
    ToolChangeParamsSettings().saveParams(p, rig.db.get());
}

// The macro manager is declared before the dialog and so exists when the dialog is built; the
// destructor deletes the dialog in its body, before the manager goes.
struct Dialog
{
    // The macros the dialog saves.
    MacroManager macros;
    // Deleting on close is turned off so that a test can still look at the dialog after accept()
    // or reject().
    explicit Dialog(Host &host) : dialog(new frmAtc(&host)) { dialog->setAttribute(Qt::WA_DeleteOnClose, false); }
    ~Dialog() { delete dialog.data(); }
    Ui::frmAtc *ui() const { return dialog->form(); }
    QString status() const { return ui()->labelToolTableSyncStatus->text(); }
    // A guarded pointer reads as null once the dialog is gone, which makes the delete in the
    // destructor harmless in that case.
    QPointer<frmAtc> dialog;
};

QString screenshotPath(const QString &name)
{
    // The folder is made relative to the working directory, because saving a picture does not
    // create missing folders.
    QDir().mkpath(QStringLiteral("screenshots"));
    return QStringLiteral("screenshots/%1.png").arg(name);
}

} // namespace

// The tools dialog against the fake board with six tool table entries and a
// tool changer, on a real "config.db" and "cnc_cfg.ini".
class TestAtcDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in this order, but every test makes its own Rig, so none relies on
    // what another left behind.
    void entriesFollowTheBoard();
    void showReadsTheToolTable();
    void applyWritesTheHolders();
    void duplicateToolsAreRefused();
    void magazineSizeGrowsAndShrinks();
    void typeChangeClearsOrResends();
    void holderEditsAndQuestions();
    void cancelLeavesEverything();
    void discardedShrinkingKeepsTheHolders();
    void okStaysOpenWhenTheToolDatabaseRefuses();
    void measurePage();
    void pagesLoadWithoutALink();
};

void TestAtcDialog::entriesFollowTheBoard()
{
    {
        // The second argument leaves out the tool changer: the pages in rows 3 and 4 must then be
        // hidden. The block ends this rig before the next one connects.
        Rig rig(6, false);
        QVERIFY(rig.open());
        Host host(rig);
        Dialog d(host);
        QVERIFY(d.ui()->listWidgetAtc->item(4)->isHidden());
        QVERIFY(d.ui()->listWidgetAtc->item(3)->isHidden());
        QVERIFY(d.ui()->listWidgetAtc->item(1)->isHidden()); // no advanced mode
        QVERIFY(!d.ui()->listWidgetAtc->item(5)->isHidden());
    }
    Rig rig;
    QVERIFY(rig.open());
    Host host(rig);
    {
        Dialog d(host);
        QVERIFY(!d.ui()->listWidgetAtc->item(4)->isHidden());
        // With a tool changer the holder page is listed, but it stays unselectable while no
        // automatic change is stored.
        QVERIFY(!(d.ui()->listWidgetAtc->item(4)->flags() & Qt::ItemIsSelectable));
    }
    // Stored between two dialogs: the earlier one is gone, and the next reads the type when it is
    // built.
    storeAutomatic(rig, 0);
    Dialog d(host);
    QVERIFY(d.ui()->listWidgetAtc->item(4)->flags() & Qt::ItemIsSelectable);
}

void TestAtcDialog::showReadsTheToolTable()
{
    Rig rig;
    storeAutomatic(rig, 1);
    // The board's entry 1 has the length 10.5, the radius 3 and the tool 1 of the holder stored
    // below, so the comparison after reading must find no difference.
    rig.board.fake.setToolTableEntry(1, 10.5, 3, 1);
    QVERIFY(rig.open());
    const int t1 = rig.tool(1, 3, 10.5);
    rig.holder(t1, 10.5);
    Host host(rig);
    Dialog d(host);
    // Holds back the answer to $#, since the reading state would otherwise pass too quickly to be
    // checked.
    rig.board.fake.holdReplies(1, "^\\$#$");
    d.dialog->show();
    QCOMPARE(d.status(), QString("Reading tool table from CNC controller..."));
    QVERIFY(d.ui()->labelToolTableSyncStatus->styleSheet().contains("yellow"));
    QVERIFY(!d.ui()->tableViewTools->isEnabled());
    // Release only once the board really holds the answer; the request is sent asynchronously and
    // may not have arrived when show() returns.
    QVERIFY(rig.board.waitFor([&]() { return rig.board.fake.isHolding(); }));
    rig.board.fake.release();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->tableViewTools->isEnabled(); }));
    // An empty status means that the board's table and the holders agree.
    QCOMPARE(d.status(), QString());
    d.dialog->grab().save(screenshotPath("atc-holders"));

    // A length with more decimals than the answer still matches.
    d.dialog->holderModel()->setData(d.dialog->holderModel()->index(0, ToolHolderModel::MeasuredLengthColumn), 10.5004);
    QCOMPARE(d.status(), QString());
    // Now the difference is 0.5 instead of 0.0004. The status changes within setData(), without
    // another reading of the board, so no wait is needed.
    d.dialog->holderModel()->setData(d.dialog->holderModel()->index(0, ToolHolderModel::MeasuredLengthColumn), 11.0);
    QVERIFY(d.status().startsWith("Tool table from CNC controller does not match"));

    // A lost link, then the link back.
    rig.board.fake.closeLink();
    // The loss is noticed only while events are processed, hence the wait.
    QVERIFY(rig.board.waitFor([&]() { return d.status() == "No connection with CNC controller"; }));
    QVERIFY(!d.ui()->pushButtonApplyTools->isEnabled());
    // The test does nothing to reconnect; the link has to come back by itself, which needs a
    // longer limit than the other waits.
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }, 20000));
}

void TestAtcDialog::applyWritesTheHolders()
{
    Rig rig;
    storeAutomatic(rig, 3);
    QVERIFY(rig.open());
    const int t1 = rig.tool(1, 3, 10.5);
    const int t2 = rig.tool(2, 2, 20);
    rig.holder(t1, 10.5);
    rig.holder(t2, 20);
    // A holder without a tool, to show that its entry is written as zeros and not left out.
    rig.holder(0, 0);
    Host host(rig);
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    QCOMPARE(d.dialog->holderModel()->rowCount(), 3);
    // Showing the dialog has already read the table with $#. Without clearing, that line would
    // satisfy the wait below before Apply had sent anything.
    rig.board.fake.clearRecord();
    QSignalSpy updated(d.dialog.data(), &frmAtc::updateToolChangeSettings);
    d.ui()->pushButtonApplyTools->click();
    QVERIFY(rig.board.waitFor([&]() { return rig.lines("$#").size() == 1; }));
    // Lets further polls pass after the $#, so that surplus lines would be in the record before it
    // is compared.
    QVERIFY(rig.board.waitPolls());
    const QStringList sent = rig.lines("G10");
    // Entries 1 and 2 come from the holders and entry 3 from the empty one. Entries 4 to 6 lie
    // beyond the magazine of 3 and are zeroed, so no old tool stays in the board.
    QCOMPARE(sent, (QStringList{"G10L1P1Z10.5R3T1", "G10L1P2Z20R2T2", "G10L1P3Z0R0T0", "G10L1P4Z0R0T0",
                                "G10L1P5Z0R0T0", "G10L1P6Z0R0T0"}));
    // The read back must follow the last entry directly; an earlier one would return a table that
    // is only partly written.
    QCOMPARE(rig.board.fake.receivedCommands().indexOf("$#"), rig.board.fake.receivedCommands().indexOf("G10L1P6Z0R0T0") + 1);
    QVERIFY(rig.board.waitFor([&]() { return d.status().isEmpty(); }));
    // Only the fact that the signal came is checked, not how often.
    QVERIFY(updated.count() >= 1);
    QVERIFY(QFile::exists(rig.dir.filePath("cnc_cfg.ini")));
}

void TestAtcDialog::duplicateToolsAreRefused()
{
    Rig rig;
    storeAutomatic(rig, 2);
    QVERIFY(rig.open());
    const int t7 = rig.tool(7);
    rig.holder(t7);
    rig.holder(0);
    Host host(rig);
    Answers answers;
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    // Gives the second holder the tool number 7, which the first one already has.
    QVERIFY(d.dialog->holderModel()->setData(d.dialog->holderModel()->index(1, ToolHolderModel::ToolColumn), 7));
    rig.board.fake.clearRecord();
    d.dialog->accept();
    QCOMPARE(answers.asked, QStringList{"Tool 7 duplicated in several holders!"});
    QVERIFY(d.dialog->isVisible());
    // Gives a line still on its way time to arrive; checking at once could pass although something
    // had been sent.
    QVERIFY(rig.board.waitPolls());
    QVERIFY(rig.lines("G10").isEmpty());
    // The stored second holder still has no tool, so the refusal came before anything was written.
    QCOMPARE(ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()).at(1).toolDbId(), 0);
}

void TestAtcDialog::magazineSizeGrowsAndShrinks()
{
    Rig rig;
    storeAutomatic(rig, 5);
    QVERIFY(rig.open());
    QList<int> ids;
    for (int i = 0; i < 5; ++i)
        ids << rig.holder(0, i);
    Host host(rig);
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    ToolHolderModel *model = d.dialog->holderModel();

    // The index in this box equals the magazine size: index 3 leaves three rows and index 0 none.
    d.ui()->toolBusketSizeCBox->setCurrentIndex(3);
    QCOMPARE(model->rowCount(), 3);
    // Rows are taken from the end, so holder 5 is listed before holder 4.
    QCOMPARE(d.dialog->removedHolderIds(), (QList<int>{ids.at(4), ids.at(3)}));
    // Shrinking changes only the model and the list of removed ids; the stored rows stay until
    // Apply.
    QCOMPARE(ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()).size(), 5);

    // Growing back before Apply numbers the new rows 4 and 5.
    d.ui()->toolBusketSizeCBox->setCurrentIndex(5);
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->holderAt(4).holderNo(), 5);
    // An id of 0 marks a row that is not stored yet. The removed holders do not come back; the new
    // rows take their numbers.
    QCOMPARE(model->holderAt(4).id(), 0);
    rig.board.fake.clearRecord();
    d.ui()->pushButtonApplyTools->click();
    QList<int> numbers;
    for (const ToolHolderRecord &h : ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()))
        numbers << h.holderNo();
    // The old rows 4 and 5 have to be deleted as the new ones are stored, or the numbers 4 and 5
    // would appear twice.
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5}));
    // The table goes one line after the answer to the other; the board's
    // table is read back behind its last line.
    QVERIFY(rig.board.waitFor([&]() { return rig.lines("$#").size() == 1; }));

    // Size 0: every holder goes, every entry is zeroed, the size is stored.
    rig.board.fake.clearRecord();
    QSignalSpy updated(d.dialog.data(), &frmAtc::updateToolChangeSettings);
    d.ui()->toolBusketSizeCBox->setCurrentIndex(0);
    d.ui()->pushButtonApplyTools->click();
    // No wait is needed here: the database is written within the click, while only the lines to
    // the board follow later.
    QVERIFY(ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()).isEmpty());
    QCOMPARE(ToolChangeParamsSettings().basketSize(Rig::controllerId, rig.db.get()), 0);
    QVERIFY(updated.count() >= 1);
    QVERIFY(rig.board.waitFor([&]() { return rig.lines("$#").size() == 1; }));
    QCOMPARE(rig.lines("G10"), (QStringList{"G10L1P1Z0R0T0", "G10L1P2Z0R0T0", "G10L1P3Z0R0T0", "G10L1P4Z0R0T0",
                                            "G10L1P5Z0R0T0", "G10L1P6Z0R0T0"}));
}

void TestAtcDialog::typeChangeClearsOrResends()
{
    Rig rig;
    storeAutomatic(rig, 1);
    QVERIFY(rig.open());
    const int t3 = rig.tool(3, 1, 5);
    rig.holder(t3, 5);
    Host host(rig);
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    auto *type = d.dialog->toolChangeWidget()->form()->toolChangeTypeComboBox;

    rig.board.fake.clearRecord();
    // Looks the entry up by its data, so the test does not depend on the order of the list.
    type->setCurrentIndex(type->findData(2));
    QVERIFY(d.dialog->toolChangeWidget()->apply());
    // Leaving the automatic type zeroes all six entries, although the magazine has only one
    // holder.
    QVERIFY(rig.board.waitFor([&]() { return rig.lines("G10").size() == 6; }));
    QCOMPARE(rig.lines("G10").first(), QString("G10L1P1Z0R0T0"));
    // The holder page is disabled at once, as it has no use with this type.
    QVERIFY(!(d.ui()->listWidgetAtc->item(4)->flags() & Qt::ItemIsEnabled));

    rig.board.fake.clearRecord();
    type->setCurrentIndex(type->findData(1));
    QVERIFY(d.dialog->toolChangeWidget()->apply());
    QVERIFY(rig.board.waitFor([&]() { return rig.lines("G10").size() == 6; }));
    // The holder stayed in the database through the change of type, so going back sends it again:
    // tool 3, radius 1, length 5.
    QCOMPARE(rig.lines("G10").first(), QString("G10L1P1Z5R1T3"));
}

void TestAtcDialog::holderEditsAndQuestions()
{
    Rig rig;
    storeAutomatic(rig, 2);
    QVERIFY(rig.open());
    rig.holder(0);
    rig.holder(0);
    Host host(rig);
    Answers answers;
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    ToolHolderModel *model = d.dialog->holderModel();

    // "Write" puts the common position into every holder.
    d.ui()->checkBoxAtcToolChangeCommonCoord->setChecked(true);
    auto *common = d.dialog->commonPositionWidget()->form();
    common->doubleSpinBoxToolChangeX->setValue(10);
    common->doubleSpinBoxToolChangeY->setValue(20);
    common->doubleSpinBoxToolChangeZ->setValue(30);
    d.ui()->pushButtonToolChangeWrite->click();
    // Both rows must have the position, not only a selected one; the fourth coordinate stays 0.
    for (int r = 0; r < 2; ++r)
        QCOMPARE(model->index(r, ToolHolderModel::PositionColumn).data(Qt::EditRole).value<Vector4D>(),
                 Vector4D(10, 20, 30, 0));

    // Up on the first row and Down on the last do nothing.
    const int first = model->holderIdAt(0);
    // With two rows, Up on row 0 changes nothing and the first Down moves the holder to row 1.
    d.ui()->tableViewTools->selectRow(0);
    d.ui()->pushButtonUp->click();
    QCOMPARE(model->holderIdAt(0), first);
    d.ui()->pushButtonDown->click();
    QCOMPARE(model->holderIdAt(1), first);
    d.ui()->pushButtonDown->click();
    // This also shows that the selection moves with the holder. Had it stayed on row 0, the second
    // Down would have swapped the rows back.
    QCOMPARE(model->holderIdAt(1), first);

    // Leaving with edits asks; Cancel keeps them unsaved.
    answers.answer = QMessageBox::Cancel;
    d.dialog->selectPage(5);
    QCOMPARE(answers.asked, QStringList{"Settings not saved. Press Ok to save changes."});
    // After Cancel the model is no longer dirty, so the same question does not come again for
    // edits already given up.
    QVERIFY(!model->isDirty());
    // The position 10 written above never reached the database.
    QCOMPARE(ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()).first().positionX(), 0.0);
}

void TestAtcDialog::cancelLeavesEverything()
{
    Rig rig;
    storeAutomatic(rig, 1);
    QVERIFY(rig.open());
    rig.holder(0, 4);
    Host host(rig);
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    const QString before = rig.dir.filePath("config.db");
    // Two kinds of edit are left open, one in the holder table and one in the magazine size, and
    // reject() has to drop both.
    d.dialog->holderModel()->setData(d.dialog->holderModel()->index(0, ToolHolderModel::MeasuredLengthColumn), 9.0);
    d.ui()->toolBusketSizeCBox->setCurrentIndex(4);
    rig.board.fake.clearRecord();
    d.dialog->reject();
    QVERIFY(rig.board.waitPolls());
    QVERIFY(rig.lines("G10").isEmpty());
    QCOMPARE(ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()).size(), 1);
    // The stored length is still 4 and not the edited 9.
    QCOMPARE(ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()).first().measuredLength(), 4.0);
    QCOMPARE(ToolChangeParamsSettings().basketSize(Rig::controllerId, rig.db.get()), 1);
    QVERIFY(!QFile::exists(rig.dir.filePath("cnc_cfg.ini")));
}

// A smaller magazine discarded in the unsaved-settings question, then an
// Apply of the holders reloaded meanwhile: no stored holder goes.
void TestAtcDialog::discardedShrinkingKeepsTheHolders()
{
    Rig rig;
    storeAutomatic(rig, 5);
    QVERIFY(rig.open());
    QList<int> ids;
    for (int i = 0; i < 5; ++i)
        ids << rig.holder(0, i);
    Host host(rig);
    Answers answers;
    answers.answer = QMessageBox::Cancel;
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    // Puts the ids of holders 4 and 5 on the list of rows to delete at the next Apply.
    d.ui()->toolBusketSizeCBox->setCurrentIndex(3);
    QCOMPARE(d.dialog->holderModel()->rowCount(), 3);
    d.dialog->selectPage(5);
    QCOMPARE(answers.asked, QStringList{"Settings not saved. Press Ok to save changes."});
    // The list has to be emptied along with the edits. If it were kept, the Apply below would
    // delete two holders that the reloaded table shows again.
    QVERIFY(d.dialog->removedHolderIds().isEmpty());
    d.dialog->selectPage(4);
    // Returning to the page loads the holders again, and the size box has to follow to 5, since
    // Apply stores the size as well.
    QCOMPARE(d.dialog->holderModel()->rowCount(), 5);
    QCOMPARE(d.ui()->toolBusketSizeCBox->currentIndex(), 5);
    d.ui()->pushButtonApplyTools->click();
    QList<int> stored;
    for (const ToolHolderRecord &h : ToolHoldersSettings().loadHolders(Rig::controllerId, rig.db.get()))
        stored << h.id();
    // Comparing ids and not just the count also rules out that the holders were deleted and stored
    // again as new rows.
    QCOMPARE(stored, ids);
    QCOMPARE(ToolChangeParamsSettings().basketSize(Rig::controllerId, rig.db.get()), 5);
}

// Ok saves page by page; a tool database that refuses the save keeps the
// dialog open with its edits, as Apply does.
void TestAtcDialog::okStaysOpenWhenTheToolDatabaseRefuses()
{
    Rig rig;
    storeAutomatic(rig, 0);
    QVERIFY(rig.open());
    rig.tool(1);
    Host host(rig);
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    ToolDatabaseWidget *tools = d.dialog->toolDatabaseWidget();
    // The button is found by its object name; renaming it in the widget breaks this lookup, which
    // the next line reports.
    auto *add = tools->findChild<QPushButton *>(QStringLiteral("addButton"));
    QVERIFY(add);
    add->click();
    QVERIFY(tools->isModified());
    // The trigger aborts each insert into the table, so loading tools still works and only the
    // saving of the added one fails.
    QVERIFY(rig.db->execute("CREATE TRIGGER refuse BEFORE INSERT ON tool_database BEGIN SELECT RAISE(ABORT, 'no'); END"));
    d.dialog->accept();
    QVERIFY(d.dialog->isVisible());
    // The added tool must still count as an edit, since the second Ok below has to save it without
    // its being entered again.
    QVERIFY(tools->isModified());
    QCOMPARE(ToolDatabaseSettings().loadTools(rig.db.get()).size(), 1);
    QVERIFY(!rig.ui.dialogs.isEmpty());
    // The failure is shown as a critical message in the recording user interface and not asked as
    // a question, so no Answers object is needed.
    QCOMPARE(rig.ui.dialogs.last().type, int(ADialog::Critical));

    // Once the database takes it, Ok saves and closes.
    QVERIFY(rig.db->execute("DROP TRIGGER refuse"));
    d.dialog->accept();
    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(ToolDatabaseSettings().loadTools(rig.db.get()).size(), 2);
}

void TestAtcDialog::measurePage()
{
    Rig rig;
    storeAutomatic(rig, 6);
    // These board settings must be in place before the link opens. The first limits the speed
    // shown on the page, the second becomes the probe distance of the macro.
    rig.board.fake.setSetting(112, "500.000");
    rig.board.fake.setSetting(132, "120.000");
    QVERIFY(rig.open());
    for (int i = 0; i < 6; ++i)
        rig.holder(0);
    Host host(rig);
    host.cncSettings().atcToolMeasure.atcToolMeasureProbeZSpeed = 1000;
    host.cncSettings().atcToolMeasure.atcToolMeasureEnable = true;
    Dialog d(host);
    d.dialog->show();
    QVERIFY(rig.board.waitFor([&]() { return d.ui()->pushButtonApplyTools->isEnabled(); }));
    // The configured speed of 1000 is above the 500 reported by the board, so the page shows 500.
    QCOMPARE(d.ui()->doubleSpinBoxMoveToProbePosSpeedZ->value(), 500.0);
    QVERIFY(!host.cncSettings().atcToolMeasure.atcToolMeasureMacroId.isNull());

    d.ui()->pushButtonToolMeasureGenerateMacro->click();
    const QString generated = d.ui()->tableWidgetToolMeasureMacro->item(0, 0)->text();
    const QStringList lines = generated.split('\n');
    // The lines are checked by position, so adding a line to the macro's template shifts these
    // indexes. The 6 is the stored magazine size and the 120 below is the board's setting.
    QCOMPARE(lines.at(0), QString("{var toolsNumber = 6}"));
    QCOMPARE(lines.at(10), QString("{var probeAxis = \"Z\"}"));
    QCOMPARE(lines.at(14), QString("{var probeDistance = 120}"));
    d.ui()->pushButtonToolMeasureGenerateMacro->click();
    // Generating again must replace the text, not append to it or fill in the values differently.
    QCOMPARE(d.ui()->tableWidgetToolMeasureMacro->item(0, 0)->text(), generated);

    // "Save macro" stores a hidden macro of this controller; saving again replaces it.
    const QString row = QStringLiteral("SELECT uuid, name, description, hidden, controller_id, script FROM macros");
    auto storedRows = [&rig, &row]() {
        QStringList rows;
        auto query = rig.db->executeQuery(row);
        while (query->next())
            rows << QStringList{query->value(0).toString(), query->value(1).toString(), query->value(2).toString(),
                                query->value(3).toString(), query->value(4).toString()}
                        .join('|');
        return rows;
    };
    const QStringList before = storedRows();
    d.ui()->lineEditToolMeasureMacroName->setText("M421");
    d.ui()->pushButtonToolMeasureSaveMacro->click();
    d.ui()->pushButtonToolMeasureSaveMacro->click();
    const QStringList after = storedRows();
    // Two clicks add a single row, because the second save finds the macro by the id kept in the
    // settings.
    QCOMPARE(after.size(), before.size() + 1);
    const QString id = host.cncSettings().atcToolMeasure.atcToolMeasureMacroId.toString();
    // The fields are id, name, description, the hidden flag 1 and the controller, joined in the
    // order of the query.
    QVERIFY2(after.contains(id + "|M421|Tool length measure|1|" + QString::number(Rig::controllerId)),
             qPrintable(after.join(" ; ")));
    // The manager in memory must hold the new script too, not only the database.
    QCOMPARE(MacroManager::instance()->macro(QUuid(id))->script(), generated);

    d.dialog->accept();
    QSettings file(rig.dir.filePath("cnc_cfg.ini"), QSettings::IniFormat);
    bool found = false;
    for (const QString &key : file.allKeys()) {
        // Only the end of the key is compared, because the group in front of it depends on the
        // configuration in use.
        if (key.endsWith("AtcToolMeasure/atcToolMeasureProbeZSpeed")) {
            QCOMPARE(file.value(key).toDouble(), 500.0);
            found = true;
        }
    }
    // Without this the test would pass if the key were missing and the comparison in the loop
    // never ran.
    QVERIFY(found);
}

void TestAtcDialog::pagesLoadWithoutALink()
{
    Rig rig;
    // The rig is never opened here, so the dialog has only the database and the settings to load
    // from.
    storeAutomatic(rig, 0);
    Host host(rig);
    host.cncSettings().atcToolMeasure.atcToolMeasureXPos = 12.5;
    host.cncSettings().atcToolMeasure.atcToolMeasureEnable = true;
    Dialog d(host);
    d.dialog->show();
    // Lets the work queued by show() finish; there is no answer from a board to wait for.
    testsupport::drainPostedEvents();
    // The holder controls wait for the controller's table; the pages do not.
    QVERIFY(!d.ui()->tableViewTools->isEnabled());
    QCOMPARE(d.ui()->doubleSpinBoxProbeMachinePosX->value(), 12.5);
    // Ok with the measure flag set never stores the unfilled template.
    d.dialog->accept();
    // Ok writes the page back into the settings, so a page that had not been loaded would have
    // replaced 12.5 here.
    QCOMPARE(host.cncSettings().atcToolMeasure.atcToolMeasureXPos, 12.5);
    const Macro *saved = nullptr;
    if (MacroManager *macros = MacroManager::instance())
        saved = macros->macro(host.cncSettings().atcToolMeasure.atcToolMeasureMacroId);
    QVERIFY(saved);
    // A remaining %1 would be an unfilled place of the template. The tool count of 0 below is the
    // stored magazine size, which needs no link.
    QVERIFY(!saved->script().contains("%1"));
    QVERIFY(saved->script().startsWith("{var toolsNumber = 0}"));
}

// Registers the class with the test program. The moc file is included because the class with
// Q_OBJECT is defined in this source file and not in a header.
QCNC_TEST(TestAtcDialog)
#include "TestAtcDialog.moc"
