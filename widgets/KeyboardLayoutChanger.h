#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>

namespace software_keyboard {

// Switches the system keyboard layout when the operator releases Ctrl+Shift
// or Alt+Shift, as the desktop would, also while the on-screen keyboard has
// taken the focus window's keys. Windows only: other platforms deliver no
// "windows_generic_MSG" messages and the filter never acts. A native event
// filter of the application; it never filters a message out.
//
// The decision is the two pure functions below; the filter only reads the
// system's key state and asks the system to switch.
class KeyboardLayoutChanger : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Creates one as a child of the application and installs it as the
    // application's native filter (the destructor removes it again). The
    // application constructor calls it, so the shortcut works from the first
    // window on.
    static KeyboardLayoutChanger *install();
    ~KeyboardLayoutChanger() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // What a native key message is for the layout shortcut.
    enum class KeyUp {
        Ignored,   // not a key-up of Shift, Control or Alt
        Synthetic, // such a key-up without the key's previous-state bit: injected, not typed
        Released,  // such a key really released
    };
    static KeyUp classify(quint32 message, quintptr wParam, qintptr lParam);

    // Whether releasing the virtual key, with the 256-byte key state the
    // system reports, completes Ctrl+Shift or Alt+Shift with no other key
    // held. Left and right keys count as their generic key.
    static bool isLayoutShortcut(QByteArray keyState, int releasedKey);

private:
    explicit KeyboardLayoutChanger(QObject *parent);
};

} // namespace software_keyboard
