/*
 * Checks which log file a batch goes to, how the size limits hold, what bytes land on disk, and
 * what happens when the folder or file can't be used. A Pipeline keeps accumulator, emitter and
 * writer on the test's own thread; a batch enters through the emitter's signal and writePending
 * puts it on disk, so no test waits for a timer. The table test asks currentFile for one decision
 * about a prepared folder, while the ring test lets many decisions build on one another.
 */
#include "logger/LogAccumulator.h"
#include "logger/LogEvent.h"
#include "logger/LogFileWriter.h"
#include "logger/LogsEmitter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace logger;

namespace {

constexpr qint64 MB = LogFileWriter::megabyte;
constexpr qint64 full = 10 * MB - 100; // a file no batch of 100 bytes or more fits into

// The three workers the file writer is fed by, on the test's thread.
struct Pipeline
{
    explicit Pipeline(const QString &directory) : emitter(&accumulator), writer(&emitter, directory) {}

    // Emits the emitter's signal directly, which leaves out the accumulator and its filter. The
    // writer must hold the batch by the time emit returns, because writePending follows at once.
    void write(const TLogs &logs)
    {
        emit emitter.logs(logs);
        writer.writePending();
    }

    // The order of these members matters: the emitter points to the accumulator and the writer to
    // the emitter, so each is built after what it points to and destroyed before it.
    LogAccumulator accumulator;
    LogsEmitter emitter;
    LogFileWriter writer;
};

// A record whose line takes exactly the given number of bytes.
LogRecord recordOfSize(qint64 bytes, const QString &category = QStringLiteral("c"))
{
    LogRecord record;
    record.type = QtDebugMsg;
    record.category = category;
    // The layout costs 10 bytes besides the category, so with "c" the text gets bytes - 11
    // characters. With an ASCII category, characters and UTF-8 bytes count the same.
    const int overhead = int(QStringLiteral("Debug [] \n").size() + category.size());
    record.text = QString(int(bytes) - overhead, QLatin1Char('x'));
    return record;
}

LogRecord record(QtMsgType type, const QString &message)
{
    // Built from local time and printed as local time again, so the expected text does not depend
    // on the machine's time zone.
    const qint64 time = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)).toMSecsSinceEpoch();
    return makeRecord(LogEvent(type, message, time));
}

// Files given newest first as "name=size"; the sizes are made by extending
// the files, which costs no disk space. Modification times are a minute apart.
void makeFiles(const QString &directory, const QStringList &files)
{
    QDir().mkpath(directory);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < files.size(); ++i) {
        const QStringList parts = files[i].split(QLatin1Char('='));
        QFile file(directory + QLatin1Char('/') + parts[0]);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(file.resize(parts[1].toLongLong()));
        // Set after resize, which would itself bring the modification time up to now. The first
        // entry becomes one minute old, the second two, so the last in the list is the oldest.
        QVERIFY(file.setFileTime(now.addSecs(-60 * (i + 1)), QFileDevice::FileModificationTime));
    }
}

// Keyed by name, so two results compare equal whatever order the folder lists its files in.
// Subfolders are left out.
QMap<QString, qint64> sizes(const QString &directory)
{
    QMap<QString, qint64> result;
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files);
    for (const QFileInfo &info : files)
        result[info.fileName()] = info.size();
    return result;
}

QString sized(const QString &name, qint64 size)
{
    return name + QLatin1Char('=') + QString::number(size);
}

} // namespace

class TestLogFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void fileChoice_data();
    void fileChoice();
    void ringOfFiveFilesWithDefaultLimits();
    void linesAreUtf8AndEndWithLineFeed();
    void missingFolderIsCreated();
    void unopenableFileDropsOnlyItsBatch();
    void noFolderMeansNoFiles();
};

void TestLogFileWriter::fileChoice_data()
{
    QTest::addColumn<QStringList>("files"); // newest first
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<qint64>("batch");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("emptied");

    const auto n = [](int number) { return QStringLiteral("QuorvelCNC%1.log").arg(number); };
    QTest::newRow("empty folder") << QStringList() << 50 << qint64(1000) << n(0) << QString();
    QTest::newRow("newest fits") << QStringList({sized(n(1), 5000), sized(n(0), full)}) << 50 << qint64(1000)
                                 << n(1) << QString();
    // 1000 more bytes would take the newest file 900 past 10 MB, so the choice falls on the older
    // one.
    QTest::newRow("older file fits") << QStringList({sized(n(1), full), sized(n(0), 5000)}) << 50 << qint64(1000)
                                     << n(0) << QString();
    QTest::newRow("four full files: a fifth")
        << QStringList({sized(n(3), full), sized(n(2), full), sized(n(1), full), sized(n(0), full)}) << 50
        << qint64(1000) << n(4) << QString();
    // Five such files hold 50 MB less 500 bytes; a batch of 1000 would pass the total by 500, so
    // no sixth file is begun.
    QTest::newRow("five full files: the oldest is reused")
        << QStringList({sized(n(4), full), sized(n(3), full), sized(n(2), full), sized(n(1), full), sized(n(0), full)})
        << 50 << qint64(1000) << n(0) << n(0);
    // Age goes by the modification time, not the number: file 1 is last in the list and so the
    // oldest.
    QTest::newRow("ring turned: the oldest is reused")
        << QStringList({sized(n(0), full), sized(n(4), full), sized(n(3), full), sized(n(2), full), sized(n(1), full)})
        << 50 << qint64(1000) << n(1) << n(1);
    QTest::newRow("batch over the file limit gets a new file")
        << QStringList({sized(n(0), 5000)}) << 50 << qint64(11 * MB) << n(1) << QString();
    QTest::newRow("total limit 0 empties the oldest")
        << QStringList({sized(n(1), 10), sized(n(0), 10)}) << 0 << qint64(100) << n(0) << n(0);
    QTest::newRow("small total: one file appended")
        << QStringList({sized(n(0), 500000)}) << 1 << qint64(200000) << n(0) << QString();
    // The sum here is 1100000 bytes, over the total of one megabyte, where the row above stays at
    // 700000.
    QTest::newRow("small total: one file emptied")
        << QStringList({sized(n(0), 900000)}) << 1 << qint64(200000) << n(0) << n(0);
    // The extension counts in upper case too, and the oldest file is emptied even when its name
    // isn't one the writer would give.
    QTest::newRow("foreign log file counts and is reused")
        << QStringList({sized(n(3), full), sized(n(2), full), sized(n(1), full), sized(n(0), full),
                        sized("Old.LOG", full)})
        << 50 << qint64(1000) << "Old.LOG" << "Old.LOG";
    QTest::newRow("other files do not count")
        << QStringList({sized("notes.txt", 60 * MB), sized(n(0), 5000)}) << 50 << qint64(1000) << n(0) << QString();
    // The gap at number 1 isn't filled: with two files present the choice falls on number 2, which
    // exists, and nothing is emptied.
    QTest::newRow("deleted middle file: appended to a full one")
        << QStringList({sized(n(2), full), sized(n(0), full)}) << 50 << qint64(1000) << n(2) << QString();
}

void TestLogFileWriter::fileChoice()
{
    QFETCH(QStringList, files);
    QFETCH(int, maxSize);
    QFETCH(qint64, batch);
    QFETCH(QString, chosen);
    QFETCH(QString, emptied);

    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("Syslog"));
    makeFiles(folder, files);
    // Taken before the choice, with just the emptied file changed. As the sizes must match
    // afterwards, currentFile has to truncate a reused file itself but may not create a new one:
    // for the empty folder it names file 0 and leaves the folder empty.
    QMap<QString, qint64> expected = sizes(folder);
    if (!emptied.isEmpty())
        expected[emptied] = 0;

    Pipeline pipeline(folder);
    pipeline.writer.setMaxSize(maxSize);
    const QString path = pipeline.writer.currentFile(batch);
    QCOMPARE(QFileInfo(path).fileName(), chosen);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(sizes(folder), expected);
}

void TestLogFileWriter::ringOfFiveFilesWithDefaultLimits()
{
    // Batches of one megabyte: files 0 to 4 fill up to 10 MB each, then the
    // oldest is emptied and takes the next batch, and so on around the ring.
    testsupport::TempDir dir;
    Pipeline pipeline(dir.path());
    const TLogs batch{recordOfSize(MB)};
    const auto file = [&](int number) { return QStringLiteral("QuorvelCNC%1.log").arg(number); };
    for (int i = 1; i <= 62; ++i) {
        pipeline.write(batch);
        QTest::qSleep(2); // files written one after another have different times
        const QMap<QString, qint64> now = sizes(dir.path());
        qint64 total = 0;
        for (qint64 size : now) {
            // The limit itself is allowed: ten batches of one megabyte fill a file to exactly 10
            // MB.
            QVERIFY(size <= 10 * MB);
            total += size;
        }
        QVERIFY2(total <= 50 * MB, qPrintable(QString::number(i)));
        if (i == 50) {
            QCOMPARE(now.size(), 5);
            QCOMPARE(total, 50 * MB);
        }
        // Batch 51 finds 50 MB in place, so file 0 is emptied and holds this batch alone, which
        // brings the total to 41 MB. Batches 52 to 60 fill it again, and batch 61 does the same to
        // file 1.
        if (i == 51)
            QCOMPARE(now.value(file(0)), MB);
        if (i == 61)
            QCOMPARE(now.value(file(1)), MB);
    }
    QCOMPARE(sizes(dir.path()).keys(), QStringList({file(0), file(1), file(2), file(3), file(4)}));
}

void TestLogFileWriter::linesAreUtf8AndEndWithLineFeed()
{
    testsupport::TempDir dir;
    Pipeline pipeline(dir.path());
    pipeline.write({record(QtInfoMsg, "[queue] G1 X10 Y20"), record(QtWarningMsg, "Port closed")});
    // The second write must append to the same file. A tag leaves the blank after it in the text,
    // hence two blanks after the time for "[macro]" and one for the untagged lines; "[]" is cut
    // off and counts as untagged.
    pipeline.write({record(QtDebugMsg, QStringLiteral("[macro] Привет, станок")), record(QtCriticalMsg, "[]x")});

    const QByteArray expected = QByteArray("Info [queue] (2024-03-05 14:07:09.042)  G1 X10 Y20\n"
                                           "Warning [other] (2024-03-05 14:07:09.042) Port closed\n")
                                + QStringLiteral("Debug [macro] (2024-03-05 14:07:09.042)  Привет, станок\n").toUtf8()
                                + QByteArray("Critical [other] (2024-03-05 14:07:09.042) x\n");
    QCOMPARE(dir.read(QStringLiteral("QuorvelCNC0.log")), expected);
    QVERIFY(pipeline.writer.pending().isEmpty());
}

void TestLogFileWriter::missingFolderIsCreated()
{
    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("data/app/Syslog"));
    Pipeline pipeline(folder);
    pipeline.write({record(QtInfoMsg, "first")});
    QCOMPARE(sizes(folder).keys(), QStringList({"QuorvelCNC0.log"}));

    QVERIFY(QDir(folder).removeRecursively()); // removed while the program runs
    // The folder has to be made again at the time of writing; creating it once at construction
    // would lose this batch.
    pipeline.write({record(QtInfoMsg, "second")});
    QVERIFY(dir.read(QStringLiteral("data/app/Syslog/QuorvelCNC0.log")).endsWith("second\n"));
}

void TestLogFileWriter::unopenableFileDropsOnlyItsBatch()
{
    testsupport::TempDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("QuorvelCNC0.log"))); // a folder where the file should be
    Pipeline pipeline(dir.path());
    pipeline.write({record(QtInfoMsg, "lost")});
    // The failed batch is dropped, not kept for another try, so later the file holds "kept" and
    // nothing else.
    QVERIFY(pipeline.writer.pending().isEmpty());

    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("QuorvelCNC0.log")));
    pipeline.write({record(QtInfoMsg, "kept")});
    QCOMPARE(dir.read(QStringLiteral("QuorvelCNC0.log")), QByteArray("Info [other] (2024-03-05 14:07:09.042) kept\n"));
}

void TestLogFileWriter::noFolderMeansNoFiles()
{
    // Braces, because with round brackets this line would declare a function.
    Pipeline pipeline{QString()};
    // No writePending here: without a folder the batch must not even be queued, or it would pile
    // up in memory.
    emit pipeline.emitter.logs({record(QtCriticalMsg, "nowhere")});
    QVERIFY(pipeline.writer.pending().isEmpty());
    QVERIFY(pipeline.writer.currentFile(100).isEmpty());
    pipeline.writer.writeNow(QStringLiteral("Fatal [other] (time) nowhere\n"));
    QVERIFY(QFileInfo::exists(QStringLiteral("QuorvelCNC0.log")) == false);
}

QCNC_TEST(TestLogFileWriter)
#include "TestLogFileWriter.moc"
