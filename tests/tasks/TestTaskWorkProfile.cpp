/*
 * Checks which work profile a task resolves to, and what a macro's profile_enable() and enable()
 * calls do to the configuration, the feed and the active head. One TaskRig, filled in initTestCase
 * with three profiles and three heads, serves all the tests, so state carries over from one to the
 * next. The tests that run macros report Idle, clear the fake board's record, run the macro
 * directly or through a task's program, wait for the end, and then compare the lines the board
 * received.
 */
#include "tests/support/BoardFree.h"
#include "execution/ModalFrame.h"
#include "controller/config/Config.h"
#include "macros/CommandBinding.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/WorkProfileSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tests/support/FakeFirmware.h"
#include "tasks/TaskProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using testsupport::TaskRig;

// The work profile a task runs with, and a head's profile enabled from a macro.
class TestTaskWorkProfile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void profileOfATask_data();
    void profileOfATask();
    void profileEnabledByAMacro_data();
    void profileEnabledByAMacro();
    void headEnabledByAMacro();
    void headEnabledByAMacroGoesBeforeItsNextLine();

private:
    void addNode(int id, int profileId);
    WorkProfile *addProfile(const QString &name, int id, int feed);

    std::unique_ptr<TaskRig> m_rig;
    // The rig's provider points at this manager, so cleanupTestCase drops the rig while the
    // manager still exists.
    CommandBindingManager m_bindings;
    // Holds task.nc, which each row that runs a task writes anew.
    QTemporaryDir m_dir;
};

void TestTaskWorkProfile::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    // The macros reach the heads through the machine control's interface.
    m_rig->provider.executiveNodesObject = &m_rig->nodes;
    // Both provider fields get the same manager, so a binding added to m_bindings is found through
    // either of them.
    m_rig->provider.commandBindingManagerObject = &m_bindings;
    m_rig->provider.commandBindingsObject = &m_bindings;
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    m_rig->settings->autoLine.setValue(false);
    // The 4321 is the mark that profileEnabledByAMacro looks for in setting 110 to tell whether
    // this profile was applied.
    addProfile(QStringLiteral("Seven"), 70, 1500)->setMaxRate(0, 4321);
    addProfile(QStringLiteral("Three"), 30, 800);
    addProfile(QStringLiteral("Task"), 20, 600);
    // The order of these calls matters, because macros name heads by position: executors[0] is
    // node 7, executors[1] is node 3 and executors[2] is node 5.
    addNode(7, 70);
    addNode(3, 30);
    // Its profile was deleted.
    addNode(5, 77);
}

void TestTaskWorkProfile::cleanupTestCase()
{
    m_rig.reset();
}

// The profile id is stored without being looked up, which is how node 5 can carry 77 although no
// profile has that id.
void TestTaskWorkProfile::addNode(int id, int profileId)
{
    auto *node = new executivenode::ExecutiveNode(QStringLiteral("Node %1").arg(id), controller::Tool::Milling);
    node->setId(id);
    node->setWorkProfileId(profileId);
    m_rig->nodes.addNode(node);
}

// The feed is what a macro later sends as an F line, so 1500 for "Seven" becomes F1500. The
// profile is returned so that the caller can set more on it, as initTestCase does with the maximum
// rate.
WorkProfile *TestTaskWorkProfile::addProfile(const QString &name, int id, int feed)
{
    auto *profile = new WorkProfile(name, id, {}, {}, 0.01, true, feed, true);
    m_rig->profiles.addProfile(profile);
    return profile;
}

// The first column chooses the source: when true only the task's own profile id counts, when false
// only the profile of its first head. An empty name in the last column means that no profile is
// found.
void TestTaskWorkProfile::profileOfATask_data()
{
    QTest::addColumn<bool>("overrides");
    QTest::addColumn<int>("profileId");
    QTest::addColumn<QList<int>>("nodes");
    QTest::addColumn<QString>("profile");
    QTest::newRow("the task's own profile") << true << 20 << QList<int>{7} << "Task";
    QTest::newRow("its own id names no profile, the node's does not count") << true << 99 << QList<int>{7} << "";
    QTest::newRow("the first node's profile") << false << 20 << QList<int>{7, 3} << "Seven";
    QTest::newRow("no node") << false << 20 << QList<int>{} << "";
    // Only the first id is tried. 42 names no head, and the search does not go on to 7, although
    // that head has a profile.
    QTest::newRow("a node no one has") << false << 20 << QList<int>{42, 7} << "";
    QTest::newRow("the node's profile is gone") << false << 20 << QList<int>{5} << "";
}

void TestTaskWorkProfile::profileOfATask()
{
    QFETCH(bool, overrides);
    QFETCH(int, profileId);
    QFETCH(QList<int>, nodes);
    QFETCH(QString, profile);
    ProgramTask task;
    task.setOverrideWorkProfile(overrides);
    task.setWorkProfile(profileId);
    task.setSelectedExecutors(nodes);
    const WorkProfile *found = WorkProfileSettings::profileFor(&task);
    // A null result is turned into an empty string so that it can be compared with the table's "".
    QCOMPARE(found ? found->name() : QString(), profile);
    // Every way to the task gives the same.
    QCOMPARE(WorkProfileSettings::profileFor(static_cast<const TaskAttributes &>(task)), found);
    // The casts pick the overload under test. Pointers are compared here, not names, so each way
    // has to arrive at the very same profile; the task's program, too, has to lead back to its
    // task.
    QCOMPARE(WorkProfileSettings::profileFor(static_cast<const QObject *>(&task)), found);
    QCOMPARE(WorkProfileSettings::profileFor(static_cast<const QObject *>(task.taskProgram())), found);
    QObject other;
    QVERIFY(!WorkProfileSettings::profileFor(&other));
    QVERIFY(!WorkProfileSettings::profileFor(static_cast<const ProgramTask *>(nullptr)));
}

// entry is the head's position in $.executors and runsIn says what carries the macro. feed lists
// the exact F lines expected on the wire, and applied tells whether setting 110 must take the
// profile's 4321 or keep its old value.
void TestTaskWorkProfile::profileEnabledByAMacro_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("runsIn");
    QTest::addColumn<QStringList>("feed");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("program");
    // M100 is the word bound to the macro. The inch rows put G20 or G21 before or after it,
    // because the units in force when M100 is reached decide how the feed is written.
    const QString plain = QStringLiteral("M100\nM30\n");
    // $.executors lists the heads in load order: 7, 3, 5.
    QTest::newRow("outside a program: profile and its feed") << 0 << "macro" << QStringList{"F1500"} << true
                                                             << QString();
    QTest::newRow("a head whose profile is gone: nothing") << 2 << "macro" << QStringList{} << false << QString();
    QTest::newRow("bound in a plain task: profile and its feed") << 0 << "task" << QStringList{"F1500"} << true
                                                                 << plain;
    QTest::newRow("bound in a task of its own feed: profile only") << 0 << "feed task" << QStringList{} << true
                                                                   << plain;
    QTest::newRow("bound in a task of its own profile: profile only") << 0 << "profile task" << QStringList{}
                                                                      << true << plain;
    // 1500 mm/min is 59.0551 in/min, as the board reads F under G20.
    QTest::newRow("bound in an inch program: its feed in inches")
        << 0 << "task" << QStringList{"F59.0551"} << true << QStringLiteral("G20\nM100\nM30\n");
    QTest::newRow("inches selected only after the macro's line")
        << 0 << "task" << QStringList{"F1500"} << true << QStringLiteral("M100\nG20\nM30\n");
    // G21 has replaced G20 by the time M100 runs, so the feed stays 1500 and is not divided by
    // 25.4.
    QTest::newRow("bound after the program went back to millimetres")
        << 0 << "task" << QStringList{"F1500"} << true << QStringLiteral("G20\nG21\nM100\nM30\n");
}

void TestTaskWorkProfile::profileEnabledByAMacro()
{
    QFETCH(int, entry);
    QFETCH(QString, runsIn);
    QFETCH(QStringList, feed);
    QFETCH(bool, applied);
    QFETCH(QString, program);
    controller::config::Config *config = m_rig->board.controller->config();
    // Kept for two reasons: the rows can tell applied from not applied only if the setting does
    // not hold 4321 beforehand, and the value is written back at the end.
    const double rateX = config->doubleValue(110);
    QVERIFY(rateX != 4321.0);
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    const QString script = QStringLiteral("{$.executors[%1].profile_enable();}").arg(entry);
    if (runsIn == QLatin1String("macro")) {
        m_rig->executor.runTemporaryMacro(QStringLiteral("profile"), script);
        QVERIFY(m_rig->waitDone());
    } else {
        // The task's program calls the macro through its bound word; the
        // task runs with the head that has no profile, so only the macro
        // writes one.
        Macro *macro = m_rig->addMacro(QStringLiteral("profile"), script);
        auto *binding = new CommandBinding;
        binding->setCommand(QStringLiteral("M100"));
        binding->setMacros({macro->id()});
        m_bindings.addBinding(binding);
        QFile file(m_dir.filePath(QStringLiteral("task.nc")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(program.toUtf8());
        // Closing writes the buffered bytes to disk before the task list is given the file's name.
        file.close();
        ProgramTaskList *list = m_rig->taskLists.createTaskList();
        ProgramTask *task = list->addTask(file.fileName());
        task->setSelectedExecutors(QList<int>{5});
        task->setOverrideXYFeedRate(runsIn == QLatin1String("feed task"));
        task->setOverrideWorkProfile(runsIn == QLatin1String("profile task"));
        // No profile has the id 77, so even the "profile task" row brings no profile of its own,
        // and a 4321 in setting 110 can come only from the macro.
        task->setWorkProfile(77);
        TaskRig::withToolpath(task->taskProgram()->programData());
        m_rig->executor.start(task->executable());
        QVERIFY(m_rig->waitDone());
        // The next row binds M100 again to a new macro, so this row's binding and macro must be
        // gone by then.
        m_bindings.removeBinding(binding->id());
        m_rig->macros.removeMacro(macro->id());
    }
    QVERIFY(m_rig->board.waitPolls());
    QCOMPARE(config->doubleValue(110), applied ? 4321.0 : rateX);
    QStringList sent;
    // Only lines that begin with F are gathered, so a feed inside a G1 line does not count.
    // Comparing whole lists also fails a feed that is sent twice.
    for (const QString &line : m_rig->board.fake.receivedCommands()) {
        if (line.startsWith(QLatin1Char('F')))
            sent << line;
    }
    QCOMPARE(sent, feed);
    // Without this the next row would start with 4321 and stop at the check above.
    config->setValue(110, rateX);
}

// A macro makes a head active through the heads' interface: the manager's
// own activation, with its range on the wire.
void TestTaskWorkProfile::headEnabledByAMacro()
{
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    // Position 1 is node 3, enabled twice on purpose: the first run switches to it, the second
    // finds it active.
    for (const int entry : {1, 1}) {
        m_rig->executor.runTemporaryMacro(QStringLiteral("head"),
                                          QStringLiteral("{$.executors[%1].enable();}").arg(entry));
        QVERIFY(m_rig->waitDone());
        // The head's offset goes one line after the other; nothing starts
        // before it is written.
        QVERIFY(testsupport::ControllerBoard::waitFor(
            [this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }));
    }
    QVERIFY(m_rig->nodes.activeNode());
    QCOMPARE(m_rig->nodes.activeNode()->id(), 3);
    QVERIFY(m_rig->board.waitPolls());
    // The second time the head is active already: nothing more is sent.
    QCOMPARE(m_rig->board.fake.receivedCommands().filter(QStringLiteral("$30=")),
             QStringList{QStringLiteral("$30=24000")});
}

// A macro that enables a head and then moves: the head's switch (its range,
// the frame that moves the work zero by the heads' offsets, the board's
// modes given back) holds the board within the macro's run, and the
// macro's next line goes only after it.
void TestTaskWorkProfile::headEnabledByAMacroGoesBeforeItsNextLine()
{
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    // The test before leaves node 3 active, and enabling an active head sends nothing. Going to
    // node 7 first makes the macro's enable() a real switch.
    m_rig->nodes.setActiveNode(7);
    QVERIFY(testsupport::ControllerBoard::waitFor(
        [this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }));
    // Cleared only once the board is free, so that the lines of the switch to node 7 do not get
    // into the order checked below.
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    // Withholding the reply to the G92 line stops the head's switch halfway, which gives a wrongly
    // early G1 the chance to show itself.
    m_rig->board.fake.holdReplies(1, QStringLiteral("^G92"));
    m_rig->executor.runTemporaryMacro(QStringLiteral("head"), QStringLiteral("{$.executors[1].enable();}\nG1 X5 F100"));
    QVERIFY(testsupport::ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    // Letting polls go by while the reply is held gives the macro's next line time to go out, if
    // nothing kept it back.
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY2(!m_rig->board.fake.receivedCommands().contains(QStringLiteral("G1 X5 F100")),
             qPrintable(m_rig->board.fake.receivedCommands().join('|')));
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    const QStringList sent = m_rig->board.fake.receivedCommands();
    // QStringList::indexOf matches a regular expression against the whole entry, hence the
    // trailing .* in both patterns.
    const int offset = sent.indexOf(QRegularExpression(QStringLiteral("G92.*")));
    // The search starts at the offset line, so a G21G90 line sent earlier is not taken for the one
    // that gives the modes back. Positions such as 2, 4 and 5 pass the check below, while a line
    // that is not found gives -1 and fails it.
    const int giveBack = sent.indexOf(QRegularExpression(QStringLiteral("G21G90.*")), offset);
    const int move = sent.indexOf(QStringLiteral("G1 X5 F100"));
    QVERIFY2(offset >= 0 && giveBack > offset && move > giveBack, qPrintable(sent.join('|')));
    QCOMPARE(m_rig->nodes.activeNode()->id(), 3);
}

QCNC_TEST(TestTaskWorkProfile)
#include "TestTaskWorkProfile.moc"
