#include "core/IKeyPress.h"
#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/ui/KeyboardGrabber.h"
#include "input/ui/WindowActions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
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
        installOnWindow(&actions, &window);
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
    void fieldsOutOfUseWhileKeyboardControlIsOn_data();
    void fieldsOutOfUseWhileKeyboardControlIsOn();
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

void TestHotKeysOnScreen::fieldsOutOfUseWhileKeyboardControlIsOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line edit") << "line";
    // Its completion's list is a popup: none may open under keyboard control.
    QTest::newRow("editable combo box with completion") << "combo";
    QTest::newRow("spin box") << "spin";
    QTest::newRow("plain text") << "text";
}

// Keyboard control on: a field of the window takes no focus (by a click or
// by code), shows it, and takes no key; the keys typed go to the hot keys
// alone. Off again, the field is as it was.
void TestHotKeysOnScreen::fieldsOutOfUseWhileKeyboardControlIsOn()
{
    QFETCH(QString, kind);
    KeyWindow w;
    QWidget *field = nullptr;
    std::function<QString()> text;
    if (kind == QLatin1String("line")) {
        field = w.field;
        text = [&w]() { return w.field->text(); };
    } else if (kind == QLatin1String("combo")) {
        auto *combo = new QComboBox(&w.window);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("k2"), QStringLiteral("kk")});
        combo->setCurrentIndex(-1);
        combo->setCompleter(new QCompleter(combo->model(), combo));
        field = combo;
        text = [combo]() { return combo->currentText(); };
    } else if (kind == QLatin1String("spin")) {
        auto *spin = new QSpinBox(&w.window);
        spin->setRange(0, 99);
        spin->setValue(0);
        field = spin;
        // Its text is written anew when it loses the focus: its value tells.
        text = [spin]() { return QString::number(spin->value()); };
    } else {
        auto *plain = new QPlainTextEdit(&w.window);
        field = plain;
        text = [plain]() { return plain->toPlainText(); };
    }
    if (field != w.field)
        w.window.layout()->addWidget(field);
    w.window.resize(300, 300);
    const QString typed = kind == QLatin1String("spin") ? QStringLiteral("3") : QStringLiteral("k");
    const QString typedLast = kind == QLatin1String("spin") ? QStringLiteral("5") : QStringLiteral("m");
    auto click = [&w, field]() {
        const QPoint at = field->mapToGlobal(QPoint(field->width() / 4, field->height() / 2));
        w.xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
               QStringLiteral("1")});
    };
    auto focused = [field]() {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == field || field->isAncestorOf(focus));
    };
    w.actions.setEnabled(false);
    QVERIFY(w.show());
    const QString initial = text();
    click();
    QVERIFY(testsupport::waitFor(focused, 10000));
    w.type(typed);
    QVERIFY(testsupport::waitFor([&]() { return text() != initial; }, 10000));
    const QString before = text();

    w.actions.setEnabled(true);
    QVERIFY(!focused());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(field->graphicsEffect());
    QVERIFY(fade && fade->opacity() < 0.5);
    click();
    field->setFocus();
    QTest::qWait(20);
    QVERIFY(!focused());
    w.events.clear();
    w.type(typed);
    w.type(QStringLiteral("4"));
    QVERIFY(w.waitFor(QStringLiteral("JOG_X_LEFT finished(false)")));
    QCOMPARE(w.count(QStringLiteral("JOG_X_LEFT started(false)")), 1);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(text(), before);
    QVERIFY(!focused());

    w.actions.setEnabled(false);
    QCOMPARE(field->graphicsEffect(), static_cast<QGraphicsEffect *>(nullptr));
    click();
    QVERIFY(testsupport::waitFor(focused, 10000));
    w.type(typedLast);
    QVERIFY(testsupport::waitFor([&]() { return text() != before; }, 10000));
}

QCNC_TEST(TestHotKeysOnScreen)
#include "TestHotKeysOnScreen.moc"
