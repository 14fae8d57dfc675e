#pragma once

#include <QObject>

// Gamepad profiles and connected pads.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class GamepadManager : public QObject
{
    Q_OBJECT
public:
    explicit GamepadManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("GamepadManager")); }
};
