/*
 * Sorts incoming batches of log records into one table per category and shows the tables as tabs.
 * The emitter signals a batch, a queued call brings it to addCategorizedLogs, and that finds or
 * makes each category's table and hands it the records. m_tables finds a table by its category,
 * while the tab widget owns it. Colours sit in a separate map, so a category can have one before
 * its tab exists.
 */
#include "widgets/LogsWidget.h"

#include "logger/Logger.h"
#include "logger/LogsEmitter.h"
#include "ui_LogsWidget.h"
#include "widgets/LogWidget.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace logger {

LogsWidget::LogsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LogsWidget>())
{
    ui->setupUi(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->openLogsButton, &QPushButton::clicked, this, &LogsWidget::openLogsFolder);

    if (Logger *logger = Logger::current()) {
        // Queued, so the slot runs from the event loop of this widget's thread and not inside the
        // emitting call, which may come from another thread, where widgets must not be touched.
        // Connecting before start() keeps the first batch from being emitted with no receiver.
        connect(logger->emitter(), &LogsEmitter::categorizedLogs, this, &LogsWidget::addCategorizedLogs,
                Qt::QueuedConnection);
        logger->start();
    } else {
        qCritical() << "Error: LogsWidget logger is nullptr";
    }

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    m_categoryColours.insert(QStringLiteral("serial"), QColor(46, 150, 37));
    m_categoryColours.insert(QStringLiteral("cnc_info"), QColor(193, 78, 48));
    m_categoryColours.insert(QStringLiteral("cnc_status"), QColor(153, 129, 116));
    m_categoryColours.insert(QStringLiteral("command"), QColor(15, 142, 189));

    // With a parent but without this flag, the widget would be drawn inside that parent.
    setWindowFlag(Qt::Window);
}

LogsWidget::~LogsWidget() = default;

void LogsWidget::setCategoryColour(const QString &category, const QColor &colour)
{
    m_categoryColours.insert(category, colour);
}

QColor LogsWidget::categoryColour(const QString &category) const
{
    return m_categoryColours.value(category);
}

QTabWidget *LogsWidget::tabs() const
{
    return ui->logsTabWidget;
}

void LogsWidget::addCategorizedLogs(const TCategorizedLogs &logs)
{
    for (auto it = logs.cbegin(); it != logs.cend(); ++it) {
        LogWidget *table = m_tables.value(it.key());
        if (!table) {
            // The match is exact: "all" sets isAll, while "All" would get an ordinary category
            // tab.
            table = new LogWidget(this, it.key() == QLatin1String("all"), ui->logsTabWidget);
            ui->logsTabWidget->addTab(table, QStringLiteral("[") + it.key() + QStringLiteral("]"));
            m_tables.insert(it.key(), table);
        }
        table->addLogs(it.value());
    }
}

QUrl LogsWidget::logsFolderUrl()
{
    const Logger *logger = Logger::current();
    if (!logger)
        return QUrl();
    // A URL made from the path, not by gluing "file:///" to it: an absolute
    // path already begins with a separator, and names may hold "#" or "?".
    return QUrl::fromLocalFile(logger->logsDirectory());
}

void LogsWidget::openLogsFolder()
{
    const QUrl url = logsFolderUrl();
    if (url.isEmpty())
        return;
    QDesktopServices::openUrl(url);
}

} // namespace logger
