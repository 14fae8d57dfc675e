#pragma once

#include "controller/Tool.h"

#include <QObject>
#include <QString>

namespace executivenode {

// One working head of the machine (spindle, laser, plasma torch, blade).
// Placeholder until the executive nodes are built: it holds its kind and name.
class ExecutiveNode : public QObject
{
    Q_OBJECT
public:
    ExecutiveNode(controller::Tool::ToolType toolType, const QString &name, QObject *parent = nullptr)
        : QObject(parent)
        , m_toolType(toolType)
    {
        setObjectName(name);
    }

    controller::Tool::ToolType toolType() const { return m_toolType; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

private:
    controller::Tool::ToolType m_toolType;
    int m_id = 0;
};

} // namespace executivenode
