/*
 * Keeps a lathe and a gantry side by side and tracks which one is current. Each machine filters
 * the tools it is asked to offer and signals real changes. The descriptor listens to the current
 * machine only and passes its signal on through a coalescing post.
 */
#include "core/machine/MachineDescriptor.h"

#include "core/LastPostable.h"

#include <algorithm>

namespace machine {

namespace {
MachineDescriptor *g_instance = nullptr;
// The descriptor's own coalescing channel for availableToolsChanged.
constexpr quint64 kAvailableToolsChannel = 0x6d64657363746f6fULL;
} // namespace

Machine::Machine(MachineType type, const QList<ToolType> &supported, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_supported(supported)
{
    // Starts with every supported tool on offer; a subclass constructor may narrow this, as the
    // gantry does.
    setAvailableTools(supported);
}

ToolType Machine::firstSupportedTool() const
{
    return m_supported.isEmpty() ? tool::None : m_supported.first();
}

ToolType Machine::firstAvailableTool() const
{
    return m_available.isEmpty() ? tool::None : m_available.first();
}

void Machine::setAvailableTools(const QList<ToolType> &tools)
{
    QList<ToolType> available;
    for (ToolType t : tools) {
        // A gantry asked for {Laser, Lathe, Milling, Laser} drops Lathe as unsupported and the
        // second Laser as a duplicate, then sorts to {Milling, Laser}.
        if (m_supported.contains(t) && !available.contains(t))
            available << t;
    }
    std::sort(available.begin(), available.end());
    // Compared after sorting, so the same tools requested in another order emit nothing.
    if (available == m_available)
        return;
    m_available = available;
    emit availableToolsChanged();
}

GantryMachine::GantryMachine(QObject *parent)
    : Machine(Gantry, {tool::Milling, tool::Laser, tool::TangentialBlade, tool::Plasma}, parent)
{
    QList<ToolType> withoutPlasma = supportedTools();
    withoutPlasma.removeOne(tool::Plasma);
    setAvailableTools(withoutPlasma);
}

LatheMachine::LatheMachine(QObject *parent)
    : Machine(Lathe, {tool::Lathe}, parent)
{
}

MachineDescriptor::MachineDescriptor(QObject *parent)
    : QObject(parent)
    , m_lathe(new LatheMachine(this))
    , m_gantry(new GantryMachine(this))
{
    // A later descriptor never replaces a living first one.
    if (!g_instance)
        g_instance = this;
}

MachineDescriptor::~MachineDescriptor()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MachineDescriptor *MachineDescriptor::instance()
{
    return g_instance;
}

void MachineDescriptor::setMachineType(MachineType type)
{
    // m_current is null at first, so an initial choice of Gantry still goes through although
    // machineType() already reports it.
    if (m_current && m_current->type() == type)
        return;
    // Without this the machine left behind would still be forwarded, and choosing it again would
    // connect it twice.
    if (m_current)
        disconnect(m_current, nullptr, this, nullptr);
    m_current = type == Lathe ? static_cast<Machine *>(m_lathe) : static_cast<Machine *>(m_gantry);
    connect(m_current, &Machine::availableToolsChanged, this, &MachineDescriptor::forwardAvailableTools);
    // The new machine's own list has not changed and emits nothing, so the switch itself must
    // announce the tools.
    forwardAvailableTools();
    emit changed();
}

void MachineDescriptor::forwardAvailableTools()
{
    LastPostable::forId(kAvailableToolsChannel, this)->post([this]() { emit availableToolsChanged(); });
}

} // namespace machine
