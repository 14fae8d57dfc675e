#pragma once

#include "input/HotKey.h"

#include <QPointer>
#include <QShortcut>

class QWidget;

namespace hotkey {

// A hot key driven by a window's shortcut machinery: the shortcut's
// activation is the press (repeats while the key is held: also a repeat
// that comes after the press ended, which starts no new press), and the
// first key release without the auto-repeat flag, of any key, ends it, wherever
// the application delivers it (the window, or a popup that opened while
// the key was held). So does the window's deactivation, and so does
// switching the hot key off while it is held: the release of a key that no
// longer belongs to an enabled hot key may go to an input field, and a jog
// started by the press would run on.
//
// A window without parent (the main window) gets a window-wide shortcut;
// any other widget one that fires only while it has the focus.
class ShortcutHotKey : public HotKey
{
    Q_OBJECT
public:
    ShortcutHotKey(const QKeySequence &keys, QWidget *window, QObject *parent);
    ~ShortcutHotKey() override;

    void setEnabled(bool enabled) override;
    bool isPressed() const { return m_pressed; }
    QShortcut *shortcut() const { return m_shortcut; }
    // A key came up somewhere in the application (not a repeat): the press ends.
    void keyReleasedAnywhere();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createShortcut(const QKeySequence &keys);
    void endPress();

    QPointer<QShortcut> m_shortcut;
    QPointer<QWidget> m_window;
    Qt::ShortcutContext m_context = Qt::WindowShortcut;
    bool m_pressed = false;
};

} // namespace hotkey
