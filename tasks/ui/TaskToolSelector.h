#pragma once

#include "nodes/ui/ToolSelector.h"

#include <QList>

// The working heads of one task in the task settings: the task's tool type
// in the "Mode:" combo and a checkable row per head of that type; several
// heads may be checked. It never makes a head active. The choice is usable
// (isNodesValid) when at least one id is selected and every selected id is
// a head of the type shown; an unusable choice is only marked (the combo's
// item struck out), the dialog decides what to do with it.
//
// With a single head of the type its row is hidden, yet checked when its id
// is selected. Picking another type selects that type's first head.
// Activating the combo on an unusable choice selects the first row's head.
class TaskToolSelector : public ToolSelector
{
    Q_OBJECT
public:
    explicit TaskToolSelector(QWidget *parent = nullptr);

    // The task's type and heads; refills the combo on that type.
    void setSelection(controller::Tool::ToolType type, const QList<int> &ids);
    QList<int> selectedIds() const { return m_ids; }
    controller::Tool::ToolType toolType() const { return m_toolType; }
    // The ids of the checked rows in row order, hidden rows included.
    QList<int> activatedNodes() const;
    bool isNodesValid() const;
    Node *firstSelectedNode() const;
    Node *firstNodeOfCurrentType() const;

signals:
    void selectedNodeChanged(ToolSelector::Node *node);
    void selectedNodeDisabled(ToolSelector::Node *node);

protected slots:
    void updateNodes(bool modeChanged) override;
    void onModeActivated(int index) override;
    void setCurrentNode() override;
    void onNodeActivationToggled(ToolBar *row, bool on) override;

protected:
    std::optional<controller::Tool::ToolType> defaultToolType() const override;

private:
    controller::Tool::ToolType m_toolType = controller::Tool::Milling;
    QList<int> m_ids;
};
