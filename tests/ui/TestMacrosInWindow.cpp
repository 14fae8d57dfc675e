#include "macros/MacroManager.h"
#include "macros/ui/MacroPanel.h"
#include "settings/SettingsBase.h"
#include "execution/ScriptVars.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/EventDrain.h"
#include "tests/ui/WindowRig.h"
#include "tools/ui/ToolChangePanel.h"
#include "ui/settings/frmSettings.h"
#include "ui_frmSettings.h"
#include "ui_ToolChangePanel.h"
#include "ui/settings/MacrosSettingsPage.h"
#include "ui/settings/MacrosTabsPage.h"
#include "ui_MacrosSettingsPage.h"
#include "ui/MainView.h"

#include <QButtonGroup>
#include <QItemSelectionModel>
#include <QTableView>
#include <QToolButton>
#include <QPushButton>
#include <QSqlQuery>

using uitest::WindowRig;

// The macros of "config.db" in the running main window against the fake
// board: the panel in its place shows the stored user macros, and a button
// runs its macro's lines on the board in order.
class TestMacrosInWindow : public QObject
{
    Q_OBJECT
private slots:
    void storedMacroRunsFromItsButton();
    void macroSeesItsProbeContact();
    void editMacroOpensItsRowAndOkRenamesTheButton();
    void toolChangeButtonRunsATemporaryCopy();
};

void TestMacrosInWindow::storedMacroRunsFromItsButton()
{
    WindowRig rig;
    const QString id = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, description, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'lines', 4, 'three lines', :script, 0, 1)"),
        {{QStringLiteral(":uuid"), id}, {QStringLiteral(":script"), QStringLiteral("G0 X1\ng1 y2 f100\n\nG0 Z3")}}));
    rig.settings->panelMacrosVisible.setValue(true);
    frmMain *w = rig.create();
    MacroPanel *panel = w->centralView()->macroPanel();
    QVERIFY(panel);
    QVERIFY(!panel->isHidden());
    // The four shipped macros and the stored one, by index.
    const QList<QAbstractButton *> buttons = panel->buttons()->buttons();
    QCOMPARE(buttons.size(), 5);
    QCOMPARE(buttons.last()->text(), QStringLiteral("lines"));
    QCOMPARE(buttons.last()->toolTip(), QStringLiteral("three lines"));
    // Disconnected: nothing may run.
    QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("widgetUserMacros"))->isEnabled());

    // The board identified: the macros are loaded again, and the buttons made anew.
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([panel]() { return panel->findChild<QWidget *>(QStringLiteral("widgetUserMacros"))->isEnabled(); }));
    QCOMPARE(panel->buttons()->buttons().size(), 5);
    panel->buttons()->buttons().last()->click();
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().size() >= 3; }));
    QCOMPARE(rig.board.fake.receivedCommands(), (QStringList{"G0 X1", "G1 Y2 F100", "G0 Z3"}));
}

void TestMacrosInWindow::editMacroOpensItsRowAndOkRenamesTheButton()
{
    WindowRig rig;
    const QUuid id = QUuid::createUuid();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, description, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'edit', 9, '', 'G0 X1', 0, 1)"),
        {{QStringLiteral(":uuid"), id.toString()}}));
    rig.settings->panelMacrosVisible.setValue(true);
    frmMain *w = rig.create();
    MacroPanel *panel = w->centralView()->macroPanel();
    QVERIFY(panel);
    // The panel's "Edit macro" opens the settings dialog on "Macros" with
    // that macro's row selected.
    emit panel->editMacros(id);
    auto *dialog = w->findChild<frmSettings *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->form()->listCategories->currentItem()->text(), QStringLiteral("Macros"));
    QCOMPARE(dialog->form()->stackedWidget->currentWidget(), dialog->form()->pageMacros);
    MacrosSettingsPage *page = dialog->form()->pageMacros->macrosPage();
    const QModelIndexList selected = page->form()->tableMacros->selectionModel()->selectedRows(MacroFilterModel::Id);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), id.toString());
    const QModelIndex name = selected.first().siblingAtColumn(MacroFilterModel::Name);
    page->filter()->setData(name, QStringLiteral("renamed"));
    dialog->form()->cmdOK->click();
    testsupport::drainPostedEvents();
    QCOMPARE(panel->buttons()->buttons().last()->text(), QStringLiteral("renamed"));
    auto stored = rig.database->executeQuery(
        QStringLiteral("SELECT name FROM macros WHERE uuid = :uuid"), {{QStringLiteral(":uuid"), id.toString()}});
    QVERIFY(stored->next());
    QCOMPARE(stored->value(0).toString(), QStringLiteral("renamed"));
}

void TestMacrosInWindow::toolChangeButtonRunsATemporaryCopy()
{
    WindowRig rig;
    QVERIFY(rig.database->execute(QStringLiteral("UPDATE tc_macros SET script = :script WHERE name = 'atc_tool_catch'"),
                                  {{QStringLiteral(":script"), QStringLiteral("G4 P0\nG0 X%USER_SELECTED_TOOL")}}));
    frmMain *w = rig.create();
    auto *panel = w->findChild<ToolChangePanel *>();
    QVERIFY(panel);
    QVERIFY(rig.open());
    // The window meets the board for the first time: the spindle is empty.
    w->vars()->setTool(0);
    MacroManager *macros = MacroManager::instance();
    const int held = macros->macros().size();
    QToolButton *catchButton = panel->form()->btn_catch;
    // The copy of the library macro with the tool number runs through the
    // main executor, framed as the library macro: in millimetres, the
    // board's modes given back after it.
    panel->runToolChangeMacro(QStringLiteral("atc_tool_catch"), 5, catchButton);
    const QUuid copy = catchButton->property("macroId").toUuid();
    QVERIFY(!copy.isNull());
    QVERIFY(macros->contains(copy));
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("G21G90G0")); }));
    QCOMPARE(rig.board.fake.receivedCommands(), (QStringList{"$G", "G21", "G4 P0", "G0 X5", "G21G90G0"}));
    // When the run ends the copy is gone and the buttons are free again.
    QVERIFY(rig.waitFor([macros, copy]() { return !macros->contains(copy); }));
    QCOMPARE(macros->macros().size(), held);
    QVERIFY(macros->macroByName(QStringLiteral("atc_tool_catch")));
    QVERIFY(rig.waitFor([panel]() { return panel->form()->btn_drop->isEnabled(); }));
    QVERIFY(!catchButton->property("class").toString().contains(QLatin1String("danger")));
}

void TestMacrosInWindow::macroSeesItsProbeContact()
{
    WindowRig rig;
    const QString id = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'probe', 9, :script, 0, 1)"),
        {{QStringLiteral(":uuid"), id},
         {QStringLiteral(":script"), QStringLiteral("{\n$.send('G38.2 Z-10 F50');\n$.retval('G0 X' + $.prb.z);\n}")}}));
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.board.fake.setReply(QStringLiteral("^G38\\.2"), {"[PRB:1.500,-2.000,3.250:1]", "ok"});
    w->centralView()->macroPanel()->executeMacro(id);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().size() >= 2; }));
    QCOMPARE(rig.board.fake.receivedCommands(), (QStringList{"G38.2 Z-10 F50", "G0 X3.25"}));
}

QCNC_TEST(TestMacrosInWindow)
#include "TestMacrosInWindow.moc"
