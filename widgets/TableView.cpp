/*
 * Replaces the width of the table's size hint with a chosen one and leaves the height to the
 * scroll area.
 */
#include "widgets/TableView.h"

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
}

void TableView::setHintWidth(int width)
{
    m_hintWidth = width;
    m_hintWidthSet = true;
    // Without this policy the inherited hint would not follow the contents.
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

QSize TableView::sizeHint() const
{
    QSize size = QAbstractScrollArea::sizeHint();
    if (m_hintWidthSet)
        size.setWidth(m_hintWidth);
    return size;
}
