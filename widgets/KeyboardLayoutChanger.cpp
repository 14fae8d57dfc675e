/*
 * Turns native key-up messages into a layout switch. Each message passes through readMessage,
 * which unpacks it, and classify, which keeps real releases of three modifier keys; only then is
 * the key state read and given to isLayoutShortcut. The filter keeps no state between messages, so
 * the decision rests on the message and the key state at that moment. Each path returns false, and
 * the message goes on to the application.
 */
#include "widgets/KeyboardLayoutChanger.h"

#include <QCoreApplication>
#include <QDebug>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace software_keyboard {

namespace {
constexpr quint32 keyUpMessage = 0x101;
// Windows sends this one instead of the plain key-up while Alt is down, so Alt+Shift needs both.
constexpr quint32 systemKeyUpMessage = 0x105;
constexpr int shiftKey = 0x10;
constexpr int controlKey = 0x11;
constexpr int altKey = 0x12;
constexpr int keyStateSize = 256;
// The high bit of a key's state byte says that it is down; the low bit is the toggle state, as of
// Caps Lock.
constexpr char held = char(0x80);

// The platform layer: the key state and the layout switch. Outside Windows
// there is no key state to read and no layout to switch.
bool readKeyboardState(QByteArray &state)
{
#ifdef Q_OS_WIN
    return GetKeyboardState(reinterpret_cast<PBYTE>(state.data())) != 0;
#else
    Q_UNUSED(state)
    return false;
#endif
}

void activateNextLayout()
{
#ifdef Q_OS_WIN
    ActivateKeyboardLayout(reinterpret_cast<HKL>(HKL_NEXT), KLF_ACTIVATE);
#endif
}

struct NativeMessage
{
    quint32 message;
    quintptr wParam;
    qintptr lParam;
};

bool readMessage(const QByteArray &eventType, void *message, NativeMessage &out)
{
#ifdef Q_OS_WIN
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    out = {msg->message, quintptr(msg->wParam), qintptr(msg->lParam)};
    return true;
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(out)
    return false;
#endif
}

QString hex(quint64 value)
{
    return QString::number(value, 16);
}
} // namespace

KeyboardLayoutChanger::KeyboardLayoutChanger(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("KeyboardLayoutChanger"));
}

KeyboardLayoutChanger *KeyboardLayoutChanger::install()
{
    // The application object must exist by now: it is used unchecked as parent and as the place to
    // install the filter.
    QCoreApplication *application = QCoreApplication::instance();
    auto *changer = new KeyboardLayoutChanger(application);
    application->installNativeEventFilter(changer);
    return changer;
}

KeyboardLayoutChanger::~KeyboardLayoutChanger()
{
    // As a child, this object can be destroyed late in the application's own destruction, when
    // instance() is already null.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

KeyboardLayoutChanger::KeyUp KeyboardLayoutChanger::classify(quint32 message, quintptr wParam, qintptr lParam)
{
    if (message != keyUpMessage && message != systemKeyUpMessage)
        return KeyUp::Ignored;
    if (wParam != shiftKey && wParam != controlKey && wParam != altKey)
        return KeyUp::Ignored;
    // Bit 30: the key was down before this message. A key-up without it was
    // injected by a program, not typed.
    if ((quint64(lParam) & (quint64(1) << 30)) == 0)
        return KeyUp::Synthetic;
    return KeyUp::Released;
}

bool KeyboardLayoutChanger::isLayoutShortcut(QByteArray keyState, int releasedKey)
{
    // Checked before any indexing, since the released key is used as an index into the state.
    if (keyState.size() != keyStateSize || releasedKey < 0 || releasedKey >= keyStateSize)
        return false;
    // The state already shows the released key as up, so it is put back. With Control held and
    // Shift let go, only Control is down; adding Shift gives the full combination.
    keyState[releasedKey] = char(keyState[releasedKey] | held);
    struct Sides
    {
        int generic, left, right;
    };
    for (const Sides &sides : {Sides{controlKey, 0xA2, 0xA3}, Sides{shiftKey, 0xA0, 0xA1}, Sides{altKey, 0xA4, 0xA5}}) {
        // A side key marks its generic key and is then cleared, so that left and right Shift give
        // the same array.
        if ((keyState[sides.left] | keyState[sides.right]) & held)
            keyState[sides.generic] = char(keyState[sides.generic] | held);
        keyState[sides.left] = 0;
        keyState[sides.right] = 0;
    }
    // Drops the toggle bits; with Caps Lock on, the comparison below would otherwise fail.
    for (char &byte : keyState)
        byte = char(byte & held);

    QByteArray controlShift(keyStateSize, 0);
    controlShift[shiftKey] = held;
    controlShift[controlKey] = held;
    QByteArray altShift(keyStateSize, 0);
    altShift[shiftKey] = held;
    altShift[altKey] = held;
    // Comparing whole arrays rejects any further key: Ctrl+Shift+S and Ctrl+Alt+Shift match
    // neither. Letting go of the second key does not match either, as only that key is left, so
    // one shortcut switches once.
    return keyState == controlShift || keyState == altShift;
}

bool KeyboardLayoutChanger::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    NativeMessage msg{};
    if (!readMessage(eventType, message, msg))
        return false;
    const KeyUp keyUp = classify(msg.message, msg.wParam, msg.lParam);
    if (keyUp == KeyUp::Ignored)
        return false;
    if (keyUp == KeyUp::Synthetic) {
        qDebug() << "[vk_wf]"
                 << "Synthetic key up rejected" << hex(msg.wParam) << hex(quint64(msg.lParam)) << hex(msg.message);
        return false;
    }
    qDebug() << "[vk_wf]"
             << "Key up" << hex(msg.wParam) << hex(quint64(msg.lParam)) << hex(msg.message);
    QByteArray state(keyStateSize, 0);
    if (!readKeyboardState(state))
        return false;
    if (isLayoutShortcut(state, int(msg.wParam))) {
        qDebug() << "[vk_wf]"
                 << "Keyboard layout shortcut detected";
        activateNextLayout();
    }
    return false;
}

} // namespace software_keyboard
