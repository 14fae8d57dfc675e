#include "tasks/ModeChange.h"

#include "controller/BoardOwner.h"
#include "controller/ControllerAccessors.h"
#include "controller/run/ControllerExecutionContext.h"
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
    addStep([this, holder](const Completion &complete, Executable *step) {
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
        // The head switch's own lines (its settings, the frame that moves
        // the work zero by the heads' offsets) hold the board within the
        // run: the run goes on once they are all answered and the board's
        // modes given back, so that none of them comes between the
        // program's lines.
        auto *context = qobject_cast<ControllerExecutionContext *>(step->context());
        auto *hold = context ? qobject_cast<controller::BoardHold *>(context->boardHold()) : nullptr;
        if (hold && !hold->isOnTop()) {
            connect(hold, &controller::BoardHold::released, step->executableSignals(),
                    [complete]() { complete(false); });
            hold->whenOnTop(step->executableSignals(), [complete]() { complete(true); });
            return;
        }
        complete(true);
    });
    adoptExecutable(holder);
}
