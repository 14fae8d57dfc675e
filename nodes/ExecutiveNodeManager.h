#pragma once

#include "controller/Tool.h"
#include "execution/IExecutiveNodeAxes.h"
#include "machine/IExecutiveNodeManager.h"
#include "nodes/ExecutiveNode.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>

// The executive nodes (working heads) of the connected controller and the
// active one, the head the machine works with now.
//
// Per controller session the main window loads the macros, the command
// bindings and the work profiles, asks for the default nodes when the
// board's "controllers" row was just made, then loads the nodes: the load
// restores the node that was active last time (its id is the main setting
// "executorActiveOffset"), or else makes the first available node active with
// its work offset. Making a node active writes its spindle or power range
// ("$30", "$31"), brings the controller's tool mode ($32) in line with its
// tool type and may shift the work zero by the difference of the two nodes'
// zero offsets ("G92X..Y..Z..").
//
// A head's zero offset that the database holds damaged (beyond any
// machine's reach) is taken as 0 and the operator is told at the load; an
// offset change larger than the machine's travel ("$130" to "$132", where
// known) is not sent, and told.
//
// The work offset is computed from a work position the current session has
// reported: until the first status report it waits, so a position left from
// an earlier board or session never shifts the work zero. A configuration
// without $30, $31 or $32 leaves the node's default limits and the tool mode
// as they are (logged); nothing here throws.
//
// The manager owns its nodes. A load replaces them all: pointers to old nodes
// are invalid after it, and nodesLoaded() tells the views to refresh.
// activeNodeChanged() is emitted when a different node became active.
class ExecutiveNodeManager : public IExecutiveNodeManager, public IExecutiveNodeAxes
{
    Q_OBJECT
public:
    using ExecutiveNode = executivenode::ExecutiveNode;

    explicit ExecutiveNodeManager(QObject *parent = nullptr);
    ~ExecutiveNodeManager() override;

    // The application's manager; null without one.
    static ExecutiveNodeManager *instance();

    // Replaces the nodes by those of the current controller, restores the
    // active node and emits nodesLoaded().
    void loadNodes();
    // Stores Milling, Laser and Lathe nodes, then Plasma when the list holds
    // it; nothing without a base work profile. True.
    bool createDefaultNodes(const QList<controller::Tool::ToolType> &offered);
    void createDefaultNode(controller::Tool::ToolType type);
    // The node whose type is the controller's tool mode takes $31 and $30 as
    // its spindle and its power range; others keep their defaults.
    void setDefaultLimits(ExecutiveNode *node);
    // Stores the node for the current controller (a new row for id 0).
    void saveNode(ExecutiveNode *node);
    // The manager owns the node from now on.
    void addNode(ExecutiveNode *node);
    // Deletes the first node with the id: its row, macros and bindings, the
    // object. Never given the active node's id (the callers check).
    void removeNode(int id);
    void deleteNodeMacros(ExecutiveNode *node);

    ExecutiveNode *activeNode() const override { return m_activeNode; }
    ExecutiveNode *nodeById(int id) const;
    const QList<ExecutiveNode *> &nodes() const { return m_nodes; }
    // The nodes whose tool type the current machine offers, in list order;
    // every node without a machine descriptor.
    QList<ExecutiveNode *> availableExecutiveNodes() const;
    // The same, as the macros and the machine control see them.
    QList<executivenode::IExecutiveNode *> availableNodes() const override;
    QList<ExecutiveNode *> nodesByToolType(controller::Tool::ToolType type) const;

    // Make the node active with the zero offset change.
    void setActiveNode(ExecutiveNode *node);
    // A node of this manager; any other pointer does nothing.
    void setActiveNode(executivenode::IExecutiveNode *node) override;
    void setActiveNode(int id);
    // The first available node of the id; nothing when none has it.
    void setActiveNodeById(int id, bool applyOffset);
    // Nothing for null or the active node.
    void changeActiveNode(ExecutiveNode *node, bool applyOffset);
    void restoreActiveNode();

    // "$30" (upper) and "$31" (lower) of the active head's spindle speed or
    // laser power range. Each is a stored setting the board writes to its
    // memory: once the board's configuration has been read, only a value
    // that differs from what it holds is written, through the controller's
    // configuration, which then holds the new value. Without a read (or a
    // configuration that lacks the key) the value is sent as it is.
    void sendSpindleRange();
    void correctToolMode();
    void applyZeroOffsetChange(ExecutiveNode *previous);
    // One line through the application controller, without a context; the
    // reply is not looked at.
    void sendCommand(const QString &text);

    std::optional<Axes> nodeAxes(int id) const override;

    // Writes the work profile of the id to the controller; nothing, and no
    // value, when no profile has it.
    std::optional<AppliedProfile> applyWorkProfile(int profileId) override;

signals:
    void nodesLoaded();

private:
    void clearNodes();
    // Logged, and the operator is told in a box.
    void tell(const QString &text);
    void sendPendingOffset();

    QList<ExecutiveNode *> m_nodes;
    QPointer<ExecutiveNode> m_activeNode;
    // An offset change waiting for the session's first status report.
    std::optional<executivenode::ZeroOffset> m_pendingOffset;
    QMetaObject::Connection m_statusWait;
};
