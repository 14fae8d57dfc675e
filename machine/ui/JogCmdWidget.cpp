/*
 * Loads one of two forms and records its buttons and layouts in m_parts, through which the base
 * class accessors reach them. Parts that a form does not assign keep their null default. The free
 * functions adjust a finished arrangement from outside: button widths through the object tree,
 * spacer widths through the layout tree.
 */
#include "machine/ui/JogCmdWidget.h"

#include "ui_JogCmdGantryWidget.h"
#include "ui_JogCmdLatheWidget.h"

#include <QLayout>
#include <QSpacerItem>
#include <QToolButton>

QList<QToolButton *> toolButtons(QObject *object)
{
    // findChildren searches recursively, so buttons in nested widgets are found too; a null object
    // gives an empty list.
    return object ? object->findChildren<QToolButton *>() : QList<QToolButton *>();
}

void setToolButtonsMinimumWidth(QObject *object, int width)
{
    for (QToolButton *button : toolButtons(object))
        button->setMinimumWidth(width);
}

void setLayoutSpacersFixedWidth(QLayout *layout, int width)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // An item is a spacer, a layout or a widget. Widgets are passed over, so a layout inside a
        // child widget keeps its spacers.
        if (QSpacerItem *spacer = item->spacerItem()) {
            spacer->changeSize(width, spacer->sizeHint().height(), QSizePolicy::Fixed,
                               spacer->sizePolicy().verticalPolicy());
        } else if (QLayout *inner = item->layout()) {
            setLayoutSpacersFixedWidth(inner, width);
        }
    }
    // Qt needs the layout invalidated after changeSize, or the old size stays in its cache.
    layout->invalidate();
}

void setSpacersFixedWidth(QWidget *widget, int width)
{
    if (widget)
        setLayoutSpacersFixedWidth(widget->layout(), width);
}

JogCmdWidget::JogCmdWidget(QWidget *parent)
    : QWidget(parent)
{
}

// The buttons and layouts both arrangements have.
#define QCNC_COMMON_PARTS(ui) \
    m_parts.stopButton = ui->cmdStop; \
    m_parts.xPlusButton = ui->cmdXPlus; \
    m_parts.xMinusButton = ui->cmdXMinus; \
    m_parts.yPlusButton = ui->cmdYPlus; \
    m_parts.yMinusButton = ui->cmdYMinus; \
    m_parts.zPlusButton = ui->cmdZPlus; \
    m_parts.zMinusButton = ui->cmdZMinus; \
    m_parts.aPlusButton = ui->cmdAPlus; \
    m_parts.aMinusButton = ui->cmdAMinus; \
    m_parts.bPlusButton = ui->cmdBPlus; \
    m_parts.bMinusButton = ui->cmdBMinus; \
    m_parts.cPlusButton = ui->cmdCPlus; \
    m_parts.cMinusButton = ui->cmdCMinus; \
    m_parts.arrowsLayout = ui->gridArrows

JogCmdGantryWidget::JogCmdGantryWidget(QWidget *parent)
    : JogCmdWidget(parent)
    , ui(new Ui::JogCmdGantryWidget)
{
    // setupUi creates the widgets, so the parts can be recorded only after it.
    ui->setupUi(this);
    QCNC_COMMON_PARTS(ui);
    m_parts.yPlusXPlusButton = ui->cmdYPlusXPlus;
    m_parts.yMinusXMinusButton = ui->cmdYMinusXMinus;
    m_parts.yMinusXPlusButton = ui->cmdYMinusXPlus;
    m_parts.yPlusXMinusButton = ui->cmdYPlusXMinus;
    m_parts.arrowsALayout = ui->layoutArrowsA;
}

JogCmdGantryWidget::~JogCmdGantryWidget()
{
    // Frees only the struct of pointers; the widgets are children of this one and go with it.
    delete ui;
}

JogCmdLatheWidget::JogCmdLatheWidget(QWidget *parent)
    : JogCmdWidget(parent)
    , ui(new Ui::JogCmdLatheWidget)
{
    ui->setupUi(this);
    QCNC_COMMON_PARTS(ui);
    m_parts.aLayout = ui->layoutA;
    m_parts.bLayout = ui->layoutB;
    m_parts.cLayout = ui->layoutC;
    m_parts.yLayout = ui->layoutY;
}

JogCmdLatheWidget::~JogCmdLatheWidget()
{
    delete ui;
}
