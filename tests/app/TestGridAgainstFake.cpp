#include "app/Application.h"
#include "tests/app/AppAgainstFake.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "ui/frmMain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::waitFor;

// The built program's window runs a task list over a grid of cells against
// the fake board, which keeps its work offsets, keeps G20 across a program
// end and selects G54 there, as a stock board does: every cell is cut in
// the operator's coordinate system at its offset in millimetres, and the
// board's offsets, system and units are the operator's again afterwards.
class TestGridAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridKeepsTheOperatorsOffsetsSystemAndUnits_data();
    void gridKeepsTheOperatorsOffsetsSystemAndUnits();

private:
    // Sends the lines as the console does; true once the board answered them all.
    bool sendLines(const QStringList &lines);

    std::unique_ptr<apptest::AppAgainstFake> m_rig;
    Application *m_app = nullptr;
    testsupport::FakeController *m_fake = nullptr;
    testsupport::TempDir m_dir;
    frmMain *m_window = nullptr;
    MainExecutor *m_executor = nullptr;
    int m_lists = 0;
};

void TestGridAgainstFake::initTestCase()
{
    m_rig = std::make_unique<apptest::AppAgainstFake>();
    // A board that keeps the offsets its G10 lines write.
    const auto prepareBoard = [](testsupport::FakeController &fake) { fake.setCoordinateSystems(true); };
    // This run is about the lines: no travel check, no report box at the end.
    const auto configure = [](MainSettings &settings) {
        settings.gCodeCheckLimitsBeforeStart.setValue(false);
        settings.showGcodeResult.setValue(false);
    };
    QVERIFY(m_rig->start(prepareBoard, configure));
    m_app = m_rig->app.get();
    m_fake = m_rig->fake.get();
    m_window = m_app->mainWindow();
    m_executor = m_window->executor();
    QVERIFY(m_executor && m_window->taskLists());
}

void TestGridAgainstFake::cleanupTestCase()
{
    m_fake = nullptr;
    m_app = nullptr;
    m_rig.reset();
}

bool TestGridAgainstFake::sendLines(const QStringList &lines)
{
    controller::Controller *c = m_app->controller();
    QList<controller::command::TCommand> sent;
    for (const QString &line : lines)
        sent << c->send(line, controller::command::TCommandContext());
    return waitFor([&sent]() {
        for (const controller::command::TCommand &command : sent) {
            if (!command->isOk())
                return false;
        }
        return true;
    });
}

void TestGridAgainstFake::gridKeepsTheOperatorsOffsetsSystemAndUnits_data()
{
    QTest::addColumn<QStringList>("before"); // the operator's lines before the run
    QTest::addColumn<QString>("program");    // every cell's
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("units"); // the board's after the run
    const QStringList offsets{"G21", "G10 L2 P1 X7 Y9", "G10 L2 P2 X11 Y13"};
    QTest::newRow("G55, the cell program ends with M30")
        << offsets + QStringList{"G55"} << "G0 X1\nM30\n" << "G55" << "G21";
    QTest::newRow("a board in G20") << offsets + QStringList{"G20"} << "G0 X1\nM30\n" << "G54" << "G20";
    QTest::newRow("a board in G20, G55") << offsets + QStringList{"G20", "G55"} << "G0 X1\nM30\n" << "G55" << "G20";
    QTest::newRow("a cell program in inches") << offsets + QStringList{"G55"} << "G20\nG0 X1\nM30\n" << "G55"
                                              << "G20";
}

void TestGridAgainstFake::gridKeepsTheOperatorsOffsetsSystemAndUnits()
{
    QFETCH(QStringList, before);
    QFETCH(QString, program);
    QFETCH(QString, system);
    QFETCH(QString, units);
    QVERIFY(waitFor([this]() { return !m_executor->isRunning() && m_app->controller()->cncStatus()->isIdle(); }));
    QVERIFY(sendLines(before));

    // A 2x2 grid of 100 mm cells from machine X10 Y20, one task.
    const QString path = m_dir.filePath(QStringLiteral("cell%1.nc").arg(++m_lists));
    QVERIFY(m_dir.write(QStringLiteral("cell%1.nc").arg(m_lists), program.toLatin1()));
    ProgramTaskList *list = m_window->taskLists()->createTaskList();
    QVERIFY(list);
    ProgramTask *task = list->addTask(path);
    QVERIFY(task);
    task->setPauseBeforeTaskStart(false);
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(2);
    list->setGridSizeY(2);
    list->setCellSizeX(100);
    list->setCellSizeY(100);
    list->setGridOriginXMpos(10);
    list->setGridOriginYMpos(20);
    list->setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    list->setRepeatCount(4);

    // Where each cell's program cuts: the system the board has active and
    // its offset, when the board takes the cell's move.
    QStringList cuts;
    testsupport::FakeController *fake = m_fake;
    fake->setGcodeFollower([fake, &cuts](const QString &line) {
        if (line == QLatin1String("G0 X1")) {
            const QString active = fake->activeCoordinateSystem();
            const QList<double> offset = fake->coordinateOffset(active);
            cuts << QStringLiteral("%1 X%2 Y%3").arg(active).arg(offset.value(0)).arg(offset.value(1));
        }
        return QStringList{};
    });
    const int mark = fake->receivedCommands().size();
    QSignalSpy done(m_executor->events(), &MainExecutorEvents::executionDone);
    QVERIFY(m_rig->framesWritten());
    m_executor->start();
    QVERIFY(waitFor([&done]() { return !done.isEmpty(); }));
    // The operator's offset goes back in a frame of its own once the run is over.
    QVERIFY(m_rig->framesWritten());
    // The offset is written back after the run's end (a cell's follows its
    // dwell), with what goes with it: the window's next poll of the parser
    // state comes behind all of it.
    const auto givenBack = [fake, mark]() {
        const QStringList sent = fake->receivedCommands().mid(mark);
        const int last = sent.lastIndexOf(QRegularExpression(QStringLiteral("G10 L2 .*")));
        return last > 0 && sent.at(last - 1) != QLatin1String("G4P0.1")
               && sent.indexOf(QStringLiteral("$G"), last) > last && fake->bufferUsed() == 0;
    };
    QVERIFY2(waitFor(givenBack), qPrintable(fake->receivedCommands().mid(mark).join(QLatin1String(", "))));
    fake->setGcodeFollower({});

    const QString wire = fake->receivedCommands().mid(mark).join(QLatin1String(", "));
    QVERIFY2(cuts == (QStringList{system + " X10 Y20", system + " X110 Y20", system + " X110 Y120", system + " X10 Y120"}),
             qPrintable(cuts.join(", ") + " | " + wire));
    QVERIFY2(fake->coordinateOffset(QStringLiteral("G54")).mid(0, 2) == (QList<double>{7, 9}), qPrintable(wire));
    QVERIFY2(fake->coordinateOffset(QStringLiteral("G55")).mid(0, 2) == (QList<double>{11, 13}), qPrintable(wire));
    QVERIFY2(fake->activeCoordinateSystem() == system, qPrintable(wire));
    QVERIFY2(fake->parserState().contains(QLatin1Char(' ') + units + QLatin1Char(' ')), qPrintable(fake->parserState()));
    // Every G10 names its system.
    QVERIFY2(!wire.contains(QLatin1String("G10 L2 P0")), qPrintable(wire));

    // The operator's board as the next row expects it.
    QVERIFY(sendLines({"G21", "G54"}));
}

QCNC_TEST_NOAPP(TestGridAgainstFake)
#include "TestGridAgainstFake.moc"
