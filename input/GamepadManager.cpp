/*
 * Keeps the list of connected pads in step with a source and decides when the current pad's
 * bindings are live. A connection signal leads to init, which rebuilds the list, picks the current
 * pad by name, loads its stored bindings and binds it; a disconnection only unbinds the pad
 * concerned. The set of holds is shared state that rebindActions consults last, so binding waits
 * until that set is empty.
 */
#include "input/GamepadManager.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"

#include <QGamepadManager>

namespace {

// Follows the newest manager; an older one being destroyed leaves it alone.
GamepadManager *g_instance = nullptr;

class QtGamepadSource : public GamepadSource
{
public:
    explicit QtGamepadSource(QObject *parent)
        : GamepadSource(parent)
        , m_manager(QGamepadManager::instance())
    {
        // Signal to signal, so the manager hears Qt's events through the abstract source and a
        // substitute source needs no other wiring.
        connect(m_manager, &QGamepadManager::gamepadConnected, this, &GamepadSource::gamepadConnected);
        connect(m_manager, &QGamepadManager::gamepadDisconnected, this, &GamepadSource::gamepadDisconnected);
    }
    QList<int> connectedGamepads() const override { return m_manager->connectedGamepads(); }
    QString gamepadName(int deviceId) const override { return m_manager->gamepadName(deviceId); }

private:
    // Qt's shared instance, not owned here.
    QGamepadManager *m_manager;
};

} // namespace

GamepadSource *qtGamepadSource(QObject *parent)
{
    return new QtGamepadSource(parent);
}

// No pads are listed yet: that takes a call to init or refreshGamepads.
GamepadManager::GamepadManager(QObject *parent, GamepadSource *source)
    : QObject(parent)
    , m_source(source ? source : qtGamepadSource(this))
{
    setObjectName(QStringLiteral("GamepadManager"));
    g_instance = this;
    m_source->setParent(this);
    connect(m_source, &GamepadSource::gamepadConnected, this, &GamepadManager::init);
    connect(m_source, &GamepadSource::gamepadDisconnected, this, &GamepadManager::onDisconnected);
}

GamepadManager::~GamepadManager()
{
    // The watches go first, so a holder destroyed later cannot call releaseBindings on a dying
    // manager.
    for (const QMetaObject::Connection &watch : qAsConst(m_holds))
        disconnect(watch);
    m_holds.clear();
    if (g_instance == this)
        g_instance = nullptr;
    // Cleared before the pads are deleted, because rebindActions and loadBindings do nothing
    // without a current pad.
    m_current = nullptr;
    qDeleteAll(m_gamepads);
    m_gamepads.clear();
}

GamepadManager *GamepadManager::instance()
{
    if (MainProvider *provider = MainProvider::instance()) {
        if (GamepadManager *manager = provider->gamepadManager())
            return manager;
    }
    // Without an application (tests), the manager made last.
    return g_instance;
}

// The pointer is not owned and lasts only until refreshGamepads deletes the pads. rebindActions
// touches just the current pad, so the previous one must be unbound separately.
void GamepadManager::setCurrent(Gamepad *gamepad)
{
    m_current = gamepad;
}

// The order matters: selection needs the new list, loading needs a selected pad, and the loaded
// bindings take effect only at the rebind. Without a matching pad the list is still refreshed, but
// nothing is loaded or bound.
void GamepadManager::init(int deviceId)
{
    Q_UNUSED(deviceId)
    refreshGamepads();
    if (!selectCurrent())
        return;
    loadBindings();
    rebindActions();
}

void GamepadManager::refreshGamepads()
{
    // A bound pad finishes its actions before it goes: a held stick must
    // not jog on when no pad of its name comes back.
    const QList<Gamepad *> old = m_gamepads;
    // Emptied before the old pads are unbound, so code reached by a finishing action finds no pad
    // about to be deleted.
    m_gamepads.clear();
    m_current = nullptr;
    for (Gamepad *gamepad : old) {
        gamepad->unbindActions();
        delete gamepad;
    }
    const QList<int> ids = m_source->connectedGamepads();
    for (const int id : ids) {
        // selectCurrent compares this text, so pads without a name share the fallback and the
        // first of them wins.
        QString name = m_source->gamepadName(id);
        if (name.isEmpty())
            name = tr("Xbox gamepad");
        m_gamepads << new Gamepad(name, id);
    }
    emit gamepadsChanged();
}

bool GamepadManager::selectCurrent()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    const QString wanted = settings ? settings->gamepadDevice.value() : QString();
    m_current = nullptr;
    for (Gamepad *gamepad : qAsConst(m_gamepads)) {
        if (gamepad->name() == wanted) {
            m_current = gamepad;
            return true;
        }
    }
    return false;
}

void GamepadManager::loadBindings()
{
    if (!m_current)
        return;
    const QMap<GamepadProfile, GamepadBindings> profiles = GamepadSettings().load();
    // Keys are ordered by id, then name. Only the first entry with id 1 is applied; without one
    // the pad keeps the bindings it has.
    for (auto it = profiles.constBegin(); it != profiles.constEnd(); ++it) {
        if (it.key().id != 1)
            continue;
        for (auto binding = it.value().constBegin(); binding != it.value().constEnd(); ++binding)
            m_current->setBinding(binding.key(), binding.value());
        return;
    }
}

void GamepadManager::rebindActions()
{
    if (!m_current)
        return;
    m_current->unbindActions();
    if (m_holds.isEmpty())
        m_current->bindActions();
}

void GamepadManager::holdBindings(QObject *holder)
{
    if (!holder || m_holds.contains(holder))
        return;
    // One hold per holder, however often it asks, so one release is enough. The captured pointer
    // serves only as a key, since the holder is already being destroyed when the watch fires.
    m_holds.insert(holder, connect(holder, &QObject::destroyed, this, [this, holder]() { releaseBindings(holder); }));
    unbindAll();
}

void GamepadManager::releaseBindings(QObject *holder)
{
    // The entry is taken out before the rebind, which checks whether holds remain. With holders A
    // and B, releasing A leaves one entry and the pad stays unbound; releasing B leaves none and
    // binds it.
    if (m_holds.contains(holder))
        disconnect(m_holds.take(holder));
    rebindActions();
}

void GamepadManager::unbindAll()
{
    for (Gamepad *gamepad : qAsConst(m_gamepads))
        gamepad->unbindActions();
}

void GamepadManager::saveProfile(const GamepadProfile &profile, Gamepad *gamepad)
{
    if (!gamepad || !gamepad->gamepadActions())
        return;
    GamepadSettings().save(profile, gamepad->gamepadActions()->bindings());
}

void GamepadManager::onDisconnected(int deviceId)
{
    // A pad pulled out must not leave a held jog running.
    for (Gamepad *gamepad : qAsConst(m_gamepads)) {
        if (gamepad->deviceId() == deviceId)
            gamepad->unbindActions();
    }
}
