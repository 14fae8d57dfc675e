#pragma once

#include "execution/ICommandBindings.h"

#include <QObject>

// The command bindings that replace G-code words by macros.
// Placeholder until its subsystem is built: it holds no binding, so every
// program line is sent as written; a load finds no binding and announces
// that it ran.
class CommandBindingManager : public QObject, public ICommandBindings
{
    Q_OBJECT
public:
    explicit CommandBindingManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("CommandBindingManager")); }

    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *runContext) override
    {
        Q_UNUSED(line)
        Q_UNUSED(owner)
        Q_UNUSED(runContext)
        return {};
    }

    // Reloads the bindings of the controller whose id the board information carries.
    void loadBindings() { emit bindingsLoaded(); }

signals:
    void bindingsLoaded();
};
