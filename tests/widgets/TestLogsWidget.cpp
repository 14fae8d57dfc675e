/*
 * Feeds the log viewer batches of records and reads back what a user would see: tabs, cells,
 * colours, scroll positions, menu actions and the clipboard. Most tests build a viewer without a
 * logger, which reports one critical message, and pass batches to addCategorizedLogs() themselves.
 * The test of the row limit uses the table model alone. The last test runs a real logger in a
 * temporary folder, so there the records take the whole way from qInfo() and qWarning() through
 * the emitter to the tabs.
 */
#include "core/Postable.h"
#include "logger/Logger.h"
#include "logger/LogsEmitter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "widgets/LogMenu.h"
#include "widgets/LogTableModel.h"
#include "widgets/LogWidget.h"
#include "widgets/LogsWidget.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>

namespace {

logger::LogRecord record(QtMsgType type, const QString &category, const QString &text)
{
    return logger::LogRecord{type, category, text};
}

// A batch as the logger hands it out: grouped by category, with "all".
logger::TCategorizedLogs batch(const logger::TLogs &records)
{
    logger::TCategorizedLogs grouped;
    for (const logger::LogRecord &r : records)
        grouped[r.category] << r;
    // Every record is now in two groups: one of "status" and one of "queue" give groups of 1 and
    // 1, and an "all" of 2. Set last, this replaces any group that a category named "all" had
    // made.
    grouped[QStringLiteral("all")] = records;
    return grouped;
}

logger::TLogs numbered(int count, const QString &category = QStringLiteral("status"))
{
    logger::TLogs records;
    // The numbers start at 0 in each batch, so the same line text comes back in the next one.
    for (int i = 0; i < count; ++i)
        records << record(QtInfoMsg, category, QStringLiteral("(2025-03-04 09:15:02.000) line %1").arg(i));
    return records;
}

QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Shown rows of a tab, by their message text.
QStringList shownTypes(const logger::LogWidget *table)
{
    // Reads the Type column through the proxy, so rows hidden by the severity filter are missing,
    // as they are on the screen.
    QStringList types;
    for (int row = 0; row < table->proxy()->rowCount(); ++row)
        types << table->proxy()->index(row, logger::LogTableModel::TypeColumn).data().toString();
    return types;
}

// Also true when all rows fit, as value and maximum are then both 0. A test that wants to see
// scrolling has to check the maximum first.
bool atBottom(const logger::LogWidget *table)
{
    return table->verticalScrollBar()->value() == table->verticalScrollBar()->maximum();
}

// Stands in for the desktop when an address is opened. QDesktopServices finds the slot by its
// name, so the class needs Q_OBJECT, and with it the moc include at the end of the file.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

} // namespace

class TestLogsWidget : public QObject
{
    Q_OBJECT
private slots:
    void tabsFollowTheCategoriesAsTheyArrive();
    void rowColours_data();
    void rowColours();
    void fullTabIsEmptiedFirst();
    void severityFilterOfOneTab();
    void copySelectedRows();
    void tableAtItsEndFollowsNewRows();
    void followsTheLoggerLive();
};

void TestLogsWidget::tabsFollowTheCategoriesAsTheyArrive()
{
    // Has to come before the viewer is made, as the constructor logs this message. QTest also
    // fails a test whose announced message never arrives, so this checks the report too.
    QTest::ignoreMessage(QtCriticalMsg, "Error: LogsWidget logger is nullptr");
    logger::LogsWidget viewer;
    QCOMPARE(viewer.objectName(), QStringLiteral("logger__LogsWidget"));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Syslog"));
    QVERIFY(viewer.windowFlags() & Qt::Window);
    QCOMPARE(viewer.tabs()->count(), 0);

    viewer.addCategorizedLogs(batch({record(QtInfoMsg, QStringLiteral("status"), QStringLiteral("a")),
                                     record(QtInfoMsg, QStringLiteral("queue"), QStringLiteral("b"))}));
    QCOMPARE(tabTexts(viewer.tabs()), QStringList({"[all]", "[queue]", "[status]"}));
    viewer.addCategorizedLogs(batch({record(QtInfoMsg, QStringLiteral("Config"), QStringLiteral("c")),
                                     record(QtInfoMsg, QStringLiteral("queue"), QStringLiteral("d"))}));
    // New tabs go last; upper case sorts first within a batch.
    QCOMPARE(tabTexts(viewer.tabs()), QStringList({"[all]", "[queue]", "[status]", "[Config]"}));
    // The tab kept its row from the first batch and added one from the second; "all" holds all
    // four.
    QCOMPARE(viewer.table(QStringLiteral("queue"))->logModel()->rowCount(), 2);
    QCOMPARE(viewer.table(QStringLiteral("all"))->logModel()->rowCount(), 4);

    // Only the tab of all messages shows the module.
    QVERIFY(!viewer.table(QStringLiteral("all"))->isColumnHidden(logger::LogTableModel::SubTypeColumn));
    QVERIFY(viewer.table(QStringLiteral("queue"))->isColumnHidden(logger::LogTableModel::SubTypeColumn));
    const QAbstractItemModel *all = viewer.table(QStringLiteral("all"))->model();
    QCOMPARE(all->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Type"));
    QCOMPARE(all->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Module"));
    QCOMPARE(all->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Message"));
    QCOMPARE(all->index(0, 0).data().toString(), QStringLiteral("Info"));
    QCOMPARE(all->index(0, 1).data().toString(), QStringLiteral("[status]"));
    QCOMPARE(all->index(0, 2).data().toString(), QStringLiteral("a"));
}

void TestLogsWidget::rowColours_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("warning in its tab") << int(QtWarningMsg) << "serial" << "serial" << QColor(255, 99, 71);
    // Messages of "serial" have a colour of their own in this tab, as a row below shows, but a
    // warning's colour comes before it.
    QTest::newRow("warning in all: type wins") << int(QtWarningMsg) << "serial" << "all" << QColor(255, 99, 71);
    QTest::newRow("critical") << int(QtCriticalMsg) << "queue" << "queue" << QColor(Qt::red);
    QTest::newRow("fatal") << int(QtFatalMsg) << "queue" << "all" << QColor(Qt::red);
    QTest::newRow("serial in all") << int(QtInfoMsg) << "serial" << "all" << QColor(46, 150, 37);
    QTest::newRow("cnc_info in all") << int(QtDebugMsg) << "cnc_info" << "all" << QColor(193, 78, 48);
    QTest::newRow("cnc_status in all") << int(QtInfoMsg) << "cnc_status" << "all" << QColor(153, 129, 116);
    QTest::newRow("command in all") << int(QtInfoMsg) << "command" << "all" << QColor(15, 142, 189);
    // Category colours are for the tab of all messages. Within its own tab the row has none,
    // expected here as an invalid QColor.
    QTest::newRow("serial in its tab") << int(QtInfoMsg) << "serial" << "serial" << QColor();
    QTest::newRow("uncoloured category") << int(QtInfoMsg) << "queue" << "all" << QColor();
}

void TestLogsWidget::rowColours()
{
    QFETCH(int, type);
    QFETCH(QString, category);
    QFETCH(QString, tab);
    QFETCH(QColor, colour);
    QTest::ignoreMessage(QtCriticalMsg, "Error: LogsWidget logger is nullptr");
    logger::LogsWidget viewer;
    viewer.addCategorizedLogs(batch({record(QtMsgType(type), category, QStringLiteral("text"))}));
    const QAbstractItemModel *model = viewer.table(tab)->model();
    // The colour belongs to the whole row, so each of the three columns has to return it.
    for (int column = 0; column < 3; ++column)
        QCOMPARE(model->index(0, column).data(Qt::ForegroundRole).value<QColor>(), colour);
}

void TestLogsWidget::fullTabIsEmptiedFirst()
{
    logger::LogTableModel model(nullptr, false);
    model.addLogs(numbered(3990));
    // 3990 + 20 = 4010 rows would be too many, so the old rows all go before the new ones are
    // added. Dropping just the surplus would leave far more than 20.
    model.addLogs(numbered(20));
    QCOMPARE(model.rowCount(), 20);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("(2025-03-04 09:15:02.000) line 0"));
    // A batch larger than the cap still goes in whole.
    model.addLogs(numbered(4500));
    QCOMPARE(model.rowCount(), 4500);
    // Only rows that exist are removed.
    QVERIFY(!model.removeRows(4500, 3));
    QVERIFY(!model.removeRows(-1, 3));
    // Ten rows are asked for but only 4498 and 4499 exist: the count is cut to 2, and the call
    // still succeeds.
    QVERIFY(model.removeRows(4498, 10));
    QCOMPARE(model.rowCount(), 4498);
}

void TestLogsWidget::severityFilterOfOneTab()
{
    QTest::ignoreMessage(QtCriticalMsg, "Error: LogsWidget logger is nullptr");
    logger::LogsWidget viewer;
    logger::TLogs records;
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg})
        records << record(type, QStringLiteral("queue"), QStringLiteral("text"));
    viewer.addCategorizedLogs(batch(records));
    logger::LogWidget *queue = viewer.table(QStringLiteral("queue"));
    logger::LogMenu *menu = queue->menu();
    QStringList levels;
    for (QAction *level : menu->levelActions())
        levels << level->text();
    QCOMPARE(levels, QStringList({"Debug", "Info", "Warning", "Critical", "Fatal"}));

    // Triggering an action toggles its check mark. The checked levels form a set, not a lower
    // limit: with Warning and Fatal checked, Critical between them stays hidden.
    menu->levelActions().at(2)->trigger();
    menu->levelActions().at(4)->trigger();
    QCOMPARE(shownTypes(queue), QStringList({"Warning", "Fatal"}));
    // Each tab filters for itself, so "all" still shows the five records.
    QCOMPARE(shownTypes(viewer.table(QStringLiteral("all"))).size(), 5);
    // None checked: all shown again.
    menu->levelActions().at(2)->trigger();
    menu->levelActions().at(4)->trigger();
    QCOMPARE(shownTypes(queue).size(), 5);
}

void TestLogsWidget::copySelectedRows()
{
    QTest::ignoreMessage(QtCriticalMsg, "Error: LogsWidget logger is nullptr");
    logger::LogsWidget viewer;
    // The two spaces after "(t1)" have to reach the clipboard unchanged.
    viewer.addCategorizedLogs(batch({record(QtInfoMsg, QStringLiteral("queue"), QStringLiteral("(t1)  first")),
                                     record(QtWarningMsg, QStringLiteral("queue"), QStringLiteral("(t2) second")),
                                     record(QtInfoMsg, QStringLiteral("queue"), QStringLiteral("(t3) third"))}));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.tabs()->setCurrentWidget(viewer.table(QStringLiteral("queue")));
    logger::LogWidget *queue = viewer.table(QStringLiteral("queue"));

    QContextMenuEvent noSelection(QContextMenuEvent::Mouse, QPoint(5, 5));
    QCoreApplication::sendEvent(queue->viewport(), &noSelection);
    // The menu is already open when sendEvent() returns, so it does not block the test, and each
    // opening needs a hide() of its own.
    QVERIFY(queue->menu()->isVisible());
    QVERIFY(!queue->menu()->copyAction()->isEnabled());
    queue->menu()->hide();

    queue->selectRow(0);
    // Adds the second row to the selection, where another selectRow() could replace the first. The
    // third row stays out and must not be copied.
    queue->selectionModel()->select(queue->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QContextMenuEvent withSelection(QContextMenuEvent::Mouse, QPoint(5, 5));
    QCoreApplication::sendEvent(queue->viewport(), &withSelection);
    // A disabled action ignores trigger(), so this is checked before the copy.
    QVERIFY(queue->menu()->copyAction()->isEnabled());
    queue->menu()->copyAction()->trigger();
    queue->menu()->hide();
    // The hidden module is copied too, as the line reads in the log file.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Info [queue] (t1)  first\nWarning [queue] (t2) second"));

    queue->menu()->clearAction()->trigger();
    QCOMPARE(queue->logModel()->rowCount(), 0);
    // Clearing empties one tab only: the tab of all messages has its own copy of the three
    // records.
    QCOMPARE(viewer.table(QStringLiteral("all"))->logModel()->rowCount(), 3);
}

void TestLogsWidget::tableAtItsEndFollowsNewRows()
{
    QTest::ignoreMessage(QtCriticalMsg, "Error: LogsWidget logger is nullptr");
    logger::LogsWidget viewer;
    // One row is enough to create the tab, and leaves the table at its end before the large batch
    // comes.
    viewer.addCategorizedLogs(batch(numbered(1)));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    logger::LogWidget *status = viewer.table(QStringLiteral("status"));
    viewer.tabs()->setCurrentWidget(status);
    QCoreApplication::sendPostedEvents();

    viewer.addCategorizedLogs(batch(numbered(200)));
    QCoreApplication::sendPostedEvents();
    // Without a range to scroll, the next check would hold whatever the table did.
    QVERIFY(status->verticalScrollBar()->maximum() > 0);
    QVERIFY(atBottom(status));

    // Scrolled up: stays.
    status->verticalScrollBar()->setValue(10);
    // Someone reading older rows must not be moved by new ones, so the value stays at 10.
    viewer.addCategorizedLogs(batch(numbered(50)));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(status->verticalScrollBar()->value(), 10);

    // At the end when hidden: follows after being shown again.
    status->scrollToBottom();
    QVERIFY(atBottom(status));
    viewer.hide();
    // These rows arrive while the window is hidden, and the table has to remember that it was at
    // its end.
    viewer.addCategorizedLogs(batch(numbered(50)));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QCoreApplication::sendPostedEvents();
    QVERIFY(atBottom(status));
    // Rules out that the table went back to the place it was scrolled to earlier.
    QVERIFY(status->verticalScrollBar()->value() > 10);
}

void TestLogsWidget::followsTheLoggerLive()
{
    testsupport::TempDir dir;
    // The space and the "#" matter: in an address an unescaped "#" starts the fragment and would
    // cut the folder's name short.
    const QString folder = dir.filePath(QStringLiteral("Sys log #1"));
    logger::Logger *log = logger::Logger::instance(nullptr, folder);
    log->setSeverity(0);
    QVERIFY(!log->isStarted());
    // Logged before the logger has started; the record must still turn up in the viewer's first
    // batch.
    qInfo("[queue] before the viewer");
    {
        logger::LogsWidget viewer;
        // Making the viewer is what starts the logger.
        QVERIFY(log->isStarted());
        qWarning("[probe] after the viewer");
        // The next batch now, rather than at the next second.
        logger::LogsEmitter *emitter = log->emitter();
        // The tick is posted to the emitter, not called here, so the batch comes in later and the
        // next line has to wait for it.
        postToObject(emitter, [emitter]() { emitter->tick(); });
        QTRY_VERIFY(viewer.table(QStringLiteral("probe")));
        QCOMPARE(viewer.table(QStringLiteral("queue"))->model()->index(0, 0).data().toString(), QStringLiteral("Info"));
        // Exactly the two messages logged above; another one logged in between would break this
        // count.
        QCOMPARE(viewer.table(QStringLiteral("all"))->logModel()->rowCount(), 2);

        // The folder reaches the desktop as a local-file address.
        UrlCatcher catcher;
        // From here on file addresses go to the catcher, so the click opens no file manager.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        viewer.findChild<QPushButton *>(QStringLiteral("openLogsButton"))->click();
        // The handler is taken back while the catcher still exists, since it is destroyed at the
        // end of this block.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY(catcher.urls.first().isLocalFile());
        // The path comes back whole, with its space and "#".
        QCOMPARE(catcher.urls.first().toLocalFile(), folder);
        QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(folder));

        // Close hides the window.
        viewer.show();
        viewer.findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        QVERIFY(!viewer.isVisible());
    }
    // The block above has already destroyed the viewer, so the logger outlives the widget that was
    // using it.
    delete log;
}

QCNC_TEST(TestLogsWidget)
#include "TestLogsWidget.moc"
