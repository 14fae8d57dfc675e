#pragma once

#include "controller/command/Command.h"
#include "core/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Executable;
class IControlFunctions;
class IMainExecutor;
class ProgramExecutor;
class ScriptVars;

namespace controller {
class Controller;
}

// What the program makes of the commands it sends, whoever sent them (a
// program, a macro, the console, a panel): the machine's side of the link,
// kept apart from any window so that it runs the same with one or without.
//
// - Every written command is watched from the moment it is written (a direct
//   connection to the queue's commandSent: the answer may come in the same
//   turn of the event loop).
// - T words and M6 keep the script variables' tool in the spindle: outside a
//   tool-change macro a T word selects the next tool and an M6 the board
//   takes changes to it; a tool-change macro's own T lines say which tool it
//   put in (T0 after a drop) unless a framed change follows them itself. An
//   error answer puts back what the line changed. A tool table line's T word
//   ("G10L1P1...T1") names an entry's tool and changes nothing.
// - A program end (M2, M30 as a word of the line without comments) answered
//   "ok" by a board that does not say "[Pgm End]" itself empties the send
//   queue: the board dropped what followed; the parser state is then stale.
// - The probe answer ("PRB:" of a G38.2 line) of a macro's or a console
//   command's probing goes to the scripts' "prb"; probe and program runs
//   read their own answers.
// - The parser state ("$G") is asked for again when it may have changed
//   (a reset, a run aborted, the pendant handing back control, a program end,
//   the check mode left) on the next refresh(), and each answer is told by
//   parserStateAnswered.
// - A run's error answer holds the board at once ("!"), so that what it
//   still buffers does not run while the operator reads the message; a run
//   that stopped translating aborts and stops the spindle ("M5").
class CommandFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the controller's queue from now on; the others may be null
    // (no tool tracking without the variables, no homing check without the
    // machine's functions, no run state without the main executor).
    CommandFollower(controller::Controller *controller, ScriptVars *vars, IMainExecutor *mainExecutor,
                    IControlFunctions *functions, QObject *parent = nullptr);

    void onCommandSent(const controller::command::TCommand &command);
    void onCommandResponse(const controller::command::TCommand &command);

    // Asks for the parser state when it is dirty, the board is identified
    // and connected and the machine does not home. While nothing runs the
    // query gets two seconds for its answer; after its end (answered or not)
    // the state is dirty again, so that the next refresh asks anew.
    void refresh();
    void setParserStateDirty(bool dirty) { m_parserStateDirty = dirty; }
    bool isParserStateDirty() const { return m_parserStateDirty; }

    // Toggling the check mode ("$C"); leaving it selects the remembered
    // coordinate system again once the board answered.
    void toggleCheckMode(bool leaving);
    // A line of the main run was written: M2 remembers the coordinate
    // system, which the run's completion selects again.
    void onProgramLineSent(const controller::command::TCommand &command);
    void onProgramRunDone(bool completed);
    // The main run answered an error: the board holds its motion ("!").
    void holdAfterError();
    // The main run stopped producing lines: it is aborted and the spindle
    // stopped ("M5"); the queue's state goes to the log.
    void onHang();

signals:
    // The first line of each "$G" answer that refresh() asked for.
    void parserStateAnswered(const QString &state);

private:
    QPointer<controller::Controller> m_controller;
    QPointer<ScriptVars> m_vars;
    IMainExecutor *m_mainExecutor;
    IControlFunctions *m_functions;
    bool m_parserStateDirty = false;
};
