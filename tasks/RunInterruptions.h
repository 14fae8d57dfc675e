#pragma once

#include "core/UserInterface.h"

#include <QObject>
#include <QPointer>

class ActiveProgramHolder;
class MainExecutor;
class ProgramWithData;

namespace controller {
class Controller;
}

// What a run becomes when the board goes from under it: the link lost, the
// board reset, or an alarm. Each aborts the current run at once (nothing is
// in flight any more, and nothing is sent again when the board comes back);
// the run's record stays for a resume. An alarm ends the run so that the
// operator can unlock or home at once: the board in Alarm takes none of the
// run's lines, and the line the run reached is logged.
//
// A lost link also tells the operator where the running program was: the
// moment the link closes (a direct connection, while the run is still the
// current one) the running program is noted; once the lines the board sent
// before are handled (a queued connection) its interrupted line is read and
// "Job interrupted: link lost at line %1" (one-based) is logged and told, as a
// Warning with Ok: the board may have run on with what it buffered, or
// stopped at once, and the operator must look at the machine. No program
// running, nothing is told.
//
// stateChanged follows each abort, for the window's controls.
class RunInterruptions : public QObject
{
    Q_OBJECT
public:
    // Follows the controller's link and resets from now on; the user
    // interface is the application's unless set.
    RunInterruptions(MainExecutor *executor, ActiveProgramHolder *programs, controller::Controller *controller,
                     QObject *parent = nullptr);

    void setUserInterface(AUserInterface *ui) { m_ui = ui; }

    // The link closes: notes the program that ran.
    void noteLinkLoss();
    // Queued behind what the board sent before: aborts, and tells the line.
    void onLinkLost();
    // The board is being reset.
    void onReset();
    // The board's state changed: an alarm ends the run.
    void onStatus();

signals:
    void stateChanged();
    void dialogShown(ADialog *dialog);

private:
    MainExecutor *m_executor;
    ActiveProgramHolder *m_programs;
    QPointer<controller::Controller> m_controller;
    bool m_inAlarm = false;
    QPointer<AUserInterface> m_ui;
    // The program that ran when the link went.
    QPointer<ProgramWithData> m_linkLostProgram;
};
