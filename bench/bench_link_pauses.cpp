// Pauses of the link while the window's thread is busy. The controller (its
// link on the link's own thread) streams a program through a string executor
// to the fake board (a thread of its own) that answers as a board does: a
// "run" report for every line once its planner (15 blocks) reaches it, and
// status reports of a board's size (six axes, feed and speeds, buffer, pendant
// mode, overrides, uptime, flags, homing: some 130 bytes). The poll runs at the settings'
// default, 40 ms. Two boards, each given two runs, the window's thread idle,
// then busy: blocked for 250 ms out of every 500 ms, and a dialog built,
// opened (a modal loop of its own) and closed every third time instead.
//
// - Behind a TCP relay that paces both directions to a serial line's rate
//   (10 bits a byte): the share of the line's capacity the board received
//   (bytes over baud / 10), beside that of a bare character-counting sender
//   (the same lines, window and poll, nothing else) through the same relay
//   to the same board: the limit both meet is the board's own answers.
// - Over TCP loopback, boards whose motion takes 2,000 and 5,000 lines a
//   second (a fast board taking the short segments of a laser raster or a
//   3D finish): the lines they took a second.
//
// The board stamps every line and every status request as it reads them, the
// relay every status request as the host wrote it; printed for each run: the
// longest pause between two lines and between two polls, the pauses between
// lines over 20 ms and those of them that overlap the window's work, the
// most lines the send queue had handed on ahead of the board, and the busy
// run's longest pause against the idle run's.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_link_pauses [seconds per run, default 10] [baud, default 115200]
//            [lines a second of the TCP boards, default 2000,5000]
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "tests/support/BoardThread.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

constexpr int pollMs = 40;
constexpr int blockedMs = 250;
constexpr int workEveryMs = 500;

// Bench-wide clock: read on every thread.
QElapsedTimer clockStart;
double nowMs()
{
    return clockStart.nsecsElapsed() / 1e6;
}

// The lines of every run, the program's and the bare sender's alike.
QByteArray programLine(int n)
{
    return QStringLiteral("G1X%1Y%2F3000").arg(n % 1000).arg(n % 7).toLatin1();
}

// One direction of the relay: bytes leave at most at the line's rate.
struct PacedPipe
{
    QTcpSocket *from = nullptr;
    QTcpSocket *to = nullptr;
    QByteArray waiting;
    double credit = 0; // bytes that may go now
};

// A TCP relay in a thread of its own that paces both directions to a
// serial line: baud / 10 bytes a second, released every millisecond. A
// new host connection replaces the one before.
class PacedRelay : public QObject
{
public:
    PacedRelay(quint16 boardPort, int baud) : m_boardPort(boardPort), m_bytesPerMs(baud / 10.0 / 1000.0) {}

    // On the relay's thread.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this]() { accept(); });
        m_tick = new QTimer(this);
        m_tick->setTimerType(Qt::PreciseTimer);
        connect(m_tick, &QTimer::timeout, this, [this]() { pace(); });
        m_tick->start(1);
        m_last.start();
        return m_server->serverPort();
    }

    // Called on the relay's thread for the polls in each read from the host.
    std::function<void(int)> onPolls;

private:
    void accept()
    {
        QTcpSocket *host = m_server->nextPendingConnection();
        for (QTcpSocket *old : {m_up.from, m_up.to}) {
            if (old) {
                old->disconnect(this);
                old->abort();
                old->deleteLater();
            }
        }
        auto *board = new QTcpSocket(this);
        board->connectToHost(QHostAddress::LocalHost, m_boardPort);
        board->waitForConnected(5000);
        host->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        board->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_up = {host, board, {}, 0};
        m_down = {board, host, {}, 0};
        connect(host, &QTcpSocket::readyRead, this, [this]() {
            const QByteArray bytes = m_up.from->readAll();
            // The polls as the host wrote them, before they queue behind the
            // lines on the paced line.
            const int polls = bytes.count('?');
            if (polls > 0 && onPolls)
                onPolls(polls);
            m_up.waiting += bytes;
        });
        connect(board, &QTcpSocket::readyRead, this, [this]() { m_down.waiting += m_down.from->readAll(); });
    }

    void pace()
    {
        const double elapsed = m_last.nsecsElapsed() / 1e6;
        m_last.restart();
        for (PacedPipe *pipe : {&m_up, &m_down}) {
            if (!pipe->to)
                continue;
            // A line that had nothing to send saved no time up; one that had
            // sent all the while, whenever this tick comes.
            if (pipe->waiting.isEmpty()) {
                pipe->credit = 0;
                continue;
            }
            pipe->credit += elapsed * m_bytesPerMs;
            const int n = std::min(int(pipe->credit), pipe->waiting.size());
            if (n <= 0)
                continue;
            pipe->to->write(pipe->waiting.constData(), n);
            pipe->waiting.remove(0, n);
            pipe->credit -= n;
            // Time the line stood idle within the tick is not saved up.
            if (pipe->waiting.isEmpty())
                pipe->credit = std::min(pipe->credit, 1.0);
        }
    }

    quint16 m_boardPort;
    double m_bytesPerMs;
    QTcpServer *m_server = nullptr;
    QTimer *m_tick = nullptr;
    QElapsedTimer m_last;
    PacedPipe m_up;
    PacedPipe m_down;
};

// What the board read, stamped on its thread; read after a run only.
struct Stamps
{
    std::vector<double> lines;
    std::vector<double> polls;     // as the board read them
    std::vector<double> hostPolls; // as the host wrote them (behind the relay only)
    std::vector<std::pair<double, int>> bytes; // when the board read how many
};

struct Figures
{
    double longestLineGap = 0;
    double longestPollGap = 0;
    double longestHostPollGap = 0;
    int lineGapsOver20 = 0;
    // Pauses over 20 ms between lines that overlap the window's work.
    int lineGapsOver20InWork = 0;
    double capacityShare = 0;
    double linesPerSecond = 0;
    int lines = 0;
    int polls = 0;
    int mostHandedOn = 0;
};

Figures measure(const Stamps &stamps, double from, double to, int baud, const std::vector<std::pair<double, double>> &busy)
{
    Figures f;
    auto gaps = [&](const std::vector<double> &times, double *longest, int *count, bool lines) {
        double previous = -1;
        for (double t : times) {
            if (t < from || t > to)
                continue;
            ++*count;
            if (previous >= 0) {
                const double gap = t - previous;
                *longest = std::max(*longest, gap);
                if (lines && gap > 20) {
                    ++f.lineGapsOver20;
                    for (const auto &work : busy) {
                        if (previous < work.second && t > work.first) {
                            ++f.lineGapsOver20InWork;
                            break;
                        }
                    }
                }
            }
            previous = t;
        }
    };
    gaps(stamps.lines, &f.longestLineGap, &f.lines, true);
    gaps(stamps.polls, &f.longestPollGap, &f.polls, false);
    int hostPolls = 0;
    gaps(stamps.hostPolls, &f.longestHostPollGap, &hostPolls, false);
    qint64 bytes = 0;
    for (const auto &read : stamps.bytes) {
        if (read.first >= from && read.first <= to)
            bytes += read.second;
    }
    const double seconds = (to - from) / 1000.0;
    f.capacityShare = baud > 0 ? bytes / seconds / (baud / 10.0) : 0;
    f.linesPerSecond = f.lines / seconds;
    return f;
}

// Keeps the window's thread busy: blocked for 250 ms out of every 500, every
// third time a dialog opened instead, with a modal loop of its own.
class BusyWindow : public QObject
{
public:
    void start()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this]() { work(); });
        m_timer.start(workEveryMs);
    }
    void stop() { m_timer.stop(); }

    // When the window's thread was at work: begin and end, in ms.
    std::vector<std::pair<double, double>> busy;

private:
    void work()
    {
        const double begin = nowMs();
        struct Record
        {
            BusyWindow *window;
            double begin;
            ~Record() { window->busy.emplace_back(begin, nowMs()); }
        } record{this, begin};
        if (++m_turn % 3 == 0) {
            QDialog dialog;
            auto *layout = new QVBoxLayout(&dialog);
            for (int i = 0; i < 40; ++i)
                layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i), &dialog));
            QTimer::singleShot(blockedMs, &dialog, &QDialog::accept);
            dialog.exec();
            return;
        }
        QElapsedTimer blocked;
        blocked.start();
        while (blocked.elapsed() < blockedMs) {
        }
    }

    QTimer m_timer;
    int m_turn = 0;
};

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The fake board speaking as a board does, stamping what it reads. The
// stamps are written on the board's thread while a run goes, read after it.
class Board
{
public:
    // A line rate of 0 answers at once.
    bool open(int lineRate)
    {
        m_port = m_thread.open(true);
        if (m_port.isEmpty())
            return false;
        m_thread.run([&]() {
            testsupport::FakeController *fake = m_thread.fake();
            fake->setRecording(false);
            fake->setRunReports(true);
            fake->setRunReportLag(15);
            // A board's report: six axes, feed, programmed and measured
            // spindle speed, uptime, flags and homing beside the fake's own.
            fake->setStatusField(QStringLiteral("MPos"),
                                 QStringLiteral("123.456,-45.678,-10.000,0.000,90.000,0.000"));
            fake->setStatusField(QStringLiteral("FS"), QStringLiteral("3000,12000,11980"));
            fake->setStatusField(QStringLiteral("UPTIME"), QStringLiteral("86400"));
            fake->setStatusField(QStringLiteral("Sys"), QStringLiteral("0"));
            fake->setStatusField(QStringLiteral("H"), QStringLiteral("1,7"));
            if (lineRate > 0)
                fake->setLineRate(lineRate);
            m_reportBytes = fake->statusReport().size() + 2;
            QObject::connect(fake, &testsupport::FakeFirmware::commandReceived, fake, [this](const QString &) {
                QMutexLocker lock(&m_lock);
                if (m_recording)
                    m_stamps.lines.push_back(nowMs());
            }, Qt::DirectConnection);
            QObject::connect(fake, &testsupport::FakeFirmware::realTimeReceived, fake, [this](int byte) {
                QMutexLocker lock(&m_lock);
                if (m_recording && byte == '?')
                    m_stamps.polls.push_back(nowMs());
            }, Qt::DirectConnection);
            QObject::connect(fake, &testsupport::FakeFirmware::bytesReceived, fake, [this](int count) {
                QMutexLocker lock(&m_lock);
                if (m_recording)
                    m_stamps.bytes.emplace_back(nowMs(), count);
            }, Qt::DirectConnection);
        });
        return true;
    }

    quint16 port() const { return quint16(m_port.toInt()); }
    int reportBytes() const { return m_reportBytes; }

    void record()
    {
        QMutexLocker lock(&m_lock);
        m_stamps = Stamps();
        m_recording = true;
    }
    void hostPolls(int count)
    {
        QMutexLocker lock(&m_lock);
        if (m_recording) {
            for (int i = 0; i < count; ++i)
                m_stamps.hostPolls.push_back(nowMs());
        }
    }
    Stamps stop()
    {
        QMutexLocker lock(&m_lock);
        m_recording = false;
        return m_stamps;
    }
    QString overflow() { return m_thread.overflow(); }

private:
    testsupport::BoardThread m_thread;
    QString m_port;
    int m_reportBytes = 0;
    QMutex m_lock;
    Stamps m_stamps;
    bool m_recording = false;
};

// The relay on a thread of its own, stamping the polls as the host wrote them.
class Relay
{
public:
    ~Relay()
    {
        if (m_relay)
            QMetaObject::invokeMethod(m_relay, [this]() { delete m_relay; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 open(Board &board, int baud)
    {
        m_thread.start();
        m_relay = new PacedRelay(board.port(), baud);
        m_relay->moveToThread(&m_thread);
        quint16 port = 0;
        QMetaObject::invokeMethod(
            m_relay,
            [&]() {
                m_relay->onPolls = [&board](int count) { board.hostPolls(count); };
                port = m_relay->listen();
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

private:
    QThread m_thread;
    PacedRelay *m_relay = nullptr;
};

// The program's runs, the window's thread idle and then busy; figures of the
// two, measured from the second second of each run on.
bool programRuns(quint16 port, Board &board, int seconds, int baud, Figures results[2])
{
    auto controller = std::make_unique<controller::Controller>();
    controller->setStatusInterval(pollMs);
    bool session = false;
    QObject::connect(controller.get(), &controller::Controller::newSession, [&]() { session = true; });
    controller->setTcpSettings(QStringLiteral("127.0.0.1"), port);
    if (!waitUntil([&]() { return session && !controller->isReadingConfig(); }, 30000)) {
        std::printf("  the controller did not identify the board\n");
        return false;
    }
    controller::ISendQueue *queue = controller->sendQueue();
    for (int busy = 0; busy < 2; ++busy) {
        auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
        int produced = 0;
        executor->setLineSource([&produced]() -> std::optional<QString> {
            ++produced;
            return QString::fromLatin1(programLine(produced));
        });
        board.record();
        const double start = nowMs();
        executor->start(new ControllerExecutionContext(controller.get()));
        BusyWindow window;
        if (busy)
            window.start();
        // The first second fills the line and is left out.
        const double from = start + 1000;
        int mostHandedOn = 0;
        waitUntil(
            [&]() {
                if (nowMs() > from)
                    mostHandedOn = std::max(mostHandedOn, queue->sentCount());
                return nowMs() - start > seconds * 1000.0;
            },
            seconds * 1000 + 60000);
        window.stop();
        const double to = nowMs();
        const Stamps stamps = board.stop();
        executor->abort(true);
        executor.reset();
        waitUntil([&]() { return queue->sentCount() == 0 && queue->pendingCount() == 0; }, 10000);
        results[busy] = measure(stamps, from, to, baud, window.busy);
        results[busy].mostHandedOn = mostHandedOn;
    }
    return true;
}

// A bare character-counting sender on a thread of its own: the program's
// lines, tagged as the program tags them, written while the bytes in flight
// fit the window, and a poll; nothing else.
class BareSender : public QObject
{
public:
    void start(quint16 port)
    {
        m_socket = new QTcpSocket(this);
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_socket, &QTcpSocket::connected, this, [this]() { pump(); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this]() { read(); });
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        m_poll = new QTimer(this);
        m_poll->setTimerType(Qt::PreciseTimer);
        connect(m_poll, &QTimer::timeout, this, [this]() { m_socket->write("?", 1); });
        m_poll->start(pollMs);
    }
    void stop()
    {
        m_poll->stop();
        m_socket->abort();
    }

private:
    void pump()
    {
        for (;;) {
            QByteArray line = programLine(++m_produced);
            const int number = m_produced % 256;
            line.append('\xC0');
            line.append(QByteArray::number(number).rightJustified(3, '0'));
            line.append('\xC0');
            line.append('\r');
            if (m_inFlight + line.size() > window) {
                --m_produced;
                return;
            }
            m_socket->write(line);
            m_inFlight += line.size();
            m_sizes.push_back(line.size());
        }
    }
    void read()
    {
        m_buffer += m_socket->readAll();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if ((line.startsWith("ok") || line.startsWith("error:")) && !m_sizes.empty()) {
                m_inFlight -= m_sizes.front();
                m_sizes.pop_front();
            }
        }
        pump();
    }

    // The program's window on this board: its 128-byte buffer.
    static constexpr int window = 127;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_poll = nullptr;
    QByteArray m_buffer;
    std::deque<int> m_sizes;
    int m_inFlight = 0;
    int m_produced = 0;
};

Figures bareRun(quint16 port, Board &board, int seconds, int baud)
{
    QThread thread;
    thread.start();
    auto *sender = new BareSender;
    sender->moveToThread(&thread);
    board.record();
    const double start = nowMs();
    QMetaObject::invokeMethod(sender, [sender, port]() { sender->start(port); });
    waitUntil([&]() { return nowMs() - start > seconds * 1000.0; }, seconds * 1000 + 60000);
    const double to = nowMs();
    const Stamps stamps = board.stop();
    QMetaObject::invokeMethod(
        sender,
        [sender]() {
            sender->stop();
            delete sender;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return measure(stamps, start + 1000, to, baud, {});
}

void print(const char *name, const Figures &f, bool relay)
{
    std::printf("  %-5s longest pause between lines %6.1f ms (%d pauses over 20 ms, %d of them during the window's "
                "work); %d lines, %.0f a second, up to %d handed on ahead\n",
                name, f.longestLineGap, f.lineGapsOver20, f.lineGapsOver20InWork, f.lines, f.linesPerSecond,
                f.mostHandedOn);
    if (relay)
        std::printf("        between polls %6.1f ms longest as the host wrote them, %6.1f ms as the board read "
                    "them; line capacity used %5.1f %%\n",
                    f.longestHostPollGap, f.longestPollGap, f.capacityShare * 100);
    else
        std::printf("        between polls %6.1f ms longest as the board read them\n", f.longestPollGap);
}

void printAgainst(const Figures results[2])
{
    std::printf("  busy against idle: pauses between lines x%.2f, between polls x%.2f\n",
                results[1].longestLineGap / std::max(0.001, results[0].longestLineGap),
                results[1].longestPollGap / std::max(0.001, results[0].longestPollGap));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    clockStart.start();
    const int seconds = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 10;
    const int baud = argc > 2 ? std::max(1200, QByteArray(argv[2]).toInt()) : 115200;
    QList<int> rates{2000, 5000};
    if (argc > 3) {
        rates.clear();
        for (const QByteArray &rate : QByteArray(argv[3]).split(','))
            rates << std::max(1, rate.toInt());
    }
    int failures = 0;

    {
        Board board;
        if (!board.open(0)) {
            std::printf("the fake board cannot listen on 127.0.0.1\n");
            return 1;
        }
        Relay relay;
        const quint16 port = relay.open(board, baud);
        std::printf("the program at %d baud (a paced relay) to the fake board answering at once, status reports of "
                    "%d bytes polled every %d ms, %d s a run:\n",
                    baud, board.reportBytes(), pollMs, seconds);
        Figures results[2];
        if (!programRuns(port, board, seconds, baud, results))
            return 1;
        print("idle", results[0], true);
        print("busy", results[1], true);
        printAgainst(results);
        const Figures bare = bareRun(port, board, seconds, baud);
        std::printf("  a bare character-counting sender through the same relay: line capacity used %5.1f %% "
                    "(%.0f lines a second; the program: %.0f idle, %.0f busy)\n",
                    bare.capacityShare * 100, bare.linesPerSecond, results[0].linesPerSecond,
                    results[1].linesPerSecond);
        const QString overflow = board.overflow();
        if (!overflow.isEmpty()) {
            std::printf("  BOARD BUFFER OVERFLOW: %s\n", qPrintable(overflow));
            ++failures;
        }
    }

    for (int rate : rates) {
        Board board;
        if (!board.open(rate)) {
            std::printf("the fake board cannot listen on 127.0.0.1\n");
            return 1;
        }
        std::printf("the program over TCP to a board taking %d lines a second, status reports of %d bytes polled "
                    "every %d ms, %d s a run:\n",
                    rate, board.reportBytes(), pollMs, seconds);
        Figures results[2];
        if (!programRuns(board.port(), board, seconds, 0, results))
            return 1;
        print("idle", results[0], false);
        print("busy", results[1], false);
        printAgainst(results);
        const QString overflow = board.overflow();
        if (!overflow.isEmpty()) {
            std::printf("  BOARD BUFFER OVERFLOW: %s\n", qPrintable(overflow));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
