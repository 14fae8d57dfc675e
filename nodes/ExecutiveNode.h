#pragma once

#include "controller/Axes.h"
#include "controller/Tool.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace executivenode {

// One working head of the machine (spindle, laser, plasma torch, blade).
// Placeholder until the executive nodes are built: it holds its kind, its
// name and the machine axes that move it.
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

    // The machine axes that carry the node's X, Y and vertical movement; null
    // for one the node lacks.
    controller::Axis *xAxis() const { return m_xAxis; }
    controller::Axis *yAxis() const { return m_yAxis; }
    controller::Axis *verticalAxis() const { return m_verticalAxis; }
    void setAxes(controller::Axis *x, controller::Axis *y, controller::Axis *vertical)
    {
        m_xAxis = x;
        m_yAxis = y;
        m_verticalAxis = vertical;
    }

private:
    controller::Tool::ToolType m_toolType;
    int m_id = 0;
    QPointer<controller::Axis> m_xAxis;
    QPointer<controller::Axis> m_yAxis;
    QPointer<controller::Axis> m_verticalAxis;
};

} // namespace executivenode
