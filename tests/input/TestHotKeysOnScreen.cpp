#include "core/IKeyPress.h"
#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/KeyboardGrabber.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace hotkey;

namespace {

// A main window with an input field and the registry installed on it;
// the keys come from the X server (xdotool), as an operator's would.
struct KeyWindow
{
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    QWidget window;
    QLineEdit *field;
    Actions actions;
    QStringList events;

    KeyWindow()
    {
        window.setWindowTitle(QStringLiteral("Hot keys on screen"));
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        window.resize(300, 100);
        actions.install(&window);
        for (int id : actions.actions().keys())
            follow(id);
    }

    void follow(int id)
    {
        Action *action = actions.action(id);
        const QString name = action->key();
        QObject::connect(action, &Action::started, &window,
                         [this, name](bool repeat) { events << name + (repeat ? " started(true)" : " started(false)"); });
        QObject::connect(action, &Action::finished, &window, [this, name](bool repeat) {
            events << name + (repeat ? " finished(true)" : " finished(false)");
        });
        QObject::connect(action->keyPress(), &IKeyPress::pressed, &window, [this, name]() { events << name + " pressed"; });
        QObject::connect(action->keyPress(), &IKeyPress::released, &window,
                         [this, name]() { events << name + " released"; });
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 10000);
    }

    int count(const QString &event) const { return events.count(event); }

    static void xdo(const QStringList &arguments) { testsupport::xdotool(arguments); }
    // A key typed: down and up.
    static void type(const QString &key) { xdo({QStringLiteral("key"), key}); }
    // Waits until the event has come at least n times.
    bool waitFor(const QString &event, int n = 1)
    {
        return testsupport::waitFor([this, event, n]() { return count(event) >= n; }, 10000);
    }
};

} // namespace

// Keys from the X server to the hot keys of a real window: a held key's
// press, repeats and single release, what ends a press early, the modifier
// combinations, keyboard control off, and the grab that keeps keys from
// the window's input fields.
class TestHotKeysOnScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void heldKeyRepeatsAndEndsOnce();
    void pressEndsEarly_data();
    void pressEndsEarly();
    void releaseInAPopup_data();
    void releaseInAPopup();
    void modifierCombinations();
    void keyboardControlOff();
    void grabKeepsKeysFromFields();
};

void TestHotKeysOnScreen::initTestCase()
{
    if (qgetenv("DISPLAY").isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display (Xvfb)");
}

void TestHotKeysOnScreen::heldKeyRepeatsAndEndsOnce()
{
    KeyWindow w;
    QVERIFY(w.show());
    auto *grabber = w.window.findChild<KeyboardGrabber *>();
    QVERIFY(grabber && grabber->isGrabbed());
    w.xdo({QStringLiteral("keydown"), QStringLiteral("4")});
    // The X server repeats a held key after its repeat delay.
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT started(true)"), 2));
    w.xdo({QStringLiteral("keyup"), QStringLiteral("4")});
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT finished(false)")));
    QTest::qWait(50);
    QStringList left = w.events.filter(QStringLiteral("JOG_X_LEFT"));
    const QByteArray seen = left.join('|').toLatin1();
    QVERIFY2(left.filter(QStringLiteral("started")).first() == QStringLiteral("JOG_X_LEFT started(false)"), seen);
    // A repeat is the X server's release and press at one time stamp; on a
    // loaded machine the two can reach Qt apart, and Qt then reports a real
    // release and a new press: the press ends there (the jog stops, which
    // is the safe side), and the press that follows, at the release's time,
    // is still a repeat: it starts nothing. So the key starts once and ends
    // once, whenever its repeats split.
    QVERIFY2(left.count(QStringLiteral("JOG_X_LEFT started(false)")) == 1, seen);
    QVERIFY2(left.count(QStringLiteral("JOG_X_LEFT finished(false)")) == 1, seen);
    QVERIFY2(left.count(QStringLiteral("JOG_X_LEFT pressed")) == 1, seen);
    QVERIFY2(left.count(QStringLiteral("JOG_X_LEFT released")) == 1, seen);
    QVERIFY2(left.count(QStringLiteral("JOG_X_LEFT started(true)")) >= 2, seen);
    QVERIFY2(left.filter(QStringLiteral("finished")).last() == QStringLiteral("JOG_X_LEFT finished(false)"), seen);
    QVERIFY2(left.count(QStringLiteral("JOG_X_LEFT finished(true)")) <= left.count(QStringLiteral("JOG_X_LEFT started(true)")),
             seen);
    // Nothing else took the key.
    QCOMPARE(w.events.size(), left.size());
}

void TestHotKeysOnScreen::pressEndsEarly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another key's release") << "F12";
    QTest::newRow("keyboard control off") << "switch";
    QTest::newRow("a run starts") << "run";
    QTest::newRow("action switched off") << "active";
    QTest::newRow("window deactivated") << "deactivate";
}

void TestHotKeysOnScreen::pressEndsEarly()
{
    QFETCH(QString, how);
    KeyWindow w;
    QVERIFY(w.show());
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other window"));
    w.xdo({QStringLiteral("keydown"), QStringLiteral("4")});
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT pressed")));
    if (how == QLatin1String("F12")) {
        w.type(QStringLiteral("F12"));
    } else if (how == QLatin1String("switch")) {
        w.actions.setEnabled(false);
    } else if (how == QLatin1String("run")) {
        w.actions.blockForExecution();
    } else if (how == QLatin1String("active")) {
        w.actions.action(HotKeys::JOG_X_LEFT)->setActive(false);
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, 10000));
    }
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT released")));
    w.xdo({QStringLiteral("keyup"), QStringLiteral("4")});
    QTest::qWait(100);
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT finished(false)")), 1);
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT released")), 1);
}

void TestHotKeysOnScreen::releaseInAPopup_data()
{
    QTest::addColumn<QString>("popup");
    QTest::newRow("combo box list") << "combo";
    QTest::newRow("menu") << "menu";
}

// A popup opened while a jog key is held takes the keyboard: the key's
// release goes to it. The press ends there all the same, and the next
// press of the key is a new press.
void TestHotKeysOnScreen::releaseInAPopup()
{
    QFETCH(QString, popup);
    KeyWindow w;
    auto *combo = new QComboBox(&w.window);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    w.window.layout()->addWidget(combo);
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    QVERIFY(w.show());
    w.xdo({QStringLiteral("keydown"), QStringLiteral("4")});
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT pressed")));
    QWidget *shown = nullptr;
    if (popup == QLatin1String("combo")) {
        combo->showPopup();
        shown = combo->view()->window();
    } else {
        menu.popup(w.window.mapToGlobal(QPoint(10, 10)));
        shown = &menu;
    }
    QVERIFY(testsupport::waitFor([&]() { return shown->isVisible() && QApplication::activePopupWidget(); }, 10000));
    w.xdo({QStringLiteral("keyup"), QStringLiteral("4")});
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT released")));
    if (popup == QLatin1String("combo"))
        combo->hidePopup();
    else
        menu.hide();
    QVERIFY(testsupport::waitFor([&]() { return !QApplication::activePopupWidget(); }, 10000));
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 10000));
    w.type(QStringLiteral("4"));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT pressed"), 2));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT released"), 2));
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT started(false)")), 2);
}

void TestHotKeysOnScreen::modifierCombinations()
{
    KeyWindow w;
    QVERIFY(w.show());
    w.type(QStringLiteral("alt+4"));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT finished(false)")));
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT started(false)")), 1);

    w.actions.holders().value(HotKeys::JOG_MOD_FAST)->setActive(false);
    w.events.clear();
    w.type(QStringLiteral("alt+4"));
    w.type(QStringLiteral("ctrl+6"));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_RIGHT finished(false)")));
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT started(false)")), 0);
    w.type(QStringLiteral("4"));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT finished(false)")));
}

void TestHotKeysOnScreen::keyboardControlOff()
{
    KeyWindow w;
    QVERIFY(w.show());
    w.actions.setEnabled(false);
    auto *grabber = w.window.findChild<KeyboardGrabber *>();
    QVERIFY(!grabber->isGrabbed());
    w.window.setFocus();
    w.type(QStringLiteral("4"));
    w.type(QStringLiteral("F2"));
    w.type(QStringLiteral("space"));
    QVERIFY(w.waitFor(QStringLiteral("GCODE_SEND_PAUSE finished(false)")));
    QCOMPARE(w.count(QStringLiteral("CONSOLE started(false)")), 1);
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT started(false)")), 0);
}

void TestHotKeysOnScreen::grabKeepsKeysFromFields()
{
    KeyWindow w;
    QVERIFY(w.show());
    w.actions.setEnabled(false);
    w.field->setFocus();
    w.type(QStringLiteral("k"));
    QTRY_COMPARE(w.field->text(), QStringLiteral("k"));

    // Keyboard control on: the window has every key, its hot keys act.
    w.actions.setEnabled(true);
    QVERIFY(w.window.findChild<KeyboardGrabber *>()->isGrabbed());
    w.type(QStringLiteral("k"));
    w.type(QStringLiteral("4"));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT finished(false)")));
    QCOMPARE(w.field->text(), QStringLiteral("k"));
}

QCNC_TEST(TestHotKeysOnScreen)
#include "TestHotKeysOnScreen.moc"
