// Pauses of the link while the window's thread is busy. The controller (its
// link on the link's own thread) streams a program through a string executor
// to the fake board (a thread of its own, answering every line at once) over
// TCP loopback, through a relay that paces both directions to a serial
// line's rate (10 bits a byte). The poll runs at the settings' default, 40 ms.
// Two runs: with the window's thread idle, then with it busy: blocked for
// 200 ms out of every 400 ms, and a dialog built, opened (a modal loop of
// its own) and closed every third time instead. The board stamps every line
// and every status request as it reads them, the relay every status request
// as the host wrote it; printed for each run: the longest pause between two
// lines and between two polls, the polls' spread around their interval, the
// pauses over 20 ms, and the share of the line's capacity the board received
// (bytes over baud / 10). Last, the busy run's longest pauses against the
// idle run's.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_link_pauses [seconds per run, default 10] [baud, default 115200]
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
#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Bench-wide clock: read on every thread.
QElapsedTimer clockStart;
double nowMs()
{
    return clockStart.nsecsElapsed() / 1e6;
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
// serial line: baud / 10 bytes a second, released every millisecond.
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

private:
    void accept()
    {
        QTcpSocket *host = m_server->nextPendingConnection();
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
            if (polls > 0 && m_onPolls)
                m_onPolls(polls);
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

public:
    // Called on the relay's thread for the polls in each read from the host.
    std::function<void(int)> m_onPolls;

private:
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
    std::vector<double> hostPolls; // as the host wrote them
    std::vector<std::pair<double, int>> bytes; // when the board read how many
};

struct Figures
{
    double longestLineGap = 0;
    double longestPollGap = 0;
    double shortestPollGap = 0;
    double longestHostPollGap = 0;
    double shortestHostPollGap = 0;
    int lineGapsOver20 = 0;
    int pollsOffBy10 = 0;
    int hostPollsOffBy10 = 0;
    double capacityShare = 0;
    int lines = 0;
    int polls = 0;
    // Pauses over 20 ms between lines that overlap the window's work.
    int lineGapsOver20InWork = 0;
};

Figures measure(const Stamps &stamps, double from, double to, int pollMs, int baud,
                const std::vector<std::pair<double, double>> &busy)
{
    Figures f;
    f.shortestPollGap = 1e9;
    f.shortestHostPollGap = 1e9;
    int *offBy10 = &f.pollsOffBy10;
    auto gaps = [&](const std::vector<double> &times, double *longest, double *shortest, int *count) {
        double previous = -1;
        for (double t : times) {
            if (t < from || t > to)
                continue;
            ++*count;
            if (previous >= 0) {
                const double gap = t - previous;
                *longest = std::max(*longest, gap);
                if (shortest)
                    *shortest = std::min(*shortest, gap);
                if (!shortest && gap > 20) {
                    ++f.lineGapsOver20;
                    for (const auto &work : busy) {
                        if (previous < work.second && t > work.first) {
                            ++f.lineGapsOver20InWork;
                            break;
                        }
                    }
                }
                if (shortest && std::abs(gap - pollMs) > 10)
                    ++*offBy10;
            }
            previous = t;
        }
    };
    gaps(stamps.lines, &f.longestLineGap, nullptr, &f.lines);
    gaps(stamps.polls, &f.longestPollGap, &f.shortestPollGap, &f.polls);
    int hostPolls = 0;
    offBy10 = &f.hostPollsOffBy10;
    gaps(stamps.hostPolls, &f.longestHostPollGap, &f.shortestHostPollGap, &hostPolls);
    qint64 bytes = 0;
    for (const auto &read : stamps.bytes) {
        if (read.first >= from && read.first <= to)
            bytes += read.second;
    }
    f.capacityShare = bytes / ((to - from) / 1000.0) / (baud / 10.0);
    return f;
}

// Keeps the window's thread busy: blocked for 200 ms out of every 400, every
// third time a dialog opened instead, with a modal loop of its own.
class BusyWindow : public QObject
{
public:
    void start()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this]() { work(); });
        m_timer.start(400);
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
            QTimer::singleShot(200, &dialog, &QDialog::accept);
            dialog.exec();
            return;
        }
        QElapsedTimer blocked;
        blocked.start();
        while (blocked.elapsed() < 200) {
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

void print(const char *name, const Figures &f, int pollMs)
{
    std::printf("  %-5s longest pause between lines %6.1f ms (%d lines, %d pauses over 20 ms, %d of them during the "
                "window's work)\n",
                name, f.longestLineGap, f.lines, f.lineGapsOver20, f.lineGapsOver20InWork);
    std::printf("        between polls as the host wrote them %6.1f ms longest, %5.1f ms shortest, %d off the %d ms "
                "by more than 10 ms\n",
                f.longestHostPollGap, f.shortestHostPollGap, f.hostPollsOffBy10, pollMs);
    std::printf("        between polls as the board read them %6.1f ms longest, %5.1f ms shortest (%d polls, %d off "
                "by more than 10 ms: a poll waits behind the line's bytes)\n",
                f.longestPollGap, f.shortestPollGap, f.polls, f.pollsOffBy10);
    std::printf("        line capacity used %5.1f %%\n", f.capacityShare * 100);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    clockStart.start();
    const int seconds = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 10;
    const int baud = argc > 2 ? std::max(1200, QByteArray(argv[2]).toInt()) : 115200;
    constexpr int pollMs = 40;

    testsupport::BoardThread board;
    const QString boardPort = board.open(true);
    if (boardPort.isEmpty()) {
        std::printf("the fake board cannot listen on 127.0.0.1\n");
        return 1;
    }
    // The board's thread writes these while the run goes; read after it.
    QMutex stampLock;
    Stamps stamps;
    bool recording = false;
    board.run([&]() {
        testsupport::FakeController *fake = board.fake();
        QObject::connect(fake, &testsupport::FakeFirmware::commandReceived, fake, [&](const QString &) {
            QMutexLocker lock(&stampLock);
            if (recording)
                stamps.lines.push_back(nowMs());
        }, Qt::DirectConnection);
        QObject::connect(fake, &testsupport::FakeFirmware::realTimeReceived, fake, [&](int byte) {
            QMutexLocker lock(&stampLock);
            if (recording && byte == '?')
                stamps.polls.push_back(nowMs());
        }, Qt::DirectConnection);
        QObject::connect(fake, &testsupport::FakeFirmware::bytesReceived, fake, [&](int count) {
            QMutexLocker lock(&stampLock);
            if (recording)
                stamps.bytes.emplace_back(nowMs(), count);
        }, Qt::DirectConnection);
    });

    QThread relayThread;
    relayThread.start();
    auto *relay = new PacedRelay(quint16(boardPort.toInt()), baud);
    relay->moveToThread(&relayThread);
    quint16 relayPort = 0;
    QMetaObject::invokeMethod(
        relay,
        [&]() {
            relay->m_onPolls = [&](int count) {
                QMutexLocker lock(&stampLock);
                if (recording) {
                    for (int i = 0; i < count; ++i)
                        stamps.hostPolls.push_back(nowMs());
                }
            };
            relayPort = relay->listen();
        },
        Qt::BlockingQueuedConnection);

    auto controller = std::make_unique<controller::Controller>();
    controller->setStatusInterval(pollMs);
    bool session = false;
    QObject::connect(controller.get(), &controller::Controller::newSession, [&]() { session = true; });
    controller->setTcpSettings(QStringLiteral("127.0.0.1"), relayPort);
    if (!waitUntil([&]() { return session && !controller->isReadingConfig(); }, 30000)) {
        std::printf("the controller did not identify the board\n");
        return 1;
    }

    std::printf("link pauses: a program streamed at %d baud (paced relay) to the fake board answering at once, "
                "poll %d ms, %d s a run\n",
                baud, pollMs, seconds);
    Figures results[2];
    for (int busy = 0; busy < 2; ++busy) {
        auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
        int produced = 0;
        executor->setLineSource([&produced]() -> std::optional<QString> {
            ++produced;
            return QStringLiteral("G1X%1Y%2F3000").arg(produced % 1000).arg(produced % 7);
        });
        {
            QMutexLocker lock(&stampLock);
            stamps = Stamps();
            recording = true;
        }
        const double start = nowMs();
        executor->start(new ControllerExecutionContext(controller.get()));
        BusyWindow window;
        if (busy)
            window.start();
        // The first second fills the line and is left out.
        const double from = start + 1000;
        waitUntil([&]() { return nowMs() - start > seconds * 1000.0; }, seconds * 1000 + 60000);
        window.stop();
        const double to = nowMs();
        {
            QMutexLocker lock(&stampLock);
            recording = false;
        }
        executor->abort(true);
        executor.reset();
        waitUntil([&]() { return controller->sendQueue()->sentCount() == 0 && controller->sendQueue()->pendingCount() == 0; },
                  10000);
        QMutexLocker lock(&stampLock);
        results[busy] = measure(stamps, from, to, pollMs, baud, window.busy);
    }
    print("idle", results[0], pollMs);
    print("busy", results[1], pollMs);
    std::printf("  busy against idle: pauses between lines x%.2f, between polls x%.2f (as written), x%.2f (as read)\n",
                results[1].longestLineGap / std::max(0.001, results[0].longestLineGap),
                results[1].longestHostPollGap / std::max(0.001, results[0].longestHostPollGap),
                results[1].longestPollGap / std::max(0.001, results[0].longestPollGap));
    const QString overflow = board.overflow();
    if (!overflow.isEmpty())
        std::printf("  BOARD BUFFER OVERFLOW: %s\n", qPrintable(overflow));

    controller.reset();
    QMetaObject::invokeMethod(relay, [relay]() { delete relay; }, Qt::BlockingQueuedConnection);
    relayThread.quit();
    relayThread.wait();
    return overflow.isEmpty() ? 0 : 1;
}
