#pragma once

#include "core/Postable.h"
#include "logger/LogTypes.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace logger {

class LogsEmitter;

// Keeps the log on disk: every two seconds the records received since the
// last write are appended, as UTF-8 text, to one file of a ring of files
// "QuorvelCNC<n>.log" whose total size and per-file size are limited.
class LogFileWriter : public QObject, public Postable
{
    Q_OBJECT
public:
    static constexpr qint64 megabyte = 1024 * 1024;

    // The folder "Syslog" of the application's local data folder; empty when
    // the platform gives no such folder.
    static QString defaultDirectory();

    // An empty folder leaves the writer idle: it takes no batches and writes nothing.
    LogFileWriter(LogsEmitter *emitter, const QString &directory);
    // Writes what is still pending.
    ~LogFileWriter() override;

    // Schedules the first write one write interval (two seconds unless set)
    // from now, on the writer's thread.
    void start();
    // Schedules one write an interval from now; each write schedules the next.
    void flush();
    // Before start().
    void setWriteInterval(int ms) { m_writeIntervalMs = ms; }
    int writeInterval() const { return m_writeIntervalMs; }
    // Appends the pending records to the current file; pending is kept.
    void write();
    // Writes and then empties pending.
    void writePending();
    // Appends ready text to the current file at once. Used for a fatal message,
    // which cannot wait for the next write: callable from any thread.
    void writeNow(const QString &text);

    // The file to append a batch of the given size to; may empty the oldest file.
    QString currentFile(qint64 batchBytes);
    QString filePath(const QString &fileName) const;
    QString directory() const { return m_directory; }

    void setMaxSize(int megabytes) { m_maxTotalSize.exchange(megabytes); }
    int maxSize() const { return m_maxTotalSize.load(); }
    int maxFileSize() const { return m_maxFileSize; }

    const TLogs &pending() const { return m_pending; }

private:
    void append(const QByteArray &bytes);

    TLogs m_pending;
    const QString m_directory;
    std::atomic<int> m_maxTotalSize{50};
    const int m_maxFileSize = 10;
    bool m_writing = false;
    int m_writeIntervalMs = 2000;
};

} // namespace logger
