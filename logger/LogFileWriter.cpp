#include "logger/LogFileWriter.h"

#include "core/Format.h"
#include "logger/LogsEmitter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace logger {

namespace {

QString fileName(int number)
{
    return QStringLiteral("QuorvelCNC%1.log").arg(number);
}

// Clears a flag on the way out, however the scope is left.
struct FlagScope
{
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    bool &m_flag;
};

} // namespace

QString LogFileWriter::defaultDirectory()
{
    const QString data = appDataLocation();
    return data.isEmpty() ? QString() : data + QStringLiteral("/Syslog");
}

LogFileWriter::LogFileWriter(LogsEmitter *emitter, const QString &directory)
    : QObject(nullptr)
    , Postable(this)
    , m_directory(directory)
{
    if (!m_directory.isEmpty())
        connect(emitter, &LogsEmitter::logs, this, [this](const TLogs &logs) { m_pending += logs; });
}

LogFileWriter::~LogFileWriter()
{
    // The last batch and the records of the last two seconds go to the file
    // before the writer does; the scheduled write never runs.
    try {
        write();
    } catch (...) {
    }
}

void LogFileWriter::start()
{
    post([this]() { flush(); });
}

void LogFileWriter::flush()
{
    postDelayed(m_writeIntervalMs, [this]() {
        writePending();
        flush();
    });
}

void LogFileWriter::writePending()
{
    // Called again from inside a write (a fatal message logged by the write
    // itself), it leaves the records to the write under way.
    if (m_writing)
        return;
    // A failed write loses its batch but never the writer's rhythm: the
    // exception would otherwise leave through the event loop.
    try {
        write();
    } catch (...) {
    }
    m_pending.clear();
}

void LogFileWriter::write()
{
    if (m_pending.isEmpty() || m_writing)
        return;
    FlagScope writing(m_writing);
    QString text;
    for (const LogRecord &record : qAsConst(m_pending))
        text += formatLine(record);
    append(text.toUtf8());
}

void LogFileWriter::writeNow(const QString &text)
{
    if (!m_directory.isEmpty())
        append(text.toUtf8());
}

void LogFileWriter::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const QString path = currentFile(bytes.size());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(bytes);
        file.close();
    }
}

QString LogFileWriter::currentFile(qint64 batchBytes)
{
    if (m_directory.isEmpty())
        return QString();
    QDir dir(m_directory);
    if (!dir.exists())
        QDir().mkpath(m_directory);

    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Unsorted);
    // Newest first; files of the same time by name.
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        if (ta != tb)
            return ta > tb;
        return a.fileName() < b.fileName();
    });
    if (files.isEmpty())
        return filePath(fileName(0));

    const qint64 maxTotal = qint64(m_maxTotalSize.load()) * megabyte;
    const qint64 maxFile = qint64(m_maxFileSize) * megabyte;
    qint64 total = 0;
    for (const QFileInfo &info : qAsConst(files)) {
        const qint64 size = info.size() + batchBytes;
        total += size;
        if (total >= maxTotal) {
            // The ring is full: the oldest file is emptied and takes the batch.
            const QString oldest = files.last().absoluteFilePath();
            QFile file(oldest);
            if (file.open(QIODevice::ReadWrite | QIODevice::Truncate))
                file.close();
            return oldest;
        }
        if (size <= maxFile)
            return info.absoluteFilePath();
    }
    // Named after the number of files present; if a file of that name is left
    // over, the batch is appended to it.
    return filePath(fileName(files.size()));
}

QString LogFileWriter::filePath(const QString &fileName) const
{
    return m_directory + QLatin1Char('/') + fileName;
}

} // namespace logger
