/*
 * Opens the gamepad page in a real window over fake pads, a settings database in a temporary
 * directory and a full action registry. Each test builds its own PageRig, plugs in pads where it
 * needs them and calls show(). Input goes in through combo boxes and the signals of a pad's
 * QGamepad; results are read from the page's widgets, the manager's current pad, the stored
 * settings and the log of started actions. The provider is filled before the manager and the page
 * are made, since neither gets those services as arguments.
 */
#include "input/Actions.h"
#include "input/Gamepad.h"
#include "input/GamepadManager.h"
#include "input/ui/GamepadTable.h"
#include "input/ui/GamepadView.h"
#include "input/ui/GamepadWidget.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/support/EventDrain.h"
#include "tests/input/FakeGamepadSource.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include "ui_GamepadWidget.h"

#include <QComboBox>
#include <QDir>
#include <QGraphicsEllipseItem>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using hotkey::HotKeys;

namespace {

const QUuid macroId = QUuid::fromString(QStringLiteral("{6f1d2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b}"));

// Sits beside the test program, not in the working directory. mkpath also succeeds when the folder
// is already there.
QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The page with the application's services: the registry, a macro, a
// manager with fake pads and a real "config.db".
struct PageRig
{
    // Members are destroyed in reverse order, so the files and the directory outlive the settings,
    // the database and the actions.
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    testsupport::TempDir dir;
    testsupport::TestMainProvider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    std::unique_ptr<SettingsBase> database;
    hotkey::Actions actions;
    MacroManager macros;
    // The constructor hands it to the manager and the rig does not delete it. A second manager
    // gets a source of its own.
    testsupport::FakeGamepadSource *source = new testsupport::FakeGamepadSource;
    std::unique_ptr<GamepadManager> manager;
    std::unique_ptr<GamepadWidget> page;
    QStringList log;

    PageRig()
    {
        database.reset(SettingsBase::open(dir.filePath(QStringLiteral("config.db")), QStringLiteral("page"), false));
        // Must come before the loop below, which can connect only the actions already in the
        // registry.
        actions.install();
        macros.addUserMacro(new MacroAction(macroId, 1, 0, QStringLiteral("Probe corner"), QString(), QString()));
        provider.actionsObject = &actions;
        provider.mainSettingsObject = settings.get();
        provider.settingsBaseObject = database.get();
        provider.macroManagerObject = &macros;
        manager = std::make_unique<GamepadManager>(nullptr, source);
        for (hotkey::Action *action : actions.actions()) {
            const QString key = action->key();
            QObject::connect(action, &hotkey::Action::started, &actions, [this, key](bool) { log << key + " started"; });
        }
    }
    // Without these resets the log, declared after the page and the manager, would be destroyed
    // before them, while the connections above still write to it. The page goes before the manager
    // whose pads it shows.
    ~PageRig()
    {
        page.reset();
        manager.reset();
    }
    // Kept as a flag because QVERIFY returns without a value and so cannot stand in show(), which
    // returns a pointer. Each test checks it right after show().
    bool exposed = false;
    GamepadWidget *show()
    {
        page = std::make_unique<GamepadWidget>();
        page->resize(900, 560);
        page->show();
        exposed = QTest::qWaitForWindowExposed(page.get());
        testsupport::drainPostedEvents();
        return page.get();
    }
    GamepadTable *table() const { return page->form()->tw_bindings; }
    GamepadView *view() const { return page->form()->graphicsView; }
    QComboBox *devices() const { return page->form()->cbDevice; }
    QStringList deviceNames() const
    {
        QStringList names;
        for (int i = 0; i < devices()->count(); ++i)
            names << devices()->itemText(i);
        return names;
    }
    // A signal's id is not its row: Button A is the first of the pad's signals but stands in row
    // 23.
    QComboBox *comboOf(int signal) const { return table()->comboAt(table()->rowOf(signal)); }
    // Swapping with an empty list clears the log, so each call returns just the starts since the
    // one before.
    QStringList take()
    {
        QStringList taken;
        taken.swap(log);
        return taken;
    }
};

} // namespace

// The "Gamepads" page on the screen: the pads offered, the bindings
// table's rows and choices, the picture that lights up while the bindings
// rest, and what Apply and Cancel keep.
class TestGamepadPage : public QObject
{
    Q_OBJECT
private slots:
    void withoutPad();
    void rowsAndChoices();
    void pressedButtonsLightUpWhileBindingsRest();
    void applyStoresAndCancelRestores();
    void pluggedPadRefillsTheList();
};

void TestGamepadPage::withoutPad()
{
    PageRig rig;
    rig.show();
    QVERIFY(rig.exposed);
    QCOMPARE(rig.deviceNames(), QStringList{"No"});
    QCOMPARE(rig.table()->rowCount(), 0);
    QVERIFY(rig.view()->pictureItem());
    QCOMPARE(rig.view()->pictureItem()->pixmap().size(), QSize(500, 517));
    // Null here, not hidden: with a pad the item exists even while it is not lit.
    QVERIFY(!rig.view()->highlight(Gamepad::BUTTON_A));
    QCOMPARE(rig.page->form()->cbProfile->currentText(), QStringLiteral("Profile 1"));
    QCOMPARE(rig.page->form()->cbProfile->currentData().toInt(), 1);
    QVERIFY(!rig.page->form()->cbProfile->isEnabled());
    QVERIFY(!rig.page->form()->newProfileButton->isEnabled());
    QVERIFY(!rig.page->form()->refreshButton->icon().isNull());
}

void TestGamepadPage::rowsAndChoices()
{
    PageRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(1, QStringLiteral("Pad"));
    rig.show();
    QVERIFY(rig.exposed);
    QCOMPARE(rig.deviceNames(), (QStringList{"No", "Pad"}));
    QCOMPARE(rig.devices()->currentText(), QStringLiteral("Pad"));
    // One row for each of the pad's signals. The rows checked here run against the order of the
    // signal list, where Button A is first and Button Up last.
    QCOMPARE(rig.table()->rowCount(), 24);
    QCOMPARE(rig.table()->item(0, 0)->text(), QStringLiteral("Button Up"));
    QCOMPARE(rig.table()->item(4, 0)->text(), QStringLiteral("Right Axis"));
    QCOMPARE(rig.table()->item(23, 0)->text(), QStringLiteral("Button A"));
    QCOMPARE(rig.table()->item(23, 0)->data(Qt::UserRole).toInt(), int(Gamepad::BUTTON_A));

    QComboBox *combo = rig.comboOf(Gamepad::BUTTON_A);
    // Index 0 is "-", 1 to 29 are actions and 30 is the rig's macro. Another allowed action or
    // macro changes these numbers.
    QCOMPARE(combo->count(), 1 + 29 + 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("-"));
    QCOMPARE(combo->itemData(0).toInt(), 0);
    QCOMPARE(combo->itemText(1), QStringLiteral("Feed XY next"));
    QCOMPARE(combo->itemText(29), QStringLiteral("Move to machine origin XYZ"));
    QCOMPARE(combo->itemText(30), QStringLiteral("Macro \"Probe corner\""));
    QCOMPARE(combo->itemData(30).toUuid(), macroId);
    // The loop skips "-" and the macro, and mid(1) drops the first allowed id in the same way, so
    // 29 ids are compared in order.
    QList<int> offered;
    for (int i = 1; i < 30; ++i)
        offered << combo->itemData(i).toInt();
    QCOMPARE(offered, GamepadTable::allowedActions().mid(1));
    // The current choices are the bindings.
    QCOMPARE(combo->currentData().toInt(), int(HotKeys::M_HOME));
    QCOMPARE(rig.comboOf(Gamepad::AXIS_LEFT)->currentText(), QStringLiteral("-"));

    // The wheel over a combo box changes nothing.
    const int before = combo->currentIndex();
    // An angle of -120 is one notch towards the user, which can move an ordinary QComboBox to its
    // next entry. sendEvent delivers it at once, so the index can be compared without waiting.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QCOMPARE(combo->currentIndex(), before);
    // A choice changes the pad's binding at once.
    combo->setCurrentIndex(combo->findData(int(HotKeys::JOG_STOP)));
    QCOMPARE(rig.manager->current()->gamepadActions()->bindings().value(Gamepad::BUTTON_A).toInt(),
             int(HotKeys::JOG_STOP));
}

void TestGamepadPage::pressedButtonsLightUpWhileBindingsRest()
{
    PageRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(1, QStringLiteral("Pad"));
    // Fetched after plugIn(), because plugging in replaces the manager's pad objects.
    Gamepad *pad = rig.manager->current();
    rig.show();
    QVERIFY(rig.exposed);
    rig.take();
    emit pad->qGamepad()->buttonAChanged(true);
    // Lit and selected; the bound action does not run while the page is shown.
    QCOMPARE(rig.take(), QStringList());
    // The same item is asked again after the release, so a highlight has to be hidden then and not
    // deleted.
    QGraphicsItem *a = rig.view()->highlight(Gamepad::BUTTON_A);
    QVERIFY(a && a->isVisible());
    QVERIFY(qgraphicsitem_cast<QGraphicsEllipseItem *>(a));
    QCOMPARE(qgraphicsitem_cast<QGraphicsEllipseItem *>(a)->rect().topLeft(), QPointF(358, 109));
    QCOMPARE(rig.table()->currentRow(), rig.table()->rowOf(Gamepad::BUTTON_A));
    const QImage shot = rig.page->grab().toImage();
    shot.save(screenshotFolder() + QStringLiteral("/gamepad-page-button-a.png"));
    // The point lies 15 right of and 15 below the ellipse's corner: 358 + 15 = 373 and 109 + 15 =
    // 124. It is mapped from the scene to the page, then scaled, because the image counts device
    // pixels: at a ratio of 2, (100, 50) becomes (200, 100).
    const QPoint centre = rig.view()->mapTo(rig.page.get(), rig.view()->mapFromScene(QPointF(373, 124)));
    QCOMPARE(QColor(shot.pixel(centre * shot.devicePixelRatio())), QColor(Qt::green));
    emit pad->qGamepad()->buttonAChanged(false);
    QVERIFY(!a->isVisible());

    // A stick pushed fully lights its half; the centre hides both.
    emit pad->qGamepad()->axisRightXChanged(1.0);
    QVERIFY(rig.view()->highlight(Gamepad::AXIS_RIGHT_X_POS)->isVisible());
    QVERIFY(!rig.view()->highlight(Gamepad::AXIS_RIGHT_X_NEG)->isVisible());
    QCOMPARE(rig.table()->currentRow(), rig.table()->rowOf(Gamepad::AXIS_RIGHT_X_POS));
    emit pad->qGamepad()->axisRightXChanged(0.0);
    QVERIFY(!rig.view()->highlight(Gamepad::AXIS_RIGHT_X_POS)->isVisible());
    QVERIFY(!rig.view()->highlight(Gamepad::AXIS_RIGHT_X_NEG)->isVisible());

    // Closed: bound again.
    rig.page->close();
    // close() leaves the page object alive, so it is the closing, not the destruction, that binds
    // the pad again.
    emit pad->qGamepad()->buttonAChanged(true);
    QCOMPARE(rig.take(), QStringList{"M_HOME started"});
}

void TestGamepadPage::applyStoresAndCancelRestores()
{
    PageRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(1, QStringLiteral("Pad"));
    rig.show();
    QVERIFY(rig.exposed);
    QComboBox *a = rig.comboOf(Gamepad::BUTTON_A);
    a->setCurrentIndex(a->findData(macroId));
    QComboBox *b = rig.comboOf(Gamepad::BUTTON_B);
    b->setCurrentIndex(0);
    rig.page->form()->splitter->setSizes({300, 600});
    rig.page->apply();
    QCOMPARE(rig.settings->gamepadDevice.value(), QStringLiteral("Pad"));
    const QMap<GamepadProfile, GamepadBindings> stored = GamepadSettings().load();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.firstKey().id, 1);
    QCOMPARE(stored.firstKey().name, QStringLiteral("Profile 1"));
    QCOMPARE(stored.first().value(Gamepad::BUTTON_A).toString(), macroId.toString());
    // A missing key would also give 0, so this holds whether the cleared button is stored as 0 or
    // left out.
    QCOMPARE(stored.first().value(Gamepad::BUTTON_B).toInt(), 0);

    // Edited, then cancelled: the stored bindings come back.
    b->setCurrentIndex(b->findData(int(HotKeys::JOG_STOP)));
    // The choice above has already reached the pad, so cancel() has to change the pad back, not
    // just the combo box.
    rig.page->cancel();
    QCOMPARE(rig.manager->current()->gamepadActions()->bindings().value(Gamepad::BUTTON_B).toInt(), 0);
    rig.page->close();
    QVERIFY(!rig.settings->splitGamepad.value().isEmpty());

    // A later start (a new manager and page) shows the stored macro.
    rig.page.reset();
    // The settings and the database live on in the rig, so the new page has to take its choices
    // from them. rig.source still names the first manager's source; the pad is plugged into this
    // one.
    auto *source = new testsupport::FakeGamepadSource;
    rig.manager = std::make_unique<GamepadManager>(nullptr, source);
    source->plugIn(1, QStringLiteral("Pad"));
    rig.show();
    QVERIFY(rig.exposed);
    QCOMPARE(rig.comboOf(Gamepad::BUTTON_A)->currentText(), QStringLiteral("Macro \"Probe corner\""));
    QCOMPARE(rig.comboOf(Gamepad::BUTTON_B)->currentText(), QStringLiteral("-"));

    // "No" applied: stored as such, no pad is current.
    rig.devices()->setCurrentIndex(0);
    rig.page->apply();
    QCOMPARE(rig.settings->gamepadDevice.value(), QStringLiteral("No"));
    QVERIFY(!rig.manager->current());
}

void TestGamepadPage::pluggedPadRefillsTheList()
{
    PageRig rig;
    rig.settings->gamepadDevice.setValue(QStringLiteral("Pad"));
    rig.source->plugIn(1, QStringLiteral("Pad"));
    rig.show();
    QVERIFY(rig.exposed);
    QCOMPARE(rig.devices()->currentText(), QStringLiteral("Pad"));
    // A second pad: the manager's list is new, the old pads are gone.
    rig.source->plugIn(2, QStringLiteral("Other"));
    testsupport::drainPostedEvents();
    QCOMPARE(rig.deviceNames(), (QStringList{"No", "Pad", "Other"}));
    QCOMPARE(rig.table()->gamepad(), rig.page->gamepad());
    for (int i = 1; i < rig.devices()->count(); ++i) {
        rig.devices()->setCurrentIndex(i);
        // contains() compares addresses and does not follow the pointer, so a pad that is gone is
        // noticed without being read.
        QVERIFY(rig.manager->gamepads().contains(rig.page->gamepad()));
        QCOMPARE(rig.table()->rowCount(), 24);
    }
    // Still shown: the new current pad does not act.
    rig.take();
    emit rig.manager->gamepads().at(0)->qGamepad()->buttonAChanged(true);
    QCOMPARE(rig.take(), QStringList());
}

QCNC_TEST(TestGamepadPage)
#include "TestGamepadPage.moc"
