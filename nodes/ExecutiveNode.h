#pragma once

#include "controller/Axes.h"
#include "controller/Tool.h"
#include "machine/IExecutiveNodeManager.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace executivenode {

// How a node's tool is driven: 0 not set, 1 pneumatic, 2 stepper. A
// pneumatic tool is switched by the G-code words bound to its activation and
// deactivation (empty when none is bound).
struct ToolDriver
{
    enum Type { NotSet = 0, Pneumatic = 1, Stepper = 2 };
    int type = NotSet;
    QString activationCommand;
    QString deactivationCommand;
    bool isPneumatic() const { return type == Pneumatic; }
};

// One working head of the machine (spindle, laser, plasma torch, blade).
// Placeholder until the executive nodes are built: it holds its kind and
// name, the machine axes that move it (the vertical one none means "Z"), the
// speed and power ranges with their defaults (0 to 24000 rpm, 0 to 1000), its
// work profile and driver, and the rates the task programs read. Its name
// is its object name, so that the node lists show it as set.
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
    QString name() const { return objectName(); }
    void setName(const QString &name) { setObjectName(name); }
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

    controller::Axis *rotaryAxis() const { return m_rotaryAxis; }
    void setRotaryAxis(controller::Axis *axis) { m_rotaryAxis = axis; }

    int workProfileId() const { return m_workProfileId; }
    void setWorkProfileId(int id) { m_workProfileId = id; }
    // The XY feed rate of the node's work profile (mm/min; -1: none).
    double xyFeedRate() const { return m_xyFeedRate; }
    void setXyFeedRate(double rate) { m_xyFeedRate = rate; }
    // The G0 rate of its rotary axis; 0 without a rotary axis.
    double rotaryMaxRate() const { return m_rotaryAxis ? m_rotaryMaxRate : 0.0; }
    void setRotaryMaxRate(double rate) { m_rotaryMaxRate = rate; }
    const ToolDriver &toolDriver() const { return m_toolDriver; }
    void setToolDriver(const ToolDriver &driver) { m_toolDriver = driver; }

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
    QPointer<controller::Axis> m_rotaryAxis;
    int m_workProfileId = -1;
    double m_xyFeedRate = -1.0;
    double m_rotaryMaxRate = 0.0;
    ToolDriver m_toolDriver;
};

} // namespace executivenode
