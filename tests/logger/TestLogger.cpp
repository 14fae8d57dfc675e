/*
 * Runs the whole logger: messages logged with Qt's own macros pass through the installed handler
 * and the worker thread into files, which the tests read back. The logger is one per process, so
 * init expects none, makes one on a fresh folder, and cleanup removes it. Many tests delete the
 * logger themselves before reading, because deletion writes out what is still waiting and the
 * files are complete afterwards. Tests that watch it at work poll with a timeout instead.
 */
#include "core/SignalStack.h"
#include "logger/LogAccumulator.h"
#include "logger/LogFileWriter.h"
#include "logger/Logger.h"
#include "logger/LogsEmitter.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

using namespace logger;

namespace {

// Milliseconds, as an upper bound: the waits end as soon as their condition holds, so the full
// time is spent only on a failure.
const int longWait = 20000;

// The messages of the log files, in file order, without type, category and time.
QStringList loggedLines(const QString &folder)
{
    QStringList lines;
    QDir dir(folder);
    // Sorted by name, so file 0 is read before file 1. A folder not yet created gives an empty
    // list, which lets callers poll before the first write.
    const QStringList names = dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Each line ends with a line feed, so a plain split would add an empty entry after the
        // last one and spoil the counts.
        lines += text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

QStringList messages(const QStringList &lines)
{
    static const QRegularExpression layout(
        QStringLiteral("^(Debug|Info|Warning|Critical|Fatal) \\[([^\\]]*)\\] "
                       "\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\) (.*)$"));
    QStringList result;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = layout.match(line);
        // "Info [queue] (2024-03-05 14:07:09.042)  x" becomes "Info queue: x", where the blank
        // after the colon is the one that followed the tag; an untagged message gives "Info
        // other:untagged". A line that doesn't fit stays in the result, marked, so that
        // comparisons fail and show it.
        if (match.hasMatch())
            result << match.captured(1) + QLatin1Char(' ') + match.captured(2) + QLatin1Char(':') + match.captured(3);
        else
            result << QStringLiteral("BAD LINE: ") + line;
    }
    return result;
}

// One of the program's own categories, as the lines a run streams use.
Q_LOGGING_CATEGORY(lcStreamed, "qcnc.streamed")
Q_LOGGING_CATEGORY(lcOther, "other.streamed")

// Counts how often a message that names it was formatted.
struct Formatted
{
    // Points to a counter of the test, which has to outlive the statement that streams this.
    int *count;
};

// qCDebug skips the whole stream expression when its category is off, so this operator runs only
// if the message is really put together. That makes the counter a measure of formatting, apart
// from whether the message is logged.
QDebug operator<<(QDebug debug, const Formatted &formatted)
{
    ++*formatted.count;
    return debug << "line";
}

class LoggingThread : public QThread
{
public:
    LoggingThread(const QString &tag, int count) : m_tag(tag), m_count(count) {}

protected:
    void run() override
    {
        for (int i = 0; i < m_count; ++i)
            qInfo().noquote() << QStringLiteral("[%1] %2").arg(m_tag).arg(i);
    }

private:
    QString m_tag;
    int m_count;
};

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void intervalDefaults();
    void messagesReachBatchesAndFiles();
    void messagesBeforeStartComeFirstInOrder();
    void settingsFilterThroughHandler();
    void ownDebugFormattedOnlyWhenKept_data();
    void ownDebugFormattedOnlyWhenKept();
    void lastMessagesReachFileWhenLoggerGoes_data();
    void lastMessagesReachFileWhenLoggerGoes();
    void messagesFromOtherThreads();
    void workersRunWithASignalStack();
    void nothingLostWhileLoggerGoes();
    void instanceIsOnePerProcess();

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    // Becomes null when a test deletes the logger itself, so the delete in cleanup then does
    // nothing.
    QPointer<Logger> m_logger;
};

void TestLogger::init()
{
    QVERIFY(!Logger::current());
    m_dir = std::make_unique<testsupport::TempDir>();
    m_logger = Logger::instance(nullptr, m_dir->filePath(QStringLiteral("Syslog")));
    QVERIFY(m_logger);
    // Batches and writes come quickly here; the program's intervals are checked on their own.
    m_logger->emitter()->setInterval(20);
    m_logger->fileWriter()->setWriteInterval(40);
}

void TestLogger::cleanup()
{
    // The logger goes before its folder, since its last messages are still written there.
    delete m_logger;
    QVERIFY(!Logger::current());
    m_dir.reset();
}

void TestLogger::intervalDefaults()
{
    // Made anew, because init has already changed the intervals of m_logger. The values are in
    // milliseconds.
    LogAccumulator accumulator;
    LogsEmitter emitter(&accumulator);
    QCOMPARE(emitter.interval(), 1000);
    LogFileWriter writer(&emitter, QString());
    QCOMPARE(writer.writeInterval(), 2000);
}

void TestLogger::messagesReachBatchesAndFiles()
{
    // The default minimum is info, which would drop the debug message below.
    m_logger->setSeverity(0);
    QList<TCategorizedLogs> batches;
    // With this object as context the lambda runs on the test's thread, while the emitter signals
    // from another one. The list therefore needs no lock, but it fills only while events are
    // processed, as the QTRY macros do.
    connect(m_logger->emitter(), &LogsEmitter::categorizedLogs, this,
            [&batches](const TCategorizedLogs &logs) { batches << logs; });
    m_logger->start();
    QVERIFY(m_logger->emitter()->thread() != thread());

    qDebug("[queue] x");
    qInfo("untagged");
    qWarning() << "[config]" << 5; // the stream puts a blank between its parts
    QTRY_VERIFY_WITH_TIMEOUT(!batches.isEmpty(), longWait);
    const TCategorizedLogs batch = batches.first();
    QCOMPARE(batch.keys(), QStringList({"all", "config", "other", "queue"}));
    QCOMPARE(batch.value("all").size(), 3);
    QCOMPARE(batch.value("queue").first().type, QtDebugMsg);
    // Two blanks, one from the layout and one that followed the tag; the untagged message below
    // has just the first.
    QVERIFY(batch.value("queue").first().text.endsWith(")  x"));
    QVERIFY(batch.value("other").first().text.endsWith(") untagged"));

    // The periodic write, while the logger runs.
    const QString folder = m_logger->logsDirectory();
    QTRY_COMPARE_WITH_TIMEOUT(loggedLines(folder).size(), 3, longWait);
    QCOMPARE(messages(loggedLines(folder)),
             QStringList({"Debug queue: x", "Info other:untagged", "Warning config: 5"}));
}

void TestLogger::messagesBeforeStartComeFirstInOrder()
{
    for (int i = 0; i < 300; ++i)
        qInfo("[early] %d", i);
    // Processing events here must neither lose these messages nor send them past those that are
    // still to come.
    QCoreApplication::processEvents(); // they wait on this thread until the start
    QList<TLogs> batches;
    connect(m_logger->emitter(), &LogsEmitter::logs, this, [&batches](const TLogs &logs) { batches << logs; });
    m_logger->start();
    qInfo("[late] after start");
    QTRY_VERIFY_WITH_TIMEOUT(!batches.isEmpty(), longWait);
    const TLogs first = batches.first();
    // At least 300, because "late" may or may not make it into the same batch. The early messages
    // must fill places 0 to 299 in the order they were logged.
    QVERIFY(first.size() >= 300);
    for (int i = 0; i < 300; ++i) {
        QCOMPARE(first[i].category, QStringLiteral("early"));
        QVERIFY(first[i].text.endsWith(QStringLiteral(")  %1").arg(i)));
    }
}

void TestLogger::settingsFilterThroughHandler()
{
    m_logger->start();
    m_logger->setSeverity(2);
    qDebug("[f] debug");
    qInfo("[f] info");
    qWarning("[f] warning");
    m_logger->setEnabled(false);
    qCritical("[f] critical while off");
    m_logger->setEnabled(true);
    m_logger->setSeverity(0);
    qDebug("[f] debug again");
    const QString folder = m_logger->logsDirectory();
    delete m_logger;
    // Each message is judged by the settings in force when it was logged, although they change
    // again before the file is read: the warning survives the switch-off after it, and the
    // critical one stays out although the log is switched on again.
    QCOMPARE(messages(loggedLines(folder)), QStringList({"Warning f: warning", "Debug f: debug again"}));
}

void TestLogger::ownDebugFormattedOnlyWhenKept_data()
{
    QTest::addColumn<int>("severity");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("kept");
    // Only the first row keeps debug messages; in the other two either the minimum or the switch
    // rules them out, and then the text should not be built at all.
    QTest::newRow("debug kept") << 0 << true << true;
    QTest::newRow("info and above, the default") << 1 << true << false;
    QTest::newRow("debug, the log off") << 0 << false << false;
}

void TestLogger::ownDebugFormattedOnlyWhenKept()
{
    QFETCH(int, severity);
    QFETCH(bool, enabled);
    QFETCH(bool, kept);
    m_logger->start();
    m_logger->setSeverity(severity);
    m_logger->setEnabled(enabled);
    int own = 0;
    int other = 0;
    qCDebug(lcStreamed) << "[run]" << Formatted{&own};
    qCDebug(lcOther) << "[other]" << Formatted{&other};
    // A dropped message must leave the counter at 0: the logger turns debug off for the program's
    // own category instead of discarding finished text.
    QCOMPARE(own, kept ? 1 : 0);
    // Categories not the program's keep the rules they had.
    QCOMPARE(other, 1);
    // Asked for again: the next message is formatted and logged.
    m_logger->setEnabled(true);
    m_logger->setSeverity(0);
    qCDebug(lcStreamed) << "[run]" << Formatted{&own};
    QCOMPARE(own, kept ? 2 : 1);
    const QString folder = m_logger->logsDirectory();
    delete m_logger;
    const QStringList logged = messages(loggedLines(folder));
    // The counter and the file agree: two lines if the first message was kept, one if only the
    // message after the settings changed was.
    QCOMPARE(logged.count(QStringLiteral("Debug run: line")), kept ? 2 : 1);
    // Without the logger every message goes on as before it.
    testsupport::MessageCapture capture;
    qCDebug(lcStreamed) << "[run]" << Formatted{&own};
    // Debug output of the own category is on again once the logger is gone, even if the logger had
    // turned it off, so the counter goes up by one more in each row.
    QCOMPARE(own, kept ? 3 : 2);
    QCOMPARE(capture.startingWith(QStringLiteral("[run]")).size(), 1);
}

void TestLogger::lastMessagesReachFileWhenLoggerGoes_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("started") << true;
    QTest::newRow("never started") << false;
}

void TestLogger::lastMessagesReachFileWhenLoggerGoes()
{
    QFETCH(bool, started);
    if (started)
        m_logger->start();
    qInfo("[end] one");
    QCoreApplication::processEvents();
    // The call above delivers what "one" posted, while "two" and "last" are still waiting when the
    // logger is deleted. Both kinds must reach the file, in order, even if the logger's thread was
    // never started.
    qInfo("[end] two");
    qCritical("[end] last");
    const QString folder = m_logger->logsDirectory();
    delete m_logger; // at once: no tick and no periodic write came yet
    QCOMPARE(messages(loggedLines(folder)), QStringList({"Info end: one", "Info end: two", "Critical end: last"}));

    // The handler is given back: later messages no longer reach the files.
    QTest::ignoreMessage(QtWarningMsg, "after the logger");
    // Must arrive at the handler of QTest, since an announced message that doesn't come fails the
    // test.
    qWarning("after the logger");
    QCOMPARE(loggedLines(folder).size(), 3);
}

void TestLogger::messagesFromOtherThreads()
{
    m_logger->start();
    std::vector<std::unique_ptr<LoggingThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(std::make_unique<LoggingThread>(QStringLiteral("t%1").arg(t), 500));
        threads.back()->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(longWait));
    const QString folder = m_logger->logsDirectory();
    delete m_logger;

    const QStringList lines = messages(loggedLines(folder));
    QCOMPARE(lines.size(), 2000);
    for (int t = 0; t < 4; ++t) {
        const QString prefix = QStringLiteral("Info t%1: ").arg(t);
        // Lines of different threads may mix in any way, but those of one thread must be complete
        // and in order, so each prefix is counted from 0 to 499 on its own.
        int next = 0;
        for (const QString &line : lines) {
            if (line.startsWith(prefix)) {
                QCOMPARE(line.mid(prefix.size()).toInt(), next);
                ++next;
            }
        }
        QCOMPARE(next, 500);
    }
}

void TestLogger::workersRunWithASignalStack()
{
    // An overflow of the logger's stack is reported like any other thread's.
    m_logger->start();
    QThread *own = nullptr;
    bool stack = false;
    // Runs on the emitter's thread and waits for the end, so the references to locals stay valid
    // and can be read afterwards without a lock. The logger must be started by now: a blocking
    // call to an object on the same thread would never return.
    QMetaObject::invokeMethod(
        m_logger->emitter(),
        [&own, &stack]() {
            own = QThread::currentThread();
            stack = hasSignalStack();
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(own && own != thread());
    QVERIFY(stack);
}

void TestLogger::nothingLostWhileLoggerGoes()
{
    // A thread logs without pause while the logger goes: every message ends
    // either in the file or with the handler that was there before, once.
    delete m_logger;
    // Ends the loop if the test doesn't stop it earlier, which also bounds the memory for the
    // captured messages.
    const int capacity = 4000000;
    // Stands for whatever was installed before the logger.
    testsupport::MessageCapture before;
    // Made after the capture, so that the capture is the handler to which the logger gives back.
    // For the same reason the logger from init had to go first.
    m_logger = Logger::instance(nullptr, m_dir->filePath(QStringLiteral("Syslog")));
    m_logger->start();

    std::atomic<int> logged{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> thread(QThread::create([&]() {
        for (int i = 0; i < capacity && !stop.load(); ++i) {
            qInfo("[burst] %d", i);
            // Stored after the call has returned, so the number covers finished messages only.
            // Once the thread has ended it is the exact count, and every logged number lies below
            // it.
            logged.store(i + 1);
        }
    }));
    thread->start();
    QTRY_VERIFY_WITH_TIMEOUT(logged.load() > 1000, longWait);
    const QString folder = m_logger->logsDirectory();
    delete m_logger;
    const int atDeletion = logged.load();
    // Waits for 1000 more messages after the deletion, so that the earlier handler surely gets
    // some, unless the thread has already used up its capacity.
    QTRY_VERIFY_WITH_TIMEOUT(logged.load() > atDeletion + 1000 || logged.load() == capacity, longWait);
    stop.store(true);
    QVERIFY(thread->wait(longWait));
    const int count = logged.load();
    std::vector<int> forwarded(size_t(count), 0);
    // "[burst] " is 8 characters long, so the number starts at index 8; behind "Info burst: " it
    // starts at 12.
    for (const QString &message : before.startingWith(QStringLiteral("[burst] ")))
        ++forwarded[size_t(message.mid(8).toInt())];

    std::vector<int> seen(size_t(count), 0);
    const QStringList lines = messages(loggedLines(folder));
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith(QLatin1String("Info burst: ")), qPrintable(line));
        ++seen[size_t(line.mid(12).toInt())];
    }
    int inFile = 0;
    for (int i = 0; i < count; ++i) {
        inFile += seen[size_t(i)];
        // A sum of 0 means a lost message and 2 one that took both ways, for instance written by
        // the logger and also passed on.
        QVERIFY2(seen[size_t(i)] + forwarded[size_t(i)] == 1, qPrintable(QString::number(i)));
    }
    // Both ways were taken: the logger went while the thread logged.
    QVERIFY(inFile >= 1000);
    QVERIFY(inFile < count);
}

void TestLogger::instanceIsOnePerProcess()
{
    QCOMPARE(Logger::current(), m_logger.data());
    // Further calls return the existing logger and ignore their arguments: the folder stays the
    // one given in init, and the test object doesn't become a second owner.
    QCOMPARE(Logger::instance(this), m_logger.data());
    QCOMPARE(Logger::instance(this, QStringLiteral("/elsewhere")), m_logger.data());
    QCOMPARE(m_logger->logsDirectory(), m_dir->filePath(QStringLiteral("Syslog")));
    QVERIFY(!m_logger->isStarted());
    m_logger->start();
    m_logger->start(); // a second start changes nothing
    QVERIFY(m_logger->isStarted());
}

QCNC_TEST(TestLogger)
#include "TestLogger.moc"
