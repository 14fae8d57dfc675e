/*
 * Shows one node's name and controls and turns the toggles of its two buttons into the signals
 * activate() and picked().
 */
#include "nodes/ui/ToolBar.h"

#include "ui_ToolBar.h"

#include "nodes/ExecutiveNode.h"

ToolBar::ToolBar(executivenode::ExecutiveNode *node, bool showAll, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ToolBar)
    , m_node(node)
{
    ui->setupUi(this);
    // A node without a driver counts as not pneumatic. Name and drive are read once here, so a
    // later change needs a new bar.
    const bool pneumatic = node && node->toolDriver() && node->toolDriver()->isPneumatic();
    if (node)
        ui->lbl_name->setText(node->name());
    ui->chb_activate->setVisible(pneumatic || showAll);
    ui->w_spacer->setVisible(!pneumatic || showAll);
    connect(ui->chb_activate, &QCheckBox::toggled, this, &ToolBar::activate);
    connect(ui->rb_offset, &QRadioButton::toggled, this, &ToolBar::picked);
}

ToolBar::~ToolBar()
{
    delete ui;
}

executivenode::ExecutiveNode *ToolBar::node() const
{
    return m_node;
}

void ToolBar::setPicked(bool on)
{
    // Unchecking works because the button is alone among its siblings: Qt refuses to uncheck the
    // checked one of several auto-exclusive buttons.
    ui->rb_offset->setChecked(on);
}

void ToolBar::setActivated(bool on)
{
    ui->chb_activate->setChecked(on);
}

bool ToolBar::isActivated() const
{
    return ui->chb_activate->isChecked();
}

void ToolBar::setPickVisible(bool visible)
{
    ui->rb_offset->setVisible(visible);
}
