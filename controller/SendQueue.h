#pragma once

#include "controller/BoardOwner.h"
#include "controller/CommandProgress.h"
#include "controller/HandedOnLines.h"
#include "controller/ISendQueue.h"
#include "core/Postable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>

namespace controller {

class CncStatus;

// The send queue: the one way in which commands reach the board. It takes
// a command when the blockers, the pendant mode and the board's owner
// (BoardOwner: one sequence holds the board at a time) let it, and hands
// its line on to the link's flow (connection::LinkFlow), which counts, tags
// and writes it; it hands on ahead of the board's buffer, as much as the
// board takes in lookAheadTime, so that no line waits for this thread.
// It hands on in batches, not a line for each answer: once a sequence's
// lines fill what it hands on (the high mark, the window and handOnLimit),
// that sequence's next lines wait until what is not answered has fallen to
// the low mark (the window and half the limit: still well more than the
// board's buffer and a second of lines at a fast board's pace), and then go
// up to the high mark together, gathered on their way to the link
// (holdHandOns, a few hundred lines at a time) so that the link's thread
// wakes once for many lines, not for each. Lines of another sequence never
// wait for the low mark. It promises:
// - a line is sent when the link reports it written (takeWritten): only
//   then does its time-out start and is it announced (commandSent);
// - a run stops at its first refused line: nothing of it not yet written is
//   written after the error answer is read (stopRun, lineRead);
// - a line given up (removed, timed out, forgotten by the board) leaves the
//   queue at once, is marked withdrawn for its clients, and is given up on
//   the link too, which counts it until the board is past it;
// - while a sequence holds the board another sender's line is refused, and
//   one waiting for its own hold to be on top again stays queued while the
//   lines behind it go past it;
// - a line too long for the board's buffer, or whose text cannot be
//   written, is refused at send with the reason logged.
class SendQueue : public QObject, public ISendQueue, public Postable, public command::CommandWriter
{
    Q_OBJECT
public:
    static constexpr int defaultWindow = 127;
    // The least the queue hands on beyond the window, unless set: at 115200
    // baud some 350 ms of lines.
    static constexpr int defaultLookAheadBytes = 4096;
    // How long the lines handed on ahead last at the rate the board has been
    // taking them, unless set, and the most bytes of lines handed on (some
    // 12,000 program lines, whose commands take some 2 KiB each while they
    // wait).
    static constexpr int defaultLookAheadMs = 2000;
    static constexpr int maxLookAheadBytes = 256 * 1024;

    explicit SendQueue(CncStatus *status, QObject *parent = nullptr);
    ~SendQueue() override;

    bool send(const command::TCommand &command) override;
    QString refusal(const command::Command &command) const override;
    RunStop runStop(const command::CommandContext *context) const override;
    // With a context, also the commands of the contexts it owns; the written
    // ones among them are given up on the link.
    void removeCommands(bool alsoSent, const command::CommandContext *context = nullptr) override;
    // Every line of the hold and of the holds within it, waiting or written
    // and not answered (BoardHold::withdrawLines).
    void removeHoldLines(const BoardHold *hold);
    int bytesInFlight() const override;
    int sentCount() const override { return m_sent.size(); }
    int pendingCount(const command::CommandContext *context = nullptr) const override;
    void dump() const override;
    // A line from the link, with the number of the line handed on it belongs
    // to (-1 for none; see connection::Connection::received); true when it
    // was the queue's.
    bool handleLinkLine(const QString &line, int number);
    // Every line the moment the link delivers it, before it waits its turn
    // to be handled: an error answer stops its run at once (see above).
    // number as for handleLinkLine.
    void lineRead(const QString &line, int number);
    // The run the command belongs to (see above); null when its own context
    // is none that ends at its first error.
    static command::CommandContext *runOf(const command::Command &command);
    // The run was stopped by a refused line and not removed since.
    bool isStopped(const command::CommandContext *run) const;
    QVariantMap activeCommand() const override { return m_progress->activeCommand(); }
    QVariant activeProperty(const QString &key) const override { return m_progress->activeProperty(key); }
    // Asked about every line; without one every line goes.
    void setOwner(BoardOwner *owner);
    BoardOwner *owner() const { return m_owner; }

    // Adds (blocked) or removes the key; while any key is present no command is
    // accepted. With clearAll every sent and pending command is dropped.
    void setBlocked(bool blocked, bool clearAll, int key);
    bool isBlocked() const { return !m_blockers.isEmpty(); }
    // While set, send() accepts only the commands the filter admits; the
    // filter tells why it refuses one.
    void setAdmission(std::function<bool(const command::Command &)> admits) { m_admission = std::move(admits); }
    // Removes the key now; the function puts it back as it was (without
    // clearing). It does nothing once the queue is gone.
    std::function<void()> scopedUnblock(int key);

    // The controller keeps nothing of what it was sent: the lines asked back
    // from the link are no longer awaited, and the link forgets what it
    // counted and held (forgetOnLink).
    void forgetAbandoned();

    int window() const { return m_window; }
    // The least the queue hands on beyond the window.
    void setLookAhead(int bytes) { m_lookAhead = bytes; }
    int lookAhead() const { return m_lookAhead; }
    void setLookAheadTime(int ms) { m_lookAheadMs = ms; }
    int lookAheadTime() const { return m_lookAheadMs; }
    // The bytes the queue hands on beyond the window now: the look-ahead
    // time's worth of what the board has been taking, within the bounds.
    int handOnLimit() const;
    // In flight (see bytesInFlight) at most this many bytes when a
    // sequence that filled the high mark hands on again (see above).
    int handOnLowMark() const;
    // Bytes a second of lines the board answered, over the last two seconds.
    int answerRate() const;
    // The clock of the measurement (ms, monotonic; a steady clock unless set).
    void setClock(std::function<qint64()> clock);
    // The link wrote these lines handed on: they are sent now.
    void takeWritten(const QVector<int> &numbers);
    // The link dropped these unwritten lines.
    void takeWithdrawn(const QVector<int> &numbers);
    // From the link's flow, just before the error answer that stopped it:
    // the lines it had written and the board had not answered.
    void noteLinesInFlight(const QVector<int> &numbers);
    // The board forgot these written lines (see above).
    void takeForgotten(const QVector<int> &numbers);
    CommandProgress *progress() const { return m_progress; }
    // Lines let go of whose word from the link is still awaited.
    int goneLineCount() const { return m_goneLines.size(); }
    // Oldest first.
    const QList<command::TCommand> &sentCommands() const { return m_sent; }
    const QList<command::TCommand> &pendingCommands() const { return m_pending; }

public slots:
    // Follows the largest free receive-buffer size of the status reports.
    void updateBufferSize();

signals:
    // A byte command's bytes, to write now.
    void actualSend(const QByteArray &bytes);
    // A line (untagged, ending in "\r") for the link's flow, with its number.
    void handOn(const QByteArray &line, int number);
    // The command is written or handed on now: before its answer can come,
    // and before it is sent.
    void commandHandedOn(const controller::command::TCommand &command);
    // What the link's flow is told (see above).
    void windowChanged(int bytes);
    void withdrawFromLink(const QVector<int> &numbers, bool all, bool release);
    void forgetOnLink();
    void resumeOnLink(int number);
    // While held, the lines handed on gather on their way to the link and
    // go together when it is released; whatever else is told to the link
    // takes them along first.
    void holdHandOns(bool held);

private:
    // What a written command tells of itself (command::CommandWriter).
    void writtenTimedOut(const command::TCommand &command) override;
    void writtenReleased(command::Command &command) override;
    // The number a command was handed on with; -1 for none (a byte command).
    int lineNumber(const command::Command *command) const;
    void appendSent(const command::TCommand &command);
    void takenFromSent(const command::Command &command);
    // The live command handed on with the number.
    command::TCommand handedOn(int number) const;
    bool fits(const command::Command &command) const;
    // Fits, and its sequence is not waiting for the low mark; marks the
    // high mark reached, and starts and ends the batches.
    bool mayHandOn(const command::Command &command);
    // The line is of the sequence that waits for the low mark.
    bool waitsForLowMark(const command::Command &command) const;
    // A line of the sequence that last reached the high mark.
    bool ofRefillSequence(const command::Command &command) const;
    void beginBatch();
    void endBatch();
    // Once a turn while a batch gathers: turns that bring no line end it.
    void checkBatch();
    // A line waits here that the owner lets go now.
    bool hasPendingToGo() const;
    void write(const command::TCommand &command);
    void sendPending();
    void postSendPending();
    // As postSendPending, unless the first line that may go waits for the
    // low mark, which room alone does not change.
    void postSendPendingIfRoom();
    bool waitsForRoom() const;
    bool removeSent(const command::TCommand &command);
    // Drops the commands that match (every one with everything).
    void removeWhere(bool alsoSent, bool everything, const std::function<bool(const command::Command &)> &matches);
    bool isCompletion(const QString &reply) const;
    // The controller refused the command of the run.
    void stopRun(const command::TCommand &refused, const QString &answer, command::CommandContext *run);
    struct StoppedRun
    {
        QPointer<command::CommandContext> run;
        QPointer<command::Command> refused;
        QString refusedLine;
        QString answer;
    };
    // The stopped run the context belongs to, or null.
    const StoppedRun *stoppedRunOf(const command::CommandContext *context) const;
    // Forgets the run's stop (with null every stop), and those of runs gone.
    void removeStopped(const command::CommandContext *run);
    // After an error answer, on a later turn: the run it failed has reacted.
    // number: the answered line's, as the link named it.
    void postResume(const QString &reply, int number);
    void withdrawBehind(const command::TCommand &failed);
    // A tagged line for the command (null when it is gone) handed on with
    // the number; the reply is the line without its tag.
    bool handleTagged(const QString &reply, int number, const command::TCommand &command);
    void countAnswered(int bytes);

    CommandProgress *m_progress;
    CncStatus *m_status;
    QPointer<BoardOwner> m_owner;
    QList<command::TCommand> m_sent;
    QList<command::TCommand> m_pending;
    const QStringList m_prefixes;
    QSet<int> m_blockers;
    std::function<bool(const command::Command &)> m_admission;
    int m_window = defaultWindow;
    int m_lookAhead = defaultLookAheadBytes;
    int m_lookAheadMs = defaultLookAheadMs;
    // The wire bytes of the commands in m_sent.
    int m_sentBytes = 0;
    // The number of the next line handed on, and the lines handed on while
    // their commands live (each command keeps its own number).
    int m_nextHandOn = 0;
    HandedOnLines m_handedOn;
    // Lines handed on whose commands were let go of before the link told
    // whether it wrote them: what the progress keeps of each, so that the
    // board's reports of the lines it starts still name them once the link's
    // word comes (it may come after a reset the host wrote meanwhile).
    struct GoneLine
    {
        CommandProgress::Properties properties;
        QString text;
    };
    static constexpr int maxGoneLines = 4096;
    QHash<int, GoneLine> m_goneLines;
    // Lines the link said it dropped while their commands still live: no
    // word of theirs is to come, so nothing is kept of them when they go.
    QSet<int> m_withdrawnLive;
    // The bytes of lines the board answered, in buckets of 100 ms over the
    // last two seconds; the newest bucket is the one of m_rateBucket.
    static constexpr int rateBucketMs = 100;
    static constexpr int rateBuckets = 20;
    void advanceRate() const;
    std::function<qint64()> m_clock;
    mutable qint64 m_rateBucket = 0;
    mutable qint64 m_rateCounts[rateBuckets] = {};
    mutable qint64 m_rateTotal = 0;
    // Lines still held here that the link was asked to give back.
    QSet<int> m_withdrawing;
    // See noteLinesInFlight.
    QSet<int> m_inFlightAtError;
    bool m_sendPosted = false;
    QList<StoppedRun> m_stoppedRuns;
    // The high mark was reached by lines of this hold (or of none): its
    // lines wait for the low mark.
    bool m_refillWait = false;
    bool m_refillHasHold = false;
    QPointer<const BoardHold> m_refillHold;
    // A batch gathers: the lines it handed on, and as many at the last check.
    bool m_batching = false;
    int m_batchLines = 0;
    int m_batchChecked = 0;
    int m_batchIdleTurns = 0;
    // The most lines gathered before they go on to the link.
    static constexpr int maxBatchLines = 256;
};

} // namespace controller
