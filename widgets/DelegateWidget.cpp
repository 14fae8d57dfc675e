/*
 * Paints and edits cells through two subclass hooks, createWidget() and setWidgetData(). One
 * template serves all cells and is refilled on every paint. A left press goes from editorEvent()
 * to forwardMouse(), which opens the editor and posts it a copy of the event; eventFilter()
 * meanwhile turns layout changes of the template into a new row height.
 */
#include "widgets/DelegateWidget.h"

#include "core/Postable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

DelegateWidget::DelegateWidget(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
    postToObject(this, [this]() { createTemplate(); });
}

void DelegateWidget::createTemplate()
{
    // This runs from a posted call, so the view may already be gone; its QPointer then reads null.
    // An existing template is kept.
    if (m_template || !m_view)
        return;
    QWidget *widget = createWidget(m_view);
    if (!widget)
        return;
    m_template = widget;
    // An explicit hide keeps the template hidden when the view is shown later; Qt otherwise shows
    // children along with their parent.
    widget->hide();
    widget->installEventFilter(this);
    widget->ensurePolished();
}

void DelegateWidget::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || !m_template)
        return;
    setWidgetData(m_template, index);
    // With margins of 2, a 100 x 30 cell at (50, 60) gives a 96 x 26 template drawn from (52, 62).
    const QRect target = option.rect.marginsRemoved(m_margins);
    if (m_template->size() != target.size())
        m_template->resize(target.size());
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    painter->translate(target.topLeft());
    // DrawChildren alone leaves out the template's own background, so the highlight filled above
    // stays visible behind its children.
    m_template->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    painter->restore();
}

QWidget *DelegateWidget::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return createWidget(parent);
}

void DelegateWidget::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_editingIndex = index;
    setWidgetData(editor, index);
}

void DelegateWidget::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect.marginsRemoved(m_margins));
}

bool DelegateWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched == m_template) {
        m_template->ensurePolished();
        const int height = m_template->sizeHint().height();
        // Refilling the template while painting can request another layout; acting only on a new
        // height avoids resetting the rows each time.
        if (height != m_rowHeight) {
            m_rowHeight = height;
            if (auto *table = qobject_cast<QTableView *>(m_view.data()); table && m_adjustRowHeight)
                table->verticalHeader()->setDefaultSectionSize(height);
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

bool DelegateWidget::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    forwardMouse(event, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void DelegateWidget::forwardMouse(QEvent *event, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) || !index.isValid())
        return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return;
    // edit() opens the editor before it returns, so indexWidget() can find it here. If the cell
    // gets no editor the pointer is null and nothing is forwarded.
    if (type == QEvent::MouseButtonPress && m_view) {
        m_view->edit(index);
        m_pressedWidget = m_view->indexWidget(index);
    }
    if (m_pressedWidget && m_pressedWidget->parentWidget()) {
        // The position is relative to the viewport, the editor's parent. With the editor at (100,
        // 40), a click at (110, 45) becomes (10, 5); a child at (4, 2) then gets (6, 3).
        const QPoint inPressed = m_pressedWidget->mapFrom(m_pressedWidget->parentWidget(), mouse->pos());
        QWidget *target = m_pressedWidget->childAt(inPressed);
        const QPoint local = target ? target->mapFrom(m_pressedWidget, inPressed) : inPressed;
        if (!target)
            target = m_pressedWidget;
        // Posting delivers the copy after the current event is handled; the event queue owns and
        // deletes it.
        QCoreApplication::postEvent(target, new QMouseEvent(type, local, mouse->windowPos(), mouse->screenPos(),
                                                            mouse->button(), mouse->buttons(), mouse->modifiers(),
                                                            mouse->source()));
    }
    if (type == QEvent::MouseButtonRelease)
        m_pressedWidget = nullptr;
}
