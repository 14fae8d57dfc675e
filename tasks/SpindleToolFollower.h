#pragma once

#include "controller/command/Command.h"

#include <QObject>
#include <QPointer>

class ScriptVars;

namespace controller {
class Controller;
}

// The tool in the spindle as the commands sent say it, whoever sent them (a
// program, a macro, the console, a panel), kept in the script variables.
// Every written command is watched from the moment it is written (a direct
// connection to the queue's commandSent: the answer may come in the same
// turn of the event loop).
//
// Outside a tool-change macro a T word selects the next tool and an M6 the
// board takes changes to it; a tool-change macro's own T lines say which tool
// it put in (T0 after a drop) unless a framed change follows them itself. An
// error answer puts back what the line changed. A tool table line's T word
// ("G10L1P1...T1") names an entry's tool and changes nothing; a word inside
// a comment is no word.
class SpindleToolFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the controller's queue from now on; without variables nothing
    // is kept.
    SpindleToolFollower(controller::Controller *controller, ScriptVars *vars, QObject *parent = nullptr);

    void onCommandSent(const controller::command::TCommand &command);

private:
    QPointer<ScriptVars> m_vars;
};
