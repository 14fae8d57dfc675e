#include "tasks/RestoreProgramState.h"

#include "controller/CncDataProvider.h"
#include "controller/CncGrblParams.h"
#include "controller/CoordinateSystem.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "core/Executable.h"
#include "core/Format.h"
#include "core/UserInterface.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramsOrchestrator.h"
#include "execution/ScriptVars.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "program/ProgramData.h"
#include "tasks/RunOffsets.h"
#include "tasks/ResumePlan.h"
#include "execution/ModalFrame.h"
#include "settings/MainSettings.h"
#include "core/MainProvider.h"
#include "controller/command/Command.h"
#include "execution/ReportUnits.h"
#include "controller/FirmwareBanner.h"

#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

const char kTag[] = "[restore_prog]";
const char kRestored[] = "restored";
const char kStateData[] = "state_data";
const char kSavedListFile[] = "saved_list_filename";

RestoreProgramState *g_instance = nullptr;

QString pathIn(const QString &dir, const QString &name)
{
    return dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
}

} // namespace

RestoreProgramState::RestoreProgramState(controller::CncDataProvider *dataProvider, QObject *parent)
    : QObject(parent)
    , Postable(this)
    , m_dataProvider(dataProvider)
    , m_dataDir(appDataLocation())
    , m_statePath(pathIn(m_dataDir, QStringLiteral("state.dat")))
    , m_unsavedListPath(pathIn(m_dataDir, QStringLiteral("tasklist_unsaved.ini")))
    , m_offsets(std::make_unique<RunOffsetsReader>())
{
    g_instance = this;
    m_saveTimer.setInterval(1000);
    connect(&m_saveTimer, &QTimer::timeout, this, &RestoreProgramState::onTick);
    loadState();
}

RestoreProgramState::~RestoreProgramState()
{
    if (g_instance == this)
        g_instance = nullptr;
}

RestoreProgramState *RestoreProgramState::instance()
{
    return g_instance;
}

void RestoreProgramState::setTaskListHolder(TaskListHolder *holder)
{
    m_taskListHolder = holder;
}

bool RestoreProgramState::isRestoredRun(Executable *executable)
{
    if (!executable)
        return false;
    const QVariant restored = executable->runObject()->property(kRestored);
    return restored.isValid() && restored.toBool();
}

std::optional<ProgramState> RestoreProgramState::stateOf(Executable *executable)
{
    if (!isRestoredRun(executable))
        return std::nullopt;
    const QVariant data = executable->runObject()->property(kStateData);
    if (!data.canConvert<ProgramState>())
        return std::nullopt;
    return data.value<ProgramState>();
}

ProgramState &RestoreProgramState::currentState()
{
    return m_states[m_key];
}

Executable *RestoreProgramState::followed() const
{
    return m_followedAlive ? m_followed : nullptr;
}

void RestoreProgramState::loadState()
{
    qDebug() << kTag << "======= Loading state data =========";
    qDebug() << kTag << "State file name:" << m_statePath;
    const ProgramStateFile::ReadResult result = ProgramStateFile::read(m_statePath);
    for (const QString &problem : result.problems)
        qWarning().noquote() << kTag << problem + QStringLiteral("; no interrupted program is offered from it");
    if (result.damaged)
        m_fileGuard.setUnread(m_statePath);
    m_refused = result.refused;
    for (const QString &key : result.keys) {
        m_states[key] = result.states.value(key);
        for (const QString &line : ProgramStateFile::describe(key, m_states.value(key)))
            qDebug().noquote() << kTag << line;
    }
    qDebug() << kTag << "===================";
    m_snapshot = m_states;
}

bool RestoreProgramState::saveState()
{
    if (m_states == m_snapshot) {
        // Equal maps compare their records field by field, the offsets fuzzily.
        return true;
    }
    m_fileGuard.keepUnread(m_statePath);
    QDir().mkpath(QFileInfo(m_statePath).absolutePath());
    QString error;
    if (!ProgramStateFile::write(m_statePath, m_states, &error)) {
        qCritical().noquote() << kTag
                              << QStringLiteral("The interrupted-program state was not saved to %1: %2; it is saved again at the next tick")
                                     .arg(QDir::toNativeSeparators(m_statePath), error);
        return false;
    }
    m_snapshot = m_states;
    return true;
}

void RestoreProgramState::onTick()
{
    if (followed()) {
        periodicSave();
        return;
    }
    // Only a failed write keeps the timer going once the run has ended.
    if (saveState())
        m_saveTimer.stop();
}

void RestoreProgramState::periodicSave()
{
    ProgramState &record = currentState();
    if (m_collector)
        m_collector(record);
    // What the board tells counts only while it is the board the run ran
    // on: once it reset or the link went during the run, its work offset
    // and settings are those of a board started again, not the run's. The
    // report's work offset is kept for the log and the file's older
    // readers; a resume writes nothing from it.
    controller::CncStatus *status = m_dataProvider ? m_dataProvider->cncStatus() : nullptr;
    if (!m_boardLost && status && status->isValid()) {
        record.bufSize = status->maxPlannerBlocksCount();
        const Vector6D &offset = status->workOffset();
        for (int i = 0; i < 4; ++i)
            record.wco[i] = offset[i];
    }
    controller::config::Config *config = m_dataProvider ? m_dataProvider->config() : nullptr;
    if (config && !m_boardLost) {
        // Before the board's configuration is read there is no tool mode.
        try {
            record.mode = controller::Tool::typeId(config->toolMode());
        } catch (const std::runtime_error &) {
        }
    }
    record.status = currentStatus();
    if (Executable *run = followed()) {
        // Until the controller runs a line of this run (a resumed run waits
        // for the moves that lead to its line), the line the run starts
        // from stays: a crash meanwhile resumes there again, not at line 0.
        auto *state = dynamic_cast<IProgramExecutionState *>(run);
        if (!m_lineFrozen && state && state->runCommandIndex() >= 0)
            record.lastLine = state->runCommandIndex();
        record.timeSpent = run->workElapsedTime();
        auto *program = dynamic_cast<TaskProgram *>(run);
        if (ProgramTaskList *list = program ? program->taskList() : nullptr)
            record.cloneCurrentStep = list->iteration();
    }
    // At the line just recorded.
    recordOffsets(record);
    saveState();
}

void RestoreProgramState::onExecutionStarted(Executable *executable)
{
    // The question whether to forget a remembered run was asked before the
    // run's first step (see PreExecutable).
    if (!executable)
        return;
    if (m_finishAfterReset)
        finishFollowed();
    const bool newRun = followed() != executable;
    if (Executable *previous = followed())
        QObject::disconnect(previous->executableSignals(), nullptr, this, nullptr);
    m_endStatus.clear();
    m_boardLost = false;
    m_lineFrozen = false;
    m_followed = executable;
    m_followedAlive = executable->executableSignals();
    m_saveTimer.start();
    QObject::disconnect(executable->executableSignals(), nullptr, this, nullptr);
    connect(executable->executableSignals(), &ExecutableSignals::done, this, &RestoreProgramState::onFollowedDone);
    if (newRun && !isRestoredRun(executable)) {
        // A new run starts at its start line; the line of an earlier run in
        // the record means nothing for it. A resumed run keeps its line.
        auto *state = dynamic_cast<IProgramExecutionState *>(executable);
        const int start = state ? state->nextIndex() : 0;
        currentState().lastLine = start > 0 ? start : -1;
    }
    collectIdentity();
    captureRunStart(executable);
    // The run's offsets and system as it starts: a board lost before the
    // first tick has left the run's own behind.
    periodicSave();
}

void RestoreProgramState::captureRunStart(Executable *executable)
{
    // What the board held of the offsets as the run starts: for a resumed
    // run, what its resume has written (the record's, at its line); else
    // the board's "$#" answer read before the run, its system ("$G") and
    // where the machine stands. A run from a later line starts with the
    // offsets of that moment, not those the program set before its line.
    RunOffsetsReader::Start start;
    m_runStartProblem.clear();
    auto *program = dynamic_cast<TaskProgram *>(executable);
    const ProgramData *data = program ? program->programData() : nullptr;
    if (const std::optional<ProgramState> resumed = stateOf(executable)) {
        start.offsets.stored = resumed->storedOffsets;
        start.offsets.g92 = resumed->g92;
        start.offsets.tlo = resumed->tlo;
        start.offsets.system = resumed->coordSystem;
        start.position = resumed->startPosition;
        start.line = std::max(resumed->lastLine, 0);
        if (!resumed->offsetsKnown)
            m_runStartProblem = resumed->offsetsProblem;
    } else {
        auto *state = dynamic_cast<IProgramExecutionState *>(executable);
        start.line = state ? std::max(state->nextIndex(), 0) : 0;
        const controller::CncGrblParams *params = m_dataProvider ? m_dataProvider->cncGrblParams() : nullptr;
        const controller::CncStatus *status = m_dataProvider ? m_dataProvider->cncStatus() : nullptr;
        const controller::CoordinateSystem *system = m_dataProvider ? m_dataProvider->coordinateSystem() : nullptr;
        const std::optional<bool> inches = report_units::reportsInches(m_dataProvider);
        const std::optional<QList<double>> g92 = params ? params->offset(QStringLiteral("G92")) : std::nullopt;
        const std::optional<QList<double>> tlo = params ? params->offset(QStringLiteral("TLO")) : std::nullopt;
        if (!inches) {
            m_runStartProblem = tr("the controller's report units (setting $13) were not known when the run started");
        } else if (!g92 || !tlo || tlo->isEmpty()) {
            m_runStartProblem = tr("the controller's work offsets (\"$#\") were not read before the run");
        } else if (!status || !status->isValid()) {
            m_runStartProblem = tr("the controller's position was not known when the run started");
        } else {
            const double scale = *inches ? 25.4 : 1.0;
            const auto toMm = [scale](const QList<double> &values) {
                Vector4D mm;
                for (int axis = 0; axis < 4; ++axis)
                    mm[axis] = float(values.value(axis, 0.0) * (axis < 3 ? scale : 1.0));
                return mm;
            };
            controller::CoordinateSystem::forEachType([&](controller::CoordinateSystem::Type type, int) {
                const QString code = controller::CoordinateSystem::typeCode(type);
                if (const std::optional<QList<double>> values = params->offset(code))
                    start.offsets.stored.insert(code, toMm(*values));
            });
            start.offsets.g92 = toMm(*g92);
            start.offsets.tlo = float(tlo->first() * scale);
            start.offsets.system = system ? system->currentCode() : QString();
            const Vector6D machine = report_units::millimetres(status->machinePosition(), inches);
            const Vector6D offset = report_units::millimetres(status->workOffset(), inches);
            for (int axis = 0; axis < 4; ++axis)
                start.position[axis] = machine[axis] - offset[axis];
        }
    }
    m_offsets->setStart(start);
    // The systems of the run: its first, and every one its program names.
    m_runSystems = data ? RunOffsetsReader::namedSystems(*data) : QStringList();
    if (!start.offsets.system.isEmpty() && !m_runSystems.contains(start.offsets.system))
        m_runSystems.prepend(start.offsets.system);
}

void RestoreProgramState::recordOffsets(ProgramState &record)
{
    // The offsets at the remembered line, followed from the run's start
    // over the program's own lines before it (nothing read from the board
    // while the run streams: its parser is ahead of its motion); the system
    // is the program's own before the line, else the board's as the run
    // started.
    auto *program = dynamic_cast<TaskProgram *>(followed());
    const ProgramData *data = program ? program->programData() : nullptr;
    if (!data)
        return;
    const int line = record.lastLine >= 0 ? record.lastLine : m_offsets->start().line;
    const WorkOffsets at = m_offsets->before(*data, line);
    record.coordSystem = at.system;
    record.storedOffsets.clear();
    if (!m_runStartProblem.isEmpty() || !m_offsets->known()) {
        record.offsetsKnown = false;
        record.offsetsProblem = !m_runStartProblem.isEmpty()
            ? m_runStartProblem
            : tr("line %1 of the program sets a G92 shift or a stored offset from where the machine stands, which "
                 "the program's toolpath does not tell there")
                  .arg(m_offsets->unknownAt() + 1);
        record.g92 = Vector4D();
        record.tlo = 0.0f;
        record.startPosition = Vector4D();
        return;
    }
    record.offsetsKnown = true;
    record.offsetsProblem.clear();
    for (const QString &system : qAsConst(m_runSystems)) {
        if (at.stored.contains(system))
            record.storedOffsets.insert(system, at.stored.value(system));
    }
    record.g92 = at.g92;
    record.tlo = at.tlo;
    record.startPosition = m_offsets->start().position;
}

void RestoreProgramState::onBoardStarted()
{
    // The board's banner: whatever it reports after it is a board started
    // afresh, which runs nothing of the run (lines it is sent after its
    // banner are not the run's). The run's line is the last one it started
    // before, as every line before the banner has been read by now.
    if (!followed() || m_lineFrozen)
        return;
    if (auto *state = dynamic_cast<IProgramExecutionState *>(followed())) {
        if (state->runCommandIndex() >= 0)
            currentState().lastLine = state->runCommandIndex();
    }
    m_lineFrozen = true;
    m_boardLost = true;
}

void RestoreProgramState::setResetPending(bool pending)
{
    if (pending && followed())
        m_boardLost = true;
    m_resetPending = pending;
    if (!pending && m_finishAfterReset)
        finishFollowed();
}

void RestoreProgramState::onFollowedDone()
{
    m_saveTimer.stop();
    // A reset dropped the run: the board's reports of the lines it started
    // before the reset reached it come until its banner; the record takes
    // the last of them.
    if (m_resetPending) {
        m_finishAfterReset = true;
        return;
    }
    finishFollowed();
}

void RestoreProgramState::finishFollowed()
{
    m_finishAfterReset = false;
    periodicSave();
    if (Executable *run = followed())
        QObject::disconnect(run->executableSignals(), nullptr, this, nullptr);
    m_endStatus.clear();
    m_followed = nullptr;
    m_followedAlive = nullptr;
    // A write that failed is tried again until one succeeds.
    if (m_states != m_snapshot)
        m_saveTimer.start();
}

void RestoreProgramState::collectIdentity()
{
    ProgramState &record = currentState();
    record.tasklist.clear();
    record.tasklistEnableStates.clear();
    record.tasklistIndex = 0;
    auto *program = dynamic_cast<TaskProgram *>(followed());
    ProgramTask *task = program ? program->task() : nullptr;
    if (!task)
        return;
    record.file = task->gcodeFile();
    const QFileInfo file(record.file);
    record.fileSize = file.exists() ? file.size() : -1;
    record.fileModified = file.exists() ? file.lastModified().toMSecsSinceEpoch() : -1;
    ProgramTaskList *list = program->taskList();
    if (list) {
        record.tasklistIndex = list->rowOfTask(task);
        record.tasksSpentTime = list->taskWorkTimes(record.tasklistIndex);
        record.tasklist = savedTaskListFile(list);
        record.standaloneRun = !list->work()->isRunning();
        record.tasklistEnableStates = list->enabledStates();
    } else {
        record.tasklistIndex = -1;
        record.tasksSpentTime.clear();
        record.standaloneRun = true;
    }
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance()) {
        record.heightMapFile = orchestrator->heightMapFile();
        record.useHeightMap = orchestrator->useHeightMap();
    }
}

QString RestoreProgramState::savedTaskListFile(ProgramTaskList *list)
{
    Executable *work = list->work();
    const bool running = work->context() != nullptr;
    if (running) {
        const QVariant recorded = work->runObject()->property(kSavedListFile);
        if (recorded.isValid())
            return recorded.toString();
    }
    QString result;
    if (!list->fileName().isEmpty() && list->isSaved()) {
        result = list->fileName();
    } else {
        QDir().mkpath(QFileInfo(m_unsavedListPath).absolutePath());
        list->setFileName(m_unsavedListPath);
        if (!list->save())
            qWarning().noquote() << kTag
                                 << QStringLiteral("The task list of the run could not be written to %1")
                                        .arg(QDir::toNativeSeparators(m_unsavedListPath));
        list->setFileName(QString());
        result = m_unsavedListPath;
    }
    if (running)
        work->runObject()->setProperty(kSavedListFile, result);
    return result;
}

QString RestoreProgramState::currentStatus() const
{
    if (Executable *run = followed()) {
        if (run->isCompleted())
            return ProgramState::Completed;
        if (!m_endStatus.isEmpty())
            return m_endStatus;
        const controller::CncStatus *status = m_dataProvider ? m_dataProvider->cncStatus() : nullptr;
        if (status && status->isHold())
            return ProgramState::Paused;
        return ProgramState::InProgress;
    }
    return m_states.value(m_key).status;
}

bool RestoreProgramState::hasUnfinishedProgram() const
{
    const QString status = currentStatus();
    return status == ProgramState::InProgress || status == ProgramState::Paused
        || status == ProgramState::TerminatedRemembered;
}

void RestoreProgramState::setController(controller::Controller *controller)
{
    m_controller = controller;
}

void RestoreProgramState::checkOnStartup()
{
    if (m_refused.contains(m_key)) {
        tellRefused();
        return;
    }
    const ProgramState record = currentState();
    if (record.file.isEmpty() || !record.isUnfinished() || m_offer || m_offerPending)
        return;
    controller::Controller *c = m_controller.data();
    if (!c) {
        offer();
        return;
    }
    // The offer names what the resume would write: the board's offsets are
    // read afresh first, in the units it reports them in.
    m_offerPending = true;
    const QString key = m_key;
    const auto failed = [this, key](const QString &reason) {
        m_offerPending = false;
        if (key == m_key)
            tellNotResumed(tr("the controller's work offsets could not be read: %1").arg(reason));
    };
    modal_frame::withReportUnits(
        c, this,
        [this, c, key, failed](bool) {
            const controller::command::TCommand command = c->requestGrblParams();
            if (!command) {
                failed(tr("the controller takes no query now"));
                return;
            }
            // Done as the command goes: the answer is its last reference.
            controller::command::Command *raw = command.data();
            connect(raw, &controller::command::Command::done, this, [this, raw, key, failed]() {
                if (!raw->isOk()) {
                    failed(tr("no answer to \"$#\""));
                    return;
                }
                m_offerPending = false;
                if (key == m_key)
                    offer();
            });
        },
        failed);
}

void RestoreProgramState::offer()
{
    const ProgramState record = currentState();
    if (record.file.isEmpty() || !record.isUnfinished() || m_offer)
        return;
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    const int axes = settings && (settings->shownAxes() & 8) ? 4 : 3;
    const ResumePlan plan =
        ResumePlan::make(record, m_dataProvider ? m_dataProvider->cncGrblParams() : nullptr,
                         report_units::reportsInches(m_dataProvider), m_dataProvider ? m_dataProvider->config() : nullptr,
                         axes);
    if (!plan.ok()) {
        tellNotResumed(plan.refusal);
        return;
    }
    QString text = record.status == ProgramState::TerminatedRemembered
        ? tr("Interrupted and remembered G code program found %1.\nWould you like to perform homing and continue the program?")
        : tr("Attention!\nIncorrectly terminated G code program found %1.\nPerform homing and continue the program?");
    text = text.arg(record.file);
    const QString writes = plan.describe();
    if (!writes.isEmpty())
        text += QStringLiteral("\n\n") + writes;
    AUserInterface *ui = AUserInterface::instance();
    if (!ui) {
        qWarning().noquote() << kTag << QStringLiteral("No user interface to offer the interrupted program %1").arg(record.file);
        return;
    }
    // Yes homes the machine and runs the program on: Cancel is the default.
    m_offer = ui->askBeforeMotion(this, ADialog::Question, QString(), text,
                                  {ADialog::Yes, ADialog::Cancel, ADialog::Forget});
    connect(m_offer, &ADialog::finished, this, [this](ADialog::Action action) {
        m_offer = nullptr;
        if (action == ADialog::Yes)
            resume();
        else if (action == ADialog::Forget)
            forget();
    });
}

void RestoreProgramState::tellNotResumed(const QString &reason)
{
    // The record stays: the operator may mend the cause (the controller's
    // settings) and be offered it again, start the program anew, or let a
    // new run replace it.
    const QString text = tr("The interrupted G code program %1 cannot be continued: %2.\nNothing was sent to the "
                            "controller. Start the program again from the line it needs.")
                             .arg(QDir::toNativeSeparators(currentState().file), reason);
    qWarning().noquote() << kTag << text;
    if (AUserInterface *ui = AUserInterface::instance())
        ui->createDialog(this, ADialog::Warning, QString(), text, {ADialog::Ok});
}

void RestoreProgramState::tellRefused()
{
    // Once per record: the file loses it at its next write.
    const QString problem = m_refused.take(m_key);
    const QString text =
        tr("An interrupted G code program was found, but its record in %1 cannot be used: %2.\nIt is not continued, "
           "and nothing was sent to the controller. Start the program again from the line it needs.")
            .arg(QDir::toNativeSeparators(m_statePath), problem);
    qWarning().noquote() << kTag << text;
    if (AUserInterface *ui = AUserInterface::instance())
        ui->createDialog(this, ADialog::Warning, QString(), text, {ADialog::Ok});
}

bool RestoreProgramState::fileChangedSince(const ProgramState &record)
{
    if (record.fileSize == -1 && record.fileModified == -1)
        return false; // not recorded (an older record): as before
    const QFileInfo file(record.file);
    if (!file.exists())
        return false; // the resume finds no task, and runs nothing
    return file.size() != record.fileSize || file.lastModified().toMSecsSinceEpoch() != record.fileModified;
}

void RestoreProgramState::resume()
{
    const ProgramState record = currentState();
    if (!fileChangedSince(record)) {
        resumeRecord();
        return;
    }
    // The remembered line is a line number: in an edited file it may be
    // another line, elsewhere on the part.
    AUserInterface *ui = AUserInterface::instance();
    const QString line = QString::number(record.lastLine >= 0 ? record.lastLine + 1 : 1);
    const QString text = tr("The program %1 has changed since the interrupted run (its size or time differs).\n"
                            "Line %2 may now be another line, in another place of the part.\n"
                            "Continue the program from line %2 anyway?")
                             .arg(QDir::toNativeSeparators(record.file), line);
    qWarning().noquote() << kTag << QStringLiteral("The program %1 changed since the interrupted run").arg(record.file);
    if (!ui) {
        qWarning().noquote() << kTag << QStringLiteral("No user interface to ask about it; nothing is resumed");
        return;
    }
    ADialog *question = ui->askBeforeMotion(this, ADialog::Warning, QString(), text, {ADialog::Yes, ADialog::No});
    const QString key = m_key;
    connect(question, &ADialog::finished, this, [this, key](ADialog::Action action) {
        // Answered for this connection's record only.
        if (action == ADialog::Yes && key == m_key)
            resumeRecord();
    });
}

void RestoreProgramState::resumeRecord()
{
    const ProgramState record = currentState();
    TaskListHolder *holder = m_taskListHolder.data();
    if (!holder) {
        qWarning() << kTag << "No task lists to resume the program in";
        return;
    }
    ProgramTaskList *list = nullptr;
    int index = 0;
    if (!record.tasklist.isEmpty()) {
        list = holder->createTaskList(record.tasklist);
        if (!list) {
            qWarning() << kTag << "The task list runs; the interrupted one is not resumed";
            return;
        }
        if (!record.standaloneRun) {
            list->setTaskWorkTimes(record.tasksSpentTime);
            list->work()->runObject()->setProperty(kRestored, true);
        }
        list->setEnabledStates(record.tasklistEnableStates);
        index = record.tasklistIndex;
        // The pass the run was in starts again (the list's pre-pass counts
        // it); a counter of none stays none, never below.
        list->setIteration(record.cloneCurrentStep > 0 ? record.cloneCurrentStep - 1 : -1);
        if (record.tasklist == m_unsavedListPath)
            list->setFileName(QString());
    } else {
        list = holder->taskList();
        if (!list)
            list = holder->createTaskList();
        if (!list)
            return;
        index = list->count();
        list->addTask(record.file);
    }

    ProgramTask *task = list->task(index);
    Executable *executable = task ? task->executable() : nullptr;
    if (!executable || task->gcodeFile() != record.file) {
        qDebug() << kTag << "The remembered task is not in its list any more; nothing is resumed";
        return;
    }
    executable->runObject()->setProperty(kRestored, true);
    executable->runObject()->setProperty(kStateData, QVariant::fromValue(record));

    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    if (!record.heightMapFile.isEmpty() && orchestrator) {
        orchestrator->setUseHeightMap(record.useHeightMap);
        orchestrator->setHeightMapFile(record.heightMapFile);
        emit orchestrator->requestApplyHeightMap();
    }

    if (record.standaloneRun) {
        emit execute(executable);
    } else {
        list->setStartTask(index);
        emit execute(nullptr);
    }
}

void RestoreProgramState::forget()
{
    m_states.remove(m_key);
    saveState();
}

void RestoreProgramState::confirmForgetRemembered(QObject *context, std::function<void(bool abort)> answer)
{
    const ProgramState record = m_states.value(m_key);
    AUserInterface *ui = AUserInterface::instance();
    if (record.status != ProgramState::TerminatedRemembered || !ui) {
        answer(false);
        return;
    }
    // Yes lets the new program start.
    ADialog *dialog = ui->askBeforeMotion(
        context, ADialog::Question, QString(),
        tr("Interrupted and remembered G code program found %1.\nWould you like to forget it and start a new program? "
           "Information about remembered program will be lost permanently.")
            .arg(record.file),
        {ADialog::Yes, ADialog::Cancel});
    QPointer<RestoreProgramState> self(this);
    connect(dialog, &ADialog::finished, context, [self, answer](ADialog::Action action) {
        if (action != ADialog::Yes) {
            answer(true);
            return;
        }
        if (self)
            self->forget();
        answer(false);
    });
}

void connectRestoreProgramState(RestoreProgramState *keeper, MainExecutor *executor, ActiveProgramHolder *holder,
                                TaskListHolder *taskLists, ScriptVars *vars, controller::Controller *controller)
{
    keeper->setTaskListHolder(taskLists);
    QPointer<ScriptVars> guardedVars(vars);
    keeper->setStateCollector([guardedVars](ProgramState &state) {
        if (guardedVars)
            state.toolNumber = guardedVars->currentTool();
    });
    if (executor) {
        QObject::connect(keeper, &RestoreProgramState::execute, executor,
                         [executor](Executable *executable) { executor->start(executable); });
        QObject::connect(executor, &MainExecutor::setRestoreOnAbort, keeper, [keeper](bool remember) {
            if (remember)
                keeper->markRemembered();
            else
                keeper->markCompleted();
        });
    }
    if (holder) {
        QObject::connect(holder->events(), &ActiveProgramEvents::mainExecutorChanged, keeper, [keeper, holder]() {
            // A program made active again announces the executor of its
            // last run; only a run going on is followed.
            auto *program = qobject_cast<TaskProgram *>(holder->activeProgram());
            if (program && program->isRunning())
                keeper->onExecutionStarted(program);
        });
    }
    if (controller) {
        keeper->setController(controller);
        controller::connection::Connection *link = controller->connection();
        if (link) {
            // Queued, as the controller handles each line in an event of its
            // own: every line the board sent before its banner has been
            // handled when this runs, none sent after it. The banner alone
            // is posted: the other lines of a run cost no event.
            QObject::connect(link, &controller::connection::Connection::received, keeper,
                             [keeper](const QString &line) {
                                 if (controller::isFirmwareBanner(line))
                                     QMetaObject::invokeMethod(
                                         keeper, [keeper]() { keeper->onBoardStarted(); }, Qt::QueuedConnection);
                             });
            QObject::connect(link, &controller::connection::Connection::opened, keeper,
                             [keeper, link]() { keeper->setKey(link->settingsText()); });
            if (link->isConnected())
                keeper->setKey(link->settingsText());
        }
        QObject::connect(controller, &controller::Controller::newSession, keeper,
                         [keeper]() { keeper->post([keeper]() { keeper->checkOnStartup(); }); });
        QObject::connect(controller, &controller::Controller::reseting, keeper,
                         [keeper]() { keeper->setResetPending(true); });
        QObject::connect(controller, &controller::Controller::reseted, keeper,
                         [keeper]() { keeper->setResetPending(false); });
        if (link)
            QObject::connect(link, &controller::connection::Connection::closed, keeper, [keeper]() {
                keeper->setResetPending(true);
                keeper->setResetPending(false);
            });
    }
}
