/*
 * Works the macro calls settings page through its real buttons and table cells, then compares the
 * cells with the binding objects and with rows read back by SQL. init() builds a temporary
 * database, both managers, a model with two macros and the page for each test, and cleanup() takes
 * them down in reverse. A test registers its bindings with binding(), calls load() and only then
 * touches the tables. Edits stay in the cells until save(), so two of the tests look at the
 * manager and the database on both sides of that call.
 */
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "settings/SettingsBase.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "ui/settings/MacroCallsSettingsPage.h"
#include "ui_MacroCallsSettingsPage.h"
#include "widgets/ComboBoxItemDelegate.h"
#include "widgets/WidgetUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

// The "Macro calls" page with real widgets, a real configuration database
// and the managers: what the tables show, what their buttons do, and what
// save() stores (and nothing before it).
class TestMacroCallsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsAndMoves();
    void addChooseAndSave();
    void removeThenSaveDeletes();

private:
    // Joins one column from top to bottom, so a single comparison covers content and row order:
    // rows M6 and M7 give "M6|M7". Column 2 is a check mark and is read as 1 or 0. A cell without
    // an item gives an empty text but keeps its place between the separators.
    QString rows(int column) const
    {
        QStringList texts;
        const QTableWidget *t = m_page->form()->tableBindingsCommands;
        for (int r = 0; r < t->rowCount(); ++r)
            texts << (column == 2 ? QString::number(isCellChecked(t, r, 2)) : (t->item(r, column) ? t->item(r, column)->text() : QString()));
        return texts.join(QLatin1Char('|'));
    }
    // Flattens a result to one line, values parted by "|" and rows by " ; ". A NULL and an empty
    // text both come out empty here, which is why the query after save() wraps controller_id in
    // quote() to get the word NULL.
    QString stored(const QString &sql)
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
    // Controller 0 stands for a global binding, so the global flag is derived from it and the two
    // cannot disagree. The binding is registered with the manager at once, but a test has to call
    // load() afterwards to see it in the table.
    CommandBinding *binding(const QString &command, int index, bool enabled, int controller, const QList<QUuid> &macros)
    {
        auto *b = new CommandBinding;
        b->setCommand(command);
        b->setIndex(index);
        b->setEnabled(enabled);
        b->setGlobal(controller == 0);
        b->setControllerId(controller);
        b->setMacros(macros);
        m_bindings->addBinding(b);
        return b;
    }

    // Declared ahead of the managers and the page: members are destroyed in reverse order, so the
    // database outlives them even when cleanup() has not run.
    std::unique_ptr<SettingsBase> m_database;
    controller::Controller m_controller;
    testsupport::TestMainProvider m_provider;
    std::unique_ptr<MacroManager> m_macros;
    std::unique_ptr<CommandBindingManager> m_bindings;
    // The choices for the macro editor, with the id text in column 0 and the name in column 1. It
    // lives as long as the test object, so init() clears it or the rows would pile up from test to
    // test.
    QStandardItemModel m_model;
    std::unique_ptr<MacroCallsSettingsPage> m_page;
    QUuid m_a, m_b;
};

void TestMacroCallsPage::init()
{
    m_database.reset(SettingsBase::openTemporaryDefault(QStringLiteral("macro_calls_page")));
    // A failed check in init() makes Qt Test skip the test function, so no test runs without a
    // database.
    QVERIFY(m_database);
    m_provider.settingsBaseObject = m_database.get();
    m_provider.controllerObject = &m_controller;
    // Bindings of controller 5 and global ones are listed by the page; the one for controller 9 in
    // rowsAndMoves() is not.
    m_controller.cncInfo()->setControllerId(5);
    m_macros = std::make_unique<MacroManager>();
    m_bindings = std::make_unique<CommandBindingManager>();
    m_provider.macroManagerObject = m_macros.get();
    m_provider.commandBindingManagerObject = m_bindings.get();
    m_a = QUuid::createUuid();
    m_b = QUuid::createUuid();
    m_macros->addUserMacro(new MacroAction(m_a, 0, 0, QStringLiteral("A"), QString(), QStringLiteral("G0")));
    m_macros->addUserMacro(new MacroAction(m_b, 0, 1, QStringLiteral("B"), QString(), QStringLiteral("G1")));
    m_model.clear();
    for (const auto &row : {qMakePair(m_a, QStringLiteral("A")), qMakePair(m_b, QStringLiteral("B"))})
        m_model.appendRow({new QStandardItem(row.first.toString()), new QStandardItem(row.second)});
    m_page = std::make_unique<MacroCallsSettingsPage>();
}

void TestMacroCallsPage::cleanup()
{
    // The page goes first, while the managers and the database it worked with still exist.
    m_page.reset();
    m_bindings.reset();
    m_macros.reset();
    m_database.reset();
}

void TestMacroCallsPage::rowsAndMoves()
{
    // Registered in the opposite order of their indexes, 2 before 1, so the table can only read
    // "M6|M7" if it is sorted by index.
    CommandBinding *second = binding(QStringLiteral("M7"), 2, false, 5, {m_b});
    CommandBinding *first = binding(QStringLiteral("M6"), 1, true, 0, {m_a, m_b});
    binding(QStringLiteral("M8"), 0, true, 9, {}); // another controller's: not shown
    m_page->load(&m_model);
    Ui::MacroCallsSettingsPage *form = m_page->form();
    QCOMPARE(rows(1), QStringLiteral("M6|M7"));
    QCOMPARE(rows(2), QStringLiteral("1|0"));
    QVERIFY(form->tableBindingsCommands->isColumnHidden(0) && form->tableBindingsCommands->isColumnHidden(3)
            && form->tableBindingsCommands->isColumnHidden(4));
    // No current row: the macros half is disabled and empty.
    QVERIFY(!form->wgtBindingsMacros->isEnabled());
    QCOMPARE(form->tableBindingsMacros->rowCount(), 0);

    form->tableBindingsCommands->setCurrentCell(0, 1);
    QVERIFY(form->wgtBindingsMacros->isEnabled());
    QCOMPARE(form->tableBindingsMacros->rowCount(), 2);
    QCOMPARE(form->tableBindingsMacros->item(1, 1)->text(), QStringLiteral("B"));

    // Up in the first row changes nothing; Down moves the row whole.
    form->cmdBindingsCommandsUp->click();
    QCOMPARE(rows(1), QStringLiteral("M6|M7"));
    QCOMPARE(rows(2), QStringLiteral("1|0"));
    form->cmdBindingsCommandsDown->click();
    QCOMPARE(rows(1), QStringLiteral("M7|M6"));
    QCOMPARE(rows(2), QStringLiteral("0|1"));
    // The hidden columns hold the id, the comma-separated macro ids and the base id. They have to
    // travel with the visible cells, or a command would end up beside the id and macros of another
    // binding.
    QCOMPARE(rows(0), second->id().toString() + QLatin1Char('|') + first->id().toString());
    QCOMPARE(rows(3), m_b.toString() + QLatin1Char('|') + m_a.toString() + QLatin1Char(',') + m_b.toString());
    QCOMPARE(rows(4), QStringLiteral("%1|%2").arg(second->baseId()).arg(first->baseId()));
    // M6 is in the last row by now, so Down must neither move it nor change the current row.
    form->cmdBindingsCommandsDown->click();
    QCOMPARE(rows(1), QStringLiteral("M7|M6"));
    QCOMPARE(form->tableBindingsCommands->currentRow(), 1);

    // The macros of the current row move, and its hidden list follows.
    form->tableBindingsMacros->setCurrentCell(1, 1);
    form->cmdBindingsMacrosUp->click();
    QCOMPARE(form->tableBindingsCommands->item(1, 3)->text(), m_b.toString() + QLatin1Char(',') + m_a.toString());
    // Nothing reached the manager.
    QCOMPARE(first->macros(), (QList<QUuid>{m_a, m_b}));
    QCOMPARE(first->index(), 1);
}

void TestMacroCallsPage::addChooseAndSave()
{
    binding(QStringLiteral("M6"), 0, true, 0, {m_a});
    m_bindings->saveBindings();
    m_page->load(&m_model);
    Ui::MacroCallsSettingsPage *form = m_page->form();
    form->cmdBindingsCommandsAdd->click();
    form->cmdBindingsCommandsAdd->click();
    QTableWidget *table = form->tableBindingsCommands;
    QCOMPARE(table->rowCount(), 3);
    // A text that is no id would parse to the null id, whose text differs from the cell, so the
    // round trip shows a well-formed id.
    QVERIFY(QUuid(table->item(1, 0)->text()).toString() == table->item(1, 0)->text());
    QCOMPARE(rows(2), QStringLiteral("1|1|1"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("0"));
    QVERIFY(table->viewport()->findChildren<QLineEdit *>().isEmpty());
    // Adding leaves no row current, so the test has to pick row 1 itself before it can add macros
    // to it.
    QCOMPARE(table->currentRow(), -1);

    // A command and a chosen macro for the first new row; the second stays empty.
    table->item(1, 1)->setText(QStringLiteral("M0?6"));
    table->setCurrentCell(1, 1);
    form->cmdBindingsMacrosAdd->click();
    // Two macro rows are added, but only the first gets a choice; the other shows how an unchosen
    // row is treated.
    form->cmdBindingsMacrosAdd->click();
    auto *delegate = qobject_cast<ComboBoxItemDelegate *>(form->tableBindingsMacros->itemDelegateForColumn(1));
    QVERIFY(delegate);
    const QModelIndex cell = form->tableBindingsMacros->model()->index(0, 1);
    // The delegate is called directly instead of through an edit session of the view. The editor
    // is then owned by this pointer, and deleting it also detaches it from the viewport.
    std::unique_ptr<QWidget> editor(delegate->createEditor(form->tableBindingsMacros->viewport(), QStyleOptionViewItem(), cell));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    // One choice fills two cells: the id goes to column 0 and the name to column 1.
    delegate->setModelData(combo, form->tableBindingsMacros->model(), cell);
    QCOMPARE(form->tableBindingsMacros->item(0, 0)->text(), m_b.toString());
    QCOMPARE(form->tableBindingsMacros->item(0, 1)->text(), QStringLiteral("B"));
    // The row without a macro is left out of the binding's list.
    QCOMPARE(table->item(1, 3)->text(), m_b.toString());
    QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM macrocalls")), QStringLiteral("1"));
    QCOMPARE(m_bindings->visibleBindings().size(), 1);

    m_page->save();
    // The stored index is the row position: M6 gets 0, the new command 1 and the row left empty 2.
    // The empty row is stored too, with no command and no macros, and all three are global, hence
    // NULL for the controller.
    QCOMPARE(stored(QStringLiteral("SELECT `index`, command, macros, enabled, quote(controller_id) FROM macrocalls "
                                   "ORDER BY `index`")),
             QStringLiteral("0|M6|%1|1|NULL ; 1|M0?6|%2|1|NULL ; 2|||1|NULL").arg(m_a.toString(), m_b.toString()));
    QCOMPARE(m_bindings->visibleBindings().size(), 3);
    // The command is a pattern: in "M0?6" the zero is optional, so the line M06 finds a binding
    // although the text differs.
    QVERIFY(m_bindings->matchingBinding(QStringLiteral("M06")));
}

void TestMacroCallsPage::removeThenSaveDeletes()
{
    CommandBinding *kept = binding(QStringLiteral("M6"), 0, true, 0, {m_a});
    CommandBinding *removed = binding(QStringLiteral("M7"), 1, true, 0, {m_b});
    m_bindings->saveBindings();
    // Copied while the binding is still registered; after save() the test asks for it by id only.
    const QUuid removedId = removed->id();
    m_page->load(&m_model);
    Ui::MacroCallsSettingsPage *form = m_page->form();
    form->tableBindingsCommands->setCurrentCell(1, 1);
    form->tableBindingsCommands->selectRow(1);
    form->cmdBindingsCommandsRemove->click();
    // An added row removed again leaves no trace.
    form->cmdBindingsCommandsAdd->click();
    // The first removal left M6 alone in row 0, so the added row is again row 1.
    form->tableBindingsCommands->selectRow(1);
    form->cmdBindingsCommandsRemove->click();
    QCOMPARE(rows(1), QStringLiteral("M6"));
    // Not before save.
    QVERIFY(m_bindings->contains(removedId));
    QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM macrocalls")), QStringLiteral("2"));
    m_page->save();
    QVERIFY(!m_bindings->contains(removedId));
    QVERIFY(m_bindings->contains(kept->id()));
    QCOMPARE(stored(QStringLiteral("SELECT command FROM macrocalls")), QStringLiteral("M6"));
    // save() also empties the list of pending removals, so they are not carried into a later save.
    QVERIFY(m_page->removedIds().isEmpty());
}

QCNC_TEST(TestMacroCallsPage)
#include "TestMacroCallsPage.moc"
