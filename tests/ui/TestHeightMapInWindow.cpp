#include "tests/support/ProbingFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "tasks/MainExecutor.h"
#include "execution/ProgramsOrchestrator.h"
#include "core/AsyncTask.h"
#include "core/ObjectHelpers.h"
#include "probing/ProbeProgram.h"
#include "probing/ProgramHeightMapModifier.h"
#include "probing/ui/HeightmapPanel.h"
#include "program/GCodeTableModel.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "execution/ProgramWithData.h"
#include "ui/MainView.h"
#include "widgets/WidgetsInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>

using uitest::WindowRig;

// The height map from probing to the wire, in the running window against
// the fake board: the probing program measures a surface, the map is saved,
// and a G-code program run under it sends Z words that follow the surface.
// The panel's buttons are pressed as the operator's click does (whether the
// panel is shown is the window's layout's business).
class TestHeightMapInWindow : public QObject
{
    Q_OBJECT
private slots:
    void probedMapFollowsTheSurfaceOnTheWire_data();
    void probedMapFollowsTheSurfaceOnTheWire();
    void loadingAnotherMapWhileAppliedAppliesIt();
    void abortedApplyClearsUseHeightmap();
    void incrementalPlungeAfterMachineMoveFollowsTheSurface();
    void plungeAfterG28FollowsTheSurfaceUnderTheTool();
    void refusedMapLeavesTheProgramItsOwnLines_data();
    void refusedMapLeavesTheProgramItsOwnLines();
};

namespace {

// A warped plate 30 mm below machine zero. Along every grid line it is
// straight, which the bicubic surface reproduces exactly inside the grid
// (at the border, where the edge point repeats, it does not).
double plate(double x, double y)
{
    return -30.0 + 0.01 * x - 0.02 * y + 0.0004 * x * y;
}

// The work origin stands at machine (5, 5, -25).
constexpr double offsetX = 5.0;
constexpr double offsetY = 5.0;

// The program's cut is 0.5 mm below work Z 0; the map's heights are taken
// from the reference point at work (0, 0).
double expectedZ(double x, double y)
{
    return -0.5 + plate(x + offsetX, y + offsetY) - plate(offsetX, offsetY);
}

const char *const part = "G21 G90\n"
                         "G0 Z2\n"
                         "G0 X12 Y11\n"
                         "G1 Z-0.5 F300\n"
                         "G1 X28 Y11\n"
                         "G1 X28 Y19\n"
                         "G1 X12 Y19\n"
                         "X12 Y11\n"
                         "G0 Z2\n"
                         "M30\n";

bool runToEnd(WindowRig &rig, frmMain *w)
{
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    return rig.waitFor([&]() { return !done.isEmpty() && !w->executor()->isRunning(); }, 60000);
}

QString tableLine(MainView *view, int row)
{
    GCodeTableModel *model = view->tableModel();
    return model->data(model->index(row, GCodeTableModel::CommandColumn)).toString();
}

} // namespace

void TestHeightMapInWindow::probedMapFollowsTheSurfaceOnTheWire_data()
{
    QTest::addColumn<int>("windowUnits"); // the window shows inches (1) or millimetres
    QTest::addColumn<bool>("boardInches"); // the board reports in inches ($13 = 1)
    QTest::newRow("millimetres") << 0 << false;
    // The probe's positions convert by the board's report units, never by
    // what the window shows: once 25.4 times the heights (7.3 mm into the
    // work), and once a map stored in inches.
    QTest::newRow("the window in inches, the board in millimetres") << 1 << false;
    QTest::newRow("the window in millimetres, the board in inches") << 0 << true;
}

void TestHeightMapInWindow::probedMapFollowsTheSurfaceOnTheWire()
{
    QFETCH(int, windowUnits);
    QFETCH(bool, boardInches);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), part));
    const QString mapPath = dir.filePath(QStringLiteral("plate.map"));
    WindowRig rig;
    frmMain *w = rig.create();
    rig.board.fake.setSetting(13, boardInches ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(rig.open());
    rig.settings->units.setValue(windowUnits);
    // An inch report has four decimals: 2.5 µm for each of the two probes a
    // height takes.
    const double heightTolerance = boardInches ? 0.003 : 1e-9;
    const double wireTolerance = boardInches ? 0.004 : 0.001;
    testsupport::ProbingFixture fixture(&rig.board.fake);
    fixture.setSurface(plate);
    fixture.setWorkOffset(offsetX, offsetY, -25);
    fixture.setPosition(0, 0, 0);
    QVERIFY(rig.board.waitPolls());
    MainView *view = w->centralView();
    HeightmapPanel *panel = view->heightMapPanel();
    QVERIFY(panel);
    // The panel's controls, as the operator finds them.
    struct
    {
        QToolButton *cmdHeightMapCreate, *cmdHeightMapSave, *cmdHeightMapEdit;
        QCheckBox *chkHeightMapUse;
        QLineEdit *txtHeightMap;
    } controls{panel->findChild<QToolButton *>(QStringLiteral("cmdHeightMapCreate")),
               panel->findChild<QToolButton *>(QStringLiteral("cmdHeightMapSave")),
               panel->findChild<QToolButton *>(QStringLiteral("cmdHeightMapEdit")),
               panel->findChild<QCheckBox *>(QStringLiteral("chkHeightMapUse")),
               panel->findChild<QLineEdit *>(QStringLiteral("txtHeightMap"))};
    auto *form = &controls;
    QVERIFY(form->cmdHeightMapCreate && form->cmdHeightMapSave && form->cmdHeightMapEdit && form->chkHeightMapUse
            && form->txtHeightMap);
    ActiveProgramHolder *holder = w->programHolder();
    auto *probe = qobject_cast<ProbeProgram *>(holder->probeProgram());
    QVERIFY(probe);
    HeightMapData *map = probe->heightMapData();

    // Create: probe mode with a new map; its grid is set as the editor does.
    form->cmdHeightMapCreate->click();
    rig.drain();
    QVERIFY(holder->isProbeMode());
    QCOMPARE(form->txtHeightMap->text(), QStringLiteral("Untitled"));
    ProbeSettings &s = map->probeSettings();
    s.feed.setValue(100);
    s.area.setValue(QRectF(0, 0, 40, 30));
    s.gridX.setValue(5);
    s.gridY.setValue(4);
    s.zTop.setValue(2);
    s.zBottom.setValue(-8);
    s.coordType.setValue(0);
    s.refPointX.setValue(0);
    s.refPointY.setValue(0);
    map->drawSettings().interpolationStepX.setValue(9);
    map->drawSettings().interpolationStepY.setValue(7);
    rig.drain();

    // Probe.
    rig.board.fake.clearRecord();
    QVERIFY(runToEnd(rig, w));
    QCOMPARE(fixture.probes().size(), 1 + 5 * 4);
    QCOMPARE(map->values().columnCount(), 5);
    QCOMPARE(map->values().rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const double expected = plate(10 * c + offsetX, 10 * r + offsetY) - plate(offsetX, offsetY);
            QVERIFY2(std::fabs(map->values().value(r, c) - expected) < heightTolerance,
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(r).arg(c).arg(map->values().value(r, c))));
        }
    }

    // Save: an untitled map goes to Save As.
    rig.saveNames << mapPath;
    QVERIFY(!map->isContentSaved());
    QVERIFY(rig.waitFor([form]() { return form->cmdHeightMapSave->isEnabled(); }));
    form->cmdHeightMapSave->click();
    rig.drain();
    QVERIFY(QFile::exists(mapPath));
    QCOMPARE(form->txtHeightMap->text(), QStringLiteral("plate.map"));
    QVERIFY(map->isContentSaved());

    // Close probe mode, open the part and use the map.
    form->cmdHeightMapEdit->click();
    rig.drain();
    QVERIFY(!holder->isProbeMode());
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    QCOMPARE(tableLine(view, 2), QStringLiteral("G0 X12 Y11"));
    QVERIFY(rig.waitFor([form]() { return form->chkHeightMapUse->isEnabled(); }));
    form->chkHeightMapUse->click();
    rig.drain();
    QVERIFY(ProgramsOrchestrator::instance()->useHeightMap());
    // The table shows the compensated lines: the moves in pieces, with Z
    // (the second piece of the first cut).
    const QString compensated = tableLine(view, 5);
    QVERIFY2(compensated.contains(QRegularExpression(QStringLiteral("^X[0-9.]+Y[0-9.]+Z-?[0-9.]+$"))),
             qPrintable(compensated));
    const int compensatedRows = view->tableModel()->rowCount();
    QVERIFY(compensatedRows > 10 + 1);

    // Edit withdraws the map while the editor is open; Close applies it again.
    form->cmdHeightMapEdit->click();
    rig.drain();
    QVERIFY(holder->isProbeMode());
    QCOMPARE(form->cmdHeightMapEdit->text(), QStringLiteral("Close"));
    ProgramData *gcode = holder->mainProgram()->programData();
    QCOMPARE(gcode->line(4)->toString(), QStringLiteral("G1 X28 Y11"));
    form->cmdHeightMapEdit->click();
    rig.drain();
    QVERIFY(!holder->isProbeMode());
    QCOMPARE(form->cmdHeightMapEdit->text(), QStringLiteral("Edit"));
    QCOMPARE(tableLine(view, 5), compensated);
    QCOMPARE(view->tableModel()->rowCount(), compensatedRows);

    w->show();
    if (QTest::qWaitForWindowExposed(w)) {
        rig.drain();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        w->grab().save(folder + QStringLiteral("/main-window-heightmap-applied.png"));
    }

    // Run: every Z word inside the grid follows the surface.
    rig.board.fake.clearRecord();
    QVERIFY(runToEnd(rig, w));
    const QRegularExpression move(QStringLiteral("X(-?[0-9.]+)Y(-?[0-9.]+)Z(-?[0-9.]+)$"));
    int checked = 0;
    QStringList wire = rig.board.fake.receivedCommands();
    for (const QString &line : wire) {
        const QRegularExpressionMatch m = move.match(line);
        if (!m.hasMatch())
            continue;
        const double x = m.captured(1).toDouble();
        const double y = m.captured(2).toDouble();
        const double z = m.captured(3).toDouble();
        // Cut moves inside the grid, away from its border cells.
        if (x < 10 || x > 30 || y < 10 || y > 20 || z > 0)
            continue;
        QVERIFY2(std::fabs(z - expectedZ(x, y)) <= wireTolerance,
                 qPrintable(QStringLiteral("%1: expected Z %2").arg(line).arg(expectedZ(x, y), 0, 'f', 4)));
        ++checked;
    }
    // 16 + 8 + 16 + 8 mm of cut in pieces of 5 mm at most.
    QVERIFY2(checked >= 10, qPrintable(wire.join(',')));
    QVERIFY(wire.contains(QStringLiteral("M30")));

    // Create with a changed map asks first: Cancel keeps it, No gives a new
    // untitled map over the same grid. The panel works again once the run
    // has ended.
    QVERIFY(rig.waitFor([form]() { return form->cmdHeightMapEdit->isEnabled(); }));
    form->cmdHeightMapEdit->click();
    rig.drain();
    QVERIFY(holder->isProbeMode());
    map->setValue(1, 1, 0.5);
    rig.drain();
    rig.answers << QMessageBox::Cancel << QMessageBox::No;
    form->cmdHeightMapCreate->click();
    rig.drain();
    QCOMPARE(rig.questions, QStringList{"Heightmap file was changed. Save?"});
    QCOMPARE(form->txtHeightMap->text(), QStringLiteral("plate.map"));
    QCOMPARE(map->values().value(1, 1), 0.5);
    form->cmdHeightMapCreate->click();
    rig.drain();
    QCOMPARE(rig.questions.size(), 2);
    QVERIFY(holder->isProbeMode());
    QCOMPARE(form->txtHeightMap->text(), QStringLiteral("Untitled"));
    QCOMPARE(map->values().columnCount(), 5);
    QCOMPARE(map->values().rowCount(), 4);
    QCOMPARE(map->probeSettings().area.value(), QRectF(0, 0, 40, 30));
    QVERIFY(std::isnan(map->values().value(1, 1)));
}

namespace {

// A flat map of 3 x 3 points over 40 x 30 mm at the work origin, every point
// at the given height.
QByteArray flatMap(const char *height)
{
    QByteArray text = "0;0;40;30\r\n3;3;-1;1;0;0;0\r\n0;9;7\r\n";
    for (int r = 0; r < 3; ++r)
        text += QByteArray(height) + ';' + height + ';' + height + "\r\n";
    return text;
}

const char *const plunge = "G21 G90\n"
                           "G0 X0 Y0 Z2\n"
                           "G1 Z-1 F300\n"
                           "G1 X20 Y10\n"
                           "G0 Z2\n"
                           "M30\n";

QStringList programLines(ActiveProgramHolder *holder)
{
    QStringList lines;
    ProgramData *data = holder->mainProgram()->programData();
    for (int i = 0; i < data->lineCount(); ++i)
        lines << data->line(i)->toString();
    return lines;
}

struct PanelControls
{
    QToolButton *load = nullptr;
    QToolButton *edit = nullptr;
    QCheckBox *use = nullptr;

    explicit PanelControls(HeightmapPanel *panel)
        : load(panel->findChild<QToolButton *>(QStringLiteral("cmdHeightMapLoad")))
        , edit(panel->findChild<QToolButton *>(QStringLiteral("cmdHeightMapEdit")))
        , use(panel->findChild<QCheckBox *>(QStringLiteral("chkHeightMapUse")))
    {
    }
    bool valid() const { return load && edit && use; }
};

// Load through the panel (probe mode), then Close.
bool loadMap(WindowRig &rig, PanelControls &form, ActiveProgramHolder *holder, const QString &path)
{
    rig.openNames << path;
    form.load->click();
    rig.drain();
    if (!holder->isProbeMode())
        return false;
    form.edit->click();
    rig.drain();
    return !holder->isProbeMode();
}

QProgressDialog *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

void TestHeightMapInWindow::loadingAnotherMapWhileAppliedAppliesIt()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), plunge));
    QVERIFY(dir.write(QStringLiteral("high.map"), flatMap("0.5")));
    QVERIFY(dir.write(QStringLiteral("low.map"), flatMap("-0.25")));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    MainView *view = w->centralView();
    PanelControls form(view->heightMapPanel());
    QVERIFY(form.valid());
    ActiveProgramHolder *holder = w->programHolder();

    QVERIFY(loadMap(rig, form, holder, dir.filePath(QStringLiteral("high.map"))));
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    QVERIFY(rig.waitFor([&form]() { return form.use->isEnabled(); }));
    form.use->click();
    rig.drain();
    QVERIFY(programLines(holder).contains(QStringLiteral("G1F300X0Y0Z-0.5")));

    // Another map loaded while the program is compensated, then Close: the
    // program is compensated with the map now shown.
    QVERIFY(loadMap(rig, form, holder, dir.filePath(QStringLiteral("low.map"))));
    QVERIFY(rig.boxes().isEmpty());
    QVERIFY(form.use->isChecked());
    QVERIFY(ProgramsOrchestrator::instance()->useHeightMap());
    const QStringList lines = programLines(holder);
    QVERIFY2(lines.contains(QStringLiteral("G1F300X0Y0Z-1.25")), qPrintable(lines.join(QLatin1Char('|'))));

    // Start runs it so.
    rig.board.fake.clearRecord();
    QVERIFY(runToEnd(rig, w));
    const QStringList wire = rig.board.fake.receivedCommands();
    QVERIFY2(wire.contains(QStringLiteral("G1F300X0Y0Z-1.25")), qPrintable(wire.join(QLatin1Char('|'))));
    QVERIFY(!wire.contains(QStringLiteral("G1 Z-1 F300")));
}

void TestHeightMapInWindow::abortedApplyClearsUseHeightmap()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), plunge));
    QVERIFY(dir.write(QStringLiteral("high.map"), flatMap("0.5")));
    WindowRig rig;
    frmMain *w = rig.create();
    MainView *view = w->centralView();
    PanelControls form(view->heightMapPanel());
    QVERIFY(form.valid());
    ActiveProgramHolder *holder = w->programHolder();
    QVERIFY(loadMap(rig, form, holder, dir.filePath(QStringLiteral("high.map"))));
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    QVERIFY(rig.waitFor([&form]() { return form.use->isEnabled(); }));
    const QStringList own = programLines(holder);

    // The build shows its progress at once and waits for the operator's
    // Abort, then rewrites as always (an aborted rewrite stops at once).
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(w, holder);
    QVERIFY(modifier);
    modifier->setShowDialogAfter(0);
    modifier->setRewrite([](const ProgramData &source, const GCodeModel &model, const HeightMapData &heights,
                            const QPointF &offset, AsyncTask *task, QString *refusal) {
        while (!task->isCancelled()) {
            task->setProgress(1);
            QThread::msleep(2);
        }
        return ProgramHeightMapModifier::modify(source, model, heights, offset, task, refusal);
    });
    // The dialogs of the running application, for the progress of the build.
    WidgetsInterface dialogs(w);
    rig.provider.userInterfaceObject = &dialogs;
    const ScopeGuard noDialogs([&rig]() { rig.provider.userInterfaceObject = nullptr; });
    QTimer operatorHand;
    operatorHand.setInterval(5);
    bool aborted = false;
    connect(&operatorHand, &QTimer::timeout, this, [&]() {
        QProgressDialog *dialog = shownProgress();
        QPushButton *abort = dialog ? dialog->findChild<QPushButton *>() : nullptr;
        if (!abort || abort->text() != QLatin1String("Abort"))
            return;
        operatorHand.stop();
        aborted = true;
        abort->click();
    });
    operatorHand.start();
    form.use->click();
    operatorHand.stop();
    rig.drain();
    QVERIFY(aborted);

    // The program keeps its own lines; the box is clear, and says why.
    QCOMPARE(programLines(holder), own);
    QVERIFY(!modifier->isApplied());
    QVERIFY(!form.use->isChecked());
    QVERIFY(!ProgramsOrchestrator::instance()->useHeightMap());
    const QList<QMessageBox *> boxes = rig.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Warning);
    QCOMPARE(boxes.first()->text(), QStringLiteral("The height map is not applied: applying it was aborted.\n"
                                                  "The program runs without it; \"Use heightmap\" is cleared."));
    rig.closeBoxes();
}

namespace {

// A map file of columns x rows points over width x height mm at the work
// origin, interpolated at its grid points; heights from the function (NaN
// written as not probed).
QByteArray mapFile(int columns, int rows, double width, double height, const std::function<double(double, double)> &h)
{
    QByteArray text = "0;0;" + QByteArray::number(width) + ';' + QByteArray::number(height) + "\r\n";
    text += QByteArray::number(columns) + ';' + QByteArray::number(rows) + ";-1;1;0;0;0\r\n";
    text += "0;" + QByteArray::number(columns) + ';' + QByteArray::number(rows) + "\r\n";
    for (int r = 0; r < rows; ++r) {
        QList<QByteArray> values;
        for (int c = 0; c < columns; ++c) {
            const double v = h(width * c / (columns - 1), height * r / (rows - 1));
            values << (std::isnan(v) ? QByteArray("nan") : QByteArray::number(v, 'g', 12));
        }
        text += values.join(';') + "\r\n";
    }
    return text;
}

// 0.45 mm at X35 Y25, rising along X and Y.
double tilted(double x, double y)
{
    return 0.01 * x + 0.012 * y - 0.2;
}

} // namespace

void TestHeightMapInWindow::incrementalPlungeAfterMachineMoveFollowsTheSurface()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G21 G90\n"
                                                 "G0 X35 Y25 Z5\n"
                                                 "G53 G0 Z-5\n"
                                                 "G91 G1 Z-6 F100\n"
                                                 "G1 X-5\n"
                                                 "G90\n"
                                                 "M30\n"));
    QVERIFY(dir.write(QStringLiteral("tilt.map"), mapFile(7, 6, 60, 50, tilted)));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::ProbingFixture fixture(&rig.board.fake);
    // The work origin at machine (100, 50, -25).
    fixture.setWorkOffset(100, 50, -25);
    fixture.setPosition(0, 0, 0);
    QVERIFY(rig.board.waitPolls());
    MainView *view = w->centralView();
    PanelControls form(view->heightMapPanel());
    QVERIFY(form.valid());
    ActiveProgramHolder *holder = w->programHolder();
    QVERIFY(loadMap(rig, form, holder, dir.filePath(QStringLiteral("tilt.map"))));
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    QVERIFY(rig.waitFor([&form]() { return form.use->isEnabled(); }));
    form.use->click();
    rig.drain();
    QVERIFY(rig.boxes().isEmpty());
    QVERIFY(form.use->isChecked());

    // Where the board's tool is after each line it was sent.
    QList<QPair<QString, QList<double>>> after;
    const QMetaObject::Connection following =
        connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, this, [&](const QString &command) {
            if (!after.isEmpty())
                after.last().second = fixture.position();
            after << qMakePair(command, QList<double>());
        });
    rig.board.fake.clearRecord();
    QVERIFY(runToEnd(rig, w));
    disconnect(following);
    QVERIFY(!after.isEmpty());
    after.last().second = fixture.position();
    const auto positionAfter = [&after](const QString &prefix) {
        for (const auto &line : after) {
            if (line.first.startsWith(prefix))
                return line.second;
        }
        return QList<double>();
    };
    const QStringList wire = rig.board.fake.receivedCommands();

    // Machine Z -5, then 6 mm down and the height at X35 Y25 (0.45) up.
    const QList<double> plunged = positionAfter(QStringLiteral("G91G1F100"));
    QVERIFY2(plunged.size() == 3, qPrintable(wire.join(QLatin1Char('|'))));
    QVERIFY2(std::fabs(plunged[0] - 135) < 1e-6 && std::fabs(plunged[1] - 75) < 1e-6
                 && std::fabs(plunged[2] - (-11 + tilted(35, 25))) <= 0.001,
             qPrintable(QStringLiteral("after the plunge the tool is at %1 %2 %3; %4")
                            .arg(plunged.value(0))
                            .arg(plunged.value(1))
                            .arg(plunged.value(2))
                            .arg(wire.join(QLatin1Char('|')))));
    // The cut 5 mm along X stays at the same depth under the surface.
    const QList<double> cut = positionAfter(QStringLiteral("G1X-5"));
    QVERIFY2(cut.size() == 3, qPrintable(wire.join(QLatin1Char('|'))));
    QVERIFY2(std::fabs(cut[0] - 130) < 1e-6 && std::fabs(cut[2] - (-11 + tilted(30, 25))) <= 0.001,
             qPrintable(QStringLiteral("after the cut the tool is at %1 %2 %3; %4")
                            .arg(cut.value(0))
                            .arg(cut.value(1))
                            .arg(cut.value(2))
                            .arg(wire.join(QLatin1Char('|')))));
    QVERIFY(wire.contains(QStringLiteral("G53 G0 Z-5")));
    QVERIFY(wire.contains(QStringLiteral("M30")));
}

// A program returns to G28 after cutting to X40, then plunges in G91: the
// board's stored position (machine zero, the work zero there too, the top
// of Z's travel) is where the heights of the plunge are taken, not the
// toolpath's X40, and no piece climbs above the top.
void TestHeightMapInWindow::plungeAfterG28FollowsTheSurfaceUnderTheTool()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G21 G90\n"
                                                 "G0 X0 Y0 Z-0.5\n"
                                                 "G1 Z-1 F100\n"
                                                 "G1 X40\n"
                                                 "G28\n"
                                                 "G91 G1 X40 Y30 Z-1\n"
                                                 "G90\n"
                                                 "M30\n"));
    QVERIFY(dir.write(QStringLiteral("tilt.map"), mapFile(7, 6, 60, 50, tilted)));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::ProbingFixture fixture(&rig.board.fake);
    fixture.setWorkOffset(0, 0, 0);
    fixture.setPosition(0, 0, 0);
    QCOMPARE(rig.board.fake.coordinateOffset(QStringLiteral("G28")), (QList<double>{0, 0, 0, 0}));
    QVERIFY(rig.board.waitPolls());
    MainView *view = w->centralView();
    PanelControls form(view->heightMapPanel());
    QVERIFY(form.valid());
    ActiveProgramHolder *holder = w->programHolder();
    QVERIFY(loadMap(rig, form, holder, dir.filePath(QStringLiteral("tilt.map"))));
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    QVERIFY(rig.waitFor([&form]() { return form.use->isEnabled(); }));
    form.use->click();
    rig.drain();
    QVERIFY2(rig.boxes().isEmpty(), qPrintable(rig.boxes().isEmpty() ? QString() : rig.boxes().first()->text()));
    QVERIFY(form.use->isChecked());

    // Where the tool is after each line the board got, from the return on.
    bool returned = false;
    double highest = -1e9;
    QList<double> last;
    const QMetaObject::Connection following =
        connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, this, [&](const QString &command) {
            if (returned) {
                last = fixture.position();
                highest = std::max(highest, last.value(2));
            }
            if (command == QLatin1String("G28"))
                returned = true;
        });
    rig.board.fake.clearRecord();
    QVERIFY(runToEnd(rig, w));
    disconnect(following);
    const QStringList wire = rig.board.fake.receivedCommands();
    QVERIFY2(returned, qPrintable(wire.join(QLatin1Char('|'))));
    last = fixture.position();
    highest = std::max(highest, last.value(2));
    // Nothing above machine Z 0, the top, where G28 left it.
    QVERIFY2(highest <= 1e-6, qPrintable(QStringLiteral("the tool rose to Z%1; %2").arg(highest).arg(wire.join('|'))));
    // The plunge ends 1 mm below the surface at X40 Y30, where the tool is.
    QVERIFY2(std::fabs(last[0] - 40) < 1e-6 && std::fabs(last[1] - 30) < 1e-6
                 && std::fabs(last[2] - (-1 + tilted(40, 30))) <= 0.001,
             qPrintable(QStringLiteral("after the plunge the tool is at %1 %2 %3; %4")
                            .arg(last.value(0))
                            .arg(last.value(1))
                            .arg(last.value(2))
                            .arg(wire.join(QLatin1Char('|')))));
}

void TestHeightMapInWindow::refusedMapLeavesTheProgramItsOwnLines_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("reason");
    const QByteArray good = mapFile(3, 3, 40, 30, [](double, double) { return 0.5; });
    const QByteArray program = plunge;
    QTest::newRow("nothing probed") << mapFile(3, 3, 40, 30, [](double, double) { return std::nan(""); }) << program
                                    << "none of its points has a height: it has not been probed.";
    QTest::newRow("one point not probed")
        << mapFile(3, 3, 40, 30, [](double x, double y) { return x == 20 && y == 0 ? std::nan("") : 0.5; }) << program
        << "these points of the Points table have no height: row 3 column 2 (X 20.000 Y 0.000). Probe them or enter "
           "their heights.";
    QTest::newRow("the program sets its origin")
        << good << QByteArray("G21 G90\nG0 X0 Y0 Z2\nG1 Z-1 F300\nG92 X0 Y0\nG1 X20 Y10\nG0 Z2\nM30\n")
        << "line 4 (\"G92 X0 Y0\") moves the work origin: the map would no longer lie under the tool.";
    QTest::newRow("the program zeroes its system")
        << good << QByteArray("G21 G90\nG0 X0 Y0 Z2\nG1 Z-1 F300\nG10 L20 P1 X0\nG1 X20 Y10\nG0 Z2\nM30\n")
        << "line 4 (\"G10 L20 P1 X0\") moves the work origin: the map would no longer lie under the tool.";
}

void TestHeightMapInWindow::refusedMapLeavesTheProgramItsOwnLines()
{
    QFETCH(QByteArray, map);
    QFETCH(QByteArray, program);
    QFETCH(QString, reason);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), program));
    QVERIFY(dir.write(QStringLiteral("the.map"), map));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    MainView *view = w->centralView();
    PanelControls form(view->heightMapPanel());
    QVERIFY(form.valid());
    ActiveProgramHolder *holder = w->programHolder();
    QVERIFY(loadMap(rig, form, holder, dir.filePath(QStringLiteral("the.map"))));
    QVERIFY(view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    QVERIFY(rig.waitFor([&form]() { return form.use->isEnabled(); }));
    const QStringList own = programLines(holder);
    form.use->click();
    rig.drain();

    // The operator is told why, and the box is clear.
    const QList<QMessageBox *> boxes = rig.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), QStringLiteral("The height map is not applied: %1\n"
                                                  "The program runs without it; \"Use heightmap\" is cleared.")
                                         .arg(reason));
    rig.closeBoxes();
    QVERIFY(!form.use->isChecked());
    QVERIFY(!ProgramsOrchestrator::instance()->useHeightMap());
    QCOMPARE(programLines(holder), own);

    // Run, the board gets the program as it is written: nothing looks
    // compensated that is not.
    rig.board.fake.clearRecord();
    QVERIFY(runToEnd(rig, w));
    const QStringList wire = rig.board.fake.receivedCommands();
    QVERIFY2(wire.contains(QStringLiteral("G1 Z-1 F300")), qPrintable(wire.join(QLatin1Char('|'))));
    for (const QString &line : wire)
        QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("X-?[0-9]+\\.[0-9]{3}Y"))), qPrintable(line));
}

QCNC_TEST(TestHeightMapInWindow)
#include "TestHeightMapInWindow.moc"
