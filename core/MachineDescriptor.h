#pragma once

#include <QObject>

namespace machine {

enum MachineType { Gantry = 0, Lathe = 1 };

// The current machine kind.
// Placeholder until the machine kinds are built: it holds the kind only.
class MachineDescriptor : public QObject
{
    Q_OBJECT
public:
    explicit MachineDescriptor(QObject *parent = nullptr) : QObject(parent) {}

    MachineType machineType() const { return m_type; }
    void setMachineType(MachineType type)
    {
        if (m_type == type && m_set)
            return;
        m_type = type;
        m_set = true;
        emit changed();
    }

signals:
    void changed();
    void availableToolsChanged();

private:
    MachineType m_type = Gantry;
    bool m_set = false;
};

} // namespace machine
