#pragma once

#include <QObject>

// The user macros of the connected controller.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class MacroManager : public QObject
{
    Q_OBJECT
public:
    explicit MacroManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("MacroManager")); }
};
