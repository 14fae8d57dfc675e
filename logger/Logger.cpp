#include "logger/Logger.h"

#include "core/Postable.h"
#include "core/Thread.h"
#include "logger/LogAccumulator.h"
#include "logger/LogEvent.h"
#include "logger/LogFileWriter.h"
#include "logger/LogsEmitter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <cstring>

#include <atomic>
#include <cstdio>
#include <memory>

namespace logger {

namespace {

std::atomic<Logger *> g_logger{nullptr};
// What the handler posts to; null once the logger lets go of the messages.
std::atomic<LogAccumulator *> g_accumulator{nullptr};
std::atomic<QtMessageHandler> g_previousHandler{nullptr};
// Threads inside the handler right now. The workers are deleted only when
// none is left, so a message that was on its way when the handler was given
// back still reaches a living accumulator.
std::atomic<int> g_inHandler{0};

struct HandlerScope
{
    HandlerScope() { g_inHandler.fetch_add(1); }
    ~HandlerScope() { g_inHandler.fetch_sub(1); }
};

// The program's own logging categories ("qcnc.*") carry the messages of
// every streamed line: while the log drops debug messages, those are never
// formatted at all. The rules before the logger's decide the rest.
std::atomic<bool> g_debugKept{true};
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
std::atomic<bool> g_filterInstalled{false};

void categoryFilter(QLoggingCategory *category)
{
    if (g_previousFilter)
        g_previousFilter(category);
    if (!g_debugKept.load() && std::strncmp(category->categoryName(), "qcnc.", 5) == 0)
        category->setEnabled(QtDebugMsg, false);
}

// Applies the filter again to every category, once the settings changed.
void followDebugKept(bool kept)
{
    g_debugKept.store(kept);
    if (!g_filterInstalled.exchange(true))
        g_previousFilter = QLoggingCategory::installFilter(&categoryFilter);
    else
        QLoggingCategory::installFilter(&categoryFilter);
}

void restoreCategoryFilter()
{
    if (!g_filterInstalled.exchange(false))
        return;
    g_debugKept.store(true);
    QLoggingCategory::installFilter(g_previousFilter);
    g_previousFilter = nullptr;
}

void printToStderr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// A message that arrives after the logger let go goes where it would have
// gone without the logger.
void forward(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, message);
    else
        printToStderr(qFormatLogMessage(type, context, message) + QLatin1Char('\n'));
}

} // namespace

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    HandlerScope scope;
    LogAccumulator *accumulator = g_accumulator.load();
    if (!accumulator) {
        forward(type, context, message);
        return;
    }
    if (type == QtFatalMsg) {
        Logger::logFatal(accumulator, LogEvent(type, context, message));
        return;
    }
    // A streaming job logs every line it sends; a message the settings drop is
    // dropped here, before it costs a copy and a posted call. The accumulator
    // examines the settings again when the event arrives.
    if (!accumulator->accepts(type))
        return;
    accumulator->add(LogEvent(type, context, message));
}

Logger *Logger::instance(QObject *parent)
{
    if (Logger *logger = g_logger.load())
        return logger;
    return instance(parent, LogFileWriter::defaultDirectory());
}

Logger *Logger::instance(QObject *parent, const QString &logsDirectory)
{
    if (Logger *logger = g_logger.load())
        return logger;
    return new Logger(parent, logsDirectory);
}

Logger *Logger::current()
{
    return g_logger.load();
}

Logger::Logger(QObject *parent, const QString &logsDirectory)
    : QObject(parent)
    , m_logsDirectory(logsDirectory)
{
    m_accumulator = new LogAccumulator();
    m_emitter = new LogsEmitter(m_accumulator);
    m_fileWriter = new LogFileWriter(m_emitter, logsDirectory);
    m_thread = new Thread(this);
    qRegisterMetaType<TLogs>("logger::TLogs");
    qRegisterMetaType<TCategorizedLogs>("logger::TCategorizedLogs");
    g_logger.store(this);
    g_accumulator.store(m_accumulator);
    g_previousHandler.store(qInstallMessageHandler(&messageHandler));
    followDebugKept(m_accumulator->accepts(QtDebugMsg));
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
}

Logger::~Logger()
{
    if (m_started) {
        // The finish routine runs on the thread as it ends.
        m_thread->exit(0);
        m_thread->join();
    } else {
        finish();
    }
    g_logger.store(nullptr);
}

void Logger::setEnabled(bool enabled)
{
    if (!m_accumulator)
        return;
    m_accumulator->setEnabled(enabled);
    followDebugKept(m_accumulator->accepts(QtDebugMsg));
}

void Logger::setSeverity(int minimumSeverity)
{
    if (!m_accumulator)
        return;
    m_accumulator->setMinimumSeverity(minimumSeverity);
    followDebugKept(m_accumulator->accepts(QtDebugMsg));
}

void Logger::setMaxSize(int megabytes)
{
    if (m_fileWriter)
        m_fileWriter->setMaxSize(megabytes);
}

QString Logger::logsDirectory() const
{
    return m_logsDirectory;
}

void Logger::start()
{
    if (m_started || !m_accumulator)
        return;
    m_started = true;
    // Calls already posted to the workers move with them.
    m_accumulator->moveToThread(m_thread);
    m_emitter->moveToThread(m_thread);
    m_fileWriter->moveToThread(m_thread);
    LogsEmitter *emitter = m_emitter;
    connect(m_thread, &QThread::finished, emitter, [emitter]() { emitter->stop(); });
    connect(m_thread, &QThread::finished, this, [this]() { finish(); }, Qt::DirectConnection);
    m_emitter->start();
    m_fileWriter->start();
    m_thread->start(QThread::InheritPriority);
}

// On the workers' thread, once: as the thread ends, or when a logger that was
// never started goes.
void Logger::finish()
{
    if (!m_accumulator)
        return;
    // Messages stop reaching the logger first, so that nothing arrives after
    // the last batch. A handler installed after ours stays in place.
    const QtMessageHandler installed = qInstallMessageHandler(g_previousHandler.load());
    if (installed != &messageHandler)
        qInstallMessageHandler(installed);
    g_accumulator.store(nullptr);
    // What comes now goes where it would without the logger, unfiltered.
    restoreCategoryFilter();
    while (g_inHandler.load() != 0)
        QThread::yieldCurrentThread();

    // Messages posted but not yet examined belong to the last batch too: the
    // thread's event loop has ended and would never deliver them.
    QCoreApplication::sendPostedEvents(m_accumulator, QEvent::MetaCall);
    m_emitter->tick();

    delete m_accumulator;
    m_accumulator = nullptr;
    delete m_emitter;
    m_emitter = nullptr;
    // Writes its pending records, the last batch included.
    delete m_fileWriter;
    m_fileWriter = nullptr;
}

// On the workers' thread: everything collected so far goes to the file now.
void Logger::flushCollected()
{
    QCoreApplication::sendPostedEvents(m_accumulator, QEvent::MetaCall);
    m_emitter->tick();
    m_fileWriter->writePending();
}

void Logger::flushBeforeFatal()
{
    if (QThread::currentThread() == m_accumulator->thread()) {
        flushCollected();
        return;
    }
    // The call queues behind the messages this thread logged before. The
    // wait is bounded: the process aborts next, whether or not the workers'
    // thread answers.
    auto done = std::make_shared<std::atomic<bool>>(false);
    postToObject(m_accumulator, [this, done]() {
        flushCollected();
        done->store(true);
    });
    for (int waited = 0; waited < 1000 && !done->load(); ++waited)
        QThread::msleep(1);
}

// A fatal message ends the process as soon as the handler returns: it is
// written to stderr and to the log file before that, after what was collected.
void Logger::logFatal(LogAccumulator *accumulator, const LogEvent &event)
{
    const QString line = formatLine(makeRecord(event));
    printToStderr(line);
    Logger *logger = g_logger.load();
    if (!logger || !accumulator->accepts(QtFatalMsg))
        return;
    logger->flushBeforeFatal();
    logger->m_fileWriter->writeNow(line);
}

} // namespace logger
