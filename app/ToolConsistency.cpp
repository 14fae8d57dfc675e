/*
 * Keeps three things in agreement: the tools the machine offers, the tool mode in the controller's
 * configuration, and the active executive node. One object corrects the configuration from the
 * machine; the other, living with a session, corrects the node from the configuration. They never
 * call each other: a mode written by the first reaches the second through the configuration's
 * change signal.
 */
#include "app/ToolConsistency.h"

#include "app/CncSession.h"
#include "controller/Controller.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/machine/MachineDescriptor.h"
#include "core/MainProvider.h"
#include "nodes/ExecutiveNodeManager.h"

#include <QDebug>

namespace {

// The machine kinds repeat the controller's tool kinds with the same values.
static_assert(int(machine::tool::Milling) == int(controller::Tool::Milling));
static_assert(int(machine::tool::Laser) == int(controller::Tool::Laser));
static_assert(int(machine::tool::Lathe) == int(controller::Tool::Lathe));
static_assert(int(machine::tool::TangentialBlade) == int(controller::Tool::TangentialBlade));
static_assert(int(machine::tool::Plasma) == int(controller::Tool::Plasma));
static_assert(int(machine::tool::None) == int(controller::Tool::None));

// A plain cast is enough because the assertions above stop the build if the two enumerations drift
// apart.
machine::ToolType toMachineTool(controller::Tool::ToolType type)
{
    return static_cast<machine::ToolType>(type);
}

controller::Tool::ToolType toControllerTool(machine::ToolType type)
{
    return static_cast<controller::Tool::ToolType>(type);
}

constexpr int kToolModeKey = controller::config::ConfigKeys::TOOL_MODE;

// A null difference counts as not touching the mode, so handlers ignore it.
bool touchesToolMode(const controller::config::Config::SPtr &difference)
{
    return difference && difference->contains(kToolModeKey);
}

} // namespace

// The controller must not be null: it is the parent and its configuration is read here, once. A
// null descriptor or configuration just leaves that signal unconnected.
ToolConsistency::ToolConsistency(controller::Controller *controller, machine::MachineDescriptor *descriptor)
    : QObject(controller)
    , m_config(controller->config())
    , m_descriptor(descriptor)
{
    setObjectName(QStringLiteral("ToolConsistency"));
    if (m_descriptor)
        connect(m_descriptor, &machine::MachineDescriptor::availableToolsChanged, this, &ToolConsistency::check);
    if (m_config) {
        connect(m_config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (touchesToolMode(difference))
                        check();
                });
    }
    // Covers a mismatch that already exists, for which no signal would come.
    check();
}

void ToolConsistency::check()
{
    // Until a machine is chosen there is nothing to compare with, so the configured mode stays.
    machine::Machine *machine = m_descriptor ? m_descriptor->machine() : nullptr;
    if (!m_config || !machine)
        return;
    const controller::Tool::ToolType mode = m_config->toolMode();
    if (machine->isToolAvailable(toMachineTool(mode)))
        return;
    // With a configured mode of Milling on a machine offering only Laser, the test above fails,
    // Laser is found here and written to the configuration below.
    const controller::Tool::ToolType first = toControllerTool(machine->firstAvailableTool());
    if (first == controller::Tool::None) {
        qDebug() << "[tool_cor] Can't correct config tool from machine firstAvailableTool" << first;
        return;
    }
    qDebug() << "[tool_cor] Correcting config tool from machine firstAvailableTool" << first;
    // If this write raises the change signal, check() runs again and stops at the availability
    // test, since the mode now fits.
    m_config->setToolMode(first);
}

// Only connects: the node is first corrected when a configuration change containing the tool mode
// arrives.
SessionToolConsistency::SessionToolConsistency(CncSession *session)
    : QObject(session)
    , m_config(session->controller() ? session->controller()->config() : nullptr)
{
    if (m_config) {
        connect(m_config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (touchesToolMode(difference))
                        correct();
                });
    }
}

void SessionToolConsistency::correct()
{
    MainProvider *provider = MainProvider::instance();
    ExecutiveNodeManager *manager = provider ? provider->executiveNodeManager() : nullptr;
    if (!m_config || !manager)
        return;
    const controller::Tool::ToolType mode = m_config->toolMode();
    // A node that already fits is kept, so the user's choice among several nodes of one kind
    // survives.
    executivenode::ExecutiveNode *active = manager->activeNode();
    if (active && active->toolType() == mode)
        return;
    const QList<executivenode::ExecutiveNode *> nodes = manager->nodesByToolType(mode);
    if (nodes.isEmpty()) {
        qDebug() << "[tool_cor] Can't find any executive node for tool mode" << mode;
        return;
    }
    qDebug() << "[tool_cor] Correcting active executive node from controller tool mode (" << mode << ")";
    // Several nodes may match; the first in the manager's list wins.
    manager->setActiveNode(nodes.first());
}
