#pragma once

#include "widgets/DelegateWidget.h"

// The key-sequence column of the macro settings table: each cell shows and
// edits its Qt::DisplayRole value in a QKeySequenceEdit, 6 pixels in from the
// left and right borders.
class HotKeyDelegate : public DelegateWidget
{
    Q_OBJECT
public:
    explicit HotKeyDelegate(QAbstractItemView *view);

protected:
    QWidget *createWidget(QWidget *parent) const override;
    void setWidgetData(QWidget *widget, const QModelIndex &index) const override;
};
