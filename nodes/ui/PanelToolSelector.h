#pragma once

#include "nodes/ToolModeChanger.h"
#include "nodes/ui/ToolSelector.h"

#include <QPointer>

#include <functional>

namespace controller::config {
class Config;
}

// The working-head selector of the tool panel: a "Mode:" combo of the tool
// types and one row per executive node of the chosen type. Picking a row
// makes its node the active one, with the change of the work offset; the box
// of a pneumatic head's row switches the head into and out of work through
// the selector's ToolModeChanger, which a rebuild of the rows replaces (no
// node counts as activated then). Single selection: with one node of the
// type its row shows only for a pneumatic head, without a pick button.
//
// It follows the controller: a change of the tool mode ($32) selects that
// type in the combo, a new active node marks its row, each one event-loop
// turn after it was announced. A refill shows the active node's type, or
// nothing when no node is active. The mode the operator picks is announced by
// toolTypeChanged(); the tool panel writes it to the controller.
//
// Picks and boxes move the machine (a head's offset, a cylinder): they act
// only while the gate allows sending commands; otherwise the click is undone
// and nothing is sent. Without a gate nothing is allowed. Marking the node
// that is already active is no pick and always passes.
class PanelToolSelector : public ToolSelector
{
    Q_OBJECT
public:
    explicit PanelToolSelector(QWidget *parent = nullptr);

    // Follows the configuration's tool mode and the active node from now on,
    // and fills the selector.
    void setup(controller::config::Config *config);
    void setCommandGate(const std::function<bool()> &mayCommand) { m_mayCommand = mayCommand; }

    ToolModeChanger *changer() const { return m_changer; }

protected slots:
    void updateNodes(bool modeChanged) override;
    void setCurrentNode() override;
    void pickNode(ToolBar *row) override;
    void onNodeActivationToggled(ToolBar *row, bool on) override;

protected:
    std::optional<controller::Tool::ToolType> defaultToolType() const override;

private:
    void renewChanger();
    bool mayCommand() const { return m_mayCommand && m_mayCommand(); }

    QPointer<ToolModeChanger> m_changer;
    std::function<bool()> m_mayCommand;
};
