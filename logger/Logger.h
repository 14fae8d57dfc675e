#pragma once

#include "logger/LogTypes.h"

#include <QObject>
#include <QString>

class Thread;

namespace logger {

class LogAccumulator;
class LogEvent;
class LogFileWriter;
class LogsEmitter;

// The function installed as the Qt message handler: every message of every
// thread passes through it to the logger.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The one sink of the program's diagnostic output. It installs the message
// handler, collects the messages that pass the settings, and once a second
// hands them out in one batch on its own thread: to the log files and to
// whoever listens to the emitter.
//
// Until start() the messages wait on the logger's own thread (the GUI thread)
// and arrive in the first batch after the start. A logger that is never
// started still writes everything it collected to the files when it goes.
class Logger : public QObject
{
    Q_OBJECT
public:
    // The process's logger, created with the parent and the default log folder
    // when none exists.
    static Logger *instance(QObject *parent = nullptr);
    // The same with the log folder given; the folder is used only when this
    // call creates the logger. An empty folder keeps the log off the disk.
    static Logger *instance(QObject *parent, const QString &logsDirectory);
    // The logger or null; never creates it.
    static Logger *current();

    // Stops the thread, which hands out and writes whatever was collected, and
    // gives the message handler back.
    ~Logger() override;

    // Callable from any thread; they apply to every message examined afterwards.
    void setEnabled(bool enabled);
    void setSeverity(int minimumSeverity);
    void setMaxSize(int megabytes);

    // Moves the workers to the logger's thread and starts it; later calls do
    // nothing. On the logger's own thread.
    void start();
    bool isStarted() const { return m_started; }

    QString logsDirectory() const;
    LogsEmitter *emitter() const { return m_emitter; }
    LogFileWriter *fileWriter() const { return m_fileWriter; }

private:
    Logger(QObject *parent, const QString &logsDirectory);

    void finish();
    void flushCollected();
    void flushBeforeFatal();
    static void logFatal(LogAccumulator *accumulator, const LogEvent &event);

    friend void messageHandler(QtMsgType, const QMessageLogContext &, const QString &);

    LogAccumulator *m_accumulator = nullptr;
    LogsEmitter *m_emitter = nullptr;
    LogFileWriter *m_fileWriter = nullptr;
    Thread *m_thread = nullptr;
    QString m_logsDirectory;
    bool m_started = false;
};

} // namespace logger
