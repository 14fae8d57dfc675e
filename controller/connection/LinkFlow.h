#pragma once

#include "controller/SequenceTag.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <deque>

namespace controller::connection {

class ConnectionImpl;

// The link's end of the send queue, on the link's thread beside the
// transport: it writes the lines handed on by character counting, tags each
// as it writes it (one of the 256 tags no line on the wire holds) and polls
// the board's status, so that neither waits for the GUI thread. It keeps the
// account of what the board holds, through every fault:
// - every byte it writes of a line is counted until the board is known to
//   be past it: its answer, an answer to a line written after it, a stop or
//   reset byte or a banner; a line the host gave up stays counted so
//   (released, below);
// - a storing line (command::isStoringLine) goes alone: nothing follows it
//   until its answer, its settling, or the board forgot its buffer;
// - one query of a kind (command::isQueryLine) is on the wire at a time: the
//   same query waits while one is unanswered, released ones included;
// - an error answer stops the lines until the host resumes that stop;
// - after a byte that empties the board (0x19, 0x18) or a banner, what was
//   in flight is forgotten; after a banner the host did not cause, the lines
//   waiting are withdrawn and no line goes until the host has forgotten what
//   it sent (forget), so that its handshake goes first;
// - after a reset byte no line goes until the banner answers it; a transport
//   attached afresh gets the reset byte first and nothing else until then.
// The poll writes "?" every interval while the link is open, the poll is not
// held and fewer than maxUnansweredPolls are unanswered; a report answers
// them all. Numbers, in every call and signal, are those the lines were
// handed on with. All of it runs on the thread the object lives on.
class LinkFlow : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxUnansweredPolls = 10;

    explicit LinkFlow(QObject *parent = nullptr);
    ~LinkFlow() override;

    // The transport the lines go to; null while there is none.
    void setTransport(ConnectionImpl *transport);

    // Handed on in order: with a number (0 or more), a line, its bytes ending
    // in "\r" and without a tag, written tagged by character counting; with
    // -1, bytes that go as they are.
    void enqueue(const QByteArray &bytes, int number = -1);
    // Straight to the transport, ahead of the lines held back; with
    // holdLines, no line follows until releaseHostHold.
    void writeNow(const QByteArray &bytes, bool holdLines = false);
    void releaseHostHold();
    void setWindow(int bytes);
    // Drops the unwritten lines with these numbers (every unwritten line
    // with all) and reports them; with release the written ones are given
    // up: no longer awaited, their late answers taken quietly, their bytes
    // counted until the board is past them (an answer to a later line, or
    // an Idle or Alarm report answering a poll written after the release).
    void withdraw(const QVector<int> &numbers, bool all, bool release);
    // The host forgot what it sent (a reset, its reaction to a banner):
    // nothing is counted or held any more, and lines go again.
    void forget();
    // Ends the stop of the error answer to the line with the number; the
    // lines go on when no other error's stop remains.
    void resume(int number);
    bool isStopped() const { return !m_stops.isEmpty(); }
    // The transport was just attached: see above.
    void awaitHandshake();
    bool isAwaitingHandshake() const { return m_handshake != Handshake::Done; }

    void setPollInterval(int ms);
    // How many requests may go unanswered before the poll waits for a
    // report (maxUnansweredPolls unless set).
    void setMaxUnansweredPolls(int count) { m_maxUnanswered = count; }
    int pollInterval() const { return m_poll.interval(); }
    void holdPoll(bool held);

    // Tagged bytes the board may hold: written and not known answered.
    int bytesInFlight() const { return m_bytesInFlight; }
    // Written lines given up whose bytes still count.
    int releasedCount() const { return int(m_released.size()); }
    // A banner the host did not cause holds the lines until forget(); a
    // reset written holds them until its banner.
    bool isHeldByBanner() const { return m_bannerHold || m_resetPending; }
    // Forgotten lines whose late answers may still come.
    int forgottenCount() const { return int(m_forgotten.size()); }
    int waitingCount() const { return int(m_waiting.size()); }
    // The tag the line with that number went out with while it is on the
    // wire (written and not answered); -1 otherwise.
    int tagOf(int number) const { return m_tagOfNumber.value(number, -1); }

    // One tick of the poll.
    void poll();

    // Passed on by the transport.
    void onLine(const QString &line);
    void onOpened();
    void onClosed();

signals:
    // number: the line the tagged line belongs to; -1 for a line of none
    // (untagged, or a tag no line written here holds).
    void received(const QString &line, int number);
    // Lines just written, in order.
    void written(const QVector<int> &numbers);
    void withdrawn(const QVector<int> &numbers);
    // An error answer stopped the lines; numbers are the lines written and
    // still unanswered then. Comes before the answer's received.
    void stoppedOnError(const QVector<int> &numbers);
    // Written lines the board will not answer (see above), and later the
    // same lines once no answer to them can come any more.
    void forgotten(const QVector<int> &numbers);
    void forgottenSettled(const QVector<int> &numbers);
    // Polls go unanswered (maxUnansweredPolls reached), or answered again.
    void pollStalled(bool stalled);
    // The board started afresh on its own (a banner the host did not
    // cause); before the lines it forgot are reported.
    void restarted();

private:
    struct Item
    {
        QByteArray bytes;
        int number = -1;
        int length = 0;
        bool storing = false;
        bool query = false;
    };
    struct Written
    {
        int number = -1;
        int length = 0;
        // The order of writing: answers come in it.
        quint64 order = 0;
        bool query = false;
        QByteArray line;
    };
    struct Released
    {
        int number = -1;
        int length = 0;
        quint64 order = 0;
        bool storing = false;
        bool query = false;
        QByteArray line;
        // Status reports still to come before one that may settle it.
        int reports = 0;
    };

    enum class Handshake { Done, AwaitingReset, AwaitingBanner };

    void pump();
    // The next waiting line may not go now (whatever the window).
    bool lineHeld(const Item &item) const;
    // The same query is on the wire, answered or given up not yet settled.
    bool queryOnWire(const QByteArray &line) const;
    // Frees the released lines written before that order (all with -1).
    void settleReleased(quint64 before);
    // Drops the waiting lines and reports them.
    void dropWaitingLines();
    // Writes the bytes and follows what they do to the board.
    void writeToTransport(const QByteArray &bytes);
    // The board emptied its receive buffer.
    void boardForgot();
    void settleForgotten();
    // Whole lines read and not yet passed on by the transport.
    bool answersUnread() const;
    void setUnanswered(int count);
    // The next tag no line on the wire holds; -1 when all are held.
    int freeTag();
    // With keepNames, the lines last written with each tag stay known for
    // the board's reports of the lines it starts.
    void forgetTags(bool keepNames = false);

    QPointer<ConnectionImpl> m_transport;
    std::deque<Item> m_waiting;
    // By tag: the lines written and not answered.
    QHash<int, Written> m_inFlight;
    // By tag: the lines given up whose bytes still count.
    QHash<int, Released> m_released;
    quint64 m_order = 0;
    QHash<int, int> m_tagOfNumber;
    // By tag: the number of the line last written with it (the board's
    // "run" reports name it after its answer), and whether a line released
    // or forgotten still holds it.
    int m_numberOfTag[sequence_tag::count];
    bool m_reserved[sequence_tag::count];
    int m_lastTag = 0;
    int m_bytesInFlight = 0;
    int m_window = 127;
    int m_storingTag = -1;
    // The numbers of the lines whose error answers' stops were not resumed.
    QSet<int> m_stops;
    // The lines forgotten and not settled, and their tags.
    QVector<int> m_forgotten;
    QVector<int> m_forgottenTags;
    // Status reports still to come before the one that settles them.
    int m_reportsToSettle = 0;
    // Polls written and not matched by a report, one report each.
    int m_pollsOutstanding = 0;
    Handshake m_handshake = Handshake::Done;
    int m_hostHolds = 0;
    bool m_bannerHold = false;
    // A reset written whose banner has not come: no line goes meanwhile.
    bool m_resetPending = false;
    QTimer m_poll;
    bool m_pollHeld = false;
    bool m_open = false;
    int m_unanswered = 0;
    int m_maxUnanswered = maxUnansweredPolls;
};

} // namespace controller::connection
