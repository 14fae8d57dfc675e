/*
 * Checks one settings page against the three places its data lives: the background_tasks table,
 * the controller's list, and the runs that the task runner makes and deletes. Before each test,
 * init() prepares an emptied database, two macros and a recorder for message boxes. The test then
 * stores its rows and calls startFromDatabase(), which fills the controller, builds the runner and
 * builds the page last, so rows must be stored before that call. Table cells and database rows are
 * joined with '|', so one string comparison checks content and order together.
 */
#include "controller/BackgroundTasks.h"
#include "controller/BackgroundTasksStorage.h"
#include "controller/Controller.h"
#include "core/Executable.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "settings/SettingsBase.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "ui/FileDialog.h"
#include "ui/settings/BackgroundTasksSettingsWidget.h"
#include "ui_BackgroundTasksSettingsWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QValidator>

#include <memory>

using controller::BackgroundTaskAttributes;
using controller::BackgroundTaskList;

namespace {

// A run that starts and never ends: the runner's tasks are counted by what
// it makes and deletes, not by time.
class IdleRun : public Executable
{
public:
    // The uuid is logged on construction, so m_made lists runs in the order they were created,
    // even if they were never started.
    IdleRun(QStringList *made, QStringList *deleted, const QString &uuid)
        : m_deleted(deleted), m_uuid(uuid)
    {
        *made << uuid;
    }
    ~IdleRun() override { *m_deleted << m_uuid; }

protected:
    void doStart(ExecutionContext *) override {}

private:
    // Not owned. The destructor writes through this pointer, so the list must outlive every run;
    // both lists are members of the test object.
    QStringList *m_deleted;
    QString m_uuid;
};

} // namespace

// The background tasks page over a real configuration database, the real
// controller with its task runner and the macro manager: what the table
// shows, what Add and Remove do, and what save() stores and hands on.
class TestBackgroundTasksPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedTasksInControllerOrder();
    void addRemoveAndSave();
    void removeAllStopsTheRunner();
    void unchangedSaveKeepsTheRunner();
    void frequencyEditor_data();
    void frequencyEditor();
    void failedStoreKeepsTheRunningList();

private:
    // Inserts with plain SQL, so the starting rows do not depend on the page or the storage class.
    // Returns the new row's id, which the table shows in column 0.
    int storedTask(const QUuid &macro, int frequency, bool enabled, const QString &description)
    {
        return *m_database->executeInsert(
            QStringLiteral("INSERT INTO background_tasks (uuid, frequency, enabled, description) "
                           "VALUES (:uuid, :frequency, :enabled, :description)"),
            {{QStringLiteral(":uuid"), macro.toString()}, {QStringLiteral(":frequency"), frequency},
             {QStringLiteral(":enabled"), enabled ? 1 : 0}, {QStringLiteral(":description"), description}});
    }
    // The controller's list as the application fills it at start-up.
    void startFromDatabase()
    {
        m_controller.setBackgroundTasks(BackgroundTasksStorage().load());
        m_runner = new controller::BackgroundTasks(&m_controller, &m_controller);
        // The runner already exists when its creators are registered, so the runs the tests count
        // are made after this point, not in its constructor.
        m_runner->executableFactory().registerCreator<Executable>(
            std::function<Executable *(QString)>([this](QString uuid) -> Executable * {
                return new IdleRun(&m_made, &m_deleted, uuid);
            }));
        m_runner->contextFactory().registerCreator<ExecutionContext>(
            std::function<ExecutionContext *()>([]() { return new ExecutionContext; }));
        // Posted events are delivered here, because the tests read m_made and the runner's tasks
        // directly after this method returns.
        testsupport::drainPostedEvents();
        m_page = std::make_unique<BackgroundTasksSettingsWidget>();
    }
    QString column(int c, int role = Qt::DisplayRole) const
    {
        QStringList texts;
        const QTableWidget *table = m_page->form()->table;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << (table->item(r, c) ? table->item(r, c)->data(role).toString() : QStringLiteral("<none>"));
        return texts.join(QLatin1Char('|'));
    }
    // The macro uuids are random in each test, so the two known ones are written as A and B. Rows
    // come in id order, for example "B,5,1,kept|A,2,1,removed", and an empty table gives an empty
    // string.
    QString stored() const
    {
        auto query = m_database->executeQuery(
            QStringLiteral("SELECT uuid, frequency, enabled, description FROM background_tasks ORDER BY id"));
        QStringList rows;
        while (query->next())
            rows << QStringLiteral("%1,%2,%3,%4")
                        .arg(query->value(0).toString() == m_a.toString() ? QStringLiteral("A")
                             : query->value(0).toString() == m_b.toString() ? QStringLiteral("B")
                                                                          : query->value(0).toString())
                        .arg(query->value(1).toInt())
                        .arg(query->value(2).toInt())
                        .arg(query->value(3).toString());
        return rows.join(QLatin1Char('|'));
    }

    std::unique_ptr<SettingsBase> m_database;
    controller::Controller m_controller;
    testsupport::TestMainProvider m_provider;
    std::unique_ptr<MacroManager> m_macros;
    // Null until startFromDatabase() has run, so cleanup() can delete it even when a test stopped
    // before that.
    controller::BackgroundTasks *m_runner = nullptr;
    std::unique_ptr<BackgroundTasksSettingsWidget> m_page;
    // Uuids of runs created, uuids of runs deleted, and message boxes shown as "title|text".
    QStringList m_made, m_deleted, m_asked;
    QUuid m_a, m_b;
};

void TestBackgroundTasksPage::init()
{
    m_database.reset(SettingsBase::openTemporaryDefault(QStringLiteral("background_tasks_page")));
    QVERIFY(m_database);
    // Tests compare the whole table, so it has to start with no rows.
    m_database->execute(QStringLiteral("DELETE FROM background_tasks"));
    m_provider.settingsBaseObject = m_database.get();
    m_provider.controllerObject = &m_controller;
    // The controller is a member and outlives a single test, so the list left by the previous one
    // is cleared here.
    m_controller.setBackgroundTasks({});
    m_macros = std::make_unique<MacroManager>();
    m_provider.macroManagerObject = m_macros.get();
    m_a = QUuid::createUuid();
    m_b = QUuid::createUuid();
    m_macros->addUserMacro(new MacroAction(m_a, 0, 0, QStringLiteral("Probe watch"), QString(), QStringLiteral("G0")));
    m_macros->addUserMacro(new MacroAction(m_b, 0, 1, QStringLiteral("Coolant"), QString(), QStringLiteral("G1")));
    m_made.clear();
    m_deleted.clear();
    m_asked.clear();
    // Message boxes are recorded and answered with Ok at once, so no test waits for a click.
    FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                      QMessageBox::StandardButtons) {
        m_asked << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    });
}

void TestBackgroundTasksPage::cleanup()
{
    // The function captures this test object, so it is taken out before the rest is torn down.
    FileDialog::setAskFunction({});
    m_page.reset();
    delete m_runner;
    m_runner = nullptr;
    m_macros.reset();
    m_database.reset();
}

void TestBackgroundTasksPage::storedTasksInControllerOrder()
{
    const QUuid gone = QUuid::createUuid();
    // B is stored before A, although A was added to the macros first and has the lower frequency.
    // Sorting by macro or by rising frequency would therefore fail the id check below.
    const int b = storedTask(m_b, 5, false, QStringLiteral("second"));
    const int a = storedTask(m_a, 2, true, QStringLiteral("first"));
    const int g = storedTask(gone, 1, true, QString());
    startFromDatabase();

    Ui::BackgroundTasksSettingsWidget *form = m_page->form();
    QVERIFY(form->table->isColumnHidden(0));
    QCOMPARE(column(0), QStringLiteral("%1|%2|%3").arg(b).arg(a).arg(g));
    // Names, not uuids; a macro that is gone shows its uuid and keeps it.
    QCOMPARE(column(1), QStringLiteral("Coolant|Probe watch|") + gone.toString());
    QCOMPARE(column(1, Qt::UserRole), m_b.toString() + QLatin1Char('|') + m_a.toString() + QLatin1Char('|') + gone.toString());
    QCOMPARE(column(2), QStringLiteral("5|2|1"));
    QCOMPARE(column(3, Qt::CheckStateRole), QStringLiteral("false|true|true"));
    QCOMPARE(column(4), QStringLiteral("second|first|"));
    // Only the enabled tasks run.
    QCOMPARE(m_made, (QStringList{m_a.toString(), gone.toString()}));
}

void TestBackgroundTasksPage::addRemoveAndSave()
{
    const int kept = storedTask(m_b, 5, true, QStringLiteral("kept"));
    const int removed = storedTask(m_a, 2, true, QStringLiteral("removed"));
    startFromDatabase();
    Ui::BackgroundTasksSettingsWidget *form = m_page->form();

    form->cmdAdd->click();
    QCOMPARE(form->table->rowCount(), 3);
    // A row that is not stored yet carries the id -1.
    QCOMPARE(column(0), QStringLiteral("%1|%2|-1").arg(kept).arg(removed));
    // Fields count from 0, so section 2 is the third row, the one just added.
    QCOMPARE(column(1).section(QLatin1Char('|'), 2), QStringLiteral("Probe watch"));
    QCOMPARE(column(1, Qt::UserRole).section(QLatin1Char('|'), 2), m_a.toString());
    QCOMPARE(column(2).section(QLatin1Char('|'), 2), QStringLiteral("10"));
    QCOMPARE(column(3, Qt::CheckStateRole).section(QLatin1Char('|'), 2), QStringLiteral("true"));
    QCOMPARE(column(4).section(QLatin1Char('|'), 2), QString());
    // The new row is neither chosen nor opened.
    QVERIFY(form->table->selectedRanges().isEmpty());
    // An item view makes a cell's open editor a child of its viewport, so an editor in use would
    // be found here.
    QVERIFY(form->table->viewport()->findChildren<QLineEdit *>().isEmpty());
    QVERIFY(form->table->viewport()->findChildren<QComboBox *>().isEmpty());

    // A row added and removed again leaves no trace.
    form->cmdAdd->click();
    // Rows 0 and 1 are stored and rows 2 and 3 are new. Removing row 3 and then row 1 leaves the
    // first stored row and the first new one.
    form->table->selectRow(3);
    form->cmdRemove->click();
    form->table->selectRow(1);
    form->cmdRemove->click();
    QCOMPARE(column(0), QStringLiteral("%1|-1").arg(kept));
    // Nothing is stored or handed on before save.
    QCOMPARE(stored(), QStringLiteral("B,5,1,kept|A,2,1,removed"));
    QCOMPARE(m_controller.backgroundTasks().size(), 2);

    QVERIFY(m_page->save());
    // Both the removed and the new task use macro A; the frequency 10 and the empty description
    // show that this is the new row.
    QCOMPARE(stored(), QStringLiteral("B,5,1,kept|A,10,1,"));
    const BackgroundTaskList running = m_controller.backgroundTasks();
    QCOMPARE(running.size(), 2);
    QCOMPARE(running.at(0).id.value(), kept);
    // The controller gets the id the new row was stored under.
    QVERIFY(running.at(1).id.value() > removed);
    QCOMPARE(BackgroundTasksStorage().load().at(1).id.value(), running.at(1).id.value());
    QCOMPARE(m_asked, QStringList());
}

void TestBackgroundTasksPage::removeAllStopsTheRunner()
{
    storedTask(m_a, 2, true, QStringLiteral("one"));
    storedTask(m_b, 3, true, QStringLiteral("two"));
    startFromDatabase();
    QCOMPARE(m_runner->tasks().size(), 2);

    // Without a selection Remove does nothing.
    m_page->form()->cmdRemove->click();
    QCOMPARE(m_page->form()->table->rowCount(), 2);
    // Unlike Remove, this needs no selection.
    m_page->form()->cmdRemoveAll->click();
    QCOMPARE(m_page->form()->table->rowCount(), 0);
    QVERIFY(m_page->save());
    QCOMPARE(stored(), QString());
    QVERIFY(m_controller.backgroundTasks().isEmpty());
    QVERIFY(m_runner->tasks().isEmpty());
    // No events are drained after save(), so the runs must be deleted within that call.
    QCOMPARE(m_deleted.size(), 2);
}

void TestBackgroundTasksPage::unchangedSaveKeepsTheRunner()
{
    storedTask(m_a, 2, true, QStringLiteral("one"));
    storedTask(m_b, 3, true, QStringLiteral("two"));
    startFromDatabase();
    QCOMPARE(m_made.size(), 2);

    QVERIFY(m_page->save());
    // A restart would delete both runs and make them again, so both lists are checked.
    QCOMPARE(m_deleted, QStringList());
    QCOMPARE(m_made.size(), 2);

    // Unticking one restarts the runner without it.
    m_page = std::make_unique<BackgroundTasksSettingsWidget>();
    m_page->form()->table->item(0, 3)->setData(Qt::CheckStateRole, false);
    QVERIFY(m_page->save());
    QCOMPARE(stored(), QStringLiteral("A,2,0,one|B,3,1,two"));
    // The runner restarts as a whole: B is deleted too, although only A changed, then made again.
    // m_made is then A, B, B, and mid(2) is the one run made since.
    QCOMPARE(m_deleted.size(), 2);
    QCOMPARE(m_made.mid(2), QStringList{m_b.toString()});
    QCOMPARE(m_runner->tasks().size(), 1);
}

void TestBackgroundTasksPage::frequencyEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acceptable");
    // The accepted range is 1 to 100, tested at both ends and one step beyond each.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("100") << "100" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("101") << "101" << false;
}

void TestBackgroundTasksPage::frequencyEditor()
{
    QFETCH(QString, typed);
    QFETCH(bool, acceptable);
    startFromDatabase();
    // No task is stored in this test, so the added row is row 0, the one the editor is opened for.
    m_page->form()->cmdAdd->click();
    QTableWidget *table = m_page->form()->table;
    QAbstractItemDelegate *delegate = table->itemDelegateForColumn(2);
    QVERIFY(qobject_cast<FrequencyDelegate *>(delegate));
    // The caller owns the editor. It is destroyed at the end of the test, before cleanup() deletes
    // the page and the viewport that is its parent.
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(table->viewport(), QStyleOptionViewItem(), table->model()->index(0, 2)));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(line && line->validator());
    int position = 0;
    // A refused value may be Intermediate or Invalid; only Acceptable counts as accepted.
    QCOMPARE(line->validator()->validate(typed, position) == QValidator::Acceptable, acceptable);
}

void TestBackgroundTasksPage::failedStoreKeepsTheRunningList()
{
    storedTask(m_a, 2, true, QStringLiteral("one"));
    startFromDatabase();
    const BackgroundTaskList before = m_controller.backgroundTasks();
    // Created after the first row is stored, because it refuses every insert. Updates still pass,
    // so the edit below could be written on its own; the table check shows that a failed save
    // leaves no part of itself behind.
    QVERIFY(m_database->execute(QStringLiteral("CREATE TRIGGER refuse_new BEFORE INSERT ON background_tasks "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    m_page->form()->table->item(0, 2)->setText(QStringLiteral("7"));
    m_page->form()->cmdAdd->click();

    QVERIFY(!m_page->save());
    QCOMPARE(m_asked, QStringList{"Background tasks|The background tasks could not be stored."});
    // Neither the edit of the stored row nor the new row got in, and what
    // runs is what is stored.
    QCOMPARE(stored(), QStringLiteral("A,2,1,one"));
    QVERIFY(m_controller.backgroundTasks() == before);
    // The run made at the start is still there, so the failed save did not restart the runner.
    QCOMPARE(m_deleted, QStringList());
}

QCNC_TEST(TestBackgroundTasksPage)
#include "TestBackgroundTasksPage.moc"
