#pragma once

#include "controller/Axes.h"
#include "controller/Tool.h"
#include "core/MainProvider.h"
#include "machine/ZeroOffset.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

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

    // What macros read of a head ($.executors).
    virtual int id() const { return -1; }
    virtual QString name() const { return QString(); }
    // Where its working point lies from the common work zero.
    virtual const ZeroOffset &zeroOffset() const
    {
        static const ZeroOffset none;
        return none;
    }
    // Whether a G-code tool number selects the head, and which.
    virtual bool bindGcodeToolNumber() const { return false; }
    virtual int gcodeToolNumber() const { return 0; }
    // The head's work profile; -1 for none.
    virtual int workProfileId() const { return -1; }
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

    // The heads whose tool kind the machine offers, in load order; the
    // pointers are valid until the next load of the heads.
    virtual QList<executivenode::IExecutiveNode *> availableNodes() const { return {}; }
    // Makes the head active, with the offset difference to the old one.
    virtual void setActiveNode(executivenode::IExecutiveNode *node) { Q_UNUSED(node) }

    // A work profile written to the controller (rates, accelerations,
    // junction deviation): whether it replaces the programs' feeds, and by
    // which XY feed rate.
    struct AppliedProfile
    {
        bool overrideFeedRate = false;
        int xyFeedRate = 0;
    };
    // Applies the profile; nothing when there is no profile with the id.
    virtual std::optional<AppliedProfile> applyWorkProfile(int profileId)
    {
        Q_UNUSED(profileId)
        return std::nullopt;
    }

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
