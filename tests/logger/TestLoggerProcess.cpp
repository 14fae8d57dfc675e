/*
 * Runs a separate probe program once per data row and checks what is left after that process ends,
 * by a crash or by a normal quit. The row's mode and a log folder in a temporary directory go to
 * the probe as arguments; afterwards the exit status, the log file and the probe's stderr are
 * compared with the row. A process of its own is needed because a fatal message ends the process
 * that logs it.
 */
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The lines of the only log file, with the time taken out.
QStringList fileLines(const QString &folder)
{
    QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.log")}, QDir::Files);
    // A folder that was never made also lists no names, so "no log at all" is an empty list either
    // way.
    if (names.isEmpty())
        return {};
    QFile file(dir.filePath(names.first()));
    // The marker keeps a file that can't be opened from passing as a missing one.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\)")),
                 QStringLiteral("(time)"));
    // Empty parts are kept: text that ends in a newline gives a last "", which is how the rows
    // check that the final line was written whole.
    return text.split(QLatin1Char('\n'));
}

} // namespace

class TestLoggerProcess : public QObject
{
    Q_OBJECT
private slots:
    void processEnd_data();
    void processEnd();
};

void TestLoggerProcess::processEnd_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("crashes");
    QTest::addColumn<QStringList>("lines"); // the file's lines; the last one is empty

    const QString first = QStringLiteral("Info [probe] (time)  first");
    const QString second = QStringLiteral("Debug [probe] (time)  second");
    const QString fatal = QStringLiteral("Fatal [probe] (time)  fatal Ж");
    const QString last = QStringLiteral("Warning [probe] (time)  last before quit");
    QTest::newRow("fatal") << "fatal" << true << QStringList({first, second, fatal, ""});
    QTest::newRow("fatal, logger unstarted") << "fatal-unstarted" << true << QStringList({first, second, fatal, ""});
    QTest::newRow("fatal on another thread") << "fatal-thread" << true << QStringList({first, second, fatal, ""});
    QTest::newRow("fatal on another thread, logger unstarted")
        << "fatal-thread-unstarted" << true << QStringList({first, second, fatal, ""});
    // No file is expected here; an empty file would give one empty string and fail.
    QTest::newRow("fatal with logging off") << "fatal-disabled" << true << QStringList();
    QTest::newRow("quit") << "quit" << false << QStringList({first, second, last, ""});
    QTest::newRow("quit, logger unstarted") << "quit-unstarted" << false << QStringList({first, second, last, ""});
}

void TestLoggerProcess::processEnd()
{
    QFETCH(QString, mode);
    QFETCH(bool, crashes);
    QFETCH(QStringList, lines);

    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("Syslog"));
    QProcess probe;
    probe.start(QStringLiteral(QCNC_LOGGER_PROBE), {mode, folder});
    // False as well when the probe could not be started.
    QVERIFY(probe.waitForFinished(60000));
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    QCOMPARE(probe.exitStatus() == QProcess::CrashExit, crashes);
    // The exit code has a meaning only after a normal exit.
    if (!crashes)
        QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(fileLines(folder), lines);
    if (crashes) // the fatal message reaches stderr however logging is set
        QVERIFY2(QRegularExpression(QStringLiteral("^Fatal \\[probe\\] \\(.*\\)  fatal Ж$"),
                                    QRegularExpression::MultilineOption)
                     .match(errors)
                     .hasMatch(),
                 qPrintable(errors));
    else
        QVERIFY2(!errors.contains(QLatin1String("[probe]")), qPrintable(errors));
}

QCNC_TEST(TestLoggerProcess)
#include "TestLoggerProcess.moc"
