#pragma once

#include "core/GenericFactory.h"

#include <QKeySequence>
#include <QObject>

#include <functional>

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

// Decides what kind of hot key an action gets: shortcut hot keys of the
// window the registry was installed on (input/ui's installOnWindow
// registers their creator), or plain ones without a window. Holds at most
// one creator; a new registration replaces it.
class HotkeyFactory
{
public:
    using Creator = std::function<HotKey *(QKeySequence, QObject *)>;

    // No window: plain hot keys. Any object registers nothing: a window's
    // hot keys come with the window's creator (registerCreator).
    void registerType(QObject *window);
    void registerCreator(Creator creator);
    // Throws std::runtime_error "Type does not registered" when nothing is registered.
    HotKey *create(const QKeySequence &keys, QObject *parent) const;

private:
    GenericFactory<HotKey> m_creators;
};

} // namespace hotkey
