#pragma once

#include "logger/LogTypes.h"

#include <QColor>
#include <QMap>
#include <QUrl>
#include <QWidget>

#include <memory>

class QTabWidget;

namespace logger {

namespace Ui {
class LogsWidget;
}

class LogWidget;

// The window in which the operator reads the program's log while it runs:
// one tab per category, made when the category first arrives, beside the tab
// of all messages. Building it starts the logger's thread, so the batches
// begin to flow (messages logged before arrive in the first batch). A window
// of its own, owned by its parent; it starts hidden and empty.
class LogsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LogsWidget(QWidget *parent = nullptr);
    ~LogsWidget() override;

    void setCategoryColour(const QString &category, const QColor &colour);
    // The colour of the category's rows in the tab of all messages; invalid
    // when it has none.
    QColor categoryColour(const QString &category) const;

    // The tab of the category, or null before its first message.
    LogWidget *table(const QString &category) const { return m_tables.value(category); }
    QTabWidget *tabs() const;

    // The address the open button hands to the desktop: the log folder as a
    // local file URL; empty without a logger.
    static QUrl logsFolderUrl();

public slots:
    void addCategorizedLogs(const logger::TCategorizedLogs &logs);

private:
    void openLogsFolder();

    std::unique_ptr<Ui::LogsWidget> ui;
    QMap<QString, LogWidget *> m_tables;
    QMap<QString, QColor> m_categoryColours;
};

} // namespace logger
