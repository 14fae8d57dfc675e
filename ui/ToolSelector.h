#pragma once

#include "controller/Tool.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ToolBar;

namespace Ui {
class ToolSelector;
}
namespace executivenode {
class ExecutiveNode;
}

// The choice of a working head: a combo of the tool kinds for which
// executive nodes are available (each kind once, in the order it first
// occurs among the nodes) and one row per node of the chosen kind. Used
// through subclasses: the tool panel's picks one node, the task settings'
// checks several (check mode). The base fills the combo from the node
// manager and the machine descriptor, rebuilds the rows when the kind, the
// nodes or the machine change, and calls the hooks below. A refill never
// announces a kind change; a change of the current item outside one does
// (toolTypeChanged). Inert until init().
class ToolSelector : public QWidget
{
    Q_OBJECT
public:
    using Node = executivenode::ExecutiveNode;

    explicit ToolSelector(QWidget *parent = nullptr);
    ~ToolSelector() override;

    // Starts following the machine and the nodes; each subclass calls it once.
    void init(bool checkMode);
    bool isCheckMode() const { return m_checkMode; }

    // Refills the combo (keeping the current kind when asked, else taking
    // the default one) and rebuilds the rows.
    void updateToolTypes(bool keepCurrent);
    std::optional<controller::Tool::ToolType> currentToolType() const;
    // Selects the kind's item (none when there is none); the kind's text is
    // what the combo paints when no item is current.
    void setCurrentToolType(controller::Tool::ToolType type);
    // A struck-out paint of the combo's text when not valid.
    void setToolTypeValid(bool valid);
    // Calls the function on the rows in order until it answers true.
    void forEachNode(const std::function<bool(ToolBar *)> &function) const;
    // While the guard lives the combo tells the selector nothing.
    std::shared_ptr<void> suppressComboBoxSignals();

    Ui::ToolSelector *form() const { return m_ui; }

signals:
    void toolTypeChanged();

protected:
    // Rebuilds the rows; modeChanged when the combo's item changed outside a refill.
    virtual void updateNodes(bool modeChanged);
    virtual void onModeActivated(int index);
    // Marks the current node's row at the end of every rebuild.
    virtual void setCurrentNode();
    virtual void pickNode(ToolBar *row);
    virtual void onNodeActivationToggled(ToolBar *row, bool on);
    // The kind a refill takes when it keeps none.
    virtual std::optional<controller::Tool::ToolType> defaultToolType();

    // The loaded nodes whose kind the machine offers, in list order.
    static QList<Node *> availableNodes();

private:
    void connectCombo();
    void onComboIndexChanged();

    Ui::ToolSelector *m_ui;
    bool m_checkMode = false;
};
