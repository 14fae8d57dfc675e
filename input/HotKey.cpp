/*
 * Makes hot keys through one replaceable creator, which must be registered before create is
 * called: the plain kind through registerType without a window, or another through
 * registerCreator. A plain hot key merely remembers its enabled flag.
 */
#include "input/HotKey.h"

namespace hotkey {

HotKey::HotKey(const QKeySequence &keys, QObject *parent) : QObject(parent), m_keys(keys) {}

void HotKey::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void HotkeyFactory::registerType(QObject *window)
{
    if (window)
        return;
    registerCreator([](QKeySequence keys, QObject *parent) -> HotKey * { return new HotKey(keys, parent); });
}

void HotkeyFactory::registerCreator(Creator creator)
{
    m_creators.registerCreator<HotKey, QKeySequence, QObject *>(std::move(creator));
}

HotKey *HotkeyFactory::create(const QKeySequence &keys, QObject *parent) const
{
    return m_creators.create<HotKey, QKeySequence, QObject *>(keys, parent);
}

} // namespace hotkey
