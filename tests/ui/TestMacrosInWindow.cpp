#include "macros/MacroManager.h"
#include "macros/ui/MacroPanel.h"
#include "settings/SettingsBase.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"
#include "ui/MainView.h"

#include <QButtonGroup>
#include <QPushButton>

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
