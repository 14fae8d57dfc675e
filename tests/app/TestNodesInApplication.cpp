#include "tests/support/BoardFree.h"
#include "execution/ModalFrame.h"
#include "app/Application.h"
#include "app/Managers.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/command/Command.h"
#include "controller/run/RunTimings.h"
#include "nodes/ExecutiveNodeManager.h"
#include "settings/MainSettings.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "ui/MainView.h"
#include "macros/CommandBinding.h"
#include "macros/Macro.h"
#include "nodes/ui/ExecutiveNodeWidget.h"
#include "ui/FileDialog.h"
#include "nodes/ui/PanelToolSelector.h"
#include "nodes/ui/ToolBar.h"
#include "ui_ExecutiveNodeWidget.h"
#include "ui_ToolBar.h"
#include "nodes/ui/ToolPanel.h"
#include "tools/ui/frmAtc.h"
#include "ui/frmMain.h"
#include "ui_frmMain.h"
#include "ui_ToolPanel.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"
#include "widgets/SliderBox.h"

#include <QPointer>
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
    void pneumaticHeadSavedOnThePageWorksAndStays();

};

namespace {

// The application and the fake board, which lives in the application's event
// loop: made after it and gone before it.
struct Session
{
    std::unique_ptr<Application> app;
    std::unique_ptr<testsupport::FakeController> fake;

    ~Session()
    {
        fake.reset();
        app.reset();
    }

    // Until the session has made a head active and the board is idle; what
    // did not come, or an empty text. The board holds the settings given.
    QString start(bool advanced, const QMap<int, QString> &settings = {})
    {
        static char name[] = "tst_app";
        static char *argv[] = {name, nullptr};
        static int argc = 1;
        app = std::make_unique<Application>(argc, argv);
        fake = std::make_unique<testsupport::FakeController>();
        if (advanced)
            fake->setModelId(controller::CncInfoState::SERA_4E);
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            fake->setSetting(it.key(), it.value());
        if (!fake->listenTcp())
            return QStringLiteral("no port");
        if (!waitFor([this]() { return app->mainWindow() && app->mainWindow()->isVisible(); }, 60000)) {
            return QStringLiteral("No window");
        }
        // On a loaded machine the board in this process answers late: no
        // time-out of the open sequence may run out.
        controller::Controller *c = app->controller();
        c->setResetTimeout(60000);
        c->setIdentificationTimings({60000, 100, 15});
        c->setConfigReadTimings({60000, 100, 3});
        MainSettings *main = app->mainSettings();
        main->advancedMode.setValue(advanced);
        main->queryStateTime.setValue(100);
        main->tcpIP.setValue(QStringLiteral("127.0.0.1"));
        main->tcpPort.setValue(fake->tcpPort());
        main->connProtocol.setValue(MainSettings::TCP);
        ExecutiveNodeManager *nodes = this->nodes();
        if (!waitFor([this]() { return app->controller()->session() != nullptr; }, 60000)) {
            return QStringLiteral("No session (connected %1, reading the configuration %2, board %3, requests %4, "
                                  "identified %5, received %6)")
                .arg(c->isConnected())
                .arg(c->isReadingConfig())
                .arg(c->cncInfo()->boardKey())
                .arg(fake->statusRequests())
                .arg(c->cncInfo()->isInitialized())
                .arg(fake->receivedCommands().join('|'));
        }
        if (!waitFor([nodes]() { return nodes->activeNode() != nullptr; }, 60000)) {
            return QStringLiteral("No active head of");
        }
        if (!waitFor([this]() { return app->controller()->cncStatus()->isIdle(); }, 60000)) {
            return QStringLiteral("Not idle");
        }
        return QString();
    }

    ExecutiveNodeManager *nodes() const { return app->managers()->executiveNodeManager(); }
    ToolPanel *panel() const
    {
        return qobject_cast<ToolPanel *>(app->mainWindow()->centralView()->panels()->toolWidget);
    }
};

} // namespace

void TestNodesInApplication::choosingAModeMakesItsFirstHeadActive()
{
    testsupport::FilesBesideProgram files{"settings.ini", "config.db", "cnc_cfg.ini"};
    Session session;
    // The milling head takes the board's range (0 to 24000); the laser head
    // keeps its own (0 to 1000).
    const QString started = session.start(false, {{30, QStringLiteral("24000")}});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    ExecutiveNodeManager *nodes = session.nodes();
    QCOMPARE(nodes->activeNode()->toolType(), controller::Tool::Milling);
    testsupport::FakeController &fake = *session.fake;
    ToolPanel *panel = session.panel();
    QVERIFY(panel);
    ComboBox *combo = panel->form()->w_nodesSelector->form()->cb_mode;
    QVERIFY(waitFor([panel, combo]() { return panel->isEnabled() && combo->findText(QStringLiteral("Laser")) >= 0; }));
    // The session's last query went out: what it sent is on the board.
    QVERIFY(waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("$G")); }));
    // The head's offset goes one line after the other; a pick waits for it.
    QVERIFY(waitFor([&session]() { return testsupport::boardIsFree(session.app->controller()); }));
    fake.clearRecord();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Laser")));

    // The mode, then the laser head's range where it differs from the board's.
    QVERIFY(waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("$30=1000")); }));
    const controller::command::TCommand fence = testsupport::sendWhenFree(session.app->controller(), QStringLiteral("G4P0"));
    QVERIFY(waitFor([&fence]() { return fence->isOk() || fence->isError(); }));
    const QStringList lines = fake.receivedCommands();
    const int mode = lines.indexOf(QStringLiteral("$32=1"));
    QVERIFY2(mode >= 0, qPrintable(lines.join('|')));
    // The laser's speed may follow the mode at once; the head's range comes
    // with the head's switch, before its offset.
    const int range = lines.indexOf(QStringLiteral("$30=1000"));
    QVERIFY2(range > mode && range < lines.indexOf(QStringLiteral("G92X0Y0Z0")), qPrintable(lines.join('|')));
    QVERIFY2(lines.filter(QStringLiteral("$31=")).isEmpty(), qPrintable(lines.join('|')));
    QCOMPARE(nodes->activeNode()->toolType(), controller::Tool::Laser);
    QCOMPARE(nodes->activeNode(), nodes->nodesByToolType(controller::Tool::Laser).first());
    SliderBox *slider = panel->form()->slbLaser;
    QVERIFY(waitFor([panel]() { return panel->form()->stkwTools->currentIndex() == 1; }));
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 1000);
}

void TestNodesInApplication::pneumaticHeadSavedOnThePageWorksAndStays()
{
    testsupport::FilesBesideProgram files{"settings.ini", "config.db", "cnc_cfg.ini"};
    QStringList questions;
    FileDialog::setAskFunction([&questions](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                            QMessageBox::StandardButtons) {
        questions << text;
        return QMessageBox::Yes;
    });
    {
        Session session;
        const QString started = session.start(true);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // A pneumatic milling head on output O1, saved on the page; Yes
        // makes its default scripts.
        // On the page of the tools dialog, from the main window's menu.
        frmMain *window = session.app->mainWindow();
        window->form()->actionATC->trigger();
        QPointer<frmAtc> dialog = window->findChild<frmAtc *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->selectPage(0);
        ExecutiveNodeWidget &page = *dialog->nodesPage();
        Ui::ExecutiveNodeWidget *form = page.form();
        form->btn_addNode->click();
        form->line_name->setText(QStringLiteral("Drill"));
        form->cb_toolTypes->setCurrentText(QStringLiteral("Milling"));
        form->cb_driveType->setCurrentIndex(1);
        form->cb_controlPin->setCurrentIndex(0);
        form->line_activationMacros->setText(QStringLiteral("M100"));
        form->line_deactivationMacros->setText(QStringLiteral("M101"));
        // Ok stores the head and closes the dialog.
        dialog->accept();
        QVERIFY(waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().endsWith(QStringLiteral("Create default macroses?")));

        // Its row in the tool panel has the box that switches it in.
        ToolPanel *panel = session.panel();
        QVERIFY(waitFor([panel]() { return panel->form()->w_nodesSelector->rows().size() == 2; }));
        ToolBar *drill = panel->form()->w_nodesSelector->rows().at(1);
        QCOMPARE(drill->node()->name(), QStringLiteral("Drill"));
        QVERIFY(drill->form()->chb_activate->isVisible());
        QVERIFY(waitFor([&session]() { return testsupport::boardIsFree(session.app->controller()); }));
        session.fake->clearRecord();
        drill->form()->chb_activate->click();
        // The head's lines, among the status and speed queries of the window.
        const auto macroLines = [&session]() {
            QStringList lines;
            for (const QString &line : session.fake->receivedCommands()) {
                if (line.startsWith(QLatin1String("G4")) || line.startsWith(QLatin1String("M6")))
                    lines << line;
            }
            return lines;
        };
        QVERIFY(waitFor([&macroLines]() { return macroLines().size() >= 3; }));
        QCOMPARE(macroLines(), (QStringList{"G4 P0.5", "M64 P1", "G4 P0.5"}));
    }
    // After a restart it is still listed, with its words.
    Session again;
    const QString restarted = again.start(true);
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    QList<executivenode::ExecutiveNode *> heads = again.nodes()->nodesByToolType(controller::Tool::Milling);
    QCOMPARE(heads.size(), 2);
    const executivenode::ExecutiveNode *drill = heads.at(1);
    QCOMPARE(drill->name(), QStringLiteral("Drill"));
    QVERIFY(drill->toolDriver()->isPneumatic());
    QCOMPARE(drill->toolDriver()->activationBinding()->command(), QStringLiteral("M100"));
    QCOMPARE(drill->toolDriver()->deactivationMacro()->script(), QStringLiteral("G4 P0.5\nM65 P1\nG4 P0.5"));
    FileDialog::setAskFunction({});
}

QCNC_TEST_NOAPP(TestNodesInApplication)
#include "TestNodesInApplication.moc"
