#pragma once

#include "controller/Tool.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class ToolSelector;
}
namespace executivenode {
class ExecutiveNode;
}
class ToolBar;

// The choice of a working head: a "Mode:" combo of the tool types for which
// executive nodes are available (and which the machine offers), and below it
// one row (a ToolBar) per node of the chosen type. Used only through its
// subclasses: the tool panel's selector makes the picked node the active one,
// the task settings' selector checks the nodes a task uses.
//
// The base fills the combo, rebuilds the rows when the type, the nodes or
// the machine change, decides which parts of the rows are visible, and calls
// the virtual hooks, which do nothing here. The selector is inert until
// init(). In check mode (several nodes checked by their rows' boxes) every
// row shows its box and no pick button, a refill keeps the type shown, and
// the combo paints the remembered type's name, struck out while it is not
// valid, when no item is current.
//
// Rows are made anew at every rebuild: subclasses never keep them.
class ToolSelector : public QWidget
{
    Q_OBJECT
public:
    using Node = executivenode::ExecutiveNode;

    explicit ToolSelector(QWidget *parent = nullptr);
    ~ToolSelector() override;

    // Stores the check mode, follows the machine's tool types and the
    // reloads of the nodes (queued), and fills the combo.
    void init(bool checkMode);
    bool isCheckMode() const { return m_checkMode; }

    // Refills the combo (keeping the type shown when asked, else taking the
    // subclass's default) and rebuilds the rows; announces nothing.
    void updateToolTypes(bool keepCurrent);

    // None when no item is current.
    std::optional<controller::Tool::ToolType> currentToolType() const;
    // Remembers the type's name as the text painted without a current item,
    // then makes its item current (none when the combo lacks it).
    void setCurrentToolType(controller::Tool::ToolType type);
    void setToolTypeValid(bool valid);
    // Calls the function with each row in order until it answers true.
    void forEachNode(const std::function<bool(ToolBar *)> &function) const;
    QList<ToolBar *> rows() const;

    Ui::ToolSelector *form() const { return ui; }

    // Disconnects the combo from the selector; the guard connects it again.
    class ComboSignalsGuard
    {
    public:
        explicit ComboSignalsGuard(ToolSelector *selector) : m_selector(selector) {}
        ~ComboSignalsGuard();
        ComboSignalsGuard(const ComboSignalsGuard &) = delete;
        ComboSignalsGuard &operator=(const ComboSignalsGuard &) = delete;

    private:
        ToolSelector *m_selector;
    };
    std::unique_ptr<ComboSignalsGuard> suppressComboBoxSignals();

signals:
    // The combo's current type changed outside a refill (the rows are rebuilt).
    void toolTypeChanged();

protected slots:
    // modeChanged: the combo's current item changed outside a refill.
    virtual void updateNodes(bool modeChanged);
    virtual void onModeActivated(int index);
    virtual void setCurrentNode();
    virtual void pickNode(ToolBar *row);
    virtual void onNodeActivationToggled(ToolBar *row, bool on);

protected:
    virtual std::optional<controller::Tool::ToolType> defaultToolType() const;

private:
    void connectCombo();
    void onTypeChanged();

    Ui::ToolSelector *ui;
    bool m_checkMode = false;
    QFont m_comboFont;
};
