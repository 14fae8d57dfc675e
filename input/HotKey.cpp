#include "input/HotKey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

namespace hotkey {

HotKey::HotKey(const QKeySequence &keys, QObject *parent) : QObject(parent), m_keys(keys) {}

void HotKey::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

ShortcutHotKey::ShortcutHotKey(const QKeySequence &keys, QWidget *window, QObject *parent)
    : HotKey(keys, parent)
    , m_window(window)
{
    createShortcut(keys);
    if (window)
        window->installEventFilter(this);
}

ShortcutHotKey::~ShortcutHotKey()
{
    delete m_shortcut;
}

void ShortcutHotKey::createShortcut(const QKeySequence &keys)
{
    if (!m_window)
        return;
    m_context = m_window->parent() ? Qt::WidgetShortcut : Qt::WindowShortcut;
    m_shortcut = new QShortcut(keys, m_window, nullptr, nullptr, m_context);
    connect(m_shortcut, &QShortcut::activated, this, [this]() {
        const bool repeat = m_pressed;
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

void HotkeyFactory::registerType(QObject *window)
{
    using Creator = std::function<HotKey *(QKeySequence, QObject *)>;
    if (!window) {
        m_creators.registerCreator<HotKey, QKeySequence, QObject *>(
            Creator([](QKeySequence keys, QObject *parent) -> HotKey * { return new HotKey(keys, parent); }));
        return;
    }
    auto *widget = qobject_cast<QWidget *>(window);
    if (!widget)
        return;
    QPointer<QWidget> guard(widget);
    m_creators.registerCreator<HotKey, QKeySequence, QObject *>(
        Creator([guard](QKeySequence keys, QObject *parent) -> HotKey * {
            return new ShortcutHotKey(keys, guard.data(), parent);
        }));
}

HotKey *HotkeyFactory::create(const QKeySequence &keys, QObject *parent) const
{
    return m_creators.create<HotKey, QKeySequence, QObject *>(keys, parent);
}

} // namespace hotkey
