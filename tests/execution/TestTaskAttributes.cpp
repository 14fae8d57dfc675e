/*
 * Sets values on the options of one task and on the repeat settings of a task list, then compares
 * what they give back. A data-driven slot takes its rows from the slot with the same name and
 * "_data", and builds new objects for each row, so no row depends on another. Change signals
 * arrive on a later turn of the event loop, so the signal tests attach a spy, make the change,
 * drain the posted events and then count. The grid tests set the sizes first and the strategy
 * last, because setting the strategy is what builds the cells and their order.
 */
#include "execution/RepeatTaskListAttributes.h"
#include "execution/TaskAttributes.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

using AttributeChange = std::function<void(TaskAttributes &)>;
// Lets a std::function be stored in a test data column, so a row can carry the edit it makes to
// the attributes.
Q_DECLARE_METATYPE(AttributeChange)

// The options of a task and the repeat settings of a list: their defaults,
// the change rule of their setters, the texts they read and write, which
// changes make a loaded program stale, and the grid with its visiting order.
class TestTaskAttributes : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void setterSignalsOnlyRealChanges_data();
    void setterSignalsOnlyRealChanges();
    void burstSignalsOnceOnALaterTurn();
    void idTexts_data();
    void idTexts();
    void macroTextsAppendEveryPiece();
    void reloadRequired_data();
    void reloadRequired();
    void drawingSuffixInAnyCase_data();
    void drawingSuffixInAnyCase();
    void toolChangeKnownToTheMetaTypes();

    void gridOrders_data();
    void gridOrders();
    void gridCellsRowByRow();
    void randomOrderIsANewPermutationEachCall();
    void geometryAloneKeepsTheCells();
    void hugeGridBuildsNothing();
    void orderText_data();
    void orderText();
    void cellAtFallsBack();
    void hasNextIteration_data();
    void hasNextIteration();
    void counterSignals();
    void copyTakesEverything();
};

void TestTaskAttributes::defaults()
{
    TaskAttributes a;
    QCOMPARE(a.toolNumber(), 1);
    QCOMPARE(a.xyFeedRate(), 1000);
    QCOMPARE(a.arcTollerance(), 0.025);
    QCOMPARE(a.tanBladeFeedRate(), -1.0);
    QCOMPARE(a.tanBladeTurnRate(), -1.0);
    QCOMPARE(a.tanBladeActivationAngle(), 15.0);
    QCOMPARE(a.safeZ(), 20.0);
    QCOMPARE(a.divingRate(), 100.0);
    QCOMPARE(a.direction(), QStringLiteral("clockwise"));
    QVERIFY(a.pauseBeforeTaskStart());
    QVERIFY(a.moveToToolChangePosition());
    QCOMPARE(a.mode(), controller::Tool::Milling);
    QCOMPARE(a.toolChangeType(), TaskAttributes::Manual);
    QVERIFY(a.selectedExecutors().isEmpty());
    QVERIFY(!a.overrideXYFeedRate());

    RepeatTaskListAttributes r;
    // The getter returns a plain int, and QCOMPARE needs both sides to have one type, hence the
    // cast of the enum value.
    QCOMPARE(r.repeatTaskListMode(), int(RepeatTaskListAttributes::Off));
    QCOMPARE(r.repeatCount(), 1);
    QCOMPARE(r.gridSizeX(), 1);
    QCOMPARE(r.gridSizeY(), 1);
    QCOMPARE(r.cellSizeX(), 100.0);
    QCOMPARE(r.strategy(), int(RepeatTaskListAttributes::Random));
    // The grid is already 1 x 1, yet there is no cell: sizes alone build nothing until a strategy
    // is set.
    QVERIFY(r.cells().isEmpty());
    QVERIFY(r.order().isEmpty());
    QVERIFY(!r.hasNextIteration());
    // Without cells or an order the current cell falls back to (-1, -1), the same answer a grid
    // over the limit gives.
    QCOMPARE(r.currentCell(), QPointF(-1, -1));
}

void TestTaskAttributes::setterSignalsOnlyRealChanges_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("announced");
    const double nan = std::nan("");
    // The setter compares with a tolerance: a step of 5e-8 lies under 1e-7 and counts as no
    // change, a step of 1e-6 lies ten times over it and is announced.
    QTest::newRow("within 1e-7") << 0.5 << 0.5 + 5e-8 << false;
    QTest::newRow("beyond 1e-7") << 0.5 << 0.5 + 1e-6 << true;
    // NaN is unequal even to itself, so a plain comparison would announce a change each time NaN
    // is set again. The setter has to take two NaN values as equal.
    QTest::newRow("NaN over NaN") << nan << nan << false;
    QTest::newRow("number over NaN") << nan << 1.0 << true;
}

void TestTaskAttributes::setterSignalsOnlyRealChanges()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, announced);
    TaskAttributes a;
    a.setCutDepth(from);
    // The first set queues a signal of its own. It is drained before the spy exists, so that the
    // count belongs to the second set alone.
    testsupport::drainPostedEvents();
    QSignalSpy spy(a.events(), &AttrEvents::changed);
    a.setCutDepth(to);
    testsupport::drainPostedEvents();
    QCOMPARE(spy.count(), announced ? 1 : 0);
}

void TestTaskAttributes::burstSignalsOnceOnALaterTurn()
{
    TaskAttributes a;
    QSignalSpy spy(a.events(), &AttrEvents::changed);
    a.setToolNumber(4);
    a.setGcodeFile(QStringLiteral("/jobs/a.nc"));
    a.setSafeZ(5);
    // Zero right after three setters shows that none of them emits directly; the drain below then
    // delivers one signal for all three.
    QCOMPARE(spy.count(), 0);
    testsupport::drainPostedEvents();
    QCOMPARE(spy.count(), 1);

    RepeatTaskListAttributes r;
    // The list settings emit from the object itself, where the task options emit through events();
    // the rule of one signal per burst is the same.
    QSignalSpy repeatSpy(&r, &RepeatTaskListAttributes::changed);
    r.setGridSizeX(3);
    r.setRepeatCount(7);
    QCOMPARE(repeatSpy.count(), 0);
    testsupport::drainPostedEvents();
    QCOMPARE(repeatSpy.count(), 1);
}

void TestTaskAttributes::idTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("written");
    // The text written back is the cleaned list, not the text that was read: "3,,5" becomes "3,5".
    // The grid order differs here, where an empty piece becomes 0.
    QTest::newRow("empty pieces skipped") << "3,,5" << QList<int>{3, 5} << "3,5";
    QTest::newRow("not a number is 0") << "a,2" << QList<int>{0, 2} << "0,2";
    QTest::newRow("empty") << "" << QList<int>{} << "";
}

void TestTaskAttributes::idTexts()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    QFETCH(QString, written);
    TaskAttributes a;
    a.setSelectedExecutors(text);
    QCOMPARE(a.selectedExecutors(), ids);
    QCOMPARE(a.selectedExecutorsText(), written);
}

void TestTaskAttributes::macroTextsAppendEveryPiece()
{
    TaskAttributes a;
    a.setMacroAfter(QStringList{QStringLiteral("{a}")});
    a.addMacrosAfter(QStringLiteral("x,,y"));
    // setMacroAfter() replaces the list and addMacrosAfter() extends it, so "{a}" stays first.
    // Splitting "x,,y" gives three pieces, and the empty one in the middle is kept as an entry,
    // unlike in the executor ids.
    QCOMPARE(a.macroAfter(), (QStringList{"{a}", "x", "", "y"}));
    a.addMacrosBefore(QStringLiteral("{b}"));
    QCOMPARE(a.macroBefore(), QStringList{"{b}"});
}

void TestTaskAttributes::reloadRequired_data()
{
    using Change = AttributeChange;
    QTest::addColumn<QString>("file");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("reload");
    const QString nc = QStringLiteral("/jobs/part.nc");
    const QString dxf = QStringLiteral("/jobs/part.dxf");
    QTest::newRow("nothing") << nc << Change([](TaskAttributes &) {}) << false;
    // The same edit gives two answers, by the kind of the source file: cut depth matters for a
    // drawing and not for G-code.
    QTest::newRow("cut depth, G-code") << nc << Change([](TaskAttributes &a) { a.setCutDepth(2); }) << false;
    QTest::newRow("cut depth, drawing") << dxf << Change([](TaskAttributes &a) { a.setCutDepth(2); }) << true;
    QTest::newRow("tolerance, drawing") << dxf << Change([](TaskAttributes &a) { a.setArcTollerance(0.1); }) << true;
    QTest::newRow("work profile") << nc << Change([](TaskAttributes &a) { a.setWorkProfile(3); }) << true;
    QTest::newRow("executors") << nc << Change([](TaskAttributes &a) { a.setSelectedExecutors(QList<int>{2}); })
                               << true;
    QTest::newRow("file") << nc << Change([](TaskAttributes &a) { a.setGcodeFile(QStringLiteral("/b.nc")); }) << true;
    QTest::newRow("mode") << nc << Change([](TaskAttributes &a) { a.setMode(controller::Tool::Laser); }) << true;
    QTest::newRow("feed override") << nc << Change([](TaskAttributes &a) { a.setOverrideXYFeedRate(true); }) << true;
    // This row and the macro row use a drawing, the source for which more options count, and still
    // ask for no reload.
    QTest::newRow("pause") << dxf << Change([](TaskAttributes &a) { a.setPauseBeforeTaskStart(false); }) << false;
    QTest::newRow("macros") << dxf << Change([](TaskAttributes &a) {
        a.setMacroCallBefore(true);
        a.setMacroBefore(QStringList{QStringLiteral("{m}")});
    }) << false;
    QTest::newRow("tool change") << nc << Change([](TaskAttributes &a) { a.setToolNumber(5); }) << false;
}

void TestTaskAttributes::reloadRequired()
{
    using Change = AttributeChange;
    QFETCH(QString, file);
    QFETCH(Change, change);
    QFETCH(bool, reload);
    TaskAttributes a;
    a.setGcodeFile(file);
    TaskAttributes b;
    // The copy equals the original, so the edit is the sole difference between the two. The
    // "nothing" row shows that copying alone asks for no reload.
    b.assign(a);
    change(b);
    QCOMPARE(a.reloadRequired(b), reload);
}

void TestTaskAttributes::drawingSuffixInAnyCase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("drawing");
    QTest::newRow("dxf") << "/a/part.dxf" << true;
    QTest::newRow("DXF") << "/a/part.DXF" << true;
    QTest::newRow("Dxf") << "/a/part.Dxf" << true;
    QTest::newRow("nc") << "/a/part.nc" << false;
    // The suffix is taken from the last part of the path, so ".dxf" in a folder name does not make
    // the file a drawing.
    QTest::newRow("dxf in the folder") << "/a.dxf/part" << false;
}

void TestTaskAttributes::drawingSuffixInAnyCase()
{
    QFETCH(QString, file);
    QFETCH(bool, drawing);
    TaskAttributes a;
    a.setGcodeFile(file);
    QCOMPARE(a.isDxfSource(), drawing);
}

void TestTaskAttributes::toolChangeKnownToTheMetaTypes()
{
    TaskAttributes a;
    const int type = QMetaType::type("ProgramTask::ToolChange");
    QVERIFY(type != QMetaType::UnknownType);
    // The text name has another scope than the C++ type, so both must lead to one id; otherwise
    // code that looks the type up by its text would get a different type.
    QCOMPARE(type, qMetaTypeId<TaskAttributes::ToolChange>());
    const QVariant v = QVariant::fromValue(TaskAttributes::Auto);
    QCOMPARE(v.value<TaskAttributes::ToolChange>(), TaskAttributes::Auto);
}

void TestTaskAttributes::gridOrders_data()
{
    QTest::addColumn<int>("nx");
    QTest::addColumn<int>("ny");
    QTest::addColumn<int>("strategy");
    QTest::addColumn<QList<int>>("order");
    // A cell's index is row * nx + column. With three columns, row 0 is 0, 1, 2 and row 1 runs
    // backwards as 5, 4, 3.
    QTest::newRow("3 x 2 horizontal") << 3 << 2 << int(RepeatTaskListAttributes::HorizontalSerpentine)
                                      << QList<int>{0, 1, 2, 5, 4, 3};
    // Column 0 goes up as 0, 3, column 1 comes back as 4, 1, and column 2 goes up again as 2, 5.
    QTest::newRow("3 x 2 vertical") << 3 << 2 << int(RepeatTaskListAttributes::VerticalSerpentine)
                                    << QList<int>{0, 3, 4, 1, 2, 5};
    // Each row has a single cell, so turning every second row around changes nothing.
    QTest::newRow("1 x 3 horizontal") << 1 << 3 << int(RepeatTaskListAttributes::HorizontalSerpentine)
                                      << QList<int>{0, 1, 2};
    QTest::newRow("0 x 3 is empty") << 0 << 3 << int(RepeatTaskListAttributes::HorizontalSerpentine) << QList<int>{};
}

void TestTaskAttributes::gridOrders()
{
    QFETCH(int, nx);
    QFETCH(int, ny);
    QFETCH(int, strategy);
    QFETCH(QList<int>, order);
    RepeatTaskListAttributes r;
    r.setGridSizeX(nx);
    r.setGridSizeY(ny);
    // The strategy comes after both sizes, since the cells are built from the sizes found at this
    // call.
    r.setStrategy(strategy);
    QCOMPARE(r.order(), order);
    QCOMPARE(r.cells().size(), qMax(0, nx * ny));

    // An unknown strategy keeps the order it finds.
    r.setStrategy(7);
    QCOMPARE(r.order(), order);
}

void TestTaskAttributes::gridCellsRowByRow()
{
    RepeatTaskListAttributes r;
    r.setGridSizeX(2);
    r.setGridSizeY(2);
    r.setGridOriginXMpos(10);
    r.setGridOriginYMpos(20);
    r.setCellSizeX(100);
    r.setCellSizeY(50);
    r.setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    // Index i lies at 10 + (i % 2) * 100 and 20 + (i / 2) * 50, so index 3 gives (110, 70). The
    // cells stay row by row; the strategy turns the order, not this list.
    QCOMPARE(r.cells(), (QList<QPointF>{{10, 20}, {110, 20}, {10, 70}, {110, 70}}));
    // Pass k uses the cell at position k - 1 of the order.
    r.setIteration(2);
    // The order is 0, 1, 3, 2, and the iteration counts from 0: iteration 2 reads position 2,
    // which holds index 3.
    QCOMPARE(r.currentCell(), QPointF(110, 70));
}

void TestTaskAttributes::randomOrderIsANewPermutationEachCall()
{
    RepeatTaskListAttributes r;
    r.setGridSizeX(4);
    r.setGridSizeY(4);
    QList<int> all;
    for (int i = 0; i < 16; ++i)
        all << i;
    QSet<QList<int>> seen;
    // 16! orders: five draws that all come out equal would be no shuffle.
    for (int draw = 0; draw < 5; ++draw) {
        // Setting Random over Random has to shuffle again, so the setter must not return early on
        // an equal value.
        r.setStrategy(RepeatTaskListAttributes::Random);
        QList<int> sorted = r.order();
        std::sort(sorted.begin(), sorted.end());
        // Sorted, each draw must give 0 to 15 again, which shows that the shuffle neither loses
        // nor doubles an index.
        QCOMPARE(sorted, all);
        seen.insert(r.order());
    }
    QVERIFY(seen.size() > 1);
}

void TestTaskAttributes::geometryAloneKeepsTheCells()
{
    RepeatTaskListAttributes r;
    r.setGridSizeX(2);
    r.setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    QCOMPARE(r.cells().size(), 2);
    r.setGridSizeX(5);
    // Still the 2 x 1 grid: the new width waits until a strategy is set, even if it is the one
    // already in use, and then gives 5 x 1 cells.
    QCOMPARE(r.cells().size(), 2);
    r.setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    QCOMPARE(r.cells().size(), 5);
}

void TestTaskAttributes::hugeGridBuildsNothing()
{
    RepeatTaskListAttributes r;
    r.setGridSizeX(3);
    r.setGridSizeY(2);
    // Builds six cells first, so that the checks below can tell a cleared grid from one that was
    // never built.
    r.setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    r.setGridSizeX(10000);
    r.setGridSizeY(10000);
    // Must stand before the call that warns. It also makes the test fail if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("10000 x 10000")));
    r.setStrategy(RepeatTaskListAttributes::Random);
    // 10000 x 10000 is 100 million cells, far over the limit. The six older cells are dropped too,
    // so no pass can run on a grid that no longer matches the sizes.
    QVERIFY(r.cells().isEmpty());
    QVERIFY(r.order().isEmpty());
    QCOMPARE(r.currentCell(), QPointF(-1, -1));
    // The limit itself still builds.
    r.setGridSizeX(1000);
    r.setGridSizeY(1000);
    r.setStrategy(RepeatTaskListAttributes::VerticalSerpentine);
    QCOMPARE(r.cells().size(), 1000000);
}

void TestTaskAttributes::orderText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QString>("written");
    // The empty text counts as one empty piece, and an empty piece reads as 0. The executor ids
    // turn the same text into an empty list.
    QTest::newRow("empty") << "" << QList<int>{0} << "0";
    QTest::newRow("empty piece") << "2,,7" << QList<int>{2, 0, 7} << "2,0,7";
    QTest::newRow("not a number") << "x,3" << QList<int>{0, 3} << "0,3";
    // The order is stored without a check against the cells, of which there are none here; an
    // index outside them is dealt with on reading, in cellAt().
    QTest::newRow("past the grid is kept") << "99" << QList<int>{99} << "99";
}

void TestTaskAttributes::orderText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, order);
    QFETCH(QString, written);
    RepeatTaskListAttributes r;
    r.setGridOrderText(text);
    QCOMPARE(r.order(), order);
    QCOMPARE(r.gridOrderText(), written);
}

void TestTaskAttributes::cellAtFallsBack()
{
    RepeatTaskListAttributes r;
    r.setGridSizeX(2);
    r.setStrategy(RepeatTaskListAttributes::HorizontalSerpentine);
    // Replaces the order but leaves the two cells at (0, 0) and (100, 0). Position 0 now holds
    // index 1, the cell at (100, 0), and position 1 holds index 5, which has no cell.
    r.setGridOrderText(QStringLiteral("1,5"));
    const QPointF fallback(-7, -7);
    QCOMPARE(r.cellAt(0, fallback), QPointF(100, 0));
    QCOMPARE(r.cellAt(1, fallback), fallback); // index outside the cells
    QCOMPARE(r.cellAt(2, fallback), fallback); // position past the order
    QCOMPARE(r.cellAt(-1, fallback), fallback);
}

void TestTaskAttributes::hasNextIteration_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<bool>>("atIterations"); // for iteration 0, 1, 2, 3, 4
    using R = RepeatTaskListAttributes;
    QTest::newRow("Off") << int(R::Off) << 3 << QList<bool>{false, false, false, false, false};
    // There is a next pass while the iteration is below the count: 0, 1 and 2 are, 3 is not.
    QTest::newRow("Cyclic 3") << int(R::Cyclic) << 3 << QList<bool>{true, true, true, false, false};
    QTest::newRow("Cyclic 0 has no end") << int(R::Cyclic) << 0 << QList<bool>{true, true, true, true, true};
    // No grid is built for this row, so the end comes from the repeat count alone and not from the
    // number of cells.
    QTest::newRow("By grid counts alike") << int(R::ByGrid) << 2 << QList<bool>{true, true, false, false, false};
}

void TestTaskAttributes::hasNextIteration()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(QList<bool>, atIterations);
    RepeatTaskListAttributes r;
    r.setRepeatTaskListMode(mode);
    r.setRepeatCount(count);
    for (int i = 0; i < atIterations.size(); ++i) {
        r.setIteration(i);
        QCOMPARE(r.hasNextIteration(), atIterations.at(i));
    }
}

void TestTaskAttributes::counterSignals()
{
    RepeatTaskListAttributes r;
    QSignalSpy spy(&r, &RepeatTaskListAttributes::changed);
    // The counter already stands at 0, so this reset changes nothing and must stay silent; the
    // reset from 1 further down is announced.
    r.resetIteration();
    testsupport::drainPostedEvents();
    QCOMPARE(spy.count(), 0);
    r.nextIteration();
    testsupport::drainPostedEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(r.iteration(), 1);
    r.resetIteration();
    testsupport::drainPostedEvents();
    QCOMPARE(spy.count(), 2);
}

void TestTaskAttributes::copyTakesEverything()
{
    RepeatTaskListAttributes a;
    a.setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    a.setRepeatCount(6);
    a.setGridSizeX(3);
    a.setGridSizeY(2);
    // With a random order, equal lists show that the copy took over the order itself; a copy that
    // shuffled anew would almost surely differ.
    a.setStrategy(RepeatTaskListAttributes::Random);
    a.setIteration(4);
    RepeatTaskListAttributes b;
    b.copyAttributes(a);
    QCOMPARE(b.repeatTaskListMode(), int(RepeatTaskListAttributes::ByGrid));
    QCOMPARE(b.repeatCount(), 6);
    QCOMPARE(b.cells(), a.cells());
    QCOMPARE(b.order(), a.order());
    QCOMPARE(b.iteration(), 4);
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included here, after
// the class it describes.
QCNC_TEST(TestTaskAttributes)
#include "TestTaskAttributes.moc"
