#include "tasks/ModeChange.h"

#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/Format.h"
#include "execution/ModalFrame.h"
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
            // A configuration without $32 (none read yet), or one whose $32
            // may be stale, cannot tell the mode: it is set, which writes the
            // task's mode to the board.
            bool differs = true;
            try {
                differs = !config->isKnown(controller::config::ConfigKeys::TOOL_MODE) || config->toolMode() != a.mode();
            } catch (const std::runtime_error &) {
                qWarning() << "[config]" << "No tool mode ($32) in the controller configuration";
            }
            if (differs)
                config->setToolMode(a.mode());
        }
        // The laser height in millimetres, the board's units and modes given
        // back after it.
        if (a.mode() == controller::Tool::Laser && a.setLaserHeight())
            holder->adoptExecutable(
                modal_frame::step(QStringList{QStringLiteral("G0Z") + formatGcodeNumber(a.laserHeight())}, mainSettings()));
        complete(true);
    });
    adoptExecutable(holder);
}
