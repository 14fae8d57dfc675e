#pragma once

#include <QObject>

// The command bindings that replace G-code words by macros.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class CommandBindingManager : public QObject
{
    Q_OBJECT
public:
    explicit CommandBindingManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("CommandBindingManager")); }
};
