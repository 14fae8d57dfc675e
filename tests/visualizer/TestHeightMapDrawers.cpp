/*
 * Fills small height maps in memory, hands them to the border, grid and interpolation drawers, and
 * compares the vertices, colours and bounds they produce. A typical test lays out the map with
 * defineGrid(), sets heights, makes the drawer rebuild through regeneratedLines() or updateData(),
 * and then reads its vertex lists, in which two neighbouring vertices make one line. init() sets
 * up a new scene rig for each test, through which tests send a machine status or change settings
 * and colours. The last test checks the program drawer that holds the three layers together.
 */
#include "execution/GCodeProgram.h"
#include "program/HeightMapData.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/HeightMapDrawers.h"
#include "visualizer/HeightmapProgramDrawer.h"

#include <QTest>

#include <cmath>

using scenetest::SceneRig;
using scenetest::regeneratedLines;

namespace {

// A 3 x 2 grid (columns x rows) over 20 x 10 mm at (100, 50).
void defineGrid(HeightMapData &map, int columns = 3, int rows = 2)
{
    // With the default counts the points lie 20 / (3 - 1) = 10 mm apart in X and 10 / (2 - 1) = 10
    // mm in Y, at X 100, 110, 120 and Y 50, 60.
    ProbeSettings &s = map.probeSettings();
    s.area.setValue(QRectF(100, 50, 20, 10));
    s.gridX.setValue(columns);
    s.gridY.setValue(rows);
    s.zTop.setValue(2);
    s.zBottom.setValue(-3);
    // The reference point lies off the grid points, so its line cannot be mistaken for one of
    // theirs.
    s.refPointX.setValue(101);
    s.refPointY.setValue(52);
    // Comes after the settings and before heights are set, because measured heights do not survive
    // a change of the grid definition.
    map.applyGridSize();
}

// The height depends on the column alone: with three columns each row reads 0.5, 0.6, 0.7. The
// loops follow the size of the map's table, so the grid must be applied first.
void measureAll(HeightMapData &map, double z = 0.5)
{
    for (int r = 0; r < map.values().rowCount(); ++r) {
        for (int c = 0; c < map.values().columnCount(); ++c)
            map.setValue(r, c, z + 0.1 * c);
    }
}

// Tallies of one rebuilt grid; blue counts the lines that join measured points in the default
// colours.
struct GridCounts
{
    int points = 0;
    int lines = 0;
    int blue = 0;
};

GridCounts countGrid(HeightMapGridDrawer &grid)
{
    grid.updateData();
    GridCounts counts;
    counts.points = grid.points.size();
    // Steps over vertex pairs; the k + 1 bound keeps a lone last vertex from counting as a line.
    // The first vertex decides the colour.
    for (int k = 0; k + 1 < grid.lines.size(); k += 2) {
        ++counts.lines;
        if (grid.lines.at(k).color == Vector3D(0, 0, 1))
            ++counts.blue;
    }
    return counts;
}

} // namespace

// The height map of the probing program in three layers: the probe area's
// border, the probe grid and the interpolated surface.
class TestHeightMapDrawers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void borderAndBounds();
    void gridBeforeAndAfterProbing_data();
    void gridBeforeAndAfterProbing();
    void gridOfOneColumn();
    void pointColours();
    void machineCoordinatesFollowTheWorkOffset_data();
    void machineCoordinatesFollowTheWorkOffset();
    void interpolatedSurface();
    void surfaceSamplesNoMoreThanTheEditorOffers();
    void flatSurfaceHasOneColour();
    void programDrawerLayers();

private:
    // Lives for one test: cleanup() destroys it after the test's local maps and drawers have gone.
    std::unique_ptr<SceneRig> m_rig;
};

void TestHeightMapDrawers::init()
{
    m_rig = std::make_unique<SceneRig>();
}

void TestHeightMapDrawers::cleanup()
{
    m_rig.reset();
}

void TestHeightMapDrawers::borderAndBounds()
{
    HeightMapData map;
    defineGrid(map);
    HeightMapBorderDrawer border(&map);
    // The box spans the probing depth from Z bottom to Z top, although the border itself is drawn
    // at Z 0.
    QCOMPARE(border.localBounds(), BoundingBox(Vector3D(100, 50, -3), Vector3D(120, 60, 2)));
    const QVector<VertexData> &lines = regeneratedLines(&border);
    // Four sides with two vertices each; a corner is stored once for each side that meets there.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(0).position, Vector3D(100, 50, 0));
    QCOMPARE(lines.at(1).position, Vector3D(100, 60, 0));
    QCOMPARE(lines.at(3).position, Vector3D(120, 60, 0));
    QCOMPARE(lines.at(0).color, Vector3D(1, 0, 0));
    // A new area moves the border and the bounds.
    map.probeSettings().area.setValue(QRectF(0, 0, 5, 5));
    QCOMPARE(regeneratedLines(&border).at(3).position, Vector3D(5, 5, 0));
    QCOMPARE(border.localBounds().max(), Vector3D(5, 5, 2));
}

void TestHeightMapDrawers::gridBeforeAndAfterProbing_data()
{
    QTest::addColumn<int>("measured");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("lines");
    // The first and last rows both expect 7 lines, so only this count tells waiting lines from
    // joined ones.
    QTest::addColumn<int>("blue");
    // Nothing measured: a vertical line per point and the reference point's.
    QTest::newRow("none measured") << 0 << 0 << 7 << 0;
    // Row 0 measured: its three points joined (two lines); the rest waits,
    // with the reference point's line.
    QTest::newRow("first row") << 3 << 3 << 6 << 2;
    // All measured: points joined in rows (4) and columns (3), no reference.
    QTest::newRow("all measured") << 6 << 6 << 7 << 7;
}

void TestHeightMapDrawers::gridBeforeAndAfterProbing()
{
    QFETCH(int, measured);
    QFETCH(int, points);
    QFETCH(int, lines);
    QFETCH(int, blue);
    HeightMapData map;
    defineGrid(map);
    HeightMapGridDrawer grid(&map);
    QCOMPARE(grid.pointSize(), 4.0);
    // Fills row by row through the default three columns: i = 4 is row 1, column 1.
    for (int i = 0; i < measured; ++i)
        map.setValue(i / 3, i % 3, 1.0);
    const GridCounts counts = countGrid(grid);
    QCOMPARE(counts.points, points);
    QCOMPARE(counts.lines, lines);
    QCOMPARE(counts.blue, blue);
    // With nothing measured the lines follow the points in order: row 1, column 2 is point 1 * 3 +
    // 2 = 5, so its line starts at vertex 10, and the reference line comes next at 12.
    if (measured == 0) {
        // The unmeasured point at (row 1, column 2), from Z top to Z bottom.
        QCOMPARE(grid.lines.at(10).position, Vector3D(120, 60, 2));
        QCOMPARE(grid.lines.at(11).position, Vector3D(120, 60, -3));
        // The reference point's line.
        QCOMPARE(grid.lines.at(12).position, Vector3D(101, 52, 2));
    }
}

void TestHeightMapDrawers::gridOfOneColumn()
{
    HeightMapData map;
    // One column leaves no gap to divide the width by: 20 / (1 - 1) has no value, so the step must
    // be treated as 0.
    defineGrid(map, 1, 3);
    HeightMapGridDrawer grid(&map);
    grid.updateData();
    // Column step 0: every point of a row at the area's X.
    for (int k = 0; k < 6; ++k)
        QCOMPARE(grid.lines.at(k).position[0], 100.0f);
    // The rows are 10 / (3 - 1) = 5 mm apart; vertex 4 starts the third row's line, at Y 50 + 2 *
    // 5 = 60.
    QCOMPARE(grid.lines.at(4).position[1], 60.0f);
}

void TestHeightMapDrawers::pointColours()
{
    HeightMapData map;
    defineGrid(map);
    HeightMapGridDrawer grid(&map);
    // Four different colours, so a vertex shows which state was chosen for its point.
    grid.setBaseColor(QColor("#ffff00"));
    grid.setMeasuredColor(QColor("#0000ff"));
    grid.setSelectedColor(QColor("#00ff00"));
    grid.setExcludedColor(QColor("#ff0000"));
    map.setValue(0, 0, 1.0);
    map.excludedPoints().set(0, 1, true);
    map.excludedPoints().set(0, 2, true);
    map.selectedPoints().set(0, 2, true);
    // Called only to rebuild the grid; the counts are not needed.
    countGrid(grid);
    // The measured point (0, 0) moves to the points list and has no waiting line. The lines
    // therefore start at column 1: vertex 0 is (0, 1), vertex 2 is (0, 2) and vertex 4 is (1, 0).
    QCOMPARE(grid.points.at(0).color, colorVector(QColor("#0000ff")));
    QCOMPARE(grid.lines.at(0).color, colorVector(QColor("#ff0000")));
    // Selected wins over excluded.
    QCOMPARE(grid.lines.at(2).color, colorVector(QColor("#00ff00")));
    QCOMPARE(grid.lines.at(4).color, colorVector(QColor("#ffff00")));
}

void TestHeightMapDrawers::machineCoordinatesFollowTheWorkOffset_data()
{
    QTest::addColumn<int>("coordType");
    QTest::addColumn<Vector3D>("corner");
    // Machine positions lose the work offset: 100 - 30 = 70 and 50 - (-20) = 70.
    QTest::newRow("machine coordinates") << 1 << Vector3D(70, 70, 0);
    QTest::newRow("work coordinates") << 0 << Vector3D(100, 50, 0);
}

void TestHeightMapDrawers::machineCoordinatesFollowTheWorkOffset()
{
    QFETCH(int, coordType);
    QFETCH(Vector3D, corner);
    HeightMapData map;
    defineGrid(map);
    map.probeSettings().coordType.setValue(coordType);
    // Heights measured for another grid definition would go: the map takes
    // the coordinate kind first.
    map.applyGridSize();
    // Heights go in after the grid is applied, or there would be nothing to draw at the checked
    // corner.
    measureAll(map);
    map.drawSettings().interpolationStepX.setValue(3);
    map.drawSettings().interpolationStepY.setValue(2);
    HeightMapBorderDrawer border(&map);
    HeightMapGridDrawer grid(&map);
    HeightMapInterpolationDrawer surface(&map);
    // The layers are built and connected before the status arrives, so they have to follow an
    // offset that changes later.
    for (HeightMapDrawable *layer : std::initializer_list<HeightMapDrawable *>{&border, &grid, &surface})
        MainProviderInheritable().handDownTo(layer);
    // WCO carries the work offset. Its Z of 7 must leave the heights alone: the checks below
    // expect 0.5 in both rows of the table.
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:30.000,-20.000,7.000>"));
    QCOMPARE(regeneratedLines(&border).at(0).position, corner);
    grid.updateData();
    QCOMPARE(grid.points.at(0).position, Vector3D(corner[0], corner[1], 0.5f));
    QVERIFY_NEAR(regeneratedLines(&surface).at(0).position, Vector3D(corner[0], corner[1], 0.5f));
}

void TestHeightMapDrawers::interpolatedSurface()
{
    HeightMapData map;
    defineGrid(map);
    HeightMapDrawSettings &draw = map.drawSettings();
    draw.interpolationStepX.setValue(5);
    draw.interpolationStepY.setValue(3);
    HeightMapInterpolationDrawer surface(&map);
    QCoreApplication::sendPostedEvents();
    // Nothing measured: no heights, nothing drawn.
    QCOMPARE(surface.rowCount(), 3);
    // The settings count samples, not gaps: 5 over 20 mm puts one every 5 mm.
    QCOMPARE(surface.columnCount(), 5);
    // NaN stands for a height that is not known yet.
    QVERIFY(std::isnan(surface.height(1, 1)));
    QVERIFY(regeneratedLines(&surface).isEmpty());

    // A plane rising 0.1 a column step (10 mm): 0.05 a millimetre in X.
    measureAll(map);
    QVERIFY(near(surface.height(0, 0), 0.5, 1e-9));
    // The arguments are row, then column. Column 4 is the far edge at X 120; column 2 lies at X
    // 110, right on the middle probe column, hence 0.6.
    QVERIFY(near(surface.height(2, 4), 0.7, 1e-9));
    QVERIFY(near(surface.height(1, 2), 0.6, 1e-9));
    QVERIFY(near(surface.minimum(), 0.5, 1e-9));
    QVERIFY(near(surface.maximum(), 0.7, 1e-9));
    // A mesh of 3 rows of 4 lines and 5 columns of 2 lines.
    const QVector<VertexData> &lines = regeneratedLines(&surface);
    // 12 lines along the rows and 10 along the columns, two vertices each: 44.
    QCOMPARE(lines.size(), 2 * (3 * 4 + 5 * 2));
    // Red at the top, blue at the bottom.
    QCOMPARE(surface.heightColor(0.7).hueF(), 0.0);
    // The colour scale runs between the surface's own minimum and maximum, so the lowest height
    // takes the blue end.
    QVERIFY(near(surface.heightColor(0.5).hueF(), 0.67, 1e-3));
    QCOMPARE(lines.at(0).color, colorVector(surface.heightColor(0.5)));
}

void TestHeightMapDrawers::surfaceSamplesNoMoreThanTheEditorOffers()
{
    // Steps far beyond the editor's 1000, set by other means than a file
    // (which keeps them in range): the surface is sampled at most 1000 x
    // 1000 times, not 20000 x 20000 (3.2 GB).
    HeightMapData map;
    defineGrid(map);
    measureAll(map);
    map.drawSettings().interpolationStepX.setValue(20000);
    map.drawSettings().interpolationStepY.setValue(3);
    HeightMapInterpolationDrawer surface(&map);
    // The cap works on each direction by itself; the 3 rows stay as set.
    QCOMPARE(surface.columnCount(), HeightMapData::maxInterpolationSteps);
    QCOMPARE(surface.rowCount(), 3);
    // The last of the capped samples still reaches the far edge, so fewer samples cover the same
    // area.
    QVERIFY(near(surface.height(0, HeightMapData::maxInterpolationSteps - 1), 0.7, 1e-9));
    // NaN cannot be turned into a count; it must give an empty surface.
    map.drawSettings().interpolationStepY.setValue(std::nan(""));
    // Posted events are delivered before the check, so a rebuild put off to the event loop has
    // happened by then.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(surface.rowCount(), 0);
}

void TestHeightMapDrawers::flatSurfaceHasOneColour()
{
    HeightMapData map;
    defineGrid(map);
    for (int c = 0; c < 3; ++c) {
        map.setValue(0, c, 1.25);
        map.setValue(1, c, 1.25);
    }
    map.drawSettings().interpolationStepX.setValue(4);
    map.drawSettings().interpolationStepY.setValue(4);
    HeightMapInterpolationDrawer surface(&map);
    // With no span between lowest and highest, placing a height between them would divide by zero.
    QCOMPARE(surface.minimum(), surface.maximum());
    const QColor color = surface.heightColor(1.25);
    QVERIFY(color.isValid());
    // Half of the blue end's 0.67: a flat surface takes the middle of the scale.
    QVERIFY(near(color.hueF(), 0.335, 1e-3));
    for (const VertexData &v : regeneratedLines(&surface))
        QCOMPARE(v.color, colorVector(color));
}

void TestHeightMapDrawers::programDrawerLayers()
{
    GCodeProgram probing;
    // The map is tied to the program through this constructor argument, and heightMapDataOf()
    // finds it from the program; one without a map gives null.
    auto *map = new HeightMapData(&probing);
    defineGrid(*map);
    QCOMPARE(HeightmapProgramDrawer::heightMapDataOf(&probing), map);
    GCodeProgram other;
    QVERIFY(!HeightmapProgramDrawer::heightMapDataOf(&other));

    // Set before the drawer is connected, so the grid has to pick up the current value and not
    // wait for a change.
    m_rig->settings->lineWidth.setValue(2.5);
    auto *drawer = new HeightmapProgramDrawer(&probing, map);
    MainProviderInheritable().handDownTo(drawer);
    QCOMPARE(drawer->drawables(), QList<ADrawable *>({drawer->border(), drawer->grid(), drawer->interpolation()}));
    QCOMPARE(drawer->grid()->lineWidth(), 2.5);
    // The draw settings show the layers.
    QVERIFY(!drawer->border()->isVisible() && !drawer->grid()->isVisible() && !drawer->interpolation()->isVisible());
    // Switched on after the drawer was built, so visibility has to follow the setting as it
    // changes.
    map->drawSettings().showGrid.setValue(true);
    QVERIFY(drawer->grid()->isVisible());
    // Nothing is measured, so the first line is a waiting one in the base colour, and the rebuild
    // must use the new value.
    m_rig->setColor("HeightmapPointBase", QStringLiteral("#123456"));
    drawer->grid()->updateData();
    QCOMPARE(drawer->grid()->lines.first().color, colorVector(QColor("#123456")));
}

QCNC_TEST(TestHeightMapDrawers)
#include "TestHeightMapDrawers.moc"
