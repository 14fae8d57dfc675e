#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace hotkey {

class Action;
class HotKey;
class HotkeyFactory;

// The hot keys of one action and the three independent reasons to switch
// them off. The hot keys are enabled exactly while no blocker is imposed:
// SWITCH is the keyboard-control switch, ACTIVE the operator's per-action
// switch, EXECUTION a running program. A holder may ignore blockers
// (exemptFromBlockers, ignoreBlocker): an ignored blocker is never imposed
// on it.
//
// Key texts are Qt's key-sequence texts; one text of comma-separated keys
// gives one hot key per key, at most four (a QKeySequence holds four). The
// first non-empty text a holder is given is its default.
class HotKeysHolder : public QObject
{
    Q_OBJECT
public:
    enum Blocker { SWITCH = 0, ACTIVE = 1, EXECUTION = 2 };
    Q_ENUM(Blocker)

    HotKeysHolder(const QString &name, QObject *parent);
    ~HotKeysHolder() override;

    void setFactory(HotkeyFactory *factory) { m_factory = factory; }
    HotkeyFactory *factory() const { return m_factory; }
    QString name() const { return m_name; }
    QString defaultKeys() const { return m_defaultKeys; }

    // Nothing for an empty sequence; otherwise a new hot key through the
    // factory, enabled as the holder is, then onHotKeyAdded.
    void addHotKey(const QKeySequence &keys);
    // One hot key per key of the text; emits hotkeysChanged unless the text
    // holds no key.
    void addHotKeys(const QString &text);
    // Replaces every hot key by the keys of the sequence.
    void setKeySequence(const QKeySequence &keys);
    void clearHotKeys();
    const QList<HotKey *> &hotKeys() const { return m_hotKeys; }
    QList<QKeySequence> keySequences() const;
    // All keys in one sequence ("ScrollLock, F3").
    QKeySequence keySequence() const;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Every blocker ignored; with keepActive the ACTIVE switch still counts.
    void exemptFromBlockers(bool keepActive);
    void ignoreBlocker(Blocker blocker);
    bool isActiveSwitchable() const { return !m_ignored.contains(ACTIVE); }
    bool ignoresBlocker(Blocker blocker) const { return m_ignored.contains(blocker); }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // No blocker imposed: the hot keys may fire.
    bool isUnblocked() const { return m_unblocked; }

public slots:
    // Lifts (enabled) or imposes the blocker, then updates the hot keys.
    virtual void setEnabled(bool enabled, hotkey::HotKeysHolder::Blocker blocker);
    virtual void onHotKeyAdded(hotkey::HotKey *hotKey);

signals:
    void hotkeysChanged();

protected:
    void updateState();

private:
    HotkeyFactory *m_factory = nullptr;
    bool m_active = true;
    bool m_unblocked = true;
    bool m_editable = true;
    QSet<Blocker> m_imposed;
    QSet<Blocker> m_ignored;
    QString m_defaultKeys;
    QList<HotKey *> m_hotKeys;
    QString m_name;
};

// A holder stored in "hotkeys.ini": an action id and the entry name of it
// (the enumerator name of the id).
class SerializableHolder : public HotKeysHolder
{
    Q_OBJECT
public:
    SerializableHolder(int id, const QString &name, QObject *parent);

    int id() const { return m_id; }
    QString key() const { return m_key; }

    // Copies the keys and the active flag of a holder of the same id when
    // they differ; true when anything changed.
    bool assign(const SerializableHolder &other);
    // "active_1 | F2": the active flag, then the keys.
    QString serialize() const;
    // Reads such a value. Without the "active_" prefix the whole value is a
    // key list of an active holder; an empty value changes nothing.
    void deserialize(const QString &value);

private:
    int m_id;
    QString m_key;
};

class ExternalHotkeys;

// Makes modifier-plus-key combinations reach the plain actions (Alt+4 still
// moves X left); the jog controller reads the held modifier itself. It owns
// no keys: per watched action an external holder follows that action's
// keys with the modifier in front, and switching this holder off switches
// all of them off while the plain keys keep their own state.
class ModifierHotkeys : public SerializableHolder
{
    Q_OBJECT
public:
    // The parent is the first action's parent (its group).
    ModifierHotkeys(int id, const QString &name, const QString &modifier, const QList<Action *> &actions);

    QString modifier() const { return m_modifier; }
    const QList<ExternalHotkeys *> &externals() const { return m_externals; }
    void watchAction(Action *action);
    void updateExternal(ExternalHotkeys *external);

public slots:
    void setEnabled(bool enabled, hotkey::HotKeysHolder::Blocker blocker) override;

private:
    QString m_modifier;
    QList<ExternalHotkeys *> m_externals;
};

// The modifier combinations of one action; their presses and releases are
// the action's own started and finished.
class ExternalHotkeys : public HotKeysHolder
{
    Q_OBJECT
public:
    ExternalHotkeys(const QString &name, Action *watched);

    Action *watchedAction() const { return m_watched; }

public slots:
    void onHotKeyAdded(hotkey::HotKey *hotKey) override;

private:
    Action *m_watched;
};

} // namespace hotkey
