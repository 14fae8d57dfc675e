#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ActiveProgramHolder;
class ObjectsTracker;
class ProgramExecutor;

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
// A board answers an M0 once the moves before it are done and it holds:
// the M0 line of the active program's run answered "ok" last is the one the
// board holds at, once its state is a hold. The note goes when the hold ends
// (Start, an abort, a reset) and when the run ends.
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
    void followExecutor();
    void onStatusChanged();
    void set(const QString &text);

    ActiveProgramHolder *m_holder;
    QPointer<controller::CncStatus> m_status;
    QPointer<ObjectsTracker> m_tracker;
    ProgramExecutor *m_executor = nullptr;
    // The M0 line answered last and not yet shown (counted from 1), with its
    // text; 0 when none.
    int m_pendingLine = 0;
    QString m_pendingText;
    QString m_text;
};
