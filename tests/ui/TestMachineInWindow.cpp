#include "machine/AxisCalibration.h"
#include "machine/JogController.h"
#include "machine/ui/JogWidget.h"
#include "machine/ui/OverridingPanel.h"
#include "machine/ui/ThcPanel.h"
#include "machine/ui/frmAxis.h"
#include "machine/ui/frmMoveTo.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"
#include "ui/MainView.h"
#include "ui/MainViewHorizontal.h"
#include "ui/MainViewVertical.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/ComboBoxKey.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace uitest;

// The machine control in the main window against the fake board: the jog,
// override and torch height control panels in both layouts of the central
// view, the jog panel's arrows reaching the board through the window's jog
// controller, and the move and calibration dialogs of the Machine menu.
class TestMachineInWindow : public QObject
{
    Q_OBJECT
private slots:
    void panelsInBothLayouts();
    void jogArrowReachesTheBoard();
    void keyboardControlReachesTheOverlayAndTheJogPanel();
    void moveToFromTheMenu();
    void moveToStopsAtARefusal_data();
    void moveToStopsAtARefusal();
    void axisCalibrationFromTheMenu();

private:
    static QStringList jogLines(const WindowRig &rig)
    {
        return rig.board.fake.receivedCommands().filter(QRegularExpression(QStringLiteral("^\\$J=")));
    }
};

void TestMachineInWindow::panelsInBothLayouts()
{
    MainViewHorizontal horizontal;
    MainViewVertical vertical;
    for (MainView *view : {static_cast<MainView *>(&horizontal), static_cast<MainView *>(&vertical)}) {
        QVERIFY(qobject_cast<JogWidget *>(view->panels()->jogWidget));
        QVERIFY(qobject_cast<OverridingPanel *>(view->panels()->overridingWidget));
        QVERIFY(qobject_cast<ThcPanel *>(view->panels()->thcWidget));
        // Their settings go with the view's.
        const QList<SettingsAdapterBase *> children = view->getChildAdapters();
        QVERIFY(children.contains(qobject_cast<JogWidget *>(view->panels()->jogWidget)));
        QVERIFY(children.contains(qobject_cast<OverridingPanel *>(view->panels()->overridingWidget)));
        QVERIFY(children.contains(qobject_cast<ThcPanel *>(view->panels()->thcWidget)));
    }
}

void TestMachineInWindow::jogArrowReachesTheBoard()
{
    WindowRig rig;
    rig.settings->jogStepXYZ.setValue(QStringLiteral("1"));
    rig.settings->jogFeedXY.setValue(QStringLiteral("500"));
    frmMain *window = rig.create();
    window->show();
    auto *jog = window->centralView()->findChild<JogWidget *>(QStringLiteral("jogWidget"));
    QVERIFY(jog);
    auto *arrow = jog->findChild<QToolButton *>(QStringLiteral("cmdXPlus"));
    QVERIFY(arrow);
    QVERIFY(!arrow->isEnabled());
    // Connected and idle: the refresh enables the arrows.
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([arrow]() { return arrow->isEnabled(); }));
    QTest::mouseClick(arrow, Qt::LeftButton);
    QVERIFY(rig.waitFor([&rig]() { return !jogLines(rig).isEmpty(); }));
    QCOMPARE(jogLines(rig), QStringList{QStringLiteral("$J=G21G91X1F500")});
    // The selectors were loaded from the settings and saved back.
    jog->findChild<ComboBoxKey *>(QStringLiteral("cboJogStepXYZ"))->setCurrentText(QStringLiteral("0.1"));
    window->saveSettingsState();
    QCOMPARE(rig.settings->jogStepXYZ.value(), QStringLiteral("0.1"));
}

void TestMachineInWindow::keyboardControlReachesTheOverlayAndTheJogPanel()
{
    WindowRig rig;
    rig.settings->keyboardControl.setValue(false);
    frmMain *window = rig.create();
    TextOverlay *overlay = window->centralView()->visualizer()->overlay();
    QVERIFY(overlay);
    auto *group = window->centralView()->findChild<QGroupBox *>(QStringLiteral("grpJog"));
    QVERIFY(group);
    const auto keyboardLine = [overlay]() -> QString {
        for (const TextOverlay::Text &t : overlay->layout(QFontMetrics(QFont()), 800, 600).texts) {
            if (t.text.startsWith(QLatin1String("Keyboard")))
                return t.text;
        }
        return QString();
    };
    const auto overrided = [group]() { return group->property("overrided").toBool(); };
    // The hot keys start on; the window gives them the operator's setting.
    QVERIFY(!rig.actions.isEnabled());
    // Off, and the controller's state unknown: no line.
    QCOMPARE(keyboardLine(), QString());
    QVERIFY(!overrided());

    rig.settings->keyboardControl.setValue(true);
    rig.drain();
    QVERIFY(rig.actions.isEnabled());
    QCOMPARE(keyboardLine(), QStringLiteral("Keyboard control: on"));
    // Keyboard jogging needs a known state.
    QVERIFY(!overrided());
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor(overrided));
    QCOMPARE(keyboardLine(), QStringLiteral("Keyboard control: on"));

    rig.settings->keyboardControl.setValue(false);
    rig.drain();
    QVERIFY(!rig.actions.isEnabled());
    // The state is known: the line stays and says so.
    QCOMPARE(keyboardLine(), QStringLiteral("Keyboard control: off"));
    QVERIFY(!overrided());
}

void TestMachineInWindow::moveToFromTheMenu()
{
    WindowRig rig;
    frmMain *window = rig.create();
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([window]() { return window->moveToAction()->isEnabled(); }));
    window->moveToAction()->trigger();
    auto *dialog = window->findChild<frmMoveTo *>();
    QVERIFY(dialog);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabledX"))->setChecked(true);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxValueX"))->setValue(12.5);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("G90G0X12.5")); }));
}

// A board in G55 and G20 (a stock board keeps G20 after an inch program):
// the move to work X5 goes in millimetres, each line after the answer to
// the one before. A refused "G21" ends the lines there: the move never runs
// in inches (127 mm for 5); the board's own units come back.
void TestMachineInWindow::moveToStopsAtARefusal_data()
{
    QTest::addColumn<QString>("refused"); // empty: none
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("taken") << QString() << QStringList{"$G", "G21", "G90G0X5", "G20G90G0"};
    QTest::newRow("the units refused") << "^G21$" << QStringList{"$G", "G21", "G20G90G0"};
    QTest::newRow("the move refused") << "^G90G0X5$" << QStringList{"$G", "G21", "G90G0X5", "G20G90G0"};
}

void TestMachineInWindow::moveToStopsAtARefusal()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, sent);
    WindowRig rig;
    frmMain *window = rig.create();
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.setParserState(QStringLiteral("[GC:G0 G55 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    if (!refused.isEmpty())
        fake.failCommands(20, 1, refused);
    QVERIFY(rig.waitFor([window]() { return window->moveToAction()->isEnabled(); }));
    window->moveToAction()->trigger();
    auto *dialog = window->findChild<frmMoveTo *>();
    QVERIFY(dialog);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabledX"))->setChecked(true);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxValueX"))->setValue(5);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(rig.waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("G20G90G0")); }));
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(fake.receivedCommands(), sent);
    QVERIFY2(fake.parserState().contains(QLatin1String(" G55 G17 G20 G90 ")), qPrintable(fake.parserState()));
    rig.closeBoxes();
}

void TestMachineInWindow::axisCalibrationFromTheMenu()
{
    WindowRig rig;
    frmMain *window = rig.create();
    QVERIFY(window->axisCalibration());
    QCOMPARE(window->axisCalibration()->jogController(), window->jogController());
    QVERIFY(rig.open());
    auto *action = window->findChild<QAction *>(QStringLiteral("actionAxis_Calibration"));
    QVERIFY(rig.waitFor([action]() { return action->isEnabled(); }));
    action->trigger();
    auto *dialog = window->findChild<frmAxis *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    auto *axes = dialog->findChild<QComboBox *>(QStringLiteral("cboAxisSelect"));
    QCOMPARE(axes->count(), 4);
    dialog->close();
    QVERIFY(rig.waitFor([window]() { return !window->findChild<frmAxis *>(); }));
}

QCNC_TEST(TestMachineInWindow)
#include "TestMachineInWindow.moc"
