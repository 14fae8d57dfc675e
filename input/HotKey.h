#pragma once

#include "core/GenericFactory.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>

class QWidget;

namespace hotkey {

// One key combination of an action, as a pair of signals: pressed when the
// combination goes down (autoRepeat true for the repeats of a held key),
// released when it comes up. The plain kind never fires by itself: it is
// what the hot-keys dialog's working copy holds.
class HotKey : public QObject
{
    Q_OBJECT
public:
    HotKey(const QKeySequence &keys, QObject *parent);

    const QKeySequence &keySequence() const { return m_keys; }
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);

signals:
    void pressed(bool autoRepeat);
    void released(bool autoRepeat);

private:
    QKeySequence m_keys;
    bool m_enabled = true;
};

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

// Decides what kind of hot key an action gets: shortcut hot keys of the
// window the registry was installed on, or plain ones without a window.
// Holds at most one creator; a new registration replaces it.
class HotkeyFactory
{
public:
    // No window: plain hot keys. A widget: shortcut hot keys on it. Any
    // other object registers nothing.
    void registerType(QObject *window);
    // Throws std::runtime_error "Type does not registered" when nothing is registered.
    HotKey *create(const QKeySequence &keys, QObject *parent) const;

private:
    GenericFactory<HotKey> m_creators;
};

} // namespace hotkey
