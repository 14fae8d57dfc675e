#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "program/ProgramData.h"
#include "tasks/RunInterruptions.h"
#include "tests/support/TempDir.h"
#include "ui/MainViewHorizontal.h"
#include "ui/MainViewVertical.h"
#include "ui/MenuCornerWidget.h"
#include "ui_MainViewHorizontal.h"
#include "ui_MainViewVertical.h"
#include "ui_frmMain.h"
#include "widgets/DynamicOrientation.h"

#include <QDialog>
#include <QDir>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QSet>

#include <memory>
#include <vector>

#include "program/GCodeTableModel.h"
#include "program/SharedParse.h"
#include "program/VisualizerProgramData.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgram.h"
#include "tasks/ProgramTask.h"
#include "tasks/TaskListHolder.h"
#include "visualizer/GCodeProgramDrawer.h"
#include "visualizer/FramePacer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/MainScene.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/RepeatGridDrawer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/ToolpathVertexBuilder.h"
#include "visualizer/Renderer.h"
#include "visualizer/VisualizerWidget.h"

using uitest::WindowRig;

// The main window's composition: its menus, the central view in both
// layouts with the panels' places, the controls that follow the program and
// the settings it keeps.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void menus();
    void panelPlacesInBothLayouts();
    void title_data();
    void title();
    void saveActionsFollowTheLoadedProgram();
    void openedProgramIsDrawn();
    void longProgramShowsWholeWithOneVertexBuild_data();
    void longProgramShowsWholeWithOneVertexBuild();
    void taskListGridFollowsTheWindowsList();
    void orientationRebuildsKeepingSplitters();
    void doubleClickOnTheMenuBar_data();
    void doubleClickOnTheMenuBar();
    void destroyingWritesSettings();
    void settingsDialog_data();
    void settingsDialog();
    void startsWithoutABoard();
    void commandLineProgram_data();
    void commandLineProgram();
};

namespace {

QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *a : actions)
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// A folder the screenshots stay in after the test, beside the test program.
QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

void TestMainWindow::menus()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QCOMPARE(texts(w->menuBar()->actions()),
             QStringList({"&File", "&Service", "&Machine", "&Help"}));
    Ui::frmMain *ui = w->form();
    // The controls refresh names the open action for the mode ("L&oad G code" or "&Open heightmap").
    QCOMPARE(texts(ui->mnuFile->actions()),
             QStringList({"&New", "L&oad G code", "&Recent files", "-", "&Save", "Save &as...", "Save &transformed as...",
                          "-", "Restore program", "-", "E&xit"}));
    // The Service menu ends with the three view toggles; only "Left panel" starts checked.
    const QList<QAction *> service = ui->mnuService->actions();
    QCOMPARE(texts(service.mid(service.size() - 3)), QStringList({"&Console\tF2", "&Left panel\tF1", "&Visualization\tF4"}));
    QVERIFY(ui->actionConsole->isCheckable() && ui->actionLeftPanel->isCheckable() && ui->actionVisualization->isCheckable());
    QCOMPARE(texts(ui->menuMachine->actions()), QStringList({"Axis &Calibration", "Move to...", "Move around the program bounds...", "CNC controlle&r", "&Properties", "Tools"}));
    QCOMPARE(ui->actionATC->toolTip(), QStringLiteral("Tools"));
    QCOMPARE(texts(ui->mnuHelp->actions()), QStringList({"&Hot keys", "Documentation", "-", "&About"}));
    // A fresh installation: no recent file, so only the separator and "Clear", and the menu disabled.
    QCOMPARE(texts(ui->mnuRecent->actions()), QStringList({"-", "&Clear"}));
    QVERIFY(!ui->mnuRecent->isEnabled());
    for (QAction *action : w->findChildren<QAction *>())
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
}

void TestMainWindow::panelPlacesInBothLayouts()
{
    const QStringList places{"viewWidget", "heightMapDataWidget", "programControlWidget", "console", "macroPanel",
                             "revolvingAxisWidget", "stateWidget", "controlWidget", "jogWidget", "coordSystemWidget",
                             "overridingWidget", "userCommandsWidget", "heightmapWidget", "toolWidget", "tasksWidget",
                             "thcWidget", "toolChangeWidget"};
    MainViewHorizontal horizontal;
    MainViewVertical vertical;
    for (MainView *view : {static_cast<MainView *>(&horizontal), static_cast<MainView *>(&vertical)}) {
        for (const QString &name : places) {
            const QList<QWidget *> found = view->findChildren<QWidget *>(name);
            QVERIFY2(found.size() == 1, qPrintable(view->objectName() + QLatin1Char(' ') + name));
        }
        QVERIFY(view->panels()->tblProgram);
        QCOMPARE(view->panels()->tblProgram->model(), static_cast<QAbstractItemModel *>(view->tableModel()));
        // The program control's place carries the start control until its panel is plugged in.
        QVERIFY(view->panels()->programControlWidget->findChild<QToolButton *>(QStringLiteral("cmdFileSend")));
    }
    QCOMPARE(vertical.form()->tabBottomWidget->count(), 5);
}

void TestMainWindow::title_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("named program") << "part.nc" << QStringLiteral("part.nc - %1").arg(QCoreApplication::applicationName());
    QTest::newRow("unnamed program") << QString() << QCoreApplication::applicationName();
}

void TestMainWindow::title()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    testsupport::TempDir dir;
    WindowRig rig;
    frmMain *w = rig.create();
    if (!file.isEmpty()) {
        QVERIFY(dir.write(file, "G0 X1\n"));
        QVERIFY(w->centralView()->loadProgramFile(dir.filePath(file)));
    }
    rig.drain();
    QCOMPARE(w->windowTitle(), title);
}

void TestMainWindow::saveActionsFollowTheLoadedProgram()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("a.nc"), "G0 X1\nG0 X2"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(!w->form()->actFileSave->isEnabled());
    QVERIFY(!w->form()->actFileSaveAs->isEnabled());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("a.nc"))));
    rig.drain();
    QVERIFY(w->form()->actFileSave->isEnabled());
    QVERIFY(w->form()->actFileSaveAs->isEnabled());
    // Both lines, and the table's row for a new line.
    QCOMPARE(w->centralView()->tableModel()->rowCount(), 3);
}

void TestMainWindow::openedProgramIsDrawn()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X40 Y25\nG0 Z5\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    // The 3D view draws the active program, its toolpath built, and shows
    // its bounds.
    VisualizerWidget *view = w->centralView()->visualizer();
    auto *drawer = qobject_cast<GCodeProgramDrawer *>(view->scene()->programs()->activeDrawable());
    QVERIFY(drawer);
    QCOMPARE(drawer->program(), w->programHolder()->activeProgram());
    QVERIFY(drawer->toolpathDrawer());
    const BoundingBox bounds = drawer->toolpathDrawer()->gcodeDrawer()->localBounds();
    QCOMPARE(bounds, BoundingBox(Vector3D(0, 0, -1), Vector3D(40, 25, 5)));
    QCOMPARE(view->renderer()->focusLocalBounds(), bounds);
}

namespace {

// What the window showed when the toolpath build of a program offered its
// parse to the jobs that read the same lines.
struct OfferSeen
{
    std::shared_ptr<SharedParse> parse;
    // The program shown was the one being built, its table already had
    // every line.
    bool shown = false;
    bool tableFull = false;
    // The view's frames kept to the small share of the machine.
    bool framesYield = false;
};

// Records each offer of the data's build, as the window stood then.
void watchOffers(ProgramData *data, frmMain *w, std::vector<OfferSeen> &offers)
{
    QObject::connect(data, &AProgramData::parseOffered, w, [data, w, &offers]() {
        OfferSeen seen;
        seen.parse = data->offeredParse();
        seen.shown = w->programHolder()->activeProgramData() == data;
        seen.tableFull = w->centralView()->tableModel()->rowCount() == data->lineCount() + 1;
        seen.framesYield = w->centralView()->visualizer()->renderer()->isStreaming();
        offers.push_back(seen);
    });
}

} // namespace

void TestMainWindow::longProgramShowsWholeWithOneVertexBuild_data()
{
    QTest::addColumn<bool>("asTask"); // through the task list, as Open and the recent files do
    QTest::addColumn<int>("opens");   // of the same file, one after the other
    QTest::newRow("central view's load") << false << 1;
    QTest::newRow("as a task") << true << 1;
    QTest::newRow("as a task, opened again") << true << 2;
}

// A long program (parsed on a thread of its own, longer than the 3D view's
// vertex budget) shows whole once it is opened: the table has its lines as
// its toolpath build starts, the estimate reads that build's parse instead
// of parsing the program again, and the view draws the toolpath thinned to
// the budget with the vertices built once, with the model, not again in
// steps; while the toolpath builds, the view's frames leave the machine to
// the build. Opened again, the program shows the same way.
void TestMainWindow::longProgramShowsWholeWithOneVertexBuild()
{
    QFETCH(bool, asTask);
    QFETCH(int, opens);
    const int lines = 24000;
    QString text = QStringLiteral("G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F600\n");
    for (int i = 3; i < lines; ++i)
        text += i % 10 == 0 ? QStringLiteral("G2 X%1 Y%2 I2 J0\n").arg(i % 60).arg(i / 60)
                            : QStringLiteral("G1 X%1 Y%2\n").arg(i % 60).arg(i / 60);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("long.nc"), text.toLatin1()));
    const QString path = dir.filePath(QStringLiteral("long.nc"));
    WindowRig rig;
    frmMain *w = rig.create();
    w->resize(1024, 768);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    VisualizerWidget *view = w->centralView()->visualizer();
    Renderer *renderer = view->renderer();
    // The frames while the test looks change nothing: twice the budget was
    // too slow (the budget never grows back there), and no frame is dear
    // enough to shrink it.
    const int budget = 2048;
    FramePacer &pacer = renderer->pacer();
    pacer.setVertexBudget(2 * budget);
    for (int frame = 0; frame <= FramePacer::slowFramesToShrink; ++frame)
        pacer.frameDone(1e6, 1e6, 0, 2 * budget);
    QCOMPARE(pacer.vertexBudget(), budget);
    pacer.setCostLimits(25, 1e9);
    pacer.allowFrame();
    view->scene()->programs()->setVertexBudget(renderer->vertexBudget());

    std::vector<OfferSeen> offers;
    QSet<ProgramData *> watched;
    if (asTask) {
        ProgramTaskList *list = w->taskLists()->taskList();
        QVERIFY(list);
        connect(list, &ProgramTaskList::taskAboutToLoad, w, [w, &offers, &watched](ProgramTask *task) {
            ProgramData *data = task->taskProgram()->programData();
            if (data && !watched.contains(data)) {
                watched.insert(data);
                watchOffers(data, w, offers);
            }
        });
    } else {
        watchOffers(w->programHolder()->activeProgramData(), w, offers);
    }

    qint64 firstEstimate = 0;
    for (int open = 0; open < opens; ++open) {
        if (asTask)
            w->centralView()->openFile(path);
        else
            QVERIFY(w->centralView()->loadProgramFile(path));
        ProgramData *data = nullptr;
        QVERIFY(rig.waitFor([&]() {
            data = w->programHolder()->activeProgramData();
            const VisualizerProgramData *toolpath = data ? VisualizerProgramData::of(data) : nullptr;
            return data && data->lineCount() == lines && toolpath && toolpath->isLoaded()
                && TaskProgram::loadsInProgress() == 0;
        }));
        // The build offered its parse once, as the program was shown (a
        // task's with its table: the table of the view's own program
        // follows the toolpath's rebuild), and the estimate joined it.
        QCOMPARE(int(offers.size()), open + 1);
        QVERIFY(offers.back().shown);
        if (asTask)
            QVERIFY(offers.back().tableFull);
        // The view's frames left the machine to the build, and draw as
        // before once it has ended.
        QVERIFY(offers.back().framesYield);
        QVERIFY(!renderer->isStreaming());
        QCOMPARE(offers.back().parse->readers(), SharedParse::kReaders);
        QCOMPARE(w->centralView()->tableModel()->rowCount(), lines + 1);
        // The estimate, the same at each open.
        QVERIFY(rig.waitFor([view]() { return view->overlay()->estimate() > 0; }));
        rig.drain();
        if (open == 0)
            firstEstimate = view->overlay()->estimate();
        QCOMPARE(view->overlay()->estimate(), firstEstimate);
        // The toolpath, drawn.
        GcodeDrawer *gcode = nullptr;
        QVERIFY(rig.waitFor([&]() {
            auto *drawer = qobject_cast<GCodeProgramDrawer *>(view->scene()->programs()->activeDrawable());
            gcode = drawer && drawer->toolpathDrawer() ? drawer->toolpathDrawer()->gcodeDrawer() : nullptr;
            return gcode && gcode->isBuilt() && gcode->geometry()->lines().count() > 0
                && renderer->verticesDrawn() > 0;
        }));
        const int segments = gcode->geometry()->lines().count();
        QVERIFY2(segments > budget, qPrintable(QString::number(segments)));
        QVERIFY(gcode->tookPrepared());
        QCOMPARE(gcode->fillCount(), 1);
        QVERIFY(gcode->isThinned());
        QCOMPARE(renderer->vertexBudget(), budget);
        // What the drawer builds itself at that budget.
        Vertexes expected;
        buildToolpathVectors(*gcode->geometry(), gcode->style(), float(gcode->pointSize()), expected, nullptr,
                             gcode->lineLimit());
        QCOMPARE(gcode->lines.size(), expected.lines.size());
        QVERIFY(gcode->lines.size() + gcode->points.size() <= budget);
        for (int i = 0; i < expected.lines.size(); i += 97)
            QCOMPARE(gcode->lines.at(i).position, expected.lines.at(i).position);
    }

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    w->grab().save(folder + QStringLiteral("/main-window-long-program.png"));
}

void TestMainWindow::taskListGridFollowsTheWindowsList()
{
    WindowRig rig;
    frmMain *w = rig.create();
    RepeatGridDrawer *grid = w->centralView()->visualizer()->scene()->repeatGrid();
    // The window starts with an unnamed list of its own.
    QVERIFY(grid->taskList());
    QCOMPARE(grid->taskList(), w->taskLists()->taskList());
    ProgramTaskList *list = w->taskLists()->createTaskList();
    QCOMPARE(grid->taskList(), list);
    list->setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list->setGridSizeX(3);
    list->setGridSizeY(2);
    rig.drain();
    // A list that would run nothing has no grid to show.
    QCOMPARE(grid->gridSizeX(), 0);
    list->addTask(QStringLiteral("part.nc"));
    QCOMPARE(grid->gridSizeX(), 3);
    QCOMPARE(grid->gridSizeY(), 2);
    list->task(0)->setEnabled(false);
    QCOMPARE(grid->gridSizeX(), 0);
    list->task(0)->setEnabled(true);
    QCOMPARE(grid->gridSizeX(), 3);
    // A new list of the window takes the old one's place in the view.
    ProgramTaskList *next = w->taskLists()->createTaskList();
    QCOMPARE(grid->taskList(), next);
    QCOMPARE(grid->gridSizeX(), 0);
}

void TestMainWindow::orientationRebuildsKeepingSplitters()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    DynamicOrientation *orientation = DynamicOrientation::find(w);
    QVERIFY(orientation);
    // One turn first: a window the portrait layout has to grow comes back to
    // landscape taller, with taller splitters.
    orientation->setOrientation(Qt::PortraitOrientation);
    rig.drain();
    orientation->setOrientation(Qt::LandscapeOrientation);
    rig.drain();
    auto *horizontal = qobject_cast<MainViewHorizontal *>(w->centralView());
    QVERIFY(horizontal);
    QVERIFY(qobject_cast<MenuCornerWidget *>(w->menuBar()->cornerWidget(Qt::TopRightCorner)));
    QVERIFY(!w->cornerToolBar());
    horizontal->form()->splitProgram->setSizes({300, 100});
    const QList<int> landscapeSizes = horizontal->form()->splitProgram->sizes();
    w->grab().save(screenshotFolder() + QStringLiteral("/main-window-landscape.png"));

    orientation->setOrientation(Qt::PortraitOrientation);
    rig.drain();
    auto *vertical = qobject_cast<MainViewVertical *>(w->centralView());
    QVERIFY(vertical);
    // One corner widget at a time: the tool bar's, none in the menu bar.
    QVERIFY(w->cornerToolBar());
    QVERIFY(w->cornerToolBar()->findChild<MenuCornerWidget *>());
    QVERIFY(!w->menuBar()->cornerWidget(Qt::TopRightCorner));
    vertical->form()->splitter->setSizes({400, 100, 100});
    const QList<int> portraitSizes = vertical->form()->splitter->sizes();
    w->grab().save(screenshotFolder() + QStringLiteral("/main-window-portrait.png"));

    orientation->setOrientation(Qt::LandscapeOrientation);
    rig.drain();
    horizontal = qobject_cast<MainViewHorizontal *>(w->centralView());
    QVERIFY(horizontal);
    QVERIFY(!w->cornerToolBar());
    QVERIFY(w->menuBar()->cornerWidget(Qt::TopRightCorner));
    QCOMPARE(horizontal->form()->splitProgram->sizes(), landscapeSizes);

    orientation->setOrientation(Qt::InvertedPortraitOrientation);
    rig.drain();
    vertical = qobject_cast<MainViewVertical *>(w->centralView());
    QVERIFY(vertical);
    QCOMPARE(vertical->form()->splitter->sizes(), portraitSizes);
}

void TestMainWindow::doubleClickOnTheMenuBar_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("portrait");
    QTest::newRow("left button toggles") << int(Qt::LeftButton) << true;
    QTest::newRow("right button leaves it") << int(Qt::RightButton) << false;
}

void TestMainWindow::doubleClickOnTheMenuBar()
{
    QFETCH(int, button);
    QFETCH(bool, portrait);
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QMenuBar *bar = w->menuBar();
    const QPoint free(bar->width() / 2, bar->height() / 2);
    QTest::mouseDClick(bar, Qt::MouseButton(button), Qt::NoModifier, free);
    rig.drain();
    QCOMPARE(qobject_cast<MainViewVertical *>(w->centralView()) != nullptr, portrait);
}

void TestMainWindow::destroyingWritesSettings()
{
    WindowRig rig;
    frmMain *w = rig.create();
    const QString path = MainSettings::settingsFilePath();
    QVERIFY(!QFile::exists(path));
    w->form()->actionLeftPanel->setChecked(false);
    rig.destroyWindow();
    QVERIFY(QFile::exists(path));
    MainSettings read;
    read.load(path);
    QCOMPARE(read.panelLeftVisible.value(), false);
}

void TestMainWindow::settingsDialog_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK writes settings.ini, also with nothing changed") << true;
    QTest::newRow("Cancel runs none of it") << false;
}

void TestMainWindow::settingsDialog()
{
    QFETCH(bool, accepted);
    WindowRig rig;
    frmMain *w = rig.create();
    QDialog dialog(w);
    w->connectSettingsDialog(&dialog);
    dialog.open();
    if (accepted)
        dialog.accept();
    else
        dialog.reject();
    QCOMPARE(QFile::exists(MainSettings::settingsFilePath()), accepted);
}

void TestMainWindow::startsWithoutABoard()
{
    // No link, no board information, no configuration keys: every handler
    // that reads them must leave the defaults.
    WindowRig rig;
    rig.settings->machineFunction.setValue(1);
    frmMain *w = rig.create();
    w->updateToolKinds();
    w->refreshParserState();
    w->runInterruptions()->onReset();
    w->runInterruptions()->onLinkLost();
    rig.drain();
    QVERIFY(!w->form()->action_Properties->isEnabled());
    QVERIFY(!w->form()->actionAxis_Calibration->isEnabled());
    QCOMPARE(w->maxToolNumber(), 0);
    QVERIFY(!w->setCncTool(1, 10.0, 1.5, 1));
}

void TestMainWindow::commandLineProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("program");
    QTest::newRow("a G-code file last") << QStringList({"QuorvelCNC", "-style", "x", "/jobs/part.nc"}) << "/jobs/part.nc";
    // What the open dialog offers: G-code programs and drawings.
    QTest::newRow("a drawing last") << QStringList({"QuorvelCNC", "/jobs/part.dxf"}) << "/jobs/part.dxf";
    QTest::newRow("a drawing in capitals") << QStringList({"QuorvelCNC", "/jobs/PART.DXF"}) << "/jobs/PART.DXF";
    QTest::newRow("a height map is no program") << QStringList({"QuorvelCNC", "/jobs/bed.map"}) << QString();
    QTest::newRow("no argument") << QStringList({"QuorvelCNC"}) << QString();
    QTest::newRow("G-code file not last") << QStringList({"QuorvelCNC", "/jobs/part.nc", "-x"}) << QString();
}

void TestMainWindow::commandLineProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, program);
    QCOMPARE(frmMain::commandLineProgram(arguments), program);
}

QCNC_TEST(TestMainWindow)
#include "TestMainWindow.moc"
