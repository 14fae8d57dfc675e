/*
 * Checks the on-screen keyboard's decisions as plain function calls: where it goes beside the
 * focused field, what size a layout gets, and which key messages and key states ask for a layout
 * switch. Each test is a pair of slots: the one ending in _data fills a table, and Qt Test runs
 * its partner once for each row. The partner fetches the columns by name and type, so both slots
 * must agree on them. No state passes from one row to the next.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/KeyboardLayoutChanger.h"
#include "widgets/VirtualKeyboard.h"

#include <QTest>

using software_keyboard::KeyboardLayoutChanger;
using software_keyboard::VirtualKeyboard;
// QTest columns carry their values as QVariant, so the enum needs this before addColumn and QFETCH
// can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(KeyboardLayoutChanger::KeyUp)

namespace {
constexpr int shift = 0x10, control = 0x11, alt = 0x12;
// The left and right keys have codes of their own beside the general ones, and a key state may
// mark either kind.
constexpr int leftShift = 0xA0, rightShift = 0xA1, leftControl = 0xA2, rightControl = 0xA3, leftAlt = 0xA4;

// A key state with the keys held (high bit) and toggle bits (low bit) on others.
QByteArray keyState(std::initializer_list<int> held)
{
    // One byte for each key code from 0 to 255, so that every code above is a valid index.
    QByteArray state(256, 0);
    state[0x14] = 0x01; // Caps Lock toggled: low bits never count
    for (int key : held)
        state[key] = char(0x80);
    return state;
}
} // namespace

// The keyboard's decisions, computed without a display.
class TestKeyboardDecisions : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void designSizes_data();
    void designSizes();
    void keyUps_data();
    void keyUps();
    void layoutShortcut_data();
    void layoutShortcut();
};

void TestKeyboardDecisions::placement_data()
{
    QTest::addColumn<QRect>("focus");
    QTest::addColumn<bool>("textEditor");
    QTest::addColumn<QPoint>("position");
    // A 1280 x 1024 screen with a 40-pixel task bar at the bottom; keyboard 700 x 250.
    QTest::newRow("field near the bottom: above") << QRect(100, 900, 200, 30) << false << QPoint(100, 900 - 5 - 250);
    // The 229 is the field's last pixel row, 200 + 30 - 1, as QRect::bottom() counts it; the
    // keyboard starts 5 pixels further down.
    QTest::newRow("field in the upper half: below") << QRect(100, 200, 200, 30) << false << QPoint(100, 229 + 5);
    QTest::newRow("editor: above the cursor line") << QRect(100, 400, 10, 20) << true << QPoint(100, 400 - 5 - 250);
    // Just below a cursor line scores worse than the bottom of the screen.
    QTest::newRow("editor at the top: screen bottom") << QRect(100, 50, 10, 20) << true << QPoint(100, 983 - 250);
    // Starting at the field's x of 1200, the keyboard would reach 1900. It is moved left to 1279 -
    // 700 = 579, while y follows the usual rule: 200 + 30 - 1 + 5 = 234.
    QTest::newRow("right edge: pulled inside") << QRect(1200, 200, 60, 30) << false << QPoint(1279 - 700, 234);
    // A field taller than the room above and below: the keyboard covers least at the bottom.
    QTest::newRow("tall field") << QRect(0, 100, 400, 800) << false << QPoint(0, 983 - 250);
}

void TestKeyboardDecisions::placement()
{
    QFETCH(QRect, focus);
    QFETCH(bool, textEditor);
    QFETCH(QPoint, position);
    // The screen without its task bar: 1024 - 40 = 984 rows, the last being 983. That is the
    // bottom the expected positions count from, so a keyboard at the screen's bottom starts at 983
    // - 250 = 733.
    const QRect available(0, 0, 1280, 984);
    QCOMPARE(VirtualKeyboard::placement(focus, available, QSize(700, 250), textEditor), position);
}

void TestKeyboardDecisions::designSizes_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QSize>("size");
    QTest::newRow("digits") << "digits" << QSize(300, 300);
    QTest::newRow("numbers") << "numbers" << QSize(550, 300);
    QTest::newRow("main") << "main" << QSize(700, 250);
    QTest::newRow("symbols") << "symbols" << QSize(700, 250);
    // Layout names are compared exactly: "Digits" is not "digits" and gets the 700 x 250 of the
    // main layout.
    QTest::newRow("case matters") << "Digits" << QSize(700, 250);
}

void TestKeyboardDecisions::designSizes()
{
    QFETCH(QString, layout);
    QFETCH(QSize, size);
    QCOMPARE(VirtualKeyboard::designSizeFor(layout), size);
}

void TestKeyboardDecisions::keyUps_data()
{
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quintptr>("key");
    QTest::addColumn<qintptr>("lParam");
    QTest::addColumn<KeyboardLayoutChanger::KeyUp>("verdict");
    // In a Windows key message bit 30 tells whether the key was down before. The rows for real
    // releases have it set.
    const qintptr wasDown = qintptr(1) << 30 | 0xC0000001;
    QTest::newRow("shift up") << 0x101u << quintptr(shift) << wasDown << KeyboardLayoutChanger::KeyUp::Released;
    QTest::newRow("alt system key up") << 0x105u << quintptr(alt) << wasDown << KeyboardLayoutChanger::KeyUp::Released;
    // Bit 30 is clear here: a release without a press before it, which is told apart from a real
    // one.
    QTest::newRow("injected") << 0x101u << quintptr(control) << qintptr(0x1) << KeyboardLayoutChanger::KeyUp::Synthetic;
    QTest::newRow("key down") << 0x100u << quintptr(shift) << wasDown << KeyboardLayoutChanger::KeyUp::Ignored;
    // A true release, but not of a modifier key, so it has no say in the layout.
    QTest::newRow("letter up") << 0x101u << quintptr('A') << wasDown << KeyboardLayoutChanger::KeyUp::Ignored;
}

void TestKeyboardDecisions::keyUps()
{
    QFETCH(quint32, message);
    QFETCH(quintptr, key);
    QFETCH(qintptr, lParam);
    QFETCH(KeyboardLayoutChanger::KeyUp, verdict);
    QCOMPARE(KeyboardLayoutChanger::classify(message, key, lParam), verdict);
}

void TestKeyboardDecisions::layoutShortcut_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("released");
    QTest::addColumn<bool>("switches");
    // The system clears a key's bit once it is up: the released key is marked held again.
    QTest::newRow("ctrl+shift, shift released") << keyState({control}) << shift << true;
    QTest::newRow("right keys") << keyState({rightControl}) << shift << true;
    // Either key of the pair may be let go first; the other one is then found in the state.
    QTest::newRow("left shift, ctrl released") << keyState({leftShift}) << control << true;
    QTest::newRow("alt+shift") << keyState({leftAlt}) << shift << true;
    QTest::newRow("ctrl+alt+shift") << keyState({control, alt}) << shift << false;
    QTest::newRow("shift alone") << keyState({}) << shift << false;
    // One more key held makes it some other shortcut, so the layout stays.
    QTest::newRow("with a letter") << keyState({control, 'A'}) << shift << false;
    // Both Control keys count as one Control, and the right Shift is the released key under its
    // own code, so this is still Ctrl+Shift.
    QTest::newRow("both controls") << keyState({leftControl, rightControl, rightShift}) << shift << true;
    // Ten bytes end before the index of Shift, 16. The answer must be no, without reading beyond
    // the array.
    QTest::newRow("short state") << QByteArray(10, 0) << shift << false;
}

void TestKeyboardDecisions::layoutShortcut()
{
    QFETCH(QByteArray, state);
    QFETCH(int, released);
    QFETCH(bool, switches);
    QCOMPARE(KeyboardLayoutChanger::isLayoutShortcut(state, released), switches);
}

QCNC_TEST(TestKeyboardDecisions)
#include "TestKeyboardDecisions.moc"
