#pragma once

#include "core/machine/ToolType.h"

#include <QList>
#include <QObject>

namespace machine {

enum MachineType : int { Gantry = 0, Lathe = 1 };

// One kind of machine and the tool kinds it offers. The supported kinds are
// fixed by the kind; the available ones are the subset offered now.
class Machine : public QObject
{
    Q_OBJECT
public:
    MachineType type() const { return m_type; }

    const QList<ToolType> &supportedTools() const { return m_supported; }
    const QList<ToolType> &availableTools() const { return m_available; }

    // The first kind of the list, or None when it is empty.
    ToolType firstSupportedTool() const;
    ToolType firstAvailableTool() const;

    bool isToolSupported(ToolType type) const { return m_supported.contains(type); }
    bool isToolAvailable(ToolType type) const { return m_available.contains(type); }

    // Offers the requested kinds that the machine supports, in ascending
    // order without duplicates; emits availableToolsChanged only when the
    // list differs from the current one.
    void setAvailableTools(const QList<ToolType> &tools);

signals:
    void availableToolsChanged();

protected:
    Machine(MachineType type, const QList<ToolType> &supported, QObject *parent);

private:
    MachineType m_type;
    QList<ToolType> m_supported;
    QList<ToolType> m_available;
};

// Mills, lasers, tangential knives and plasma cutters. Plasma is supported
// but withheld until the main window offers it.
class GantryMachine : public Machine
{
    Q_OBJECT
public:
    explicit GantryMachine(QObject *parent = nullptr);
};

class LatheMachine : public Machine
{
    Q_OBJECT
public:
    explicit LatheMachine(QObject *parent = nullptr);
};

// Holds both machine kinds and knows which one is current.
class MachineDescriptor : public QObject
{
    Q_OBJECT
public:
    explicit MachineDescriptor(QObject *parent = nullptr);
    ~MachineDescriptor() override;

    // The first descriptor made in the process (null once it is gone).
    static MachineDescriptor *instance();

    // Any value other than Lathe selects the gantry. Emits changed at once
    // and, from the event loop, availableToolsChanged.
    void setMachineType(MachineType type);

    // The gantry until the first selection: the kind the setting
    // "machineType" starts with, so that whatever asks before the
    // application's start-up has selected one sees the kind it will select.
    MachineType machineType() const { return m_current ? m_current->type() : Gantry; }
    // Null until the first selection.
    Machine *machine() const { return m_current; }
    LatheMachine *lathe() const { return m_lathe; }
    GantryMachine *gantry() const { return m_gantry; }

signals:
    void changed();
    // Coalesced: any number of changes before the event loop next runs
    // give one emission, after changed().
    void availableToolsChanged();

private:
    void forwardAvailableTools();

    LatheMachine *m_lathe;
    GantryMachine *m_gantry;
    Machine *m_current = nullptr;
};

} // namespace machine
