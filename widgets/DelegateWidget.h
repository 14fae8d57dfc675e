#pragma once

#include <QAbstractItemView>
#include <QMargins>
#include <QModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>


// Shows a real widget in every cell of a column. A hidden template widget is
// painted into each cell; a click opens a live widget of the same kind as the
// editor and reaches the control under the pointer at once, so a button in a
// cell reacts to the first click.
//
// The template is made on the first event-loop turn after construction (the
// subclass's createWidget() cannot be called from the base constructor);
// cells painted before then stay empty.
class DelegateWidget : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit DelegateWidget(QAbstractItemView *view);

    // Space between the cell border and the widget, in painting and editing.
    void setMargins(const QMargins &margins) { m_margins = margins; }
    QMargins margins() const { return m_margins; }
    // Whether the table's rows follow the template's height.
    void setAdjustRowHeight(bool adjust) { m_adjustRowHeight = adjust; }
    QAbstractItemView *view() const { return m_view; }
    QWidget *templateWidget() const { return m_template; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    // A new widget of the column's kind, with the given parent.
    virtual QWidget *createWidget(QWidget *parent) const = 0;
    // Shows the index's data in the widget.
    virtual void setWidgetData(QWidget *widget, const QModelIndex &index) const = 0;

private:
    void createTemplate();
    void forwardMouse(QEvent *event, const QModelIndex &index);

    QPointer<QAbstractItemView> m_view;
    QPointer<QWidget> m_template;
    QMargins m_margins;
    int m_rowHeight = 0;
    mutable QModelIndex m_editingIndex;
    QPointer<QWidget> m_pressedWidget;
    bool m_adjustRowHeight = false;
};
