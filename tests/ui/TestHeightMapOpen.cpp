/*
 * Drives the main window through loading a height map in probe mode, once from the recent files
 * menu and once by path. Each test writes its files to a temporary folder, builds a window with
 * the rig, switches the program holder to probe mode and drains pending events before looking at
 * results. Checks read the map through the probing program, so they see what the window holds and
 * not what the file says.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "tests/support/TempDir.h"
#include "ui/MainView.h"
#include "visualizer/HeightmapProgramDrawer.h"
#include "ui_frmMain.h"

#include <QMenu>

#include <cmath>

using uitest::WindowRig;

namespace {

// A 3 x 2 map with one point not probed.
const QByteArray kMap = "0;0;20;10\r\n"
                        "3;2;-1;1;0;0;0\r\n"
                        "0;10;5\r\n"
                        "0.012;nan;-0.034\r\n"
                        "0.1;0.2;0.3\r\n";

// Looked up afresh on each call, so a check after a load doesn't rely on a pointer taken before
// it.
HeightMapData *probeMap(WindowRig &rig)
{
    return HeightmapProgramDrawer::heightMapDataOf(rig.window->programHolder()->probeProgram());
}

// Separators become "-", so one list comparison covers the entries, their order and the divider.
QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

// Opening a file by name (the recent files) in probe mode: the height map
// goes into the probing program, the G-code program stays as it was.
class TestHeightMapOpen : public QObject
{
    Q_OBJECT
private slots:
    void recentHeightMapLoadsIntoTheProbeProgram();
    void unreadableHeightMapIsReported();
};

void TestHeightMapOpen::recentHeightMapLoadsIntoTheProbeProgram()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), kMap));
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\nG0 X3"));
    const QString map = dir.filePath(QStringLiteral("plate.map"));
    const QString part = dir.filePath(QStringLiteral("part.nc"));
    WindowRig rig;
    // Set before the window is created, with a different file in each list, so the menu check
    // below can tell which list is shown.
    rig.settings->recentFiles.setValue({part});
    rig.settings->recentHeightmaps.setValue({map});
    frmMain *w = rig.create();
    ActiveProgramHolder *holder = w->programHolder();
    QVERIFY(w->centralView()->loadProgramFile(part));
    // Taken while the G-code program is still the active one; in probe mode the active program is
    // the probing program.
    ProgramData *gcode = holder->activeProgramData();
    QVERIFY(gcode);
    QVERIFY(probeMap(rig));
    // The editor gave the map the grid of the settings; no file is read yet.
    QVERIFY(probeMap(rig)->fileName().isEmpty());

    holder->setProbeMode(true);
    rig.drain();
    // The recent list of probe mode holds the height maps.
    QCOMPARE(actionTexts(w->recentMenu()), QStringList({map, "-", "&Clear"}));
    w->recentMenu()->actions().first()->trigger();
    rig.drain();

    HeightMapData *loaded = probeMap(rig);
    QCOMPARE(loaded->fileName(), map);
    QCOMPARE(loaded->probeSettings().area.value(), QRectF(0, 0, 20, 10));
    QCOMPARE(loaded->values().rowCount(), 2);
    QCOMPARE(loaded->values().columnCount(), 3);
    // Indexes are row, then column, both from 0: (0, 0) is 0.012, and (1, 2) is 0.3, the last
    // number of the second row.
    QCOMPARE(loaded->values().value(0, 0), 0.012);
    // NaN never equals itself, hence isnan.
    QVERIFY(std::isnan(loaded->values().value(0, 1)));
    QCOMPARE(loaded->values().value(1, 2), 0.3);
    QVERIFY(rig.questions.isEmpty());
    QVERIFY(rig.boxes().isEmpty());
    // Probe mode goes on; the G-code program is untouched.
    QVERIFY(holder->isProbeMode());
    QCOMPARE(holder->activeProgram(), holder->probeProgram());
    QCOMPARE(gcode->fileName(), part);
    QCOMPARE(gcode->lineCount(), 3);
    // The path belongs to the height map data; the probing program's own program data stays
    // unnamed.
    QCOMPARE(holder->probeProgram()->programData()->fileName(), QString());
}

void TestHeightMapOpen::unreadableHeightMapIsReported()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), kMap));
    WindowRig rig;
    frmMain *w = rig.create();
    w->programHolder()->setProbeMode(true);
    rig.drain();
    QVERIFY(probeMap(rig));
    const QString plate = dir.filePath(QStringLiteral("plate.map"));
    // A good load first, so that the failed one has a map it could destroy.
    w->centralView()->openFile(plate);
    rig.drain();
    QCOMPARE(probeMap(rig)->fileName(), plate);

    const QString missing = dir.filePath(QStringLiteral("gone.map"));
    w->centralView()->openFile(missing);
    rig.drain();
    const QList<QMessageBox *> boxes = rig.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Can't open file:\n") + missing);
    // The map read before stays.
    QCOMPARE(probeMap(rig)->fileName(), plate);
    // The name alone would not show that the grid survived, so a value is checked too.
    QCOMPARE(probeMap(rig)->values().value(1, 0), 0.1);
}

QCNC_TEST(TestHeightMapOpen)
#include "TestHeightMapOpen.moc"
