// Streaming throughput of the send queue: short G-code lines go through the
// controller's queue and link (TCP loopback or a pseudo-terminal opened as a
// serial port) to the fake board, which runs in its own thread and answers
// every line at once. Prints lines per second and the bytes in flight: the
// queue's, which hands lines on ahead of the board's buffer, while the
// link's character counting keeps the board's buffer of 128 bytes within
// the window of 127. Fails when the board's buffer overflowed or a line was
// lost.
//
// Usage: bench_streaming [lines] (default 100000)
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "tests/support/BoardThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace controller;
using command::Command;
using command::TCommand;

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer wait;
    wait.start();
    while (!condition() && wait.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

bool stream(bool tcp, int count)
{
    const char *name = tcp ? "TCP loopback" : "pseudo-terminal";
    testsupport::BoardThread board;
    const QString where = board.open(tcp);
    if (where.isEmpty()) {
        std::printf("streaming over %s: not available, skipped\n\n", name);
        return true;
    }

    auto controller = std::make_unique<Controller>();
    bool session = false;
    QObject::connect(controller.get(), &Controller::newSession, [&]() { session = true; });
    if (tcp)
        controller->setTcpSettings(QStringLiteral("127.0.0.1"), where.toInt());
    else
        controller->setSerialSettings(where, 115200);
    if (!waitUntil([&]() { return session && !controller->isReadingConfig(); }, 30000)) {
        std::printf("streaming over %s: the controller did not identify the board\n", name);
        return false;
    }
    SendQueue &queue = *controller->queue();
    const int before = board.receivedLines();

    QElapsedTimer timer;
    timer.start();
    QList<TCommand> commands;
    commands.reserve(count);
    for (int i = 0; i < count; ++i)
        commands << SharedPtrDelayedDelete::create<Command>(
            QStringLiteral("G1X%1Y%2").arg(i % 1000).arg(i % 7), command::TCommandContext());
    const double createSeconds = timer.nsecsElapsed() / 1e9;

    // Bytes in flight: sampled once a millisecond, and at every write.
    qint64 written = 0;
    double inFlightAtWrites = 0;
    QObject::connect(queue.events(), &QueueEvents::commandSent, &queue, [&](const TCommand &) {
        ++written;
        inFlightAtWrites += queue.bytesInFlight();
    });
    double sampledSum = 0;
    qint64 samples = 0;
    int maxInFlight = 0;
    QEventLoop loop;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&]() {
        const int bytes = queue.bytesInFlight();
        sampledSum += bytes;
        ++samples;
        maxInFlight = qMax(maxInFlight, bytes);
        if (written == count && queue.sentCount() == 0 && queue.pendingCount() == 0)
            loop.quit();
    });

    timer.restart();
    sampler.start(1);
    for (TCommand &c : commands)
        queue.send(c);
    commands.clear(); // the queue holds them now, as a streaming client leaves it
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    sampler.stop();

    const int received = board.receivedLines() - before;
    const QString overflow = board.overflow();
    std::printf("streaming over %s: %d lines such as \"G1X123Y4\", the board answering at once\n", name, count);
    std::printf("  commands made      %.0f /s (not part of the figures below)\n", count / createSeconds);
    std::printf("  time               %.3f s\n", seconds);
    std::printf("  throughput         %.0f lines/s\n", count / seconds);
    std::printf("  bytes handed on    %.1f mean over time (1 ms samples), %.1f mean at each write, %d peak seen\n",
                samples ? sampledSum / samples : 0.0, written ? inFlightAtWrites / written : 0.0, maxInFlight);
    std::printf("  window             %d bytes, handed on beyond it at most %d; board buffer 128 bytes, %s\n",
                queue.window(), queue.handOnLimit(),
                overflow.isEmpty() ? "never overflowed" : qPrintable(QStringLiteral("OVERFLOW: ") + overflow));
    std::printf("  board received     %d lines\n", received);
    std::printf("  event dispatcher   %s\n\n", QAbstractEventDispatcher::instance()->metaObject()->className());
    return overflow.isEmpty() && received == count && written == count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    bool ok = stream(true, count > 0 ? count : 100000);
    ok = stream(false, count > 0 ? count : 100000) && ok;
    if (!ok) {
        std::printf("FAILED\n");
        return 1;
    }
    return 0;
}
