#pragma once

#include "core/Postable.h"
#include "logger/LogTypes.h"

#include <QTableView>

class QSortFilterProxyModel;

namespace logger {

class LogMenu;
class LogTableModel;
class LogsWidget;

// One tab of the log viewer: the table of a category's records through a
// filter by severity, with its context menu. While the operator keeps the
// table at its end it follows new rows, also after being hidden and shown; a
// table scrolled up stays where it is.
class LogWidget : public QTableView, public Postable
{
    Q_OBJECT
public:
    LogWidget(LogsWidget *owner, bool isAll, QWidget *parent = nullptr);

    void addLogs(const TLogs &logs);

    LogTableModel *logModel() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    LogMenu *menu() const { return m_menu; }
    // What Copy puts on the clipboard: the selected rows as "type module
    // message", one per line.
    QString selectedText() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool atBottom() const;

    bool m_stickToBottom = true;
    LogTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    LogMenu *m_menu;
    LogsWidget *m_owner;
};

} // namespace logger
