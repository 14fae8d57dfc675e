#pragma once

#include "core/Postable.h"
#include "settings/SettingsStorage.h"
#include "tasks/ProgramState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ActiveProgramHolder;
class ADialog;
class Executable;
class MainExecutor;
class ScriptVars;
class ExecutableSignals;
class RunOffsetsReader;
class ProgramTaskList;
class TaskListHolder;

namespace controller {
class CncDataProvider;
class Controller;
} // namespace controller

// The keeper of interrupted programs. It follows every task run, records
// its state once a second in "state.dat" in the application's data folder
// (one record per controller connection, see ProgramStateFile), and when a
// controller session starts it offers to continue a run that did not end
// normally. Continuing reloads the run's task list, marks the task's next
// run as a resume carrying the record ("restored", "state_data" on its run
// object) and has the main executor start it; the resume's own step
// (RestoreExecutable) then homes the machine, puts back the tool, the
// coordinate system and the offsets the board lost, and sets the start line.
//
// Besides the line a record holds the coordinate system in effect at the
// line (the program's own G54 to G59.3 before it, else the board's "$G"
// answer from before the run: none is read while a run streams) and the
// offsets of the run at that line (RunOffsetsReader): the stored offset of
// each system the run uses, the G92 shift and the tool length offset, as
// the board's "$#" answer gave them when the run started (a resumed run:
// the record it resumed) and the program's own lines before the line
// changed them; and the program file's size and time at the run's start.
// Nothing of them comes from a status report's work offset, which is their
// sum and follows the board's parser, ahead of its motion. The line is the
// one the controller last reported running; until a line of the run has
// run, it stays the line the run started from (a resume keeps its
// remembered line while the moves before it are worked off). At the
// board's banner (a reset, the host's or its own) the line stops there:
// what the board reports after it is not the run's.
//
// The offer reads the board's "$#" first and names what the resume would
// write (ResumePlan: system, the board's value and the run's); a record the
// board cannot take (a value beyond its travel, its offsets not known) is
// not offered: the operator is told why, nothing is sent, and the record
// stays. A record whose fields cannot be trusted is not offered either (the
// operator is told which field).
//
// Status of the followed run: "completed" once it completed cleanly; the
// operator's stop says "terminatedRemembered" or "completed"; otherwise
// "paused" while the controller holds, else "inProgress". So a crash, a
// power loss or an error the run met leaves "inProgress" or "paused" in the
// file, which the next session offers with the "Attention!" question.
//
// A write of the file that fails is logged as an error and not taken as
// done: the next tick writes again (also after the run ended, until a write
// succeeds). A file that cannot be trusted gives no offer, a warning, and is
// kept aside as "state.dat.bak" before it is first rewritten.
//
// The questions go through the application's AUserInterface, parented to
// this object; the main window's title is their title. One instance, made
// by the main window (instance()).
class RestoreProgramState : public QObject, public Postable
{
    Q_OBJECT
public:
    using Collector = std::function<void(ProgramState &)>;

    // Loads the state file. The provider gives the controller's status and
    // configuration; it may be null (nothing is read from the controller).
    explicit RestoreProgramState(controller::CncDataProvider *dataProvider, QObject *parent = nullptr);
    ~RestoreProgramState() override;

    // The keeper that exists now; null when none does.
    static RestoreProgramState *instance();

    // The text of the controller connection the records are kept for.
    void setKey(const QString &key) { m_key = key; }
    QString key() const { return m_key; }
    // Fills what only the main window knows (the tool in the spindle).
    void setStateCollector(Collector collector) { m_collector = std::move(collector); }
    void setTaskListHolder(TaskListHolder *holder);

    // The period of the save while a run is followed, 1000 ms unless set.
    int saveInterval() const { return m_saveTimer.interval(); }
    void setSaveInterval(int ms) { m_saveTimer.setInterval(ms); }

    QString statePath() const { return m_statePath; }
    QString unsavedListPath() const { return m_unsavedListPath; }

    // The run is a resume: its run object carries "restored".
    static bool isRestoredRun(Executable *executable);
    // The record a resume continues; none for any other run.
    static std::optional<ProgramState> stateOf(Executable *executable);

    // A task program's run has its main executor: follow it.
    void onExecutionStarted(Executable *executable);
    // A reset of the controller is under way (until its banner, or the link
    // closed): a run it drops is recorded once it is over, and from then on
    // the run's record takes nothing more from the board (its tool mode and
    // settings are those of a board started again).
    void setResetPending(bool pending);
    // The board sent its banner (it started afresh, by a reset or by
    // itself): the followed run's line is the last the board started before
    // it; what it reports after is not the run's. Called for the banner's
    // line once the controller has handled the lines before it, and none
    // after it.
    void onBoardStarted();
    // The controller whose offsets an offer reads ("$#") and compares with
    // the record's; without one, what the data provider holds is used.
    void setController(controller::Controller *controller);
    // The operator stopped the run asking to remember it, or not.
    void markRemembered() { m_endStatus = ProgramState::TerminatedRemembered; }
    void markCompleted() { m_endStatus = ProgramState::Completed; }

    QString currentStatus() const;
    bool hasUnfinishedProgram() const;

    // Offers to continue the current connection's unfinished run (no offer
    // while one is open), once the board's offsets are read.
    void checkOnStartup();
    // Continues the current record's run. When its program file was changed
    // since the run (size or time differ), the operator is asked first
    // (Yes continues; default No) and nothing moves until then.
    void resume();
    void forget();
    // Before a new run while a remembered one exists: asks whether to forget
    // it. answer(true): the new run must not go on (the record stays);
    // answer(false): it goes on (after Yes the record is forgotten). Without
    // a remembered run the answer comes at once.
    void confirmForgetRemembered(QObject *context, std::function<void(bool abort)> answer);

    // The task list file a run of the list is recorded with: the list's own
    // when saved, else "tasklist_unsaved.ini" written for it (once per run).
    QString savedTaskListFile(ProgramTaskList *list);

    // The record of the current key, made with the defaults when missing.
    ProgramState &currentState();
    const ProgramStates &states() const { return m_states; }
    void loadState();
    // Writes the records when they changed since the last load or write;
    // false when the write failed.
    bool saveState();

signals:
    // Start the executable; null lets the main executor choose.
    void execute(Executable *executable = nullptr);

private:
    Executable *followed() const;
    void onTick();
    void periodicSave();
    void onFollowedDone();
    void finishFollowed();
    void collectIdentity();
    void captureRunStart(Executable *executable);
    void recordOffsets(ProgramState &record);
    // The offer (or why there is none) once the board's offsets are read.
    void offer();
    void resumeRecord();
    // The record of this connection could not be used: the operator is told
    // which field, in the window.
    void tellRefused();
    // The current record is not offered, for the reason given.
    void tellNotResumed(const QString &reason);
    static bool fileChangedSince(const ProgramState &record);

    controller::CncDataProvider *m_dataProvider;
    QString m_dataDir;
    QString m_statePath;
    QString m_unsavedListPath;
    ProgramStates m_states;
    ProgramStates m_snapshot;
    // The records left out of the file that would have been offered, with
    // why (ProgramStateFile::ReadResult::refused); told once each.
    QMap<QString, QString> m_refused;
    QString m_endStatus;
    QTimer m_saveTimer;
    QString m_key;
    Executable *m_followed = nullptr;
    bool m_resetPending = false;
    // The board reset or the link went while the run was followed.
    bool m_boardLost = false;
    // The board's banner came while the run was followed: the run's line is
    // the last one it started before.
    bool m_lineFrozen = false;
    // Why the run's offsets are not known from its start; empty when they are.
    QString m_runStartProblem;
    // The systems the followed run uses.
    QStringList m_runSystems;
    // The followed run ended while a reset was pending: its last save waits.
    bool m_finishAfterReset = false;
    QPointer<ExecutableSignals> m_followedAlive;
    Collector m_collector;
    QPointer<TaskListHolder> m_taskListHolder;
    QPointer<ADialog> m_offer;
    // The board's offsets are being read for an offer.
    bool m_offerPending = false;
    SettingsFileGuard m_fileGuard{"[restore_prog]"};
    // The followed run's offsets at its remembered line.
    std::unique_ptr<RunOffsetsReader> m_offsets;
    QPointer<controller::Controller> m_controller;
};

// The main window's wiring of the keeper: the task lists it resumes in; the
// tool in the spindle (the macro variables' current tool) in every record;
// its execute() starts through the main executor; each opened link names
// the records' key; the operator's stop marks the followed run remembered or
// completed; a running task program that is the active program is followed
// once it has its main executor; every new controller session gets the
// offer, posted to the event loop. Null parts are left out.
void connectRestoreProgramState(RestoreProgramState *keeper, MainExecutor *executor, ActiveProgramHolder *holder,
                                TaskListHolder *taskLists, ScriptVars *vars, controller::Controller *controller);
