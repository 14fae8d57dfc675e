/*
 * Puts the real settings window on top of a fake USB backend and a fake gamepad source, then
 * compares what its widgets show with what is stored, opened and bound. Each test builds its own
 * WindowRig, which starts the pendant wiring and the gamepad manager before a window exists;
 * open() then shows one. Tests act on the widgets through the generated forms and read the outcome
 * from the settings, the backend or the action log. USB work finishes later and is waited for,
 * while window deletion needs the posted events drained first.
 */
#include "input/Actions.h"
#include "input/Gamepad.h"
#include "input/GamepadManager.h"
#include "input/remote_control/RemoteControl.h"
#include "input/remote_control/Usb.h"
#include "input/ui/GamepadWidget.h"
#include "input/ui/RemoteControlSettings.h"
#include "input/ui/RemoteControlWidget.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "settings/ui/WindowGeometryManager.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/support/EventDrain.h"
#include "tests/input/FakeGamepadSource.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include "ui_GamepadWidget.h"
#include "ui_RemoteControlSettings.h"
#include "ui_RemoteControlWidget.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

using hotkey::HotKeys;

namespace {

// Hands the rig's RemoteControl to code that asks the main provider for it.
class Provider : public testsupport::TestMainProvider
{
public:
    // Not owned, and null until the rig has built its RemoteControl.
    remote_control::RemoteControl *remote = nullptr;
    remote_control::RemoteControl *remoteControl() const override { return remote; }
};

// The window with every service it reaches: the pendant wiring over a fake
// device, a pad, the registry and a real "config.db".
struct WindowRig
{
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    // Declared before the database, so that it is destroyed after it: the database file is closed
    // before its directory goes.
    testsupport::TempDir dir;
    Provider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    std::unique_ptr<SettingsBase> database;
    hotkey::Actions actions;
    MacroManager macros;
    WindowGeometryManager geometry;
    inputtest::FakeUsbBackend backend;
    std::unique_ptr<remote_control::RemoteControl> remote;
    // Kept as a plain pointer so that a test can still plug a pad in after the manager has been
    // given the source.
    testsupport::FakeGamepadSource *source = new testsupport::FakeGamepadSource;
    std::unique_ptr<GamepadManager> manager;
    // The window deletes itself on closing, which turns this pointer null; the tests use
    // !rig.window to tell that it has really gone.
    QPointer<RemoteControlSettings> window;
    // One "M_HOME" for each start of that action.
    QStringList log;

    // Plugged: the pendant is present and the pad "Pad" connected at the start.
    explicit WindowRig(const QString &storedPendant = QString(), bool plugged = true)
    {
        // Set before the wiring exists, so that its first device list already shows the pendant as
        // present or absent.
        backend.setPresent(plugged);
        database.reset(SettingsBase::open(dir.filePath(QStringLiteral("config.db")), QStringLiteral("window"), false));
        actions.install();
        // The wiring looks at the stored name when it starts, so the name has to be in the
        // settings before then.
        settings->remoteControlDevice.setValue(storedPendant);
        settings->gamepadDevice.setValue(QStringLiteral("Pad"));
        // The services are registered before the wiring and the manager are built, so that neither
        // is made while one of them is still missing.
        provider.actionsObject = &actions;
        provider.mainSettingsObject = settings.get();
        provider.settingsBaseObject = database.get();
        provider.macroManagerObject = &macros;
        provider.windowGeometryManagerObject = &geometry;
        remote = std::make_unique<remote_control::RemoteControl>(nullptr, &backend);
        provider.remote = remote.get();
        // The first device list should be in before a window opens: tests select the pendant by
        // its index straight after open().
        QSignalSpy listed(remote.get(), &remote_control::RemoteControl::devicesUpdated);
        testsupport::drainPostedEvents();
        listed.wait(10000);
        manager = std::make_unique<GamepadManager>(nullptr, source);
        if (plugged)
            source->plugIn(1, QStringLiteral("Pad"));
        // The A button of the pad is expected to start this action, so the log shows whether the
        // pad is bound at the moment.
        QObject::connect(actions.action(HotKeys::M_HOME), &hotkey::Action::started, &actions,
                         [this]() { log << QStringLiteral("M_HOME"); });
    }
    // The window goes first, because it works with the manager and the wiring. Deleting it does
    // nothing when it was closed already, as the pointer is null by then.
    ~WindowRig()
    {
        delete window;
        manager.reset();
        remote.reset();
    }
    bool exposed = false;
    // Returns a window that is shown and has handled its posted events. The pointer is
    // overwritten, so a window opened earlier must have been closed before this is called again.
    RemoteControlSettings *open()
    {
        window = new RemoteControlSettings;
        window->show();
        exposed = QTest::qWaitForWindowExposed(window);
        testsupport::drainPostedEvents();
        return window;
    }
    Ui::RemoteControlWidget *remotes() const { return window->form()->tab_controlPanel->form(); }
    Ui::GamepadWidget *pads() const { return window->form()->tab_gamepad->form(); }
    static QStringList texts(const QComboBox *box)
    {
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    }
    QStringList pendants() const { return texts(remotes()->cbDevice); }
    // Draining after the click carries out the deferred deletion of a window that the button
    // closed, so rig.window can be checked on the next line.
    void click(QPushButton *button)
    {
        button->click();
        testsupport::drainPostedEvents();
    }
    // Sends a press and a release straight from the current pad, which must be connected. True
    // only for exactly one start of the action: an unbound pad logs nothing, and a pad bound twice
    // would log two entries, so both give false.
    bool pressA()
    {
        log.clear();
        emit manager->current()->qGamepad()->buttonAChanged(true);
        emit manager->current()->qGamepad()->buttonAChanged(false);
        return log == QStringList{"M_HOME"};
    }
};

} // namespace

// The "Remotes and gamepads" window: its form, the pendant tab's list,
// picture and choice, and what OK, Apply, Cancel and closing do to both tabs.
class TestRemotesWindow : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void pendantList();
    void pictureWithoutOpening();
    void okWithNoClosesThePendant();
    void applyStaysAndCancelKeepsIt();
    void unknownStoredPendantShowsNo();
    void okKeepsUnpluggedDevices();
    void closingBindsThePadAgain();
};

// Pins the texts, size and tab order of the form, then closes the window to see it deleted.
void TestRemotesWindow::form()
{
    WindowRig rig;
    RemoteControlSettings *w = rig.open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Remotes and gamepads"));
    QCOMPARE(w->objectName(), QStringLiteral("RemoteControlSettings"));
    QCOMPARE(w->size(), QSize(1000, 600));
    QTabWidget *tabs = w->form()->tabWidget;
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Remotes"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Gamepads"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(w->form()->okButton->text(), QStringLiteral("OK"));
    QCOMPARE(w->form()->cancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(w->form()->applyButton->text(), QStringLiteral("Apply"));
    QVERIFY(!w->isModal());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(rig.remotes()->refreshButton->toolTip(), QStringLiteral("Refresh device list"));
    QVERIFY(!rig.remotes()->cbProfile->isEnabled());
    // Closed, it goes, and its geometry is kept under its name.
    w->close();
    // Closing only schedules the deletion; the pointer turns null once the posted events have run.
    testsupport::drainPostedEvents();
    QVERIFY(!rig.window);
    QVERIFY(rig.geometry.geometries().contains(QStringLiteral("RemoteControlSettings")));
}

void TestRemotesWindow::pendantList()
{
    WindowRig rig(QStringLiteral("XHC WHB04B"));
    rig.open();
    QCOMPARE(rig.pendants(), (QStringList{"No", "XHC WHB04B"}));
    QCOMPARE(rig.remotes()->cbDevice->currentText(), QStringLiteral("XHC WHB04B"));
    // Unplugged, then refreshed: only "No" once the list comes back.
    QSignalSpy listed(rig.remote.get(), &remote_control::RemoteControl::devicesUpdated);
    rig.backend.setPresent(false);
    // Clicked directly instead of through rig.click(): the wait below counts only a signal that
    // arrives during it, and draining events first could use that signal up.
    rig.remotes()->refreshButton->click();
    QVERIFY(listed.wait(10000));
    // The stored pendant keeps its entry while it is absent, marked as not connected, and stays
    // selected. Without that entry the box would fall back to "No", and OK would then store no
    // pendant.
    QCOMPARE(rig.pendants(), (QStringList{"No", "XHC WHB04B (not connected)"}));
    QCOMPARE(rig.remotes()->cbDevice->currentIndex(), 1);
    rig.backend.setPresent(true);
    rig.remotes()->refreshButton->click();
    QVERIFY(listed.wait(10000));
    QCOMPARE(rig.pendants(), (QStringList{"No", "XHC WHB04B"}));
    QCOMPARE(rig.remotes()->cbDevice->currentText(), QStringLiteral("XHC WHB04B"));
}

// Selecting a pendant only previews it: the picture follows the box, but nothing is stored or
// opened until OK or Apply.
void TestRemotesWindow::pictureWithoutOpening()
{
    WindowRig rig;
    rig.open();
    QCOMPARE(rig.remotes()->devImage->styleSheet(), QString());
    rig.remotes()->cbDevice->setCurrentIndex(1);
    QCOMPARE(rig.remotes()->devImage->styleSheet(), QStringLiteral("image: url(:/images/whb04b.png)"));
    rig.remotes()->cbDevice->setCurrentIndex(0);
    QCOMPARE(rig.remotes()->devImage->styleSheet(), QString());
    rig.remotes()->cbDevice->setCurrentIndex(1);
    // Gives an open that was merely queued the chance to show up before the count is checked.
    testsupport::drainPostedEvents();
    QCOMPARE(rig.backend.opens(), 0);
    QCOMPARE(rig.settings->remoteControlDevice.value(), QString());
}

void TestRemotesWindow::okWithNoClosesThePendant()
{
    WindowRig rig(QStringLiteral("XHC WHB04B"));
    // The pendant must be open first; otherwise the later wait for it to be closed would succeed
    // at once and prove nothing.
    QVERIFY(testsupport::waitFor([&]() { return rig.backend.isOpen(); }, 10000));
    rig.open();
    rig.remotes()->cbDevice->setCurrentIndex(0);
    rig.click(rig.window->form()->okButton);
    QVERIFY(!rig.window);
    QCOMPARE(rig.settings->remoteControlDevice.value(), QString());
    // The setting changes with the click, but the device is closed afterwards by the USB layer,
    // hence the wait.
    QVERIFY(testsupport::waitFor([&]() { return !rig.backend.isOpen(); }, 10000));
    // The "Gamepads" tab was never shown: its choice stays as it was.
    QCOMPARE(rig.settings->gamepadDevice.value(), QStringLiteral("Pad"));
    QVERIFY(rig.pressA());
}

// Apply stores the choice and opens the pendant while the window stays. Cancel afterwards drops
// only what was not applied, so the pendant remains stored and open.
void TestRemotesWindow::applyStaysAndCancelKeepsIt()
{
    WindowRig rig;
    rig.open();
    rig.remotes()->cbDevice->setCurrentIndex(1);
    rig.click(rig.window->form()->applyButton);
    QVERIFY(rig.window && rig.window->isVisible());
    QCOMPARE(rig.settings->remoteControlDevice.value(), QStringLiteral("XHC WHB04B"));
    QVERIFY(testsupport::waitFor([&]() { return rig.backend.isOpen(); }, 10000));
    rig.click(rig.window->form()->cancelButton);
    QVERIFY(!rig.window);
    QCOMPARE(rig.settings->remoteControlDevice.value(), QStringLiteral("XHC WHB04B"));
    QVERIFY(rig.backend.isOpen());
}

// A stored name that belongs to no known pendant is not chosen in the box, unlike a known pendant
// that is merely unplugged.
void TestRemotesWindow::unknownStoredPendantShowsNo()
{
    WindowRig rig;
    // Stored after the wiring started (it clears unknown names at its start).
    rig.settings->remoteControlDevice.setValue(QStringLiteral("Another pendant"));
    rig.open();
    QCOMPARE(rig.remotes()->cbDevice->currentText(), QStringLiteral("No"));
}

// The stored pendant and pad, both unplugged while the window is open:
// listed as not connected and chosen, OK keeps them, and each comes back
// to work when it is plugged in.
void TestRemotesWindow::okKeepsUnpluggedDevices()
{
    // Both names are stored, but neither device is there from the start.
    WindowRig rig(QStringLiteral("XHC WHB04B"), false);
    rig.open();
    QCOMPARE(rig.pendants(), (QStringList{"No", "XHC WHB04B (not connected)"}));
    QCOMPARE(rig.remotes()->cbDevice->currentIndex(), 1);
    QCOMPARE(rig.remotes()->devImage->styleSheet(), QStringLiteral("image: url(:/images/whb04b.png)"));
    // The pad's tab has to be shown for this case: a tab that was never shown leaves its stored
    // choice alone, so OK would not put the absent pad's entry to the test.
    rig.window->form()->tabWidget->setCurrentIndex(1);
    testsupport::drainPostedEvents();
    QCOMPARE(WindowRig::texts(rig.pads()->cbDevice), (QStringList{"No", "Pad (not connected)"}));
    QCOMPARE(rig.pads()->cbDevice->currentIndex(), 1);
    rig.click(rig.window->form()->okButton);
    QVERIFY(!rig.window);
    QCOMPARE(rig.settings->remoteControlDevice.value(), QStringLiteral("XHC WHB04B"));
    QCOMPARE(rig.settings->gamepadDevice.value(), QStringLiteral("Pad"));

    // Nothing is chosen again from here on: plugging the devices in must be enough, which shows
    // that OK kept the pendant registered and the pad's name stored.
    rig.backend.arrive();
    QVERIFY(testsupport::waitFor([&]() { return rig.backend.isOpen(); }, 10000));
    rig.source->plugIn(1, QStringLiteral("Pad"));
    QVERIFY(rig.pressA());
}

// Follows the pad through two windows: in the first its tab stays hidden and the pad keeps acting;
// in the second the tab is shown and the pad is silent until the window closes.
void TestRemotesWindow::closingBindsThePadAgain()
{
    WindowRig rig;
    // Shows that the pad is bound before a window exists, so that a later failure is due to the
    // window.
    QVERIFY(rig.pressA());
    rig.open();
    // The "Gamepads" tab was never shown: the pad still acts, and closing
    // binds it (again) and stores the splitter.
    rig.window->close();
    testsupport::drainPostedEvents();
    QVERIFY(rig.pressA());
    QVERIFY(!rig.settings->splitGamepad.value().isEmpty());

    // Shown: nothing acts until the window closes.
    rig.open();
    rig.window->form()->tabWidget->setCurrentIndex(1);
    testsupport::drainPostedEvents();
    QVERIFY(!rig.pressA());
    // Going back to the other tab does not bind the pad again; only closing the window does, and
    // Cancel counts as closing.
    rig.window->form()->tabWidget->setCurrentIndex(0);
    QVERIFY(!rig.pressA());
    rig.click(rig.window->form()->cancelButton);
    QVERIFY(rig.pressA());
}

QCNC_TEST(TestRemotesWindow)
#include "TestRemotesWindow.moc"
