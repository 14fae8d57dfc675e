#include "controller/BackgroundTasks.h"
#include "controller/run/ControllerExecutionContext.h"
#include "execution/ProgramExecutionContext.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroProgram.h"
#include "macros/MacroManager.h"
#include "settings/SettingsBase.h"
#include "tasks/ProgramTask.h"
#include "tasks/BackgroundMotionGate.h"
#include "tasks/ProgramTaskList.h"
#include "tests/support/FakeFirmware.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

// Macros run through the main executor against the fake board: the stop of
// a macro waiting for its line, and the shipped user macros, which ask for
// their parameters, write a program into the home folder and add it to the
// task list.
class TestMacroRuns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void stopMacroEndsASyncWait();
    void temporaryMacroRunsAndGoes();
    void boundCommandRunsItsMacrosInPlaceOfTheLine_data();
    void boundCommandRunsItsMacrosInPlaceOfTheLine();
    void shippedMacrosWriteTheirProgramAndAddATask_data();
    void shippedMacrosWriteTheirProgramAndAddATask();
    void backgroundMacroMovesOnlyWhileTheMachineIsFree_data();
    void backgroundMacroMovesOnlyWhileTheMachineIsFree();

private:
    std::unique_ptr<TaskRig> m_rig;
    std::unique_ptr<SettingsBase> m_database;
    CommandBindingManager m_bindings;
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

void TestMacroRuns::initTestCase()
{
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_home.path().toUtf8());
    m_rig = std::make_unique<TaskRig>();
    m_database.reset(SettingsBase::openTemporaryDefault(QStringLiteral("macro_runs")));
    QVERIFY(m_database);
    m_rig->provider.settingsBaseObject = m_database.get();
    m_rig->provider.macroManagerObject = &m_rig->macros;
    m_rig->provider.commandBindingManagerObject = &m_bindings;
    m_rig->provider.commandBindingsObject = &m_bindings;
    if (!m_rig->taskLists.taskList())
        m_rig->taskLists.createTaskList();
    QVERIFY(m_rig->open());
    m_rig->macros.loadMacros();
}

void TestMacroRuns::init()
{
    if (m_rig->board.fake.isHolding())
        m_rig->board.fake.release();
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.bufferUsed() == 0; }));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->board.fake.clearRecord();
}

void TestMacroRuns::cleanupTestCase()
{
    m_rig.reset();
    m_database.reset();
    qputenv("HOME", m_oldHome);
}

void TestMacroRuns::stopMacroEndsASyncWait()
{
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 10, QStringLiteral("wait"), QString(),
                                  QStringLiteral("{\n$.send('G4 P7');\n$.send('G0 X1');\n}\nG0 X2"));
    m_rig->macros.addUserMacro(macro);
    const QString id = macro->id().toString();
    QSignalSpy done(m_rig->executor.events(), &MainExecutorEvents::macroDone);
    // The script waits inside its evaluation: the stop comes from there, as
    // the operator's would, once the board holds the line. The stop empties
    // the board's buffer: the held line is never answered.
    QObject receiver;
    connect(&m_rig->board.fake, &testsupport::FakeFirmware::replyHeld, &receiver, [this]() {
        QTimer::singleShot(0, [this]() {
            m_rig->executor.stopMacro();
            ControllerBoard::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains(0x19); });
        });
    });
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4 P7"));
    m_rig->executor.runMacro(id);
    QVERIFY(ControllerBoard::waitFor([&done]() { return done.count() == 1; }));
    QVERIFY(m_rig->board.fake.realTimeBytes().contains(0x19));
    QVERIFY(!m_rig->board.fake.isHolding());
    QCOMPARE(done.first().first().toString(), id);
    QVERIFY(m_rig->board.waitPolls());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList{"G4 P7"});
    m_rig->macros.removeMacro(macro->id());
}

void TestMacroRuns::temporaryMacroRunsAndGoes()
{
    // The Z probe's macro from the settings: a temporary macro "ZProbe".
    QSignalSpy started(m_rig->executor.events(), &MainExecutorEvents::macroStarted);
    m_rig->forgetRuns();
    const int held = m_rig->macros.macros().size();
    m_rig->executor.runTemporaryMacro(QStringLiteral("ZProbe"), QStringLiteral("G0 X{2+3}"));
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList{"G0 X5"});
    QCOMPARE(started.size(), 1);
    QVERIFY(!m_rig->macros.contains(started.first().first().toString()));
    QCOMPARE(m_rig->macros.macros().size(), held);
    // Not while the machine runs.
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    m_rig->executor.runTemporaryMacro(QStringLiteral("ZProbe"), QStringLiteral("G0 X6"));
    QVERIFY(!m_rig->executor.isRunning());
    QCOMPARE(m_rig->macros.macros().size(), held);
}

void TestMacroRuns::boundCommandRunsItsMacrosInPlaceOfTheLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<int>("newTool");
    // The bound M6 line's tool word is $.tn; its macros run in millimetres
    // between the board's parser state read and the program's modes set
    // again, and the line's other words follow them.
    QTest::newRow("tool word") << "G0 X1\nM6 T3 X10\nG0 X2\nM30"
                               << QStringList{"G0 X1", "$G", "G21", "G4 P3", "G21G90G0", "X10", "G0 X2", "M30"} << 3;
    QTest::newRow("no tool word") << "G0 X1\nM6\nM30"
                                  << QStringList{"G0 X1", "$G", "G21", "G4 P8", "G21G90G0", "M30"} << 8;
    QTest::newRow("comment only") << "G0 X1 (M6)\nM30" << QStringList{"G0 X1", "M30"} << 8;
}

void TestMacroRuns::boundCommandRunsItsMacrosInPlaceOfTheLine()
{
    QFETCH(QString, program);
    QFETCH(QStringList, wire);
    QFETCH(int, newTool);
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 20, QStringLiteral("change"), QString(),
                                  QStringLiteral("G4 P{$.tn}"));
    m_rig->macros.addUserMacro(macro);
    auto *binding = new CommandBinding;
    binding->setCommand(QStringLiteral("M6"));
    binding->setMacros({macro->id()});
    m_bindings.addBinding(binding);
    m_rig->vars.setNewTool(8);
    m_rig->board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(m_rig->loadMain(program));
    m_rig->forgetRuns();
    m_rig->executor.start();
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->board.fake.receivedCommands(), wire);
    QCOMPARE(m_rig->vars.newTool(), newTool);
    m_bindings.removeBinding(binding->id());
    m_rig->macros.removeMacro(macro->id());
}

void TestMacroRuns::shippedMacrosWriteTheirProgramAndAddATask_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("file");
    QTest::newRow("rectangular pocket") << "{62e638e5-f3b3-4d84-9ce8-e79a350c7579}" << "pocket_rect.nc";
    QTest::newRow("circular pocket") << "{141f157f-7bee-410b-ad78-549dae8ff4c3}" << "";
    QTest::newRow("rectangular contour") << "{bdb6b2b4-04e2-4b25-b4c3-3bdffe4bfa5d}" << "";
    QTest::newRow("circular contour") << "{ed5fc1b1-255f-4337-b4ad-7ccf5836c2c3}" << "";
}

void TestMacroRuns::shippedMacrosWriteTheirProgramAndAddATask()
{
    QFETCH(QString, id);
    QFETCH(QString, file);
    ProgramTaskList *list = m_rig->taskLists.taskList();
    QVERIFY(list);
    const int tasks = list->count();
    const QStringList before = QDir(m_home.path()).entryList(QDir::Files);
    m_rig->ui.messages.clear();
    m_rig->forgetRuns();
    m_rig->executor.runMacro(id);
    QVERIFY(m_rig->waitDone());
    // The form was answered with the defaults; the last message names the file.
    QCOMPARE(m_rig->ui.forms.size() > 0, true);
    const QStringList written = QDir(m_home.path()).entryList(QDir::Files);
    QVERIFY2(written.size() == before.size() + 1 || !file.isEmpty(), qPrintable(written.join(',')));
    const QString newest = file.isEmpty() ? QSet<QString>(written.begin(), written.end())
                                                .subtract(QSet<QString>(before.begin(), before.end()))
                                                .values()
                                                .value(0)
                                          : file;
    QVERIFY2(!newest.isEmpty(), qPrintable(m_rig->ui.messages.join('\n')));
    const QString path = QDir(m_home.path()).filePath(newest);
    QVERIFY(QFileInfo(path).size() > 100);
    QCOMPARE(list->count(), tasks + 1);
    QCOMPARE(list->task(list->count() - 1)->gcodeFile(), path);
    QVERIFY2(!m_rig->ui.messages.isEmpty() && m_rig->ui.messages.last().contains(path),
             qPrintable(m_rig->ui.messages.join('\n')));
    // Nothing of it went to the board: it only writes a program.
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestMacroRuns::backgroundMacroMovesOnlyWhileTheMachineIsFree_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("line");  // what reaches the board when it may
    QTest::addColumn<int>("byte");      // or this real-time byte; 0 for none
    QTest::addColumn<QString>("named"); // the refused call the error names; empty: not refused

    const QString free = QStringLiteral("idle");
    const QString program = QStringLiteral("program runs");
    const QString paused = QStringLiteral("program paused");
    const QString boardHold = QStringLiteral("board holds");
    const QString jog = QStringLiteral("board jogs");
    struct Call
    {
        const char *name;
        const char *script;
        const char *line;
        int byte;
        const char *named;
    };
    const Call calls[] = {
        {"G-code line", "G0 X10", "G0 X10", 0, "\"G0 X10\""},
        {"$.send", "{\n$.send('G0 X10');\n}", "G0 X10", 0, "\"G0 X10\""},
        {"$.send of a jog", "{\n$.send('$J=G91X1F100');\n}", "$J=G91X1F100", 0, "\"$J=G91X1F100\""},
        {"$.gotosafe", "{\n$.gotosafe();\n}", "G53 G0 Z-1", 0, "$.gotosafe()"},
        {"$.unhold", "{\n$.unhold();\n}", "", 0x7E, "$.unhold()"},
        {"$.rt.start", "{\n$.rt.start();\n}", "", 0x7E, "$.rt.start()"},
        {"$.rt.move_on_hold", "{\n$.rt.move_on_hold.x_plus_1mm();\n}", "", 0xD1, "$.rt.move_on_hold"},
    };
    for (const Call &call : calls) {
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(call.name), free)))
            << call.script << free << call.line << call.byte << QString();
        // A program of ours holds the board: the task waits for it, not refused.
        for (const QString &held : {program, paused})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(call.name), held)))
                << call.script << held << call.line << call.byte << QString();
        for (const QString &busy : {boardHold, jog})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(call.name), busy)))
                << call.script << busy << call.line << call.byte << QString::fromUtf8(call.named);
    }
    // Queries and the board's state keep working whatever runs.
    for (const QString &machine : {free, program, paused, boardHold, jog})
        QTest::newRow(qPrintable(QStringLiteral("query, %1").arg(machine)))
            << "{\nif ($.status >= 0) $.send('$G');\n}" << machine << "$G" << 0 << QString();
}

void TestMacroRuns::backgroundMacroMovesOnlyWhileTheMachineIsFree()
{
    QFETCH(QString, script);
    QFETCH(QString, machine);
    QFETCH(QString, line);
    QFETCH(int, byte);
    QFETCH(QString, named);
    const QString free = QStringLiteral("idle");
    m_rig->settings->safePositionGantryCommand.setValue(QStringLiteral("G53 G0 Z-1"));
    Macro *macro = m_rig->addMacro(QStringLiteral("background"), script);

    // The machine as the row has it: a program of ours that dwells on a
    // line the board holds, paused by the operator or not; or the board
    // alone in Hold or Jog, nothing of ours running.
    if (machine.startsWith(QLatin1String("program"))) {
        QVERIFY(m_rig->loadMain(QStringLiteral("G4 P0.1\nG0 X1\nM30")));
        m_rig->board.fake.holdReplies(1, QStringLiteral("^G4"));
        m_rig->executor.start(m_rig->holder.mainProgram());
        QVERIFY(m_rig->waitRunning());
        QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
        QVERIFY(m_rig->board.report(machine.endsWith(QLatin1String("paused")) ? QStringLiteral("Hold:0")
                                                                              : QStringLiteral("Run")));
    } else if (machine == QLatin1String("board holds")) {
        QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
    } else if (machine == QLatin1String("board jogs")) {
        QVERIFY(m_rig->board.report(QStringLiteral("Jog")));
    }
    m_rig->board.fake.clearRecord();

    // The task as a session makes it: its runs get the context of the main
    // executor's runs, with the gate of a run no one started.
    controller::BackgroundTasks tasks(m_rig->board.controller.get(), nullptr);
    tasks.contextFactory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>([this]() {
        ProgramExecutionContext *context = m_rig->executor.createExecutionContext();
        setBackgroundMotionGate(context, &m_rig->executor);
        return context;
    }));
    controller::BackgroundTaskAttributes entry;
    entry.uuid.setValue(macro->id().toString());
    entry.frequency.setValue(1);
    entry.enabled.setValue(true);
    auto *run = new MacroProgram(macro->id().toString());
    QSignalSpy errors(run->executableSignals(), &ExecutableSignals::errorOccurred);
    QSignalSpy succeeded(run->executableSignals(), &ExecutableSignals::doneSuccessfully);
    QSignalSpy done(run->executableSignals(), &ExecutableSignals::done);
    testsupport::MessageCapture log;
    new controller::BackgroundTask(entry, run, &tasks);
    const QByteArray bytesBefore = m_rig->board.fake.realTimeBytes();
    auto sent = [&]() {
        return (!line.isEmpty() && m_rig->board.fake.receivedCommands().contains(line))
            || (byte && m_rig->board.fake.realTimeBytes().mid(bytesBefore.size()).contains(char(byte)));
    };
    // A program of ours holds the board: the task skips its turns, nothing
    // refuses it, and its first turn after the program runs it as on a
    // free machine.
    if (machine.startsWith(QLatin1String("program"))) {
        QVERIFY(ControllerBoard::waitFor([&]() { return log.contains(QStringLiteral("skips a turn")); }));
        QVERIFY(!sent());
        QVERIFY2(!log.contains(QStringLiteral("refused")), qPrintable(log.all()));
        QVERIFY(done.isEmpty());
        if (m_rig->board.fake.isHolding())
            m_rig->board.fake.release();
        m_rig->executor.stop(false);
        QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
        QVERIFY(m_rig->waitDone());
    }
    // The refusal is logged at once; the run ends only once the machine
    // is at rest. A line that goes waits on the board behind the lines of
    // the program before it, as on a board.
    if (named.isEmpty() && m_rig->board.fake.isHolding())
        m_rig->board.fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return sent() || log.contains(QStringLiteral("refused")); }));
    QVERIFY(m_rig->board.waitPolls());
    QCOMPARE(sent(), named.isEmpty());
    if (!named.isEmpty())
        QVERIFY2(log.contains(named), qPrintable(log.all()));

    if (m_rig->executor.isRunning()) {
        m_rig->executor.stop(false);
        QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
        QVERIFY(m_rig->waitDone());
    }
    // A jog the run sent ends by itself; the board the test put in Hold or
    // Jog is put back (after a program it is Idle already).
    if (machine != free && !machine.startsWith(QLatin1String("program")))
        QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY2(ControllerBoard::waitFor([&done]() { return !done.isEmpty(); }), qPrintable(log.all().right(3000)));
    if (named.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(run->error().message()));
        QVERIFY(!succeeded.isEmpty());
    } else {
        // Nothing of the call reached the board; the run failed naming
        // it, and so the task runs no more.
        QVERIFY(!sent());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(run->error().message().contains(named), qPrintable(run->error().message()));
        QVERIFY(succeeded.isEmpty());
    }
    m_rig->macros.removeMacro(macro->id());
}

QCNC_TEST(TestMacroRuns)
#include "TestMacroRuns.moc"
