#include "tasks/RestoreExecutable.h"

#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskProgram.h"

#include <QDebug>

namespace {
const char kTag[] = "[restore_exec]";
constexpr int axisABit = 8;
} // namespace

RestoreExecutable::RestoreExecutable(ProgramTask *task)
    : QObject(nullptr)
    , TaskProgramBase(task)
{
}

void RestoreExecutable::doStart(ExecutionContext *context)
{
    clear();
    auto *holder = new CompositeExecutable();
    addStep([this, holder](const Completion &complete, Executable *step) { restoreStep(complete, step, holder); });
    adoptExecutable(holder);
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

QStringList RestoreExecutable::restoreCommands(const ProgramState &state, const controller::CoordinateSystem *system,
                                               const MainSettings *settings)
{
    QStringList commands{QStringLiteral("T%1").arg(state.toolNumber), QStringLiteral("$H")};
    if (!state.coordSystem.isEmpty())
        commands << state.coordSystem;
    const controller::CoordinateSystem none;
    const int p = (system ? system : &none)->typeFromCode(state.coordSystem);
    const auto value = [&state](int axis) { return QString::number(double(state.wco[axis]), 'g', 6); };
    QString offsets = QStringLiteral("G10 L2 P%1 X%2Y%3Z%4").arg(QString::number(p), value(0), value(1), value(2));
    if (settings && (settings->shownAxes() & axisABit))
        offsets += QStringLiteral("A") + value(3);
    commands << offsets;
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
    controller::Controller *controller = controllerOf(step->context());
    restoreToolMode(*state, controller ? controller->config() : nullptr);
    executable->setWorkTimeOffset(state->timeSpent);
    const int startLine = state->lastLine >= 0 ? state->lastLine : 0;
    t->taskProgram()->setStartIndex(startLine);
    qDebug() << kTag << "Last line is" << state->lastLine;
    qDebug() << kTag << "Buffer size is" << state->bufSize;
    qDebug() << kTag << "Start on line" << startLine;
    holder->adoptExecutable(commandsProgram(
        restoreCommands(*state, controller ? controller->coordinateSystem() : nullptr, mainSettings())));
    complete(true);
}
