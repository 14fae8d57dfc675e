#pragma once

#include "controller/Tool.h"
#include "machine/IExecutiveNodeManager.h"

#include <QObject>
#include <QString>

namespace executivenode {

// One working head of the machine (spindle, laser, plasma torch, blade).
// Placeholder until the executive nodes are built: it holds its kind and
// name, the vertical axis (none: "Z") and the speed and power ranges with
// their defaults (0 to 24000 rpm, 0 to 1000).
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

    controller::Axis *verticalAxis() const override { return m_verticalAxis; }
    void setVerticalAxis(controller::Axis *axis) { m_verticalAxis = axis; }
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
    controller::Axis *m_verticalAxis = nullptr;
    int m_minSpindleRpm = 0;
    int m_maxSpindleRpm = 24000;
    int m_minLaserPower = 0;
    int m_maxLaserPower = 1000;
};

} // namespace executivenode
