/*
 * Keeps the heads of the connected controller and brings the board into line with the active one.
 * loadNodes() replaces the list from the database and then restores the saved head. The ways of
 * choosing a head meet in changeActiveNode(), which queues the spindle range, the tool mode and,
 * if asked, the work offset as one sequence. Offset differences gather in m_pendingOffset until
 * the controller status is valid, and sendPendingOffset() turns their sum into one G92 line.
 * Application services are looked up at each use, and a step whose service is absent is left out.
 */
#include "nodes/ExecutiveNodeManager.h"

#include "controller/BoardOwner.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/SettingLine.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "core/UserInterface.h"
#include "core/machine/Reach.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ModalFrame.h"
#include "nodes/DamagedRows.h"
#include "nodes/ExecutorsSettings.h"
#include "nodes/WorkProfileManager.h"
#include "settings/MainSettings.h"

#include <QDebug>
#include <QPointer>

#include <cmath>
#include <optional>
#include <stdexcept>

using controller::config::ConfigKeys;
using executivenode::ExecutiveNode;
using executivenode::ZeroOffset;

namespace {

// The app...() accessors below are called only when this holds, so the manager can also exist with
// no provider set up.
bool hasServices()
{
    return MainProvider::instance() != nullptr;
}

controller::config::Config *applicationConfig()
{
    return hasServices() ? appConfig() : nullptr;
}

// Whether the current machine offers the tool type; every type without a
// machine (nothing narrows the choice then).
bool isOffered(controller::Tool::ToolType type)
{
    machine::MachineDescriptor *descriptor = hasServices() ? appMachineDescriptor() : nullptr;
    machine::Machine *machine = descriptor ? descriptor->machine() : nullptr;
    // The cast relies on both enums numbering the tool types alike.
    return !machine || machine->isToolAvailable(static_cast<machine::ToolType>(type));
}

ZeroOffset sum(const ZeroOffset &a, const ZeroOffset &b)
{
    return ZeroOffset(a.x() + b.x(), a.y() + b.y(), a.z() + b.z(), a.a() + b.a(), a.b() + b.b(), a.c() + b.c());
}

int currentControllerId()
{
    controller::CncInfo *info = hasServices() ? appCncInfo() : nullptr;
    // Heads are loaded and saved under this id, which is 0 while there is no controller
    // information.
    return info ? info->controllerId() : 0;
}

} // namespace

ExecutiveNodeManager::ExecutiveNodeManager(QObject *parent)
    : IExecutiveNodeManager(parent)
{
    setObjectName(QStringLiteral("ExecutiveNodeManager"));
}

ExecutiveNodeManager::~ExecutiveNodeManager()
{
    // The manager owns the heads in its list; addNode() takes away their QObject parent so that no
    // parent deletes them a second time.
    qDeleteAll(m_nodes);
}

ExecutiveNodeManager *ExecutiveNodeManager::instance()
{
    return hasServices() ? appExecutiveNodeManager() : nullptr;
}

void ExecutiveNodeManager::clearNodes()
{
    // The pointer and the list are emptied before the heads are scheduled for deletion, so nothing
    // here can hand out a head that is about to go.
    m_activeNode = nullptr;
    const QList<ExecutiveNode *> old = m_nodes;
    m_nodes.clear();
    // Views may still hold them until they hear nodesLoaded().
    for (ExecutiveNode *node : old)
        node->deleteLater();
}

void ExecutiveNodeManager::loadNodes()
{
    clearNodes();
    QStringList faults;
    m_nodes = ExecutorsSettings().load(currentControllerId(), &faults);
    // Told before the restore sends anything: what was damaged reaches no board.
    tellDamagedRows(this, tr("Heads"), tr("heads"), faults);
    // Runs before nodesLoaded(), so that whoever hears that signal finds the restored active head
    // already in place.
    restoreActiveNode();
    emit nodesLoaded();
}

void ExecutiveNodeManager::tell(const QString &text)
{
    qWarning().noquote() << "[e_node]" << text;
    if (AUserInterface *ui = AUserInterface::instance())
        ui->createDialog(this, ADialog::Warning, tr("Heads"), text, {ADialog::Ok});
}

bool ExecutiveNodeManager::createDefaultNodes(const QList<controller::Tool::ToolType> &offered)
{
    createDefaultNode(controller::Tool::Milling);
    createDefaultNode(controller::Tool::Laser);
    createDefaultNode(controller::Tool::Lathe);
    if (offered.contains(controller::Tool::Plasma))
        createDefaultNode(controller::Tool::Plasma);
    return true;
}

// Writes a row only: the head made here is a local object and does not enter m_nodes, so
// loadNodes() has to run before it can be used. Without a base profile to refer to, no row is
// written.
void ExecutiveNodeManager::createDefaultNode(controller::Tool::ToolType type)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    const WorkProfile *base = profiles ? profiles->baseProfile() : nullptr;
    if (!base)
        return;
    ExecutiveNode node(controller::Tool::typeText(type), type);
    node.setWorkProfileId(base->id());
    controller::Axes *axes = hasServices() ? appAxes() : nullptr;
    const QList<controller::Axis *> rotary = axes ? axes->rotaryAxes() : QList<controller::Axis *>();
    if (!rotary.isEmpty())
        node.setRotaryAxis(rotary.first());
    setDefaultLimits(&node);
    saveNode(&node);
}

void ExecutiveNodeManager::setDefaultLimits(ExecutiveNode *node)
{
    const controller::config::Config *config = applicationConfig();
    if (!node || !config)
        return;
    // All three must be known before any is used, so the node never gets half a range.
    const QList<int> keys{ConfigKeys::TOOL_MODE, ConfigKeys::MINIMUM_SPINDLE_SPEED, ConfigKeys::MAXIMUM_SPINDLE_SPEED};
    for (int key : keys) {
        // A value the board may no longer hold is no default for a new node.
        if (!config->isKnown(key)) {
            qDebug() << "[e_node]"
                     << "No known $" << key << "in the controller configuration: the node keeps its default limits";
            return;
        }
    }
    // The board holds one range, which is taken to belong to the mode it is in. In laser mode only
    // a laser head takes the range over; the others keep 0 to 24000 rpm and power 0 to 1000.
    if (config->toolMode() != node->toolType())
        return;
    // Both checks come before the node is touched, so one that throws leaves its limits as they
    // were.
    controller::config::checkInt(config->value(ConfigKeys::MINIMUM_SPINDLE_SPEED));
    controller::config::checkInt(config->value(ConfigKeys::MAXIMUM_SPINDLE_SPEED));
    const int lower = config->intValue(ConfigKeys::MINIMUM_SPINDLE_SPEED);
    const int upper = config->intValue(ConfigKeys::MAXIMUM_SPINDLE_SPEED);
    // Speed and power get the same numbers; sendSpindleRange() later picks the pair that fits the
    // tool type.
    node->setMinSpindleRpm(lower);
    node->setMinLaserPower(lower);
    node->setMaxSpindleRpm(upper);
    node->setMaxLaserPower(upper);
}

void ExecutiveNodeManager::saveNode(ExecutiveNode *node)
{
    ExecutorsSettings().save(node, currentControllerId());
}

void ExecutiveNodeManager::addNode(ExecutiveNode *node)
{
    if (!node || m_nodes.contains(node))
        return;
    node->setParent(nullptr);
    m_nodes << node;
}

void ExecutiveNodeManager::removeNode(int id)
{
    ExecutiveNode *node = nodeById(id);
    if (!node)
        return;
    ExecutorsSettings().deleteNode(node);
    m_nodes.removeOne(node);
    if (m_activeNode == node)
        m_activeNode = nullptr;
    // The object lives on until control returns to the event loop, so code further up the call
    // chain can finish with it.
    node->deleteLater();
}

void ExecutiveNodeManager::deleteNodeMacros(ExecutiveNode *node)
{
    ExecutorsSettings().deleteNodeMacros(node);
}

// Looks through all heads, also those the current machine does not offer, unlike
// setActiveNodeById().
ExecutiveNode *ExecutiveNodeManager::nodeById(int id) const
{
    for (ExecutiveNode *node : m_nodes) {
        if (node->id() == id)
            return node;
    }
    return nullptr;
}

QList<ExecutiveNode *> ExecutiveNodeManager::availableExecutiveNodes() const
{
    QList<ExecutiveNode *> available;
    for (ExecutiveNode *node : m_nodes) {
        if (isOffered(node->toolType()))
            available << node;
    }
    return available;
}

QList<ExecutiveNode *> ExecutiveNodeManager::nodesByToolType(controller::Tool::ToolType type) const
{
    QList<ExecutiveNode *> found;
    for (ExecutiveNode *node : availableExecutiveNodes()) {
        if (node->toolType() == type)
            found << node;
    }
    return found;
}

void ExecutiveNodeManager::setActiveNode(ExecutiveNode *node)
{
    changeActiveNode(node, true);
}

void ExecutiveNodeManager::setActiveNode(executivenode::IExecutiveNode *node)
{
    // Comparing with the held heads gives the concrete type without a cast and ignores a node that
    // is not in the list.
    for (ExecutiveNode *held : qAsConst(m_nodes)) {
        if (held == node) {
            setActiveNode(held);
            return;
        }
    }
}

QList<executivenode::IExecutiveNode *> ExecutiveNodeManager::availableNodes() const
{
    QList<executivenode::IExecutiveNode *> available;
    for (ExecutiveNode *node : availableExecutiveNodes())
        available << node;
    return available;
}

std::optional<IExecutiveNodeManager::AppliedProfile> ExecutiveNodeManager::applyWorkProfile(int profileId)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    const WorkProfile *profile = profiles ? profiles->profileById(profileId) : nullptr;
    if (!profile)
        return std::nullopt;
    try {
        profiles->applyProfile(profile);
    } catch (const std::exception &e) {
        // A macro calls this from the event loop: a configuration without a
        // key is logged, and the feed still follows the profile.
        qWarning() << "[e_node] Applying work profile" << profileId << "failed:" << e.what();
    }
    return AppliedProfile{profile->overrideFeedRate(), profile->xyFeedRate()};
}

void ExecutiveNodeManager::setActiveNode(int id)
{
    setActiveNodeById(id, true);
}

void ExecutiveNodeManager::setActiveNodeById(int id, bool applyOffset)
{
    // An id that is unknown, or whose tool the machine does not offer, leaves the active head as
    // it is.
    for (ExecutiveNode *node : availableExecutiveNodes()) {
        if (node->id() == id) {
            changeActiveNode(node, applyOffset);
            return;
        }
    }
}

void ExecutiveNodeManager::changeActiveNode(ExecutiveNode *node, bool applyOffset)
{
    // Choosing the active head again sends nothing, so its offset is not added twice.
    if (!node || node == m_activeNode)
        return;
    qDebug() << "[e_node]"
             << "Active executive node changed to" << node->name() << "(" << node->toolType() << node->id() << ")";
    // The steps below may run after the old head has been deleted; the guarded pointer then reads
    // null instead of dangling.
    QPointer<ExecutiveNode> previous = m_activeNode;
    m_activeNode = node;
    if (MainSettings *settings = hasServices() ? appMainSettings() : nullptr)
        settings->executorActiveOffset.setValue(node->id());
    // The switch is a sequence of its own: its settings and the frame that
    // moves the work zero by the heads' offsets hold the board together, so
    // that no other line goes between them. Asked for by a run's step (a
    // task's head) or a macro, it holds the board within that run and goes
    // before the run's next line; asked for by the operator while something
    // else holds the board, it waits its turn.
    const auto apply = [this, previous, applyOffset](controller::BoardHold *hold) {
        sendSpindleRange();
        correctToolMode();
        if (applyOffset)
            applyZeroOffsetChange(previous);
        // There is no hold when apply runs directly, for want of a board owner.
        if (hold)
            hold->releaseWhenDone();
    };
    controller::Controller *c = hasServices() ? appController() : nullptr;
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    if (owner)
        owner->queue(tr("the switch to the head %1").arg(node->name()), this, apply);
    else
        apply(nullptr);
    // Sent without waiting for the queue: the board may not have the new settings yet.
    emit activeNodeChanged();
}

void ExecutiveNodeManager::restoreActiveNode()
{
    MainSettings *settings = hasServices() ? appMainSettings() : nullptr;
    const int saved = settings ? settings->executorActiveOffset.value() : 0;
    const QList<ExecutiveNode *> available = availableExecutiveNodes();
    for (ExecutiveNode *node : available) {
        if (node->id() == saved) {
            // The saved head was the active one before, so its offset is not applied again. A head
            // taken as the fallback below has no previous one, and its whole zero offset goes in
            // as the difference.
            changeActiveNode(node, false);
            return;
        }
    }
    if (!available.isEmpty())
        changeActiveNode(available.first(), true);
}

void ExecutiveNodeManager::sendSpindleRange()
{
    const ExecutiveNode *node = m_activeNode;
    if (!node)
        return;
    int upper = 0;
    int lower = 0;
    // Spindle speed and laser power share the same two settings, so the tool type decides which
    // pair is sent; other types leave the board's range alone.
    switch (node->toolType()) {
    case controller::Tool::Milling:
    case controller::Tool::Lathe:
        upper = node->maxSpindleRpm();
        lower = node->minSpindleRpm();
        break;
    case controller::Tool::Laser:
        upper = node->maxLaserPower();
        lower = node->minLaserPower();
        break;
    default:
        return;
    }
    controller::Controller *c = hasServices() ? appController() : nullptr;
    controller::config::Config *config = c && c->hasBoardConfig() ? c->config() : nullptr;
    const QList<QPair<int, int>> range{{ConfigKeys::MAXIMUM_SPINDLE_SPEED, upper},
                                       {ConfigKeys::MINIMUM_SPINDLE_SPEED, lower}};
    // A key the configuration holds is set through it; any other goes out as a plain setting line.
    // The maximum goes first: a milling head with the default limits sends 24000, then 0.
    for (const auto &entry : range) {
        // The controller writes a changed key at once, so the order stays.
        if (config && config->contains(entry.first))
            config->setValue(entry.first, entry.second);
        else
            sendCommand(controller::config::settingLine(entry.first, QString::number(entry.second)));
    }
}

// Writes the mode only when the board has that setting, the machine offers the head's tool type,
// and the value differs or may be stale.
void ExecutiveNodeManager::correctToolMode()
{
    const ExecutiveNode *node = m_activeNode;
    controller::config::Config *config = applicationConfig();
    if (!node || !config)
        return;
    if (!config->contains(ConfigKeys::TOOL_MODE)) {
        qDebug() << "[tool_cor] No tool mode ($32) in the controller configuration: it is left as it is";
        return;
    }
    const controller::Tool::ToolType mode = config->toolMode();
    const controller::Tool::ToolType type = node->toolType();
    // A tool mode that may be stale is written all the same.
    if (mode == type && config->isKnown(ConfigKeys::TOOL_MODE))
        return;
    if (isOffered(type)) {
        qDebug() << "[tool_cor] Correcting controller tool mode from active executive node (" << mode << "->" << type
                 << ")";
        config->setToolMode(type);
    } else {
        qDebug() << "[tool_cor] Can't correct controller tool mode from active executive node, because tool is not "
                    "available ("
                 << mode << "->" << type << ")";
    }
}

// Changes add up while the status is not valid: a switch that differs by 5 mm in Z, followed by
// one that differs by -7, leaves -2 pending, which goes out as a single line.
void ExecutiveNodeManager::applyZeroOffsetChange(ExecutiveNode *previous)
{
    const ZeroOffset active = m_activeNode ? m_activeNode->zeroOffset() : ZeroOffset();
    const ZeroOffset before = previous ? previous->zeroOffset() : ZeroOffset();
    const ZeroOffset difference = ZeroOffset::difference(active, before);
    m_pendingOffset = m_pendingOffset ? sum(*m_pendingOffset, difference) : difference;
    controller::CncStatus *status = hasServices() ? appCncStatus() : nullptr;
    if (!status) {
        qDebug() << "[e_node]"
                 << "No controller status: the work offset is not changed";
        m_pendingOffset.reset();
        return;
    }
    if (status->isValid()) {
        sendPendingOffset();
        return;
    }
    // The work position is not this session's yet: the change waits for the
    // first status report, and goes once the whole report has been read.
    if (m_statusWait)
        return;
    // One connection serves all switches made meanwhile, as they only add to m_pendingOffset.
    m_statusWait = connect(status, &controller::CncStatus::validityChanged, this, [this, status]() {
        if (!status->isValid())
            return;
        // disconnect() also clears m_statusWait, so a later switch can wait again.
        disconnect(m_statusWait);
        QMetaObject::invokeMethod(this, &ExecutiveNodeManager::sendPendingOffset, Qt::QueuedConnection);
    });
}

void ExecutiveNodeManager::sendPendingOffset()
{
    if (!m_pendingOffset)
        return;
    const ZeroOffset difference = *m_pendingOffset;
    // Cleared before the checks below, so a refused change is dropped and not added to the next
    // switch's.
    m_pendingOffset.reset();
    controller::WorkPosition *workPosition = hasServices() ? appWorkPosition() : nullptr;
    controller::Controller *c = hasServices() ? appController() : nullptr;
    if (!workPosition || !c)
        return;
    // Two heads cannot lie farther apart than the machine can go: a
    // difference beyond its travel would put every later move in work
    // coordinates beyond the machine's reach.
    static const QString axes = QStringLiteral("XYZ");
    const double components[] = {difference.x(), difference.y(), difference.z()};
    for (int axis = 0; axis < 3; ++axis) {
        const std::optional<double> travel = c->config() ? c->config()->knownTravel(axis) : std::nullopt;
        // With 300 mm of travel on X, a difference of 300 passes and one of 350 is refused. Where
        // the travel is not known, only the general reach limits it.
        if (!machine::isWithinReach(components[axis]) || (travel && std::fabs(components[axis]) > *travel)) {
            // The dollar number in the text is the X travel key plus the axis index, which takes
            // the three travel keys to be consecutive.
            tell(tr("The work offset of the head %1 was not changed: its zero offset differs from the last head's "
                    "by %2 mm on %3, more than the machine's travel on that axis (%4). Check the heads' zero "
                    "offsets.")
                     .arg(m_activeNode ? m_activeNode->name() : QString(), formatGcodeNumber(components[axis]),
                          QString(axes.at(axis)),
                          travel ? tr("%1 mm, $%2").arg(formatGcodeNumber(*travel)).arg(ConfigKeys::MAX_TRAVEL_VALUE_X + axis)
                                 : tr("at most %1 mm").arg(machine::maxReach, 0, 'f', 3)));
            // One axis out of range refuses the change on all three, while the head itself stays
            // active.
            return;
        }
    }
    // In millimetres whatever units a program left the board in: after its
    // "$G" answer, between "G21" and its own units and modes given back. The
    // work position is the board's, in its report units ($13): converted to
    // millimetres before the head's offset (millimetres) is added.
    QPointer<controller::WorkPosition> guarded(workPosition);
    // The callback works from the board's answer, so the work position is read there and not now;
    // if it is gone by then, the callback gives no lines.
    modal_frame::send(
        c, this,
        [guarded, difference](const modal_frame::BoardState &state) {
            modal_frame::Lines made;
            if (!guarded)
                return made;
            const Vector6D &position = guarded->position();
            // G92 declares the present position to have these coordinates, without a move. A work
            // X of 10 mm and a difference of 2.5 give 12.5; a board that reports inches and stands
            // at X 1 gives 25.4 + 2.5 = 27.9.
            made.lines << QStringLiteral("G92X%1Y%2Z%3")
                              .arg(formatGcodeNumber(state.millimetres(position[0]) + difference.x()),
                                   formatGcodeNumber(state.millimetres(position[1]) + difference.y()),
                                   formatGcodeNumber(state.millimetres(position[2]) + difference.z()));
            return made;
        },
        {}, tr("the work offset of the head"));
}

void ExecutiveNodeManager::sendCommand(const QString &text)
{
    if (controller::Controller *c = hasServices() ? appController() : nullptr)
        c->send(text, controller::command::TCommandContext());
}

std::optional<IExecutiveNodeAxes::Axes> ExecutiveNodeManager::nodeAxes(int id) const
{
    const ExecutiveNode *node = nodeById(id);
    if (!node)
        return std::nullopt;
    // An unassigned axis gives an empty name, whereas an unknown head gives no result at all.
    const auto name = [](const controller::Axis *axis) { return axis ? axis->name() : QString(); };
    return Axes{name(node->xAxis()), name(node->yAxis()), name(node->verticalAxis())};
}
