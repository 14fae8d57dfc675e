/*
 * Runs crash_probe as a separate process, lets it die in a chosen way and checks the report left
 * below a temporary data folder. runProbe collects the name and value lines the process printed,
 * reportFiles lists what it wrote, and parseSections turns the thread part of a report into
 * ThreadSection records. The printed thread ids and addresses are the expected values, so runProbe
 * has to come before the checks on the file. The last test calls the folder rule directly and
 * needs no process.
 */
#include "crash_report/CrashReportBase.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the probe printed before it failed: thread ids, load address, offsets.
using ProbeValues = QMap<QString, quint64>;

struct ThreadSection
{
    qint64 tid = 0;
    QMap<QString, quint64> registers;
    // Kept as text beside the parsed values because the number 0xab no longer tells how many zeros
    // stood before it, and the tests check that padding.
    QStringList registerLines;
    QStringList frames;
};

// Has to equal the application name the probe sets: it is the folder below XDG_DATA_HOME and the
// title line of the report.
const QString kAppName = QStringLiteral("Quorvel Millrook");

} // namespace

// The built probe program fails in the ways a real program fails; each run
// must leave exactly one report with the head, the failure's name and the
// threads with their registers and frames.
class TestCrashReport : public QObject
{
    Q_OBJECT
private slots:
    void reportOfEachFailure_data();
    void reportOfEachFailure();
    void secondReportOfTheSameSecondKeepsTheFirst();
    void dumpDirectory_data();
    void dumpDirectory();

private:
    // Fills values with what the probe printed and returns true if it then crashed. On a time-out
    // or a failed start values stays as it was; after a normal exit it is filled although the
    // result is false.
    bool runProbe(const QString &mode, const QString &dataHome, ProbeValues &values);
    static QStringList reportFiles(const QString &dataHome);
    static QList<ThreadSection> parseSections(const QStringList &lines, int first);
};

bool TestCrashReport::runProbe(const QString &mode, const QString &dataHome, ProbeValues &values)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QCNC_CRASH_PROBE), {mode});
    // Also false when the program could not be started. Leaving here with the probe still running
    // destroys the QProcess, which kills it.
    if (!probe.waitForFinished(30000))
        return false;
    const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() != 2)
            continue;
        // The probe prints these three in hexadecimal without 0x and the thread ids in decimal; in
        // the wrong base "main 4242" would become 0x4242.
        const bool hex = parts[0] == QLatin1String("base") || parts[0] == QLatin1String("function")
                         || parts[0] == QLatin1String("anonymous");
        values.insert(parts[0], parts[1].toULongLong(nullptr, hex ? 16 : 10));
    }
    // The report must not keep the process alive or let it end normally.
    return probe.exitStatus() == QProcess::CrashExit;
}

QStringList TestCrashReport::reportFiles(const QString &dataHome)
{
    return QDir(dataHome + QLatin1Char('/') + kAppName + QStringLiteral("/CrashDumps"))
        .entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

// Reads thread sections from index first until a line does not begin with "Thread id: ". A section
// without its blank line and "Registers:" heading makes the whole result empty, which the caller's
// isEmpty check reports.
QList<ThreadSection> TestCrashReport::parseSections(const QStringList &lines, int first)
{
    static const QRegularExpression registerPair(QStringLiteral("(\\w+): 0x([0-9a-f]+)"));
    QList<ThreadSection> sections;
    int i = first;
    while (i < lines.size() && lines[i].startsWith(QLatin1String("Thread id: "))) {
        ThreadSection section;
        section.tid = lines[i].mid(11).toLongLong();
        ++i;
        // value() gives an empty string past the end, so a report cut off after the id line passes
        // the first comparison, fails the second and is rejected.
        if (lines.value(i++) != QString() || lines.value(i++) != QLatin1String("Registers:"))
            return {};
        while (i < lines.size() && !lines[i].isEmpty()) {
            section.registerLines << lines[i];
            auto pairs = registerPair.globalMatch(lines[i]);
            while (pairs.hasNext()) {
                const QRegularExpressionMatch pair = pairs.next();
                section.registers.insert(pair.captured(1), pair.captured(2).toULongLong(nullptr, 16));
            }
            ++i;
        }
        ++i; // the empty line after the registers
        while (i < lines.size() && lines[i].startsWith(QLatin1Char('[')))
            section.frames << lines[i++];
        sections << section;
        if (i < lines.size() && lines[i].isEmpty())
            ++i; // the empty line before the next thread
    }
    return sections;
}

// Qt Test calls this first and then runs reportOfEachFailure once per row. failingThread is not an
// id but the name under which the probe prints it; an empty module skips the checks on the
// innermost frame.
void TestCrashReport::reportOfEachFailure_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("exception");
    // The module of the innermost frame: the probe, none, or not checked.
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("failingThread");

    QTest::newRow("null write") << "null" << "EXCEPTION_ACCESS_VIOLATION" << "crash_probe" << "main";
    QTest::newRow("null write on a thread") << "thread-null" << "EXCEPTION_ACCESS_VIOLATION" << "crash_probe"
                                            << "failing";
    QTest::newRow("division by zero") << "divide" << "EXCEPTION_INT_DIVIDE_BY_ZERO" << "crash_probe" << "main";
    QTest::newRow("std::terminate") << "terminate" << "Unrecognized Exception" << "" << "main";
    QTest::newRow("code in no module") << "anonymous" << "EXCEPTION_ACCESS_VIOLATION" << "none" << "main";
    // An overflow report holds no thread sections, so the test returns before it uses the module
    // and thread of these two rows.
    QTest::newRow("runaway recursion") << "recursion" << "EXCEPTION_STACK_OVERFLOW" << "" << "main";
    QTest::newRow("runaway recursion on a thread") << "thread-recursion" << "EXCEPTION_STACK_OVERFLOW" << ""
                                                   << "failing";
}

void TestCrashReport::reportOfEachFailure()
{
    QFETCH(QString, mode);
    QFETCH(QString, exception);
    QFETCH(QString, module);
    QFETCH(QString, failingThread);

    QTemporaryDir dataHome;
    ProbeValues values;
    QVERIFY(runProbe(mode, dataHome.path(), values));
    const QStringList files = reportFiles(dataHome.path());
    QCOMPARE(files.size(), 1);

    QFile file(dataHome.path() + QLatin1Char('/') + kAppName + QStringLiteral("/CrashDumps/") + files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    // Without its last line feed the text splits into exactly its lines; otherwise an empty
    // element would follow and the count of 16 below would be 17.
    const QStringList lines = text.left(text.size() - 1).split(QLatin1Char('\n'));

    // Head: title, time (also the file's name), the build and the system.
    QCOMPARE(lines.value(0), kAppName + QLatin1Char(' '));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}$")).match(lines.value(1)).hasMatch());
    QCOMPARE(files.first(), lines.value(1) + QStringLiteral(".log"));
    const QDateTime stamp = QDateTime::fromString(lines.value(1), QStringLiteral("yyyyMMdd-HHmmss"));
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(lines.value(2), QString());
    const QStringList heads{"Build abi: ",   "Build cpu architecture: ", "Cpu architecture: ",
                            "Kernel type: ", "Kernel version: ",         "Machine host name: ",
                            "Pretty product name: ", "Product type: ",   "Product version: "};
    // Nine labels fill indexes 3 to 11, which puts the blank line at 12, the failure's name at 13
    // and the first thread at 15.
    for (int i = 0; i < heads.size(); ++i)
        QVERIFY2(lines.value(3 + i).startsWith(heads[i]), qPrintable(lines.value(3 + i)));
    QCOMPARE(lines.value(3 + 3), QStringLiteral("Kernel type: linux"));
    QCOMPARE(lines.value(12), QString());
    QCOMPARE(lines.value(13), exception);
    QCOMPARE(lines.value(14), QString());

    if (exception == QLatin1String("EXCEPTION_STACK_OVERFLOW")) {
        // Only the faulting instruction, which lies in the recursive function.
        QCOMPARE(lines.size(), 16);
        QVERIFY(lines[15].startsWith(QLatin1String("0x")));
        const quint64 rip = lines[15].mid(2).toULongLong(nullptr, 16);
        // The probe prints the function as an offset, while this report line holds an absolute
        // address: base 0x400000 and function 0x1200 give a start of 0x401200.
        const quint64 function = values.value(QStringLiteral("base")) + values.value(QStringLiteral("function"));
        QVERIFY2(rip >= function && rip < function + 512, qPrintable(lines[15]));
        return;
    }

    const QList<ThreadSection> sections = parseSections(lines, 15);
    QVERIFY(!sections.isEmpty());
    // The failing thread must come first, whichever thread it is; the checks on the innermost
    // frame below rely on that.
    QCOMPARE(sections.first().tid, qint64(values.value(failingThread)));
    QList<qint64> ids;
    for (const ThreadSection &section : sections)
        ids << section.tid;
    QVERIFY(ids.contains(qint64(values.value(QStringLiteral("main")))));
    QVERIFY(ids.contains(qint64(values.value(QStringLiteral("helper")))));

    // The module may be empty, which leaves two blanks in a row; "[0] crash_probe 0x1234" captures
    // 0, crash_probe and 1234.
    static const QRegularExpression frameLine(QStringLiteral("^\\[(\\d+)\\] (\\S*) 0x([0-9a-f]+)$"));
    for (const ThreadSection &section : sections) {
        // Nine registers in lines of four, four and one, all as wide as the
        // widest needs plus two digits.
        QCOMPARE(section.registerLines.size(), 3);
        QCOMPARE(section.registers.size(), 9);
        QVERIFY(section.registerLines[0].startsWith(QLatin1String("rdi: 0x")));
        QVERIFY(section.registerLines[2].startsWith(QLatin1String("rsp: 0x")));
        // With 0x7ffd00001000 as the largest value, 12 digits plus 2 make 14, and a register
        // holding 0 has to print 14 digits too.
        int widest = 0;
        for (quint64 value : section.registers)
            widest = qMax(widest, QString::number(value, 16).size() + 2);
        static const QRegularExpression digits(QStringLiteral("0x([0-9a-f]+)"));
        for (const QString &line : section.registerLines) {
            auto matches = digits.globalMatch(line);
            while (matches.hasNext())
                QCOMPARE(matches.next().captured(1).size(), widest);
        }
        QVERIFY(!section.frames.isEmpty());
        for (int i = 0; i < section.frames.size(); ++i) {
            const QRegularExpressionMatch match = frameLine.match(section.frames[i]);
            QVERIFY2(match.hasMatch(), qPrintable(section.frames[i]));
            QCOMPARE(match.captured(1).toInt(), i);
        }
    }

    // The innermost frame of the failing thread is the failing instruction.
    const ThreadSection &failing = sections.first();
    const QRegularExpressionMatch innermost = frameLine.match(failing.frames.first());
    const quint64 rip = failing.registers.value(QStringLiteral("rip"));
    const quint64 address = innermost.captured(3).toULongLong(nullptr, 16);
    if (module == QLatin1String("crash_probe")) {
        QCOMPARE(innermost.captured(2), module);
        const quint64 function = values.value(QStringLiteral("function"));
        QVERIFY2(address >= function && address < function + 64, qPrintable(failing.frames.first()));
        // Inside a module the frame holds the offset from the load address and rip the absolute
        // address, so base 0x400000 and offset 0x1210 need a rip of 0x401210.
        QCOMPARE(rip, values.value(QStringLiteral("base")) + address);
    } else if (module == QLatin1String("none")) {
        // No module: two blanks and the absolute address.
        QVERIFY(failing.frames.first().startsWith(QLatin1String("[0]  0x")));
        const quint64 page = values.value(QStringLiteral("anonymous"));
        QVERIFY(address >= page && address < page + 16);
        QCOMPARE(rip, address);
    }
}

// Occupies the names the new report could take, then checks that it goes to a name with a counter
// and leaves the present files untouched.
void TestCrashReport::secondReportOfTheSameSecondKeepsTheFirst()
{
    QTemporaryDir dataHome;
    const QString folder = dataHome.path() + QLatin1Char('/') + kAppName + QStringLiteral("/CrashDumps");
    QVERIFY(QDir().mkpath(folder));
    // Reports of every second the probe may fail in exist already.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // Twelve names, from one second before now to ten after. A probe that fails later than that
    // finds its name free and gets no counter, so the last check would fail.
    for (int s = -1; s <= 10; ++s) {
        const QString name = now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier report\n");
        earlier << name;
    }

    ProbeValues values;
    QVERIFY(runProbe(QStringLiteral("null"), dataHome.path(), values));
    QStringList files = reportFiles(dataHome.path());
    // Taking the known names out of the list leaves the new report; comparing contents also
    // catches an old file that was overwritten or appended to.
    for (const QString &name : qAsConst(earlier)) {
        QVERIFY(files.removeOne(name));
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier report\n"));
    }
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}-1\\.log$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
}

// An empty location joined with the folder name would give /CrashDumps at the root; an empty or
// blank one has to lead to the temporary folder instead.
void TestCrashReport::dumpDirectory_data()
{
    QTest::addColumn<QString>("dataLocation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("data folder") << "/home/op/.local/share/Quorvel Millrook"
                                 << "/home/op/.local/share/Quorvel Millrook/CrashDumps";
    QTest::newRow("no data folder: the temporary folder, not the root")
        << "" << QDir::tempPath() + QStringLiteral("/CrashDumps");
    QTest::newRow("blank data folder") << "  " << QDir::tempPath() + QStringLiteral("/CrashDumps");
}

void TestCrashReport::dumpDirectory()
{
    QFETCH(QString, dataLocation);
    QFETCH(QString, expected);
    QCOMPARE(crash_report::CrashReportBase::dumpDirectoryFor(dataLocation), expected);
}

QCNC_TEST(TestCrashReport)
#include "TestCrashReport.moc"
