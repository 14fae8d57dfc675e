#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "ui/MainView.h"
#include "ui/MainViewHorizontal.h"
#include "ui_MainViewHorizontal.h"
#include "probing/ui/ProbeMacroses.h"
#include "ui/ViewPanel.h"
#include "ui_CoordinateSystemWidget.h"
#include "ui_ViewPanel.h"
#include "visualizer/VisualizerWidget.h"

#include <QDir>
#include <QTabWidget>

using uitest::WindowRig;

// The tabs of the central view: the 3D view first, the extension board tab
// only for a controller with an extension board, the probe tab by the
// settings; and the coordinate systems' form.
class TestViewPanel : public QObject
{
    Q_OBJECT
private slots:
    void tabsAfterSetUp();
    void extensionBoardTab_data();
    void extensionBoardTab();
    void probeTabFollowsTheSetting();
    void coordinateSystemsForm();
    void panelsShownInTheWindow();
};

namespace {

ViewPanel *panelOf(WindowRig &rig)
{
    return rig.window->centralView()->viewPanel();
}

} // namespace

void TestViewPanel::tabsAfterSetUp()
{
    WindowRig rig;
    rig.create();
    ViewPanel *panel = panelOf(rig);
    QVERIFY(panel);
    QTabWidget *tabs = panel->tabs();
    QCOMPARE(tabs->count(), 5);
    const QStringList titles{"View", "Status", "I/O", "Extention board", "Probe"};
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(tabs->tabText(i), titles.at(i));
    QCOMPARE(tabs->currentIndex(), int(ViewPanel::ViewTab));
    // In its splitter pane, shown with the window.
    QVERIFY(!panel->isHidden());
    // The central view works with the 3D view of the panel.
    QCOMPARE(rig.window->centralView()->visualizer(), panel->visualizerWidget());
    QVERIFY(panel->visualizerWidget()->scene());
    QVERIFY(!tabs->isTabVisible(ViewPanel::ExtensionBoardTab));
    // The probe tab holds the probing panel, given its services: its buttons
    // wait for the first status.
    auto *probing = qobject_cast<ProbeMacroses *>(panel->form()->w_probeMacros);
    QVERIFY(probing);
    QCOMPARE(probing->startButtons().buttons().size(), 34);
}

void TestViewPanel::extensionBoardTab_data()
{
    QTest::addColumn<QString>("uartDevice");
    QTest::addColumn<bool>("extensionBoardItself");
    QTest::addColumn<bool>("visible");
    QTest::newRow("no UART device") << "0" << false << false;
    QTest::newRow("extension board on the UART") << "3" << false << true;
    QTest::newRow("another UART device") << "1" << false << false;
    QTest::newRow("the extension board itself") << "3" << true << false;
}

void TestViewPanel::extensionBoardTab()
{
    QFETCH(QString, uartDevice);
    QFETCH(bool, extensionBoardItself);
    QFETCH(bool, visible);
    WindowRig rig;
    rig.board.fake.setSetting(453, uartDevice);
    rig.create();
    QVERIFY(rig.open());
    QTabWidget *tabs = panelOf(rig)->tabs();
    controller::config::Config *config = rig.board.controller->config();
    if (extensionBoardItself) {
        // The setting as a change: the board is known as the extension board by then.
        rig.board.controller->cncInfo()->setDeviceType(controller::CncInfoState::PAX_16x16);
        config->setValue(453, 0);
        config->setValue(453, uartDevice.toInt());
    }
    QCOMPARE(tabs->isTabVisible(ViewPanel::ExtensionBoardTab), visible);
    // A later change of $453 is followed at once.
    config->setValue(453, uartDevice == QLatin1String("3") ? 0 : 3);
    QCOMPARE(tabs->isTabVisible(ViewPanel::ExtensionBoardTab), !visible && !extensionBoardItself);
}

void TestViewPanel::probeTabFollowsTheSetting()
{
    WindowRig rig;
    rig.settings->panelProbeVisible.setValue(true);
    rig.create();
    QTabWidget *tabs = panelOf(rig)->tabs();
    QVERIFY(tabs->isTabVisible(ViewPanel::ProbeTab));
    rig.settings->panelProbeVisible.setValue(false);
    QVERIFY(!tabs->isTabVisible(ViewPanel::ProbeTab));
    rig.settings->panelProbeVisible.setValue(true);
    QVERIFY(tabs->isTabVisible(ViewPanel::ProbeTab));
}

void TestViewPanel::coordinateSystemsForm()
{
    QWidget panel;
    Ui::CoordinateSystemWidget ui;
    ui.setupUi(&panel);
    QCOMPARE(panel.objectName(), QStringLiteral("CoordinateSystemWidget"));
    QCOMPARE(ui.grpCoordinateSystems->title(), QStringLiteral("Coordinate systems"));
    QVERIFY(ui.grpCoordinateSystems->isCheckable());
    QVERIFY(ui.grpCoordinateSystems->isChecked());
    // Every button of the grid comes from the panel class.
    QCOMPARE(ui.gridLayout_cs1->count(), 0);
    QCOMPARE(ui.gridLayout_cs1->parentWidget(), ui.widgetCoordinateSystems);
}

void TestViewPanel::panelsShownInTheWindow()
{
    WindowRig rig;
    rig.settings->panelConsoleVisible.setValue(true);
    rig.settings->panelRevolvingAxisVisible.setValue(true);
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MainView *view = w->centralView();
    auto *horizontal = qobject_cast<MainViewHorizontal *>(view);
    QVERIFY(horizontal);
    horizontal->form()->scaPanelLeft->setCurrentWidget(horizontal->form()->tab_system);
    view->showMessage(QStringLiteral("Grbl 1.1h ['$' for help]"));
    rig.drain();
    for (QWidget *panel : std::initializer_list<QWidget *>{view->panels()->viewWidget, view->panels()->console, view->panels()->userCommandsWidget,
                           view->panels()->revolvingAxisWidget, static_cast<QWidget *>(view->panels()->tblProgram)})
        QVERIFY2(panel->isVisible() && panel->height() > 0, qPrintable(panel->objectName()));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    w->grab().save(folder + QStringLiteral("/central-view-panels.png"));
}

QCNC_TEST(TestViewPanel)
#include "TestViewPanel.moc"
