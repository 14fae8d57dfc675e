/*
 * Drives the height map editor through its form and compares the fields, the message boxes and the
 * map behind them. Apart from the first test, which fills the settings itself, the tests start
 * from Editor: a 3 x 2 grid over 20 x 10, with or without heights, because the heights decide
 * whether a grid edit asks first. Edits, questions and answers take effect through posted events,
 * so the tests drain these before they look. Data-driven tests build a fresh rig for each row, and
 * no state passes from one test to the next.
 */
#include "probing/ui/HeightMapDataWidget.h"
#include "probing/ui/HeightMapTableModel.h"
#include "tests/probing/ProbingRig.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include "controller/config/Config.h"
#include "ui_HeightMapDataWidget.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QTest>

#include <cmath>

using probingtest::ProbingRig;

// The editor of the probed height map, driven as the operator does: its
// fields from the settings, grid edits with and without the reset question,
// the automatic border, excluding points and the table's columns.
class TestHeightMapDataWidget : public QObject
{
    Q_OBJECT
private slots:
    void settingsFillTheFields();
    void gridEditOfAProbedMapAsks_data();
    void gridEditOfAProbedMapAsks();
    void oneAnswerForTwoEdits();
    void editWithoutHeightsAppliesAtOnce();
    void autoBorder_data();
    void autoBorder();
    void areaWithoutExtentIsRefused_data();
    void areaWithoutExtentIsRefused();
    void excludeAndIncludePoints();
    void columnsStretchWhenThereIsRoom();
    void loadFile();
    void mapBeyondTheTravelIsRefused_data();
    void mapBeyondTheTravelIsRefused();
    void runningProgramLocksTheSettings();
    void screenshots();
};

namespace {

// Types the text into the field and ends the edit with Return.
void type(QDoubleSpinBox *box, const QString &text)
{
    // Posted events are left to the caller, which lets a test type into two fields before the
    // editor reacts to either.
    box->setFocus();
    // With the old text selected, the keys replace it; otherwise they would be inserted into the
    // number already there.
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The editor in probe mode over a map with the fields' grid (3 x 2 over
// 20 x 10), every point probed.
struct Editor
{
    ProbingRig rig;
    // Both pointers are borrowed: the rig's host widget is the parent of the panel and deletes it,
    // so they are valid as long as the rig lives.
    HeightMapDataWidget *w = nullptr;
    Ui::HeightMapDataWidget *ui = nullptr;

    explicit Editor(bool probed = true)
    {
        // Set before create(), which loads the settings into the panel's fields.
        rig.settings->heightmapBorderWidth.setValue(20);
        rig.settings->heightmapBorderHeight.setValue(10);
        rig.settings->heightmapGridX.setValue(3);
        rig.settings->heightmapGridY.setValue(2);
        w = rig.create<HeightMapDataWidget>();
        ui = w->form();
        // Carries the fields over to the map. The drain that follows lets the grid become 3 x 2
        // before heights are written into it.
        w->applySettings();
        testsupport::drainPostedEvents();
        if (probed) {
            // The heights run from 0 at point (0, 0) to 0.1 * (1 + 2) = 0.3 at point (1, 2), the
            // value that a later test looks for.
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 3; ++c)
                    rig.map()->setValue(r, c, 0.1 * (r + c));
            }
        }
    }
};

} // namespace

void TestHeightMapDataWidget::settingsFillTheFields()
{
    ProbingRig rig;
    MainSettings &s = *rig.settings;
    // The values differ from one another where they can, so that a field bound to the wrong
    // setting shows up. The grid's X count and the interpolation step in Y are 1 on purpose, below
    // what their fields accept.
    s.heightmapBorderX.setValue(-5);
    s.heightmapBorderY.setValue(7.5);
    s.heightmapBorderWidth.setValue(40);
    s.heightmapBorderHeight.setValue(30);
    s.heightmapBorderShow.setValue(true);
    s.heightmapGridX.setValue(1);
    s.heightmapGridY.setValue(4);
    s.heightmapGridZTop.setValue(3);
    s.heightmapGridZBottom.setValue(-2);
    s.heightmapGridShow.setValue(false);
    s.heightmapCoordType.setValue(1);
    s.heightmapRefPointX.setValue(12);
    s.heightmapRefPointY.setValue(-4);
    s.heightmapInterpolationStepX.setValue(25);
    s.heightmapInterpolationStepY.setValue(1);
    s.heightmapInterpolationType.setValue(0);
    s.heightmapInterpolationShow.setValue(true);
    s.heightmapProbingFeed.setValue(75);
    HeightMapDataWidget *w = rig.create<HeightMapDataWidget>();
    Ui::HeightMapDataWidget *ui = w->form();

    QCOMPARE(ui->txtHeightMapBorderX->value(), -5.0);
    QCOMPARE(ui->txtHeightMapBorderY->value(), 7.5);
    QCOMPARE(ui->txtHeightMapBorderWidth->value(), 40.0);
    QCOMPARE(ui->txtHeightMapBorderHeight->value(), 30.0);
    QVERIFY(ui->chkHeightMapBorderShow->isChecked());
    // Below the field's minimum: the minimum shows.
    QCOMPARE(ui->txtHeightMapGridX->value(), 2.0);
    QCOMPARE(ui->txtHeightMapGridY->value(), 4.0);
    QCOMPARE(ui->txtHeightMapGridZTop->value(), 3.0);
    QCOMPARE(ui->txtHeightMapGridZBottom->value(), -2.0);
    QVERIFY(!ui->chkHeightMapGridShow->isChecked());
    QCOMPARE(ui->cboCoordType->currentIndex(), 1);
    QCOMPARE(ui->txtRefPointX->value(), 12.0);
    QCOMPARE(ui->txtRefPointY->value(), -4.0);
    QCOMPARE(ui->txtHeightMapInterpolationStepX->value(), 25.0);
    // The setting is 1; this field too shows its minimum of 2.
    QCOMPARE(ui->txtHeightMapInterpolationStepY->value(), 2.0);
    QCOMPARE(ui->cboHeightMapInterpolationType->currentIndex(), 0);
    QVERIFY(!ui->cboHeightMapInterpolationType->isEnabled());
    QVERIFY(ui->chkHeightMapInterpolationShow->isChecked());
    // The draw settings reach the map at once.
    QVERIFY(rig.map()->drawSettings().showInterpolation.value());
    QCOMPARE(rig.map()->drawSettings().interpolationStepX.value(), 25.0);

    // Applied: the map has the fields' grid and the feed of the settings.
    w->applySettings();
    testsupport::drainPostedEvents();
    const ProbeSettings &p = rig.map()->probeSettings();
    // The map takes the count from the field, which was raised to 2, and not the 1 that stands in
    // the settings.
    QCOMPARE(rig.map()->values().columnCount(), 2);
    QCOMPARE(rig.map()->values().rowCount(), 4);
    QCOMPARE(p.area.value(), QRectF(-5, 7.5, 40, 30));
    QCOMPARE(p.feed.value(), 75);
    QCOMPARE(p.coordType.value(), 1);
    QCOMPARE(p.refPointY.value(), -4.0);
    // The program's first line is built from the same values: F75 is the probing feed and Z3 the
    // top of the grid.
    QCOMPARE(rig.probe->programData()->line(0)->toString(), QStringLiteral("G21G90F75G0Z3"));

    // Taken back into the settings with the other bound widgets.
    ui->txtRefPointX->setValue(13);
    // Up to this call the setting still holds 12; the field's 13 gets there through saveAll().
    w->saveAll();
    QCOMPARE(s.heightmapRefPointX.value(), 13.0);
}

void TestHeightMapDataWidget::gridEditOfAProbedMapAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Runs once for each answer. Yes must give the new grid without heights, No must restore the field
// and leave the map as it was.
void TestHeightMapDataWidget::gridEditOfAProbedMapAsks()
{
    QFETCH(bool, yes);
    Editor e;
    // The grid has 3 columns, so 5 is a real change and the heights in the map make it a question.
    type(e.ui->txtHeightMapGridX, QStringLiteral("5"));
    testsupport::drainPostedEvents();
    QList<QMessageBox *> boxes = ProbingRig::boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Changing grid settings will reset probe data. Continue?"));
    QCOMPARE(boxes.first()->icon(), QMessageBox::Warning);
    // Return accepts the change and Escape declines it.
    QCOMPARE(boxes.first()->defaultButton(), boxes.first()->button(QMessageBox::Yes));
    QCOMPARE(boxes.first()->escapeButton(), boxes.first()->button(QMessageBox::No));
    // Nothing changes while the question is open.
    QCOMPARE(e.rig.map()->values().columnCount(), 3);
    // The editor marks the open question with this property, and it has to be cleared again
    // whichever button is pressed.
    QVERIFY(e.w->property("change_dialog_visible").toBool());

    ProbingRig::answer(boxes.first(), yes ? QMessageBox::Yes : QMessageBox::No);
    QVERIFY(!e.w->property("change_dialog_visible").toBool());
    const DoubleTable &values = e.rig.map()->values();
    if (yes) {
        QCOMPARE(values.columnCount(), 5);
        // The old heights belong to points 10 mm apart, while five columns over a width of 20 lie
        // 5 mm apart, so none are carried over.
        QVERIFY(!values.hasValues());
        QCOMPARE(e.ui->txtHeightMapGridX->value(), 5.0);
    } else {
        QCOMPARE(values.columnCount(), 3);
        // This is the height Editor wrote at row 1, column 2: 0.1 * (1 + 2).
        QCOMPARE(values.value(1, 2), 0.3);
        QCOMPARE(e.ui->txtHeightMapGridX->value(), 3.0);
    }
    QVERIFY(ProbingRig::boxes().isEmpty());
}

// Two fields are edited before the events are drained, and a single question must cover both. The
// sequence runs twice, first declined and then accepted.
void TestHeightMapDataWidget::oneAnswerForTwoEdits()
{
    Editor e;
    type(e.ui->txtHeightMapGridY, QStringLiteral("4"));
    // Typed without a drain after the first edit, so both changes are pending when the question
    // comes up.
    type(e.ui->txtHeightMapGridZBottom, QStringLiteral("-3"));
    testsupport::drainPostedEvents();
    QCOMPARE(ProbingRig::boxes().size(), 1);
    ProbingRig::answer(ProbingRig::boxes().first(), QMessageBox::No);
    // No takes back both fields, not just the one edited last. The 2 comes from Editor; the -1 is
    // the default setting, which Editor leaves alone.
    QCOMPARE(e.ui->txtHeightMapGridY->value(), 2.0);
    QCOMPARE(e.ui->txtHeightMapGridZBottom->value(), -1.0);

    // The same edits once more: a declined question must not keep the next one from being asked,
    // nor leave a half-applied value behind.
    type(e.ui->txtHeightMapGridY, QStringLiteral("4"));
    type(e.ui->txtHeightMapGridZBottom, QStringLiteral("-3"));
    testsupport::drainPostedEvents();
    QCOMPARE(ProbingRig::boxes().size(), 1);
    ProbingRig::answer(ProbingRig::boxes().first(), QMessageBox::Yes);
    QCOMPARE(e.rig.map()->values().rowCount(), 4);
    QCOMPARE(e.rig.map()->probeSettings().zBottom.value(), -3.0);
}

void TestHeightMapDataWidget::editWithoutHeightsAppliesAtOnce()
{
    // Built without heights, so there is nothing a grid edit could destroy and no reason to ask.
    Editor e(false);
    type(e.ui->txtHeightMapGridZTop, QStringLiteral("4.5"));
    testsupport::drainPostedEvents();
    QVERIFY(ProbingRig::boxes().isEmpty());
    QCOMPARE(e.rig.map()->probeSettings().zTop.value(), 4.5);

    // A probed map whose feed changes in the settings keeps its heights.
    e.rig.map()->setValue(0, 0, 0.25);
    // The feed has no field in this test; it goes from the settings to the map through
    // applySettings(). The grid stays the same, so the height written above must survive.
    e.rig.settings->heightmapProbingFeed.setValue(80);
    e.w->applySettings();
    testsupport::drainPostedEvents();
    QVERIFY(ProbingRig::boxes().isEmpty());
    QCOMPARE(e.rig.map()->probeSettings().feed.value(), 80);
    QCOMPARE(e.rig.map()->values().value(0, 0), 0.25);
    // A value entered again unchanged is no edit.
    type(e.ui->txtHeightMapGridZTop, QStringLiteral("4.5"));
    testsupport::drainPostedEvents();
    QVERIFY(ProbingRig::boxes().isEmpty());
}

// The first row expects the rectangle from (-300, -200) to (0, 0), the travel of 300 x 200 lying
// on the negative side of the machine's zero. The second expects a fixed 100 x 100, as there is no
// program to measure.
void TestHeightMapDataWidget::autoBorder_data()
{
    QTest::addColumn<int>("coordType");
    QTest::addColumn<QRectF>("border");
    QTest::newRow("machine travel") << 1 << QRectF(-300, -200, 300, 200);
    QTest::newRow("work, no program") << 0 << QRectF(0, 0, 100, 100);
}

void TestHeightMapDataWidget::autoBorder()
{
    QFETCH(int, coordType);
    QFETCH(QRectF, border);
    Editor e(false);
    controller::config::Config *config = e.rig.controller->config();
    // Settings 130 and 131 hold the travel on X and Y. They have to be set before the Auto button
    // is clicked, because the controller is not connected and has no board to read them from.
    QVERIFY(config->setValue(130, 300.0));
    QVERIFY(config->setValue(131, 200.0));
    QVERIFY(config->setValue(23, 0));
    e.ui->cboCoordType->setCurrentIndex(coordType);
    testsupport::drainPostedEvents();
    QCOMPARE(e.rig.map()->probeSettings().coordType.value(), coordType);

    QTest::mouseClick(e.ui->cmdHeightMapBorderAuto, Qt::LeftButton);
    testsupport::drainPostedEvents();
    QCOMPARE(QRectF(e.ui->txtHeightMapBorderX->value(), e.ui->txtHeightMapBorderY->value(),
                    e.ui->txtHeightMapBorderWidth->value(), e.ui->txtHeightMapBorderHeight->value()),
             border);
    // The map has no heights, so the new border reaches it without a question.
    QCOMPARE(e.rig.map()->probeSettings().area.value(), border);
}

// A row with a field name types the text into that field. The last row leaves the name empty,
// which makes the test press Auto instead.
void TestHeightMapDataWidget::areaWithoutExtentIsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("width 0") << "txtHeightMapBorderWidth" << "0";
    QTest::newRow("height 0") << "txtHeightMapBorderHeight" << "0";
    QTest::newRow("negative width") << "txtHeightMapBorderWidth" << "-20";
    QTest::newRow("Auto over a machine without X travel") << "" << "";
}

void TestHeightMapDataWidget::areaWithoutExtentIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    // Without heights an accepted edit would apply at once.
    Editor e(false);
    // The area Editor sets up. It is checked first, so that the comparisons at the end prove that
    // nothing moved.
    const QRectF area(0, 0, 20, 10);
    QCOMPARE(e.rig.map()->probeSettings().area.value(), area);
    if (field.isEmpty()) {
        controller::config::Config *config = e.rig.controller->config();
        // No travel on X gives the automatic border a width of 0 while its height is a valid 200,
        // so one bad side must be enough for a refusal.
        QVERIFY(config->setValue(130, 0.0));
        QVERIFY(config->setValue(131, 200.0));
        QVERIFY(config->setValue(23, 0));
        e.ui->cboCoordType->setCurrentIndex(1);
        testsupport::drainPostedEvents();
        QCOMPARE(e.rig.map()->probeSettings().coordType.value(), 1);
        QTest::mouseClick(e.ui->cmdHeightMapBorderAuto, Qt::LeftButton);
    } else {
        // The row's text is the object name of the spin box in the form; a name that matches
        // nothing would give a null pointer here.
        type(e.w->findChild<QDoubleSpinBox *>(field), text);
    }
    testsupport::drainPostedEvents();
    const QList<QMessageBox *> boxes = ProbingRig::boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Warning);
    QCOMPARE(boxes.first()->text(), QStringLiteral("The width and the height of the probe area must be above 0."));
    ProbingRig::answer(boxes.first(), QMessageBox::Ok);
    // Neither the map nor the fields take it.
    QCOMPARE(e.rig.map()->probeSettings().area.value(), area);
    QCOMPARE(QRectF(e.ui->txtHeightMapBorderX->value(), e.ui->txtHeightMapBorderY->value(),
                    e.ui->txtHeightMapBorderWidth->value(), e.ui->txtHeightMapBorderHeight->value()),
             area);
}

// Selects two points in the table, excludes both through the context menu, then includes one of
// them again. The map's own point sets are checked along with what the table shows.
void TestHeightMapDataWidget::excludeAndIncludePoints()
{
    Editor e;
    QTableView *table = e.ui->tblHeightMap;
    HeightMapTableModel *model = e.w->model();
    QCOMPARE(table->model(), model);
    // The top row of the table is grid row 1.
    table->selectionModel()->select(QItemSelection(model->index(0, 1), model->index(0, 2)),
                                    QItemSelectionModel::Select);
    QVERIFY(e.rig.map()->selectedPoints().contains(1, 1));
    QVERIFY(e.rig.map()->selectedPoints().contains(1, 2));

    // Emitted directly in place of a right click, which spares the test from showing the table.
    emit table->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = e.w->contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Exclude points"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Include points"));
    menu->actions().at(0)->trigger();
    menu->close();
    QVERIFY(e.rig.map()->excludedPoints().contains(1, 1));
    QVERIFY(e.rig.map()->excludedPoints().contains(1, 2));
    // Grid row 0 was not selected. Excluding it would mean that table rows and grid rows are mixed
    // up.
    QVERIFY(!e.rig.map()->excludedPoints().contains(0, 1));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("\u00d7"));

    // Leaves just the point at column 1 selected, so Include must act on that one and keep column
    // 2 excluded.
    table->selectionModel()->select(model->index(0, 2), QItemSelectionModel::Deselect);
    emit table->customContextMenuRequested(QPoint(5, 5));
    // The menu is made once and used again, so the pointer from the first request is still good.
    QCOMPARE(e.w->contextMenu(), menu);
    menu->actions().at(1)->trigger();
    menu->close();
    QVERIFY(!e.rig.map()->excludedPoints().contains(1, 1));
    QVERIFY(e.rig.map()->excludedPoints().contains(1, 2));
}

namespace {

// A hidden widget gets its resize event only when shown: hand it over as the
// window system would.
void resizeTo(QWidget *w, int width)
{
    // Taken before the resize, as the event has to carry both the new and the old size.
    const QSize old = w->size();
    w->resize(width, 400);
    // Fails if a minimum width kept the widget from shrinking or growing as asked. In a helper
    // this macro returns from the helper alone, so the calling test goes on.
    QCOMPARE(w->width(), width);
    QResizeEvent event(w->size(), old);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

void TestHeightMapDataWidget::columnsStretchWhenThereIsRoom()
{
    Editor e;
    QHeaderView *header = e.ui->tblHeightMap->horizontalHeader();
    QCOMPARE(header->defaultSectionSize(), 60);
    // Three columns of 60 need 180. At 181 there is room to spare and they stretch; at exactly 180
    // they do not.
    resizeTo(e.w, 3 * 60 + 1);
    testsupport::drainPostedEvents();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    resizeTo(e.w, 3 * 60);
    testsupport::drainPostedEvents();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    // More columns need more room.
    resizeTo(e.w, 4 * 60 + 20);
    testsupport::drainPostedEvents();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    // No resize follows: the change of the column count alone has to make the editor decide again.
    e.rig.map()->probeSettings().gridX.setValue(5);
    testsupport::drainPostedEvents();
    QCOMPARE(header->count(), 5);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
}

void TestHeightMapDataWidget::loadFile()
{
    testsupport::TempDir dir;
    // The first line is the area as X, Y, width and height. The second has the grid of 4 x 3, the
    // bottom and top Z, the coordinate type and the reference point. The third holds the
    // interpolation, with 12 as its step in X. Three rows of four heights follow, matching the
    // grid.
    QVERIFY(dir.write(QStringLiteral("plate.map"), "1;2;30;40\r\n4;3;-2;5;1;6;7\r\n0;12;8\r\n"
                                                   "0;0;0;0\r\n0;0;0;0\r\n0;0;0;0\r\n"));
    Editor e(false);
    e.w->loadFile(dir.filePath(QStringLiteral("plate.map")));
    testsupport::drainPostedEvents();
    QVERIFY(ProbingRig::boxes().isEmpty());
    // The fields follow the file, without asking although the map has heights.
    QCOMPARE(e.ui->txtHeightMapBorderX->value(), 1.0);
    QCOMPARE(e.ui->txtHeightMapBorderHeight->value(), 40.0);
    QCOMPARE(e.ui->txtHeightMapGridX->value(), 4.0);
    QCOMPARE(e.ui->txtHeightMapGridY->value(), 3.0);
    QCOMPARE(e.ui->txtHeightMapGridZBottom->value(), -2.0);
    QCOMPARE(e.ui->txtHeightMapGridZTop->value(), 5.0);
    QCOMPARE(e.ui->cboCoordType->currentIndex(), 1);
    QCOMPARE(e.ui->txtRefPointY->value(), 7.0);
    QCOMPARE(e.ui->txtHeightMapInterpolationStepX->value(), 12.0);
    // The last point of the 3 x 4 table, which shows that the rows were read to their end.
    QCOMPARE(e.rig.map()->values().value(2, 3), 0.0);

    const QString missing = dir.filePath(QStringLiteral("gone.map"));
    // Loaded over a good map on purpose: the failure must leave the fields and the file name of
    // plate.map in place.
    e.w->loadFile(missing);
    testsupport::drainPostedEvents();
    const QList<QMessageBox *> boxes = ProbingRig::boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Can't open file:\n") + missing);
    QCOMPARE(e.ui->txtHeightMapGridX->value(), 4.0);
    QCOMPARE(e.rig.map()->fileName(), dir.filePath(QStringLiteral("plate.map")));
}

// The rows differ in the file's first line, the area, and share the rest: a 2 x 2 grid with its
// four heights. An empty text stands for a file that must load.
void TestHeightMapDataWidget::mapBeyondTheTravelIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("told"); // empty: loaded
    const QByteArray rest = "2;2;-1;1;0;0;0\r\n0;12;8\r\n0;0\r\n0;0\r\n";
    // A machine of 1015 x 500 mm.
    QTest::newRow("wider than X's travel") << "0;0;1100;10\r\n" + rest
                                           << "line 1: the probe area is 1100.000 mm wide, more than the machine's "
                                              "travel on X, 1015.000 mm ($130).";
    QTest::newRow("deeper than Y's travel") << "0;0;10;600\r\n" + rest << "line 1: the probe area is 600.000 mm deep";
    // Each field within 99,999.999: Probe went to "G0X99999Y99999".
    QTest::newRow("the far corner beyond any machine") << "99999;99999;99999;99999\r\n" + rest
                                                       << "line 1: the probe area reaches X 199998.000 Y 199998.000";
    // Exactly as large as the travel, so the limit itself is still accepted.
    QTest::newRow("within the travel") << "0;0;1015;500\r\n" + rest << QString();
}

// A map file opened in the editor on a machine whose travel the board has
// given: one the machine cannot reach is refused naming its line, and the
// map stays as it was.
void TestHeightMapDataWidget::mapBeyondTheTravelIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), content));
    Editor e(false);
    // The travel has to be known before the file is opened, since the loader compares the area
    // with it.
    e.rig.controller->config()->setValue(130, 1015);
    e.rig.controller->config()->setValue(131, 500);
    const QString before = e.rig.map()->fileName();
    e.w->loadFile(dir.filePath(QStringLiteral("plate.map")));
    testsupport::drainPostedEvents();
    const QList<QMessageBox *> boxes = ProbingRig::boxes();
    if (told.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        QCOMPARE(e.rig.map()->fileName(), dir.filePath(QStringLiteral("plate.map")));
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    // The row gives just a part of the message, so a search is used and the full text is printed
    // on failure.
    QVERIFY2(boxes.first()->text().contains(told), qPrintable(boxes.first()->text()));
    QCOMPARE(e.rig.map()->fileName(), before);
    // The width from Editor, so the refused file did not reach the fields either.
    QCOMPARE(e.ui->txtHeightMapBorderWidth->value(), 20.0);
}

void TestHeightMapDataWidget::runningProgramLocksTheSettings()
{
    Editor e;
    e.w->updateControls();
    // The host is never shown in this test, so isVisible() would be false in both cases.
    // isHidden() tells whether the panel itself was hidden.
    QVERIFY(e.w->isHidden());
    e.rig.holder.setProbeMode(true);
    e.w->updateControls();
    QVERIFY(!e.w->isHidden());
    QVERIFY(e.ui->tabSettings->isEnabled());
    // Running with a program, not a macro. The grid and area must not change under it, so their
    // tab is locked, while the points tab stays open.
    e.rig.executor.set(true, true);
    e.w->updateControls();
    QVERIFY(!e.ui->tabSettings->isEnabled());
    QVERIFY(e.ui->tabPoints->isEnabled());
}

void TestHeightMapDataWidget::screenshots()
{
    Editor e;
    // Excludes one corner point, so the picture of the table has something to show beside plain
    // heights.
    e.rig.map()->excludedPoints().set(0, 2, true);
    e.rig.map()->excludeSelected(true);
    // Outside probe mode updateControls() hides the editor, and the pictures would show an empty
    // host.
    e.rig.holder.setProbeMode(true);
    e.w->updateControls();
    QVERIFY(e.rig.screenshot(QStringLiteral("heightmap-editor-settings")));
    // The second picture needs the other tab in front, as a grab shows the current page alone.
    e.ui->tabWidget->setCurrentWidget(e.ui->tabPoints);
    QVERIFY(e.rig.screenshot(QStringLiteral("heightmap-editor-points")));
}

QCNC_TEST(TestHeightMapDataWidget)
#include "TestHeightMapDataWidget.moc"
