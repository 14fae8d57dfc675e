#include "tasks/ModeChange.h"

#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "core/Format.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tasks/ProgramTask.h"
#include "tasks/ToolChange.h"

#include <QDebug>

#include <stdexcept>

ModeChange::ModeChange(ProgramTask *task)
    : QObject(nullptr)
    , TaskProgramBase(task)
{
}

void ModeChange::doStart(ExecutionContext *context)
{
    clear();
    createModeChange();
    const ProgramTask *t = task();
    if (t && t->toolChange())
        adoptExecutable(new ToolChange(task()));
    CompositeExecutable::doStart(context);
}

void ModeChange::createModeChange()
{
    auto *holder = new CompositeExecutable();
    addStep([this, holder](const Completion &complete, Executable *) {
        const ProgramTask *t = task();
        if (!t) {
            complete(false);
            return;
        }
        const TaskAttributes &a = *t;
        if (!a.selectedExecutors().isEmpty()) {
            if (ExecutiveNodeManager *nodes = MainProvider::instance() ? appExecutiveNodeManager() : nullptr)
                nodes->setActiveNode(a.selectedExecutors().first());
        } else if (controller::config::Config *config = cncDataProvider() ? cncDataProvider()->config() : nullptr) {
            // A configuration without $32 (none read yet) cannot tell the
            // mode: it is set, which writes the task's mode to the board.
            bool differs = true;
            try {
                differs = config->toolMode() != a.mode();
            } catch (const std::runtime_error &) {
                qWarning() << "[config]" << "No tool mode ($32) in the controller configuration";
            }
            if (differs)
                config->setToolMode(a.mode());
        }
        QStringList commands;
        if (a.mode() == controller::Tool::Laser && a.setLaserHeight())
            commands << QStringLiteral("G0Z") + formatGcodeNumber(a.laserHeight());
        holder->adoptExecutable(commandsProgram(commands));
        complete(true);
    });
    adoptExecutable(holder);
}
