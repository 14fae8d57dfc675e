#pragma once

#include "controller/command/Command.h"

#include <QObject>
#include <QPointer>

class ScriptVars;

namespace controller {
class Controller;
}

// The probe answer ("PRB:" of a G38.2 line, outside its comments) of a
// macro's or a console command's probing goes to the scripts' "prb", in
// millimetres as the macros write it after "G21"; probe and program runs
// read their own answers.
class ProbeAnswerFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the controller's queue from now on (a direct connection to its
    // commandSent, so that an answer in the same turn is not missed).
    ProbeAnswerFollower(controller::Controller *controller, ScriptVars *vars, QObject *parent = nullptr);

private:
    void onCommandSent(const controller::command::TCommand &command);

    QPointer<controller::Controller> m_controller;
    QPointer<ScriptVars> m_vars;
};
