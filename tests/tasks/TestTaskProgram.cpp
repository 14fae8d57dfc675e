#include "tests/support/BoardFree.h"
#include "execution/ModalFrame.h"
#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "tasks/ModeChange.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgram.h"
#include "core/ObjectHelpers.h"
#include "program/ProgramData.h"
#include "settings/SettingsBase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QFile>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

// Task programs against the fake board: the loader, the steps before the
// G-code with their questions, the mode and tool change, and the G-code with
// the task's options.
class TestTaskProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void taskWithoutExecutorFailsBeforeTheController();
    void unsendableLineFailsBeforeTheController();
    void stepOrder_data();
    void stepOrder();
    void limitsQuestion_data();
    void limitsQuestion();
    void startLineQuestion_data();
    void startLineQuestion();
    void startFromALineNeedsTheToolpath();
    void refusedStartLineCommandsGiveTheModesBack();
    void startFromALineUnderRadiusCorrection_data();
    void startFromALineUnderRadiusCorrection();
    void ignoredToolChangesLookPastComments();
    void loadingTaskBUnloadsTaskA();
    void loadAsksBeforeUnloadingTheLoadedTask_data();
    void loadAsksBeforeUnloadingTheLoadedTask();
    void loadRewritesFeeds_data();
    void loadRewritesFeeds();
    void taskFeedReachesTheBoardInTheProgramsUnits_data();
    void taskFeedReachesTheBoardInTheProgramsUnits();
    void nodeProfileFeedOnlyWhenAboveZero_data();
    void nodeProfileFeedOnlyWhenAboveZero();
    void manualToolChange_data();
    void manualToolChange();
    void automaticToolChangeRunsItsMacros();
    void toolModeChangeWritesSetting32();
    void headSwitchGoesWholeBeforeTheProgram();

private:
    // A file in the temporary folder with the text.
    QString file(const QString &name, const QString &text);
    // A new list with one task of the text, whose program gets its toolpath
    // as a drawn program does; the task names node 1.
    ProgramTask *newTask(const QString &text);
    // Answers the next question with the action, after checking its text.
    // Answers the next question, which must have the text; with a safe
    // action, it must be asked before motion, that action its default.
    bool answerNext(const QString &text, ADialog::Action action, ADialog::Action safe = ADialog::None);

    std::unique_ptr<TaskRig> m_rig;
    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestTaskProgram::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    auto *node = new executivenode::ExecutiveNode(QStringLiteral("spindle"), controller::Tool::Milling);
    node->setId(1);
    m_rig->nodes.addNode(node);
    // The spindle is the active head: a task of it changes no range or offset.
    m_rig->nodes.setActiveNode(node);
    // Its offset goes one line after the other: all of them before a test.
    QVERIFY(ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }));
    QVERIFY(m_rig->board.waitPolls());
}

void TestTaskProgram::init()
{
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    m_rig->settings->autoLine.setValue(false);
    m_rig->ui.dialogs.clear();
}

void TestTaskProgram::cleanup()
{
    if (m_rig->executor.isRunning()) {
        m_rig->executor.abortImmediately();
        QVERIFY(m_rig->waitDone());
    }
}

QString TestTaskProgram::file(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(QString::number(++m_files) + name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

ProgramTask *TestTaskProgram::newTask(const QString &text)
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    ProgramTask *task = list->addTask(file(QStringLiteral("task.nc"), text));
    task->setSelectedExecutors(QList<int>{1});
    // A new task pauses before it starts; the cases that test the pause ask for it.
    task->setPauseBeforeTaskStart(false);
    TaskRig::withToolpath(task->taskProgram()->programData());
    return task;
}

bool TestTaskProgram::answerNext(const QString &text, ADialog::Action action, ADialog::Action safe)
{
    const int before = m_rig->ui.dialogs.size();
    if (!ControllerBoard::waitFor([&]() { return m_rig->ui.dialogs.size() > before; }))
        return false;
    if (m_rig->ui.dialogs.last().text != text) {
        qWarning() << "question:" << m_rig->ui.dialogs.last().text;
        return false;
    }
    if (safe != ADialog::None && !(m_rig->ui.last->guardsMotion() && m_rig->ui.last->defaultAction() == safe)) {
        qWarning() << "not asked before motion, or not by default" << safe << ":" << text;
        return false;
    }
    m_rig->ui.last->answer(action);
    return true;
}

void TestTaskProgram::taskWithoutExecutorFailsBeforeTheController()
{
    ProgramTask *task = newTask(QStringLiteral("G0 X1\nM30\n"));
    task->setSelectedExecutors(QList<int>());
    m_rig->executor.start(task->executable());
    QVERIFY(answerNext(QStringLiteral("At least one executor should be selected"), ADialog::Ok));
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    QVERIFY(!task->executable()->isCompleted());
    // Loaded, but nothing reached the controller.
    QVERIFY(task->taskProgram()->isLoaded());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestTaskProgram::unsendableLineFailsBeforeTheController()
{
    // A Latin-1 letter outside a comment on line 2: named before the task's
    // preparations send anything or move the machine.
    ProgramTask *task = newTask(QStringLiteral("G0 X1\nG1 X2 \u00c9\nM30\n"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Line 2 of the program cannot be sent")));
    m_rig->executor.start(task->executable());
    const int before = m_rig->ui.dialogs.size();
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->ui.dialogs.size() > before; }));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(QStringLiteral("Line 2 of the program cannot be sent")),
             qPrintable(m_rig->ui.dialogs.last().text));
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    QVERIFY(!task->executable()->isCompleted());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestTaskProgram::stepOrder_data()
{
    // What reaches the board and the operator, in order: the queries "$#"
    // and "$G", the work profile's max rate of X ($110) and feed (F1500 in
    // the units the board's "$G" names), the questions ("? ..."),
    // the before-macro (M7), the program from its start line and the
    // after-macro (M9); "preamble" stands for the start-line commands.
    QTest::addColumn<QString>("run");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QString>("units"); // the board's when the run starts
    QTest::addColumn<QStringList>("expected");
    const QStringList fromLine = {"G1 Y5", "M30"};
    const QStringList whole = QStringList{"G0 X100000", "G1 X5 F100"} + fromLine;
    // The start-line commands read the board's modes first ("$G"): a
    // refusal among them gives those back.
    QTest::newRow("task alone") << "alone" << false << "G21"
                                << QStringList{"$#", "? limits", "$G", "? start line", "$G", "preamble"} + fromLine;
    const QString rate = QStringLiteral("$110=4321.000000");
    QTest::newRow("task alone, advanced")
        << "alone" << true << "G21"
        << QStringList{"$#", rate, "$G", "F1500", "? limits", "$G", "? start line", "$G", "preamble"} + fromLine;
    // An inch program left the board in G20: 1500 mm/min is F59.0551 there.
    QTest::newRow("task alone, advanced, a board in G20")
        << "alone" << true << "G20"
        << QStringList{"$#", rate, "$G", "F59.0551", "? limits", "$G", "? start line", "$G", "preamble"} + fromLine;
    QTest::newRow("list run") << "list" << false << "G21"
                              << QStringList{"$#", "? limits", "? pause", "M7", "$G"} + whole + QStringList{"M9"};
    QTest::newRow("list run, advanced")
        << "list" << true << "G21"
        << QStringList{"$#", rate, "$G", "F1500", "? limits", "? pause", "M7", "$G"} + whole + QStringList{"M9"};
    QTest::newRow("restore run") << "restore" << false << "G21" << QStringList{"$#", "$G", "$G", "preamble"} + fromLine;
    QTest::newRow("restore run, advanced: profile without its feed")
        << "restore" << true << "G21" << QStringList{"$#", rate, "$G", "$G", "preamble"} + fromLine;
}

void TestTaskProgram::stepOrder()
{
    QFETCH(QString, run);
    QFETCH(bool, advanced);
    QFETCH(QString, units);
    QFETCH(QStringList, expected);
    m_rig->board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 %1 G90 G94 M5 M9 T0 F0 S0]").arg(units));
    const Macro *before = m_rig->addMacro(QStringLiteral("before"), QStringLiteral("M7"));
    const Macro *after = m_rig->addMacro(QStringLiteral("after"), QStringLiteral("M9"));
    controller::config::Config *config = m_rig->board.controller->config();
    if (!m_rig->profiles.profileById(5)) {
        // Only the X rate differs from the board's configuration.
        auto *profile = new WorkProfile;
        profile->setId(5);
        profile->setXyFeedRate(1500);
        profile->setMaxRate(0, 4321);
        profile->setJunctionDeviation(config->doubleValue(11));
        m_rig->profiles.addProfile(profile);
    }
    m_rig->nodes.nodeById(1)->setWorkProfileId(5);
    const double rateX = config->doubleValue(110);
    controller::CncInfo *info = m_rig->board.controller->cncInfo();
    const int model = info->deviceId();
    info->setDeviceId(advanced ? int(controller::CncInfoState::SERA_4E) : model);
    m_rig->settings->advancedMode.setValue(advanced);
    AdvancedMode mode;
    m_rig->provider.advancedModeObject = &mode;
    QCOMPARE(mode.isEnabled(), advanced);
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(true);
    m_rig->settings->autoLine.setValue(true);

    ProgramTask *task = newTask(QStringLiteral("G0 X100000\nG1 X5 F100\nG1 Y5\nM30\n"));
    TaskAttributes &a = *task;
    a.setPauseBeforeTaskStart(true);
    a.setMacroCallBefore(true);
    a.setMacroBefore(QStringList{before->id().toString()});
    a.setMacroCallAfter(true);
    a.setMacroAfter(QStringList{after->id().toString()});
    if (run != QLatin1String("list")) {
        task->load();
        QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
        task->taskProgram()->setStartIndex(2);
    }

    QStringList events;
    QStringList unguarded;
    QObject receiver;
    connect(&m_rig->board.fake, &testsupport::FakeController::commandReceived, &receiver,
            [&events](const QString &command) { events << command; });
    connect(&m_rig->ui, &testsupport::RecordingUserInterface::dialogCreated, &receiver, [&]() {
        const QString text = m_rig->ui.dialogs.last().text;
        const bool limits = text.startsWith(QLatin1String("G code program violates"));
        events << (limits                                             ? QStringLiteral("? limits")
                   : text.startsWith(QLatin1String("Pause before"))   ? QStringLiteral("? pause")
                   : text.startsWith(QLatin1String("Following"))      ? QStringLiteral("? start line")
                                                                      : QStringLiteral("? ") + text);
        // Answered once the step listens. Each of these questions lets the
        // run go on: it is asked before motion.
        testsupport::RecordingUserInterface::Dialog *dialog = m_rig->ui.last;
        QMetaObject::invokeMethod(
            dialog,
            [dialog, limits, text, &unguarded]() {
                if (!dialog->guardsMotion())
                    unguarded << text;
                dialog->answer(limits ? ADialog::Yes : ADialog::Ok);
            },
            Qt::QueuedConnection);
    });

    if (run == QLatin1String("list")) {
        m_rig->executor.start(qobject_cast<ProgramTaskList *>(task->parent())->work());
    } else {
        if (run == QLatin1String("restore"))
            task->executable()->runObject()->setProperty("restored", true);
        m_rig->executor.start(task->executable());
    }
    QVERIFY(m_rig->waitDone());
    QVERIFY(task->executable()->isCompleted());
    QCOMPARE(unguarded, QStringList());

    // The start-line commands come between the last "$G" and the start line.
    const int parser = events.lastIndexOf(QStringLiteral("$G"));
    const int start = events.indexOf(expected.at(expected.indexOf(QStringLiteral("preamble")) + 1), parser);
    if (expected.contains(QStringLiteral("preamble"))) {
        QVERIFY2(parser >= 0 && start > parser, qPrintable(events.join('|')));
        const int question = events.indexOf(QStringLiteral("? start line"), parser);
        const int first = qMax(parser, question) + 1;
        QVERIFY2(start > first, qPrintable(events.join('|')));
        events.erase(events.begin() + first, events.begin() + start);
        events.insert(first, QStringLiteral("preamble"));
    }
    QVERIFY2(events == expected, qPrintable(events.join('|')));
    QCOMPARE(config->doubleValue(110), advanced ? 4321.0 : rateX);

    disconnect(&m_rig->board.fake, nullptr, &receiver, nullptr);
    if (advanced) {
        // The board gets its rate back before the next test listens.
        m_rig->board.fake.clearRecord();
        config->setValue(110, rateX);
        QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->board.fake.receivedCommands().isEmpty(); }));
    }
    m_rig->provider.advancedModeObject = nullptr;
    m_rig->settings->advancedMode.setValue(false);
    info->setDeviceId(model);
    m_rig->nodes.nodeById(1)->setWorkProfileId(-1);
    m_rig->board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
}

void TestTaskProgram::limitsQuestion_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("runs");
    QTest::newRow("Yes runs the program") << true << int(ADialog::Yes) << true;
    QTest::newRow("No fails the task") << true << int(ADialog::No) << false;
    QTest::newRow("closed box fails the task") << true << int(ADialog::None) << false;
    QTest::newRow("check off: no question") << false << -1 << true;
}

void TestTaskProgram::limitsQuestion()
{
    QFETCH(bool, check);
    QFETCH(int, answer);
    QFETCH(bool, runs);
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(check);
    ProgramTask *task = newTask(QStringLiteral("G0 X100000\nM30\n"));
    m_rig->executor.start(task->executable());
    if (answer >= 0) {
        // The question names the program, and keeps the machine still by default.
        QVERIFY(answerNext(QStringLiteral("G code program violates your CNC machine hard limits. Continue anyway?\n")
                               + task->gcodeFile(),
                           ADialog::Action(answer), ADialog::No));
        QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Warning));
    }
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->ui.dialogs.isEmpty(), answer < 0);
    QCOMPARE(m_rig->board.fake.receivedCommands().contains("G0 X100000"), runs);
    // The parameters are read back before the question either way.
    QCOMPARE(m_rig->board.fake.receivedCommands().value(0), QStringLiteral("$#"));
}

void TestTaskProgram::startLineQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("preamble");
    QTest::addColumn<bool>("runs");
    QTest::newRow("Ok sends the commands") << int(ADialog::Ok) << true << true;
    QTest::newRow("Skip drops them") << int(ADialog::Skip) << false << true;
    QTest::newRow("Cancel fails the task") << int(ADialog::Cancel) << false << false;
}

void TestTaskProgram::startLineQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, preamble);
    QFETCH(bool, runs);
    m_rig->settings->autoLine.setValue(true);
    ProgramTask *task = newTask(QStringLiteral("G0 X1 Y1\nG1 X5 F300\nG1 Y5\nM30\n"));
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    task->taskProgram()->setStartIndex(2);

    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    const QString text = m_rig->ui.dialogs.last().text;
    const QString head = QStringLiteral("Following commands will be sent before selected line:\n");
    QVERIFY2(text.startsWith(head), qPrintable(text));
    QVERIFY(m_rig->ui.last->guardsMotion());
    QCOMPARE(m_rig->ui.last->defaultAction(), ADialog::Cancel);
    const QStringList commands = text.mid(head.size()).split(QLatin1Char('\n'));
    QVERIFY(!commands.isEmpty());
    m_rig->ui.last->answer(ADialog::Action(answer));
    QVERIFY(m_rig->waitDone());

    const QStringList sent = m_rig->board.fake.receivedCommands();
    QCOMPARE(sent.contains(commands.last().toUpper()), preamble);
    QCOMPARE(sent.contains("G1 Y5"), runs);
    // The program starts at the selected line.
    QVERIFY(!sent.contains("G1 X5 F300"));
}

// The lines before the start line set the line's own units and modes: a
// refusal among them ends the run, and the board gets back the modes it
// had before them, not the half the refused lines left it in.
void TestTaskProgram::refusedStartLineCommandsGiveTheModesBack()
{
    m_rig->board.fake.setParserState(QStringLiteral("[GC:G1 G54 G17 G20 G91 G94 M5 M9 T0 F254 S0]"));
    const auto back = qScopeGuard(
        [this]() { m_rig->board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]")); });
    m_rig->settings->autoLine.setValue(true);
    ProgramTask *task = newTask(QStringLiteral("G21 G90\nG0 X1 Y1\nG1 X5 F300\nG1 Y5\nM30\n"));
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    task->taskProgram()->setStartIndex(3);
    // The line's own modes ("G21 G90 G1 F300"), the last of the commands.
    m_rig->board.fake.failCommands(20, 1, QStringLiteral("^G21 G90 G1 "));
    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    QVERIFY(!task->executable()->isCompleted());
    QVERIFY(ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }));
    QVERIFY(m_rig->board.waitPolls());
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(!sent.contains(QStringLiteral("G1 Y5")), qPrintable(sent.join('|')));
    // The board's own units, distance mode, motion mode and feed again.
    QVERIFY2(m_rig->board.fake.parserState().contains(QLatin1String(" G20 G91 ")),
             qPrintable(m_rig->board.fake.parserState() + QLatin1Char(' ') + sent.join('|')));
    QVERIFY2(m_rig->board.fake.parserState().startsWith(QLatin1String("[GC:G1 ")), qPrintable(m_rig->board.fake.parserState()));
}

// The toolpath build of the program was cancelled: a start from a line
// would send the lines without their units, modes, feed, spindle and the
// move to the start point. The start fails with the reason instead.
void TestTaskProgram::startFromALineNeedsTheToolpath()
{
    m_rig->settings->autoLine.setValue(true);
    ProgramTask *task = newTask(QStringLiteral("G20 G91\nM3 S12000\nG0 X1 Y1 F40\nG1 X5\nG1 Y2\nM30\n"));
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    VisualizerProgramData *vis = VisualizerProgramData::of(task->taskProgram()->programData());
    QVERIFY(vis);
    vis->unload();
    task->taskProgram()->setStartIndex(4);

    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(QStringLiteral("The toolpath of the program was not built")),
             qPrintable(m_rig->ui.dialogs.last().text));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    QVERIFY(!task->executable()->isCompleted());
    // The queries only: no line of the program.
    QCOMPARE(m_rig->board.fake.receivedCommands(), (QStringList{"$#", "$G"}));
}

void TestTaskProgram::startFromALineUnderRadiusCorrection_data()
{
    QTest::addColumn<bool>("toolKnown");
    QTest::newRow("tool in the table") << true;
    QTest::newRow("tool not in the table") << false;
}

// Under G41 the move to the start goes where the corrected path begins the
// line (the corner of the offset square), not onto the programmed contour.
void TestTaskProgram::startFromALineUnderRadiusCorrection()
{
    QFETCH(bool, toolKnown);
    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> db(
        SettingsBase::open(dir.filePath(QStringLiteral("config.db")), QStringLiteral("start_radii"), false));
    QVERIFY(db);
    m_rig->provider.settingsBaseObject = db.get();
    const ScopeGuard noDatabase([this]() { m_rig->provider.settingsBaseObject = nullptr; });
    if (toolKnown)
        QVERIFY(db->execute(QStringLiteral("INSERT INTO tool_database(tool_db_no, radius) VALUES (0, 2.0);")));
    m_rig->settings->autoLine.setValue(true);
    m_rig->settings->radiusCompensation.setValue(true);
    const ScopeGuard off([this]() { m_rig->settings->radiusCompensation.setValue(false); });
    ProgramTask *task = newTask(QStringLiteral("G21 G90 G17\nG0 X-5 Y-5 Z5\nG41\nG0 X0 Y0\nG1 Z-1 F127\n"
                                               "G1 X10 Y0 F1016\nG1 X10 Y10\nG1 X0 Y10\nG1 X0 Y0\nG40 G0 Z5\nM30\n"));
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    task->taskProgram()->setStartIndex(7);

    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    const QString text = m_rig->ui.dialogs.last().text;
    if (toolKnown) {
        // The line G1 X0 Y10 starts at (10, 10): the corrected path is at (8, 8)
        // there; down at the feed of the program's plunge.
        const QStringList commands = text.split(QLatin1Char('\n'));
        QVERIFY2(commands.contains(QStringLiteral("G21 G90 G0 X8Y8")), qPrintable(text));
        QVERIFY2(commands.contains(QStringLiteral("G1 Z-1 F127")), qPrintable(text));
        m_rig->ui.last->answer(ADialog::Ok);
        QVERIFY(m_rig->waitDone());
        QVERIFY(task->executable()->isCompleted());
        QVERIFY(m_rig->board.fake.receivedCommands().contains(QStringLiteral("G21 G90 G0 X8Y8")));
        return;
    }
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    QVERIFY2(text.startsWith(QStringLiteral("Tool 0 is not in the tool table")), qPrintable(text));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->board.fake.receivedCommands(), (QStringList{"$#", "$G"}));
}

void TestTaskProgram::ignoredToolChangesLookPastComments()
{
    ProgramTask *task = newTask(QStringLiteral("T2 M6\nG0 X0 T3\nM61\nM600\nG1 X5 (T1)\nG1 X6 ; M6 here\nM30\n"));
    qobject_cast<ProgramTaskList *>(task->parent())->setIgnoreM6TCommand(true);
    m_rig->executor.start(task->executable());
    QVERIFY(m_rig->waitDone());
    QVERIFY(task->executable()->isCompleted());
    QCOMPARE(m_rig->board.fake.receivedCommands(),
             (QStringList{"$#", "$G", "M61", "M600", "G1 X5", "G1 X6", "M30"}));
}

void TestTaskProgram::loadingTaskBUnloadsTaskA()
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    ProgramTask *a = list->addTask(file(QStringLiteral("a.nc"), QStringLiteral("G0 X1\nM30\n")));
    ProgramTask *b = list->addTask(file(QStringLiteral("b.nc"), QStringLiteral("G0 X2\nM30\n")));
    QStringList order;
    QObject receiver;
    for (ProgramTask *t : {a, b}) {
        const QString name = t == a ? QStringLiteral("A") : QStringLiteral("B");
        connect(t->taskProgram(), &TaskProgram::loaded, &receiver, [&order, name]() { order << name + " loaded"; });
        connect(t->taskProgram(), &TaskProgram::unloaded, &receiver, [&order, name]() { order << name + " unloaded"; });
    }
    connect(list, &ProgramTaskList::taskAboutToLoad, &receiver,
            [&order, a](ProgramTask *t) { order << (t == a ? "A about to load" : "B about to load"); });

    a->load();
    // The load is over once its run has let its context go; a load asked
    // for before that is not made.
    QVERIFY(ControllerBoard::waitFor([a]() { return a->taskProgram()->isLoaded() && TaskProgram::loadsInProgress() == 0; }));
    a->load(); // loaded: nothing
    b->load();
    QVERIFY(ControllerBoard::waitFor([b]() { return b->taskProgram()->isLoaded(); }));
    QVERIFY(ControllerBoard::waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    QCOMPARE(order, (QStringList{"A about to load", "A loaded", "A unloaded", "B about to load", "B loaded"}));
    QVERIFY(!a->taskProgram()->isLoaded());
    QCOMPARE(list->loadedTaskProgram(), b->taskProgram());

    // A forced load of the loaded task unloads and reloads it.
    order.clear();
    b->load(true);
    QVERIFY(ControllerBoard::waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    QCOMPARE(order, (QStringList{"B unloaded", "B about to load", "B loaded"}));
}

void TestTaskProgram::loadAsksBeforeUnloadingTheLoadedTask_data()
{
    QTest::addColumn<bool>("sameTask"); // the loaded task loads again (a file opened into it)
    QTest::addColumn<bool>("allowed");
    QTest::newRow("another task, allowed") << false << true;
    QTest::newRow("another task, refused") << false << false;
    QTest::newRow("the loaded task again, allowed") << true << true;
    QTest::newRow("the loaded task again, refused") << true << false;
}

// The list's loaded program is asked about before a load would unload it,
// before any step runs: a refusal leaves it loaded and loads nothing; an
// agreement is known while that unload runs (nothing asks again) and ends
// with the load.
void TestTaskProgram::loadAsksBeforeUnloadingTheLoadedTask()
{
    QFETCH(bool, sameTask);
    QFETCH(bool, allowed);
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    ProgramTask *a = list->addTask(file(QStringLiteral("a.nc"), QStringLiteral("G0 X1\nM30\n")));
    ProgramTask *b = list->addTask(file(QStringLiteral("b.nc"), QStringLiteral("G0 X2\nM30\n")));
    QList<ProgramWithData *> asked;
    list->setUnloadQuestion([&asked, allowed](ProgramWithData *loaded) {
        asked << loaded;
        return allowed;
    });
    // Nothing loaded yet: nothing to ask about.
    a->load();
    QVERIFY(ControllerBoard::waitFor([a]() { return a->taskProgram()->isLoaded() && TaskProgram::loadsInProgress() == 0; }));
    QVERIFY(asked.isEmpty());

    QList<bool> confirmedAtUnload;
    QObject receiver;
    TaskProgram *first = a->taskProgram();
    connect(first->programData(), &AProgramData::unloadStart, &receiver,
            [&confirmedAtUnload, first]() { confirmedAtUnload << first->isUnloadConfirmed(); });
    QSignalSpy aboutToLoad(list, &ProgramTaskList::taskAboutToLoad);
    ProgramTask *next = sameTask ? a : b;
    next->load(sameTask);
    QVERIFY(ControllerBoard::waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    QCOMPARE(asked, QList<ProgramWithData *>{first});
    if (allowed) {
        QCOMPARE(confirmedAtUnload, QList<bool>{true});
        QCOMPARE(aboutToLoad.count(), 1);
        QVERIFY(next->taskProgram()->isLoaded());
        QCOMPARE(list->loadedTaskProgram(), next->taskProgram());
    } else {
        QVERIFY(confirmedAtUnload.isEmpty());
        QCOMPARE(aboutToLoad.count(), 0);
        QVERIFY(first->isLoaded());
        QVERIFY(!b->taskProgram()->isLoaded());
        QCOMPARE(list->loadedTaskProgram(), first);
    }
    QVERIFY(!first->isUnloadConfirmed());
}

void TestTaskProgram::loadRewritesFeeds_data()
{
    // The program: two XY moves and a rotary one, each with its feed.
    QTest::addColumn<bool>("taskFeed");
    QTest::addColumn<bool>("blade");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("as written") << false << false
                                << QStringList{"G1 X5 F100", "G1 Y5 F200", "G1 A90 F50", "M30"};
    QTest::newRow("the task's XY feed, rotary feeds kept")
        << true << false << QStringList{"G1 X5 F800", "G1 Y5 F800", "G1 A90 F50", "M30"};
    QTest::newRow("tangential blade without its rates")
        << false << true << QStringList{"G1 X5 F2000", "G1 Y5 F2000", "G1 A90 F5760", "M30"};
}

void TestTaskProgram::loadRewritesFeeds()
{
    QFETCH(bool, taskFeed);
    QFETCH(bool, blade);
    QFETCH(QStringList, lines);
    if (!m_rig->nodes.nodeById(2)) {
        auto *knife = new executivenode::ExecutiveNode(QStringLiteral("knife"), controller::Tool::TangentialBlade);
        knife->setId(2);
        m_rig->nodes.addNode(knife);
    }
    const QString text = QStringLiteral("G1 X5 F100\nG1 Y5 F200\nG1 A90 F50\nM30\n");
    ProgramTask *task = newTask(text);
    task->setOverrideXYFeedRate(taskFeed);
    task->setXyFeedRate(800);
    if (blade)
        task->setSelectedExecutors(QList<int>{2});
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));

    const ProgramData *data = task->taskProgram()->programData();
    QCOMPARE(testsupport::programLines(data), lines);
    // The rewrite is no change of the operator's: the program stays saved,
    // the file as it was.
    QVERIFY(data->contentSaved());
    QFile file(task->gcodeFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
}

void TestTaskProgram::taskFeedReachesTheBoardInTheProgramsUnits_data()
{
    // The task's feed is 1000 mm/min; under G20 the board reads F in in/min,
    // so the lines say F39.3701 there.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("moves");
    QTest::newRow("millimetres") << QStringLiteral("G21 G90\nG1 X5 F100\nG1 Y5 F200\nM30\n")
                                 << QStringList{"G1 X5 F1000", "G1 Y5 F1000"};
    QTest::newRow("inches") << QStringLiteral("G20 G90\nG1 X0.2 F4\nG1 Y0.2 F8\nM30\n")
                            << QStringList{"G1 X0.2 F39.3701", "G1 Y0.2 F39.3701"};
    QTest::newRow("inches, then millimetres")
        << QStringLiteral("G20 G90\nG1 X0.2 F4\nG21\nG1 Y5 F200\nM30\n")
        << QStringList{"G1 X0.2 F39.3701", "G1 Y5 F1000"};
}

// The feed a task sets for its program is the same rate on the board
// whatever units the program is written in.
void TestTaskProgram::taskFeedReachesTheBoardInTheProgramsUnits()
{
    QFETCH(QString, program);
    QFETCH(QStringList, moves);
    ProgramTask *task = newTask(program);
    task->setOverrideXYFeedRate(true);
    task->setXyFeedRate(1000);
    m_rig->executor.start(task->executable());
    QVERIFY(m_rig->waitDone());
    QVERIFY(task->executable()->isCompleted());
    QStringList sent;
    for (const QString &line : m_rig->board.fake.receivedCommands()) {
        if (line.startsWith(QLatin1String("G1")))
            sent << line;
    }
    QCOMPARE(sent, moves);
}

void TestTaskProgram::nodeProfileFeedOnlyWhenAboveZero_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("the profile's feed") << 900 << QStringList{"G1 X5 F900", "G1 Y5 F900", "M30"};
    QTest::newRow("a profile without feed rewrites nothing") << 0 << QStringList{"G1 X5 F100", "G1 Y5 F200", "M30"};
}

// In advanced mode a task of one head takes the feed of the head's profile
// when it replaces the programs' feeds; never "F0".
void TestTaskProgram::nodeProfileFeedOnlyWhenAboveZero()
{
    QFETCH(int, feed);
    QFETCH(QStringList, lines);
    controller::CncInfo *info = m_rig->board.controller->cncInfo();
    const int model = info->deviceId();
    info->setDeviceId(int(controller::CncInfoState::SERA_4E));
    m_rig->settings->advancedMode.setValue(true);
    AdvancedMode mode;
    m_rig->provider.advancedModeObject = &mode;
    QVERIFY(mode.isEnabled());
    auto *profile = new WorkProfile(QStringLiteral("Feed"), 40 + feed, {}, {}, 0.01, true, feed, true);
    m_rig->profiles.addProfile(profile);
    m_rig->nodes.nodeById(1)->setWorkProfileId(profile->id());

    ProgramTask *task = newTask(QStringLiteral("G1 X5 F100\nG1 Y5 F200\nM30\n"));
    task->setSelectedExecutors(QList<int>{1});
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    const QStringList loaded = testsupport::programLines(task->taskProgram()->programData());

    m_rig->provider.advancedModeObject = nullptr;
    m_rig->settings->advancedMode.setValue(false);
    info->setDeviceId(model);
    m_rig->nodes.nodeById(1)->setWorkProfileId(-1);
    QCOMPARE(loaded, lines);
}

void TestTaskProgram::manualToolChange_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Ok installs the tool and runs") << int(ADialog::Ok);
    QTest::newRow("Cancel fails the task") << int(ADialog::Cancel);
}

void TestTaskProgram::manualToolChange()
{
    QFETCH(int, answer);
    m_rig->settings->manualToolChangePositionX.setValue(10);
    m_rig->settings->manualToolChangePositionY.setValue(20);
    m_rig->settings->manualToolChangePositionZ.setValue(-5);
    m_rig->vars.setTool(1);
    ProgramTask *task = newTask(QStringLiteral("G0 X1\nM30\n"));
    TaskAttributes &a = *task;
    a.setToolChange(true);
    a.setToolChangeType(TaskAttributes::Manual);
    a.setMoveToToolChangePosition(true);
    a.setToolNumber(3);

    // The task runs as a step of its list's run: the mode change is part of it.
    m_rig->executor.start(qobject_cast<ProgramTaskList *>(task->parent())->work());
    QVERIFY(answerNext(QStringLiteral("Install the tool number 3 and press Ok to continue."), ADialog::Action(answer),
                       ADialog::Cancel));
    QCOMPARE(m_rig->ui.dialogs.last().title, QStringLiteral("Tool Change"));
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Question));
    QVERIFY(m_rig->waitDone());

    const QStringList sent = m_rig->board.fake.receivedCommands();
    const QStringList moves = m_rig->settings->safePositionCommands() + QStringList{"G0G53X10Y20", "G0G53Z-5"};
    const int first = sent.indexOf(moves.first().toUpper());
    QVERIFY2(first > 0, qPrintable(sent.join('|')));
    for (int i = 0; i < moves.size(); ++i)
        QCOMPARE(sent.value(first + i), moves.at(i).toUpper());
    // Machine millimetres whatever the board was left in, its modes back after.
    QCOMPARE(sent.mid(first - 2, 2), (QStringList{"$G", "G21"}));
    QVERIFY2(sent.value(first + moves.size()).startsWith(QLatin1String("G21G90")), qPrintable(sent.join('|')));
    QCOMPARE(m_rig->nodes.activeNode()->id(), 1);
    const bool ok = answer == ADialog::Ok;
    QCOMPARE(sent.contains("G0 X1"), ok);
    QCOMPARE(m_rig->vars.currentTool(), ok ? 3 : 1);
    QCOMPARE(task->executable()->isCompleted(), ok);
}

void TestTaskProgram::automaticToolChangeRunsItsMacros()
{
    const Macro *change = m_rig->addMacro(QStringLiteral("change"), QStringLiteral("M7"));
    const Macro *measure = m_rig->addMacro(QStringLiteral("measure"), QStringLiteral("M9"));
    m_rig->vars.setTool(1);
    ProgramTask *task = newTask(QStringLiteral("G0 X1\nM30\n"));
    TaskAttributes &a = *task;
    a.setToolChange(true);
    a.setToolChangeType(TaskAttributes::Auto);
    a.setToolChangeMacro(change->id().toString());
    a.setToolMeasureMacro(measure->id().toString());
    a.setToolNumber(4);
    // The tool the change macro is asked for, as the board sees its line.
    int requested = -1;
    QObject receiver;
    connect(&m_rig->board.fake, &testsupport::FakeController::commandReceived, &receiver,
            [&](const QString &command) {
                if (command == QLatin1String("M7"))
                    requested = m_rig->vars.newTool();
            });

    m_rig->executor.start(qobject_cast<ProgramTaskList *>(task->parent())->work());
    QVERIFY(m_rig->waitDone());
    QVERIFY(task->executable()->isCompleted());
    QCOMPARE(requested, 4);
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(sent.indexOf("M7") >= 0 && sent.indexOf("M7") < sent.indexOf("M9")
                 && sent.indexOf("M9") < sent.indexOf("G0 X1"),
             qPrintable(sent.join('|')));
    // No question: the macros change the tool.
    QVERIFY(m_rig->ui.dialogs.isEmpty());
}

void TestTaskProgram::toolModeChangeWritesSetting32()
{
    controller::config::Config *config = m_rig->board.controller->config();
    config->setToolMode(controller::Tool::Milling);

    ProgramTask *task = newTask(QString());
    task->setSelectedExecutors(QList<int>());
    task->setMode(controller::Tool::Laser);
    task->setSetLaserHeight(true);
    task->setLaserHeightValue(12.5);
    ModeChange change(task);
    QVERIFY(m_rig->board.runToEnd(change));
    QVERIFY(change.isCompleted());
    // The tool mode goes to the board, and the board is waited for before the
    // laser is raised, in millimetres between the board's own modes.
    const QStringList sent = m_rig->board.fake.receivedCommands();
    const int mode = sent.lastIndexOf(QStringLiteral("$32=1"));
    QVERIFY2(mode >= 0, qPrintable(sent.join('|')));
    QCOMPARE(sent.mid(mode, 4), (QStringList{"$32=1", "$G", "G21", "G0Z12.5"}));
    // The board's own units and modes (as the tests before left them) after it.
    QCOMPARE(sent.size(), mode + 5);
    QVERIFY2(sent.last().startsWith(QLatin1String("G21G90")), qPrintable(sent.last()));
    QCOMPARE(config->toolMode(), controller::Tool::Laser);
}

// A task whose first step selects another head: the switch's frame (the
// work zero moved by the heads' offsets, between the board's "$G" answer,
// "G21" and its modes given back) holds the board within the run, and the
// program's lines go only after its last line was answered. None of them
// comes between the program's lines, where its give-back ("G21G90G0") would
// turn every later move into a rapid at cutting depth.
void TestTaskProgram::headSwitchGoesWholeBeforeTheProgram()
{
    // A board in the milling mode offers its milling heads.
    m_rig->board.controller->config()->setToolMode(controller::Tool::Milling);
    QVERIFY(ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }));
    auto *other = new executivenode::ExecutiveNode(QStringLiteral("second spindle"), controller::Tool::Milling);
    other->setId(42);
    other->zeroOffset().setX(10);
    m_rig->nodes.addNode(other);
    const auto back = qScopeGuard([this]() {
        m_rig->nodes.setActiveNode(m_rig->nodes.nodeById(1));
        QVERIFY(ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }));
        m_rig->nodes.removeNode(42);
    });
    ProgramTask *task = newTask(QStringLiteral("G21 G90\nG1 Z-1 F600\nX0 Y0\nX20 Y1\nX0 Y2\nM30\n"));
    task->setSelectedExecutors(QList<int>{42});
    // The frame's offset line is answered late: meanwhile nothing of the
    // program may go.
    m_rig->board.fake.holdReplies(1, QStringLiteral("^G92"));
    // A list's run: each task selects its head first.
    m_rig->executor.start(qobject_cast<ProgramTaskList *>(task->parent())->work());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY2(!m_rig->board.fake.receivedCommands().contains(QStringLiteral("G21 G90")),
             qPrintable(m_rig->board.fake.receivedCommands().join('|')));
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    QVERIFY(qobject_cast<ProgramTaskList *>(task->parent())->work()->isCompleted());
    const QStringList sent = m_rig->board.fake.receivedCommands();
    const int offset = sent.indexOf(QRegularExpression(QStringLiteral("G92.*")));
    const int first = sent.indexOf(QStringLiteral("G21 G90"));
    QVERIFY2(offset >= 0 && first > offset, qPrintable(sent.join('|')));
    // The frame ended (its modes given back) before the program began, and
    // the program's lines follow one another with nothing between them.
    const QStringList between = sent.mid(offset + 1, first - offset - 1);
    QVERIFY2(!between.isEmpty() && between.first().startsWith(QLatin1String("G21G90")), qPrintable(sent.join('|')));
    QCOMPARE(sent.mid(first), (QStringList{"G21 G90", "G1 Z-1 F600", "X0 Y0", "X20 Y1", "X0 Y2", "M30"}));
    QCOMPARE(m_rig->nodes.activeNode(), other);
}

QCNC_TEST(TestTaskProgram)
#include "TestTaskProgram.moc"
