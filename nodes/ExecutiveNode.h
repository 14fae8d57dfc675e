#pragma once

#include "controller/Axes.h"
#include "controller/Tool.h"
#include "machine/IExecutiveNodeManager.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace executivenode {

// One working head of the machine (spindle, laser, plasma torch, blade).
// Placeholder until the executive nodes are built: it holds its kind and
// name, the machine axes that move it (the vertical one none means "Z") and
// the speed and power ranges with their defaults (0 to 24000 rpm, 0 to 1000).
class ExecutiveNode : public QObject, public IExecutiveNode
{
    Q_OBJECT
public:
    ExecutiveNode(controller::Tool::ToolType toolType, const QString &name, QObject *parent = nullptr)
        : QObject(parent)
        , m_toolType(toolType)
    {
        setObjectName(name);
    }

    controller::Tool::ToolType toolType() const override { return m_toolType; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    // The machine axes that carry the node's X, Y and vertical movement; null
    // for one the node lacks.
    controller::Axis *xAxis() const { return m_xAxis; }
    controller::Axis *yAxis() const { return m_yAxis; }
    controller::Axis *verticalAxis() const override { return m_verticalAxis; }
    void setVerticalAxis(controller::Axis *axis) { m_verticalAxis = axis; }
    void setAxes(controller::Axis *x, controller::Axis *y, controller::Axis *vertical)
    {
        m_xAxis = x;
        m_yAxis = y;
        m_verticalAxis = vertical;
    }
    int minSpindleRpm() const override { return m_minSpindleRpm; }
    void setMinSpindleRpm(int rpm) { m_minSpindleRpm = rpm; }
    int maxSpindleRpm() const override { return m_maxSpindleRpm; }
    void setMaxSpindleRpm(int rpm) { m_maxSpindleRpm = rpm; }
    int minLaserPower() const override { return m_minLaserPower; }
    void setMinLaserPower(int power) { m_minLaserPower = power; }
    int maxLaserPower() const override { return m_maxLaserPower; }
    void setMaxLaserPower(int power) { m_maxLaserPower = power; }

private:
    controller::Tool::ToolType m_toolType;
    int m_id = 0;
    QPointer<controller::Axis> m_xAxis;
    QPointer<controller::Axis> m_yAxis;
    QPointer<controller::Axis> m_verticalAxis;
    int m_minSpindleRpm = 0;
    int m_maxSpindleRpm = 24000;
    int m_minLaserPower = 0;
    int m_maxLaserPower = 1000;
};

} // namespace executivenode
