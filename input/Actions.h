#pragma once

#include "input/HotKeys.h"
#include "input/HotKeysHolder.h"

#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class IKeyPress;

namespace hotkey {

class Actions;
class HotkeyFactory;

// One operator action with its hot keys. A press of one of its keys (or of
// a modifier combination of them) is started, its release finished; the
// argument tells the repeats of a held key. Other input devices emit the
// two signals themselves (false on press and release). Its key source
// (keyPress) sends pressed and released for the first press and the final
// release only: what the jog controller follows.
//
// What the action does is connected to fired: once per press, since an
// action that toggles, starts a cycle or moves to a place (pause, spindle,
// probe, home, start, a view toggle) must not do it again and again while
// its key is held. Only an action that acts while held (an override that
// steps, setRepeatable) fires again on each auto-repeat.
class Action : public SerializableHolder
{
    Q_OBJECT
public:
    Action(int id, const QString &name, QObject *parent);

    IKeyPress *keyPress() const { return m_keyPress; }
    // Fires on every auto-repeat too; off by default.
    void setRepeatable(bool repeatable) { m_repeatable = repeatable; }
    bool isRepeatable() const { return m_repeatable; }
    // The operator's press and release at once (a menu click).
    void trigger();
    // "&" when asked, the name, and a tab and the keys when there are keys.
    QString actionText(bool withAmpersand) const;
    // Runs the call unless a call is running already: what breaks the loop
    // between a menu entry and its action.
    void triggerGuard(const std::function<void()> &call);

public slots:
    void onHotKeyAdded(hotkey::HotKey *hotKey) override;

signals:
    void started(bool autoRepeat);
    void finished(bool autoRepeat);
    // The action acts: at a press's start, and at its repeats when the
    // action is repeatable.
    void fired();

private:
    bool m_inTrigger = false;
    bool m_repeatable = false;
    IKeyPress *m_keyPress;
};

// The actions of one group of the hot-keys dialog.
class ActionsGroup : public QObject
{
    Q_OBJECT
public:
    ActionsGroup(int id, const QString &title, Actions *parent);

    int id() const { return m_id; }
    QString key() const { return m_key; }
    QString title() const { return m_title; }
    const QMap<int, Action *> &actions() const { return m_actions; }
    const QMap<int, SerializableHolder *> &holders() const { return m_holders; }

    Action *addAction(int id, const QString &text);
    ModifierHotkeys *addModifierHotkeys(int id, const QString &text, const QString &modifier,
                                        const QList<Action *> &actions);
    void setBlockerExempt(bool keepActive);

private:
    int m_id;
    QString m_key;
    QString m_title;
    QMap<int, Action *> m_actions;
    QMap<int, SerializableHolder *> m_holders;
    HotkeyFactory *m_factory;
};

// The registry of the hot-key actions: the fixed table of groups and
// actions with their default keys overlaid by "hotkeys.ini", and the
// keyboard-control switch. The application has one, installed on the main
// window; each hot-keys dialog builds a private one without a window as its
// working copy, whose keys never fire.
//
// Repeatable (fire on each auto-repeat): 23, 24, 26 and 27, the overrides
// that step; every other action fires once per press.
//
// Availability (a holder's keys work while no blocker is imposed on it):
//   ids 1-4 (view toggles)           ignore SWITCH and EXECUTION
//   ids 23-27, 29, 31 (overrides,    ignore EXECUTION: they work while a
//   spindle, pause, abort)           program runs
//   id 30 (send or pause)            ignores every blocker
//   all others, 20 and 21 included   obey all three
// The switch is the SWITCH blocker; the executor's start and end impose and
// lift EXECUTION (blockForExecution, unblockAfterExecution).
class Actions : public QObject
{
    Q_OBJECT
public:
    explicit Actions(QObject *parent = nullptr);
    ~Actions() override;

    // The application's registry; null while there is none.
    static Actions *instance();

    // Builds the table with plain hot keys, which no window fires (a
    // working copy, code without widgets). A window's registry is
    // installed on it by input/ui's installOnWindow.
    void install();
    void createDefaultActions();

    // Null for ids without an action (0, 20, 21 and unknown ids).
    Action *action(int id) const { return m_actions.value(id); }
    const QMap<int, Action *> &actions() const { return m_actions; }
    const QMap<int, SerializableHolder *> &holders() const { return m_holders; }
    const QMap<int, ActionsGroup *> &groups() const { return m_groups; }
    HotkeyFactory *factory() const { return m_factory; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    void setHoldersEnabled(bool enabled, HotKeysHolder::Blocker blocker);
    void blockForExecution() { setHoldersEnabled(false, HotKeysHolder::EXECUTION); }
    void unblockAfterExecution() { setHoldersEnabled(true, HotKeysHolder::EXECUTION); }

    // (action name, key text) of the first action, in id order, with a hot
    // key of exactly this portable text; two empty texts otherwise.
    QPair<QString, QString> findByKeyText(const QString &text) const;
    // Copies the changed holders of a working copy; writes "hotkeys.ini"
    // once when anything changed, else leaves the file alone.
    void applyFrom(const Actions &source);

signals:
    void enabledChanged();

private:
    ActionsGroup *addGroup(int id, const QString &title);
    void rebuildMaps();

    QMap<int, ActionsGroup *> m_groups;
    QMap<int, Action *> m_actions;
    QMap<int, SerializableHolder *> m_holders;
    HotkeyFactory *m_factory;
    bool m_enabled = true;
};

} // namespace hotkey
