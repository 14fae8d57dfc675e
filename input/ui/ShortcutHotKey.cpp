#include "input/ui/ShortcutHotKey.h"

#include "widgets/FreshKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QSet>
#include <QWidget>

namespace hotkey {

namespace {

// Every key release of the application, wherever it is delivered: a popup
// (a combo box's list, a menu) takes the keyboard from the window, and the
// release of a key held while it opened goes to the popup. A hot key that
// never saw it would stay pressed: its jog would not end there, and the
// next press of the key would count as a repeat and start nothing. One
// filter serves all hot keys, so that the application's events pass one
// filter, not one per key.
class KeyReleaseWatch : public QObject
{
public:
    static KeyReleaseWatch *instance()
    {
        static QPointer<KeyReleaseWatch> watch;
        if (!watch && QCoreApplication::instance()) {
            watch = new KeyReleaseWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return watch;
    }

    void add(ShortcutHotKey *hotKey) { m_hotKeys.insert(hotKey); }
    void remove(ShortcutHotKey *hotKey) { m_hotKeys.remove(hotKey); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            // The set may change while a released hot key's receivers run.
            const QSet<ShortcutHotKey *> hotKeys = m_hotKeys;
            for (ShortcutHotKey *hotKey : hotKeys) {
                if (m_hotKeys.contains(hotKey))
                    hotKey->keyReleasedAnywhere();
            }
        }
        return false;
    }

private:
    using QObject::QObject;
    QSet<ShortcutHotKey *> m_hotKeys;
};

} // namespace

ShortcutHotKey::ShortcutHotKey(const QKeySequence &keys, QWidget *window, QObject *parent)
    : HotKey(keys, parent)
    , m_window(window)
{
    createShortcut(keys);
    if (window)
        window->installEventFilter(this);
    if (KeyReleaseWatch *watch = KeyReleaseWatch::instance())
        watch->add(this);
}

ShortcutHotKey::~ShortcutHotKey()
{
    if (KeyReleaseWatch *watch = KeyReleaseWatch::instance())
        watch->remove(this);
    delete m_shortcut;
}

void ShortcutHotKey::keyReleasedAnywhere()
{
    endPress();
}

void ShortcutHotKey::createShortcut(const QKeySequence &keys)
{
    if (!m_window)
        return;
    m_context = m_window->parent() ? Qt::WidgetShortcut : Qt::WindowShortcut;
    m_shortcut = new QShortcut(keys, m_window, nullptr, nullptr, m_context);
    connect(m_shortcut, &QShortcut::activated, this, [this]() {
        // A repeat of the held key is one also when this press has ended
        // meanwhile: the hot key was switched off and on while the key was
        // held (a run came and went), or the repeat's release reached Qt
        // apart from its press. It goes on as a repeat (an override steps
        // on) and starts no new press (no probe, no toggle, no jog).
        const bool repeat = m_pressed || HeldKeys::lastPressRepeats();
        if (!repeat)
            m_pressed = true;
        emit pressed(repeat);
    });
}

void ShortcutHotKey::setEnabled(bool enabled)
{
    HotKey::setEnabled(enabled);
    if (m_shortcut)
        m_shortcut->setEnabled(enabled);
    if (!enabled)
        endPress();
}

void ShortcutHotKey::endPress()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    emit released(false);
}

bool ShortcutHotKey::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_pressed)
        return false;
    switch (event->type()) {
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->isAutoRepeat())
            emit released(true);
        else
            endPress();
        break;
    case QEvent::WindowDeactivate:
        if (m_context == Qt::WindowShortcut)
            endPress();
        break;
    default:
        break;
    }
    return false;
}

} // namespace hotkey
