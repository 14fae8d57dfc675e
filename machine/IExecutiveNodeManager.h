#pragma once

#include "controller/Axes.h"
#include "controller/Tool.h"
#include "core/MainProvider.h"

#include <QObject>
#include <QString>

namespace executivenode {

// A working head (spindle, laser, torch, blade) as the machine control reads
// it: its kind, the axis that moves it up and down, and the speed or power
// range the controller's S value spans for it.
class IExecutiveNode
{
public:
    virtual ~IExecutiveNode() = default;

    virtual controller::Tool::ToolType toolType() const = 0;
    // The controller's axes that move the head along X and Y; null means
    // "X" and "Y".
    virtual controller::Axis *xAxis() const { return nullptr; }
    virtual controller::Axis *yAxis() const { return nullptr; }
    // The controller's axis that moves the head vertically; null means "Z".
    virtual controller::Axis *verticalAxis() const = 0;
    virtual int minSpindleRpm() const = 0;
    virtual int maxSpindleRpm() const = 0;
    virtual int minLaserPower() const = 0;
    virtual int maxLaserPower() const = 0;
};

} // namespace executivenode

// The executive node manager as the machine control follows it: which head
// is active and when another one becomes active. The manager of the nodes
// library implements it; the machine control sits below that library and
// reaches the manager only through this interface (MainProvider::executiveNodes).
class IExecutiveNodeManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Null when no node is active.
    virtual executivenode::IExecutiveNode *activeNode() const = 0;

signals:
    void activeNodeChanged();
};

// The active node of the application's manager; null without a manager or an active node.
inline executivenode::IExecutiveNode *activeExecutiveNode()
{
    IExecutiveNodeManager *manager = appExecutiveNodes();
    return manager ? manager->activeNode() : nullptr;
}

// The name of the node's vertical axis: "Z" without a node or axis.
inline QString verticalAxisName(const executivenode::IExecutiveNode *node)
{
    const controller::Axis *axis = node ? node->verticalAxis() : nullptr;
    return axis ? axis->name() : QStringLiteral("Z");
}
