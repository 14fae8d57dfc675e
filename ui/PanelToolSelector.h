#pragma once

#include "controller/Tool.h"

#include <QList>
#include <QWidget>

class ComboBox;
class QButtonGroup;
class QVBoxLayout;

namespace controller::config {
class Config;
}
namespace executivenode {
class ExecutiveNode;
}

// The working-head selector of the tool panel: a "Mode:" combo box of the
// tool kinds the machine offers and, below it, one row per executive node
// of the chosen kind; picking a row makes its node the active one.
//
// The least selector until the executive nodes are built: the rows are
// plain radio buttons with the nodes' names (no activation check box for
// pneumatic heads, no tool-mode changer), taken from the application's
// executive node manager. It follows the controller's tool mode ($32), the
// active node, the machine's tool kinds and reloads of the nodes; the
// operator's choice of a kind is announced by toolTypeChanged().
class PanelToolSelector : public QWidget
{
    Q_OBJECT
public:
    explicit PanelToolSelector(QWidget *parent = nullptr);

    // Follows the configuration's tool mode from now on, and fills the selector.
    void setup(controller::config::Config *config);

    // The kind shown; None when the combo box shows nothing.
    controller::Tool::ToolType currentToolType() const;
    bool hasCurrentToolType() const;
    void setCurrentToolType(controller::Tool::ToolType type);

    ComboBox *modeBox() const { return m_mode; }
    // The rows' buttons, in the order of the nodes.
    QList<QWidget *> rows() const;

signals:
    // The operator chose another kind in the combo box.
    void toolTypeChanged();

private:
    void fillModes();
    void updateNodes();
    void setCurrentNode();

    ComboBox *m_mode;
    QWidget *m_nodes;
    QVBoxLayout *m_rowsLayout;
    QButtonGroup *m_group;
    QList<executivenode::ExecutiveNode *> m_rowNodes;
};
