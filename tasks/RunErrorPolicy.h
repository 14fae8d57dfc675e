#pragma once

#include "controller/run/ProgramExecutor.h"
#include "core/Error.h"
#include "core/Postable.h"
#include "core/UserInterface.h"

#include <QObject>
#include <QPointer>

class ActiveProgramHolder;
class Executable;
class MainExecutor;
class MainSettings;

namespace controller {
class CncDataProvider;
class Controller;
} // namespace controller

// What becomes of a program run that goes wrong, decided beside the main
// executor and told to the operator through the user interface (a Warning or
// Critical dialog with an empty title: the window's own).
//
// A run's error (its executable's errorOccurred, an aborted run's ignored):
// - a line the board refused ("error:" answer): "Error message(s) received:"
//   with the line's number, text and answer, and the lines written after it
//   that the board's buffer held when the answer came (ten at most, then
//   "..."); a line the link refused (a check error): "Error:" with the line's
//   number and text, and the reason. Other errors are not this policy's.
// - the run is kept, and the feed held ('!'), until the dialog is answered:
//   the lines the board took before the refusal may wait in its planner, and
//   a cycle start would run them. The answer stops the run gracefully
//   (MainExecutor::stop), which stops the board, empties what it holds and
//   waits for Idle. A link lost meanwhile lets the run go at once.
// - a tool change that failed or was refused stops the run at once (posted:
//   the error is still passed up the run); the dialog only tells, with Ok.
// - the program line that stopped the run (from 0) is kept for the window to
//   show once the run is over (takeStoppingLine).
//
// A hang of the run (the executor's watcher, follow): the send queue's
// content is logged, the run aborted at once, "M5" sent, and "G code
// translation unexpectedly stopped." told.
//
// Every dialog made is handed out by dialogShown, so the window can find it.
class RunErrorPolicy : public QObject, public Postable
{
    Q_OBJECT
public:
    // The user interface is the application's unless set; the controller
    // is the application's when null. The data provider (the window's view of the controller)
    // is what the hang watcher reads.
    RunErrorPolicy(MainExecutor *executor, ActiveProgramHolder *programs, controller::Controller *controller,
                   controller::CncDataProvider *dataProvider, QObject *parent = nullptr);

    void setUserInterface(AUserInterface *ui) { m_ui = ui; }
    void setSettings(MainSettings *settings) { m_settings = settings; }

    // Follows a run's executor from now on, once per executor: its hang
    // watcher, its aborter (the settings' safe position commands) and its
    // errors, while the context lives. The active program's main executor is
    // followed so as it becomes the holder's.
    void follow(const ProgramExecutor::SPtr &executor, QObject *context);

    void onError(Executable *executable, const error::Error &error);
    void onHang();

    // The program line (from 0) that stopped the last run; -1 when none.
    // Taking it forgets it.
    int takeStoppingLine();

signals:
    void dialogShown(ADialog *dialog);

private:
    ADialog *tell(int type, const QString &text, int action);
    AUserInterface *userInterface() const;
    controller::Controller *controller() const;

    MainExecutor *m_executor;
    ActiveProgramHolder *m_programs;
    QPointer<controller::Controller> m_controller;
    controller::CncDataProvider *m_dataProvider;
    QPointer<AUserInterface> m_ui;
    MainSettings *m_settings = nullptr;
    int m_stoppingLine = -1;
};
