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

// The end of the send queue that sits on the link's thread, beside the
// transport: it decides when each line handed to the link goes on the wire,
// and it polls the board's status, so that neither waits for the GUI thread.
//
// The send queue hands it lines ahead of the board's buffer (see
// SendQueue::setLookAhead), each with the number the queue gave it, as many
// as the board takes in a good while: far more than there are sequence tags.
// So the flow tags each line itself, as it writes it: the tag is one of the
// 256 numbers that no line on the wire holds (1, 2, ... 255, 0, 1, ...), and
// it tells the host which line each tagged answer belongs to (received names
// the queue's number). A line goes by character counting: while the tagged
// bytes written and not yet answered, with it, fit the window (the board's
// receive buffer as the send queue follows it), or alone when nothing is in
// flight. An answer ("ok" or "error:" with the tag of a line in flight) frees
// the line's bytes and its tag and writes what fits next, on the same
// thread, once the transport has passed on every whole line it had read: an
// "ok" and an "error:" that came together are both seen before the next
// line goes. What it wrote it reports (written), in order, before anything
// it reads afterwards. Numbers, in every call and signal here, are those the
// lines were handed on with.
//
// - A storing line (command::isStoringLine) goes alone: nothing is written
//   after it until its answer came, or until the send queue releases it
//   (timed out) or the board forgot its buffer (forget).
// - An error answer stops the lines: nothing more is written until the send
//   queue, which has seen the answer and let its run react, resumes them.
//   The stop is named by the number of the line answered, and so is its
//   resume: a resume of one error's stop leaves the stop of another in place.
// - Bytes without a number (real-time bytes, byte commands) go when they
//   reach the head, and take no room: the board does not buffer them.
// - After a byte written at once that stops the machine (a feed hold, a
//   stop, a jog cancel, a reset), no line goes until the host releases the
//   hold (releaseHostHold), once the work that wrote the byte is over: the
//   lines it takes back meanwhile never follow the byte to the board.
// - Withdrawn lines that were not written yet are dropped and reported
//   (withdrawn); written ones stay counted until their answer, unless the
//   send queue releases them. A released line's tag stays its own until its
//   late answer came or the board forgot its buffer: another line with that
//   tag would take the answer for its own.
// - The stop byte 0x19 and the reset 0x18 empty the board's receive buffer,
//   and a board that starts afresh (its banner) holds nothing either: the
//   lines then written and unanswered are no longer counted, hold nothing
//   back and are reported (forgotten). The board never answers them, but an
//   answer it gave before the byte may still be on its way: their tags stay
//   held. Once none can come any more, they are reported again
//   (forgottenSettled) and their tags are free. That point is the first
//   answer to something written after the byte: an answer to a line written
//   after it, or the status report that answers a poll written after it.
//   Reports answer polls in order, each at least one, so the report that
//   follows as many reports as polls were unanswered at the byte answers a
//   later poll. A banner is such a point too.
// - A transport attached afresh (awaitHandshake) receives the reset byte
//   first and nothing else, no line, no other byte and no poll, until the
//   board's banner has answered that reset: nothing the host meant for the
//   board before reaches the new one ahead of its handshake. Other bytes
//   written meanwhile are dropped; lines wait.
//
// Status: every poll interval "?" is written while the link is open, the
// poll is not held (from the opening until the host lets it go, and while a
// reset waits for its banner) and fewer than
// maxUnansweredPolls requests are unanswered; a status report ("<")
// answers them all.
//
// Every line received is passed on (received) after it was counted.
// All of it runs on the thread the object lives on; callers on other
// threads post their calls (QMetaObject::invokeMethod).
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
    // with all) and reports them; with release, written ones are no longer
    // counted and no longer hold the others either.
    void withdraw(const QVector<int> &numbers, bool all, bool release);
    // The board keeps nothing of what it was sent: nothing is counted in
    // flight any more and no storing line holds the others. The host knows:
    // nothing is reported.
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

    // Tagged bytes written and not answered.
    int bytesInFlight() const { return m_bytesInFlight; }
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

private:
    struct Item
    {
        QByteArray bytes;
        int number = -1;
        int length = 0;
        bool storing = false;
    };
    struct Written
    {
        int number = -1;
        int length = 0;
    };

    enum class Handshake { Done, AwaitingReset, AwaitingBanner };

    void pump();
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
    QTimer m_poll;
    bool m_pollHeld = false;
    bool m_open = false;
    int m_unanswered = 0;
    int m_maxUnanswered = maxUnansweredPolls;
};

} // namespace controller::connection
