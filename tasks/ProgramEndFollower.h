#pragma once

#include "controller/command/Command.h"

#include <QObject>
#include <QPointer>

class ProgramExecutor;

namespace controller {
class Controller;
}

// A program's end as the board takes it, whoever sent it.
//
// - A program end (M2, M30 as a word of the line without its comments)
//   answered "ok" by a board that does not say "[Pgm End]" itself empties
//   the send queue: the board dropped what followed it. queueEmptied tells
//   so (the board's modes went back to its defaults with it).
// - The main run's own M2 (onRunLineSent) remembers the coordinate system
//   the run used, and the run's completion (onRunDone) selects it again: the
//   board's program end selected G54.
class ProgramEndFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the controller's queue from now on (a direct connection to its
    // commandSent, so that an answer in the same turn is not missed).
    explicit ProgramEndFollower(controller::Controller *controller, QObject *parent = nullptr);

    // Follows a main run while the context lives: its lines as they are
    // written (onRunLineSent) and its end (onRunDone, acting for the run's
    // hold of the board, so the system put back goes as the run's own line).
    void followRun(ProgramExecutor *run, QObject *context);
    // A line of the main run was written.
    void onRunLineSent(const controller::command::TCommand &command);
    // The main run ended; completed: it ran to its end.
    void onRunDone(bool completed);

signals:
    void queueEmptied();

private:
    void onCommandSent(const controller::command::TCommand &command);

    QPointer<controller::Controller> m_controller;
};
