#include "settings/SettingsBase.h"
#include "tasks/ProgramState.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <memory>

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

    // The board's own arguments come after the common ones; the program text
    // replaces the lines of kLines; the settings lines go into settings.ini.
    bool start(const QStringList &boardArguments = {}, const QString &programText = QString(),
               const QString &settings = QString())
    {
        if (!dir.isValid() || !QFile::exists(bin + QStringLiteral("/QuorvelCNC")))
            return false;
        // A machine with homing, whose work offset is reported.
        const QString port = testsupport::startFakeBoard(
            fake, bin,
            QStringList{QStringLiteral("--reply-delay"), QStringLiteral("15"), QStringLiteral("--run-reports"),
                        QStringLiteral("--status-field"), QStringLiteral("WCO=-120.5,-80.25,-35,0"),
                        QStringLiteral("--setting"), QStringLiteral("22=1")}
                + boardArguments);
        if (port.isEmpty())
            return false;
        key = QStringLiteral("{ 127.0.0.1, %1 }").arg(port);
        dataFolder = dir.filePath(QStringLiteral("data/") + kTitle);

        // The moves are about lines, not the machine's travel: no limits question.
        QStringList program;
        for (int i = 0; i < kLines; ++i)
            program << programLine(i);
        job = dir.filePath(QStringLiteral("job.nc"));
        // The session that ran the job had the first node (milling) active:
        // restored, it sends no offset line of its own. A fresh data folder
        // would send one at the first report, which a board in Alarm refuses
        // with an error box over the resume question.
        return QFile::copy(bin + QStringLiteral("/QuorvelCNC"), dir.filePath(QStringLiteral("QuorvelCNC")))
            && dir.write(QStringLiteral("settings.ini"),
                         testsupport::boardSettings(port, QStringLiteral("gCodeCheckLimitsBeforeStart=false\r\n"
                                                                         "keyboardControl=true\r\nexecutorActiveOffset=1\r\n")
                                                              + settings))
            && dir.write(QStringLiteral("job.nc"),
                         (programText.isNull() ? program.join(QLatin1Char('\n')) : programText).toLatin1());
    }

    // A saved task list of the job alone, and a record of its run cut at the
    // line by an earlier session: tool 2, the board's work offset, milling.
    ProgramState cutRecord(int lastLine)
    {
        dir.write(QStringLiteral("job.ini"), QStringLiteral("[task0000]\ngcodeFile=%1\nselectedExecutors=1\n"
                                                            "pauseBeforeTaskStart=false\n")
                                                 .arg(job)
                                                 .toUtf8());
        ProgramState record;
        record.file = job;
        record.lastLine = lastLine;
        record.mode = QStringLiteral("milling");
        record.wco = Vector4D(-120.5, -80.25, -35, 0);
        record.toolNumber = 2;
        record.timeSpent = 1000;
        record.status = ProgramState::InProgress;
        record.tasklist = dir.filePath(QStringLiteral("job.ini"));
        record.tasklistIndex = 0;
        record.tasklistEnableStates = QByteArray(1, '\x01');
        record.standaloneRun = true;
        record.coordSystem = QStringLiteral("G54");
        // The run's G54, which the board (at 0) does not hold.
        record.offsetsKnown = true;
        record.storedOffsets = {{QStringLiteral("G54"), Vector4D(-120.5, -80.25, -35, 0)}};
        return record;
    }

    bool writeRecord(const ProgramState &record)
    {
        QString error;
        if (!QDir().mkpath(dataFolder))
            return false;
        if (!ProgramStateFile::write(dataFolder + QStringLiteral("/state.dat"), {{key, record}}, &error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }

    // Starts the program in the folder with its data folder.
    bool startProgram(Child &app, const QStringList &arguments = {})
    {
        return testsupport::startProgram(app, dir.filePath(QStringLiteral("QuorvelCNC")), dir.path(), arguments);
    }

    // Kills the program (SIGKILL): nothing of it runs on.
    static bool kill(Child &app)
    {
        app.process.kill();
        return app.process.waitForFinished(10000);
    }

    // Answers the box shown over the window with the keys once it is there
    // (Alt+Y: Yes, the default being Cancel; Alt+F: Forget); false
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

    // After homing, the tool, the system and the offsets (the lines given,
    // one after the other; the window's own queries may come between; the
    // offsets in millimetres, "G21" first), the program goes on from the
    // line and runs to its end.
    void checkResumedFrom(const QStringList &lines, const QStringList &restore, int line)
    {
        const int homing = lines.indexOf(QStringLiteral("< $H"));
        QVERIFY2(homing >= 0, qPrintable(lines.join('|')));
        int at = homing;
        for (const QString &expected : restore) {
            while (at < lines.size() && lines.at(at) != QStringLiteral("< ") + expected
                   && lines.at(at).startsWith(QLatin1String("< $")) && lines.at(at) != QLatin1String("< $H"))
                ++at;
            QVERIFY2(lines.value(at) == QStringLiteral("< ") + expected,
                     qPrintable(restore.join('|') + QStringLiteral(" in ") + lines.mid(homing).join('|').left(300)));
            ++at;
        }
        QVERIFY2(!lines.mid(at).join('|').contains(QLatin1String("G10")), qPrintable(lines.join('|')));
        const QList<int> sent = programLines(lines.mid(homing));
        QCOMPARE(sent.value(0), line);
        QCOMPARE(sent.last(), kLines - 2);
        QCOMPARE(sent.size(), kLines - 1 - line);
    }

    // Ends the program and gives every line the board got from it: the
    // board has read the link to its end once it saw the client go.
    QStringList linesWhenEnded(Child &app, int mark)
    {
        app.process.terminate();
        app.process.waitForFinished(10000);
        if (!QTest::qWaitFor([&]() { return receivedSince(mark).contains(QStringLiteral("client disconnected")); },
                             10000))
            qWarning() << "The board did not see the program go";
        return receivedSince(mark);
    }
};

} // namespace

// The built program and the built fake board as two processes on one X
// display, the program killed (SIGKILL) in the middle of a run and started
// again against the same board and data folder: the next session offers the
// run ("Attention!"), Yes continues it after homing, with the tool, the run's
// coordinate system and the offsets the board lost, from the remembered
// line; Forget drops it for good. And resumes that must not go as recorded:
// a cutter radius correction, a board in Alarm, an edited file, a program
// whose toolpath was not built.
class TestResumeAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void killedResumeIsResumedAgain();
    void killedRunOfAnOpenedFile_data();
    void killedRunOfAnOpenedFile();
    void killWhileTheResumeWaitsForItsLine();
    void resumedGridRunGoesOnWithItsCell();
    void resumeOnTheWire_data();
    void resumeOnTheWire();
};

// A run recorded by an earlier session (state.dat written here) is resumed,
// killed in its middle, and resumed again from where the killed one was.
void TestResumeAgainstFake::killedResumeIsResumedAgain()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    QVERIFY(rig.start());
    // An earlier session was cut at line 5 of the job.
    QVERIFY(rig.writeRecord(rig.cutRecord(5)));

    {
        Child app;
        QVERIFY(rig.startProgram(app));
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $$")), 30000);
        QVERIFY(Rig::answer({QStringLiteral("alt+y")}));

        // Homing, the tool, the offsets, then the program from line 5.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< G1 X20 F3000")), 30000);
        const QStringList lines = rig.fake.lines();
        const int homing = lines.indexOf(QStringLiteral("< $H"));
        const int tool = lines.indexOf(QStringLiteral("< T2"));
        QVERIFY2(homing >= 0 && tool > homing, qPrintable(lines.join('|')));
        QCOMPARE(programLines(lines).value(0), 5);

        // The run is recorded while it goes; the program dies in its middle.
        QTRY_VERIFY_WITH_TIMEOUT(rig.savedRecord().lastLine >= 40, 30000);
        QVERIFY(Rig::kill(app));
    }
    const ProgramState killed = rig.savedRecord();
    QCOMPARE(killed.status, ProgramState::InProgress);
    // The window had no tool of this board of its own: the record's tool 2
    // is its guess of the one in the spindle, and the next record keeps it.
    QCOMPARE(killed.toolNumber, 2);
    QVERIFY2(killed.lastLine >= 40 && killed.lastLine < kLines - 1, qPrintable(QString::number(killed.lastLine)));
    QCOMPARE(killed.file, rig.job);
    QCOMPARE(killed.coordSystem, QStringLiteral("G54"));

    // Started again: the same offer, and the run goes on from its line. The
    // board's G54 is not the run's offset: it is written again.
    const int mark = rig.fake.lines().size();
    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< $$")), 30000);
    QVERIFY(Rig::answer({QStringLiteral("alt+y")}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< M30")), 60000);
    rig.checkResumedFrom(rig.receivedSince(mark), {"$H", "T2", "G54", "G21", "G10 L2 P1 X-120.5Y-80.25Z-35"},
                         killed.lastLine);
    if (QTest::currentTestFailed())
        return;
    // Run to its end, the record says so.
    QTRY_COMPARE_WITH_TIMEOUT(rig.savedRecord().status, ProgramState::Completed, 20000);
}

void TestResumeAgainstFake::killedRunOfAnOpenedFile_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QStringList>("board");
    QTest::newRow("Yes continues it") << true << QStringList();
    QTest::newRow("Forget drops it") << false << QStringList();
    // The run was in G55, whose offset the board keeps: G55 is selected
    // again and no offset is written, G54 least of all.
    QTest::newRow("Yes continues a run in G55")
        << true
        << QStringList{"--parser-state", "[GC:G0 G55 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "--offset",
                       "G55=-120.500,-80.250,-35.000,0.000"};
}

// A program file named on the command line is a task of the window's list,
// so its run is followed into state.dat from the first session on; killed
// in its middle, the next session offers it.
void TestResumeAgainstFake::killedRunOfAnOpenedFile()
{
    QFETCH(bool, resume);
    QFETCH(QStringList, board);
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    QVERIFY(rig.start(board));
    const bool inG55 = !board.isEmpty();

    {
        Child app;
        QVERIFY(rig.startProgram(app, {rig.job}));
        // Nothing to offer yet; once the session has read the parser state
        // the run is started (Return, the start key with keyboard control
        // on) and its question answered Yes (Alt+Y: its default is No).
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $G")), 30000);
        QVERIFY(testsupport::visibleDialogs(kTitle).isEmpty());
        QStringList windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = testsupport::visibleWindows(kTitle)).isEmpty(), 20000);
        QVERIFY(!testsupport::pressUntilDialog(windows.first(), QStringLiteral("Return"), kTitle, 30000).isEmpty());
        QVERIFY(Rig::answer({QStringLiteral("alt+y")}));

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
    // The system from "$G", its stored offset and the shifts from "$#", not
    // the status report's work offset.
    QCOMPARE(killed.coordSystem, inG55 ? QStringLiteral("G55") : QStringLiteral("G54"));
    QVERIFY(killed.offsetsKnown);
    QCOMPARE(killed.storedOffsets.keys(), QStringList{killed.coordSystem});
    QCOMPARE(killed.storedOffsets.value(killed.coordSystem),
             inG55 ? Vector4D(-120.5, -80.25, -35, 0) : Vector4D(0, 0, 0, 0));
    QCOMPARE(killed.g92, Vector4D(0, 0, 0, 0));

    // Started again (without the file): the offer once the board is identified.
    const int mark = rig.fake.lines().size();
    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< $$")), 30000);
    if (resume) {
        QVERIFY(Rig::answer({QStringLiteral("alt+y")}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< M30")), 60000);
        // The board holds the run's offsets: the system is selected again
        // and nothing is written.
        const QString tool = QStringLiteral("T%1").arg(killed.toolNumber);
        const QStringList resumed = rig.receivedSince(mark);
        rig.checkResumedFrom(resumed, {"$H", tool, inG55 ? "G55" : "G54"}, killed.lastLine);
        if (QTest::currentTestFailed())
            return;
        for (const QString &line : resumed)
            QVERIFY2(!line.startsWith(QLatin1String("< G10")), qPrintable(resumed.join('|')));
        QTRY_COMPARE_WITH_TIMEOUT(rig.savedRecord().status, ProgramState::Completed, 20000);
        return;
    }
    QVERIFY(Rig::answer({QStringLiteral("alt+f")}));
    // The record is gone from the file: no unfinished run is left, and
    // nothing moved.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.savedStates().contains(rig.key), 20000);
    const QStringList lines = rig.receivedSince(mark);
    QVERIFY2(!lines.contains(QStringLiteral("< $H")), qPrintable(lines.join('|')));
    QVERIFY(programLines(lines).isEmpty());
}

// The resumed run waits for its first line (the board still works off the
// moves before it) while the program dies: the record keeps the line, and
// the next session goes on from it again, not from line 0.
void TestResumeAgainstFake::killWhileTheResumeWaitsForItsLine()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    // The board holds the answer to the run's first line until the next reset.
    QVERIFY(rig.start({QStringLiteral("--hold"), QStringLiteral("^G1 X5 F3000$")}));
    const ProgramState record = rig.cutRecord(5);
    QVERIFY(rig.writeRecord(record));
    {
        Child app;
        QVERIFY(rig.startProgram(app));
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $$")), 30000);
        QVERIFY(Rig::answer({QStringLiteral("alt+y")}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< G1 X5 F3000")), 30000);
        // Saved while it waits: its work time goes on from the record's.
        QTRY_VERIFY_WITH_TIMEOUT(rig.savedRecord().timeSpent > record.timeSpent, 30000);
        const ProgramState waiting = rig.savedRecord();
        QCOMPARE(waiting.status, ProgramState::InProgress);
        QCOMPARE(waiting.lastLine, 5);
        QVERIFY(programLines(rig.fake.lines()).size() > 0);
        QVERIFY(Rig::kill(app));
    }
    QCOMPARE(rig.savedRecord().lastLine, 5);

    const int mark = rig.fake.lines().size();
    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< $$")), 30000);
    QVERIFY(Rig::answer({QStringLiteral("alt+y")}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.receivedSince(mark).contains(QStringLiteral("< M30")), 60000);
    rig.checkResumedFrom(rig.receivedSince(mark), {"$H", "T2", "G54", "G21", "G10 L2 P1 X-120.5Y-80.25Z-35"}, 5);
}

namespace {

// A G41 square run counter-clockwise: the tool keeps 2 mm inside it.
const char *const g41Square = "G21 G90 G17\n"
                              "G0 X-5 Y-5 Z5\n"
                              "G41\n"
                              "G0 X0 Y0\n"
                              "G1 Z-1 F127\n"
                              "G1 X10 Y0 F1016\n"
                              "G1 X10 Y10\n"
                              "G1 X0 Y10\n" // 7: the line the run was cut at
                              "G1 X0 Y0\n"
                              "G40 G0 Z5\n"
                              "M30\n";

// A program whose toolpath build fails halfway: a subprogram that calls
// itself stops it at line 5, before the line the run was cut at.
const char *const failingToolpath = "G21 G90\n"
                                    "G0 X1 Y1 Z5\n"
                                    "G1 Z-1 F100\n"
                                    "G1 X5 F300\n"
                                    "M98 P100\n"
                                    "G1 X10\n" // 5: the line the run was cut at
                                    "G1 Y10\n"
                                    "M30\n"
                                    "O100\n"
                                    "M98 P100\n"
                                    "M99\n";

} // namespace

void TestResumeAgainstFake::resumedGridRunGoesOnWithItsCell()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    QVERIFY(rig.start());
    // A list repeated over two cells, cut in its second pass.
    ProgramState record = rig.cutRecord(5);
    QVERIFY(rig.dir.write(QStringLiteral("grid.ini"),
                          QStringLiteral("[General]\nrepeatTaskListMode=2\nrepeatCount=2\ngridSizeX=2\ngridSizeY=1\n"
                                         "cellSizeX=100\ncellSizeY=100\nstrategy=1\n"
                                         "gcodeProgramCloneGridOrder=\"0,1\"\n"
                                         "[task0000]\ngcodeFile=%1\nselectedExecutors=1\npauseBeforeTaskStart=false\n")
                              .arg(rig.job)
                              .toUtf8()));
    record.tasklist = rig.dir.filePath(QStringLiteral("grid.ini"));
    record.standaloneRun = false;
    record.cloneCurrentStep = 2;
    QVERIFY(rig.writeRecord(record));

    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $$")), 30000);
    QVERIFY(Rig::answer({QStringLiteral("alt+y")}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< M30")), 60000);
    const QStringList lines = rig.fake.lines();
    // The origin goes to the cell of the cut pass, then the pass goes on
    // from its line, and it is the last.
    const int cell = lines.indexOf(QStringLiteral("< G10 L2 P1 X100 Y0"));
    QVERIFY2(cell >= 0, qPrintable(lines.join('|')));
    // The first cell is not cut again (the offset given back at the end may
    // be X0 Y0 too).
    const int firstCell = lines.indexOf(QStringLiteral("< G10 L2 P1 X0 Y0"));
    QVERIFY(firstCell < 0 || firstCell > lines.indexOf(QStringLiteral("< M30")));
    QVERIFY(cell < lines.indexOf(QStringLiteral("< G1 X5 F3000")));
    QCOMPARE(programLines(lines).value(0), 5);
    QCOMPARE(lines.count(QStringLiteral("< M30")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.savedRecord().status, ProgramState::Completed, 20000);
    QCOMPARE(rig.savedRecord().cloneCurrentStep, 2);
}

void TestResumeAgainstFake::resumeOnTheWire_data()
{
    QTest::addColumn<QString>("program"); // empty: the job of kLines lines
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("keys"); // for the boxes after the offer, one box each
    QTest::addColumn<int>("boxes");        // then left open, a box each
    QTest::addColumn<QStringList>("sent"); // in this order
    QTest::addColumn<QStringList>("notSent");

    // The move to the cut line goes where the corrected path begins it, and
    // down at the feed the program plunges with.
    QTest::newRow("G41 program")
        << QString::fromLatin1(g41Square) << 7
        << QStringList{"--parser-state", "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T2 F0 S0]"}
        << QStringLiteral("radiusCompensation=true\r\n") << QStringList() << 0
        << QStringList{"$H", "T2", "$G", "G21 G90 G0 X8Y8", "G1 Z-1 F127", "M30"}
        << QStringList{"G21 G90 G0 X10 Y10", "G1 Z-1 F1016"};
    // After a power loss: homed before anything else, and the run goes on.
    QTest::newRow("board starting in Alarm")
        << QString() << 5 << QStringList{"--state", "Alarm"} << QString() << QStringList() << 0
        << QStringList{"$H", "T2", "G10 L2 P1 X-120.5Y-80.25Z-35", "$G", "G1 X5 F3000", "M30"} << QStringList();
    // 300 lines were added at its top: asked, and No (the default) leaves
    // the machine where it is.
    QTest::newRow("edited file") << QStringLiteral("edited") << 5 << QStringList() << QString()
                                 << QStringList{"Return"} << 0 << QStringList()
                                 << QStringList{"$H", "T2", "G1 X5 F3000"};
    // The build of the toolpath fails before the cut line (its message is
    // one box): the resume says it cannot go there (the other) and nothing
    // moves.
    QTest::newRow("toolpath build failed")
        << QString::fromLatin1(failingToolpath) << 5 << QStringList() << QString() << QStringList() << 2
        << QStringList() << QStringList{"$H", "T2", "G1 X10", "G1 Y10"};
}

void TestResumeAgainstFake::resumeOnTheWire()
{
    QFETCH(QString, program);
    QFETCH(int, line);
    QFETCH(QStringList, board);
    QFETCH(QString, settings);
    QFETCH(QStringList, keys);
    QFETCH(int, boxes);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, notSent);
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    const bool edited = program == QLatin1String("edited");
    Rig rig;
    QVERIFY(rig.start(board, edited ? QString() : program, settings));
    ProgramState record = rig.cutRecord(line);
    if (edited) {
        const QFileInfo file(rig.job);
        record.fileSize = file.size();
        record.fileModified = file.lastModified().toMSecsSinceEpoch();
        QFile job(rig.job);
        QVERIFY(job.open(QIODevice::ReadOnly));
        const QByteArray text = job.readAll();
        job.close();
        QByteArray added;
        for (int i = 0; i < 300; ++i)
            added += "G0 Y" + QByteArray::number(i) + "\n";
        QVERIFY(rig.dir.write(QStringLiteral("job.nc"), added + text));
    }
    if (!settings.isEmpty()) {
        // Tool 2 has a radius of 2 mm in the tool table.
        std::unique_ptr<SettingsBase> db(SettingsBase::open(rig.dir.filePath(QStringLiteral("config.db")),
                                                            QStringLiteral("resume_tools"), false));
        QVERIFY(db);
        QVERIFY(db->execute(QStringLiteral("INSERT INTO tool_database(tool_db_no, radius) VALUES (2, 2.0);")));
    }
    QVERIFY(rig.writeRecord(record));

    Child app;
    QVERIFY(rig.startProgram(app));
    QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< $$")), 30000);
    QVERIFY2(Rig::answer({QStringLiteral("alt+y")}), qPrintable(rig.fake.lines().join('|')));
    for (const QString &key : keys)
        QVERIFY2(Rig::answer({key}), qPrintable(key + QStringLiteral(": ") + rig.fake.lines().join('|')));
    if (boxes > 0)
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::visibleDialogs(kTitle).size() >= boxes, 30000);
    QStringList lines;
    if (sent.contains(QStringLiteral("M30"))) {
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.lines().contains(QStringLiteral("< M30")), 60000);
        lines = rig.fake.lines();
    } else {
        lines = rig.linesWhenEnded(app, 0);
    }
    int at = 0;
    for (const QString &expected : sent) {
        const int found = lines.indexOf(QStringLiteral("< ") + expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + QStringLiteral(" in ") + lines.join('|')));
        at = found + 1;
    }
    for (const QString &unexpected : notSent)
        QVERIFY2(!lines.contains(QStringLiteral("< ") + unexpected),
                 qPrintable(unexpected + QStringLiteral(" in ") + lines.join('|')));
}

QCNC_TEST(TestResumeAgainstFake)
#include "TestResumeAgainstFake.moc"
