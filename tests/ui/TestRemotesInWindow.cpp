#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "input/ui/RemoteControlSettings.h"
#include "ui_RemoteControlSettings.h"
#include "ui_frmMain.h"

#include "controller/config/ConfigKeys.h"
#include "input/Gamepad.h"
#include "input/GamepadManager.h"

#include <QDir>
#include <QGamepad>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>

using uitest::WindowRig;

namespace {

// One pad the test plugs in, in place of Qt Gamepad's manager.
class PadSource : public GamepadSource
{
public:
    QList<int> connectedGamepads() const override { return m_plugged ? QList<int>{1} : QList<int>(); }
    QString gamepadName(int) const override { return QStringLiteral("Pad"); }
    void plugIn()
    {
        m_plugged = true;
        emit gamepadConnected(1);
    }

private:
    bool m_plugged = false;
};

QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// The main window's "Remotes and joysticks" entry: a new window each time,
// not modal, gone when closed; a picture of each of its tabs.
class TestRemotesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void menuEntryOpensTheWindow();
    void padStaysOffWhileHeld_data();
    void padStaysOffWhileHeld();
};

void TestRemotesInWindow::menuEntryOpensTheWindow()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->form()->actionRemotes_and_joysticks->text(), QStringLiteral("Remotes and joysticks"));
    w->form()->actionRemotes_and_joysticks->trigger();
    w->form()->actionRemotes_and_joysticks->trigger();
    rig.drain();
    const QList<RemoteControlSettings *> windows = w->findChildren<RemoteControlSettings *>();
    QCOMPARE(windows.size(), 2);
    RemoteControlSettings *settings = windows.first();
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->windowModality(), Qt::NonModal);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    settings->grab().save(screenshotFolder() + QStringLiteral("/remotes-tab.png"));
    settings->form()->tabWidget->setCurrentIndex(1);
    rig.drain();
    settings->grab().save(screenshotFolder() + QStringLiteral("/gamepads-tab.png"));
    for (RemoteControlSettings *window : windows)
        window->close();
    rig.drain();
    QVERIFY(w->findChildren<RemoteControlSettings *>().isEmpty());
}

void TestRemotesInWindow::padStaysOffWhileHeld_data()
{
    QTest::addColumn<bool>("page");
    QTest::newRow("the Gamepads tab shown") << true;
    QTest::newRow("the main window minimised") << false;
}

// The "Gamepads" tab shown, or the main window minimised with "Disable
// gamepad control when program collapsed" on, while the board is
// identified (which reloads the macros and rebinds the pad): button A,
// bound to machine home, sends nothing (on the page it only lights up).
// Once the window closes, or the main window is restored, it homes.
void TestRemotesInWindow::padStaysOffWhileHeld()
{
    QFETCH(bool, page);
    WindowRig rig;
    rig.board.fake.setSetting(controller::config::ConfigKeys::HOMING_ENABLE, QStringLiteral("1"));
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.settings->gamepadControlWhenCollapsed.setValue(true);
    auto *source = new PadSource;
    GamepadManager pads(nullptr, source);
    rig.provider.gamepadManagerObject = &pads;
    frmMain *w = rig.create();
    source->plugIn();
    QVERIFY(pads.current());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QPointer<RemoteControlSettings> settings;
    if (page) {
        w->form()->actionRemotes_and_joysticks->trigger();
        rig.drain();
        settings = w->findChild<RemoteControlSettings *>();
        QVERIFY(settings);
        settings->form()->tabWidget->setCurrentIndex(1);
    } else {
        w->showMinimized();
        QVERIFY(w->isMinimized());
    }
    rig.drain();

    QVERIFY(rig.open());
    w->updateControlsState();
    rig.drain();
    QSignalSpy home(rig.actions.action(hotkey::HotKeys::M_HOME), &hotkey::Action::started);
    auto pressA = [&]() {
        emit pads.current()->qGamepad()->buttonAChanged(true);
        emit pads.current()->qGamepad()->buttonAChanged(false);
        rig.drain();
    };
    pressA();
    QCOMPARE(home.count(), 0);
    QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("$H")));

    if (page)
        settings->close();
    else
        w->showNormal();
    rig.drain();
    pressA();
    QCOMPARE(home.count(), 1);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("$H")); }));
    // The window goes before the pads it reaches.
    rig.destroyWindow();
    rig.provider.gamepadManagerObject = &rig.pads;
}

QCNC_TEST(TestRemotesInWindow)
#include "TestRemotesInWindow.moc"
