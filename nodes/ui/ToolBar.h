#pragma once

#include <QPointer>
#include <QWidget>

namespace Ui {
class ToolBar;
}
namespace executivenode {
class ExecutiveNode;
}

// The bar of one executive node in the node lists: an activation check box,
// the node's name and a radio button that picks the node.
//
// The check box is shown for a node whose driver is pneumatic (an output
// switches the head in and out of work) and the empty spacer of the same
// width for the others, so that the names of all rows line up; with
// show-all both are shown. Toggling the radio button emits picked(), the
// check box activate(), for the operator's clicks and the setters alike.
// The radio button is alone in its bar, so the bars of a list are not
// exclusive by themselves: the selector unpicks the other rows.
// The bar does not own the node; node() is null once the node is gone.
class ToolBar : public QWidget
{
    Q_OBJECT
public:
    ToolBar(executivenode::ExecutiveNode *node, bool showAll, QWidget *parent = nullptr);
    ~ToolBar() override;

    executivenode::ExecutiveNode *node() const;
    void setPicked(bool on);
    void setActivated(bool on);
    bool isActivated() const;
    void setPickVisible(bool visible);

    Ui::ToolBar *form() const { return ui; }

signals:
    void picked(bool on);
    void activate(bool on);

private:
    Ui::ToolBar *ui;
    QPointer<executivenode::ExecutiveNode> m_node;
};
