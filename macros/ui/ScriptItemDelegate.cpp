/*
 * Paints script cells and edits them in place. The view calls createEditor(), setEditorData() and
 * updateEditorGeometry() to open the form, and setModelData() when the edit is committed; the text
 * is read by the display role and written back by the edit role, so the model has to give the
 * whole script for display.
 */
#include "macros/ui/ScriptItemDelegate.h"

#include "macros/ui/ScriptEditorForm.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

ScriptItemDelegate::ScriptItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ScriptItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->save();
    if (selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        if (focused)
            highlight.setAlpha(255);
        painter->fillRect(option.rect, highlight);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QRect textRect = option.rect.adjusted(4, 4, -4, -4);
        const QStringList lines = text.split(QLatin1Char('\n'));
        const int spacing = qMax(1, QFontMetrics(option.font).lineSpacing());
        // The 8 is the top and bottom margin of 4 each. A cell 60 high with a line spacing of 16
        // fits (60 - 8) / 16 = 3 lines, so a five-line script shows two lines and "...".
        const int fit = qMax(0, (option.rect.height() - 8) / spacing);
        const int drawn = qMin(fit, lines.size());
        QString shown;
        for (int i = 0; i < drawn; ++i) {
            const bool last = i == drawn - 1 && drawn < lines.size();
            shown += (last ? QStringLiteral("...") : lines.at(i)) + QLatin1Char('\n');
        }
        painter->setFont(option.font);
        painter->setPen(option.palette.color(selected && focused ? QPalette::HighlightedText : QPalette::WindowText));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, shown);
    }
    if (focused) {
        painter->setPen(QPen(option.palette.color(QPalette::WindowText), 1, Qt::DotLine));
        // The outline reaches one pixel beyond the given rectangle at the right and bottom, so the
        // rectangle is reduced to keep the dotted frame inside the cell.
        painter->drawRect(option.rect.adjusted(1, 0, -2, -1));
    }
    painter->restore();
}

QWidget *ScriptItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *form = new ScriptEditorForm(parent, true);
    // Tied to the form's destruction and not to commit or cancel, so the signal comes however the
    // edit ends.
    connect(form, &QObject::destroyed, this, &ScriptItemDelegate::editorDestroyed);
    emit const_cast<ScriptItemDelegate *>(this)->editorCreated();
    return form;
}

void ScriptItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *form = qobject_cast<ScriptEditorForm *>(editor))
        form->setScript(index.data(Qt::DisplayRole).toString());
}

void ScriptItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *form = qobject_cast<ScriptEditorForm *>(editor))
        model->setData(index, form->script(), Qt::EditRole);
}

void ScriptItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    const auto *view = qobject_cast<const QTableView *>(option.widget);
    if (!view)
        return;
    const QHeaderView *header = view->horizontalHeader();
    // A view 400 high with a header of 24 and a frame of 1 gives 400 - 24 - 2 - 1 = 373, spanning
    // y 0 to 372 below, since both corners of a QRect belong to it.
    const int height = view->height() - (header->isHidden() ? 0 : header->height()) - 2 * view->frameWidth() - 1;
    int left = option.rect.left();
    // With the script cell at 300 and section 2 being 120 wide, the editor starts at 180; a
    // negative result is cut to 0 below.
    if (header->count() > 2 && !header->isSectionHidden(2))
        left -= header->sectionSize(2);
    editor->setGeometry(QRect(QPoint(qMax(0, left), 0), QPoint(option.rect.right(), height - 1)));
}
