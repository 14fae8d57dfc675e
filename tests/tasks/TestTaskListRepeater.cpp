#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListRepeaterInfo.h"
#include "tasks/TaskListSettings.h"
#include "tasks/TaskProgram.h"
#include "tests/support/BoardFree.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::FakeFirmware;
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
    void gridCellNumbersReachTheBoardInFull_data();
    void gridCellNumbersReachTheBoardInFull();
    void gridGivesTheWorkOffsetBack_data();
    void gridGivesTheWorkOffsetBack();
    void gridWithoutTheWorkOffsetDoesNotStart();
    void offsetNotGivenBackIsTold();
    void gridEndsWithItsLastCell();
    void passWithoutACellIsNeverSent();
    void gridKeepsTheOperatorsSystemAndUnits_data();
    void gridKeepsTheOperatorsSystemAndUnits();
    void gridInASystemTheBoardCannotNameDoesNotStart();

private:
    // A By grid list of columns x rows cells of 100, Horizontal serpentine,
    // one pass per cell.
    ProgramTaskList *newGrid(int columns, int rows, const QString &program = QStringLiteral("G0 X1\nM30\n"));
    // The G10 lines the board received, in order.
    QStringList g10Lines() const { return m_rig->board.fake.receivedCommands().filter(QStringLiteral("G10")); }
    // A list of one task, its program the text.
    ProgramTaskList *newList(const QString &text = QStringLiteral("G0 X1\nM30\n"));
    // The task's program answered by the fake board, run by head 1.
    void prepare(ProgramTask *task);
    // Sends the lines as the console does and waits until the board answered them.
    bool sendLines(const QStringList &lines);
    // Runs the list's work, answering the pause questions in turn (Abort
    // when none is left); the texts of the questions asked.
    QStringList run(ProgramTaskList *list, Answers answers);
    int sentCount(const QString &line) const { return m_rig->board.fake.receivedCommands().count(line); }
    // The lines hold no G10, or the last G10 is the one a run's end writes
    // (a cell's follows its dwell "G4P0.1") after its system word, answered,
    // and the board's units given back after it.
    bool offsetGivenBack(const QStringList &sent) const;

    std::unique_ptr<TaskRig> m_rig;
    TaskListRepeaterInfo *m_info = nullptr;
    int m_files = 0;
};

void TestTaskListRepeater::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    // The board keeps the offsets its G10 lines set, as a board does.
    m_rig->board.fake.setCoordinateSystems(true);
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
    if (m_rig->board.fake.isHolding())
        m_rig->board.fake.release();
    m_rig->board.fake.clearHandlers();
    m_rig->board.fake.setGcodeFollower({});
    m_rig->holder.setActiveProgram(nullptr);
    // The board's own state as the next test expects it.
    m_rig->board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    m_rig->board.fake.setCoordinateOffset(QStringLiteral("G54"), {0, 0, 0, 0});
    m_rig->board.fake.setCoordinateOffset(QStringLiteral("G55"), {0, 0, 0, 0});
    m_rig->board.fake.setCoordinateOffset(QStringLiteral("G56"), {0, 0, 0, 0});
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.bufferUsed() == 0; }));
}

ProgramTaskList *TestTaskListRepeater::newGrid(int columns, int rows, const QString &program)
{
    ProgramTaskList *list = newList(program);
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(columns);
    list->setGridSizeY(rows);
    list->setCellSizeX(100);
    list->setCellSizeY(100);
    list->setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    list->setRepeatCount(columns * rows);
    return list;
}

bool TestTaskListRepeater::sendLines(const QStringList &lines)
{
    FakeFirmware &fake = m_rig->board.fake;
    // Lines of no sequence: they go once the board is free (a grid's work
    // offset given back at its end holds it until its answer).
    if (!ControllerBoard::waitFor([this]() { return testsupport::boardIsFree(m_rig->board.controller.get()); }))
        return false;
    const int before = fake.receivedCommands().size();
    for (const QString &line : lines)
        m_rig->board.controller->send(line, controller::command::TCommandContext());
    return ControllerBoard::waitFor([&fake, before, &lines]() {
        return fake.receivedCommands().size() >= before + lines.size() && fake.bufferUsed() == 0;
    });
}

ProgramTaskList *TestTaskListRepeater::newList(const QString &text)
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    const QString path = m_rig->files.filePath(QStringLiteral("%1pass.nc").arg(++m_files));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toLatin1());
    prepare(list->addTask(path));
    return list;
}

void TestTaskListRepeater::prepare(ProgramTask *task)
{
    task->setSelectedExecutors(QList<int>{1});
    task->setPauseBeforeTaskStart(false);
    TaskProgram *program = task->taskProgram();
    TaskRig::withToolpath(program->programData());
    QObject::connect(program, &TaskProgram::loaded, program,
                     [this, program]() { m_rig->holder.setActiveProgram(program); });
}

bool TestTaskListRepeater::offsetGivenBack(const QStringList &sent) const
{
    int last = -1;
    for (int i = 0; i < sent.size(); ++i) {
        if (sent.at(i).startsWith(QLatin1String("G10 L2 ")))
            last = i;
    }
    if (last < 0)
        return true;
    static const QRegularExpression units(QStringLiteral("^G2[01]"));
    return last > 0 && sent.at(last - 1) != QLatin1String("G4P0.1") && last + 1 < sent.size()
           && units.match(sent.at(last + 1)).hasMatch() && m_rig->board.fake.bufferUsed() == 0;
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
            // Ok runs the list again: the question is asked before motion,
            // and keeps still (Abort) by default.
            const QString text = m_rig->ui.dialogs.last().text;
            const bool guarded = !text.startsWith(QLatin1String("Task list executed"))
                                 || (m_rig->ui.last->guardsMotion() && m_rig->ui.last->defaultAction() == ADialog::Abort);
            asked << text + (guarded ? QString() : QStringLiteral(" (unguarded)"));
            m_rig->ui.dialogs.clear();
            m_rig->ui.last->answer(ADialog::Action(answers.isEmpty() ? ADialog::Abort : answers.takeFirst()));
            continue;
        }
        m_rig->runsSeen = m_rig->runsDone;
        // A grid run gives the work offset back after its end, once the
        // board has answered: that line and the units after it are waited
        // for here, so that no test reads the board's lines before them and
        // none of them reaches the next test.
        const auto givenBack = [this]() { return offsetGivenBack(m_rig->board.fake.receivedCommands()); };
        if (!ControllerBoard::waitFor(givenBack))
            asked << QStringLiteral("(offset not given back)");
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
    QTest::newRow("Cyclic 3, the pause closed after 1")
        << int(R::Cyclic) << 3 << true << false << false << Answers{int(ADialog::None)} << QList<int>{1} << 1 << 3;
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
    // The four cells in G54, then the work offset the run found, given back.
    QCOMPARE(sent.filter(QStringLiteral("G10")), (QStringList{"G10 L2 P1 X0 Y0", "G10 L2 P1 X100 Y0",
                                                               "G10 L2 P1 X100 Y100", "G10 L2 P1 X0 Y100",
                                                               "G10 L2 P1 X0 Y0"}));
    // Each cell in millimetres after the board's state was read, its system
    // selected, and the board's units and modes given back.
    const int first = sent.indexOf(QStringLiteral("G10 L2 P1 X0 Y0"));
    QVERIFY(first > 2);
    QCOMPARE(sent.mid(first - 3, 7),
             (QStringList{"$G", "G21", "G4P0.1", "G10 L2 P1 X0 Y0", "G54", "G4P1", "G21G90G0"}));
    QVERIFY(first < sent.indexOf(QStringLiteral("G0 X1")));
    // The safe position between cells, not after the last.
    const QStringList safe = m_rig->settings->safePositionCommands();
    QVERIFY(!safe.isEmpty());
    QCOMPARE(sent.count(safe.last()), 3);
    QVERIFY(sent.lastIndexOf(safe.last()) < sent.lastIndexOf(QStringLiteral("G10 L2 P1 X0 Y100")));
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
             (QStringList{"G10 L2 P1 X100 Y100", "G10 L2 P1 X0 Y100", "G10 L2 P1 X0 Y0"}));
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
    const QStringList g10 = g10Lines();
    QCOMPARE(g10.mid(0, 3), (QStringList{"G10 L2 P1 X0 Y0", "G10 L2 P1 X100 Y0", "G10 L2 P1 X0 Y0"}));
    QVERIFY(!g10.join('|').contains(QStringLiteral("-1")));
    // The tool goes to the safe position whenever another cell may follow,
    // also before Repeat starts the grid again (it used to stay down there).
    QCOMPARE(sentCount(m_rig->settings->safePositionCommands().last()), 3);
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
    const QStringList lines = cellOffsetCommands(QPointF(1234.5678, 1234567.0), controller::CoordinateSystem::G55);
    const QStringList small = cellOffsetCommands(QPointF(100, 20.5), controller::CoordinateSystem::G59);
    QLocale::setDefault(before);
    QCOMPARE(lines, (QStringList{"G4P0.1", "G10 L2 P2 X1234.568 Y1234567", "G55", "G4P1"}));
    QCOMPARE(small.mid(1, 2), (QStringList{"G10 L2 P6 X100 Y20.5", "G59"}));
}

void TestTaskListRepeater::gridCellNumbersReachTheBoardInFull_data()
{
    QTest::addColumn<QString>("origin"); // gridOriginXMpos as the list's file holds it
    QTest::addColumn<QStringList>("cells"); // the words of the two cells' offsets
    QTest::newRow("a million, written with an exponent") << "1e6" << QStringList{"X1000000 Y0", "X1000100 Y0"};
    QTest::newRow("more than six significant digits") << "1234.5678" << QStringList{"X1234.568 Y0", "X1334.568 Y0"};
}

// The grid of a list file, run against the board: each cell's offset goes
// in fixed notation with its decimals ("X1E+06" is refused by a board,
// "1234.57" moved the cell by 0.002 mm).
void TestTaskListRepeater::gridCellNumbersReachTheBoardInFull()
{
    QFETCH(QString, origin);
    QFETCH(QStringList, cells);
    ProgramTaskList *grid = newGrid(2, 1);
    grid->setFileName(m_rig->files.filePath(QStringLiteral("%1grid.ini").arg(++m_files)));
    QVERIFY(TaskListSettings::save(grid));
    {
        QSettings raw(grid->fileName(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("gridOriginXMpos"), origin);
    }
    ProgramTaskList *list = m_rig->taskLists.createTaskList(grid->fileName());
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    prepare(list->task(0));

    QCOMPARE(run(list, {}), QStringList());
    const QStringList g10 = g10Lines();
    QCOMPARE(g10.size(), 3); // two cells, then the offset given back
    for (int i = 0; i < cells.size(); ++i)
        QVERIFY2(g10.at(i).startsWith(QLatin1String("G10 L2 P")) && g10.at(i).endsWith(QLatin1Char(' ') + cells.at(i)),
                 qPrintable(g10.join(QLatin1Char('|'))));
    static const QRegularExpression exponent(QStringLiteral("\\d[eE][-+]?\\d"));
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(sent.filter(exponent).isEmpty(), qPrintable(sent.filter(exponent).join(QLatin1Char('|'))));
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 2);
}

void TestTaskListRepeater::gridGivesTheWorkOffsetBack_data()
{
    QTest::addColumn<QString>("system"); // active on the board
    QTest::addColumn<QString>("end");    // how the run ends
    QTest::addColumn<QString>("restore");
    QTest::newRow("G54, run to its end") << "G54" << "end" << "G10 L2 P1 X7 Y9.125";
    QTest::newRow("G55, stopped in the second cell") << "G55" << "stop" << "G10 L2 P2 X7 Y9.125";
    QTest::newRow("G54, a cell refused by the board") << "G54" << "fail" << "G10 L2 P1 X7 Y9.125";
}

// The cells move the work origin of the active system with "G10 L2", which
// the board keeps: the operator's offset is read before the first cell and
// written back to that system when the run ends, however it ends.
void TestTaskListRepeater::gridGivesTheWorkOffsetBack()
{
    QFETCH(QString, system);
    QFETCH(QString, end);
    QFETCH(QString, restore);
    FakeFirmware &fake = m_rig->board.fake;
    fake.setParserState(QStringLiteral("[GC:G0 %1 G17 G21 G90 G94 M5 M9 T0 F0 S0]").arg(system));
    fake.setCoordinateOffset(system, {7, 9.125, -3, 0});
    const QString other = system == QLatin1String("G54") ? QStringLiteral("G55") : QStringLiteral("G54");
    fake.setCoordinateOffset(other, {1, 2, 3, 0});
    ProgramTaskList *list = newGrid(2, 2);

    if (end == QLatin1String("stop")) {
        // The first pass's line is answered, the second pass's is held.
        fake.holdReplies(2, QStringLiteral("^G0 X1$"));
        m_rig->executor.start(list->work());
        QVERIFY(ControllerBoard::waitFor([&fake]() { return fake.isHolding(); }));
        fake.release();
        QVERIFY(ControllerBoard::waitFor(
            [&fake]() { return fake.isHolding() && fake.receivedCommands().count(QStringLiteral("G0 X1")) == 2; }));
        QCOMPARE(fake.coordinateOffset(system).mid(0, 2), (QList<double>{100, 0}));
        m_rig->executor.stop(false);
        QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
        QVERIFY(m_rig->waitDone());
        // The lines sent after the stop wait behind the held one.
        fake.release();
    } else {
        if (end == QLatin1String("fail"))
            fake.failCommands(20, 1, QStringLiteral("^G10 L2 P\\d X100 Y0$"));
        const QStringList asked = run(list, {ADialog::Ok});
        if (end == QLatin1String("end"))
            QCOMPARE(asked, QStringList());
    }
    QVERIFY(ControllerBoard::waitFor([&fake, &restore]() { return fake.receivedCommands().contains(restore); }));
    // Everything the host handed to its link answered, not only what the
    // board holds: the link may still hold lines behind a storing one.
    controller::SendQueue *queue = m_rig->board.queue();
    QVERIFY(ControllerBoard::waitFor(
        [&fake, queue]() { return fake.bufferUsed() == 0 && queue->sentCount() == 0 && queue->pendingCount() == 0; }));

    // Read before the first cell: the system ("$G"), then its offset ("$#").
    const QStringList sent = fake.receivedCommands();
    const int firstCell = sent.indexOf(QStringLiteral("G10 L2 P%1 X0 Y0").arg(restore.mid(8, 1)));
    QVERIFY(firstCell > 0);
    const int params = sent.lastIndexOf(QStringLiteral("$#"), firstCell);
    QVERIFY(params > 0);
    QVERIFY(sent.lastIndexOf(QStringLiteral("$G"), params) >= 0);
    // Written back once, last of all the offsets, to the system that was active.
    const QStringList g10 = g10Lines();
    QCOMPARE(g10.count(restore), 1);
    QCOMPARE(g10.last(), restore);
    QCOMPARE(fake.coordinateOffset(system), (QList<double>{7, 9.125, -3, 0}));
    QCOMPARE(fake.coordinateOffset(other), (QList<double>{1, 2, 3, 0}));
    if (end == QLatin1String("end"))
        QCOMPARE(g10.size(), 5);
    if (end == QLatin1String("fail")) {
        QVERIFY(!list->work()->isCompleted());
        QCOMPARE(sentCount(QStringLiteral("G0 X1")), 1);
    }
}

void TestTaskListRepeater::gridWithoutTheWorkOffsetDoesNotStart()
{
    FakeFirmware &fake = m_rig->board.fake;
    const QStringList offsets = fake.offsets();
    QStringList withoutG54 = offsets;
    withoutG54.removeFirst();
    QVERIFY(!withoutG54.join(QString()).contains(QStringLiteral("G54")));
    fake.setOffsets(withoutG54);
    ProgramTaskList *list = newGrid(2, 1);
    const QStringList asked = run(list, {ADialog::Ok});
    fake.setOffsets(offsets);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QStringLiteral("G54")), qPrintable(asked.first()));
    QVERIFY(g10Lines().isEmpty());
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 0);
}

// The board refuses the line that gives the offset back: the operator is
// told which offset to set by hand.
void TestTaskListRepeater::offsetNotGivenBackIsTold()
{
    FakeFirmware &fake = m_rig->board.fake;
    fake.setCoordinateOffset(QStringLiteral("G54"), {-7.5, 9, 0, 0});
    fake.failCommands(9, 1, QStringLiteral("^G10 L2 P1 X-7.5 Y9$"));
    ProgramTaskList *list = newGrid(2, 1);
    // The message comes after the run's end, once the board has answered.
    const QStringList asked = run(list, {});
    QVERIFY(asked.size() <= 1);
    QVERIFY(ControllerBoard::waitFor([this, &asked]() { return !asked.isEmpty() || !m_rig->ui.dialogs.isEmpty(); }));
    const QString text = asked.isEmpty() ? m_rig->ui.dialogs.last().text : asked.last();
    QVERIFY2(text.contains(QStringLiteral("G54 could not be set back to X-7.5 Y9")), qPrintable(text));
    QCOMPARE(g10Lines().last(), QStringLiteral("G10 L2 P1 X-7.5 Y9"));
}

// An order shorter than the count of passes (a list saved without its
// order) visits what it names and ends; it used to start its cells again
// without end.
void TestTaskListRepeater::gridEndsWithItsLastCell()
{
    ProgramTaskList *list = newGrid(2, 2);
    list->setGridOrderText(QStringLiteral("0,1"));
    QSignalSpy cells(findTaskListRepeater(list), &TaskListRepeater::cellCompleted);
    QCOMPARE(run(list, {}), QStringList());
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 2);
    QCOMPARE(cells.count(), 2);
    // The offset is given back after the run's end, once the board answers.
    QVERIFY(ControllerBoard::waitFor([this]() { return g10Lines().contains(QStringLiteral("G10 L2 P1 X0 Y0")); }));
    const QStringList g10 = g10Lines();
    QCOMPARE(g10.mid(0, 2), (QStringList{"G10 L2 P1 X0 Y0", "G10 L2 P1 X100 Y0"}));
    QCOMPARE(g10.size(), 3); // and the offset given back
    // The safe position between the cells only.
    QCOMPARE(sentCount(m_rig->settings->safePositionCommands().last()), 1);
}

void TestTaskListRepeater::passWithoutACellIsNeverSent()
{
    ProgramTaskList *list = newGrid(2, 1);
    list->setGridOrderText(QStringLiteral("0,5"));
    const QStringList asked = run(list, {ADialog::Ok});
    QCOMPARE(asked, QStringList{QStringLiteral("Pass 2 of the repeat grid has no cell of the grid to run on; the run stops")});
    QVERIFY(ControllerBoard::waitFor([this]() { return g10Lines().contains(QStringLiteral("G10 L2 P1 X0 Y0")); }));
    const QStringList g10 = g10Lines();
    QCOMPARE(g10.first(), QStringLiteral("G10 L2 P1 X0 Y0"));
    QVERIFY2(!g10.join('|').contains(QStringLiteral("-1")), qPrintable(g10.join('|')));
    QCOMPARE(g10.last(), QStringLiteral("G10 L2 P1 X0 Y0"));
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 1);
    QVERIFY(!list->work()->isCompleted());
}

void TestTaskListRepeater::gridKeepsTheOperatorsSystemAndUnits_data()
{
    QTest::addColumn<QString>("units");   // the board's when the list starts
    QTest::addColumn<QString>("system");  // the operator's
    QTest::addColumn<QString>("program"); // every cell's
    QTest::addColumn<QString>("unitsAfter");
    // A program end selects G54 on the board and keeps its units.
    QTest::newRow("G55, the cell program ends with M30") << "G21" << "G55" << "G0 X1\nM30\n" << "G21";
    QTest::newRow("G56, the cell program ends with M2") << "G21" << "G56" << "G0 X1\nM2\n" << "G21";
    QTest::newRow("board in G20, G54") << "G20" << "G54" << "G0 X1\nM30\n" << "G20";
    QTest::newRow("board in G20, G55") << "G20" << "G55" << "G0 X1\nM30\n" << "G20";
    // Its M30 keeps its inches: the offset is given back in millimetres.
    QTest::newRow("a cell program in inches") << "G21" << "G54" << "G20\nG0 X1\nM30\n" << "G20";
}

// The operator's offsets G54 X7 Y9, G55 X11 Y13 and G56 X5 Y6, a system
// and units selected, then a 2x2 grid: every cell is cut in the operator's
// system with the cell's offset in millimetres, and afterwards every
// offset, the system and the units are as the board had them.
void TestTaskListRepeater::gridKeepsTheOperatorsSystemAndUnits()
{
    QFETCH(QString, units);
    QFETCH(QString, system);
    QFETCH(QString, program);
    QFETCH(QString, unitsAfter);
    FakeFirmware &fake = m_rig->board.fake;
    fake.setCoordinateSystems(true);
    QVERIFY(sendLines({"G21", "G10 L2 P1 X7 Y9", "G10 L2 P2 X11 Y13", "G10 L2 P3 X5 Y6", units, system}));
    // Where each cell's program cuts: the active system and its offset.
    QStringList cuts;
    fake.setGcodeFollower([&fake, &cuts](const QString &line) {
        if (line == QLatin1String("G0 X1")) {
            const QString active = fake.activeCoordinateSystem();
            const QList<double> offset = fake.coordinateOffset(active);
            cuts << QStringLiteral("%1 X%2 Y%3").arg(active).arg(offset.value(0)).arg(offset.value(1));
        }
        return QStringList{};
    });
    ProgramTaskList *list = newGrid(2, 2, program);
    QCOMPARE(run(list, {}), QStringList());
    fake.setGcodeFollower({});

    QCOMPARE(cuts, (QStringList{system + " X0 Y0", system + " X100 Y0", system + " X100 Y100", system + " X0 Y100"}));
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G54")).mid(0, 2), (QList<double>{7, 9}));
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G55")).mid(0, 2), (QList<double>{11, 13}));
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G56")).mid(0, 2), (QList<double>{5, 6}));
    QCOMPARE(fake.activeCoordinateSystem(), system);
    QVERIFY2(fake.parserState().contains(QLatin1Char(' ') + unitsAfter + QLatin1Char(' ')), qPrintable(fake.parserState()));
    // No G10 the program wrote leaves the system to the board.
    for (const QString &line : g10Lines())
        QVERIFY2(!line.startsWith(QLatin1String("G10 L2 P0")), qPrintable(line));
}

// G59.1 has no P number on a board of G54 to G59: the grid refuses to
// start rather than write some other system's offset.
void TestTaskListRepeater::gridInASystemTheBoardCannotNameDoesNotStart()
{
    FakeFirmware &fake = m_rig->board.fake;
    fake.setParserState(QStringLiteral("[GC:G0 G59.1 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    ProgramTaskList *list = newGrid(2, 1);
    const QStringList asked = run(list, {ADialog::Ok});
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QStringLiteral("G59.1")), qPrintable(asked.first()));
    QVERIFY(g10Lines().isEmpty());
    QCOMPARE(sentCount(QStringLiteral("G0 X1")), 0);
}

QCNC_TEST(TestTaskListRepeater)
#include "TestTaskListRepeater.moc"
