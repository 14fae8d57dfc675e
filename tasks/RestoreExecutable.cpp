#include "tasks/RestoreExecutable.h"

#include "controller/CncGrblParams.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "core/UserInterface.h"
#include "core/ExecutableSignals.h"
#include "core/Format.h"
#include "execution/ModalFrame.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ProgramWithData.h"
#include "execution/ReportUnits.h"
#include "execution/ScriptVars.h"
#include "program/ProgramData.h"
#include "program/StartLineCommands.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/ResumePlan.h"
#include "tasks/TaskProgram.h"

#include <QDebug>
#include <QPointer>

#include <memory>

namespace {

const char kTag[] = "[restore_exec]";
constexpr int axisABit = 8;

int shownAxes(const MainSettings *settings)
{
    return settings && (settings->shownAxes() & axisABit) ? 4 : 3;
}

} // namespace

RestoreExecutable::RestoreExecutable(ProgramTask *task)
    : QObject(nullptr)
    , TaskProgramBase(task)
{
}

void RestoreExecutable::doStart(ExecutionContext *context)
{
    clear();
    m_record.reset();
    auto *prepare = new CompositeExecutable();
    auto *offsets = new CompositeExecutable();
    addStep([this, prepare](const Completion &complete, Executable *step) { restoreStep(complete, step, prepare); });
    adoptExecutable(prepare);
    addStep([this, offsets](const Completion &complete, Executable *step) { offsetsStep(complete, step, offsets); });
    adoptExecutable(offsets);
    CompositeExecutable::doStart(context);
}

bool RestoreExecutable::restoreToolMode(const ProgramState &state, controller::config::Config *config)
{
    using controller::Tool;
    const Tool::ToolType type = Tool::typeFromId(state.mode);
    if (Tool::typeId(type) != state.mode) {
        qWarning().noquote() << kTag
                             << QStringLiteral("The remembered tool mode \"%1\" is none the controller knows; it keeps its tool mode ($32)")
                                    .arg(state.mode);
        return false;
    }
    if (!config)
        return false;
    config->setToolMode(type);
    return true;
}

QStringList RestoreExecutable::prepareCommands(const ProgramState &state, const controller::config::Config *config)
{
    // Homing first: after a power loss the board is in Alarm, which refuses
    // every G-code word (the tool word too) until it is homed or unlocked.
    // A machine whose configuration has homing off can only be unlocked.
    // A homing setting that may be stale counts as on: "$H" on a board
    // without homing is refused, an unlock without homing loses the position.
    const bool homingOff = config && config->isKnown(controller::config::ConfigKeys::HOMING_ENABLE)
        && !config->homingEnabled();
    QStringList commands{homingOff ? QStringLiteral("$X") : QStringLiteral("$H"),
                         QStringLiteral("T%1").arg(state.toolNumber)};
    // The system's code, never the record's text as it stands: only one the
    // board takes goes.
    const controller::CoordinateSystem::Type type = systemOf(state);
    if (isResumableSystem(type))
        commands << controller::CoordinateSystem::typeCode(type);
    return commands;
}

controller::CoordinateSystem::Type RestoreExecutable::systemOf(const ProgramState &state)
{
    // Never the board's current system in place of the record's: after a
    // power loss that is G54, whatever system the run was in.
    const controller::CoordinateSystem none;
    return none.typeOf(state.coordSystem);
}

bool RestoreExecutable::isResumableSystem(controller::CoordinateSystem::Type type)
{
    return type >= controller::CoordinateSystem::G54 && type <= controller::CoordinateSystem::G59_2;
}

QString RestoreExecutable::recordProblem(const ProgramState &state, const ProgramData *data)
{
    if (data && state.lastLine >= data->lineCount()) {
        return tr("gcodeProgramLastLine is %1, beyond the last line of the program (%2 lines)")
            .arg(state.lastLine)
            .arg(data->lineCount());
    }
    if (state.toolNumber < 0 || state.toolNumber > ProgramStateFile::maxTool)
        return tr("gcodeProgramToolNumber is %1, none of the tools 0 to %2").arg(state.toolNumber).arg(ProgramStateFile::maxTool);
    return QString();
}

void RestoreExecutable::refuse(const Completion &complete, Executable *step, const QString &text)
{
    qWarning().noquote() << kTag << text;
    askDuringRun(this, step, ADialog::Critical, QString(), text, {}, [complete](int) { complete(false); });
}

ResumePlan RestoreExecutable::planFor(const ProgramState &state, controller::Controller *controller,
                                      const MainSettings *settings)
{
    return ResumePlan::make(state, controller ? controller->cncGrblParams() : nullptr,
                            modal_frame::reportsInches(controller), controller ? controller->config() : nullptr,
                            shownAxes(settings));
}

void RestoreExecutable::restoreStep(const Completion &complete, Executable *step, CompositeExecutable *holder)
{
    ProgramTask *t = task();
    Executable *executable = t ? t->executable() : nullptr;
    const std::optional<ProgramState> state = RestoreProgramState::stateOf(executable);
    if (!state) {
        complete(true);
        return;
    }
    // Everything the record holds is checked before the machine is homed
    // or anything sent: the resume moves the machine by it.
    const ProgramData *data = t->taskProgram()->programData();
    const int startLine = state->lastLine >= 0 ? state->lastLine : 0;
    const QString problem = recordProblem(*state, data);
    if (!problem.isEmpty()) {
        refuse(complete, step,
               tr("The interrupted run cannot be resumed: %1. Nothing was sent.").arg(problem));
        return;
    }
    // The commands that lead to the line come from the toolpath.
    const QString error = start_line::toolpathProblem(data, startLine);
    if (!error.isEmpty()) {
        refuse(complete, step, error);
        return;
    }
    controller::Controller *controller = controllerOf(step->context());
    // What the offsets step will write, from the board's "$#" answer just
    // read (the chain reads it before this step).
    const ResumePlan plan = planFor(*state, controller, mainSettings());
    if (!plan.ok()) {
        refuse(complete, step,
               tr("The interrupted run cannot be resumed: %1. Nothing was sent.").arg(plan.refusal));
        return;
    }
    if (plan.writesAnything())
        qDebug().noquote() << kTag << plan.describe();
    m_record = state;
    restoreToolMode(*state, controller ? controller->config() : nullptr);
    executable->setWorkTimeOffset(state->timeSpent);
    t->taskProgram()->setStartIndex(startLine);
    qDebug() << kTag << "Last line is" << state->lastLine;
    qDebug() << kTag << "Buffer size is" << state->bufSize;
    qDebug() << kTag << "Start on line" << startLine;
    // The record's T word selects its tool on the board again; what is in
    // the spindle is the program's own knowledge, kept across the loss, and
    // the start line's commands change to the tool the line needs. Only
    // when the program does not know it is the record's tool its guess (a
    // change still asks first).
    CompositeExecutable *prepare =
        commandsProgram(prepareCommands(*state, controller ? controller->config() : nullptr), true);
    const int tool = state->toolNumber;
    ExecutableSignals *events = prepare->executableSignals();
    auto vars = std::make_shared<QPointer<ScriptVars>>();
    QObject::connect(events, &ExecutableSignals::started, events, [vars](ExecutionContext *runContext) {
        *vars = ProgramExecutionContext::heldBy<ScriptVars>(runContext);
    });
    QObject::connect(events, &ExecutableSignals::doneSuccessfully, events, [vars, tool]() {
        if (*vars && !(*vars)->isToolKnown())
            (*vars)->setToolState(tool, false);
    });
    holder->adoptExecutable(prepare);
    complete(true);
}

void RestoreExecutable::offsetsStep(const Completion &complete, Executable *step, CompositeExecutable *holder)
{
    if (!m_record) {
        complete(true);
        return;
    }
    const ProgramState state = *m_record;
    controller::Controller *controller = controllerOf(step->context());
    controller::CncStatus *status = controller ? controller->cncStatus() : nullptr;
    MainSettings *settings = mainSettings();
    const ResumePlan plan = planFor(state, controller, settings);
    const auto finish = [holder, complete, plan, settings](const std::optional<Vector6D> &position) {
        // In millimetres, after the board's "$G" answer, between "G21" and
        // the board's own units and modes given back (modal_frame).
        holder->adoptExecutable(modal_frame::step(
            [plan, position](const modal_frame::BoardState &) {
                modal_frame::Lines made;
                made.units = modal_frame::Units::Millimetres;
                if (!plan.ok()) {
                    made.refusal = tr("The interrupted run cannot be resumed: %1.").arg(plan.refusal);
                    return made;
                }
                made.lines = plan.offsetLines() + plan.shiftLines(position ? &*position : nullptr);
                if (plan.needsMachinePosition() && !position)
                    made.refusal = tr("The G92 shift of the interrupted run cannot be set again: the machine "
                                      "position is not known.");
                qDebug() << kTag << "Offsets:" << made.lines;
                return made;
            },
            settings));
        complete(true);
    };
    if (!plan.needsMachinePosition() || !status) {
        finish(std::nullopt);
        return;
    }
    // The machine stands where homing left it; the first report after the
    // commands before this step were answered tells where that is. The wait
    // goes with the run.
    auto *wait = new QObject(step->context());
    QPointer<controller::Controller> guard(controller);
    QObject::connect(status, &controller::CncStatus::reportHandled, wait, [wait, status, finish, guard]() {
        QObject::disconnect(status, nullptr, wait, nullptr);
        wait->deleteLater();
        const std::optional<bool> inches = modal_frame::reportsInches(guard.data());
        if (!inches) {
            finish(std::nullopt);
            return;
        }
        finish(report_units::millimetres(status->machinePosition(), inches));
    });
}
