#pragma once

#include "controller/command/CommandContext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

namespace controller {

namespace command {
class Command;
}

class BoardOwner;
class CncStatus;

// One sequence's hold of the board: from its first line to the line that
// gives the board its state back, no line of anyone else goes between its
// lines (see BoardOwner). Made by the owner; it ends with release() or with
// the owner's releaseAll(), never by being deleted.
class BoardHold : public QObject
{
    Q_OBJECT
public:
    ~BoardHold() override;

    // For the operator, as a sentence goes on ("a run", "the move to the
    // safe position").
    const QString &name() const { return m_name; }
    // The hold it was taken within: a head switch that a run's step asked
    // for holds the board within the run; null for a hold taken on a free
    // board.
    BoardHold *enclosing() const { return m_enclosing; }
    // Its lines go now: it holds the board, and no hold taken within it
    // holds it instead.
    bool isOnTop() const;
    bool isReleased() const { return m_released; }
    // How many of its lines it follows: those that may still wait for
    // their answer, and those finished since it last looked.
    int followedLineCount() const { return m_lines.size(); }
    // The context in which the sequence sends its own lines; every command
    // of it, or of a context it owns, belongs to the hold.
    const command::TCommandContext &context() const { return m_context; }
    // Within this hold or within one taken within it.
    bool encloses(const BoardHold *other) const;

    // Ends the hold and every hold taken within it, in one step: all are
    // ended before any released signal or callback runs, and no line of
    // theirs goes after. Nothing happens once it ended.
    void release();
    // Calls the function once the hold is on top again, at once when it is;
    // never once it ended or the guard is gone.
    void whenOnTop(QObject *guard, std::function<void()> function);
    // How the operator's Abort stops the sequence (a frame that moves the
    // machine: the stop byte, its lines dropped, the board's modes given
    // back once it is at rest). A hold without one is not stopped by Abort.
    void setStopHandler(std::function<void()> handler) { m_stop = std::move(handler); }
    bool isStoppable() const { return !m_released && bool(m_stop); }
    // Runs the stop handler once; nothing without one.
    void stop();
    // Gives up every line of the hold and of the holds within it that the
    // board has not answered: those waiting go nowhere, those written are
    // given up on the link as well.
    void withdrawLines();

    // Ends the hold once every line bound to it was answered (or let go)
    // and no hold taken within it holds the board: for a sequence whose
    // lines others write for it (the settings a head switch changes). A line
    // of it that the board leaves unanswered while it stands idle for the
    // owner's idleAnswerTimeout ends the hold too, and the operator is told
    // which line.
    void releaseWhenDone();

signals:
    // The hold ended: released, or the board was reset or the link lost.
    void released(const QString &reason);

private:
    friend class BoardOwner;
    BoardHold(BoardOwner *owner, const QString &name, BoardHold *enclosing);
    void end(const QString &reason);
    void addLine(command::Command *command);
    // Checks the end again on each answer, withdrawal and end of the line.
    void followLine(command::Command *command);
    void checkDone();
    // Drops the lines that wait for nothing any more.
    void dropFinishedLines();
    // Follows the board's idle time while a line of it waits for its answer.
    void watchIdle();
    void onIdleTimeout();

    BoardOwner *m_owner;
    QString m_name;
    QPointer<BoardHold> m_enclosing;
    command::TCommandContext m_context;
    bool m_released = false;
    struct Waiter
    {
        QPointer<QObject> guard;
        std::function<void()> function;
    };
    QList<Waiter> m_onTop;
    // The lines that may still be waiting for their answer. A run's hold
    // takes every line of the run: those already finished are dropped as it
    // grows, so a long run keeps only its lines in flight.
    QVector<QPointer<command::Command>> m_lines;
    int m_pruneAt = minPruneLines;
    static constexpr int minPruneLines = 64;
    bool m_releaseWhenDone = false;
    std::function<void()> m_stop;
    QTimer *m_idleTimer = nullptr;
};

// Decides who may send lines to the board. A sequence (a run, a frame of the
// program's own computed lines, the settings chain, a head switch, a
// tool-table write, a macro) takes the board and holds it until its end;
// while it holds it, the send queue writes its lines only (SendQueue asks
// admission() for every line):
// - a line of the hold on top goes;
// - a line of a hold that another hold was taken within waits in the send
//   queue until the board comes back to it: a head switch that a run's step
//   asked for goes whole before the run's next line;
// - a query of the board's state ("$G", "$#", "$$", "$I", "$N" and the
//   identification's; isQuery) goes, whoever asks it: it changes nothing on
//   the board, and a run that reads the state in one of its steps is not
//   left waiting for itself;
// - every other line (a jog, the console, a panel's command, a background
//   task) is refused with busyReason().
// Bytes without a line end (real-time bytes: feed hold, stop, reset, jog
// cancel) are never held.
//
// A line belongs to the hold its command's context (or one of the contexts
// that own it) names (CommandContext::setBoardHold), else to the hold the
// sender acts for at the moment it sends (Acting: the code a sequence runs
// on its own behalf, whose lines the config model or a read of the settings
// write for it), else to none.
//
// A sequence takes the board at once (take: on a free board, or within the
// hold it acts for) or waits its turn behind those that asked before it
// (queue). A reset of the board or a lost link ends every hold and drops
// every wait (releaseAll): what a sequence held is gone with the board's
// state.
//
// Everything runs on the thread that owns the controller.
class BoardOwner : public QObject
{
    Q_OBJECT
public:
    explicit BoardOwner(QObject *parent = nullptr);
    ~BoardOwner() override;

    // The board for the sequence now: on a free board (nothing holds it and
    // nothing waits), or within the hold the caller acts for when that hold
    // is on top. Null otherwise, with the reason.
    BoardHold *take(const QString &name, QString *reason = nullptr);
    // The same, but a sequence that cannot take the board now waits its
    // turn, in the order asked: start runs with the hold as soon as the
    // board is free (at once when it is), acting for it. Nothing runs once
    // the guard is gone; a wait dropped by releaseAll calls dropped with the
    // reason instead.
    void queue(const QString &name, QObject *guard, std::function<void(BoardHold *hold)> start,
               std::function<void(const QString &reason)> dropped = {});

    // The hold whose lines go now; null while the board is free.
    BoardHold *top() const { return m_holds.isEmpty() ? nullptr : m_holds.last().data(); }
    bool isHeld() const { return top() != nullptr; }
    int waitingCount() const { return m_waiting.size(); }
    // The outermost hold, when the operator's Abort can stop it (see
    // BoardHold::setStopHandler); null otherwise.
    BoardHold *stoppable() const;

    // The hold the running code acts for; null outside every Acting, and in
    // an event loop entered inside one (a question's, a nested wait's): the
    // events it handles are not the sequence's.
    BoardHold *acting() const;
    // A sequence may start now without waiting: nothing holds the board or
    // waits for it, or the code acts for the hold on top.
    bool mayStart() const;
    // Why another sender's line is refused now ("A run holds the
    // controller"); empty when mayStart().
    QString busyReason() const;
    // Why admission() refuses the command.
    QString refusal(const command::Command &command) const;

    // The hold the command belongs to; settled when the send queue takes it.
    void bind(command::Command &command) const;
    static BoardHold *holdOf(const command::Command &command);
    // The line (as its command writes it) only asks the board.
    static bool isQuery(const QByteArray &data);
    enum class Admission { Go, Wait, Refuse };
    Admission admission(const command::Command &command) const;

    // How long a line of a sequence may go unanswered while the board
    // stands idle before the sequence gives it up (10 s unless set; 0 for
    // never).
    static constexpr int defaultIdleAnswerTimeout = 10000;
    void setIdleAnswerTimeout(int ms) { m_idleAnswerTimeout = ms; }
    int idleAnswerTimeout() const { return m_idleAnswerTimeout; }

    // The state the idle time of unanswered lines is measured by; none
    // unless set (then nothing times out).
    void setStatus(CncStatus *status);
    CncStatus *status() const { return m_statusAlive ? m_status : nullptr; }

    // The board was reset or the link lost: every hold ends (in one step),
    // every wait is dropped.
    void releaseAll(const QString &reason);

    // The code in its scope acts for the hold: what it sends, and the
    // sequences it takes or queues, are the hold's.
    class Acting
    {
    public:
        explicit Acting(BoardHold *hold);
        ~Acting();
        Acting(const Acting &) = delete;
        Acting &operator=(const Acting &) = delete;

    private:
        QPointer<BoardOwner> m_owner;
        QPointer<BoardHold> m_previous;
        int m_previousLevel = 0;
    };

signals:
    // The hold on top or the waits changed: what offers sequences to the
    // operator follows.
    void changed();
    // The hold gives up its lines (BoardHold::withdrawLines): the send
    // queue takes them back.
    void linesWithdrawn(const controller::BoardHold *hold);

private:
    friend class BoardHold;
    BoardHold *makeHold(const QString &name, BoardHold *enclosing);
    // Ends the holds (the innermost last in the list) as one step.
    void endHolds(const QList<BoardHold *> &ending, const QString &reason);
    static void announceEnded(const QList<BoardHold *> &ending, const QString &reason);
    // The hold on top after an end goes on; on a free board the next wait.
    void resumeTop();
    void startWaiting();
    void postStartWaiting();

    QList<QPointer<BoardHold>> m_holds;
    QPointer<BoardHold> m_acting;
    // The event loop level the Acting was made at.
    int m_actingLevel = 0;
    struct Waiting
    {
        QString name;
        QPointer<QObject> guard;
        bool hasGuard = false;
        std::function<void(BoardHold *)> start;
        std::function<void(const QString &)> dropped;
    };
    QList<Waiting> m_waiting;
    bool m_startPosted = false;
    int m_idleAnswerTimeout = defaultIdleAnswerTimeout;
    CncStatus *m_status = nullptr;
    QPointer<QObject> m_statusAlive;
};

} // namespace controller
