#include "tasks/ProgramState.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

using testsupport::Child;

namespace {

const QString kTitle = QStringLiteral("Quorvel Millrook");
const int kLines = 300;

// Line i of the program: "G1 X<i> F3000" ("G21 G90" first, "M30" last).
QString programLine(int i)
{
    if (i == 0)
        return QStringLiteral("G21 G90");
    if (i == kLines - 1)
        return QStringLiteral("M30");
    return QStringLiteral("G1 X%1 F3000").arg(i);
}

// The index of a program line as the board received it; -1 for any other line.
int lineIndex(const QString &received)
{
    static const QRegularExpression move(QStringLiteral("^< G1 X(\\d+) F3000$"));
    const QRegularExpressionMatch m = move.match(received);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The indexes of the program lines among the received lines, in order.
QList<int> programLines(const QStringList &received)
{
    QList<int> sent;
    for (const QString &line : received)
        if (lineIndex(line) >= 0)
            sent << lineIndex(line);
    return sent;
}

// The built program and the built fake board in a folder of their own: a
// board whose replies take a while, that reports the line it runs and its
// work offsets; the program's settings point at it; a program file "job.nc"
// of kLines lines.
struct Rig
{
    testsupport::TempDir dir;
    Child fake;
    QString bin = QStringLiteral(QCNC_BIN_DIR);
    QString dataFolder;
    QString key;
    QString job;

    bool start()
    {
        if (!dir.isValid() || !QFile::exists(bin + QStringLiteral("/QuorvelCNC")))
            return false;
        fake.process.setProcessChannelMode(QProcess::MergedChannels);
        fake.process.start(bin + QStringLiteral("/fakecontroller"),
                           {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--reply-delay"),
                            QStringLiteral("15"), QStringLiteral("--run-reports"), QStringLiteral("--status-field"),
                            QStringLiteral("WCO=-120.5,-80.25,-35,0")});
        if (!fake.process.waitForStarted(10000))
            return false;
        static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QRegularExpressionMatch port;
        if (!QTest::qWaitFor([&]() { return (port = listening.match(QString::fromLatin1(fake.read()))).hasMatch(); },
                             10000))
            return false;
        key = QStringLiteral("{ 127.0.0.1, %1 }").arg(port.captured(1));
        dataFolder = dir.filePath(QStringLiteral("data/") + kTitle);

        // The moves are about lines, not the machine's travel: no limits question.
        QStringList program;
        for (int i = 0; i < kLines; ++i)
            program << programLine(i);
        job = dir.filePath(QStringLiteral("job.nc"));
        return QFile::copy(bin + QStringLiteral("/QuorvelCNC"), dir.filePath(QStringLiteral("QuorvelCNC")))
            && dir.write(QStringLiteral("settings.ini"),
                         QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\n"
                                        "queryStateTime=50\r\ngCodeCheckLimitsBeforeStart=false\r\n"
                                        "keyboardControl=true\r\n")
                             .arg(port.captured(1))
                             .toLatin1())
            && dir.write(QStringLiteral("job.nc"), program.join(QLatin1Char('\n')).toLatin1());
    }

    // Starts the program in the folder with its data folder.
    bool startProgram(Child &app, const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        app.process.setProcessEnvironment(env);
        app.process.setWorkingDirectory(dir.path());
        app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.process.start(dir.filePath(QStringLiteral("QuorvelCNC")), arguments);
        return app.process.waitForStarted(10000);
    }

    // Kills the program (SIGKILL): nothing of it runs on.
    static bool kill(Child &app)
    {
        app.process.kill();
        return app.process.waitForFinished(10000);
    }

    // Answers the box shown over the window with the keys once it is there
    // (Return: its default, Yes; "Tab space": Forget, next to Yes); false
    // when no box came or it stayed.
    static bool answer(const QStringList &keys)
    {
        QStringList boxes;
        if (!QTest::qWaitFor([&boxes]() { return !(boxes = testsupport::visibleDialogs(kTitle)).isEmpty(); }, 30000))
            return false;
        const QString box = boxes.first();
        testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        testsupport::xdotool(QStringList{QStringLiteral("key")} + keys);
        return QTest::qWaitFor([&box]() { return !testsupport::visibleWindows(kTitle).contains(box); }, 10000);
    }

    // The fake's lines from the first connection after the mark on (what
    // the board still works off of a connection gone comes before it).
    QStringList receivedSince(int mark)
    {
        const QStringList lines = fake.lines();
        const int connected = lines.indexOf(QStringLiteral("client connected"), mark);
        return connected < 0 ? QStringList() : lines.mid(connected);
    }

    ProgramStates savedStates() const
    {
        return ProgramStateFile::read(dataFolder + QStringLiteral("/state.dat")).states;
    }
    ProgramState savedRecord() const { return savedStates().value(key); }

    // After the tool, homing and the work offsets, the program goes on from
    // the line and runs to its end.
    void checkResumedFrom(const QStringList &lines, int toolNumber, int line)
    {
        static const QRegularExpression offsets(QStringLiteral("^< G10 L2 P[01] X-120\\.5Y-80\\.25Z-35$"));
        const int tool = lines.indexOf(QStringLiteral("< T%1").arg(toolNumber));
        QVERIFY2(tool >= 0, qPrintable(lines.join('|')));
        QCOMPARE(lines.value(tool + 1), QStringLiteral("< $H"));
        QVERIFY2(offsets.match(lines.value(tool + 2)).hasMatch(), qPrintable(lines.value(tool + 2)));
        const QList<int> sent = programLines(lines.mid(tool));
        QCOMPARE(sent.value(0), line);
        QCOMPARE(sent.last(), kLines - 2);
        QCOMPARE(sent.size(), kLines - 1 - line);
    }
};

} // namespace

// The built program and the built fake board as two processes on one X
// display, the program killed (SIGKILL) in the middle of a run and started
// again against the same board and data folder: the next session offers the
// run ("Attention!"), Yes continues it with the tool, the homing cycle and
// the work offsets from the remembered line, Forget drops it for good.
class TestResumeAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void killedResumeIsResumedAgain();
    void killedRunOfAnOpenedFile_data();
    void killedRunOfAnOpenedFile();
};

// A run recorded by an earlier session (state.dat written here) is resumed,
// killed in its middle, and resumed again from where the killed one was.
void TestResumeAgainstFake::killedResumeIsResumedAgain()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.dir.write(QStringLiteral("job.ini"), QStringLiteral("[task0000]\ngcodeFile=%1\nselectedExecutors=1\n"
                                                                    "pauseBeforeTaskStart=false\n")
                                                         .arg(rig.job)
                                                         .toUtf8()));

    // An earlier session was cut at line 5 of the job.
    QVERIFY(QDir().mkpath(rig.dataFolder));
    ProgramState record;
    record.file = rig.job;
    record.lastLine = 5;
    record.mode = QStringLiteral("milling");
    record.wco = Vector4D(-120.5, -80.25, -35, 0);
    record.toolNumber = 2;
    record.status = ProgramState::InProgress;
    record.tasklist = rig.dir.filePath(QStringLiteral("job.ini"));
    record.tasklistIndex = 0;
    record.tasklistEnableStates = QByteArray(1, '\x01');
    record.standaloneRun = true;
    QString error;
    QVERIFY2(ProgramStateFile::write(rig.dataFolder + QStringLiteral("/state.dat"), {{rig.key, record}}, &error),
             qPrintable(error));

    {
        Child app;
        QVERIFY(rig.startProgram(app));
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $$")), 30000);
        QVERIFY(Rig::answer({QStringLiteral("Return")}));

        // Tool, homing, offsets, then the program from line 5.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< G1 X20 F3000")), 30000);
        const QStringList lines = rig.fake.lines();
        const int tool = lines.indexOf(QStringLiteral("< T2"));
        QVERIFY2(tool >= 0, qPrintable(lines.join('|')));
        QCOMPARE(lines.value(tool + 1), QStringLiteral("< $H"));
        QCOMPARE(programLines(lines).value(0), 5);

        // The run is recorded while it goes; the program dies in its middle.
        QTRY_VERIFY_WITH_TIMEOUT(rig.savedRecord().lastLine >= 40, 30000);
        QVERIFY(Rig::kill(app));
    }
    const ProgramState killed = rig.savedRecord();
    QCOMPARE(killed.status, ProgramState::InProgress);
    // The window saw the resume's tool word: the tool in the spindle is 2.
    QCOMPARE(killed.toolNumber, 2);
    QVERIFY2(killed.lastLine >= 40 && killed.lastLine < kLines - 1, qPrintable(QString::number(killed.lastLine)));
    QCOMPARE(killed.file, rig.job);

    // Started again: the same offer, and the run goes on from its line.
    const int mark = rig.fake.lines().size();
    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< $$")), 30000);
    QVERIFY(Rig::answer({QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< M30")), 60000);
    rig.checkResumedFrom(rig.receivedSince(mark), 2, killed.lastLine);
    if (QTest::currentTestFailed())
        return;
    // Run to its end, the record says so.
    QTRY_COMPARE_WITH_TIMEOUT(rig.savedRecord().status, ProgramState::Completed, 20000);
}

void TestResumeAgainstFake::killedRunOfAnOpenedFile_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("Yes continues it") << true;
    QTest::newRow("Forget drops it") << false;
}

// A program file named on the command line is a task of the window's list,
// so its run is followed into state.dat from the first session on; killed
// in its middle, the next session offers it.
void TestResumeAgainstFake::killedRunOfAnOpenedFile()
{
    QFETCH(bool, resume);
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    QVERIFY(rig.start());

    {
        Child app;
        QVERIFY(rig.startProgram(app, {rig.job}));
        // Nothing to offer yet; once the session has read the parser state
        // the run is started (Return, the start key with keyboard control
        // on) and its question answered with Return.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $G")), 30000);
        QVERIFY(testsupport::visibleDialogs(kTitle).isEmpty());
        QStringList windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = testsupport::visibleWindows(kTitle)).isEmpty(), 20000);
        testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.first()});
        testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(Rig::answer({QStringLiteral("Return")}));

        // The run of the task is recorded while it goes; the program dies in
        // its middle.
        QTRY_VERIFY_WITH_TIMEOUT(rig.savedRecord().lastLine >= 40, 30000);
        QVERIFY(Rig::kill(app));
    }
    const ProgramState killed = rig.savedRecord();
    QCOMPARE(killed.status, ProgramState::InProgress);
    QCOMPARE(killed.file, rig.job);
    QVERIFY2(killed.lastLine >= 40 && killed.lastLine < kLines - 1, qPrintable(QString::number(killed.lastLine)));
    // A run of the list, whose unsaved list was written beside state.dat.
    QVERIFY(!killed.standaloneRun);
    QCOMPARE(killed.tasklistIndex, 0);
    QCOMPARE(killed.tasklist, rig.dataFolder + QStringLiteral("/tasklist_unsaved.ini"));
    QVERIFY(QFile::exists(killed.tasklist));
    QCOMPARE(killed.wco, Vector4D(-120.5, -80.25, -35, 0));

    // Started again (without the file): the offer once the board is identified.
    const int mark = rig.fake.lines().size();
    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< $$")), 30000);
    if (resume) {
        QVERIFY(Rig::answer({QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< M30")), 60000);
        rig.checkResumedFrom(rig.receivedSince(mark), killed.toolNumber, killed.lastLine);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(rig.savedRecord().status, ProgramState::Completed, 20000);
        return;
    }
    QVERIFY(Rig::answer({QStringLiteral("Tab"), QStringLiteral("space")}));
    // The record is gone from the file: no unfinished run is left, and
    // nothing moved.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.savedStates().contains(rig.key), 20000);
    const QStringList lines = rig.receivedSince(mark);
    QVERIFY2(!lines.contains(QStringLiteral("< $H")), qPrintable(lines.join('|')));
    QVERIFY(programLines(lines).isEmpty());
}

QCNC_TEST(TestResumeAgainstFake)
#include "TestResumeAgainstFake.moc"
