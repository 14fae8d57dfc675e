#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListRepeaterInfo.h"
#include "tasks/TaskProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

namespace {

using Answers = QList<int>;

const QString pauseText = QStringLiteral("Task list executed %1 times, press OK to repeat or ABORT to complete");

} // namespace

// Runs of a list through the main executor against the fake board, repeated
// by count, endlessly, by the operator's Repeat and over a grid of cells.
class TestTaskListRepeater : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void passes_data();
    void passes();
    void gridMovesTheOriginCellByCell_data();
    void gridMovesTheOriginCellByCell();
    void restoredRunGoesOnWithItsCell();
    void repeatAfterTheLastCellStartsTheOrderAgain();
    void gridWithoutCellsStopsBeforeItsFirstPass();
    void cellNumbersWithoutLocale();

private:
    ProgramTaskList *newList();
    // Runs the list's work, answering the pause questions in turn (Abort
    // when none is left); the texts of the questions asked.
    QStringList run(ProgramTaskList *list, Answers answers);
    int sentCount(const QString &line) const { return m_rig->board.fake.receivedCommands().count(line); }

    std::unique_ptr<TaskRig> m_rig;
    TaskListRepeaterInfo *m_info = nullptr;
    int m_files = 0;
};

void TestTaskListRepeater::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    auto *node = new executivenode::ExecutiveNode(QStringLiteral("spindle"), controller::Tool::Milling);
    node->setId(1);
    m_rig->nodes.addNode(node);
    // The spindle is the active head: a task of it changes no range or offset.
    m_rig->nodes.setActiveNode(node);
    m_info = createTaskListRepeaterInfo(&m_rig->taskLists, m_rig->settings.get());
    QVERIFY(m_info);
}

void TestTaskListRepeater::init()
{
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    m_rig->settings->autoLine.setValue(false);
    m_rig->ui.dialogs.clear();
    m_info->setRepeat(false);
    m_info->setTestMode(false);
}

void TestTaskListRepeater::cleanup()
{
    if (m_rig->executor.isRunning()) {
        m_rig->executor.abortImmediately();
        QVERIFY(m_rig->waitDone());
    }
    m_rig->holder.setActiveProgram(nullptr);
}

ProgramTaskList *TestTaskListRepeater::newList()
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    const QString path = m_rig->files.filePath(QStringLiteral("%1pass.nc").arg(++m_files));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("G0 X1\nM30\n");
    ProgramTask *task = list->addTask(path);
    task->setSelectedExecutors(QList<int>{1});
    task->setPauseBeforeTaskStart(false);
    TaskProgram *program = task->taskProgram();
    TaskRig::withToolpath(program->programData());
    QObject::connect(program, &TaskProgram::loaded, program,
                     [this, program]() { m_rig->holder.setActiveProgram(program); });
    return list;
}

QStringList TestTaskListRepeater::run(ProgramTaskList *list, Answers answers)
{
    QStringList asked;
    m_rig->executor.start(list->work());
    while (true) {
        const bool ended = ControllerBoard::waitFor(
            [this]() { return m_rig->runsDone > m_rig->runsSeen || !m_rig->ui.dialogs.isEmpty(); }, 30000);
        if (!ended) {
            asked << QStringLiteral("(no end)");
            return asked;
        }
        if (!m_rig->ui.dialogs.isEmpty()) {
            asked << m_rig->ui.dialogs.last().text;
            m_rig->ui.dialogs.clear();
            m_rig->ui.last->answer(ADialog::Action(answers.isEmpty() ? ADialog::Abort : answers.takeFirst()));
            continue;
        }
        m_rig->runsSeen = m_rig->runsDone;
        return asked;
    }
}

void TestTaskListRepeater::passes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("check");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QList<int>>("askedAfter"); // passes after which the question came
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("total"); // of the iteration signal
    using R = RepeatTaskListAttributes;
    const int ok = ADialog::Ok;
    QTest::newRow("Off: one pass") << int(R::Off) << 1 << false << false << false << Answers{} << QList<int>{} << 1 << 1;
    QTest::newRow("Cyclic 3") << int(R::Cyclic) << 3 << false << false << false << Answers{} << QList<int>{} << 3 << 3;
    QTest::newRow("Cyclic 3, pause after 1 and 2")
        << int(R::Cyclic) << 3 << true << false << false << Answers{ok, ok} << QList<int>{1, 2} << 3 << 3;
    QTest::newRow("Cyclic 3, Abort after 1")
        << int(R::Cyclic) << 3 << true << false << false << Answers{} << QList<int>{1} << 1 << 3;
    QTest::newRow("Cyclic 0 until stopped")
        << int(R::Cyclic) << 0 << true << false << false << Answers{ok, ok} << QList<int>{1, 2, 3} << 3 << 0;
    QTest::newRow("Cyclic 3 in check mode: one pass")
        << int(R::Cyclic) << 3 << false << false << true << Answers{} << QList<int>{} << 1 << 3;
    QTest::newRow("Off with Repeat asks after every pass")
        << int(R::Off) << 1 << false << true << false << Answers{ok} << QList<int>{1, 2} << 2 << 0;
    QTest::newRow("Off with Repeat in check mode: one pass")
        << int(R::Off) << 1 << false << true << true << Answers{} << QList<int>{} << 1 << 0;
}

void TestTaskListRepeater::passes()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(bool, pause);
    QFETCH(bool, repeat);
    QFETCH(bool, check);
    QFETCH(Answers, answers);
    QFETCH(QList<int>, askedAfter);
    QFETCH(int, passes);
    QFETCH(int, total);
    ProgramTaskList *list = newList();
    list->setRepeatTaskListMode(mode);
    list->setRepeatCount(count);
    list->setPauseAfterIteration(pause);
    m_info->setRepeat(repeat);
    m_info->setTestMode(check);
    TaskListRepeater *repeater = findTaskListRepeater(list);
    QVERIFY(repeater);
    QSignalSpy iterations(repeater, &TaskListRepeater::iteration);
    QSignalSpy resets(repeater, &TaskListRepeater::reset);
    QSignalSpy workDone(list->work()->executableSignals(), &ExecutableSignals::done);

    const QStringList asked = run(list, answers);
    QStringList expected;
    for (int n : askedAfter)
        expected << pauseText.arg(n);
    QCOMPARE(asked, expected);
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), passes);
    QCOMPARE(list->iteration(), passes);
    QCOMPARE(iterations.count(), passes);
    for (int i = 0; i < iterations.count(); ++i) {
        QCOMPARE(iterations.at(i).at(0).toInt(), i + 1);
        QCOMPARE(iterations.at(i).at(1).toInt(), total);
    }
    // One run, however many passes.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(workDone.count(), 1);
    QVERIFY(list->work()->executionTimeText().contains(QStringLiteral("\nRepeated: %1\n").arg(passes)));
    // No grid: the origin stays.
    QCOMPARE(m_rig->board.fake.receivedCommands().filter(QStringLiteral("G10")).size(), 0);

    // The next run starts with its first pass again.
    m_rig->board.fake.clearRecord();
    m_info->setRepeat(false);
    list->setPauseAfterIteration(false);
    list->setRepeatCount(1);
    run(list, {});
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 1);
    QCOMPARE(resets.count(), 2);
}

void TestTaskListRepeater::gridMovesTheOriginCellByCell_data()
{
    QTest::addColumn<bool>("check");
    QTest::newRow("run") << false;
    QTest::newRow("check mode visits every cell too") << true;
}

void TestTaskListRepeater::gridMovesTheOriginCellByCell()
{
    QFETCH(bool, check);
    ProgramTaskList *list = newList();
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(2);
    list->setGridSizeY(2);
    list->setCellSizeX(100);
    list->setCellSizeY(100);
    list->setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    list->setRepeatCount(4);
    m_info->setTestMode(check);
    QSignalSpy cells(findTaskListRepeater(list), &TaskListRepeater::cellCompleted);

    QCOMPARE(run(list, {}), QStringList());
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QCOMPARE(sent.filter(QStringLiteral("G10")), (QStringList{"G10 L2 P0 X0 Y0", "G10 L2 P0 X100 Y0",
                                                               "G10 L2 P0 X100 Y100", "G10 L2 P0 X0 Y100"}));
    const int first = sent.indexOf(QStringLiteral("G10 L2 P0 X0 Y0"));
    QVERIFY(first > 0);
    QCOMPARE(sent.at(first - 1), QStringLiteral("G4P0.1"));
    QCOMPARE(sent.at(first + 1), QStringLiteral("G4P1"));
    QVERIFY(first < sent.indexOf(QStringLiteral("G0 X1")));
    // The safe position between cells, not after the last.
    const QStringList safe = m_rig->settings->safePositionCommands();
    QVERIFY(!safe.isEmpty());
    QCOMPARE(sent.count(safe.last()), 3);
    QVERIFY(sent.lastIndexOf(safe.last()) < sent.lastIndexOf(QStringLiteral("G10 L2 P0 X0 Y100")));
    QCOMPARE(cells.count(), 4);
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 4);
}

void TestTaskListRepeater::restoredRunGoesOnWithItsCell()
{
    ProgramTaskList *list = newList();
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(2);
    list->setGridSizeY(2);
    list->setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    list->setRepeatCount(4);
    list->setIteration(2);
    QSignalSpy iterations(findTaskListRepeater(list), &TaskListRepeater::iteration);
    list->work()->runObject()->setProperty("restored", true);
    run(list, {});
    QVERIFY(!iterations.isEmpty());
    QCOMPARE(iterations.first().at(0).toInt(), 3);
    QCOMPARE(m_rig->board.fake.receivedCommands().filter(QStringLiteral("G10")),
             (QStringList{"G10 L2 P0 X100 Y100", "G10 L2 P0 X0 Y100"}));
    QVERIFY(list->work()->executionTimeText().contains(QStringLiteral("\nRepeated: 4\n")));
}

void TestTaskListRepeater::repeatAfterTheLastCellStartsTheOrderAgain()
{
    ProgramTaskList *list = newList();
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(2);
    list->setGridSizeY(1);
    list->setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    list->setRepeatCount(2);
    m_info->setRepeat(true);
    const QStringList asked = run(list, {ADialog::Ok, ADialog::Ok});
    QCOMPARE(asked.size(), 3);
    const QStringList g10 = m_rig->board.fake.receivedCommands().filter(QStringLiteral("G10"));
    QCOMPARE(g10, (QStringList{"G10 L2 P0 X0 Y0", "G10 L2 P0 X100 Y0", "G10 L2 P0 X0 Y0"}));
    QVERIFY(!g10.join('|').contains(QStringLiteral("-1")));
}

void TestTaskListRepeater::gridWithoutCellsStopsBeforeItsFirstPass()
{
    ProgramTaskList *list = newList();
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(0);
    list->setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    list->setRepeatCount(0);
    const QStringList asked = run(list, {ADialog::Ok});
    QCOMPARE(asked, QStringList{QStringLiteral("The repeat grid has no cells to run the task list on")});
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 0);
    QVERIFY(m_rig->board.fake.receivedCommands().filter(QStringLiteral("G10")).isEmpty());
}

void TestTaskListRepeater::cellNumbersWithoutLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList lines = cellOffsetCommands(QPointF(1234.5678, 1234567.0));
    const QStringList small = cellOffsetCommands(QPointF(100, 20.5));
    QLocale::setDefault(before);
    QCOMPARE(lines, (QStringList{"G4P0.1", "G10 L2 P0 X1234.57 Y1.23457e+06", "G4P1"}));
    QCOMPARE(small.at(1), QStringLiteral("G10 L2 P0 X100 Y20.5"));
}

QCNC_TEST(TestTaskListRepeater)
#include "TestTaskListRepeater.moc"
