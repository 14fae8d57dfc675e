#pragma once

#include <QObject>

// The command bindings that replace G-code words by macros.
// Placeholder until its subsystem is built: exists so the start-up order holds;
// a load finds no binding and announces that it ran.
class CommandBindingManager : public QObject
{
    Q_OBJECT
public:
    explicit CommandBindingManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("CommandBindingManager")); }

    // Reloads the bindings of the controller whose id the board information carries.
    void loadBindings() { emit bindingsLoaded(); }

signals:
    void bindingsLoaded();
};
