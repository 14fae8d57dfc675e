/*
 * Manages the hot keys of an action, the blockers that switch them off and their stored text form.
 * Key changes end in addHotKey, which creates each key through the factory and hands it to
 * onHotKeyAdded; blocker changes end in updateState, which passes the combined result to the keys.
 * Modifier combinations are separate holders that rebuild themselves on the watched action's
 * hotkeysChanged and forward to its signals.
 */
#include "input/HotKeysHolder.h"

#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/HotKeys.h"

#include <QMetaEnum>
#include <QStringList>

namespace hotkey {

namespace {

// The single keys of a key text: parsed as Qt reads typed key texts, then
// split into its keys (at most four).
QStringList singleKeys(const QString &text)
{
    // The portable form gives a fixed separator to split at: "Ctrl+A, B" becomes "Ctrl+A" and "B".
    const QKeySequence sequence(text, QKeySequence::NativeText);
    return sequence.toString(QKeySequence::PortableText).split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

const QString activePrefix = QStringLiteral("active_");

} // namespace

HotKeysHolder::HotKeysHolder(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

HotKeysHolder::~HotKeysHolder() = default;

void HotKeysHolder::addHotKey(const QKeySequence &keys)
{
    // Without a factory the key is dropped silently, so setFactory must come before any keys are
    // added.
    if (keys.isEmpty() || !m_factory)
        return;
    HotKey *hotKey = m_factory->create(keys, this);
    // A key added while a blocker is imposed must start switched off, because updateState acts
    // only on a change.
    hotKey->setEnabled(m_unblocked);
    m_hotKeys.append(hotKey);
    onHotKeyAdded(hotKey);
}

void HotKeysHolder::addHotKeys(const QString &text)
{
    const QStringList keys = singleKeys(text);
    if (keys.isEmpty())
        return;
    // Only the first text is kept. setKeySequence comes through here too, so defaults must be
    // given before stored or edited keys.
    if (m_defaultKeys.isEmpty())
        m_defaultKeys = text;
    for (const QString &key : keys)
        addHotKey(QKeySequence(key, QKeySequence::PortableText));
    emit hotkeysChanged();
}

void HotKeysHolder::setKeySequence(const QKeySequence &keys)
{
    const bool had = !m_hotKeys.isEmpty();
    clearHotKeys();
    addHotKeys(keys.toString(QKeySequence::PortableText));
    // addHotKeys says nothing for no keys; the menu texts and the modifier
    // combinations must still learn that the keys are gone.
    if (had && m_hotKeys.isEmpty())
        emit hotkeysChanged();
}

void HotKeysHolder::clearHotKeys()
{
    // Each key leaves the list before it is deleted, so the list never holds a dead pointer.
    while (!m_hotKeys.isEmpty())
        delete m_hotKeys.takeFirst();
}

QList<QKeySequence> HotKeysHolder::keySequences() const
{
    QList<QKeySequence> result;
    for (const HotKey *hotKey : m_hotKeys)
        result << hotKey->keySequence();
    return result;
}

QKeySequence HotKeysHolder::keySequence() const
{
    QStringList texts;
    for (const HotKey *hotKey : m_hotKeys)
        texts << hotKey->keySequence().toString(QKeySequence::PortableText);
    return QKeySequence(texts.join(QStringLiteral(", ")), QKeySequence::PortableText);
}

// Blockers are kept as a set, not a count: imposing one twice still takes a single lift. With
// SWITCH and EXECUTION both imposed, lifting SWITCH leaves the keys off until EXECUTION is lifted
// too.
void HotKeysHolder::setEnabled(bool enabled, Blocker blocker)
{
    if (enabled)
        m_imposed.remove(blocker);
    else if (!m_ignored.contains(blocker))
        m_imposed.insert(blocker);
    updateState();
}

void HotKeysHolder::onHotKeyAdded(HotKey *hotKey)
{
    Q_UNUSED(hotKey)
}

void HotKeysHolder::updateState()
{
    const bool unblocked = m_imposed.isEmpty();
    if (unblocked == m_unblocked)
        return;
    // Stored before the keys are told, so code they reach already sees the new state.
    m_unblocked = unblocked;
    // A copy: ending a held press may reach code that edits the list.
    const QList<HotKey *> hotKeys = m_hotKeys;
    for (HotKey *hotKey : hotKeys)
        hotKey->setEnabled(unblocked);
}

void HotKeysHolder::setActive(bool active)
{
    if (active == m_active)
        return;
    // The flag is kept even when ACTIVE is ignored, so it is still serialized though it blocks
    // nothing. The call below is virtual, which lets ModifierHotkeys pass the switch on to its
    // combinations.
    m_active = active;
    setEnabled(active, ACTIVE);
}

void HotKeysHolder::exemptFromBlockers(bool keepActive)
{
    const QMetaEnum blockers = QMetaEnum::fromType<Blocker>();
    // Walks the enumeration itself, so a blocker added later is exempted as well.
    for (int i = 0; i < blockers.keyCount(); ++i)
        m_ignored.insert(Blocker(blockers.value(i)));
    if (keepActive)
        m_ignored.remove(ACTIVE);
}

void HotKeysHolder::ignoreBlocker(Blocker blocker)
{
    m_ignored.insert(blocker);
}

// --- SerializableHolder --------------------------------------------------------------

SerializableHolder::SerializableHolder(int id, const QString &name, QObject *parent)
    : HotKeysHolder(name, parent)
    , m_id(id)
    , m_key(HotKeys::actionKey(id))
{
}

bool SerializableHolder::assign(const SerializableHolder &other)
{
    if (other.id() != m_id)
        return false;
    // Compared first because setKeySequence deletes and recreates the hot keys and emits
    // hotkeysChanged even for equal keys.
    const bool keysDiffer = keySequence() != other.keySequence();
    const bool activeDiffers = isActive() != other.isActive();
    if (!keysDiffer && !activeDiffers)
        return false;
    if (keysDiffer)
        setKeySequence(other.keySequence());
    if (activeDiffers)
        setActive(other.isActive());
    return true;
}

QString SerializableHolder::serialize() const
{
    return QStringLiteral("active_%1 | ").arg(isActive() ? 1 : 0) + keySequence().toString(QKeySequence::PortableText);
}

void SerializableHolder::deserialize(const QString &value)
{
    // An empty value differs from one without keys: "active_1 | " goes on and clears the holder's
    // keys.
    if (value.isEmpty())
        return;
    QString keys = value;
    bool active = true;
    if (value.startsWith(activePrefix)) {
        // "active_", the flag and " | ": the keys begin at 11.
        keys = value.mid(11);
        // In "active_0 | F2" the flag is at position 7, so "0" means inactive. Any other
        // character, or a text that ends at the prefix, means active.
        active = value.size() <= 7 || value.at(7) != QLatin1Char('0');
    }
    setKeySequence(QKeySequence(keys, QKeySequence::NativeText));
    setActive(active);
}

// --- ModifierHotkeys -----------------------------------------------------------------

ModifierHotkeys::ModifierHotkeys(int id, const QString &name, const QString &modifier, const QList<Action *> &actions)
    : SerializableHolder(id, name, actions.isEmpty() ? nullptr : actions.first()->parent())
    , m_modifier(modifier)
{
    for (Action *action : actions)
        watchAction(action);
}

void ModifierHotkeys::watchAction(Action *action)
{
    // The action is the parent and so deletes the external holder; the list here only refers to
    // it.
    auto *external = new ExternalHotkeys(name(), action);
    connect(action, &HotKeysHolder::hotkeysChanged, this, [this, external]() { updateExternal(external); });
    updateExternal(external);
    m_externals.append(external);
}

void ModifierHotkeys::updateExternal(ExternalHotkeys *external)
{
    // An action with keys A and F3 and the modifier Alt gives "Alt+A, Alt+F3". An action without
    // keys leaves the external holder without keys as well.
    QStringList keys;
    for (const QKeySequence &key : external->watchedAction()->keySequences())
        keys << m_modifier + QLatin1Char('+') + key.toString(QKeySequence::PortableText);
    external->setKeySequence(QKeySequence(keys.join(QStringLiteral(", ")), QKeySequence::PortableText));
}

void ModifierHotkeys::setEnabled(bool enabled, Blocker blocker)
{
    // Each external holder keeps its own blocker set, so every change must be repeated on it; the
    // watched actions are not touched.
    SerializableHolder::setEnabled(enabled, blocker);
    for (ExternalHotkeys *external : m_externals)
        external->setEnabled(enabled, blocker);
}

// --- ExternalHotkeys -----------------------------------------------------------------

ExternalHotkeys::ExternalHotkeys(const QString &name, Action *watched) : HotKeysHolder(name, watched), m_watched(watched)
{
    // Taken over at construction, so the action must already have its factory when it is watched;
    // otherwise the combinations get no hot keys.
    setFactory(watched->factory());
}

void ExternalHotkeys::onHotKeyAdded(HotKey *hotKey)
{
    // These connections vanish with the hot key, so each key made by a rebuild is connected anew
    // here.
    connect(hotKey, &HotKey::pressed, m_watched, &Action::started);
    connect(hotKey, &HotKey::released, m_watched, &Action::finished);
}

} // namespace hotkey
