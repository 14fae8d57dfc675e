/*
 * Turns the panel's buttons into requests to the main executor and shows the state of executor,
 * machine and active program on them. Start and Pause are checkable buttons in one group: a click
 * passes through onStartPauseToggled() and confirmStart() to startOrTogglePause(). In the other
 * direction updateControlsState() reads the state afresh and sets the buttons with their group's
 * signals blocked, so showing a state does not request one. onInitDone() makes the connections to
 * the task lists and the orchestrator, which the constructor leaves out.
 */
#include "ui/ProgramControlPanel.h"

#include "ui_ProgramControlPanel.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramWithData.h"
#include "execution/ProgramsOrchestrator.h"
#include "execution/VisDataAccess.h"
#include "machine/IControlFunctions.h"
#include "machine/ui/frmMoveAroundBorders.h"
#include "settings/MainSettings.h"
#include "execution/ATaskListHolder.h"
#include "execution/RepeatTaskListAttributes.h"
#include "tasks/TaskListRepeaterInfo.h"
#include "widgets/FileDialog.h"
#include "ui/UiResources.h"

#include <QButtonGroup>

namespace {

constexpr int startId = 0;
constexpr int pauseId = 1;

bool isConnected()
{
    // The provider is checked before the controller is asked for, so the panel can be refreshed
    // early and simply reads as not connected.
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    return c && c->isConnected();
}

controller::CncStatus *cncStatus()
{
    return MainProvider::instance() && appController() ? appCncStatus() : nullptr;
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::ProgramControlPanel::getBinders(Ui::ProgramControlPanel *form,
                                                                                MainSettings *settings)
{
    // Without a form or settings there is nothing to bind, and the list is empty.
    if (!form || !settings)
        return {};
    return {new ui_binders::Checked<QCheckBox>(form->chkAutoScroll, &settings->autoScroll)};
}

// The adapter base is built before ui is set, so it gets a function that reads ui when called, not
// the pointer itself. A call before the form is created would yield null.
ProgramControlPanel::ProgramControlPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::ProgramControlPanel([this]() { return ui; })
    , ui(nullptr)
    , m_startPauseGroup(nullptr)
{
    initUiResources();
    ui = new Ui::ProgramControlPanel;
    ui->setupUi(this);
    m_startPauseGroup = new QButtonGroup(this);
    m_startPauseGroup->addButton(ui->cmdFileSend, startId);
    m_startPauseGroup->addButton(ui->cmdFilePause, pauseId);
    m_startPauseGroup->setExclusive(true);
    ui->cmdFileSend->setChecked(false);
    ui->cmdFilePause->setChecked(false);
    // Connected last, so that preparing the buttons above cannot request a start.
    connect(m_startPauseGroup, &QButtonGroup::idToggled, this, &ProgramControlPanel::onStartPauseToggled);
}

ProgramControlPanel::~ProgramControlPanel()
{
    delete ui;
}

void ProgramControlPanel::onInitDone()
{
    // The present list is attached by hand because newCreated reports just the later ones;
    // attachTaskList() accepts null if there is none yet.
    if (ATaskListHolder *holder = taskListHolder()) {
        createTaskListRepeaterInfo(holder, MainProvider::instance() ? appMainSettings() : nullptr);
        connect(holder, &ATaskListHolder::newCreated, this, &ProgramControlPanel::attachTaskList);
        attachTaskList(holder->taskList());
    }
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance()) {
        // Checked before the connection is made, so it does not echo back.
        ui->chkTestMode->setChecked(orchestrator->isCheckMode());
        // The orchestrator is the connection's context, so the connection ends with it and the
        // captured pointer is not used afterwards.
        connect(ui->chkTestMode, &QCheckBox::stateChanged, orchestrator,
                [orchestrator](int state) { orchestrator->setCheckMode(state == Qt::Checked); });
    }
}

void ProgramControlPanel::attachTaskList(RepeatTaskListAttributes *list)
{
    if (!list)
        return;
    // The connections end with the list.
    connect(list, &RepeatTaskListAttributes::hasEnabledTasksChanged, this, &ProgramControlPanel::updateStartEnabled);
    updateStartEnabled();
    // A task list that repeats by its own mode excludes the panel's repeat box: the box is cleared
    // and greyed. Clearing it also runs on_chkRepeat_stateChanged(), which turns the repeat off in
    // the repeater info. When the mode returns to Off the box is enabled again but stays
    // unchecked.
    const auto followRepeat = [this, list]() {
        const bool off = list->repeatTaskListMode() == RepeatTaskListAttributes::Off;
        if (!off)
            ui->chkRepeat->setChecked(false);
        ui->chkRepeat->setEnabled(off);
    };
    connect(list, &RepeatTaskListAttributes::changed, this, followRepeat);
    followRepeat();
}

bool ProgramControlPanel::canTogglePause() const
{
    IMainExecutor *executor = mainExecutor();
    return executor && executor->canTogglePause();
}

void ProgramControlPanel::startOrTogglePause()
{
    if (IMainExecutor *executor = mainExecutor())
        executor->startOrTogglePause();
}

void ProgramControlPanel::updateControlsState()
{
    // Executor, status, holder and program may each be missing; every flag below then becomes
    // false, which greys the controls that depend on it.
    IMainExecutor *executor = mainExecutor();
    const bool running = executor && executor->isRunning();
    const bool programRunning = executor && executor->isProgramRunning();
    const bool connected = isConnected();
    controller::CncStatus *status = cncStatus();
    const bool idle = status && status->isIdle();
    const bool run = status && status->isRun();
    const bool host = status && status->isHostControl();
    const bool check = status && status->isCheck();
    ActiveProgramHolder *holder = activeProgramHolder();
    const bool probe = holder && holder->isProbeMode();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    const bool loaded = program && program->isDataLoaded();
    // Rewinding needs loaded data, host control and a machine free of runs and probing. A loaded
    // program at rest can be reset; once the executor runs, the button greys.
    const bool rewindable = program && host && !(running || probe) && loaded;

    ui->chkTestMode->setEnabled(connected && !(running || run));
    {
        // The box shows the board's mode; only the operator's click asks for
        // a change ("$C" toggles). A mode the board took or left by itself (a
        // reset, "$C" typed in the console) is taken over without a word to
        // the board, which would otherwise be toggled back and forth.
        const QSignalBlocker block(ui->chkTestMode);
        ui->chkTestMode->setChecked(check);
        if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance()) {
            const QSignalBlocker quiet(orchestrator);
            orchestrator->setCheckMode(check);
        }
    }
    ui->cmdFileOpen->setEnabled(!running);
    ui->cmdFileReset->setEnabled(rewindable);
    // A macro runs until the machine is at rest: it is stopped as a program is.
    // So is a probe, a move to zero or to a line: whatever the program sends
    // outside a run that moves the machine.
    const bool abortable = executor && executor->canStop() && host;
    QString caption;
    // In probe mode the border move needs an idle machine, while outside it check mode will do as
    // well. If commands cannot be run in probe mode, the other branch applies: the border move is
    // greyed, and the caption still reads "Probe".
    if (canRunCommands() && probe) {
        ui->cmdMoveAroundBorders->setEnabled(loaded && idle);
        ui->cmdFileAbort->setEnabled(abortable);
        ui->cmdFileAbortAndRemember->setEnabled(false);
        caption = tr("Probe");
    } else {
        ui->cmdMoveAroundBorders->setEnabled(canRunCommands() && (idle || check) && loaded);
        ui->cmdFileAbort->setEnabled(abortable);
        ui->cmdFileAbortAndRemember->setEnabled(programRunning && !probe && host);
        caption = probe ? tr("Probe") : tr("Start");
    }
    ui->cmdFileSend->setText(caption);
    ui->cmdFileOpen->setToolTip(probe ? tr("Open heightmap") : tr("Load G code"));
    ui->programCheckboxesWidget->setVisible(!probe);
    // Start and Pause are refreshed here too, so one call of this method brings the whole panel up
    // to date.
    updateStartPauseState();
}

void ProgramControlPanel::updateStartEnabled()
{
    const bool connected = isConnected();
    ActiveProgramHolder *holder = activeProgramHolder();
    // Probing does not depend on the task list or on loaded lines, so hasWork() is not asked; a
    // run in progress keeps the button enabled.
    if (holder && holder->isProbeMode()) {
        IMainExecutor *executor = mainExecutor();
        ui->cmdFileSend->setEnabled(connected && executor && (executor->isRunning() || executor->canStart()));
        return;
    }
    IMainExecutor *executor = mainExecutor();
    const bool running = executor && executor->isRunning();
    // running implies an executor, so the pointer can be used here and in the macro case below
    // without another check.
    const bool macroRunning = running && !executor->isProgramRunning();
    // While a macro runs, Start only resumes it from a pause; a new run
    // needs the machine at rest, so Start is greyed while it jogs or homes.
    const bool fresh = executor && executor->canStart() && hasWork();
    // A held frame of the program's own lines: Start resumes it.
    const bool heldFrame = executor && !running && executor->canStop() && executor->isPaused();
    // A macro that is moving gives false and a paused one true. With nothing running, an executor
    // ready to start but no enabled task and no loaded program gives false, unless a held frame
    // can be resumed. Without a connection the button is greyed in all these cases.
    ui->cmdFileSend->setEnabled(connected && (macroRunning ? executor->isPaused() : (running || fresh || heldFrame)));
}

bool ProgramControlPanel::hasWork() const
{
    // What the main executor starts: the task list's enabled tasks, else
    // the active program once it has lines.
    ATaskListHolder *lists = taskListHolder();
    RepeatTaskListAttributes *list = lists ? lists->taskList() : nullptr;
    // Enabled tasks are enough by themselves; the active program counts when the list is missing
    // or has none enabled.
    if (list && list->hasEnabledTasks())
        return true;
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    return program && program->isDataLoaded();
}

void ProgramControlPanel::updateStartPauseState()
{
    updateStartEnabled();
    ui->cmdFilePause->setEnabled(canTogglePause());
    IMainExecutor *executor = mainExecutor();
    controller::CncStatus *status = cncStatus();
    const bool programRunning = executor && executor->isProgramRunning();
    const bool holding = status && status->isHoldOrQueue();
    const bool check = status && status->isCheck();
    // An exclusive group does not let its checked button be unchecked, yet at rest both have to be
    // up. Exclusiveness is therefore lifted for the update and restored after it.
    m_startPauseGroup->setExclusive(false);
    {
        // Without the block, checking a button here would emit idToggled and reach
        // startOrTogglePause() as if the operator had clicked.
        const QSignalBlocker block(m_startPauseGroup);
        // A program under way shows Start pressed. Once it is held and the executor reports a
        // pause, Start comes up and Pause goes down, so a click on Start counts as a new toggle
        // and resumes. A macro leaves Start up, as it is no program run; in check mode Pause stays
        // up.
        ui->cmdFileSend->setChecked(programRunning && !holding);
        ui->cmdFilePause->setChecked(executor && executor->isPaused() && !check);
    }
    m_startPauseGroup->setExclusive(true);
}

void ProgramControlPanel::onStartPauseToggled(int id, bool checked)
{
    // Changing from one button to the other toggles both; acting on the checked one alone gives a
    // single request per click.
    if (!checked)
        return;
    if (confirmStart(id))
        startOrTogglePause();
}

bool ProgramControlPanel::confirmStart(int id)
{
    if (id == pauseId)
        return true;
    IMainExecutor *executor = mainExecutor();
    ActiveProgramHolder *holder = activeProgramHolder();
    // Pausing, resuming a run and starting outside probe mode need no question. What remains is
    // the fresh start of a probe, which has to be confirmed.
    if ((executor && executor->isRunning()) || !(holder && holder->isProbeMode()))
        return true;
    if (confirmProbeStart())
        return true;
    // The click has already pressed the button, so a refusal has to release it; otherwise Start
    // would look active and the next click on it would toggle nothing.
    setStartChecked(false);
    return false;
}

bool ProgramControlPanel::confirmProbeStart()
{
    // Just Yes counts as consent; Cancel or another result refuses the start.
    return FileDialog::askBeforeMotion(
               this, QMessageBox::Question, tr("Warning"),
               tr("Before start please make sure that work zero of Z axis is set on the workpiece surface and Zt is "
                  "on safe height."),
               QMessageBox::Yes | QMessageBox::Cancel)
        == QMessageBox::Yes;
}

void ProgramControlPanel::setStartChecked(bool checked)
{
    // Lifted for the same reason as in updateStartPauseState(): Start could not be released while
    // the group is exclusive.
    m_startPauseGroup->setExclusive(false);
    {
        const QSignalBlocker block(m_startPauseGroup);
        ui->cmdFileSend->setChecked(checked);
    }
    m_startPauseGroup->setExclusive(true);
}

void ProgramControlPanel::requestStart()
{
    // The button's own state serves as the condition: greyed means a start is not possible now,
    // pressed means a program is already under way. The request goes straight to the executor and
    // does not pass through the button group or confirmStart().
    if (!ui->cmdFileSend->isEnabled() || ui->cmdFileSend->isChecked())
        return;
    // The executor asks what will run, unless this resumes its own run.
    if (IMainExecutor *executor = mainExecutor())
        executor->requestStart();
}

void ProgramControlPanel::setAutoScroll(bool on)
{
    ui->chkAutoScroll->setChecked(on);
}

bool ProgramControlPanel::isAutoScroll() const
{
    return ui->chkAutoScroll->isChecked();
}

void ProgramControlPanel::adjustCheckBoxWidths()
{
    // The width is taken from the size hint at this moment, so a later change of text or font
    // needs another call.
    for (QCheckBox *box : {ui->chkTestMode, ui->chkAutoScroll, ui->chkRepeat})
        box->setMinimumWidth(box->sizeHint().width());
}

// The form's setupUi() connects slots of this kind by their names, on_, the object and the signal,
// so renaming the slot or the check box breaks the link without a compile error. stateChanged also
// reports changes made by code, which is how the clearing in attachTaskList() arrives here.
void ProgramControlPanel::on_chkRepeat_stateChanged(int state)
{
    if (TaskListRepeaterInfo *info = findTaskListRepeaterInfo(taskListHolder()))
        info->setRepeat(state == Qt::Checked);
}

// Uses clicked and not stateChanged, so the board's mode shown by updateControlsState() is not
// taken for the operator's wish.
void ProgramControlPanel::on_chkTestMode_clicked(bool checked)
{
    if (TaskListRepeaterInfo *info = findTaskListRepeaterInfo(taskListHolder()))
        info->setTestMode(checked);
}

void ProgramControlPanel::on_cmdMoveAroundBorders_clicked()
{
    IControlFunctions *functions = controlFunctions();
    // The jog controller is passed as null when there are no control functions.
    frmMoveAroundBorders::open(activeProgramBounds(), appCncDataProvider(),
                               functions ? functions->jogController() : nullptr, appMainSettings(), this);
}

BoundingBox ProgramControlPanel::activeProgramBounds() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    return VisDataAccess(holder ? holder->activeProgram() : nullptr).bounds();
}

void ProgramControlPanel::on_cmdFileAbort_clicked()
{
    // The flag is the one difference between the two abort buttons: false here, true for the one
    // that remembers.
    if (IMainExecutor *executor = mainExecutor())
        executor->stop(false);
}

void ProgramControlPanel::on_cmdFileAbortAndRemember_clicked()
{
    if (IMainExecutor *executor = mainExecutor())
        executor->stop(true);
}

void ProgramControlPanel::on_cmdFileOpen_clicked()
{
    emit fileOpenClicked();
}

void ProgramControlPanel::on_cmdFileReset_clicked()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    // The indexes are reset before the signal goes out, so its listeners find the program already
    // rewound. The signal is sent even without an active program.
    if (ProgramWithData *program = holder ? holder->activeProgram() : nullptr)
        program->resetIndexes();
    emit fileResetClicked();
}
