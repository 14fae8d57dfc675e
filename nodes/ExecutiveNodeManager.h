#pragma once

#include "controller/Tool.h"
#include "machine/IExecutiveNodeManager.h"
#include "execution/IExecutiveNodeAxes.h"
#include "nodes/ExecutiveNode.h"

#include <QList>
#include <QObject>
#include <QPointer>

// The machine's working heads and the active one.
// Placeholder until the executive nodes are built: it keeps the nodes it is
// given, in that order, and which one is active; activating applies nothing.
class ExecutiveNodeManager : public IExecutiveNodeManager, public IExecutiveNodeAxes
{
    Q_OBJECT
public:
    explicit ExecutiveNodeManager(QObject *parent = nullptr) : IExecutiveNodeManager(parent)
    {
        setObjectName(QStringLiteral("ExecutiveNodeManager"));
    }

    // Takes ownership.
    void addNode(executivenode::ExecutiveNode *node)
    {
        node->setParent(this);
        m_nodes << node;
    }
    const QList<executivenode::ExecutiveNode *> &nodes() const { return m_nodes; }

    executivenode::ExecutiveNode *activeNode() const override { return m_active; }

    executivenode::ExecutiveNode *nodeById(int id) const
    {
        for (executivenode::ExecutiveNode *node : m_nodes) {
            if (node->id() == id)
                return node;
        }
        return nullptr;
    }

    std::optional<Axes> nodeAxes(int id) const override
    {
        const executivenode::ExecutiveNode *node = nodeById(id);
        if (!node)
            return std::nullopt;
        const auto name = [](const controller::Axis *axis) { return axis ? axis->name() : QString(); };
        return Axes{name(node->xAxis()), name(node->yAxis()), name(node->verticalAxis())};
    }

    QList<executivenode::ExecutiveNode *> nodesByToolType(controller::Tool::ToolType type) const
    {
        QList<executivenode::ExecutiveNode *> found;
        for (executivenode::ExecutiveNode *node : m_nodes) {
            if (node->toolType() == type)
                found << node;
        }
        return found;
    }

    // Activates the first node of the tool kind; false when there is none.
    bool activateFirstNodeOf(controller::Tool::ToolType type)
    {
        const QList<executivenode::ExecutiveNode *> found = nodesByToolType(type);
        if (found.isEmpty())
            return false;
        setActiveNode(found.first());
        return true;
    }

    // Activates the node with the id, when there is one.
    void setActiveNode(int id)
    {
        if (executivenode::ExecutiveNode *node = nodeById(id))
            setActiveNode(node);
    }

    // The heads of a controller seen for the first time: a spindle, and one
    // head of each extra kind.
    void createDefaultNodes(const QList<controller::Tool::ToolType> &extraKinds)
    {
        addNode(new executivenode::ExecutiveNode(controller::Tool::Milling, tr("Spindle")));
        for (controller::Tool::ToolType kind : extraKinds)
            addNode(new executivenode::ExecutiveNode(kind, controller::Tool::typeText(kind)));
    }
    // Reloads the nodes of the controller whose id the board information
    // carries; the placeholder keeps the nodes it has.
    void loadNodes() { emit nodesLoaded(); }

    void setActiveNode(executivenode::ExecutiveNode *node)
    {
        if (m_active == node)
            return;
        m_active = node;
        emit activeNodeChanged();
    }

    QList<executivenode::IExecutiveNode *> availableNodes() const override
    {
        QList<executivenode::IExecutiveNode *> nodes;
        for (executivenode::ExecutiveNode *node : m_nodes)
            nodes << node;
        return nodes;
    }
    void setActiveNode(executivenode::IExecutiveNode *node) override
    {
        for (executivenode::ExecutiveNode *held : qAsConst(m_nodes)) {
            if (held == node)
                setActiveNode(held);
        }
    }
    std::optional<AppliedProfile> applyWorkProfile(int profileId) override;

signals:
    void nodesLoaded();

private:
    QList<executivenode::ExecutiveNode *> m_nodes;
    QPointer<executivenode::ExecutiveNode> m_active;
};
