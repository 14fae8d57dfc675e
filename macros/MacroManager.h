#pragma once

#include <QObject>

// The user macros of the connected controller.
// Placeholder until its subsystem is built: exists so the start-up order holds;
// a load finds no macro and announces that it ran.
class MacroManager : public QObject
{
    Q_OBJECT
public:
    explicit MacroManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("MacroManager")); }

    // Reloads the macros of the controller whose id the board information carries.
    void loadMacros() { emit macrosLoaded(); }

signals:
    void macrosLoaded();
};
