#include "app/Application.h"
#include "app/Managers.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "nodes/ExecutiveNodeManager.h"
#include "settings/MainSettings.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "ui/MainView.h"
#include "ui/PanelToolSelector.h"
#include "ui/ToolPanel.h"
#include "ui/frmMain.h"
#include "ui_ToolPanel.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"
#include "widgets/SliderBox.h"

#include <QTest>

#include <memory>

using testsupport::waitFor;

// The tool panel of the whole application against the fake board: the mode
// the operator picks reaches the controller, and the controller's new mode
// makes that mode's first head active.
class TestNodesInApplication : public QObject
{
    Q_OBJECT
private slots:
    void choosingAModeMakesItsFirstHeadActive();
};

void TestNodesInApplication::choosingAModeMakesItsFirstHeadActive()
{
    testsupport::FilesBesideProgram files{"settings.ini", "config.db", "cnc_cfg.ini"};
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    static int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    QVERIFY(waitFor([&app]() { return app->mainWindow() && app->mainWindow()->isVisible(); }));
    MainSettings *settings = app->mainSettings();
    settings->queryStateTime.setValue(20);
    settings->tcpIP.setValue(QStringLiteral("127.0.0.1"));
    settings->tcpPort.setValue(fake.tcpPort());
    settings->connProtocol.setValue(MainSettings::TCP);
    QVERIFY(waitFor([&app]() { return app->controller()->session() != nullptr; }, 30000));
    ExecutiveNodeManager *nodes = app->managers()->executiveNodeManager();
    QVERIFY(waitFor([nodes]() { return nodes->activeNode() != nullptr; }));
    QCOMPARE(nodes->activeNode()->toolType(), controller::Tool::Milling);
    QVERIFY(waitFor([&app]() { return app->controller()->cncStatus()->isIdle(); }));

    auto *panel = qobject_cast<ToolPanel *>(app->mainWindow()->centralView()->panels()->toolWidget);
    QVERIFY(panel);
    ComboBox *combo = panel->form()->w_nodesSelector->form()->cb_mode;
    QVERIFY(waitFor([panel, combo]() { return panel->isEnabled() && combo->findText(QStringLiteral("Laser")) >= 0; }));
    // The session's head went out first.
    QVERIFY(waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("$31=0")); }));
    fake.clearRecord();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Laser")));

    // The mode, then the laser head's range.
    QVERIFY(waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("$31=0")); }));
    const QStringList lines = fake.receivedCommands();
    const int mode = lines.indexOf(QStringLiteral("$32=1"));
    QVERIFY2(mode >= 0, qPrintable(lines.join('|')));
    QCOMPARE(lines.mid(mode + 1, 2), (QStringList{"$30=1000", "$31=0"}));
    QCOMPARE(nodes->activeNode()->toolType(), controller::Tool::Laser);
    QCOMPARE(nodes->activeNode(), nodes->nodesByToolType(controller::Tool::Laser).first());
    SliderBox *slider = panel->form()->slbLaser;
    QVERIFY(waitFor([panel]() { return panel->form()->stkwTools->currentIndex() == 1; }));
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 1000);
}

QCNC_TEST_NOAPP(TestNodesInApplication)
#include "TestNodesInApplication.moc"
