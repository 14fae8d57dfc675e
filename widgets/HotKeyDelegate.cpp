#include "widgets/HotKeyDelegate.h"

#include <QKeySequenceEdit>

HotKeyDelegate::HotKeyDelegate(QAbstractItemView *view)
    : DelegateWidget(view)
{
    setMargins(QMargins(6, 0, 6, 0));
}

QWidget *HotKeyDelegate::createWidget(QWidget *parent) const
{
    return new QKeySequenceEdit(parent);
}

void HotKeyDelegate::setWidgetData(QWidget *widget, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QKeySequenceEdit *>(widget);
    if (!edit)
        return;
    const QVariant data = index.data(Qt::DisplayRole);
    // A QKeySequence as it is, a text like "Ctrl+S" converted, anything else empty.
    edit->setKeySequence(data.canConvert<QKeySequence>() ? data.value<QKeySequence>() : QKeySequence());
}
