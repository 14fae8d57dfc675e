#pragma once

#include <QObject>

// Gamepad profiles and connected pads.
// Placeholder until its subsystem is built: exists so the start-up order holds;
// there are no pads, so there is nothing to bind.
class GamepadManager : public QObject
{
    Q_OBJECT
public:
    explicit GamepadManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("GamepadManager")); }

    // Releases every pad binding (the window is minimized).
    void unbindAll() {}
    // Applies the bindings of the current controller again.
    void rebindActions() {}
};
