#pragma once

#include "controller/Axes.h"
#include "controller/Tool.h"
#include "machine/IExecutiveNodeManager.h"
#include "machine/ZeroOffset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

class CommandBinding;
class Macro;

namespace executivenode {

// How a pneumatic head's output is switched: action 0 turns the output on,
// 1 off; the pauses around it are in seconds.
class PinAction : public QObject
{
public:
    int action = 0;
    double delayBefore = 0.0;
    double delayAfter = 0.0;
};

// How a head is brought into and out of work. A stepper head is moved by its
// own vertical axis; a pneumatic head is pushed by a cylinder on a controller
// output, switched by its activation and deactivation macros, which the
// command bindings of the head's two command words run.
//
// The bindings and macros belong to their managers: the driver keeps their
// ids and finds them there, so a reload of the macros or bindings never
// leaves it pointing at a deleted object (a binding or macro the manager
// does not hold reads as null).
class ToolDriver : public QObject
{
    Q_OBJECT
public:
    enum DriverType { NotSet = 0, Pneumatic = 1, Stepper = 2 };

    explicit ToolDriver(QObject *parent = nullptr);

    int type() const { return m_type; }
    bool isPneumatic() const { return m_type == Pneumatic; }
    // "Pneumatic", "Stepper" or "Not set", translated.
    QString typeText() const;

    // The output that switches the head, "O1" .. "On".
    QString pin() const { return m_pin; }
    void setPin(const QString &pin) { m_pin = pin; }

    CommandBinding *activationBinding() const;
    void setActivationBinding(CommandBinding *binding);
    CommandBinding *deactivationBinding() const;
    void setDeactivationBinding(CommandBinding *binding);
    Macro *activationMacro() const;
    void setActivationMacro(Macro *macro);
    Macro *deactivationMacro() const;
    void setDeactivationMacro(Macro *macro);

    PinAction &activationAction() { return m_activationAction; }
    const PinAction &activationAction() const { return m_activationAction; }
    PinAction &deactivationAction() { return m_deactivationAction; }
    const PinAction &deactivationAction() const { return m_deactivationAction; }

protected:
    ToolDriver(int type, QObject *parent);

private:
    int m_type = NotSet;
    QUuid m_activationBinding;
    QUuid m_activationMacro;
    QUuid m_deactivationBinding;
    QUuid m_deactivationMacro;
    QString m_pin;
    PinAction m_activationAction;
    PinAction m_deactivationAction;
};

class ToolDriverStepper : public ToolDriver
{
    Q_OBJECT
public:
    explicit ToolDriverStepper(QObject *parent = nullptr) : ToolDriver(Stepper, parent) {}
};

class ToolDriverPneumatic : public ToolDriver
{
    Q_OBJECT
public:
    explicit ToolDriverPneumatic(QObject *parent = nullptr) : ToolDriver(Pneumatic, parent) {}
};

// One working head of the connected controller: a spindle, a laser, a lathe
// tool, a tangential blade or a plasma torch. It says which controller axes
// play its X, Y and vertical roles (and the rotary axis a blade turns), how
// far its working point lies from the common zero, the work profile it runs
// with, the G-code tool number that may name it, the spindle or power range
// written to the controller when it becomes active, and its driver.
//
// A plain record: nodes are identity objects passed by pointer, never copied.
// The node owns its driver; the axes belong to the controller's axes model.
class ExecutiveNode : public QObject, public IExecutiveNode
{
    Q_OBJECT
public:
    // A stepper driver, the controller's axes "X", "Y" and "Z", no rotary
    // axis, zero offset 0, tool number 1 unbound, 0-24000 rpm, power 0-1000.
    ExecutiveNode(const QString &name, controller::Tool::ToolType toolType, QObject *parent = nullptr);
    // An empty node of no tool type, as the editor's "Add" makes it.
    static ExecutiveNode *create(QObject *parent);

    // The row id; 0 while not stored.
    int id() const override { return m_id; }
    void setId(int id) { m_id = id; }
    QString idString() const { return QString::number(m_id); }
    QString boardSerial() const { return m_boardSerial; }
    void setBoardSerial(const QString &serial) { m_boardSerial = serial; }
    QString name() const override { return m_name; }
    void setName(const QString &name) { m_name = name; }
    controller::Tool::ToolType toolType() const override { return m_toolType; }
    void setToolType(controller::Tool::ToolType type) { m_toolType = type; }

    ToolDriver *toolDriver() const { return m_toolDriver; }
    // Takes the driver and deletes the one it had at once.
    void setToolDriver(ToolDriver *driver);

    // Null selects the controller's axis of that role's letter ("X", "Y",
    // "Z"), which is null on a controller without it.
    controller::Axis *xAxis() const override { return m_xAxis; }
    void setXAxis(controller::Axis *axis);
    controller::Axis *yAxis() const override { return m_yAxis; }
    void setYAxis(controller::Axis *axis);
    controller::Axis *verticalAxis() const override { return m_verticalAxis; }
    void setVerticalAxis(controller::Axis *axis);
    // Null stays null.
    controller::Axis *rotaryAxis() const { return m_rotaryAxis; }
    void setRotaryAxis(controller::Axis *axis) { m_rotaryAxis = axis; }

    ZeroOffset &zeroOffset() { return m_zeroOffset; }
    const ZeroOffset &zeroOffset() const override { return m_zeroOffset; }

    int workProfileId() const override { return m_workProfileId; }
    void setWorkProfileId(int id) { m_workProfileId = id; }
    bool bindGcodeToolNumber() const override { return m_bindGcodeToolNumber; }
    void setBindGcodeToolNumber(bool bind) { m_bindGcodeToolNumber = bind; }
    int gcodeToolNumber() const override { return m_gcodeToolNumber; }
    void setGcodeToolNumber(int number) { m_gcodeToolNumber = number; }

    int minSpindleRpm() const override { return m_minSpindleRpm; }
    void setMinSpindleRpm(int rpm) { m_minSpindleRpm = rpm; }
    int maxSpindleRpm() const override { return m_maxSpindleRpm; }
    void setMaxSpindleRpm(int rpm) { m_maxSpindleRpm = rpm; }
    int minLaserPower() const override { return m_minLaserPower; }
    void setMinLaserPower(int power) { m_minLaserPower = power; }
    int maxLaserPower() const override { return m_maxLaserPower; }
    void setMaxLaserPower(int power) { m_maxLaserPower = power; }

    // The XY feed rate of the node's work profile; 0 when the profile is
    // gone (deleted after the node was made).
    double xyFeedRate() const;
    // The G0 rate of the rotary axis in the node's work profile; 0 without
    // a rotary axis or a profile.
    double rotaryMaxRate() const;

private:
    int m_id = 0;
    QString m_boardSerial;
    QString m_name;
    controller::Tool::ToolType m_toolType;
    ToolDriver *m_toolDriver = nullptr;
    QPointer<controller::Axis> m_xAxis;
    QPointer<controller::Axis> m_yAxis;
    QPointer<controller::Axis> m_rotaryAxis;
    QPointer<controller::Axis> m_verticalAxis;
    ZeroOffset m_zeroOffset;
    int m_workProfileId = 0;
    bool m_bindGcodeToolNumber = false;
    int m_gcodeToolNumber = 1;
    int m_minSpindleRpm = 0;
    int m_maxSpindleRpm = 24000;
    int m_minLaserPower = 0;
    int m_maxLaserPower = 1000;
};

} // namespace executivenode
