/*
 * Shows one tab's log as a table that follows new rows while its end is in view. Records enter
 * through the model, pass the proxy's severity filter and reach the view; the context menu acts on
 * both model and proxy. Whether to follow is read from the scroll bar when rows arrive, and
 * remembered in m_stickToBottom while the tab is hidden.
 */
#include "widgets/LogWidget.h"

#include "widgets/LogMenu.h"
#include "widgets/LogTableModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>

namespace logger {

LogWidget::LogWidget(LogsWidget *owner, bool isAll, QWidget *parent)
    : QTableView(parent)
    , Postable(this)
    , m_owner(owner)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(true);
    setTabKeyNavigation(false);
    setDropIndicatorShown(false);
    setDragDropOverwriteMode(false);
    // Selected lines form one unbroken block, which is what Copy then gets.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideMiddle);
    setShowGrid(true);
    setGridStyle(Qt::DotLine);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setDefaultSectionSize(130);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setMinimumSectionSize(20);

    m_model = new LogTableModel(owner, isAll, this);
    m_proxy = new QSortFilterProxyModel(this);
    // The menu's filter pattern is made of type names, so it has to be matched against this
    // column.
    m_proxy->setFilterKeyColumn(LogTableModel::TypeColumn);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    // Needs the model to be set already: before that the header has no such section to hide.
    if (!isAll)
        setColumnHidden(LogTableModel::SubTypeColumn, true);
    m_menu = new LogMenu(m_model, m_proxy, this);

    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this]() {
        // The scroll bar still has its range from before the insertion: at
        // its maximum, the operator was looking at the end.
        if (isVisible() && atBottom())
            post([this]() { scrollToBottom(); });
    });
}

void LogWidget::addLogs(const TLogs &logs)
{
    m_model->addLogs(logs);
}

bool LogWidget::atBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    // When all rows fit, value and maximum are equal, so a short log counts as being at its end.
    return bar->value() == bar->maximum();
}

QString LogWidget::selectedText() const
{
    QStringList lines;
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    for (const QModelIndex &row : rows) {
        if (!row.isValid())
            continue;
        const auto cell = [this, &row](int column) {
            // The selection's rows are proxy rows. Under a filter, row 3 here may be row 40 of the
            // model, so the cells are read through the proxy.
            return m_proxy->index(row.row(), column).data(Qt::DisplayRole).toString();
        };
        // The module is copied from category tabs too, where it is hidden, so
        // that a copied line reads like the line in the log file.
        lines << cell(LogTableModel::TypeColumn) + QLatin1Char(' ') + cell(LogTableModel::SubTypeColumn)
                     + QLatin1Char(' ') + cell(LogTableModel::TextColumn);
    }
    return lines.join(QLatin1Char('\n'));
}

void LogWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The event position is relative to the viewport, not to the whole view with its header.
    m_menu->showFor(viewport()->mapToGlobal(event->pos()), selectedText());
}

void LogWidget::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Makes up for rows that arrived while hidden, when the insertion handler does not scroll.
    if (m_stickToBottom)
        post([this]() { scrollToBottom(); });
}

void LogWidget::hideEvent(QHideEvent *event)
{
    // Taken at the moment of hiding, because later insertions move the maximum away from the
    // value.
    m_stickToBottom = atBottom();
    QTableView::hideEvent(event);
}

} // namespace logger
