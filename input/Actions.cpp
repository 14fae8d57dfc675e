/*
 * Builds the application's actions in groups, gives them default keys and then loads the stored
 * bindings over them. A key press or release reaches its action as started or finished, and from
 * there becomes fired and the signals of the action's IKeyPress. Groups own their actions, while
 * Actions keeps flat maps by id over all groups, which serve lookup, enabling and copying. Those
 * maps hold only what rebuildMaps() has collected, so it has to run after the groups are filled
 * and before anything is looked up.
 */
#include "input/Actions.h"

#include "core/IKeyPress.h"
#include "core/MainProvider.h"
#include "input/HotKey.h"
#include "input/HotKeySettings.h"


namespace hotkey {

// --- Action --------------------------------------------------------------------------

Action::Action(int id, const QString &name, QObject *parent)
    : SerializableHolder(id, name, parent)
    , m_keyPress(new IKeyPress(this))
{
    // Auto-repeats are dropped, so a held key that starts three times, the last two as repeats,
    // gives one pressed().
    connect(this, &Action::started, m_keyPress, [this](bool autoRepeat) {
        if (!autoRepeat)
            emit m_keyPress->pressed();
    });
    // The repeat flag is read at each signal, so setRepeatable() works after construction. The
    // same three starts give three fired() when repeatable, otherwise one.
    connect(this, &Action::started, this, [this](bool autoRepeat) {
        if (!autoRepeat || m_repeatable)
            emit fired();
    });
    // Repeated releases are dropped like repeated presses, which keeps pressed() and released()
    // paired while a key is held.
    connect(this, &Action::finished, m_keyPress, [this](bool autoRepeat) {
        if (!autoRepeat)
            emit m_keyPress->released();
    });
}

// Signals are chained to signals, so the key's auto-repeat flag arrives unchanged and several keys
// can drive one action.
void Action::onHotKeyAdded(HotKey *hotKey)
{
    connect(hotKey, &HotKey::pressed, this, &Action::started);
    connect(hotKey, &HotKey::released, this, &Action::finished);
}

// Plays a complete, non-repeating press and release, so listeners of pressed(), fired() and
// released() all react as they would to a key. Blockers are not consulted here.
void Action::trigger()
{
    emit started(false);
    emit finished(false);
}

// Joins name and key with a tab, which Qt menus show as a shortcut column: "Console" on F2 with
// the ampersand gives "&Console", a tab, then "F2". Without a key there is no tab.
QString Action::actionText(bool withAmpersand) const
{
    QString text = withAmpersand ? QStringLiteral("&") : QString();
    text += name();
    const QKeySequence keys = keySequence();
    if (!keys.isEmpty())
        text += QLatin1Char('\t') + keys.toString(QKeySequence::PortableText);
    return text;
}

// Stops an action from re-entering itself: a nested call made while the first is still running is
// dropped, not queued.
void Action::triggerGuard(const std::function<void()> &call)
{
    if (m_inTrigger)
        return;
    m_inTrigger = true;
    // Clearing the flag in a destructor also covers a call that throws. It writes to a member, so
    // the action must still exist when the call returns.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_inTrigger};
    call();
}

// --- ActionsGroup --------------------------------------------------------------------

ActionsGroup::ActionsGroup(int id, const QString &title, Actions *parent)
    : QObject(parent)
    , m_id(id)
    , m_key(HotKeys::groupKey(id))
    , m_title(title)
    , m_factory(parent->factory())
{
}

// The id has to be unique, since inserting it again replaces the earlier entry in both maps. The
// factory is set before the caller gets the action and can add keys to it.
Action *ActionsGroup::addAction(int id, const QString &text)
{
    auto *action = new Action(id, text, this);
    action->setFactory(m_factory);
    m_actions.insert(id, action);
    m_holders.insert(id, action);
    return action;
}

// The holder goes into the holders alone, so walks over the actions, such as setBlockerExempt(),
// pass it by.
ModifierHotkeys *ActionsGroup::addModifierHotkeys(int id, const QString &text, const QString &modifier,
                                                  const QList<Action *> &actions)
{
    auto *holder = new ModifierHotkeys(id, text, modifier, actions);
    holder->setFactory(m_factory);
    m_holders.insert(id, holder);
    return holder;
}

// Reaches only the actions already in the group, so call it after the last one is added.
void ActionsGroup::setBlockerExempt(bool keepActive)
{
    for (Action *action : qAsConst(m_actions))
        action->exemptFromBlockers(keepActive);
}

// --- Actions -------------------------------------------------------------------------

Actions::Actions(QObject *parent) : QObject(parent), m_factory(new HotkeyFactory)
{
    setObjectName(QStringLiteral("Actions"));
}

// The groups are child objects, which QObject would delete only after this body, and so after the
// factory; that is why they are deleted by hand.
Actions::~Actions()
{
    // The groups (and with them every hot key) go before the factory that
    // made their keys.
    qDeleteAll(m_groups);
    m_groups.clear();
    delete m_factory;
}

// Null while there is no provider, so callers have to test the result.
Actions *Actions::instance()
{
    MainProvider *provider = MainProvider::instance();
    return provider ? provider->actions() : nullptr;
}

void Actions::install()
{
    m_factory->registerType(nullptr);
    createDefaultActions();
}

// The new group's actions become visible in the flat maps only with the next rebuildMaps().
ActionsGroup *Actions::addGroup(int id, const QString &title)
{
    auto *group = new ActionsGroup(id, title, this);
    m_groups.insert(id, group);
    return group;
}

void Actions::createDefaultActions()
{
    auto add = [](ActionsGroup *group, int id, const QString &text, const QString &keys) {
        Action *action = group->addAction(id, text);
        action->addHotKeys(keys);
        return action;
    };

    ActionsGroup *common = addGroup(HotKeys::COMMON, tr("Common"));
    add(common, HotKeys::HOTKEYS_ON_OFF, tr("Keyboard control enable/disable"), QStringLiteral("ScrollLock, F3"));
    add(common, HotKeys::CONSOLE, tr("Console"), QStringLiteral("F2"));
    add(common, HotKeys::LEFT_PANEL, tr("Left panel"), QStringLiteral("F1"));
    add(common, HotKeys::VISUALIZATION, tr("Visualization"), QStringLiteral("F4"));
    common->setBlockerExempt(true);

    ActionsGroup *jogging = addGroup(HotKeys::JOGGING, tr("Jogging"));
    add(jogging, HotKeys::JOG_FEED_XY_NEXT, tr("Feed XY next"), QStringLiteral("+"));
    add(jogging, HotKeys::JOG_FEED_XY_PREV, tr("Feed XY previous"), QStringLiteral("-"));
    add(jogging, HotKeys::JOG_FEED_Z_NEXT, tr("Feed Z next"), QStringLiteral("Alt++"));
    add(jogging, HotKeys::JOG_FEED_Z_PREV, tr("Feed Z previous"), QStringLiteral("Alt+-"));
    add(jogging, HotKeys::JOG_STEP_NEXT, tr("Step next"), QStringLiteral("1"));
    add(jogging, HotKeys::JOG_STEP_PREV, tr("Step previous"), QStringLiteral("7"));
    add(jogging, HotKeys::JOG_STOP, tr("Stop jogging"), QStringLiteral("5"));
    QList<Action *> moves;
    moves << add(jogging, HotKeys::JOG_X_LEFT, tr("Move X left"), QStringLiteral("4"));
    moves << add(jogging, HotKeys::JOG_X_RIGHT, tr("Move X right"), QStringLiteral("6"));
    moves << add(jogging, HotKeys::JOG_Y_BACK, tr("Move Y back"), QStringLiteral("2"));
    moves << add(jogging, HotKeys::JOG_Y_AHEAD, tr("Move Y ahead"), QStringLiteral("8"));
    moves << add(jogging, HotKeys::JOG_Z_DOWN, tr("Move Z down"), QStringLiteral("3"));
    moves << add(jogging, HotKeys::JOG_Z_UP, tr("Move Z up"), QStringLiteral("9"));
    moves << add(jogging, HotKeys::JOG_A_BACK, tr("Move A back"), QStringLiteral("]"));
    moves << add(jogging, HotKeys::JOG_A_AHEAD, tr("Move A ahead"), QStringLiteral("\\"));
    // Both modifiers work on the same list of moves, so a new move has to be added to it above
    // these calls.
    jogging->addModifierHotkeys(HotKeys::JOG_MOD_FAST, tr("Fast jogging with max rate"), QStringLiteral("Alt"), moves);
    jogging->addModifierHotkeys(HotKeys::JOG_MOD_1MM, tr("Jogging by 1mm"), QStringLiteral("Ctrl"), moves);
    add(jogging, HotKeys::JOG_XY_WORK_ZERO, tr("Move to XY work zero"), QStringLiteral("w"));
    add(jogging, HotKeys::W_HOME, tr("Move to work zero XYZ"), QStringLiteral("q"));
    add(jogging, HotKeys::M_HOME, tr("Move to machine origin XYZ"), QStringLiteral("a"));
    add(jogging, HotKeys::FEED_PLUS, tr("Increase feed rate"), QStringLiteral("e"));
    add(jogging, HotKeys::FEED_MINUS, tr("Decrease feed rate"), QStringLiteral("d"));

    ActionsGroup *spindle = addGroup(HotKeys::SPINDLE, tr("Spindle"));
    add(spindle, HotKeys::SPINDLE_ON_OFF, tr("Spindle enable/disable"), QStringLiteral("0"));
    add(spindle, HotKeys::SPINDLE_SLOW_DOWN, tr("Spindle slow down"), QStringLiteral("/"));
    add(spindle, HotKeys::SPINDLE_SPEED_UP, tr("Spindle speed up"), QStringLiteral("*"));

    ActionsGroup *gcode = addGroup(HotKeys::GCODE, tr("G code"));
    add(gcode, HotKeys::GCODE_SEND, tr("Send G code"), QStringLiteral("Return, Enter"));
    add(gcode, HotKeys::GCODE_PAUSE, tr("Pause"), QStringLiteral("Backspace"));
    add(gcode, HotKeys::GCODE_SEND_PAUSE, tr("Send G code or pause"), QStringLiteral("Space"));
    add(gcode, HotKeys::GCODE_ABORT, tr("Abort"), QStringLiteral("."));
    add(gcode, HotKeys::GCODE_SAFE_POSITION, tr("Safe position"), QStringLiteral("S"));
    add(gcode, HotKeys::GCODE_ZERO_XY, tr("Zero XY"), QStringLiteral("X"));
    add(gcode, HotKeys::GCODE_ZERO_Z, tr("Zero Z"), QStringLiteral("Z"));
    add(gcode, HotKeys::GCODE_PROBE_Z, tr("Z probe"), QStringLiteral("P"));
    add(gcode, HotKeys::GCODE_INSERT_LINE, tr("Insert line"), QStringLiteral("Insert"));
    add(gcode, HotKeys::GCODE_DELETE_LINE, tr("Delete line"), QStringLiteral("Delete"));

    // The lookups below dereference the result of value(), which is null for an id that is not in
    // the map yet.
    rebuildMaps();
    for (const int id : {HotKeys::GCODE_PAUSE, HotKeys::GCODE_ABORT, HotKeys::FEED_PLUS, HotKeys::FEED_MINUS,
                         HotKeys::SPINDLE_SLOW_DOWN, HotKeys::SPINDLE_SPEED_UP, HotKeys::SPINDLE_ON_OFF})
        m_actions.value(id)->ignoreBlocker(HotKeysHolder::EXECUTION);
    // Holding one of these keys keeps changing the value. The spindle on/off action is left out,
    // so a held key switches it just once.
    for (const int id : {HotKeys::FEED_PLUS, HotKeys::FEED_MINUS, HotKeys::SPINDLE_SLOW_DOWN, HotKeys::SPINDLE_SPEED_UP})
        m_actions.value(id)->setRepeatable(true);
    Action *sendOrPause = m_actions.value(HotKeys::GCODE_SEND_PAUSE);
    sendOrPause->exemptFromBlockers(false);
    sendOrPause->setEditable(false);

    // The stored bindings come after the exemptions: an entry that switches
    // "Send G code or pause" off keeps its flag but cannot block it.
    HotKeySettings().load(this);
}

// Entries are added or replaced but not removed. Ids share one space across groups: of two equal
// ids only one would stay reachable.
void Actions::rebuildMaps()
{
    for (const ActionsGroup *group : qAsConst(m_groups)) {
        for (auto it = group->actions().cbegin(); it != group->actions().cend(); ++it)
            m_actions.insert(it.key(), it.value());
        for (auto it = group->holders().cbegin(); it != group->holders().cend(); ++it)
            m_holders.insert(it.key(), it.value());
    }
}

// Uses a blocker of its own, so switching the keyboard on does not lift an EXECUTION block. The
// signal comes last, when the holders have been told.
void Actions::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    setHoldersEnabled(on, HotKeysHolder::SWITCH);
    emit enabledChanged();
}

void Actions::setHoldersEnabled(bool enabled, HotKeysHolder::Blocker blocker)
{
    for (SerializableHolder *holder : qAsConst(m_holders))
        holder->setEnabled(enabled, blocker);
}

// Compares the exact portable text, so "F2" finds the action bound to it but a localized key name
// may not. The first match wins; two empty strings mean the key is free among the actions, as
// modifier holders are not searched.
QPair<QString, QString> Actions::findByKeyText(const QString &text) const
{
    for (const Action *action : m_actions) {
        for (const HotKey *hotKey : action->hotKeys()) {
            if (hotKey->keySequence().toString(QKeySequence::PortableText) == text)
                return qMakePair(action->name(), text);
        }
    }
    return qMakePair(QString(), QString());
}

// Copies bindings by id and skips ids unknown here. Each match is assigned even after a change was
// seen, and the settings are then written once, or not at all if nothing differed.
void Actions::applyFrom(const Actions &source)
{
    bool changed = false;
    for (SerializableHolder *from : source.holders()) {
        SerializableHolder *to = m_holders.value(from->id());
        if (to && to->assign(*from))
            changed = true;
    }
    if (changed)
        HotKeySettings().save(this);
}

} // namespace hotkey
