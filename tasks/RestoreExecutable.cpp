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
#include "execution/ScriptVars.h"
#include "program/StartLineCommands.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskProgram.h"

#include <QDebug>
#include <QPointer>

#include <cmath>
#include <memory>

namespace {

const char kTag[] = "[restore_exec]";
constexpr int axisABit = 8;
// "$#" and the status report give three decimals: values closer than half
// of the last digit are the same.
constexpr double kSameOffset = 0.0005;
const char kAxes[] = "XYZA";

// Offsets and positions are millimetres, as the board reports them.
QString number(double value)
{
    return formatGcodeNumber(value);
}

int shownAxes(const MainSettings *settings)
{
    return settings && (settings->shownAxes() & axisABit) ? 4 : 3;
}

bool differs(const std::optional<QList<double>> &board, int axis, double value)
{
    return !board || axis >= board->size() || std::abs(board->at(axis) - value) > kSameOffset;
}

// The offset of the record's system alone: wco less the G92 shift and, in Z,
// the tool length offset.
double systemOffset(const ProgramState &state, int axis)
{
    return double(state.wco[axis]) - double(state.g92[axis]) - (axis == 2 ? double(state.tlo) : 0.0);
}

struct ShiftChange
{
    bool differs = false; // the board's G92 shift is not the recorded one
    bool set = false;     // the recorded one is not none
};

ShiftChange g92Change(const ProgramState &state, const controller::CncGrblParams *params, int axes)
{
    const std::optional<QList<double>> board = params ? params->offset(QStringLiteral("G92")) : std::nullopt;
    ShiftChange change;
    for (int axis = 0; axis < axes; ++axis) {
        const double value = double(state.g92[axis]);
        const double boardValue = board && axis < board->size() ? board->at(axis) : 0.0;
        change.set = change.set || std::abs(value) > kSameOffset;
        change.differs = change.differs || std::abs(boardValue - value) > kSameOffset;
    }
    return change;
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
    const controller::CoordinateSystem::Type type = systemOf(state, nullptr);
    if (isResumableSystem(type))
        commands << controller::CoordinateSystem::typeCode(type);
    return commands;
}

controller::CoordinateSystem::Type RestoreExecutable::systemOf(const ProgramState &state,
                                                                 const controller::CoordinateSystem *system)
{
    // Never the board's current system in place of the record's: after a
    // power loss that is G54, whatever system the run was in.
    Q_UNUSED(system)
    const controller::CoordinateSystem none;
    return none.typeOf(state.coordSystem);
}

bool RestoreExecutable::isResumableSystem(controller::CoordinateSystem::Type type)
{
    return type >= controller::CoordinateSystem::G54 && type <= controller::CoordinateSystem::G59;
}

bool RestoreExecutable::needsMachinePosition(const ProgramState &state, const controller::CncGrblParams *params,
                                             const MainSettings *settings)
{
    if (!state.shiftsKnown)
        return false;
    // Setting a shift takes the position; taking one away does not.
    const ShiftChange change = g92Change(state, params, shownAxes(settings));
    return change.differs && change.set;
}

QStringList RestoreExecutable::offsetCommands(const ProgramState &state, const controller::CoordinateSystem *system,
                                              const controller::CncGrblParams *params, const MainSettings *settings,
                                              const Vector6D *machinePosition)
{
    const controller::CoordinateSystem::Type type = systemOf(state, system);
    const int axes = shownAxes(settings);
    const QString p = QString::number(int(type));
    // P0 would write whatever system the board has active, and G59.1 has no
    // P word on the board: no system offset without one of G54 to G59.
    const bool named = isResumableSystem(type);

    if (!state.shiftsKnown) {
        if (!named)
            return {};
        // A record of an older kind: wco as a whole, as it always was.
        QString offsets = QStringLiteral("G10 L2 P%1 X%2Y%3Z%4")
                              .arg(p, number(double(state.wco[0])), number(double(state.wco[1])),
                                   number(double(state.wco[2])));
        if (axes == 4)
            offsets += QStringLiteral("A") + number(double(state.wco[3]));
        return {offsets};
    }

    QStringList commands;
    // The system's own offset, only the axes the board lost or that differ.
    const QString code = controller::CoordinateSystem::typeCode(type);
    const std::optional<QList<double>> board = params && !code.isEmpty() ? params->offset(code) : std::nullopt;
    QString words;
    for (int axis = 0; axis < axes; ++axis) {
        const double value = systemOffset(state, axis);
        if (differs(board, axis, value))
            words += QLatin1Char(kAxes[axis]) + number(value);
    }
    if (!words.isEmpty() && named)
        commands << QStringLiteral("G10 L2 P%1 ").arg(p) + words;

    // The tool length offset (volatile on the board).
    const std::optional<QList<double>> tlo = params ? params->offset(QStringLiteral("TLO")) : std::nullopt;
    const bool tloSet = std::abs(double(state.tlo)) > kSameOffset;
    if (tlo ? differs(tlo, 0, double(state.tlo)) : tloSet)
        commands << (tloSet ? QStringLiteral("G43.1 Z%1").arg(number(double(state.tlo))) : QStringLiteral("G49"));

    // The G92 shift (volatile too): G92 makes the current position the given
    // work position, and the work position that gives the recorded work
    // offset is the machine position less that offset.
    const ShiftChange change = g92Change(state, params, axes);
    if (change.differs && !change.set) {
        commands << QStringLiteral("G92.1");
    } else if (change.differs && machinePosition) {
        QString shift = QStringLiteral("G92 ");
        for (int axis = 0; axis < axes; ++axis)
            shift += QLatin1Char(kAxes[axis]) + number(double((*machinePosition)[axis]) - double(state.wco[axis]));
        commands << shift;
    }
    return commands;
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
    const int startLine = state->lastLine >= 0 ? state->lastLine : 0;
    const QString error = start_line::toolpathProblem(t->taskProgram()->programData(), startLine);
    if (!error.isEmpty()) {
        // The commands that lead to the line come from the toolpath: the
        // resume stops here, before the machine is homed or anything sent.
        qWarning().noquote() << kTag << error;
        askDuringRun(this, step, ADialog::Critical, QString(), error, {}, [complete](int) { complete(false); });
        return;
    }
    if (!isResumableSystem(systemOf(*state, nullptr))) {
        // Its offsets would go into a system the run was not in, or into
        // none: the resume stops before anything is sent.
        const QString text =
            tr("The work coordinate system of the interrupted run (%1) is none of G54 to G59; its work offset cannot "
               "be written and the run is not resumed. Nothing was sent.")
                .arg(state->coordSystem.isEmpty() ? tr("none") : state->coordSystem);
        qWarning().noquote() << kTag << text;
        askDuringRun(this, step, ADialog::Critical, QString(), text, {}, [complete](int) { complete(false); });
        return;
    }
    m_record = state;
    controller::Controller *controller = controllerOf(step->context());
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
    const controller::CoordinateSystem *system = controller ? controller->coordinateSystem() : nullptr;
    const controller::CncGrblParams *params = controller ? controller->cncGrblParams() : nullptr;
    controller::CncStatus *status = controller ? controller->cncStatus() : nullptr;
    MainSettings *settings = mainSettings();
    const auto finish = [holder, complete, state, system, params, settings](const Vector6D *position) {
        // The values are those the board reported (its report units); they
        // go after its "$G" answer, which also names the system when the
        // record has none, between the units word and the board's own units
        // and modes given back (modal_frame).
        const std::optional<Vector6D> at = position ? std::optional<Vector6D>(*position) : std::nullopt;
        holder->adoptExecutable(modal_frame::step(
            [state, system, params, settings, at](const modal_frame::BoardState &) {
                modal_frame::Lines made;
                made.units = modal_frame::Units::Reported;
                made.lines = offsetCommands(state, system, params, settings, at ? &*at : nullptr);
                if (!isResumableSystem(systemOf(state, system))) {
                    made.lines.clear();
                    made.refusal =
                        tr("The work coordinate system of the interrupted run (%1) is none of G54 to G59; its work "
                           "offset cannot be written and the run is not resumed.")
                            .arg(state.coordSystem.isEmpty() ? tr("none") : state.coordSystem);
                }
                qDebug() << kTag << "Offsets:" << made.lines;
                return made;
            },
            settings));
        complete(true);
    };
    if (!needsMachinePosition(state, params, settings) || !status) {
        finish(nullptr);
        return;
    }
    // The machine stands where homing left it; the first report after the
    // commands before this step were answered tells where that is. The wait
    // goes with the run.
    auto *wait = new QObject(step->context());
    QObject::connect(status, &controller::CncStatus::reportHandled, wait, [wait, status, finish]() {
        QObject::disconnect(status, nullptr, wait, nullptr);
        wait->deleteLater();
        const Vector6D position = status->machinePosition();
        finish(&position);
    });
}
