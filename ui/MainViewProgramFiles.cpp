// The program file actions of the central view: new, open, recent, save and
// save as, the question about unsaved changes, the close of the window and
// the files dropped on the view.
#include "ui/MainView.h"

#include "controller/AdvancedMode.h"
#include "controller/ControllerAccessors.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "core/ObjectHelpers.h"
#include "execution/ATaskListHolder.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramWithData.h"
#include "execution/ProgramsOrchestrator.h"
#include "probing/ProbeProgram.h"
#include "probing/ui/HeightMapDataWidget.h"
#include "probing/ui/HeightmapPanel.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "program/ProgramHelpers.h"
#include "program/ProgramTextCheck.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/WindowClose.h"
#include "tasks/ui/TaskListWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBoxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

// Loads into a program object that already exists and then makes it the active one. A missing
// holder or an empty path gives false without a message; only a failed read is logged and shown.
bool MainView::loadProgramFile(const QString &path)
{
    ActiveProgramHolder *holder = activeProgramHolder();
    if (!holder || path.isEmpty())
        return false;
    // The active program receives the text whichever program it is; the main program is used only
    // when none is active.
    ProgramWithData *program = holder->activeProgram() ? holder->activeProgram() : holder->mainProgram();
    const QString error = ProgramsOrchestrator::loadFile(program, path);
    // An empty string from loadFile means success, so the text doubles as the reason shown to the
    // operator.
    if (!error.isEmpty()) {
        qWarning() << "Cannot load program" << path << error;
        showCriticalMessage(window(), window()->windowTitle(), tr("Cannot load the program %1:\n%2").arg(path, error),
                            QMessageBox::Ok);
        return false;
    }
    // Reached only after a successful load, so a file that cannot be read never changes which
    // program is active.
    holder->setActiveProgram(program);
    return true;
}

HeightMapDataWidget *MainView::heightMapEditor() const
{
    // The cast gives null both before the layout has handed over its record and when the place
    // still holds a plain frame, so callers need just one null check.
    return ui ? qobject_cast<HeightMapDataWidget *>(ui->heightMapDataWidget) : nullptr;
}

HeightmapPanel *MainView::heightMapPanel() const
{
    return ui ? qobject_cast<HeightmapPanel *>(ui->heightmapWidget) : nullptr;
}

HeightMapData *MainView::probeHeightMap() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    // Null at any step (no holder, no probing program, or one of another type) ends as a null map,
    // which callers must check for.
    auto *probe = holder ? qobject_cast<ProbeProgram *>(holder->probeProgram()) : nullptr;
    return probe ? probe->heightMapData() : nullptr;
}

bool MainView::loadHeightMapFile(const QString &path)
{
    HeightMapDataWidget *editor = heightMapEditor();
    return editor && editor->loadFile(path);
}

bool MainView::isProbeMode() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    // Without a holder the view counts as being in program mode, so the file actions then take
    // their G-code branch.
    return holder && holder->isProbeMode();
}

QStringList MainView::chooseProgramFiles(QWidget *parent)
{
    AdvancedMode *advanced = AdvancedMode::instance();
    MainSettings *settings = appMainSettings();
    const QStringList files = FileDialog::getOpenFileNames(parent, settings, advanced && advanced->isEnabled());
    if (settings) {
        for (const QString &file : files)
            settings->addRecentFile(file);
    }
    return files;
}

void MainView::fileNew()
{
    // The question comes before anything is touched: on Cancel, or when a save did not go through,
    // the program and the map both stay as they are.
    if (!maybeSave())
        return;
    HeightMapData *map = probeHeightMap();
    if (isProbeMode()) {
        // A new height map over the same grid.
        if (map)
            map->createNew();
        return;
    }
    // Outside probe mode a new program also drops the height map: its use is switched off first,
    // then the map is emptied, and the program's text is cleared last.
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance())
        orchestrator->setUseHeightMap(false);
    if (map)
        map->clear();
    ActiveProgramHolder *holder = activeProgramHolder();
    if (ProgramData *data = holder ? holder->activeProgramData() : nullptr)
        data->clear();
}

ProgramTaskList *MainView::currentTaskList() const
{
    ATaskListHolder *holder = taskListHolder();
    // Null when there is no holder or its list is of another type; the open and drop actions then
    // add no task.
    return holder ? qobject_cast<ProgramTaskList *>(holder->taskList()) : nullptr;
}

void MainView::fileOpen()
{
    if (!maybeSave())
        return;
    ActiveProgramHolder *holder = activeProgramHolder();
    if (holder && holder->isProbeMode()) {
        // In probe mode files are height maps.
        MainSettings *settings = appMainSettings();
        const QString path = FileDialog::getOpenFileName(this, tr("Open"), settings ? settings->lastFolder.value() : QString(),
                                                         tr("Heightmap files (*.map)"));
        if (path.isEmpty())
            return;
        // A map that cannot be read is not recorded.
        if (loadHeightMapFile(path)) {
            if (HeightmapPanel *heightmap = heightMapPanel())
                heightmap->addRecentFile(path);
        }
        return;
    }
    // Handles the events already waiting, such as repaints, before the modal dialog opens. Clicks
    // and key presses are held back and delivered later, so none of them can start another action
    // in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QStringList files = chooseProgramFiles(this);
    if (files.isEmpty() || refuseNonPrograms(files))
        return;
    // Cleared only once files are chosen and checked: closing the dialog without a choice, or
    // picking a file that is refused, leaves the program on screen.
    if (ProgramData *data = holder ? holder->activeProgramData() : nullptr)
        data->clear();
    if (ProgramTaskList *list = currentTaskList())
        list->setTasks(files, false);
}

void MainView::openFile(const QString &path)
{
    if (!maybeSave())
        return;
    // In probe mode the recent files are height maps.
    ActiveProgramHolder *holder = activeProgramHolder();
    if (holder && holder->isProbeMode()) {
        loadHeightMapFile(path);
        return;
    }
    if (refuseNonPrograms({path}))
        return;
    // The program shown is the one the open unloads (when the file goes
    // into its task or another task loads): its changes were asked about.
    m_unloadAnswered = holder ? holder->activeProgram() : nullptr;
    // Clears the mark on every way out of this method, so the answer given above covers this one
    // open; a later unload of the same program asks again.
    const ScopeGuard answered([this]() { m_unloadAnswered.clear(); });
    if (ProgramTaskList *list = currentTaskList())
        list->openProgram(path);
}

bool MainView::refuseNonPrograms(const QStringList &paths)
{
    // Checked before anything is cleared or unloaded, so that a file opened
    // by mistake leaves the program shown and the tasks as they were.
    for (const QString &path : paths) {
        // An empty answer means the file may be opened. The first problem ends the check: with
        // three files and a bad second one, the third is not looked at and a single message
        // appears.
        const QString problem = ProgramTextCheck::checkFile(path);
        if (problem.isEmpty())
            continue;
        qWarning().noquote() << "Program file refused:" << QDir::toNativeSeparators(path) << problem;
        showCriticalMessage(window(), window()->windowTitle(), problem, QMessageBox::Ok);
        return true;
    }
    return false;
}

void MainView::fileSave()
{
    HeightmapPanel *heightmap = heightMapPanel();
    // Both conditions are needed: in probe mode without a height map panel, the save falls through
    // to the active program's text.
    if (isProbeMode() && heightmap) {
        heightmap->save();
        return;
    }
    ActiveProgramHolder *holder = activeProgramHolder();
    save(holder ? holder->activeProgram() : nullptr);
}

void MainView::fileSaveAs()
{
    HeightmapPanel *heightmap = heightMapPanel();
    if (isProbeMode() && heightmap) {
        heightmap->saveAs();
        return;
    }
    ActiveProgramHolder *holder = activeProgramHolder();
    saveAs(holder ? holder->activeProgram() : nullptr);
}

bool MainView::save(ProgramWithData *program)
{
    ProgramData *data = program ? program->programData() : nullptr;
    if (!data)
        return false;
    // A program without a file name has nowhere to be written yet, so the operator picks a name; a
    // cancelled dialog comes back as false, the same as a failed write.
    if (data->fileName().isEmpty())
        return saveAs(program);
    if (data->save(data->fileName()))
        return true;
    showCriticalMessage(window(), window()->windowTitle(), tr("Cannot save file %1.").arg(data->fileName()),
                        QMessageBox::Ok);
    return false;
}

bool MainView::saveAs(ProgramWithData *program)
{
    ProgramData *data = program ? program->programData() : nullptr;
    MainSettings *settings = appMainSettings();
    if (!data)
        return false;
    // Three cases: without settings the dialog gets an empty start path; with settings but no file
    // name, the last folder for an empty name; with both, the last folder path worked out from the
    // current file name.
    const QString start = data->fileName().isEmpty() || !settings ? (settings ? settings->lastFolderPath(QString()) : QString())
                                                                   : settings->lastFolderPath(data->fileName());
    const QString name = FileDialog::getSaveFileName(this, tr("Save file as"), start, FileDialog::gcodeFilter());
    if (name.isEmpty())
        return false;
    if (!data->save(name)) {
        showCriticalMessage(window(), window()->windowTitle(), tr("Cannot save file %1.").arg(name), QMessageBox::Ok);
        return false;
    }
    // Recorded only after the write worked, so a cancelled or failed save adds nothing to the
    // recent files.
    if (settings)
        settings->addRecentFile(name);
    return true;
}

bool MainView::maybeSave(ProgramWithData *program)
{
    ActiveProgramHolder *holder = activeProgramHolder();
    // Callers that pass no program mean the active one; the close of the window passes the program
    // it is asking about.
    if (!program)
        program = holder ? holder->activeProgram() : nullptr;
    if (!program)
        return true;
    // A dynamic property set on the program object turns the question off. Where it was never set,
    // the value reads as false and the checks below go on.
    if (program->property("skip_save_changes").toBool())
        return true;
    // The probing program's text is made from its map: the map is what may
    // need saving.
    if (holder && program == holder->probeProgram()) {
        HeightmapPanel *heightmap = heightMapPanel();
        return !heightmap || heightmap->maybeSave();
    }
    ProgramData *data = program->programData();
    if (!data || data->contentSaved())
        return true;
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Warning, windowTitle(), tr("G-code program file was changed. Save?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        // A drawing is never overwritten with G-code.
        const bool saved = QFileInfo(data->fileName()).suffix() == QLatin1String("dxf") ? saveAs(program) : save(program);
        return saved;
    }
    // No lets the caller go on and lose the changes; Cancel gives false and stops it.
    return answer == QMessageBox::No;
}

void MainView::canClose(QCloseEvent *event)
{
    // The questions are handed over as callbacks, so WindowClose::close decides which are asked
    // and when, while the dialogs stay here with the view as their parent.
    WindowClose::Questions ask;
    ask.programChanges = [this](ProgramWithData *program) { return maybeSave(program); };
    ask.terminateRun = [this]() {
        return FileDialog::ask(this, QMessageBox::Warning, windowTitle(),
                               tr("File sending in progress. Terminate and exit?"), QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    // Returns nothing, so unlike the other two questions its answer cannot hold the window open
    // through a result.
    ask.taskListSave = [this]() {
        if (TaskListWidget *tasks = taskListWidget())
            tasks->confirmSaveOnExit();
    };
    if (!WindowClose::close(activeProgramHolder(), mainExecutor(), appConnection(), appSendQueue(), ask))
        event->ignore();
}

void MainView::dragEnterEvent(QDragEnterEvent *event)
{
    IMainExecutor *executor = mainExecutor();
    // Returning without accepting refuses the drag, and Qt then sends no drop. This is what keeps
    // files from being dropped in while a program runs.
    if (executor && executor->isProgramRunning())
        return;
    ActiveProgramHolder *holder = activeProgramHolder();
    const bool probe = holder && holder->isProbeMode();
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(QStringLiteral("text/plain")) && !probe) {
        event->acceptProposedAction();
        return;
    }
    // Exactly one file is taken; a drag of two or more is not accepted by this branch.
    if (mime->hasFormat(QStringLiteral("text/uri-list")) && mime->urls().size() == 1) {
        const QString file = mime->urls().first().toLocalFile();
        // The mode decides which kind of file fits: a height map in probe mode, a G-code file
        // otherwise. A link that is not a local file gives an empty path here.
        if (probe ? isHeightMapFile(file) : isGcodeFile(file))
            event->acceptProposedAction();
    }
}

void MainView::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    const QString path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    if (!maybeSave())
        return;
    if (path.isEmpty() || refuseNonPrograms({path}))
        return;
    if (isProbeMode()) {
        // A dropped height map is also the one applied to programs, once read.
        HeightmapPanel *heightmap = heightMapPanel();
        // The map is read first; when that fails, it is neither recorded as recent nor set as the
        // applied one.
        if (loadHeightMapFile(path) && heightmap) {
            heightmap->addRecentFile(path);
            heightmap->setAppliedFile(path);
        }
        return;
    }
    if (MainSettings *settings = appMainSettings())
        settings->addRecentFile(path);
    // The index -1 puts the new task at the end, after the tasks already in the list.
    if (ProgramTaskList *list = currentTaskList())
        list->addTask(path, -1);
}
