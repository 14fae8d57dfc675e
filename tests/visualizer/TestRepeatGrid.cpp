#include "execution/ATaskListHolder.h"
#include "execution/RepeatTaskListAttributes.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/RepeatGridDrawer.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using scenetest::SceneRig;
using scenetest::regeneratedLines;
using scenetest::translationOf;

namespace {

// A task list with its repeater, as the task lists will have them.
class GridList : public RepeatTaskListAttributes
{
public:
    GridList() : repeater(new TaskListRepeater(this)) {}
    bool hasEnabledTasks() const override { return enabled; }
    void setEnabled(bool on)
    {
        enabled = on;
        emit hasEnabledTasksChanged();
    }

    bool enabled = true;
    TaskListRepeater *repeater;
};

// The main window's holder of the current list, as the drawer sees it.
class Holder : public ATaskListHolder
{
public:
    RepeatTaskListAttributes *taskList() const override { return current.data(); }
    void replace(RepeatTaskListAttributes *list)
    {
        current = list;
        emit newCreated(list);
    }
    QPointer<RepeatTaskListAttributes> current;
};

// Hands down the holder as the one service.
struct HolderOwner : MainProviderInheritable
{
    explicit HolderOwner(ATaskListHolder *holder) { setServices(nullptr, nullptr, nullptr, nullptr, holder); }
};

void setGrid(GridList &list, int nx, int ny, double cx, double cy, const QPointF &origin)
{
    list.setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list.setGridSizeX(nx);
    list.setGridSizeY(ny);
    list.setCellSizeX(cx);
    list.setCellSizeY(cy);
    list.setGridOriginXMpos(origin.x());
    list.setGridOriginYMpos(origin.y());
    list.setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
}

struct Lines
{
    int dashes = 0;
    QList<float> dashLengths;
    int solid = 0;
};

Lines countLines(const QVector<VertexData> &vertices)
{
    Lines result;
    for (int k = 0; k + 1 < vertices.size(); k += 2) {
        if (int(vertices.at(k).type) == DATA_TYPE_DASH) {
            ++result.dashes;
            result.dashLengths << (vertices.at(k + 1).position - vertices.at(k).position).length();
        } else {
            ++result.solid;
        }
    }
    return result;
}

} // namespace

// The grid over which a task list repeats its programs, with a cross over
// each cell done, in work coordinates.
class TestRepeatGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void gridLines_data();
    void gridLines();
    void onlyByGridWithEnabledTasks();
    void completedCellsFromTheIterationCount();
    void followsTheRepeaterAndTheOffset();
    void followsTheHoldersCurrentList();

private:
    std::unique_ptr<SceneRig> m_rig;
};

void TestRepeatGrid::init()
{
    m_rig = std::make_unique<SceneRig>();
}

void TestRepeatGrid::cleanup()
{
    m_rig.reset();
}

void TestRepeatGrid::gridLines_data()
{
    QTest::addColumn<int>("nx");
    QTest::addColumn<int>("ny");
    QTest::addColumn<QList<float>>("lengths");
    // 4 vertical lines 80 long, then 3 horizontal lines 150 long.
    QTest::newRow("3 x 2 of 50 x 40") << 3 << 2 << QList<float>{80, 80, 80, 80, 150, 150, 150};
    QTest::newRow("1 x 2") << 1 << 2 << QList<float>{80, 80, 50, 50, 50};
    // One cell: no grid.
    QTest::newRow("1 x 1") << 1 << 1 << QList<float>{};
}

void TestRepeatGrid::gridLines()
{
    QFETCH(int, nx);
    QFETCH(int, ny);
    QFETCH(QList<float>, lengths);
    GridList list;
    setGrid(list, nx, ny, 50, 40, QPointF(100, 200));
    RepeatGridDrawer grid;
    MainProviderInheritable().handDownTo(&grid);
    grid.setTaskList(&list);
    const Lines lines = countLines(regeneratedLines(&grid));
    QCOMPARE(lines.dashLengths, lengths);
    QCOMPARE(lines.solid, 0);
    QCOMPARE(grid.gridColor(), QColor("#00ff00"));
    for (const VertexData &v : qAsConst(grid.lines)) {
        QCOMPARE(v.position[2], 0.0f);
        QCOMPARE(v.color, colorVector(QColor("#00ff00")));
    }
    // Drawn from the grid's origin, which is placed in work coordinates.
    QVERIFY_NEAR(translationOf(&grid), Vector3D(100, 200, 0));
}

void TestRepeatGrid::onlyByGridWithEnabledTasks()
{
    GridList list;
    setGrid(list, 3, 2, 50, 40, QPointF());
    RepeatGridDrawer grid;
    grid.setTaskList(&list);
    QCOMPARE(countLines(regeneratedLines(&grid)).dashes, 7);
    list.setEnabled(false);
    QVERIFY(regeneratedLines(&grid).isEmpty());
    QCOMPARE(grid.gridSizeX(), 0);
    list.setEnabled(true);
    QCOMPARE(grid.gridSizeX(), 3);
    // A change of the mode reaches the drawer with the list's deferred signal.
    list.setRepeatTaskListMode(RepeatTaskListAttributes::Cyclic);
    QCoreApplication::sendPostedEvents();
    QVERIFY(regeneratedLines(&grid).isEmpty());
    grid.setTaskList(nullptr);
    QVERIFY(!grid.taskList());
}

void TestRepeatGrid::completedCellsFromTheIterationCount()
{
    GridList list;
    setGrid(list, 3, 2, 50, 40, QPointF(100, 200));
    list.setIteration(3);
    RepeatGridDrawer grid;
    grid.setTaskList(&list);
    // Horizontal serpentine: 0, 1, 2, 5, 4, 3. Passes 1 and 2 are done, the
    // third runs in cell 2.
    QCOMPARE(grid.completedCells(), QList<QPointF>({QPointF(100, 200), QPointF(150, 200)}));
    QCOMPARE(grid.currentCell(), QPointF(200, 200));
    const QVector<VertexData> &lines = regeneratedLines(&grid);
    const Lines counted = countLines(lines);
    QCOMPARE(counted.solid, 4);
    // The second cross spans its cell, relative to the grid's origin.
    const int cross = 2 * (counted.dashes + 2);
    QCOMPARE(lines.at(cross).position, Vector3D(100, 0, 0));
    QCOMPARE(lines.at(cross + 1).position, Vector3D(50, 40, 0));
    QCOMPARE(lines.at(cross + 2).position, Vector3D(50, 0, 0));
    QCOMPARE(lines.at(cross + 3).position, Vector3D(100, 40, 0));
}

void TestRepeatGrid::followsTheRepeaterAndTheOffset()
{
    GridList list;
    setGrid(list, 2, 2, 10, 10, QPointF(100, 200));
    list.setIteration(1);
    RepeatGridDrawer grid;
    MainProviderInheritable().handDownTo(&grid);
    QSignalSpy iterations(&grid, &RepeatGridDrawer::taskListIteration);
    grid.setTaskList(&list);
    QVERIFY(grid.completedCells().isEmpty());
    emit list.repeater->cellCompleted();
    QCOMPARE(grid.completedCells(), QList<QPointF>({QPointF(100, 200)}));
    emit list.repeater->iteration(2, 4);
    emit list.repeater->reset();
    QVERIFY(grid.completedCells().isEmpty());
    QCOMPARE(iterations.count(), 2);
    QCOMPARE(iterations.at(0), QList<QVariant>({2, 4}));
    QCOMPARE(iterations.at(1), QList<QVariant>({0, 1}));
    // The work offset moves the grid.
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:30.000,-20.000,5.000>"));
    QVERIFY_NEAR(translationOf(&grid), Vector3D(70, 220, 0));
    // Another list: the first one's repeater no longer reaches the drawer.
    GridList other;
    grid.setTaskList(&other);
    emit list.repeater->iteration(3, 4);
    QCOMPARE(iterations.count(), 2);
}

void TestRepeatGrid::followsTheHoldersCurrentList()
{
    GridList first;
    setGrid(first, 3, 2, 50, 40, QPointF(100, 200));
    Holder holder;
    holder.current = &first;
    RepeatGridDrawer grid;
    QSignalSpy iterations(&grid, &RepeatGridDrawer::taskListIteration);
    HolderOwner(&holder).handDownTo(&grid);
    // The list current when the view starts is drawn at once.
    QCOMPARE(grid.taskList(), &first);
    QCOMPARE(countLines(regeneratedLines(&grid)).dashes, 7);

    // A new list takes its place: drawn from its own settings (a cyclic list
    // draws nothing), the first one no longer reaches the drawer.
    GridList second;
    second.setRepeatTaskListMode(RepeatTaskListAttributes::Cyclic);
    holder.replace(&second);
    QCOMPARE(grid.taskList(), &second);
    QVERIFY(regeneratedLines(&grid).isEmpty());
    emit first.repeater->iteration(2, 6);
    first.setEnabled(false);
    first.setEnabled(true);
    QVERIFY(iterations.isEmpty());
    QVERIFY(regeneratedLines(&grid).isEmpty());
    setGrid(second, 2, 2, 10, 10, QPointF());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(countLines(regeneratedLines(&grid)).dashes, 6);
    emit second.repeater->iteration(1, 4);
    QCOMPARE(iterations.count(), 1);
}

QCNC_TEST(TestRepeatGrid)
#include "TestRepeatGrid.moc"
