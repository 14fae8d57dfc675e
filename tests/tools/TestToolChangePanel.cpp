#include "controller/CncInfo.h"
#include "controller/IOState.h"
#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "macros/MacroManager.h"
#include "tests/machine/MachineRig.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tools/ui/ToolChangePanel.h"
#include "ui_ToolChangePanel.h"
#include "widgets/LabelIndicator.h"
#include "widgets/ToggleSwitch.h"

#include <QDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Records the macros it is asked to run.
class RecordingExecutor : public machinetest::FakeExecutor
{
public:
    void runMacro(const QUuid &id) override { started << id; }
    void stopMacro() override { calls << QStringLiteral("stopMacro"); }
    QList<QUuid> started;
};

// The panel in a main window's place: the machine control against the fake
// board, a "config.db" with the controller's tool change row.
struct PanelRig
{
    static constexpr int controllerId = 1;

    PanelRig()
    {
        db.reset(SettingsBase::open(dir.filePath("config.db"), QStringLiteral("panel_test_%1").arg(++counter), true));
        rig.provider.settingsBaseObject = db.get();
        rig.provider.macroManagerObject = &macros;
        rig.board.fake.setToolChanger(true);
        rig.createFunctions();
        // The main window binds the board's record on each session.
        QObject::connect(rig.controller(), &controller::Controller::newSession, rig.controller(),
                         [this]() { rig.controller()->cncInfo()->setControllerId(controllerId); });
        machinetest::ServiceOwner(&executor, rig.functions.get(), &rig.vars).handDownTo(&panel);
    }
    bool open()
    {
        return rig.open();
    }
    void store(int type, bool tloFromDb = false)
    {
        ToolChangeParams p(0, controllerId, 0);
        p.setTcType(type);
        p.setManualtcTloFromToolDb(tloFromDb);
        p.setNeedCheckToolSensors(1);
        p.setToolCatchInputId(7);
        p.setToolReleaseInputId(8);
        p.setToolCtrlOutputId(3);
        p.setEnableBrushControl(1);
        p.setBrushUpInputId(-1);
        p.setBrushDownInputId(0);
        ToolChangeParamsSettings().saveParams(p, db.get());
    }
    void holder(int toolNumber)
    {
        int toolId = 0;
        if (toolNumber)
            toolId = db->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no) VALUES (%1)").arg(toolNumber))
                         .value_or(0);
        ToolHoldersSettings().insertHolder(
            ToolHolderRecord(0, controllerId, 0, toolId, 0, 0, 0, 0, 0, 0, 0, 0, QString(), 0), db.get());
    }
    LabelIndicator *holderLamp(int k) { return panel.findChild<LabelIndicator *>(QStringLiteral("holder%1").arg(k)); }
    Ui::ToolChangePanel *ui() { return panel.form(); }

    static inline int counter = 0;
    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> db;
    machinetest::MachineRig rig;
    MacroManager macros;
    RecordingExecutor executor;
    ToolChangePanel panel;
};

QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QStringLiteral("screenshots/%1.png").arg(name);
}

} // namespace

class TestToolChangePanel : public QObject
{
    Q_OBJECT
private slots:
    void visibilityFollowsTheSettings();
    void manualChangeShowsOneMeasureButton_data();
    void manualChangeShowsOneMeasureButton();
    void holdersFollowTheStatus();
    void switchesWriteOneByteWhenCommandsMaySend();
    void buttonsRunTemporaryCopies();
};

void TestToolChangePanel::visibilityFollowsTheSettings()
{
    PanelRig p;
    QVERIFY(p.open());
    p.panel.updateToolChangeSettings();
    QVERIFY(p.panel.isHidden()); // no row

    p.store(0);
    p.panel.updateToolChangeSettings();
    QVERIFY(p.panel.isHidden());

    // Automatic on a laser: hidden until the tool mode becomes Milling.
    ToolChangeParams row = ToolChangeParamsSettings().loadParams(PanelRig::controllerId, p.db.get()).first();
    row.setTcType(1);
    ToolChangeParamsSettings().saveParams(row, p.db.get());
    p.rig.setConfig(32, 1);
    p.panel.updateToolChangeSettings();
    QVERIFY(p.panel.isHidden());
    p.rig.setConfig(32, 0);
    QVERIFY(!p.panel.isHidden());

    // A board that gives no tool mode counts as a mill.
    p.panel.hide();
    p.rig.useConfig({});
    p.panel.updateToolChangeSettings();
    QVERIFY(!p.panel.isHidden());
}

void TestToolChangePanel::manualChangeShowsOneMeasureButton_data()
{
    QTest::addColumn<bool>("tloFromDb");
    QTest::newRow("length from the database") << true;
    QTest::newRow("work Z remembered") << false;
}

void TestToolChangePanel::manualChangeShowsOneMeasureButton()
{
    QFETCH(bool, tloFromDb);
    PanelRig p;
    QVERIFY(p.open());
    p.store(2, tloFromDb);
    p.holder(5);
    p.panel.updateToolChangeSettings();
    QVERIFY(!p.panel.isHidden());
    QVERIFY(p.ui()->w_holders->isHidden());
    QVERIFY(p.ui()->w_collet->isHidden());
    QVERIFY(p.ui()->w_toolBasket->isHidden());
    QVERIFY(p.ui()->w_brush->isHidden());
    QCOMPARE(!p.ui()->btn_measureManual->isHidden(), tloFromDb);
    QCOMPARE(!p.ui()->btn_remWorkZ->isHidden(), !tloFromDb);
    QVERIFY(p.ui()->btn_catch->isHidden());
    QVERIFY(!p.ui()->btn_set->isHidden());
}

void TestToolChangePanel::holdersFollowTheStatus()
{
    PanelRig p;
    p.store(1);
    p.holder(5);
    p.holder(0);
    p.holder(7);
    // The board's tool table: entry 3 holds tool 7.
    p.rig.board.fake.setToolTableEntry(3, 0, 0, 7);
    QVERIFY(p.open());
    // The session reloads the panel once the board's record is bound.
    QVERIFY(p.rig.waitFor([&]() { return !p.panel.isHidden(); }));
    p.panel.resize(320, 560);

    QCOMPARE(p.holderLamp(1)->text(), QString("5"));
    QCOMPARE(p.holderLamp(2)->text(), QString());
    QCOMPARE(p.holderLamp(3)->text(), QString("7"));

    // The tool in the spindle is the program's: tool 7, in holder 3, which
    // is blue and bold; the others are not.
    p.rig.vars.setTool(7);
    QCOMPARE(p.ui()->lbl_toolNumber->text(), QString("7"));
    QVERIFY(p.ui()->lbl_requestedTool->isHidden());
    QCOMPARE(p.holderLamp(3)->styleSheet(), QString("font-weight: bold"));
    QCOMPARE(p.holderLamp(1)->styleSheet(), QString());
    const QImage shot = p.panel.grab().toImage();
    p.panel.grab().save(screenshotPath("tool-change-panel"));
    auto colourOf = [&](const QImage &image, LabelIndicator *lamp) {
        return image.pixelColor(lamp->mapTo(&p.panel, QPoint(lamp->width() / 2, 3)));
    };
    QCOMPARE(colourOf(shot, p.holderLamp(3)), QColor(Qt::blue));
    QVERIFY(colourOf(shot, p.holderLamp(1)) != QColor(Qt::blue));

    // The board's selection (its "T:" field) is no tool in the spindle; a
    // requested tool is shown as requested.
    p.rig.board.controller->send(QStringLiteral("T5"));
    QVERIFY(p.rig.waitFor([&]() { return p.rig.status()->currentTool() == qMakePair(5, 0); }));
    p.rig.vars.setNewTool(5);
    QCOMPARE(p.ui()->lbl_toolNumber->text(), QString("7"));
    QCOMPARE(p.ui()->lbl_requestedTool->text(), QString("(requested: 5)"));
    QVERIFY(!p.ui()->lbl_requestedTool->isHidden());
    QCOMPARE(p.holderLamp(3)->styleSheet(), QString("font-weight: bold"));

    // A tool only guessed (a change cut off) is shown as a guess; a tool no
    // holder holds lights none.
    p.rig.vars.setToolState(9, false);
    QCOMPARE(p.ui()->lbl_toolNumber->text(), QString("9?"));
    QVERIFY(colourOf(p.panel.grab().toImage(), p.holderLamp(3)) != QColor(Qt::blue));

    // Lamps follow the inputs by their ids, switches the outputs.
    p.rig.board.fake.setStatusField("Pn", "I7");
    p.rig.board.fake.setStatusField("Op", "O3");
    QVERIFY(p.rig.waitFor([&]() { return p.ui()->switchCollet->isChecked(); }));
    QCOMPARE(p.ui()->lbl_clampled->text(), QString("I7"));
    QCOMPARE(p.ui()->lbl_released->text(), QString());
    QVERIFY(p.ui()->w_up->isHidden());   // input -1
    QVERIFY(!p.ui()->w_down->isHidden()); // input 0
}

void TestToolChangePanel::switchesWriteOneByteWhenCommandsMaySend()
{
    PanelRig p;
    p.store(1);
    QVERIFY(p.open());
    QVERIFY(p.rig.waitFor([&]() { return !p.panel.isHidden(); }));
    QVERIFY(p.rig.waitFor([&]() { return p.ui()->switchCollet->isEnabled(); }));
    p.rig.board.fake.clearRecord();
    QTest::mouseClick(p.ui()->switchCollet, Qt::LeftButton);
    QVERIFY(p.rig.waitFor([&]() { return p.rig.realTimeBytes() == QByteArray(1, char(0xAD)); }));
    QVERIFY(p.rig.board.fake.receivedCommands().isEmpty());

    // While the machine moves, no switch may be used.
    QVERIFY(p.rig.report("Run"));
    QVERIFY(!p.ui()->switchCollet->isEnabled());
    p.ui()->switchCollet->click();
    QVERIFY(p.rig.report("Home"));
    QVERIFY(!p.ui()->switchBrush->isEnabled());
    QVERIFY(p.rig.report("Idle"));
    QVERIFY(p.ui()->switchBrush->isEnabled());
    QCOMPARE(p.rig.realTimeBytes(), QByteArray(1, char(0xAD)));
}

void TestToolChangePanel::buttonsRunTemporaryCopies()
{
    PanelRig p;
    p.store(1);
    p.holder(5);
    p.macros.addUserMacro(new MacroAction(QUuid::createUuid(), 0, 0, "atc_tool_catch", QString(),
                                          "{var USER_SELECTED_TOOL = %USER_SELECTED_TOOL;}"));
    QVERIFY(p.open());
    QVERIFY(p.rig.waitFor([&]() { return !p.panel.isHidden(); }));

    p.panel.runToolChangeMacro("atc_tool_catch", 5, p.ui()->btn_catch);
    QCOMPARE(p.executor.started.size(), 1);
    const Macro *copy = p.macros.macro(p.executor.started.first());
    QVERIFY(copy);
    QCOMPARE(copy->script(), QString("{var USER_SELECTED_TOOL = 5;}"));
    QCOMPARE(p.ui()->btn_catch->property("macroId").toUuid(), p.executor.started.first());

    // While it runs its button is marked and the others wait.
    emit p.executor.eventsObject.macroStarted(p.executor.started.first().toString());
    QVERIFY(p.ui()->btn_catch->property("class").toString().contains("danger"));
    QVERIFY(!p.ui()->btn_drop->isEnabled());
    p.executor.running = true;
    p.ui()->btn_catch->click();
    QCOMPARE(p.executor.calls.last(), QString("stopMacro"));
    p.executor.running = false;
    emit p.executor.eventsObject.macroDone(p.executor.started.first().toString());
    QVERIFY(p.ui()->btn_drop->isEnabled());
    // The copy was for that run only; the library macro stays.
    QVERIFY(!p.macros.contains(p.executor.started.first()));
    QVERIFY(p.macros.macroByName("atc_tool_catch"));
    QVERIFY(!p.ui()->btn_catch->property("class").toString().contains("danger"));

    // A plain click passes -1; a missing macro runs nothing.
    p.ui()->btn_catch->click();
    QCOMPARE(p.macros.macro(p.executor.started.last())->script(), QString("{var USER_SELECTED_TOOL = -1;}"));
    testsupport::MessageCapture log;
    p.ui()->btn_drop->click();
    QVERIFY(log.contains("Macro atc_tool_drop is not defined"));
    QCOMPARE(p.executor.started.size(), 2);
}

QCNC_TEST(TestToolChangePanel)
#include "TestToolChangePanel.moc"
