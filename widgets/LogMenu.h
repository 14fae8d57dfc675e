#pragma once

#include <QMenu>
#include <QString>

class QAction;
class QSortFilterProxyModel;

namespace logger {

class LogTableModel;

// The context menu of one tab of the log viewer: clear the tab, copy the
// selected lines, and show only the checked severities (none checked: all).
class LogMenu : public QMenu
{
    Q_OBJECT
public:
    LogMenu(LogTableModel *model, QSortFilterProxyModel *proxy, QWidget *parent);

    // Keeps the text for Copy, which is enabled only when there is text, and
    // pops the menu up at the global position.
    void showFor(const QPoint &globalPosition, const QString &text);
    void retranslate();

    QAction *clearAction() const { return m_clearAction; }
    QAction *copyAction() const { return m_copyAction; }
    // The level entries, Debug to Fatal.
    QList<QAction *> levelActions() const { return m_levelActions; }

private:
    void initialize();
    void applyFilter();

    QAction *m_clearAction = nullptr;
    QAction *m_copyAction = nullptr;
    QList<QAction *> m_levelActions;
    QString m_text;
    LogTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
};

} // namespace logger
