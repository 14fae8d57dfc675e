#include "input/Actions.h"
#include "input/Gamepad.h"
#include "input/GamepadManager.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/input/InputFakes.h"
#include "tests/input/FakeGamepadSource.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using hotkey::HotKeys;

namespace {

class Provider : public testsupport::TestMainProvider
{
public:
    IControlFunctions *controls = nullptr;
    IControlFunctions *controlFunctions() const override { return controls; }
};

const QUuid macroId = QUuid::fromString(QStringLiteral("{6f1d2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b}"));

// The manager with a fake source of controllers, the hot-key registry, a
// macro, spies of the machine services and a real "config.db" in a
// temporary folder.
struct ManagerRig
{
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    testsupport::TempDir dir;
    Provider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    std::unique_ptr<SettingsBase> database;
    hotkey::Actions actions;
    MacroManager macros;
    inputtest::SpyControls controls;
    testsupport::FakeGamepadSource *source = new testsupport::FakeGamepadSource;
    std::unique_ptr<GamepadManager> manager;
    QStringList log;

    ManagerRig()
    {
        database.reset(SettingsBase::open(dir.filePath(QStringLiteral("config.db")), QStringLiteral("gamepads"), false));
        actions.install();
        macros.addUserMacro(new MacroAction(macroId, 1, 0, QStringLiteral("Probe corner"), QString(), QString()));
        provider.actionsObject = &actions;
        provider.mainSettingsObject = settings.get();
        provider.settingsBaseObject = database.get();
        provider.macroManagerObject = &macros;
        provider.controls = &controls;
        manager = std::make_unique<GamepadManager>(nullptr, source);
        for (hotkey::Action *action : actions.actions()) {
            const QString key = action->key();
            QObject::connect(action, &hotkey::Action::started, &actions, [this, key](bool) { log << key + " started"; });
            QObject::connect(action, &hotkey::Action::finished, &actions, [this, key](bool) { log << key + " finished"; });
        }
    }
    ~ManagerRig()
    {
        manager.reset();
        database.reset();
    }
    QStringList take()
    {
        QStringList taken;
        taken.swap(log);
        return taken;
    }
    // The sqlite3 tool's answer to the statement, rows separated by "\n".
    QString sql(const QString &statement) const
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("config.db")), statement});
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    QStringList names() const
    {
        QStringList result;
        for (const Gamepad *pad : manager->gamepads())
            result << pad->name();
        return result;
    }
};

} // namespace

// The gamepad manager and the stored profiles: which pad is current, what
// a plugged or unplugged pad does to the bindings, and the rows of
// "gamepad_profile".
class TestGamepadManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void padsAndTheCurrentOne();
    void secondPadRebindsOnce();
    void unpluggedPadStopsActing();
    void heldBindingsStayOff_data();
    void heldBindingsStayOff();
    void profileRows();
    void columnsAreReadByName();
    void savedProfileIsTheLoadedOne();
    void failedStatementKeepsBindings();
    void macroBindingRunsPerPress();
};

void TestGamepadManager::initTestCase()
{
    if (QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-version")}) != 0)
        QSKIP("needs the sqlite3 tool");
}

void TestGamepadManager::padsAndTheCurrentOne()
{
    ManagerRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(1, QString());
    QCOMPARE(rig.names(), QStringList{"Xbox gamepad"});
    QVERIFY(!rig.manager->current());
    rig.source->plugIn(2, QStringLiteral("Pad"));
    rig.source->plugIn(3, QStringLiteral("Pad"));
    QCOMPARE(rig.names(), (QStringList{"Xbox gamepad", "Pad", "Pad"}));
    QCOMPARE(rig.manager->current(), rig.manager->gamepads().at(1));
    // The current pad is bound, the other of the same name is not.
    rig.take();
    emit rig.manager->gamepads().at(1)->qGamepad()->buttonBChanged(true);
    emit rig.manager->gamepads().at(2)->qGamepad()->buttonBChanged(true);
    QCOMPARE(rig.take(), QStringList{"W_HOME started"});
}

void TestGamepadManager::secondPadRebindsOnce()
{
    ManagerRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(5, QStringLiteral("Pad"));
    QVERIFY(rig.manager->current());
    emit rig.manager->current()->qGamepad()->axisLeftXChanged(-1.0);
    QCOMPARE(rig.take(), QStringList{"JOG_X_LEFT started"});
    rig.source->plugIn(9, QStringLiteral("Other"));
    // The whole list is new; the unbinding before the new binding finishes
    // every bound action once, the held jog among them.
    QCOMPARE(rig.names(), (QStringList{"Pad", "Other"}));
    const QStringList finished = rig.take();
    QCOMPARE(finished.size(), 22);
    QCOMPARE(finished.count(QStringLiteral("JOG_X_LEFT finished")), 1);
    emit rig.manager->current()->qGamepad()->axisLeftXChanged(-1.0);
    QCOMPARE(rig.take(), QStringList{"JOG_X_LEFT started"});
}

void TestGamepadManager::unpluggedPadStopsActing()
{
    ManagerRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(5, QStringLiteral("Pad"));
    Gamepad *pad = rig.manager->current();
    emit pad->qGamepad()->axisLeftYChanged(1.0);
    QCOMPARE(rig.take(), QStringList{"JOG_Y_BACK started"});
    rig.source->unplug(5);
    // At once: the held jog ends, the pad stays listed and acts no more.
    QCOMPARE(rig.take().count(QStringLiteral("JOG_Y_BACK finished")), 1);
    QCOMPARE(rig.manager->gamepads().size(), 1);
    emit pad->qGamepad()->buttonAChanged(true);
    QCOMPARE(rig.take(), QStringList());
}

void TestGamepadManager::heldBindingsStayOff_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a rebind (a board identified)") << "rebind";
    QTest::newRow("a pad plugged in") << "plug";
    QTest::newRow("the other holder lets go") << "other";
    QTest::newRow("the other holder is deleted") << "deleted";
}

// Held by two (the settings page and the minimised window): nothing binds
// the pad until both let go.
void TestGamepadManager::heldBindingsStayOff()
{
    QFETCH(QString, meanwhile);
    ManagerRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(1, QStringLiteral("Pad"));
    QObject page;
    auto other = std::make_unique<QObject>();
    emit rig.manager->current()->qGamepad()->axisLeftXChanged(-1.0);
    QCOMPARE(rig.take(), QStringList{"JOG_X_LEFT started"});
    rig.manager->holdBindings(&page);
    rig.manager->holdBindings(other.get());
    // The hold finishes the held jog at once.
    QCOMPARE(rig.take().count(QStringLiteral("JOG_X_LEFT finished")), 1);
    if (meanwhile == QLatin1String("rebind"))
        rig.manager->rebindActions();
    else if (meanwhile == QLatin1String("plug"))
        rig.source->plugIn(2, QStringLiteral("Other"));
    else if (meanwhile == QLatin1String("other"))
        rig.manager->releaseBindings(other.get());
    else
        other.reset();
    QVERIFY(rig.manager->areBindingsHeld());
    rig.take();
    emit rig.manager->current()->qGamepad()->buttonAChanged(true);
    QCOMPARE(rig.take(), QStringList());

    rig.manager->releaseBindings(&page);
    if (other)
        rig.manager->releaseBindings(other.get());
    QVERIFY(!rig.manager->areBindingsHeld());
    rig.take();
    emit rig.manager->current()->qGamepad()->buttonBChanged(true);
    QCOMPARE(rig.take(), QStringList{"W_HOME started"});
}

void TestGamepadManager::profileRows()
{
    ManagerRig rig;
    Gamepad pad(QStringLiteral("Pad"), 1);
    pad.setBinding(Gamepad::BUTTON_A, macroId);
    pad.setBinding(Gamepad::BUTTON_B, QVariant());
    pad.setBinding(Gamepad::BUTTON_X, 0);
    rig.manager->saveProfile(GamepadProfile{1, QStringLiteral("Profile 1")}, &pad);
    QCOMPARE(rig.sql(QStringLiteral("SELECT id, name, active FROM gamepad_profile")), QStringLiteral("1|Profile 1|1"));
    QCOMPARE(rig.sql(QStringLiteral("SELECT typeof(buttonA), buttonA, typeof(buttonB), buttonX, buttonY, axisLeft IS NULL "
                                    "FROM gamepad_profile")),
             QStringLiteral("text|%1|null|0|32|1").arg(macroId.toString()));
    // The next save updates the row.
    pad.setBinding(Gamepad::BUTTON_Y, int(HotKeys::JOG_STOP));
    rig.manager->saveProfile(GamepadProfile{1, QStringLiteral("Profile 1")}, &pad);
    QCOMPARE(rig.sql(QStringLiteral("SELECT count(*), max(buttonY) FROM gamepad_profile")), QStringLiteral("1|11"));
    // Nothing to save without a pad.
    rig.manager->saveProfile(GamepadProfile{1, QStringLiteral("Profile 1")}, nullptr);
    QCOMPARE(rig.sql(QStringLiteral("SELECT count(*) FROM gamepad_profile")), QStringLiteral("1"));

    // Read back onto the current pad, and connected.
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(4, QStringLiteral("Pad"));
    const QMap<int, QVariant> loaded = rig.manager->current()->gamepadActions()->bindings();
    QCOMPARE(loaded.value(Gamepad::BUTTON_A).toString(), macroId.toString());
    QCOMPARE(loaded.value(Gamepad::BUTTON_Y).toInt(), int(HotKeys::JOG_STOP));
    QVERIFY(loaded.value(Gamepad::BUTTON_B).isNull());
    emit rig.manager->current()->qGamepad()->buttonYChanged(true);
    QCOMPARE(rig.take(), QStringList{"JOG_STOP started"});
}

void TestGamepadManager::columnsAreReadByName()
{
    ManagerRig rig;
    rig.sql(QStringLiteral("INSERT INTO gamepad_profile (id, name, active, buttonY, buttonX) VALUES (1, 'Profile 1', 1, 32, 35)"));
    rig.sql(QStringLiteral("INSERT INTO gamepad_profile (id, name, active, buttonY) VALUES (2, 'Other', 1, 11)"));
    const QMap<GamepadProfile, GamepadBindings> profiles = GamepadSettings().load();
    QCOMPARE(profiles.size(), 2);
    const GamepadBindings first = profiles.first();
    QCOMPARE(profiles.firstKey().id, 1);
    QCOMPARE(first.size(), 24);
    QCOMPARE(first.value(Gamepad::BUTTON_Y).toInt(), 32);
    QCOMPARE(first.value(Gamepad::BUTTON_X).toInt(), 35);
    QVERIFY(first.value(Gamepad::BUTTON_A).isNull());
}

void TestGamepadManager::savedProfileIsTheLoadedOne()
{
    ManagerRig rig;
    // A row 1 that existed once: the table's id counter has moved on.
    rig.sql(QStringLiteral("INSERT INTO gamepad_profile (name, active) VALUES ('Profile 1', 1); "
                           "DELETE FROM gamepad_profile"));
    Gamepad pad(QStringLiteral("Pad"), 1);
    pad.setBinding(Gamepad::BUTTON_A, int(HotKeys::JOG_STOP));
    rig.manager->saveProfile(GamepadProfile{1, QStringLiteral("Profile 1")}, &pad);
    QCOMPARE(rig.sql(QStringLiteral("SELECT id, buttonA FROM gamepad_profile")), QStringLiteral("1|11"));
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(4, QStringLiteral("Pad"));
    QCOMPARE(rig.manager->current()->gamepadActions()->bindings().value(Gamepad::BUTTON_A).toInt(),
             int(HotKeys::JOG_STOP));
}

void TestGamepadManager::failedStatementKeepsBindings()
{
    ManagerRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(4, QStringLiteral("Pad"));
    Gamepad *pad = rig.manager->current();
    pad->setBinding(Gamepad::BUTTON_A, int(HotKeys::JOG_STOP));
    rig.sql(QStringLiteral("DROP TABLE gamepad_profile"));
    testsupport::MessageCapture log;
    rig.manager->loadBindings();
    QVERIFY(!log.criticals().filter(QStringLiteral("SettingsBase::executeQuery")).isEmpty());
    QCOMPARE(pad->gamepadActions()->bindings().value(Gamepad::BUTTON_A).toInt(), int(HotKeys::JOG_STOP));
    // A failed save says so and changes nothing either.
    log.clear();
    rig.manager->saveProfile(GamepadProfile{1, QStringLiteral("Profile 1")}, pad);
    QVERIFY(!log.criticals().isEmpty());
}

void TestGamepadManager::macroBindingRunsPerPress()
{
    ManagerRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(4, QStringLiteral("Pad"));
    Gamepad *pad = rig.manager->current();
    pad->setBinding(Gamepad::BUTTON_X, macroId.toString());
    rig.manager->rebindActions();
    auto *macro = qobject_cast<MacroAction *>(rig.macros.macro(macroId));
    QSignalSpy asked(macro, &MacroAction::executeMacro);
    emit pad->qGamepad()->buttonXChanged(true);
    emit pad->qGamepad()->buttonXChanged(false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.takeFirst().at(0).toString(), macroId.toString());
    emit pad->qGamepad()->buttonXChanged(true);
    QCOMPARE(asked.size(), 1);

    // A reload of the macros makes new objects: the binding finds the new
    // one by its id, and a deleted macro does nothing.
    rig.macros.removeMacro(macroId);
    auto *again = new MacroAction(macroId, 1, 0, QStringLiteral("Probe corner"), QString(), QString());
    rig.macros.addUserMacro(again);
    QSignalSpy askedAgain(again, &MacroAction::executeMacro);
    emit pad->qGamepad()->buttonXChanged(false);
    emit pad->qGamepad()->buttonXChanged(true);
    QCOMPARE(askedAgain.size(), 1);
    rig.macros.removeMacro(macroId);
    emit pad->qGamepad()->buttonXChanged(false);
    emit pad->qGamepad()->buttonXChanged(true);
    QCOMPARE(askedAgain.size(), 1);
}

QCNC_TEST(TestGamepadManager)
#include "TestGamepadManager.moc"
