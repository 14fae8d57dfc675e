#pragma once

#include "input/Gamepad.h"
#include "input/GamepadSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

// Where the controllers come from: Qt Gamepad's manager in the program,
// a fake in tests. Reports each controller plugged in and pulled out.
class GamepadSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<int> connectedGamepads() const = 0;
    virtual QString gamepadName(int deviceId) const = 0;

signals:
    void gamepadConnected(int deviceId);
    void gamepadDisconnected(int deviceId);
};

// Qt Gamepad's manager as the source (QGamepadManager::instance()).
GamepadSource *qtGamepadSource(QObject *parent = nullptr);

// The connected game controllers, one Gamepad each in the source's order,
// and the current one: the first with the name of the "gamepadDevice"
// setting, which gets the stored profile (id 1) and whose bindings are on.
// Every controller plugged in rebuilds the whole list, reselects, reloads
// and rebinds. A controller pulled out is unbound at once (its held
// actions finish) and stays listed until the next rebuild.
//
// Bindings can be held off: while anyone holds them (the gamepad settings
// page while it is shown, the main window while it is minimised), every pad
// is unbound and nothing binds the current one again, neither a rebind (a
// board identified and its macros reloaded, a pad plugged in) nor another
// holder letting go; the last one to let go binds it. So a button tried on
// the settings page only lights up, whatever else happens meanwhile. The
// main window rebinds after the macros are reloaded. GUI thread only.
class GamepadManager : public QObject
{
    Q_OBJECT
public:
    // Takes the source (Qt Gamepad's when null) as a child.
    explicit GamepadManager(QObject *parent = nullptr, GamepadSource *source = nullptr);
    ~GamepadManager() override;

    // The application's manager, else the one made last; null when there is none.
    static GamepadManager *instance();

    const QList<Gamepad *> &gamepads() const { return m_gamepads; }
    Gamepad *current() const { return m_current; }
    // Stores it; binds and unbinds nothing.
    void setCurrent(Gamepad *gamepad);

    // Deletes the list and builds it again from the source; no pad is
    // current after it. gamepadsChanged follows.
    void refreshGamepads();
    bool selectCurrent();
    // Applies the stored profile with id 1 to the current pad (the live
    // connections stay until the next rebind).
    void loadBindings();
    // Unbinds the current pad, then binds it again unless the bindings are
    // held off.
    void rebindActions();
    void unbindAll();
    // Holds the bindings off until the holder lets go (or is destroyed):
    // every pad is unbound at once.
    void holdBindings(QObject *holder);
    // Lets go of a hold and rebinds (which binds only when no hold is left).
    void releaseBindings(QObject *holder);
    bool areBindingsHeld() const { return !m_holds.isEmpty(); }
    bool isHolding(QObject *holder) const { return m_holds.contains(holder); }
    void saveProfile(const GamepadProfile &profile, Gamepad *gamepad);

public slots:
    void init(int deviceId);

signals:
    // The list was rebuilt: the pads of the old list are gone.
    void gamepadsChanged();
    // Declared for the interface's completeness; never emitted.
    void executeMacro(QString id);

private:
    void onDisconnected(int deviceId);

    GamepadSource *m_source;
    QList<Gamepad *> m_gamepads;
    Gamepad *m_current = nullptr;
    // Who holds the bindings off, with the watch on its destruction.
    QHash<QObject *, QMetaObject::Connection> m_holds;
};
