/*
 * Drives the macro settings pages through their own buttons and cells, then compares three places:
 * the rows a page shows, the macros held by MacroManager, and the rows read back with SQL. Before
 * a test runs, init() fills the shared provider with a temporary database, settings and a manager
 * without user macros; cleanup() takes them down in reverse. A test seeds macros, calls load() on
 * a page, edits, and ends with save() or revert(), or with accept() when it works on the whole
 * settings dialog. Message boxes and cell editors are reached by draining posted events first, so
 * the order of click, drain and check matters.
 */
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/MacroSettings.h"
#include "macros/ui/MacroPanel.h"
#include "macros/ui/ScriptEditorForm.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "ui/settings/MacroCallsSettingsPage.h"
#include "ui/settings/frmSettings.h"
#include "ui_frmSettings.h"
#include "ui/settings/MacrosSettingsPage.h"
#include "ui/settings/MacrosTabsPage.h"
#include "ui/settings/ProbeMacrosSettingsPage.h"
#include "ui/settings/ToolChangeMacrosSettingsPage.h"
#include "ui_MacrosSettingsPage.h"
#include "ui_MacrosTabsPage.h"
#include "ui_ProbeMacrosSettingsPage.h"
#include "ui_ToolChangeMacrosSettingsPage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

// The macro settings pages on a real configuration database with the
// application's macro manager: what the tables show, what their buttons do,
// and what reaches the manager and the database on OK and on Cancel.
class TestMacroSettingsPages : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and again for every data row,
    // so no row sees the macros or edits of the one before.
    void init();
    void cleanup();
    void showLimitOnAdd_data();
    void showLimitOnAdd();
    void addNamesAndCancelLeavesNoTrace();
    void nameStopsAtEightCharacters();
    void reorderChangesPanelOrder();
    void removeThenCancelOrOk_data();
    void removeThenCancelOrOk();
    void removeAllKeepsHiddenMacros();
    void cancelRestoresNameAndHotKey();
    void buttonsLockedWhileScriptIsEdited();
    void selectMacro();
    void probeDefaultsAndRestore();
    void probeCancelAfterRestoreKeepsTable();
    void toolChangeScanner_data();
    void toolChangeScanner();
    void restoreUnquotesDoubledQuotes();
    void oneOpeningStoresAllThreeTabs();
    void probeTabFollowsSetting_data();
    void probeTabFollowsSetting();

private:
    // Puts a macro into the manager but not into the database; a row appears there only after
    // saveMacros() or a page's save(). Tests that check a deletion or an unchanged table therefore
    // call saveMacros() first, while others rely on the table still being empty.
    QUuid addMacro(const QString &name, int index, bool shown = true, bool hidden = false)
    {
        // The flags are positional: hidden comes first, then a constant true, then shown. Swapping
        // hidden and shown still compiles, but it would change which macros the page lists.
        auto *macro = new MacroAction(QUuid::createUuid(), 0, index, name, QString(), QStringLiteral("G4 P0"), hidden,
                                      true, shown, 0);
        // The manager gets the raw pointer and the tests never delete it; they keep the id and
        // look the macro up again.
        m_macros->addUserMacro(macro);
        return macro->id();
    }
    // Flattens a result into one string so a whole table can be checked with one QCOMPARE: columns
    // are joined by "|" and rows by " ; ", as in "Macro4|0 ; b|1". No rows give an empty string,
    // and NULL reads the same as empty text. Rows keep the query's order, so a query with several
    // rows needs ORDER BY for a fixed result.
    QString stored(const QString &sql) const
    {
        auto query = m_database->executeQuery(sql);
        QStringList lines;
        while (query->next()) {
            QStringList values;
            for (int i = 0; i < query->record().count(); ++i)
                values << query->value(i).toString();
            lines << values.join(QLatin1Char('|'));
        }
        return lines.join(QLatin1String(" ; "));
    }
    // Reads the filter model and not the model behind it, so the result holds what the user sees,
    // in the visible order and without hidden macros.
    QString shownNames(const MacrosSettingsPage &page) const
    {
        QStringList names;
        const MacroFilterModel *model = page.filter();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, MacroFilterModel::Name).data().toString();
        return names.join(QLatin1Char('|'));
    }
    // The visible message box of the page, once its posted show has run.
    static QMessageBox *openBox(QWidget *page)
    {
        // The page opens its box without blocking: click() returns before the box is visible.
        // Without this drain the search below would find nothing to answer.
        testsupport::drainPostedEvents();
        for (QMessageBox *box : page->findChildren<QMessageBox *>()) {
            // A box answered earlier in the same test can still be a child of the page, so
            // visibility picks the one now waiting.
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }
    // Finds a row by the name in column 1, so tests do not depend on the order of the library
    // macros. Returns -1 when the name is missing; item() would then give null, so check the
    // result before using it where the name is not certain.
    static int rowOf(QTableWidget *table, const QString &name)
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 1)->text() == name)
                return row;
        }
        return -1;
    }
    // Writes below the current working directory. The result of save() is not checked, so a
    // picture that cannot be written does not fail a test.
    static void screenshot(QWidget *widget, const QString &name)
    {
        QDir().mkpath(QStringLiteral("screenshots"));
        widget->grab().save(QStringLiteral("screenshots/%1.png").arg(name));
    }

    // Members are destroyed in reverse order of declaration, so the manager goes before the
    // settings and the database, as in cleanup(). Keep the order if you add a member that depends
    // on another.
    std::unique_ptr<SettingsBase> m_database;
    // Held by value and not rebuilt in init(), so this one controller serves all tests of the
    // class and keeps its state between them.
    controller::Controller m_controller;
    testsupport::TestMainProvider m_provider;
    std::unique_ptr<MainSettings> m_settings;
    std::unique_ptr<MacroManager> m_macros;
};

// The order counts: the provider gets the database, controller and settings before the manager is
// made, and the DELETE runs before loadMacros(), so the manager starts without user macros but
// still knows the library ones.
void TestMacroSettingsPages::init()
{
    m_database.reset(SettingsBase::openTemporaryDefault(QStringLiteral("macro_settings_pages")));
    QVERIFY(m_database);
    m_settings.reset(MainSettings::createDefault());
    m_provider.settingsBaseObject = m_database.get();
    m_provider.controllerObject = &m_controller;
    m_provider.mainSettingsObject = m_settings.get();
    // The tests' own user macros only; the library tables stay as shipped.
    m_database->executeQuery(QStringLiteral("DELETE FROM macros"));
    m_macros = std::make_unique<MacroManager>();
    m_provider.macroManagerObject = m_macros.get();
    m_macros->loadMacros();
}

void TestMacroSettingsPages::cleanup()
{
    // Cleared while the manager is still alive, so that nothing asking the provider during the
    // teardown below gets a pointer to a destroyed manager.
    m_provider.macroManagerObject = nullptr;
    m_macros.reset();
    m_settings.reset();
    m_database.reset();
}

// The rows lie on both sides of the limit of 20. From 19 the click makes 20 and the new macro
// takes the last place; from 20 no place is left, so it is added unchecked.
void TestMacroSettingsPages::showLimitOnAdd_data()
{
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("newShown");
    QTest::newRow("19 shown: the new one is shown") << 19 << true;
    QTest::newRow("20 shown: the new one is not") << 20 << false;
}

void TestMacroSettingsPages::showLimitOnAdd()
{
    QFETCH(int, checked);
    QFETCH(bool, newShown);
    for (int i = 0; i < checked; ++i)
        addMacro(QStringLiteral("m%1").arg(i), i);
    // Added last and with the highest index, so its row number equals "checked". With 19 shown
    // macros they fill rows 0 to 18, "off" is row 19 and the macro added by the click is row 20.
    addMacro(QStringLiteral("off"), 50, false);
    MacrosSettingsPage page;
    page.load();
    page.form()->cmdAddMacro->click();
    MacroFilterModel *model = page.filter();
    const int added = model->rowCount() - 1;
    QCOMPARE(model->index(added, MacroFilterModel::Show).data(Qt::CheckStateRole).toInt() == Qt::Checked, newShown);
    // With 20 checked, every unchecked Show cell is disabled; a checked one can still be cleared.
    const bool full = checked + (newShown ? 1 : 0) >= MacroFilterModel::maxShown;
    // Both data rows end up full, 19 + 1 and 20 + 0, so the branch for a full table below runs for
    // both.
    const QModelIndex off = model->index(checked, MacroFilterModel::Show);
    QCOMPARE(model->flags(off).testFlag(Qt::ItemIsEnabled), !full);
    QVERIFY(model->flags(model->index(0, MacroFilterModel::Show)).testFlag(Qt::ItemIsEnabled));
    if (full) {
        // Clearing one check mark brings the count from 20 to 19, which must enable the "off" cell
        // again without a reload.
        model->setData(model->index(0, MacroFilterModel::Show), Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(model->flags(off).testFlag(Qt::ItemIsEnabled));
        // Looked up through the manager by id, which shows that the check mark reaches the
        // manager's macro before any save().
        QVERIFY(!m_macros->macro(model->macroAt(0)->id())->isShown());
    }
    page.revert();
}

// Adding works on the manager at once, unlike removing, which waits for save(). Cancel therefore
// has to take the added macro out again, and the first half checks just that.
void TestMacroSettingsPages::addNamesAndCancelLeavesNoTrace()
{
    addMacro(QStringLiteral("Macro4"), 0);
    addMacro(QStringLiteral("b"), 1);
    addMacro(QStringLiteral("c"), 2);
    // Compared as a difference, so the test holds whatever number the manager starts with.
    const int held = m_macros->userMacros().size();
    {
        // The inner block destroys the first page before the second one loads, so the second
        // starts from the manager's state alone and not from leftovers of the cancelled page.
        MacrosSettingsPage page;
        page.load();
        page.form()->cmdAddMacro->click();
        // Named after the row count, also when that name exists.
        QCOMPARE(shownNames(page), QStringLiteral("Macro4|b|c|Macro4"));
        // The new macro is already in the manager here, although nothing has been saved.
        QCOMPARE(m_macros->userMacros().size(), held + 1);
        page.revert();
        QCOMPARE(m_macros->userMacros().size(), held);
        // Zero and not three: the seeded macros were never saved either, and revert() must not
        // write them.
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM macros")), QStringLiteral("0"));
    }
    MacrosSettingsPage page;
    page.load();
    page.form()->cmdAddMacro->click();
    // One save() stores the three seeded macros along with the added one and numbers them 0 to 3
    // in row order.
    page.save();
    QCOMPARE(stored(QStringLiteral("SELECT name, `index` FROM macros ORDER BY `index`")),
             QStringLiteral("Macro4|0 ; b|1 ; c|2 ; Macro4|3"));
    const Macro *added = page.filter()->macroAt(3);
    // The object in the page must have a positive baseId after the save, not just a row in the
    // table.
    QVERIFY(added->baseId() > 0);
}

// Types into the real cell editor, since the limit is checked on the keyboard path and not through
// setData().
void TestMacroSettingsPages::nameStopsAtEightCharacters()
{
    addMacro(QStringLiteral("a"), 0);
    MacrosSettingsPage page;
    page.resize(900, 500);
    page.show();
    page.load();
    QTableView *table = page.form()->tableMacros;
    table->edit(page.filter()->index(0, MacroFilterModel::Name));
    auto *editor = table->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Makes the typed text replace the old name. Otherwise the "a" already there would use up one
    // of the eight characters.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("ABCDEFGHIJK"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit on Return through a queued call, so the model still has the old
    // name until the queue is drained. Of the eleven letters typed, A to H remain.
    testsupport::drainPostedEvents();
    QCOMPARE(page.filter()->index(0, MacroFilterModel::Name).data().toString(), QStringLiteral("ABCDEFGH"));
    QCOMPARE(page.filter()->macroAt(0)->name(), QStringLiteral("ABCDEFGH"));
    page.revert();
}

// Checks that the order made in the table reaches the panel's buttons and the index column, and
// that moves past either end do nothing.
void TestMacroSettingsPages::reorderChangesPanelOrder()
{
    addMacro(QStringLiteral("one"), 0);
    addMacro(QStringLiteral("two"), 1);
    addMacro(QStringLiteral("three"), 2);
    m_macros->saveMacros();
    MacroPanel panel;
    MacrosSettingsPage page;
    page.load();
    QTableView *table = page.form()->tableMacros;
    // Up on the first row keeps it; Down moves it and follows it.
    table->setCurrentIndex(page.filter()->index(0, MacroFilterModel::Name));
    page.form()->cmdUpMacro->click();
    QCOMPARE(shownNames(page), QStringLiteral("one|two|three"));
    // The second click moves the same macro only because the current row follows it: one|two|three
    // becomes two|one|three, then two|three|one. A third click, on the last row, must leave
    // everything in place.
    page.form()->cmdDownMacro->click();
    page.form()->cmdDownMacro->click();
    QCOMPARE(table->currentIndex().row(), 2);
    page.form()->cmdDownMacro->click();
    QCOMPARE(table->currentIndex().row(), 2);
    QCOMPARE(shownNames(page), QStringLiteral("two|three|one"));
    page.save();
    // The panel was built before the reorder, so it is told to make its buttons again after
    // save(); the button texts are then compared in the order of the group.
    panel.setMacro();
    QStringList buttons;
    for (QAbstractButton *button : panel.buttons()->buttons())
        buttons << button->text();
    QCOMPARE(buttons.join(QLatin1Char('|')), QStringLiteral("two|three|one"));
    QCOMPARE(stored(QStringLiteral("SELECT name FROM macros ORDER BY `index`")),
             QStringLiteral("two ; three ; one"));
}

void TestMacroSettingsPages::removeThenCancelOrOk_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("Cancel keeps the macro") << false;
    QTest::newRow("OK deletes its row") << true;
}

// Removing takes the macro out of the visible rows only. The manager and the table lose it in
// save(), and revert() leaves both as they were.
void TestMacroSettingsPages::removeThenCancelOrOk()
{
    QFETCH(bool, accept);
    const QUuid keep = addMacro(QStringLiteral("keep"), 0);
    const QUuid gone = addMacro(QStringLiteral("gone"), 1);
    // Both macros need a stored row first; without it the final SELECT could not tell a deleted
    // row from one that was never written.
    m_macros->saveMacros();
    MacrosSettingsPage page;
    page.load();
    page.form()->tableMacros->selectRow(1);
    page.form()->cmdRemoveMacro->click();
    QCOMPARE(shownNames(page), QStringLiteral("keep"));
    // Nothing reaches the manager or the database before save.
    QVERIFY(m_macros->contains(gone));
    if (accept)
        page.save();
    else
        page.revert();
    QCOMPARE(m_macros->contains(gone), !accept);
    QVERIFY(m_macros->contains(keep));
    QCOMPARE(stored(QStringLiteral("SELECT name FROM macros ORDER BY `index`")),
             accept ? QStringLiteral("keep") : QStringLiteral("keep ; gone"));
}

// "Remove all" covers the rows the user can see. The hidden macro has index 1, between the two
// visible ones, so a mix-up of filtered and unfiltered row numbers would delete the wrong macro.
void TestMacroSettingsPages::removeAllKeepsHiddenMacros()
{
    addMacro(QStringLiteral("a"), 0);
    const QUuid hidden = addMacro(QStringLiteral("hidden"), 1, false, true);
    addMacro(QStringLiteral("b"), 2);
    m_macros->saveMacros();
    MacrosSettingsPage page;
    page.load();
    QCOMPARE(shownNames(page), QStringLiteral("a|b"));
    // The unfiltered rows hold the hidden macros too.
    QVERIFY(page.macrosModel()->rowCount() >= 3);
    page.form()->cmdRemoveAllMacros->click();
    QCOMPARE(page.filter()->rowCount(), 0);
    page.save();
    QCOMPARE(stored(QStringLiteral("SELECT name FROM macros")), QStringLiteral("hidden"));
    QVERIFY(m_macros->contains(hidden));
    // The library's tool-change macros live in the same manager and must survive as well.
    QVERIFY(m_macros->macroByName(QStringLiteral("atc_tool_change")));
}

// Built by hand because addMacro() takes no hot key. The pointer stays usable after addUserMacro()
// since the manager keeps this very object and the page edits it in place, which is why revert()
// must restore the old values itself.
void TestMacroSettingsPages::cancelRestoresNameAndHotKey()
{
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, QStringLiteral("name"), QString(),
                                  QStringLiteral("G0"), false, true, true, 0, QKeySequence(QStringLiteral("F5")));
    m_macros->addUserMacro(macro);
    m_macros->saveMacros();
    MacrosSettingsPage page;
    page.load();
    MacroFilterModel *model = page.filter();
    model->setData(model->index(0, MacroFilterModel::Name), QStringLiteral("renamed"));
    model->setData(model->index(0, MacroFilterModel::HotKey), QVariant::fromValue(QKeySequence(QStringLiteral("F6"))));
    // The edits are in the manager's macro at once...
    QCOMPARE(macro->name(), QStringLiteral("renamed"));
    QCOMPARE(macro->hotKey(), QKeySequence(QStringLiteral("F6")));
    // ...and Cancel takes both back.
    page.revert();
    QCOMPARE(macro->name(), QStringLiteral("name"));
    QCOMPARE(macro->hotKey(), QKeySequence(QStringLiteral("F5")));
}

// While a script is open in its cell, buttons that move, add or remove rows must be disabled, and
// all of them must come back once the editor is closed.
void TestMacroSettingsPages::buttonsLockedWhileScriptIsEdited()
{
    addMacro(QStringLiteral("a"), 0);
    MacrosSettingsPage page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.load();
    Ui::MacrosSettingsPage *form = page.form();
    const QList<QPushButton *> buttons = {form->cmdUpMacro, form->cmdDownMacro, form->cmdAddMacro,
                                          form->cmdRemoveMacro, form->cmdRemoveAllMacros};
    form->tableMacros->edit(page.filter()->index(0, MacroFilterModel::Script));
    testsupport::drainPostedEvents();
    // The editor is created as a descendant of the table, so it is found by type and not by a
    // name.
    auto *editor = form->tableMacros->findChild<ScriptEditorForm *>();
    QVERIFY(editor);
    for (QPushButton *button : buttons)
        QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    screenshot(&page, QStringLiteral("script-editor-in-cell"));
    // In this editor Return starts a new line and does not close it, unlike in the name cell. The
    // typed line follows the existing text, so "G4 P0" becomes "G4 P0\nG0 X1" after OK.
    QTest::keyClick(editor->editor(), Qt::Key_Return);
    QTest::keyClicks(editor->editor(), QStringLiteral("G0 X1"));
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    testsupport::drainPostedEvents();
    for (QPushButton *button : buttons)
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    QCOMPARE(page.filter()->macroAt(0)->script(), QStringLiteral("G4 P0\nG0 X1"));
    page.revert();
}

// An id without a visible row, whether hidden or unknown, must leave the selection alone: row 1
// stays selected after both calls.
void TestMacroSettingsPages::selectMacro()
{
    addMacro(QStringLiteral("a"), 0);
    const QUuid b = addMacro(QStringLiteral("b"), 1);
    const QUuid hidden = addMacro(QStringLiteral("h"), 2, false, true);
    MacrosSettingsPage page;
    page.load();
    QTableView *table = page.form()->tableMacros;
    page.selectMacro(b);
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 1);
    page.selectMacro(hidden);
    page.selectMacro(QUuid::createUuid());
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 1);
}

// In this table column 1 is the name, 2 the description and 4 the script. Row numbers match the
// positions in macros(), so one row index serves for both the cell and the macro.
void TestMacroSettingsPages::probeDefaultsAndRestore()
{
    ProbeMacrosSettingsPage page;
    page.show();
    page.load();
    // The eleven library macros; the parameter sets' statements are skipped.
    QCOMPARE(page.defaultScripts().size(), 11);
    QVERIFY(page.defaultScripts().contains(QStringLiteral("{39ccbdbf-03d9-466f-a413-65bfbc07672c}")));
    QTableWidget *table = page.form()->tableMacros;
    QCOMPARE(table->rowCount(), 11);
    const int row = rowOf(table, QStringLiteral("xy_edge_outside"));
    QVERIFY(row >= 0);
    QVERIFY(!(table->item(row, 1)->flags() & Qt::ItemIsEditable));
    QVERIFY(table->item(row, 2)->flags() & Qt::ItemIsEditable);
    // Makes the script differ from the shipped one first; otherwise the restore below would have
    // nothing visible to change. The edit reaches the page's macro at once.
    table->item(row, 4)->setText(QStringLiteral("edited"));
    QCOMPARE(page.macros().at(row)->script(), QStringLiteral("edited"));

    // No current row: the information, nothing else.
    table->setCurrentCell(-1, -1);
    page.form()->cmdRestoreMacros->click();
    QMessageBox *box = openBox(&page);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Please select macro you would like to restore"));
    box->button(QMessageBox::Ok)->click();

    // Cancel to the question changes nothing; Ok puts the shipped text back.
    table->setCurrentCell(row, 2);
    page.form()->cmdRestoreMacros->click();
    box = openBox(&page);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Are you sure you want to restore default code of \"xy_edge_outside\" macro?"));
    box->button(QMessageBox::Cancel)->click();
    testsupport::drainPostedEvents();
    QCOMPARE(table->item(row, 4)->text(), QStringLiteral("edited"));
    // The cell made current above is still current after Cancel, so the same question comes again
    // without a new selection.
    page.form()->cmdRestoreMacros->click();
    box = openBox(&page);
    box->button(QMessageBox::Ok)->click();
    testsupport::drainPostedEvents();
    const QString shipped = page.defaultScripts().value(QStringLiteral("{39ccbdbf-03d9-466f-a413-65bfbc07672c}"));
    QCOMPARE(table->item(row, 4)->text(), shipped);
    QCOMPARE(page.macros().at(row)->script(), shipped);
}

// Compares the full table contents before and after, so a write to any row by an edit or by
// revert() would show, not just one to the two edited rows.
void TestMacroSettingsPages::probeCancelAfterRestoreKeepsTable()
{
    const QString before = stored(QStringLiteral("SELECT uuid, name, description, script, hot_key FROM probe_macros"));
    ProbeMacrosSettingsPage page;
    page.load();
    QTableWidget *table = page.form()->tableMacros;
    table->item(0, 4)->setText(QStringLiteral("changed"));
    table->item(1, 2)->setText(QStringLiteral("changed too"));
    page.revert();
    QCOMPARE(stored(QStringLiteral("SELECT uuid, name, description, script, hot_key FROM probe_macros")), before);
    // Cancel also has to refill the visible cells, not only leave the database alone.
    QVERIFY(table->item(0, 4)->text() != QLatin1String("changed"));
}

// "values" is what the scanner reads from the statement, "scripts" how many default scripts come
// out of it. A script needs four values and an insert into tc_macros, so a row can have values and
// still count 0.
void TestMacroSettingsPages::toolChangeScanner_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("scripts");
    const QString head = QStringLiteral("INSERT INTO \"tc_macros\" (\"uuid\",\"name\",\"description\",\"script\")\n");
    // The script value contains a real line break; quoted values may run over several lines.
    QTest::newRow("four values") << head + "VALUES ('{u}', 'n', 'd', 'a\nb');"
                                 << QStringList{"{u}", "n", "d", "a\nb"} << 1;
    // The scanner returns the doubled quotes as written. Turning them into single ones is left to
    // the restore, which restoreUnquotesDoubledQuotes() checks.
    QTest::newRow("a doubled quote stays and does not end the value")
        << head + "VALUES ('{u}', 'n', 'd', '$.message(''hi'')');"
        << QStringList{"{u}", "n", "d", "$.message(''hi'')"} << 1;
    QTest::newRow("three values add nothing") << head + "VALUES ('{u}', 'n', 'd');"
                                              << QStringList{"{u}", "n", "d"} << 0;
    // The values closed before the open one are kept, so three come back, one too few for a
    // script.
    QTest::newRow("a missing closing quote ends the scan") << head + "VALUES ('{u}', 'n', 'd', 'open);"
                                                           << QStringList{"{u}", "n", "d"} << 0;
    QTest::newRow("VALUES( without the blank is skipped") << head + "VALUES('{u}', 'n', 'd', 's');"
                                                          << QStringList{} << 0;
    // The scanner does not look at the table name and returns all four values; it is
    // parseDefaultScripts() that drops the statement.
    QTest::newRow("another table is skipped") << "INSERT INTO \"macros\" VALUES ('{u}', 'n', 'd', 's');"
                                              << QStringList{"{u}", "n", "d", "s"} << 0;
}

// Both functions are static, so the parsing is tested without a page or its table.
void TestMacroSettingsPages::toolChangeScanner()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, values);
    QFETCH(int, scripts);
    QCOMPARE(ToolChangeMacrosSettingsPage::scanValues(statement), values);
    QCOMPARE(ToolChangeMacrosSettingsPage::parseDefaultScripts({statement}).size(), scripts);
}

namespace {
// A tool-change page whose shipped scripts are the test's.
class FixtureToolChangePage : public ToolChangeMacrosSettingsPage
{
public:
    // Runs after the base constructor, so the scripts parsed here replace the shipped ones that
    // the page already has by then.
    explicit FixtureToolChangePage(const QString &statement)
    {
        setDefaultScripts(parseDefaultScripts({statement}));
    }
};
} // namespace

void TestMacroSettingsPages::restoreUnquotesDoubledQuotes()
{
    // The shipped library: ten scripts by uuid.
    {
        // No load() is needed here: the shipped scripts are available as soon as the page is
        // constructed.
        ToolChangeMacrosSettingsPage page;
        QCOMPARE(page.defaultScripts().size(), 10);
        QVERIFY(page.defaultScripts().value(QStringLiteral("{657be5d2-08fe-4691-badf-458df71c5c6f}")).size() > 20);
    }
    // The import stores one quote for two; a restore must give the same text.
    const QString uuid = QStringLiteral("{657be5d2-08fe-4691-badf-458df71c5c6f}");
    // Only the default script comes from this statement; the table row still comes from the
    // database. The uuid must be that of the library's atc_tool_change, since it links the row to
    // its default script.
    FixtureToolChangePage page(QStringLiteral("INSERT INTO \"tc_macros\" (\"uuid\",\"name\",\"description\",\"script\")\n"
                                              "VALUES ('%1', 'atc_tool_change', 'd', '$.message(''it''s done'');');")
                                   .arg(uuid));
    page.show();
    page.load();
    QTableWidget *table = page.form()->tableMacros;
    const int row = rowOf(table, QStringLiteral("atc_tool_change"));
    QVERIFY(row >= 0);
    table->setCurrentCell(row, 2);
    page.form()->cmdRestoreMacros->click();
    QMessageBox *box = openBox(&page);
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    testsupport::drainPostedEvents();
    // Each doubled quote becomes one: ''it''s done'' in the statement gives 'it's done' in the
    // cell.
    QCOMPARE(table->item(row, 4)->text(), QStringLiteral("$.message('it's done');"));
}

// Edits one macro on each of the three tabs in a single opening and expects one accept() to store
// them all, whichever tab is in front.
void TestMacroSettingsPages::oneOpeningStoresAllThreeTabs()
{
    addMacro(QStringLiteral("user"), 0);
    m_macros->saveMacros();
    // Set before the dialog is built, because the probe tab's visibility is decided at
    // construction and the screenshot loop needs all three tabs.
    m_settings->panelProbeVisible.setValue(true);
    auto *dialog = new frmSettings;
    dialog->resize(1000, 600);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    MacrosTabsPage *tabs = dialog->form()->pageMacros;
    MacroFilterModel *model = tabs->macrosPage()->filter();
    model->setData(model->index(0, MacroFilterModel::Description), QStringLiteral("user edit"));
    QTableWidget *probe = tabs->probeMacrosPage()->form()->tableMacros;
    probe->item(rowOf(probe, QStringLiteral("xy_edge_outside")), 4)->setText(QStringLiteral("probe edit"));
    QTableWidget *tc = tabs->toolChangeMacrosPage()->form()->tableMacros;
    tc->item(rowOf(tc, QStringLiteral("tc_flib")), 2)->setText(QStringLiteral("tc edit"));
    QTabWidget *tabWidget = tabs->form()->tabWidget;
    const QStringList names = {QStringLiteral("macro-settings-common"), QStringLiteral("macro-settings-probe"),
                               QStringLiteral("macro-settings-tool-change")};
    // Switching through the tabs after the edits also shows that a change of tab does not reload a
    // page and lose them.
    for (int i = 0; i < 3; ++i) {
        tabWidget->setCurrentIndex(i);
        screenshot(dialog, names.at(i));
    }
    dialog->accept();
    QCOMPARE(stored(QStringLiteral("SELECT description FROM macros")), QStringLiteral("user edit"));
    QCOMPARE(stored(QStringLiteral("SELECT script FROM probe_macros WHERE name = 'xy_edge_outside'")),
             QStringLiteral("probe edit"));
    QCOMPARE(stored(QStringLiteral("SELECT description FROM tc_macros WHERE name = 'tc_flib'")),
             QStringLiteral("tc edit"));
    // Lets the closed dialog's pending events run while the manager, settings and database still
    // exist; cleanup() destroys them next.
    testsupport::drainPostedEvents();
}

// Hiding the tab affects only what is shown. In both rows the probe page is loaded and its edit
// must be stored.
void TestMacroSettingsPages::probeTabFollowsSetting_data()
{
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden, still saved") << false;
}

void TestMacroSettingsPages::probeTabFollowsSetting()
{
    QFETCH(bool, visible);
    m_settings->panelProbeVisible.setValue(visible);
    const QUuid id = addMacro(QStringLiteral("user"), 0);
    // The dialog deletes itself when closed.
    auto *dialog = new frmSettings;
    MacrosTabsPage *tabs = dialog->form()->pageMacros;
    QCOMPARE(tabs->form()->tabWidget->isTabVisible(1), visible);
    // Decided once: a later change of the setting does not move it.
    m_settings->panelProbeVisible.setValue(!visible);
    QCOMPARE(tabs->form()->tabWidget->isTabVisible(1), visible);
    // "Edit macro" with the Tool Change tab in front keeps that tab.
    tabs->form()->tabWidget->setCurrentIndex(2);
    // Selects a category by row first, so that showMacro() has to bring "Macros" to the front
    // itself.
    dialog->form()->listCategories->setCurrentRow(1);
    dialog->showMacro(id);
    // Category rows and stacked pages share one order, so the index of a page in the stack is also
    // its row in the list.
    QCOMPARE(dialog->form()->listCategories->currentRow(), dialog->form()->stackedWidget->indexOf(tabs));
    QCOMPARE(dialog->form()->listCategories->currentItem()->text(), QStringLiteral("Macros"));
    QCOMPARE(tabs->form()->tabWidget->currentIndex(), 2);
    QCOMPARE(tabs->macrosPage()->form()->tableMacros->selectionModel()->selectedRows().value(0).row(), 0);
    QTableWidget *probe = tabs->probeMacrosPage()->form()->tableMacros;
    // Edits the probe table directly through its widget, which works even while its tab is hidden.
    probe->item(0, 2)->setText(QStringLiteral("saved anyway"));
    dialog->accept();
    testsupport::drainPostedEvents();
    QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM probe_macros WHERE description = 'saved anyway'")),
             QStringLiteral("1"));
}

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included at
// the end, after the class definition.
QCNC_TEST(TestMacroSettingsPages)
#include "TestMacroSettingsPages.moc"
