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

} // namespace

// The built program and the built fake board as two processes on one X
// display. An interrupted task run is offered at start-up and continued with
// the keyboard's Return (the box's default, Yes): the board gets the tool,
// the homing cycle and the work offsets, then the program from the
// remembered line. The program is killed (SIGKILL) in the middle of that run;
// started again against the same board and data folder, it offers the run
// again ("Attention!") and continues it from where the killed one was.
class TestResumeAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void killedRunIsResumedFromItsLine();

private:
    // Starts the program in the folder with its data folder.
    bool startProgram(Child &app);
    // Answers the resume question with Return once its box is shown over
    // the window; false when no box came.
    bool acceptOffer();
    // The fake's lines from the first connection after the mark on (what
    // the board still works off of a connection gone comes before it).
    QStringList receivedSince(int mark)
    {
        const QStringList lines = m_fake.lines();
        const int connected = lines.indexOf(QStringLiteral("client connected"), mark);
        return connected < 0 ? QStringList() : lines.mid(connected);
    }
    ProgramState savedRecord() const
    {
        return ProgramStateFile::read(m_dataFolder + QStringLiteral("/state.dat")).states.value(m_key);
    }

    testsupport::TempDir m_dir;
    Child m_fake;
    QString m_dataFolder;
    QString m_key;
};

bool TestResumeAgainstFake::startProgram(Child &app)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    app.process.setProcessEnvironment(env);
    app.process.setWorkingDirectory(m_dir.path());
    app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.process.start(m_dir.filePath(QStringLiteral("QuorvelCNC")), QStringList());
    return app.process.waitForStarted(10000);
}

bool TestResumeAgainstFake::acceptOffer()
{
    // The box over the window, with the window's title.
    QStringList boxes;
    if (!QTest::qWaitFor([&boxes]() { return !(boxes = testsupport::visibleDialogs(kTitle)).isEmpty(); }, 30000))
        return false;
    const QString box = boxes.first();
    testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    return QTest::qWaitFor([&box]() { return !testsupport::visibleWindows(kTitle).contains(box); }, 10000);
}

void TestResumeAgainstFake::killedRunIsResumedFromItsLine()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    const QString bin = QStringLiteral(QCNC_BIN_DIR);
    QVERIFY(QFile::exists(bin + QStringLiteral("/QuorvelCNC")));
    QVERIFY(m_dir.isValid());

    // A board whose replies take a while, that reports the line it runs and
    // its work offsets.
    m_fake.process.setProcessChannelMode(QProcess::MergedChannels);
    m_fake.process.start(bin + QStringLiteral("/fakecontroller"),
                         {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--reply-delay"),
                          QStringLiteral("15"), QStringLiteral("--run-reports"), QStringLiteral("--status-field"),
                          QStringLiteral("WCO=-120.5,-80.25,-35,0")});
    QVERIFY(m_fake.process.waitForStarted(10000));
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch port;
    QTRY_VERIFY_WITH_TIMEOUT((port = listening.match(QString::fromLatin1(m_fake.read()))).hasMatch(), 10000);
    m_key = QStringLiteral("{ 127.0.0.1, %1 }").arg(port.captured(1));

    QVERIFY(QFile::copy(bin + QStringLiteral("/QuorvelCNC"), m_dir.filePath(QStringLiteral("QuorvelCNC"))));
    QVERIFY(m_dir.write(QStringLiteral("settings.ini"),
                        QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\nqueryStateTime=50\r\n")
                            .arg(port.captured(1))
                            .toLatin1()));
    QStringList program;
    for (int i = 0; i < kLines; ++i)
        program << programLine(i);
    QVERIFY(m_dir.write(QStringLiteral("job.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    const QString job = m_dir.filePath(QStringLiteral("job.nc"));
    QVERIFY(m_dir.write(QStringLiteral("job.ini"), QStringLiteral("[task0000]\ngcodeFile=%1\nselectedExecutors=1\n"
                                                                  "pauseBeforeTaskStart=false\n")
                                                       .arg(job)
                                                       .toUtf8()));

    // An earlier session was cut at line 5 of the job.
    m_dataFolder = m_dir.filePath(QStringLiteral("data/") + kTitle);
    QVERIFY(QDir().mkpath(m_dataFolder));
    ProgramState record;
    record.file = job;
    record.lastLine = 5;
    record.mode = QStringLiteral("milling");
    record.wco = Vector4D(-120.5, -80.25, -35, 0);
    record.toolNumber = 2;
    record.status = ProgramState::InProgress;
    record.tasklist = m_dir.filePath(QStringLiteral("job.ini"));
    record.tasklistIndex = 0;
    record.tasklistEnableStates = QByteArray(1, '\x01');
    record.standaloneRun = true;
    QString error;
    QVERIFY2(ProgramStateFile::write(m_dataFolder + QStringLiteral("/state.dat"), {{m_key, record}}, &error),
             qPrintable(error));

    static const QRegularExpression offsets(QStringLiteral("^< G10 L2 P[01] X-120\\.5Y-80\\.25Z-35$"));
    {
        Child app;
        QVERIFY(startProgram(app));
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.lines().contains(QStringLiteral("< $$")), 30000);
        QVERIFY(acceptOffer());

        // Tool, homing, offsets, then the program from line 5.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.lines().contains(QStringLiteral("< G1 X20 F3000")), 30000);
        const QStringList lines = m_fake.lines();
        const int tool = lines.indexOf(QStringLiteral("< T2"));
        QVERIFY2(tool >= 0, qPrintable(lines.join('|')));
        QCOMPARE(lines.value(tool + 1), QStringLiteral("< $H"));
        QVERIFY2(offsets.match(lines.value(tool + 2)).hasMatch(), qPrintable(lines.value(tool + 2)));
        QList<int> sent;
        for (const QString &line : lines)
            if (lineIndex(line) >= 0)
                sent << lineIndex(line);
        QCOMPARE(sent.value(0), 5);

        // The run is recorded while it goes; the program dies in its middle.
        QTRY_VERIFY_WITH_TIMEOUT(savedRecord().lastLine >= 40, 30000);
        app.process.kill();
        QVERIFY(app.process.waitForFinished(10000));
    }
    const ProgramState killed = savedRecord();
    QCOMPARE(killed.status, ProgramState::InProgress);
    // The window saw the resume's tool word: the tool in the spindle is 2.
    QCOMPARE(killed.toolNumber, 2);
    QVERIFY2(killed.lastLine >= 40 && killed.lastLine < kLines - 1, qPrintable(QString::number(killed.lastLine)));
    QCOMPARE(killed.file, job);

    // Started again: the same offer, and the run goes on from its line.
    const int mark = m_fake.lines().size();
    Child app;
    QVERIFY(startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(receivedSince(mark).contains(QStringLiteral("< $$")), 30000);
    QVERIFY(acceptOffer());
    QTRY_VERIFY_WITH_TIMEOUT(receivedSince(mark).contains(QStringLiteral("< M30")), 60000);
    const QStringList lines = receivedSince(mark);
    const int tool = lines.indexOf(QStringLiteral("< T2"));
    QVERIFY2(tool >= 0, qPrintable(lines.join('|')));
    QCOMPARE(lines.value(tool + 1), QStringLiteral("< $H"));
    QVERIFY2(offsets.match(lines.value(tool + 2)).hasMatch(), qPrintable(lines.value(tool + 2)));
    QList<int> sent;
    for (const QString &line : lines)
        if (lineIndex(line) >= 0)
            sent << lineIndex(line);
    QCOMPARE(sent.value(0), killed.lastLine);
    QCOMPARE(sent.last(), kLines - 2);
    QCOMPARE(sent.size(), kLines - 1 - killed.lastLine);
    // Run to its end, the record says so.
    QTRY_COMPARE_WITH_TIMEOUT(savedRecord().status, ProgramState::Completed, 20000);
}

QCNC_TEST(TestResumeAgainstFake)
#include "TestResumeAgainstFake.moc"
