#include "tasks/TaskProgram.h"

#include "controller/run/StringExecutor.h"
#include "dxf/FileConverter.h"
#include "execution/ExecutiveNodeAxisTransformer.h"
#include "execution/GCodeProgram.h"
#include "execution/RadiusCorrectionTransformer.h"
#include "program/GCodeProgramData.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramTextCheck.h"
#include "core/UserInterface.h"
#include "settings/MainSettings.h"
#include "tasks/PreExecutable.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/SubLoader.h"

#include <QDebug>

namespace {
int g_loadsInProgress = 0;
}

TaskProgram::TaskProgram(ProgramTask *task)
    : ProgramWithData(task)
    , TaskProgramBase(task)
    , m_loader(new CompositeExecutable())
{
    auto *data = new GCodeProgramData(this, this);
    // A task's drawing loads as the G-code the converter writes for it.
    data->setDxfConverterFactory(dxf::fileConverterFactory());
    setData(data);
    connect(m_loader->executableSignals(), &ExecutableSignals::doneSuccessfully, this, &TaskProgram::loaded);
    makeUnloader();
}

TaskProgram::~TaskProgram()
{
    // Out of this program's own steps first: the composite must not reach
    // the loader once it is gone.
    removeExecutable(m_loader);
    delete m_loader;
    delete m_subLoader.data();
    delete m_unloader;
}

SubLoader *TaskProgram::subLoader() const
{
    return m_subLoader.data();
}

int TaskProgram::loadsInProgress()
{
    return g_loadsInProgress;
}

GCodeProgramData *TaskProgram::gcodeData() const
{
    return qobject_cast<GCodeProgramData *>(programData());
}

void TaskProgram::makeUnloader()
{
    m_unloader = new Executable([this](const Completion &complete, Executable *) {
        if (ProgramData *data = programData())
            data->unload();
        m_unloadConfirmed = false;
        complete(true);
    });
    connect(m_unloader->executableSignals(), &ExecutableSignals::doneSuccessfully, this, &TaskProgram::unloaded);
}

bool TaskProgram::isLoaded() const
{
    const ProgramData *data = programData();
    return data && data->isLoaded();
}

void TaskProgram::unload()
{
    if (isLoaded())
        m_unloader->start();
}

void TaskProgram::load(bool force)
{
    if ((isLoaded() && !force) || g_loadsInProgress > 0)
        return;
    // The program this load unloads (this one, loaded again) is asked about
    // before any step runs, so that a refusal leaves everything as it was.
    ProgramTaskList *list = taskList();
    QPointer<TaskProgram> unloaded = list ? dynamic_cast<TaskProgram *>(list->loadedTaskProgram()) : nullptr;
    if (unloaded && !unloaded->isLoaded())
        unloaded = nullptr;
    const QPointer<TaskProgram> self(this);
    if (unloaded && !list->mayUnload(unloaded))
        return;
    // The answer may have run the event loop (a modal question): the state
    // is looked at again.
    if (!self || (isLoaded() && !force) || g_loadsInProgress > 0)
        return;
    if (unloaded)
        unloaded->m_unloadConfirmed = true;
    rebuildLoader(force);
    m_loader->start();
    // The count drops once the loader's run has let its context go; the
    // agreement to unload ends with the run (a refused file unloads nothing).
    if (ExecutionContext *context = m_loader->context()) {
        connect(context, &QObject::destroyed, [unloaded]() {
            --g_loadsInProgress;
            if (unloaded)
                unloaded->m_unloadConfirmed = false;
        });
        ++g_loadsInProgress;
    } else if (unloaded) {
        unloaded->m_unloadConfirmed = false;
    }
}

void TaskProgram::rebuildLoader(bool force)
{
    removeExecutable(m_loader);
    // A load under way keeps its steps: they run (the file's open waits in
    // an event loop) and may not be deleted under it.
    if (m_loader->isRunning())
        return;
    if (isLoaded() && !force)
        return;
    m_loader->clear();
    // A file that is no G-code program is refused before the list's loaded
    // program is unloaded, so that the operator keeps what was shown.
    m_loader->addStep([this](const Completion &complete, Executable *step) { checkFile(complete, step); });
    if (ProgramTaskList *list = taskList()) {
        if (auto *loadedProgram = dynamic_cast<TaskProgram *>(list->loadedTaskProgram()))
            m_loader->addExecutable(loadedProgram->unloader());
    }
    delete m_subLoader.data();
    m_subLoader = new SubLoader(gcodeData(), task());
    m_loader->addExecutable(m_subLoader.data());
    addExecutable(m_loader);
}

void TaskProgram::checkFile(const Completion &complete, Executable *step)
{
    const ProgramTask *t = task();
    const QString problem = t ? ProgramTextCheck::checkFile(t->gcodeFile()) : QString();
    if (problem.isEmpty()) {
        complete(true);
        return;
    }
    qWarning().noquote() << "Task program:" << problem;
    AUserInterface *ui = userInterface();
    if (!ui) {
        complete(false);
        return;
    }
    ADialog *dialog = ui->createDialog(this, ADialog::Critical, QString(), problem, {ADialog::Ok});
    connect(dialog, &ADialog::finished, step->context(), [complete](ADialog::Action) { complete(false); });
}

void TaskProgram::buildSteps(ExecutionContext *context)
{
    Q_UNUSED(context)
    const bool listRun = isListRun();
    rebuildLoader(false);
    // A line the link would refuse is named before the preparations move the
    // machine (a resume learns its start line only among them: its program
    // checks the lines itself).
    if (!isRestoredRun())
        addStep([this](const Completion &complete, Executable *step) { GCodeProgram::checkLines(this, complete, step); });
    adoptExecutable(new PreExecutable(task()));

    auto *inner = new GCodeProgram(this);
    // A macro of the run that applies a head's work profile leaves the feed
    // alone when the task sets its own profile or feed.
    if (const ProgramTask *t = task()) {
        inner->setProperty("overrideWorkProfile", t->overrideWorkProfile());
        inner->setProperty("overrideXYFeedRate", t->overrideXYFeedRate());
    }
    inner->setData(programData());
    inner->shareState(this);
    connect(inner, &Program::mainExecutorChanged, this, [this, inner]() { onInnerExecutorChanged(inner); });
    adoptExecutable(inner);

    const ProgramTask *t = task();
    if (listRun && t && t->macroCallAfter())
        addMacroPrograms(this, t->macroAfter());
}

void TaskProgram::onInnerExecutorChanged(ProgramWithData *inner)
{
    const ProgramExecutor::SPtr main = inner->mainExecutor();
    auto *executor = qobject_cast<StringExecutor *>(main.data());
    setMainExecutor(main);
    if (!executor)
        return;
    if (ProgramTaskList *list = taskList(); list && list->ignoreM6TCommand()) {
        // A comment that names a tool must not drop the move it annotates.
        executor->setSkipView([](const QString &line) { return stripComments(line); });
        executor->addSkipPattern(QStringLiteral("^.*(M0*6)(?!\\d)"));
        executor->addSkipPattern(QStringLiteral("^.*T(\\d+)(?!\\d)"));
    }
    if (const ProgramTask *t = task())
        installExecutiveNodeAxisTransformer(executor, t->selectedExecutors());
    MainSettings *settings = mainSettings();
    if (settings && settings->radiusCompensation.value())
        installRadiusCorrectionTransformer(inner);
}
