/*
 * Clicks through a HeightmapPanel built on a probing rig and checks the map, the settings, the
 * orchestrator and the lines of a G-code table afterwards. The Panel fixture wires panel, editor
 * and table together and replaces the file dialogs and the question by queued answers. Its helpers
 * prepare a program, a sloped map or a map with unsaved changes; the tests then press buttons or
 * emit the orchestrator's request. Much of the state travels through posted events, so the tests
 * drain them before looking, and call updateControls() where the buttons have to catch up.
 */
#include "execution/ProgramWithData.h"
#include "probing/ui/HeightMapDataWidget.h"
#include "probing/ui/HeightmapPanel.h"
#include "program/GCodeTableModel.h"
#include "program/GcodeViewParse.h"
#include "program/VisualizerProgramData.h"
#include "tests/probing/ProbingRig.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "widgets/FileDialog.h"

#include "ui_HeightmapPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using probingtest::ProbingRig;
using probingtest::ServiceOwner;
using testsupport::TempDir;

// The height map panel with its editor, the file dialogs and the question
// answered by hooks: which map is shown, what is saved, loaded and recorded.
class TestHeightmapPanel : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void saveQuestion_data();
    void saveQuestion();
    void loadRecordsOnlyReadableMaps();
    void untitledSaveGoesToSaveAs();
    void controlsFollowModeAndRun();
    void useHeightmapAppliesAndWithdraws();
    void editWithdrawsAndCloseAppliesAgain();
    void resumedProgramAppliesItsMap();
};

namespace {

// Holds what one test needs and undoes its global hooks at the end. The rig is declared first, so
// it outlives the table and the answers declared after it.
struct Panel
{
    ProbingRig rig;
    HeightmapPanel *panel = nullptr;
    HeightMapDataWidget *editor = nullptr;
    Ui::HeightmapPanel *ui = nullptr;
    // The question's texts in the order they were asked, so a test can tell that it was asked once
    // and how it was worded.
    QStringList asked;
    // Answers are taken from the front, one for each dialog. An empty list acts like a cancelled
    // dialog.
    QStringList saveAnswers;
    QStringList openAnswers;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    visfixture::RecordingInterface userInterface;
    GCodeTableModel table;
    ProgramData *gcodeData = nullptr;

    Panel()
    {
        // Set before the panel is created, so that the panel finds the recording interface from
        // its start.
        rig.provider.userInterfaceObject = &userInterface;
        panel = rig.create<HeightmapPanel>();
        editor = new HeightMapDataWidget(rig.host.get());
        editor->setup(rig.settings.get());
        // The editor gets its settings first, loads them, and is handed to the panel only when it
        // is ready.
        editor->loadAll();
        ServiceOwner(&rig.executor, &rig.holder).handDownTo(editor);
        panel->setHeightMapDataWidget(editor);
        ui = panel->form();
        // The hooks are static and capture this object, so they remain set until the destructor
        // clears them.
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                          QMessageBox::StandardButtons) {
            asked << text;
            return answer;
        });
        FileDialog::setSaveFunction([this](QWidget *, const QString &, const QString &, const QString &) {
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        });
        FileDialog::setOpenFunction([this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            // Hands out one file for each dialog, even when several are queued.
            return openAnswers.isEmpty() ? QStringList() : QStringList{openAnswers.takeFirst()};
        });
        testsupport::drainPostedEvents();
    }

    ~Panel()
    {
        // Takes the table off the program's data before the members are torn down.
        table.setTableData(nullptr);
        // A hook left behind would call into a destroyed Panel when a later test opens a dialog.
        FileDialog::setAskFunction({});
        FileDialog::setSaveFunction({});
        FileDialog::setOpenFunction({});
    }

    // A G-code program, active, with its 3D data and its program table.
    void gcode(const QString &text)
    {
        rig.holder.setMainProgram(new ProgramWithData());
        // With no program set as active, the next line expects activeProgram() to give the main
        // program.
        rig.holder.setActiveProgram(nullptr);
        gcodeData = rig.holder.activeProgram()->programData();
        QWidget *parent = rig.host.get();
        // Registered before ensureChild() below, so that the 3D data is set up with its parent,
        // its visibility and its arc step when it is created.
        gcodeData->setChildInitializer<VisualizerProgramData>([parent](VisualizerProgramData *vis) {
            vis->setDialogParent(parent);
            vis->setVisibleCheck([]() { return true; });
            vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
        });
        gcodeData->ensureChild<VisualizerProgramData>();
        gcodeData->unload();
        gcodeData->setText(text);
        // The table reads a child of the same program data that the height map is applied to, so
        // it shows compensated lines as well as the original ones.
        table.setTableData(gcodeData->ensureChild<TableProgramData>());
        testsupport::drainPostedEvents();
    }

    // Rows count from 0: row 1 is the second line of the program.
    QString tableLine(int row) const
    {
        return table.data(table.index(row, GCodeTableModel::CommandColumn)).toString();
    }

    // A 3 x 3 map of the heights 0, 0.1 and 0.2 along X over 20 x 20 mm (0.044
    // at X 5: the border point repeats beyond the edge),
    // interpolated every 5 mm, saved to the file.
    void slopedMap(const QString &path)
    {
        HeightMapData *map = rig.map();
        ProbeSettings &s = map->probeSettings();
        s.area.setValue(QRectF(0, 0, 20, 20));
        s.gridX.setValue(3);
        s.gridY.setValue(3);
        map->drawSettings().interpolationStepX.setValue(5);
        map->drawSettings().interpolationStepY.setValue(5);
        // The grid must have its 3 x 3 size before heights are written into it.
        testsupport::drainPostedEvents();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                map->setValue(r, c, 0.1 * c);
        }
        // A failing QVERIFY leaves only this helper; the test that called it continues with what
        // was set up so far.
        QVERIFY(map->save(path));
        testsupport::drainPostedEvents();
        // Refreshes the panel's buttons for the new map; useHeightmapAppliesAndWithdraws() relies
        // on the checkbox being enabled after this.
        panel->updateControls();
    }

    // A probed 3 x 2 map saved to the file, then changed.
    void changedMap(const QString &path)
    {
        ProbeSettings &s = rig.map()->probeSettings();
        s.area.setValue(QRectF(0, 0, 20, 10));
        s.gridX.setValue(3);
        s.gridY.setValue(2);
        testsupport::drainPostedEvents();
        rig.map()->setValue(0, 0, 0.5);
        QVERIFY(rig.map()->save(path));
        // Written after the save: the file knows only the 0.5 at (0, 0), the map also holds 0.25
        // at (0, 1). That difference is what the save question is about.
        rig.map()->setValue(0, 1, 0.25);
        testsupport::drainPostedEvents();
        QVERIFY(!rig.map()->isContentSaved());
    }
};

// Gives an empty text also for a file that can't be opened, so a missing file and an empty one
// look alike.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

void TestHeightmapPanel::cleanup()
{
    // Closes message boxes left by a test or data row, so that they aren't found by the next one.
    ProbingRig::closeBoxes();
}

void TestHeightmapPanel::saveQuestion_data()
{
    // The button is passed as an int and cast back in saveQuestion().
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes saves") << int(QMessageBox::Yes) << false << true << true;
    // The untitled map needs a name, no save answer is queued, and so the dialog counts as
    // cancelled: the caller must not go on and nothing is written.
    QTest::newRow("yes, save as cancelled") << int(QMessageBox::Yes) << true << false << false;
    // Declining lets the caller go on while the map keeps its unsaved changes.
    QTest::newRow("no") << int(QMessageBox::No) << false << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false << false;
}

void TestHeightmapPanel::saveQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, untitled);
    QFETCH(bool, goesOn);
    QFETCH(bool, written);
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("a.map"));
    Panel p;
    p.changedMap(path);
    // Renamed only after changedMap() has saved it, so the file exists but the map no longer
    // points to it.
    if (untitled)
        p.rig.map()->setFileName(HeightMapData::untitledName());
    // Taken after the helper's own save, so a later difference can only come from the answer to
    // the question.
    const QString before = readFile(path);
    p.answer = QMessageBox::StandardButton(answer);
    // The result tells whether the caller may continue, not whether something was saved: "no"
    // gives true with nothing written.
    QCOMPARE(p.panel->maybeSave(), goesOn);
    QCOMPARE(p.asked, QStringList{"Heightmap file was changed. Save?"});
    testsupport::drainPostedEvents();
    QCOMPARE(readFile(path) != before, written);
    QCOMPARE(p.rig.map()->isContentSaved(), written);
}

void TestHeightmapPanel::loadRecordsOnlyReadableMaps()
{
    TempDir dir;
    const QString good = dir.filePath(QStringLiteral("maps/good.map"));
    // The second line starts with 3 columns and 2 rows, the last two lines are grid rows 0 and 1.
    // Value (1, 2) is therefore 6.
    QVERIFY(dir.write(QStringLiteral("maps/good.map"), "0;0;20;10\r\n3;2;-1;1;0;0;0\r\n0;10;5\r\n1;2;3\r\n4;5;6\r\n"));
    Panel p;
    p.openAnswers << dir.filePath(QStringLiteral("missing.map"));
    QTest::mouseClick(p.ui->cmdHeightMapLoad, Qt::LeftButton);
    // The click leaves the panel in probe mode even though the file could not be read.
    QVERIFY(p.rig.holder.isProbeMode());
    // A failed load leaves no trace in the recent files or in the file remembered by the
    // orchestrator.
    QVERIFY(p.rig.settings->recentHeightmaps.value().isEmpty());
    QVERIFY(p.rig.orchestrator.heightMapFile().isEmpty());
    ProbingRig::closeBoxes(); // the error shown

    p.openAnswers << good;
    QTest::mouseClick(p.ui->cmdHeightMapLoad, Qt::LeftButton);
    testsupport::drainPostedEvents();
    // Exactly one entry: the missing file was not added by the earlier attempt.
    QCOMPARE(p.rig.settings->recentHeightmaps.value(), QStringList{good});
    QCOMPARE(p.rig.orchestrator.heightMapFile(), good);
    // The field shows the bare file name, while the settings and the orchestrator keep the full
    // path.
    QCOMPARE(p.ui->txtHeightMap->text(), QStringLiteral("good.map"));
    QVERIFY(p.ui->cmdHeightMapEdit->isEnabled());
    QCOMPARE(p.rig.map()->values().value(1, 2), 6.0);
}

void TestHeightmapPanel::untitledSaveGoesToSaveAs()
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("new.map"));
    Panel p;
    p.rig.map()->createNew();
    testsupport::drainPostedEvents();
    QCOMPARE(p.ui->txtHeightMap->text(), QStringLiteral("Untitled"));
    // One answer for the one dialog expected: the map has no file name yet, so save() has to ask
    // for it.
    p.saveAnswers << path;
    QVERIFY(p.panel->save());
    QVERIFY(QFile::exists(path));
    QCOMPARE(p.ui->txtHeightMap->text(), QStringLiteral("new.map"));
    // Saving under a new name adds the file to the recent ones, just as loading does.
    QCOMPARE(p.rig.settings->recentHeightmaps.value(), QStringList{path});
    // A save that cannot write tells the operator and reports failure.
    p.rig.map()->setFileName(dir.filePath(QStringLiteral("no/such/folder/x.map")));
    QVERIFY(!p.panel->save());
    testsupport::drainPostedEvents();
    const QList<QMessageBox *> shown = p.rig.host->findChildren<QMessageBox *>();
    // One box for one failure, with the full path in its text.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->text(), QStringLiteral("Cannot save file %1.").arg(p.rig.map()->fileName()));
}

void TestHeightmapPanel::controlsFollowModeAndRun()
{
    Panel p;
    QVERIFY(p.ui->txtHeightMap->text().isEmpty());
    QCOMPARE(p.ui->txtHeightMap->placeholderText(), QStringLiteral("Absent"));
    // Without a map there is nothing to edit, so the button stays off until createNew() below.
    QVERIFY(!p.ui->cmdHeightMapEdit->isEnabled());
    p.rig.map()->createNew();
    testsupport::drainPostedEvents();
    p.panel->updateControls();
    QVERIFY(p.ui->chkHeightMapUse->isEnabled());
    QCOMPARE(p.ui->cmdHeightMapEdit->text(), QStringLiteral("Edit"));
    // The same button enters and leaves probe mode; its text tells which of the two comes next.
    QTest::mouseClick(p.ui->cmdHeightMapEdit, Qt::LeftButton);
    QVERIFY(p.rig.holder.isProbeMode());
    p.panel->updateControls();
    QCOMPARE(p.ui->cmdHeightMapEdit->text(), QStringLiteral("Close"));
    // Whether the map is used can't be switched while it is being edited.
    QVERIFY(!p.ui->chkHeightMapUse->isEnabled());
    p.rig.executor.set(true, true);
    p.panel->updateControls();
    // During a run the whole group is disabled, not just single buttons.
    QVERIFY(!p.ui->widgetHeightMap->isEnabled());
    p.rig.executor.set(false, false);
    p.panel->updateControls();
    QVERIFY(p.ui->widgetHeightMap->isEnabled());
    QVERIFY(p.rig.screenshot(QStringLiteral("heightmap_panel_probe_mode")));
    QTest::mouseClick(p.ui->cmdHeightMapEdit, Qt::LeftButton);
    QVERIFY(!p.rig.holder.isProbeMode());
    p.panel->updateControls();
    QVERIFY(p.rig.screenshot(QStringLiteral("heightmap_panel")));
}

namespace {
// The program's second line as written, and as the table shows it once plate.map is applied. The
// 10 mm move is cut at the 5 mm step, so its first piece ends at X 5 with the height found there.
const QString ownFirst = QStringLiteral("G1X10Y0F500");
const QString compensatedFirst = QStringLiteral("G1F500X5Y0Z0.044");
} // namespace

void TestHeightmapPanel::useHeightmapAppliesAndWithdraws()
{
    TempDir dir;
    Panel p;
    p.gcode(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500\nX0"));
    p.slopedMap(dir.filePath(QStringLiteral("plate.map")));
    // Loading a map alone changes nothing in the program; only the checkbox applies it.
    QCOMPARE(p.tableLine(1), ownFirst);
    QVERIFY(p.ui->chkHeightMapUse->isEnabled());
    QTest::mouseClick(p.ui->chkHeightMapUse, Qt::LeftButton);
    testsupport::drainPostedEvents();
    QVERIFY(p.ui->chkHeightMapUse->isChecked());
    QVERIFY(p.rig.orchestrator.useHeightMap());
    // The table shows the compensated lines at once: to the origin, 10 mm
    // out, 10 mm back.
    QCOMPARE(p.tableLine(0), QStringLiteral("G0X0Y0Z0"));
    QCOMPARE(p.tableLine(1), compensatedFirst);
    // The second piece ends on a grid point and gets its exact height: column 1 holds 0.1 * 1.
    QCOMPARE(p.tableLine(2), QStringLiteral("X10Y0Z0.1"));
    // Row 3 is the halfway point of the way back, so the origin is reached in row 4.
    QCOMPARE(p.tableLine(4), QStringLiteral("X0Y0Z0"));
    // One line to the origin, two out and two back make 5; the table has one more row than lines.
    QCOMPARE(p.table.rowCount(), 5 + 1);
    QTest::mouseClick(p.ui->chkHeightMapUse, Qt::LeftButton);
    testsupport::drainPostedEvents();
    QVERIFY(!p.rig.orchestrator.useHeightMap());
    QCOMPARE(p.tableLine(1), ownFirst);
    QCOMPARE(p.tableLine(2), QStringLiteral("X0"));
    // Back to the 3 lines as written, so withdrawing restores the program instead of leaving cut
    // moves behind.
    QCOMPARE(p.table.rowCount(), 3 + 1);
}

void TestHeightmapPanel::editWithdrawsAndCloseAppliesAgain()
{
    TempDir dir;
    Panel p;
    p.gcode(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500\nX0"));
    p.slopedMap(dir.filePath(QStringLiteral("plate.map")));
    // As the main view does for the program that became active.
    QObject::connect(p.rig.holder.events(), &ActiveProgramEvents::activeProgramChanged, p.panel,
                     [&p]() { p.panel->applyHeightMap(p.rig.orchestrator.useHeightMap()); });
    // The next check follows without draining events: the lines are compensated by the time the
    // click returns.
    QTest::mouseClick(p.ui->chkHeightMapUse, Qt::LeftButton);
    QCOMPARE(p.tableLine(1), compensatedFirst);

    QTest::mouseClick(p.ui->cmdHeightMapEdit, Qt::LeftButton);
    testsupport::drainPostedEvents();
    p.panel->updateControls();
    QVERIFY(p.rig.holder.isProbeMode());
    QCOMPARE(p.ui->cmdHeightMapEdit->text(), QStringLiteral("Close"));
    // The map being edited is not the one the G-code program was built with.
    QCOMPARE(p.tableLine(1), ownFirst);
    // The tick stays on while the box is disabled, and so closing the editor can apply the map
    // again.
    QVERIFY(p.ui->chkHeightMapUse->isChecked());
    QVERIFY(!p.ui->chkHeightMapUse->isEnabled());

    // Leaving probe mode makes the G-code program active again, and the connection above applies
    // the map from the flag that was kept.
    QTest::mouseClick(p.ui->cmdHeightMapEdit, Qt::LeftButton);
    testsupport::drainPostedEvents();
    p.panel->updateControls();
    QVERIFY(!p.rig.holder.isProbeMode());
    QCOMPARE(p.ui->cmdHeightMapEdit->text(), QStringLiteral("Edit"));
    QCOMPARE(p.tableLine(1), compensatedFirst);
}

void TestHeightmapPanel::resumedProgramAppliesItsMap()
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.map"));
    Panel p;
    p.gcode(QStringLiteral("G0X0Y0Z0\nG1X10Y0F500\nX0"));
    p.slopedMap(path);
    // Another map in the editor; the resumed run was made under the file's.
    p.rig.map()->createNew();
    testsupport::drainPostedEvents();
    // A new map starts out unused, so the tick seen further down comes from the resume.
    QVERIFY(!p.ui->chkHeightMapUse->isChecked());
    p.rig.orchestrator.setUseHeightMap(true);
    // The request carries no arguments: flag and file must both be set before it is emitted.
    p.rig.orchestrator.setHeightMapFile(path);
    emit p.rig.orchestrator.requestApplyHeightMap();
    testsupport::drainPostedEvents();
    QVERIFY(p.ui->chkHeightMapUse->isChecked());
    // The editor's untitled map was replaced by the one from the file.
    QCOMPARE(p.rig.map()->fileName(), path);
    // Column 2 of the slope holds 0.1 * 2.
    QCOMPARE(p.rig.map()->values().value(2, 2), 0.2);
    QCOMPARE(p.tableLine(1), compensatedFirst);
    // A resume without the map takes it away.
    p.rig.orchestrator.setUseHeightMap(false);
    emit p.rig.orchestrator.requestApplyHeightMap();
    testsupport::drainPostedEvents();
    QVERIFY(!p.ui->chkHeightMapUse->isChecked());
    QCOMPARE(p.tableLine(1), ownFirst);

    // A resume whose map file cannot be used runs without a map, and says
    // so: not with the map that happens to be in the editor.
    const QString bad = dir.filePath(QStringLiteral("flat.map"));
    // The file exists, but its area is 20 wide and 0 deep, and no lines of heights follow for its
    // 3 x 3 grid.
    QVERIFY(dir.write(QStringLiteral("flat.map"), "0;0;20;0\r\n3;3;-1;1;0;0;0\r\n0;5;5\r\n"));
    p.rig.orchestrator.setUseHeightMap(true);
    p.rig.orchestrator.setHeightMapFile(bad);
    emit p.rig.orchestrator.requestApplyHeightMap();
    testsupport::drainPostedEvents();
    QVERIFY(!p.ui->chkHeightMapUse->isChecked());
    // The flag set for the resume is cleared as well, so that it agrees with the checkbox.
    QVERIFY(!p.rig.orchestrator.useHeightMap());
    QCOMPARE(p.tableLine(1), ownFirst);
    // The failed load left the editor's map in place, yet it was not used for the program.
    QCOMPARE(p.rig.map()->fileName(), path);
    // The file's own fault, then what it means for the run.
    QStringList texts;
    // Each text is prefixed with its icon's number: 2 is QMessageBox::Warning, 3 is
    // QMessageBox::Critical.
    for (QMessageBox *box : ProbingRig::boxes())
        texts << QString::number(box->icon()) + QLatin1Char(' ') + box->text();
    // Sorting by that leading digit puts the warning first, whatever order the boxes are listed
    // in.
    texts.sort();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("2 The height map is not applied")), qPrintable(texts.join('|')));
    QVERIFY2(texts.at(1).startsWith(QStringLiteral("3 Cannot use the height map ") + bad), qPrintable(texts.join('|')));
    // mid(2) drops the icon digit and the blank, leaving the message alone.
    QCOMPARE(texts.at(0).mid(2), QStringLiteral("The height map is not applied: its file %1 cannot be used.\n"
                                                 "The program runs without it; \"Use heightmap\" is cleared.")
                                      .arg(bad));
}

QCNC_TEST(TestHeightmapPanel)
#include "TestHeightmapPanel.moc"
