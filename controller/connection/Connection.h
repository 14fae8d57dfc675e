#pragma once

#include "controller/StatusReport.h"
#include "controller/connection/ConnectionImpl.h"
#include "controller/connection/ConnectionSettings.h"
#include "core/GenericFactory.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class Thread;

namespace controller::connection {

class LinkFlow;

// The link to the controller board. Hides whether a serial port or a TCP
// socket carries it; the transport of the current settings kind is made by
// the one creator registered under ConnectionImpl. After a transport error the
// link closes and a fresh transport opens after the reopen delay (1000 ms
// unless set), for as long as the settings stay.
//
// A transport replaced by a settings change is a link lost: when it was open,
// closed is emitted for it before the new one opens, and nothing it read
// comes after that. The new transport receives the reset byte first and
// nothing else until the board's banner has answered it (LinkFlow, with its
// own thread).
//
// Made with its own thread, the link runs the transport, the line flow
// (LinkFlow: when each line handed to write() goes on the wire, and the
// status poll) on a thread named "link", so that nothing the GUI thread does
// delays a line or a poll, and parses each status report there too: the
// GUI thread only takes its values (received). This object stays on the
// thread that made it: its calls are posted to the link's thread, and its
// signals come on its own thread, queued, in the order the link saw them.
// Without its own thread every part runs on the caller's thread and write()
// goes straight out.
class Connection : public QObject, public GenericFactory<QObject>
{
    Q_OBJECT
public:
    enum ThreadMode { SameThread, OwnThread };

    explicit Connection(QObject *parent = nullptr, ThreadMode mode = SameThread);
    ~Connection() override;

    bool hasOwnThread() const { return m_thread != nullptr; }

    // Replaces the settings object at once; the transport is not touched.
    void setSettings(std::unique_ptr<ConnectionSettings> settings);
    // Applies the settings on a later turn; of several posts waiting, only the newest runs.
    void postSettings(std::unique_ptr<ConnectionSettings> settings);
    // Replaces the transport when the settings differ from the current ones.
    void applySettings(const ConnectionSettings &settings);
    // Closes the transport (closed, when it was open), makes a new one of
    // the registered kind and opens it.
    void recreate();

    // With its own thread, through the line flow: after every line handed
    // before, as they are.
    void write(const QByteArray &data);
    // With its own thread: a line for the flow to tag and write by character
    // counting (its bytes end in "\r"), with the number the send queue gave
    // it, by which the link names it from then on (linesWritten, received,
    // linesWithdrawn, linesInFlightAtError, linesForgotten,
    // forgottenLinesSettled, withdrawLines, resumeLines).
    void handOn(const QByteArray &line, int number);
    // While held, the lines handed on gather here and go to the link
    // together when it is released (one wake-up of the link's thread for a
    // batch); anything else posted to the link takes them along first, so
    // that nothing passes them.
    void holdHandOns(bool held);
    // How many times lines handed on were posted to the link.
    int handOnPosts() const { return m_handOnPosts; }
    // Bytes written here go out after those already written, never ahead of
    // them, but ahead of the lines the flow still holds back. After a byte
    // that stops the machine (realtime::stopsMotion) the flow writes no line
    // until this thread's current work is over: lines it takes back from the
    // link (removeCommands) never follow the byte.
    void writeByte(int byte);
    // A real-time byte: the low 8 bits of the value, written straight to the link.
    void sendRealTime(int byte);
    void close();

    // The line flow and the poll (with its own thread only; otherwise they
    // do nothing). See LinkFlow.
    void setFlowWindow(int bytes);
    void withdrawLines(const QVector<int> &numbers, bool all, bool release);
    void forgetLinesInFlight();
    // Ends the stop of the error answer to the line handed on with that number.
    void resumeLines(int number);
    void setPollInterval(int ms);
    int pollInterval() const { return m_pollIntervalMs; }
    void holdPoll(bool held);
    // See LinkFlow::setMaxUnansweredPolls.
    void setMaxUnansweredPolls(int count);
    // Runs the call on this object's thread once the link's thread has done
    // what was posted to it before, and what that posted in turn (the
    // writes of the lines handed on): for a caller that needs the link
    // settled, as a test does before it looks at what the board received.
    void afterLinkWork(std::function<void()> call);
    bool isPollStalled() const { return m_pollStalled; }
    // With its own thread: what the link tells this thread (the lines read,
    // those written, a closed transport ...) is handed over in order, all
    // that one turn of the link's thread tells together (a read of many
    // answers is one wake-up of this thread, not one for each). With an
    // interval, the first call after a quiet spell goes at once and those
    // that follow are gathered for that long (a large batch goes at once,
    // and so does what comes while no line is on the wire or waiting),
    // so that a board answering one line at a time does not wake this
    // thread for each: while a program runs (the main executor sets
    // runDeliveryIntervalMs, a frame of the screen), whose lines the link's
    // flow writes ahead by itself. None by default. This thread may act (a reset, a stop) before
    // it hears of lines the link wrote: the send queue keeps what it needs
    // of those lines to take the link's later word on them.
    static constexpr int defaultDeliveryIntervalMs = 0;
    static constexpr int runDeliveryIntervalMs = 16;
    void setDeliveryInterval(int ms);
    int deliveryInterval() const { return m_deliveryIntervalMs; }
    // How many times what the link told was handed over to this thread.
    int deliveries() const { return m_deliveries; }

    void setReopenDelay(int ms) { m_reopenDelayMs = ms; }
    int reopenDelay() const { return m_reopenDelayMs; }
    // How long an opening may take (10 s unless set; 0 for no limit of our
    // own): a TCP connect to an address where nothing answers is given up
    // then, as an opening error, instead of after the system's minutes.
    // Transports made from now on take it.
    void setOpenTimeout(int ms) { m_openTimeoutMs = ms; }
    int openTimeout() const { return m_openTimeoutMs; }

    bool isConnected() const;
    QString name() const;
    QString lastError() const;

    const ConnectionSettings *settings() const { return m_settings.get(); }
    // The settings as text, "{ port, baud }" or "{ host, port }"; empty
    // without settings. It names the link in records kept per connection.
    QString settingsText() const { return m_settings ? m_settings->toString() : QString(); }
    template<typename S>
    const S *settingsAs() const
    {
        return dynamic_cast<const S *>(m_settings.get());
    }
    ConnectionImpl *transport() const { return m_transport.get(); }

signals:
    // A transport begins to open (a connect under way).
    void opening();
    void opened();
    void closed(const QString &reason);
    void openError(const QString &reason);
    void onLine(const QString &line);
    // Every line, right after onLine; a status report ("<...>") with its
    // values parsed on the link's thread, any other line with none. number:
    // the line handed on that a tagged line belongs to, -1 for none.
    void received(const QString &line, const controller::StatusReportPtr &report, int number);
    // Lines the flow just wrote to the board, in order; before anything the
    // link read after writing them.
    void linesWritten(const QVector<int> &numbers);
    // Unwritten lines the flow dropped.
    void linesWithdrawn(const QVector<int> &numbers);
    // Just before the error answer that stopped the flow: the lines then
    // written and unanswered.
    void linesInFlightAtError(const QVector<int> &numbers);
    // A stop or reset byte, or the board's own reset, emptied its buffer:
    // the lines then written and unanswered. Later, the
    // same lines once no late answer to them can come any more (after every
    // line the link read before that point).
    void linesForgotten(const QVector<int> &numbers);
    void forgottenLinesSettled(const QVector<int> &numbers);
    void pollStalled(bool stalled);
    // The board reset itself (its banner, not the answer to a reset of the
    // host's): before linesForgotten tells what it forgot.
    void boardRestarted();

private:
    void onTransportError();
    // Emits onLine and received for the line.
    void deliver(const QString &line, const StatusReportPtr &report, int number);
    // The old transport goes, as a link lost when it was open.
    void attach(ConnectionImpl *transport);
    // Runs the call on the link's thread (at once without one).
    void onLink(std::function<void()> call);
    // What the link's thread hands over to this one, in order: a line read
    // (nearly everything a run brings: carried as it is, with no call of
    // its own to make and free) or a call. With checked set, it is void
    // once another transport was attached after the one it came from.
    struct ToHost
    {
        std::function<void()> call;
        QString line;
        StatusReportPtr report;
        int number = -1;
        bool checked = false;
        quint64 generation = 0;
    };
    // From the link's thread: runs the call on this object's thread.
    void toHost(std::function<void()> call);
    void toHost(ToHost item);
    // On the link's thread: the calls gathered go to this thread.
    void deliverToHost();
    // The lines handed on in this thread's turn go to the link.
    void flushHandOns();
    // As toHost, for what a transport said: void once another transport
    // was attached after it.
    void toHostOf(quint64 generation, std::function<void()> call);

    Thread *m_thread = nullptr;
    // Lives on the link's thread.
    LinkFlow *m_flow = nullptr;
    std::unique_ptr<ConnectionImpl> m_transport;
    // The transport's state as its signals told it, for a transport on the link's thread.
    bool m_open = false;
    QString m_lastError;
    bool m_pollStalled = false;
    int m_pollIntervalMs = 100;
    // Counts the transports made: a reopen scheduled for an older one is void.
    quint64 m_generation = 0;
    // The generation of the flow's transport, touched on the link's thread only.
    quint64 m_linkGeneration = 0;
    // Lines handed on and not yet posted to the link.
    struct HandedOn
    {
        QByteArray bytes;
        int number = -1;
    };
    QVector<HandedOn> m_handOns;
    bool m_handOnsHeld = false;
    int m_handOnPosts = 0;
    int m_deliveryIntervalMs = defaultDeliveryIntervalMs;
    int m_deliveries = 0;
    // Touched on the link's thread only: the calls for this thread not yet
    // handed over, and when the last went.
    QObject *m_deliveryContext = nullptr;
    std::vector<ToHost> m_toHost;
    bool m_deliveryArmed = false;
    quint64 m_deliverySerial = 0;
    static constexpr size_t maxGathered = 64;
    QElapsedTimer m_deliveryClock;
    qint64 m_lastDeliveryMs = -1;
    int m_linkDeliveryIntervalMs = defaultDeliveryIntervalMs;
    std::unique_ptr<ConnectionSettings> m_settings;
    int m_reopenDelayMs = 1000;
    int m_openTimeoutMs = 10000;
};

} // namespace controller::connection
