// The main window as the operator has it (the program's GL format, samples
// included), against the fake board (in a thread
// of its own, answering every line at once) over TCP loopback: a program is
// opened through the window (program data, table and 3D toolpath), the
// window is exposed with the toolpath drawn and the view settled on the
// detail this machine draws in time, and each run is started with the Start
// button of the program control panel. Runs with the 3D view shown and
// hidden take turns (the program table is shown in both), each streaming
// for its share of the time given (or to its end), then Abort stops it and
// the program is rewound. Prints what the program costs connected and idle
// (its share of a core, the fake board's thread included: with the empty
// view shown, the window minimised, then with the program shown and with
// the view hidden), the time to load and draw the program, then for the
// runs with the view shown and hidden: the time from Start to the first
// program line on the wire, the lines the board answered per second from
// then on, the window's thread's share of a core while they streamed, the
// status reports (their longest gap and how many gaps passed 100 ms), and
// the frames the view drew with their cost; last, the rate with the view
// shown as a share of the rate with it hidden, the lines a second of a bare
// character-counting sender on a board of its own (the anchor, one run each
// round) and the program's share of them, and a run against a board taking
// 1,000 lines a second with what a line costs all the program's threads,
// beside what the bare sender's thread pays a line at that pace.
// The idle program shown is measured with the window's "$G" poll answered
// late half of the time (the board holds it), so that the overlay's buffer
// line changes and the frames counted are those of a text that changes:
// scene frames and text frames apart, and the vertex budget before and
// after. Run under a display with the software renderer:
//   build/bench/gen_gcode /tmp/big.nc 1000000
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench_main_window
//       /tmp/big.nc [seconds of streaming for each of the two, default 30]
//       [rounds, default 2: shown and hidden take turns this often, the
//       seconds shared among them; more rounds even out a machine whose
//       other load changes]
// BENCH_PROFILE=<ms> lists what the GUI thread ran for longer than that in
// one go during the runs (event, receiver, wall and thread CPU time): where
// the gaps between status reports come from. CPU time well below wall time
// is the machine's other load, not the program's work. The peak memory of
// the process is printed at the end. BENCH_PERF_CTL=<fifo> turns a profiler
// on for the runs alone through its control fifo ("perf record -D -1
// --control fifo:<fifo>"); BENCH_PERF_VIEW=shown or hidden, for those runs
// alone, or paced for the run at BENCH_PACED_RATE alone). BENCH_CONSOLE=1 shows the console panel (hidden by default),
// which then echoes and paints the lines as they go. BENCH_LINE_RATE=<lines a
// second> has the board take lines no faster than that, as a fast board
// takes a raster's short segments (FakeFirmware::setLineRate); by default it
// takes them as fast as they come, and the window's thread is the limit.
// BENCH_PACED_RATE (default 1000, 0 for none) is the rate of the last run,
// whose CPU a line of all the program's threads is printed, and
// BENCH_GL_WIDGET=QOpenGLWidget has the view use that back end.
#include "bench/BenchEventLoop.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/SendQueue.h"
#include "controller/SequenceTag.h"
#include "controller/connection/Connection.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramWithData.h"
#include "program/ProgramData.h"
#include "settings/MainSettings.h"
#include "tasks/MainExecutor.h"
#include "tests/support/BoardThread.h"
#include "tests/support/WindowServices.h"
#include "ui/Console.h"
#include "ui/MainView.h"
#include "ui/ProgramControlPanel.h"
#include "ui/frmMain.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"


#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <QHash>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The process's share of a core while the window idles for that long, its
// event loop turning, and the frames the view drew meanwhile.
// Scene frames drew the 3D scene; text frames only painted the texts over
// the scene the view kept.
struct Idle
{
    double share = 0;
    int frames = 0;
    int textFrames = 0;
    // How often the overlay's buffer line changed meanwhile.
    int bufferChanges = 0;
    int budgetBefore = 0;
    int budgetAfter = 0;
};

// With a hold, the board holds its answer to the window's next "$G" poll
// for half a second of each second (and answers it then): the overlay's
// buffer line shows the poll in flight and then none, as it does when the
// poll and the line's sampling meet, so that the frames counted are those
// of a changing text, whatever the timers do.
Idle idleFor(int ms, Renderer *renderer, TextOverlay *overlay = nullptr, testsupport::BoardThread *hold = nullptr)
{
    const int frames = renderer ? renderer->frameStatistics().frames : 0;
    const int textFrames = renderer ? renderer->frameStatistics().textFrames : 0;
    Idle idle;
    idle.budgetBefore = renderer ? renderer->vertexBudget() : 0;
    QElapsedTimer wall;
    wall.start();
    const double cpu = processCpuMs();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QString bufferLine = overlay ? overlay->bufferLine() : QString();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&]() {
        if (overlay && overlay->bufferLine() != bufferLine) {
            bufferLine = overlay->bufferLine();
            ++idle.bufferChanges;
        }
    });
    watch.start(20);
    // Each second: the hold set and a poll asked for; half a second later
    // the held answer let go.
    QTimer cycle;
    bool holding = false;
    auto *window = renderer && renderer->widget() ? qobject_cast<frmMain *>(renderer->widget()->window()) : nullptr;
    const auto isHolding = [hold]() {
        bool held = false;
        hold->run([&]() { held = hold->fake()->isHolding(); });
        return held;
    };
    QObject::connect(&cycle, &QTimer::timeout, &loop, [&]() {
        holding = !holding;
        if (holding) {
            hold->run([&]() { hold->fake()->holdReplies(1, QStringLiteral("^\\$G")); });
            if (window)
                window->refreshParserState();
            return;
        }
        if (bench::runUntil(isHolding, 5000))
            hold->run([&]() { hold->fake()->release(); });
    });
    if (hold && window)
        cycle.start(500);
    loop.exec();
    cycle.stop();
    // The last hold answered, none left for a later "$G".
    if (holding && bench::runUntil(isHolding, 5000))
        hold->run([&]() { hold->fake()->release(); });
    idle.share = (processCpuMs() - cpu) / double(wall.elapsed());
    idle.frames = (renderer ? renderer->frameStatistics().frames : 0) - frames;
    idle.textFrames = (renderer ? renderer->frameStatistics().textFrames : 0) - textFrames;
    idle.budgetAfter = renderer ? renderer->vertexBudget() : 0;
    return idle;
}

void printIdle(const char *what, const Idle &idle)
{
    std::printf("  %-46s %9.1f %% of a core (%d scene frames drawn, %d text frames)\n", what, idle.share * 100,
                idle.frames, idle.textFrames);
}

// Says "enable" or "disable" to a profiler listening on the fifo named by BENCH_PERF_CTL.
void profilerControl(const char *command)
{
    const QString path = qEnvironmentVariable("BENCH_PERF_CTL");
    if (path.isEmpty())
        return;
    QFile fifo(path);
    if (fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fifo.write(command);
}

// The peak resident memory of the process, from the system's own count.
QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("?");
}

// Times each event the GUI thread handles at the top of its loop and keeps
// those that ran longer than the threshold, by what they were.
class ProfiledApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Slow
    {
        int count = 0;
        double wallMs = 0;
        double cpuMs = 0;
        double longestWallMs = 0;
        double cpuOfLongestMs = 0;
        QStringList when; // the first few, in s after Start
    };

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (thresholdMs <= 0 || m_depth > 0 || !clock.isValid())
            return QApplication::notify(receiver, event);
        // Named before it runs: the receiver may be gone after.
        const int type = event->type();
        const char *kind = receiver->metaObject()->className();
        const QObject *owner = receiver->parent();
        const char *ownerKind = owner ? owner->metaObject()->className() : "";
        const QString name = receiver->objectName();
        ++m_depth;
        const double cpu0 = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        const bool result = QApplication::notify(receiver, event);
        const double wallMs = wall.nsecsElapsed() / 1e6;
        --m_depth;
        if (wallMs >= thresholdMs) {
            const double cpuMs = threadCpuMs() - cpu0;
            const QString key = QStringLiteral("%1 to %2%3%4")
                                    .arg(QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(type)))
                                    .arg(QString::fromLatin1(kind))
                                    .arg(name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name))
                                    .arg(*ownerKind ? QStringLiteral(" (in %1)").arg(QString::fromLatin1(ownerKind))
                                                    : QString());
            Slow &slow = m_slow[profile][key];
            ++slow.count;
            slow.wallMs += wallMs;
            slow.cpuMs += cpuMs;
            if (slow.when.size() < 6)
                slow.when << QString::number((clock.elapsed() - wallMs) / 1000.0, 'f', 2);
            if (wallMs > slow.longestWallMs) {
                slow.longestWallMs = wallMs;
                slow.cpuOfLongestMs = cpuMs;
            }
        }
        return result;
    }

    void printSlow(int which, const char *title)
    {
        const QHash<QString, Slow> &list = m_slow[which];
        if (thresholdMs <= 0)
            return;
        std::printf("  %s (over %d ms at a time):\n", title, thresholdMs);
        QList<QPair<double, QString>> order;
        for (auto it = list.cbegin(); it != list.cend(); ++it)
            order << qMakePair(it.value().wallMs, it.key());
        std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        if (order.isEmpty())
            std::printf("    nothing\n");
        for (const auto &entry : order) {
            const Slow &slow = list.value(entry.second);
            std::printf("    %4d x %7.0f ms wall, %7.0f ms CPU; longest %5.0f ms (CPU %.0f ms): %s; at %s s\n",
                        slow.count, slow.wallMs, slow.cpuMs, slow.longestWallMs, slow.cpuOfLongestMs,
                        qPrintable(entry.second), qPrintable(slow.when.join(QStringLiteral(", "))));
        }
    }

    int thresholdMs = 0;
    int profile = 0;
    QElapsedTimer clock;

private:
    int m_depth = 0;
    QHash<QString, Slow> m_slow[2];
};

struct RunFigures
{
    double firstLineSeconds = -1; // from Start to the first program line written
    double streamingSeconds = 0;  // from the first program line to the end of the measurement
    int linesAnswered = 0;
    bool finished = false;
    qint64 longestStatusGapMs = 0;
    int statusReports = 0;
    int gapsOver100Ms = 0;
    // Where the first of those gaps ended: ms after Start, and the gap.
    QList<QPair<qint64, qint64>> longGaps;
    int polls = 0;
    // The window's thread's CPU time while the lines streamed, the whole
    // process's and the fake board's thread's (which is no part of the
    // program's).
    double guiCpuMs = 0;
    double processCpuMs = 0;
    double boardCpuMs = 0;
    // How often the link handed what it read and wrote to the window's thread.
    int deliveries = 0;
    // The same between the status requests as the board received them: the link as served.
    qint64 longestRequestGapMs = 0;
    int requestGapsOver100Ms = 0;
    Renderer::FrameStatistics frames;
    int runs = 0;

    // Sums the runs; the first line's time and the longest gap and frame are the worst of them.
    void add(const RunFigures &o)
    {
        if (o.firstLineSeconds < 0)
            return;
        firstLineSeconds = std::max(firstLineSeconds, o.firstLineSeconds);
        streamingSeconds += o.streamingSeconds;
        linesAnswered += o.linesAnswered;
        finished = finished || o.finished;
        longestStatusGapMs = std::max(longestStatusGapMs, o.longestStatusGapMs);
        statusReports += o.statusReports;
        gapsOver100Ms += o.gapsOver100Ms;
        longGaps += o.longGaps;
        polls += o.polls;
        guiCpuMs += o.guiCpuMs;
        processCpuMs += o.processCpuMs;
        boardCpuMs += o.boardCpuMs;
        deliveries += o.deliveries;
        longestRequestGapMs = std::max(longestRequestGapMs, o.longestRequestGapMs);
        requestGapsOver100Ms += o.requestGapsOver100Ms;
        frames.frames += o.frames.frames;
        frames.textFrames += o.frames.textFrames;
        frames.totalMs += o.frames.totalMs;
        frames.longestMs = std::max(frames.longestMs, o.frames.longestMs);
        wholeSeconds += o.firstLineSeconds + o.streamingSeconds;
        ++runs;
    }
    double wholeSeconds = 0;
};

// A button of the program control panel, clicked as the operator clicks it.
void click(ProgramControlPanel *panel, const char *name)
{
    if (auto *button = panel->findChild<QToolButton *>(QLatin1String(name)))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Enabled and not held down.
bool isEnabled(ProgramControlPanel *panel, const char *name)
{
    auto *button = panel->findChild<QToolButton *>(QLatin1String(name));
    return button && button->isEnabled() && !button->isChecked();
}

double boardCpuMs(testsupport::BoardThread &board)
{
    double ms = 0;
    board.run([&]() { ms = threadCpuMs(); });
    return ms;
}

int statusRequests(testsupport::BoardThread &board)
{
    int n = 0;
    board.run([&]() { n = board.fake()->statusRequests(); });
    return n;
}

// When the board received each status request, in ms on the board thread's clock.
struct RequestTimes
{
    QElapsedTimer clock;
    QVector<qint64> at;
    std::unique_ptr<QObject> context;
};

void startRequestTimes(testsupport::BoardThread &board, RequestTimes &times)
{
    board.run([&]() {
        times.at.clear();
        times.clock.start();
        times.context = std::make_unique<QObject>();
        QObject::connect(board.fake(), &testsupport::FakeFirmware::realTimeReceived, times.context.get(),
                         [&times](int byte) {
                             if (byte == '?')
                                 times.at << times.clock.elapsed();
                         });
    });
}

QVector<qint64> stopRequestTimes(testsupport::BoardThread &board, RequestTimes &times)
{
    QVector<qint64> at;
    board.run([&]() {
        times.context.reset();
        at = times.at;
    });
    return at;
}

RunFigures run(testsupport::BoardThread &board, frmMain *window, controller::Controller *controller, int seconds,
               const std::function<void(bool)> &measuring)
{
    RunFigures figures;
    const int pollsBefore = statusRequests(board);
    MainView *view = window->centralView();
    ProgramControlPanel *panel = view->programControlPanel();
    ProgramWithData *program = window->programHolder()->activeProgram();
    Renderer *renderer = view->visualizer() ? view->visualizer()->renderer() : nullptr;

    QElapsedTimer clock;
    qint64 lastReport = -1;
    const auto onLine = [&](const QString &line) {
        if (!line.startsWith(QLatin1Char('<')) || !clock.isValid())
            return;
        const qint64 now = clock.elapsed();
        ++figures.statusReports;
        if (lastReport >= 0) {
            figures.longestStatusGapMs = std::max(figures.longestStatusGapMs, now - lastReport);
            if (now - lastReport > 100) {
                ++figures.gapsOver100Ms;
                if (figures.longGaps.size() < 8)
                    figures.longGaps << qMakePair(now, now - lastReport);
            }
        }
        lastReport = now;
    };
    qint64 firstLineMs = -1;
    int firstLineIndex = 0;
    const auto onSent = [&](const controller::command::TCommand &command) {
        if (firstLineMs >= 0 || !command || ProgramCommand(command.data()).lineIndex() < 0)
            return;
        firstLineMs = clock.elapsed();
        firstLineIndex = program->processedIndex();
    };
    bool done = false;
    auto context = std::make_unique<QObject>();
    QObject::connect(window->executor()->events(), &MainExecutorEvents::executionDone, context.get(),
                     [&done](Executable *) { done = true; });
    QObject::connect(controller->connection(), &controller::connection::Connection::onLine, context.get(), onLine);
    QObject::connect(controller->sendQueue()->events(), &controller::QueueEvents::commandSent, context.get(), onSent);

    if (renderer)
        renderer->resetFrameStatistics();
    RequestTimes requests;
    startRequestTimes(board, requests);
    measuring(true);
    clock.start();
    click(panel, "cmdFileSend");
    double cpuAtFirstLine = -1;
    double processAtFirstLine = -1;
    double boardAtFirstLine = -1;
    int deliveriesAtFirstLine = 0;
    // Sleeping while the window's thread has nothing to do: its CPU time
    // is then what the program spends.
    bench::waitUntil(
        [&]() {
            if (firstLineMs >= 0 && cpuAtFirstLine < 0) {
                cpuAtFirstLine = threadCpuMs();
                processAtFirstLine = processCpuMs();
                boardAtFirstLine = boardCpuMs(board);
                deliveriesAtFirstLine = controller->connection()->deliveries();
            }
            return done || (firstLineMs >= 0 && clock.elapsed() - firstLineMs >= seconds * 1000);
        },
        seconds * 1000 * 20);
    const qint64 endMs = clock.elapsed();
    if (cpuAtFirstLine >= 0) {
        figures.guiCpuMs = threadCpuMs() - cpuAtFirstLine;
        figures.processCpuMs = processCpuMs() - processAtFirstLine;
        figures.boardCpuMs = boardCpuMs(board) - boardAtFirstLine;
        figures.deliveries = controller->connection()->deliveries() - deliveriesAtFirstLine;
    }
    // The measurement ends here: what follows is the operator stopping the run.
    measuring(false);
    context.reset();
    const QVector<qint64> requestTimes = stopRequestTimes(board, requests);
    for (int i = 1; i < requestTimes.size(); ++i) {
        const qint64 gap = requestTimes.at(i) - requestTimes.at(i - 1);
        figures.longestRequestGapMs = std::max(figures.longestRequestGapMs, gap);
        figures.requestGapsOver100Ms += gap > 100 ? 1 : 0;
    }
    figures.polls = statusRequests(board) - pollsBefore;
    figures.finished = done;
    const bool ended = done;
    if (renderer)
        figures.frames = renderer->frameStatistics();
    if (firstLineMs >= 0) {
        figures.firstLineSeconds = firstLineMs / 1000.0;
        figures.streamingSeconds = (endMs - firstLineMs) / 1000.0;
        figures.linesAnswered = program->processedIndex() - firstLineIndex;
    }

    // Stopped as the operator stops it, and rewound for the next run.
    // The abort holds the feed, waits for the machine to stop and restores
    // the modal state: settled when the window has been idle for a while.
    if (!ended)
        click(panel, "cmdFileAbort");
    QElapsedTimer settled;
    bench::runUntil(
        [&]() {
            const bool ready = !window->executor()->isRunning() && controller->cncStatus()->isIdle()
                && isEnabled(panel, "cmdFileReset") && isEnabled(panel, "cmdFileSend");
            if (!ready)
                settled.invalidate();
            else if (!settled.isValid())
                settled.start();
            return settled.isValid() && settled.elapsed() > 3000;
        },
        120000);
    click(panel, "cmdFileReset");
    QCoreApplication::processEvents();
    return figures;
}

// The fake board listening on TCP, as a board running a program: each line
// reported as it starts, its planner's worth behind its answer; taking no
// more lines a second than the rate, where one is given. The port, empty
// on failure.
QString openBoard(testsupport::BoardThread &board, int lineRate)
{
    const QString port = board.open(true);
    if (port.isEmpty())
        return port;
    board.run([&board, lineRate]() {
        testsupport::FakeController *fake = board.fake();
        fake->setState(QStringLiteral("Idle"));
        fake->setRecording(false);
        if (lineRate > 0)
            fake->setLineRate(lineRate);
        fake->setRunReports(true);
        fake->setRunReportLag(15);
    });
    return port;
}

// A bare character-counting sender on a thread of its own, on a board of
// its own set up as the program's is: the program's lines, tagged as the
// link tags them, written while their bytes in flight fit the program's
// window, and a status poll as often as the program's; nothing else. The
// anchor of the program's lines a second.
class BareSender : public QObject
{
public:
    BareSender(QList<QByteArray> lines, int window, int pollMs)
        : m_lines(std::move(lines))
        , m_window(window)
        , m_pollMs(pollMs)
    {
    }
    void start(quint16 port)
    {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, [this]() {
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            pump();
        });
        connect(m_socket, &QTcpSocket::readyRead, this, [this]() { read(); });
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        m_poll = new QTimer(this);
        m_poll->setTimerType(Qt::PreciseTimer);
        connect(m_poll, &QTimer::timeout, this, [this]() { m_socket->write("?", 1); });
        m_poll->start(m_pollMs);
    }
    void stop()
    {
        m_poll->stop();
        m_socket->abort();
    }
    // Read on the sender's thread.
    int answered = 0;
    QElapsedTimer clock;
    qint64 firstAnswerMs = -1;
    qint64 lastAnswerMs = -1;
    // The sender's thread's CPU from its first answer on.
    double firstAnswerCpuMs = -1;

private:
    void pump()
    {
        while (!m_lines.isEmpty()) {
            QByteArray line = m_lines.at(m_next % m_lines.size());
            line.append('\r');
            const QByteArray tagged = controller::sequence_tag::tagged(line, m_next % controller::sequence_tag::count);
            if (m_inFlight + tagged.size() > m_window && m_inFlight > 0)
                return;
            ++m_next;
            m_socket->write(tagged);
            m_inFlight += tagged.size();
            m_sizes.push_back(tagged.size());
        }
    }
    void read()
    {
        m_buffer += m_socket->readAll();
        int start = 0;
        int end;
        while ((end = m_buffer.indexOf('\n', start)) >= 0) {
            const char *at = m_buffer.constData() + start;
            const int length = end - start;
            const bool completes = (length >= 2 && std::strncmp(at, "ok", 2) == 0)
                || (length >= 6 && std::strncmp(at, "error:", 6) == 0);
            start = end + 1;
            if (completes && !m_sizes.empty()) {
                m_inFlight -= m_sizes.front();
                m_sizes.pop_front();
                ++answered;
                lastAnswerMs = clock.elapsed();
                if (firstAnswerMs < 0) {
                    firstAnswerMs = lastAnswerMs;
                    firstAnswerCpuMs = threadCpuMs();
                }
            }
        }
        m_buffer.remove(0, start);
        pump();
    }

    QList<QByteArray> m_lines;
    int m_window;
    int m_pollMs;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_poll = nullptr;
    QByteArray m_buffer;
    std::deque<int> m_sizes;
    int m_inFlight = 0;
    int m_next = 0;
};

// The lines of the program as a run writes them: upper case, no blanks at
// their ends, no empty ones.
QList<QByteArray> programLines(const QString &path)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> all = file.readAll().split('\n');
    for (const QByteArray &line : all) {
        const QByteArray trimmed = line.trimmed().toUpper();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

// Lines a second of the bare sender over that many seconds, and the CPU a
// line of its thread (the fake board's left out, as for the program).
struct BareFigures
{
    double rate = 0;
    double cpuUsALine = 0;
};
BareFigures bareRun(const QList<QByteArray> &lines, int window, int pollMs, int seconds, int lineRate)
{
    testsupport::BoardThread board;
    const QString port = openBoard(board, lineRate);
    if (port.isEmpty())
        return {};
    QThread thread;
    thread.start();
    auto *sender = new BareSender(lines, window, pollMs);
    sender->moveToThread(&thread);
    QMetaObject::invokeMethod(sender, [sender, port]() {
        sender->clock.start();
        sender->start(port.toUShort());
    });
    // The first second goes to the connection and the start of the stream.
    QElapsedTimer wall;
    wall.start();
    bench::waitUntil([&]() { return wall.elapsed() >= (seconds + 1) * 1000; }, (seconds + 2) * 1000, 50);
    BareFigures figures;
    QMetaObject::invokeMethod(
        sender,
        [sender, &figures]() {
            const qint64 span = sender->lastAnswerMs - sender->firstAnswerMs;
            figures.rate = span > 0 ? 1000.0 * (sender->answered - 1) / span : 0;
            if (sender->answered > 1 && sender->firstAnswerCpuMs >= 0)
                figures.cpuUsALine = 1000.0 * (threadCpuMs() - sender->firstAnswerCpuMs) / (sender->answered - 1);
            sender->stop();
            delete sender;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return figures;
}

void print(const char *title, const RunFigures &f, int statusInterval)
{
    std::printf("%s\n", title);
    if (f.firstLineSeconds < 0) {
        std::printf("  no program line was sent\n");
        return;
    }
    std::printf("  %-46s %10.3f s (the longest of %d runs)\n", "first program line after Start", f.firstLineSeconds,
                f.runs);
    std::printf("  %-46s %10.0f lines/s (%d lines in %.1f s%s)\n", "lines answered", f.linesAnswered / f.streamingSeconds,
                f.linesAnswered, f.streamingSeconds, f.finished ? ", a run to its end" : "");
    std::printf("  %-46s %10.1f %% of a core\n", "the window's thread while the lines streamed",
                100.0 * f.guiCpuMs / (f.streamingSeconds * 1000.0));
    if (f.linesAnswered > 0)
        std::printf("  %-46s %10.1f us a line (the window's thread %.1f us)\n", "CPU of all the program's threads",
                    1000.0 * (f.processCpuMs - f.boardCpuMs) / f.linesAnswered, 1000.0 * f.guiCpuMs / f.linesAnswered);
    if (f.streamingSeconds > 0)
        std::printf("  %-46s %10.0f a second\n", "the link's hand-overs to the window's thread",
                    f.deliveries / f.streamingSeconds);
    std::printf("  %-46s %10lld ms (%d reports, polled every %d ms)\n", "longest gap between status reports",
                f.longestStatusGapMs, f.statusReports, statusInterval);
    std::printf("  %-46s %10d\n", "gaps between status reports over 100 ms", f.gapsOver100Ms);
    if (!f.longGaps.isEmpty()) {
        QStringList at;
        for (const auto &gap : f.longGaps)
            at << QStringLiteral("%1 ms at %2 s").arg(gap.second).arg(gap.first / 1000.0, 0, 'f', 2);
        std::printf("    (%s after Start)\n", qPrintable(at.join(QStringLiteral(", "))));
    }
    std::printf("  %-46s %10d (longest gap %lld ms, %d gaps over 100 ms)\n", "status requests the board received",
                f.polls, f.longestRequestGapMs, f.requestGapsOver100Ms);
    if (f.frames.frames > 0)
        std::printf("  %-46s %10d (%.1f per second; %.1f ms each, longest %.1f ms)\n", "frames drawn", f.frames.frames,
                    f.frames.frames / f.wholeSeconds, f.frames.totalMs / f.frames.frames,
                    f.frames.longestMs);
    else
        std::printf("  %-46s %10d\n", "frames drawn", 0);
    std::printf("  %-46s %10d (%.1f per second)\n", "text frames drawn", f.frames.textFrames,
                f.wholeSeconds > 0 ? f.frames.textFrames / f.wholeSeconds : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    ProfiledApplication app(argc, argv);
    app.thresholdMs = qEnvironmentVariableIntValue("BENCH_PROFILE");
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <program file> [seconds of streaming with the view shown and hidden] [rounds]\n",
                     argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? std::max(1, QString::fromLatin1(argv[2]).toInt()) : 30;
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "no program file %s\n", argv[1]);
        return 2;
    }
    // BENCH_LOG=1 lets the program's messages through, to see what a run did.
    if (qEnvironmentVariableIsEmpty("BENCH_LOG")) {
        qInstallMessageHandler(dropMessages);
        // As the program's log leaves them at its default severity (Info):
        // the debug messages of each streamed line are never formatted.
        QLoggingCategory::setFilterRules(QStringLiteral("qcnc.*.debug=false"));
    }

    testsupport::BoardThread board;
    const int lineRate = qEnvironmentVariableIntValue("BENCH_LINE_RATE");
    const QString port = openBoard(board, lineRate);
    if (port.isEmpty())
        return 1;
    board.run([&board]() {
        testsupport::FakeController *fake = board.fake();
        // The stop byte that ends an abort brings the machine to rest, as a
        // board does once its moves are dropped.
        QObject::connect(fake, &testsupport::FakeFirmware::realTimeReceived, fake, [fake](int byte) {
            if (byte == 0x19)
                fake->setState(QStringLiteral("Idle"));
        });
    });

    controller::Controller controller;
    testsupport::WindowServices services(&controller);
    MainSettings *settings = services.settings.get();
    // The run is about the lines, not about the machine's travel; no report box at its end.
    settings->gCodeCheckLimitsBeforeStart.setValue(false);
    settings->showGcodeResult.setValue(false);
    // BENCH_GL_WIDGET=QOpenGLWidget: the view's other back end.
    if (qgetenv("BENCH_GL_WIDGET") == "QOpenGLWidget")
        settings->useDeprecatedGLWidget.setValue(false);

    // The window format the program sets at start (its samples make every
    // frame of the view dearer on a software renderer).
    setDefaultGLFormat(settings->vsyncEnabled() ? 1 : 0);

    frmMain window;
    window.resize(1280, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port.toUShort());
    if (!bench::runUntil([&controller]() { return controller.session() && controller.cncStatus()->isIdle(); }, 120000)) {
        std::printf("the board was not identified\n");
        return 1;
    }

    MainView *view = window.centralView();
    if (qEnvironmentVariableIntValue("BENCH_CONSOLE") == 1 && view->console())
        view->console()->setVisible(true);
    Renderer *renderer = view->visualizer() ? view->visualizer()->renderer() : nullptr;

    // Connected and idle: the empty view shown, then the window minimised;
    // first the session's own work after the identification settles.
    idleFor(3000, renderer);
    const Idle emptyShown = idleFor(4000, renderer);
    window.showMinimized();
    idleFor(500, renderer);
    const Idle minimized = idleFor(4000, renderer);
    window.showNormal();
    window.raise();
    QTest::qWaitForWindowExposed(&window);
    QElapsedTimer load;
    load.start();
    if (!view->loadProgramFile(path))
        return 1;
    // Loaded and drawn: frames have shown the toolpath, and the view has
    // settled on the detail this machine draws in time (no change of its
    // vertex budget for three seconds of frames).
    if (renderer)
        renderer->resetFrameStatistics();
    int budget = renderer ? renderer->vertexBudget() : 0;
    QElapsedTimer sinceChange;
    sinceChange.start();
    int framesSinceChange = 0;
    int framesSeen = 0;
    bench::runUntil(
        [&]() {
            if (!renderer)
                return true;
            const int frames = renderer->frameStatistics().frames;
            framesSinceChange += frames - framesSeen;
            framesSeen = frames;
            if (renderer->vertexBudget() != budget) {
                budget = renderer->vertexBudget();
                sinceChange.restart();
                framesSinceChange = 0;
            }
            // A view that draws only what changed may draw nothing more.
            return frames > 0 && sinceChange.elapsed() > 3000;
        },
        600000);
    const double loadSeconds = load.elapsed() / 1000.0;
    ProgramData *data = window.programHolder()->activeProgram()->programData();
    // Idle again with the program shown, and with the view hidden as
    // another tab hides it.
    // The window's "$G" poll answered late half of the time: the overlay's
    // buffer line changes while nothing else does.
    TextOverlay *overlay = view->visualizer() ? view->visualizer()->overlay() : nullptr;
    idleFor(2000, renderer);
    const Idle programShown = idleFor(6000, renderer, overlay, &board);
    Idle hiddenView;
    if (view->visualizer()) {
        view->visualizer()->setVisible(false);
        idleFor(500, renderer);
        hiddenView = idleFor(4000, renderer);
        view->visualizer()->setVisible(true);
    }

    std::printf("program of %d lines, status every %d ms, view %dx%d on the %s renderer\n",
                data ? data->lineCount() : 0, settings->queryStateTime.value(),
                renderer ? renderer->width() : 0, renderer ? renderer->height() : 0,
                qgetenv("LIBGL_ALWAYS_SOFTWARE") == "1" ? "software" : "default");
    std::printf("connected and idle, the program (the fake board's thread with it) takes:\n");
    printIdle("the empty 3D view shown", emptyShown);
    printIdle("the window minimised", minimized);
    printIdle("the program shown in the 3D view", programShown);
    std::printf("    (a \"$G\" answer in flight half of the time: the buffer line changed %d times; the vertex budget "
                "%d before, %d after)\n",
                programShown.bufferChanges, programShown.budgetBefore, programShown.budgetAfter);
    printIdle("the 3D view hidden", hiddenView);
    std::printf("%-48s %10.3f s\n", "load into the window, toolpath drawn", loadSeconds);
    if (renderer)
        std::printf("%-48s %10d vertices (frames settled on it)\n", "  the view's vertex budget", budget);

    // Shown and hidden take turns, so that what else the machine does
    // weighs on both alike.
    const int rounds = argc > 3 ? std::max(1, QString::fromLatin1(argv[3]).toInt()) : 2;
    RunFigures shown;
    RunFigures hidden;
    const QList<QByteArray> lines = programLines(path);
    const int linkWindow = controller.sendQueue()
        ? static_cast<controller::SendQueue *>(controller.sendQueue())->window()
        : controller::SendQueue::defaultWindow;
    QVector<double> bareRates;
    for (int round = 0; round < rounds; ++round) {
        // The anchor: a bare sender beside the program, on its own board.
        bareRates << bareRun(lines, linkWindow, settings->queryStateTime.value(), std::max(1, seconds / rounds), lineRate)
                         .rate;
        for (bool visible : {true, false}) {
            if (view->visualizer())
                view->visualizer()->setVisible(visible);
            // The profile covers the runs, one list for the view shown and one for it hidden.
            app.profile = visible ? 0 : 1;
            // BENCH_PERF_VIEW=shown or hidden profiles those runs alone.
            const QByteArray only = qgetenv("BENCH_PERF_VIEW");
            const bool profiled = only.isEmpty() || only == (visible ? "shown" : "hidden");
            const RunFigures f = run(board, &window, &controller, std::max(1, seconds / rounds), [&](bool on) {
                if (on)
                    app.clock.start();
                else
                    app.clock.invalidate();
                if (profiled)
                    profilerControl(on ? "enable\n" : "disable\n");
            });
            (visible ? shown : hidden).add(f);
        }
    }
    print("runs, 3D view shown:", shown, settings->queryStateTime.value());
    app.printSlow(0, "the GUI thread's longest work, view shown");
    print("runs, 3D view hidden:", hidden, settings->queryStateTime.value());
    app.printSlow(1, "the GUI thread's longest work, view hidden");
    if (shown.streamingSeconds > 0 && hidden.streamingSeconds > 0 && hidden.linesAnswered > 0)
        std::printf("%-48s %10.0f %%\n", "rate shown / rate hidden",
                    100.0 * (shown.linesAnswered / shown.streamingSeconds)
                        / (hidden.linesAnswered / hidden.streamingSeconds));
    double bare = 0;
    for (double rate : qAsConst(bareRates))
        bare += rate / bareRates.size();
    std::printf("%-48s %10.0f lines/s (rounds:", "a bare character-counting sender", bare);
    for (double rate : qAsConst(bareRates))
        std::printf(" %.0f", rate);
    std::printf(")\n");
    if (bare > 0 && shown.streamingSeconds > 0 && hidden.streamingSeconds > 0)
        std::printf("%-48s %10.2f shown, %.2f hidden\n", "the program's lines a second / the bare sender's",
                    shown.linesAnswered / shown.streamingSeconds / bare,
                    hidden.linesAnswered / hidden.streamingSeconds / bare);

    // At a fast board's everyday pace: what a line costs all the program's
    // threads, the view shown.
    const int pacedRate = qEnvironmentVariableIsSet("BENCH_PACED_RATE") ? qEnvironmentVariableIntValue("BENCH_PACED_RATE")
                                                                          : 1000;
    if (pacedRate > 0) {
        board.run([&board, pacedRate]() { board.fake()->setLineRate(pacedRate); });
        if (view->visualizer())
            view->visualizer()->setVisible(true);
        RunFigures paced;
        const bool profiled = qgetenv("BENCH_PERF_VIEW") == "paced";
        paced.add(run(board, &window, &controller, std::max(2, seconds / rounds), [profiled](bool on) {
            if (profiled)
                profilerControl(on ? "enable\n" : "disable\n");
        }));
        board.run([&board, lineRate]() { board.fake()->setLineRate(lineRate); });
        const QByteArray title = QStringLiteral("a run against a board taking %1 lines a second, 3D view shown:")
                                     .arg(pacedRate)
                                     .toLatin1();
        print(title.constData(), paced, settings->queryStateTime.value());
        // The anchor of that figure: what a sender that does nothing but
        // count characters and write lines pays a line on its thread at the
        // same pace (the kernel's socket work, the event loop's wake-ups).
        const BareFigures bare = bareRun(lines, linkWindow, settings->queryStateTime.value(), std::max(2, seconds / rounds),
                                         pacedRate);
        std::printf("  %-46s %10.1f us a line (%.0f lines/s)\n", "a bare sender's thread at that pace",
                    bare.cpuUsALine, bare.rate);
    }
    std::printf("%-48s %10s\n", "peak memory of the process", qPrintable(peakMemory()));
    return 0;
}
