#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ActiveProgramHolder;
class ObjectsTracker;
class ProgramExecutor;
class ProgramWithData;

namespace controller::command {
class Command;
}

namespace controller {
class CncStatus;
}

// What the window says while a program holds at its own M0: the board holds
// at a program pause as it does at the operator's Pause, in the same yellow
// state, and the operator must learn that the program asked for it (a tool
// to look at, a clamp to move) and that Start goes on. "Program paused at
// M0, line 12: check the clamps. Press Start to go on." (the comment of the
// line, when it has one). Empty otherwise.
//
// A board answers an M0 only when the operator goes on (the pause runs
// inside the line's execution), so the note cannot wait for that answer. The
// board holds at the oldest M0 of the run it has not answered yet when
// - it reports running that line (its "run" report), or,
// - on a board that sends no "run" reports, it is in Hold:0 with every line
//   before the M0 answered: the M0 is the next line it runs.
// The note goes when the hold ends (Start, an abort, a reset) and when the
// run ends.
class ProgramPauseNote : public QObject
{
    Q_OBJECT
public:
    ProgramPauseNote(ActiveProgramHolder *holder, controller::CncStatus *status, QObject *parent = nullptr);

    QString text() const { return m_text; }

    // Whether the program line holds an M0 (M00) outside its comments.
    static bool pausesProgram(const QString &line);
    // The line's comment: the first "( ... )" or what follows ";"; empty
    // when it has none.
    static QString commentOf(const QString &line);

signals:
    void changed(const QString &text);

private:
    // An M0 line of the run, written and not answered yet.
    struct Pause
    {
        QPointer<controller::command::Command> command;
        // The program's command written before it; null when there was none
        // or it is gone (answered and released).
        QPointer<controller::command::Command> before;
    };

    void followExecutor();
    void update();
    void forget(controller::command::Command *command);
    void set(const QString &text);

    ActiveProgramHolder *m_holder;
    QPointer<controller::CncStatus> m_status;
    QPointer<ObjectsTracker> m_tracker;
    ProgramExecutor *m_executor = nullptr;
    QPointer<ProgramWithData> m_program;
    // The program's command made last, and the M0 lines awaiting their answer.
    QPointer<controller::command::Command> m_last;
    QList<Pause> m_pauses;
    // The board has named a running line of this run.
    bool m_runReported = false;
    QString m_text;
};
