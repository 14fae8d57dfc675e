#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QSettings>
#include <QTest>

// The task list file as far as a resumed run reads it back: the tasks with
// their attributes, the values a missing key loads as, and the saved state.
class TestTaskListFile : public QObject
{
    Q_OBJECT
private slots:
    void groupNames_data();
    void groupNames();
    void tasksRoundTrip();
    void missingKeysLoad();
    void savedUntilChanged();
};

void TestTaskListFile::groupNames_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("7") << 7 << "task0007";
    QTest::newRow("999") << 999 << "task0999";
    QTest::newRow("1000") << 1000 << "task1000";
    QTest::newRow("12345") << 12345 << "task12345";
}

void TestTaskListFile::groupNames()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QCOMPARE(TaskListSettings::groupName(index), name);
}

void TestTaskListFile::tasksRoundTrip()
{
    testsupport::TempDir dir;
    ProgramTaskList list;
    list.setFileName(dir.filePath(QStringLiteral("list.ini")));
    list.setIgnoreM6TCommand(true);
    ProgramTask *a = list.addTask(QStringLiteral("/jobs/a, b.nc"));
    a->setSelectedExecutors(QList<int>{1, 3});
    a->setMode(controller::Tool::Laser);
    a->setToolNumber(12);
    a->setMacroBefore(QStringList{QStringLiteral("{5b1c}"), QStringLiteral("{77aa}")});
    a->setXyFeedRate(1500);
    a->setOverrideXYFeedRate(true);
    a->setLaserHeightValue(0.025);
    ProgramTask *b = list.addTask(QStringLiteral("/jobs/c.nc"));
    b->setPauseBeforeTaskStart(true);
    QVERIFY(list.save());
    {
        QSettings raw(list.fileName(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups(), (QStringList{"task0000", "task0001"}));
        QCOMPARE(raw.value(QStringLiteral("task0000/selectedExecutors")).toString(), QStringLiteral("1,3"));
    }

    TaskListHolder holder;
    ProgramTaskList *loaded = holder.createTaskList(list.fileName());
    QCOMPARE(loaded->count(), 2);
    QVERIFY(loaded->ignoreM6TCommand());
    QVERIFY(loaded->isSaved());
    const TaskAttributes &la = *loaded->task(0);
    QCOMPARE(la.gcodeFile(), a->gcodeFile());
    QCOMPARE(la.selectedExecutors(), (QList<int>{1, 3}));
    QCOMPARE(la.mode(), controller::Tool::Laser);
    QCOMPARE(la.toolNumber(), 12);
    QCOMPARE(la.macroBefore(), a->macroBefore());
    QCOMPARE(la.xyFeedRate(), 1500);
    QVERIFY(la.overrideXYFeedRate());
    QCOMPARE(la.laserHeight(), 0.025);
    QCOMPARE(loaded->task(1)->gcodeFile(), QStringLiteral("/jobs/c.nc"));
    QVERIFY(loaded->task(1)->pauseBeforeTaskStart());
}

void TestTaskListFile::missingKeysLoad()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("list.ini"), "[task0000]\ngcodeFile=/a.nc\nmode=7\nselectedExecutors=\"3,,5\"\n"
                                                  "[job1]\ngcodeFile=/ignored.nc\n"
                                                  "[task0001]\ntanBlade=true\n"));
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList(dir.filePath(QStringLiteral("list.ini")));
    QCOMPARE(list->count(), 2);
    const TaskAttributes &first = *list->task(0);
    QCOMPARE(first.mode(), controller::Tool::None);
    QCOMPARE(first.selectedExecutors(), (QList<int>{3, 5}));
    const TaskAttributes &second = *list->task(1);
    QCOMPARE(second.gcodeFile(), QString());
    QCOMPARE(second.toolNumber(), 1);
    QCOMPARE(second.mode(), controller::Tool::Milling);
    QVERIFY(second.pauseBeforeTaskStart());
    QVERIFY(second.moveToToolChangePosition());
    QCOMPARE(second.xyFeedRate(), 1000);
    QCOMPARE(second.tanBladeActivationAngle(), 0.0);
    QVERIFY(second.selectedExecutors().isEmpty());

    // A missing file loads nothing and says so.
    ProgramTaskList *none = holder.createTaskList(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(none->count(), 0);
    QVERIFY(!none->load());
}

void TestTaskListFile::savedUntilChanged()
{
    testsupport::TempDir dir;
    ProgramTaskList list;
    list.addTask(QStringLiteral("/a.nc"));
    // No name: nothing is written and nothing counts as saved.
    QVERIFY(!list.save());
    QVERIFY(!list.isSaved());
    list.setFileName(dir.filePath(QStringLiteral("list.ini")));
    QVERIFY(list.save());
    QVERIFY(list.isSaved());
    const int tool = list.task(0)->toolNumber();
    list.task(0)->setToolNumber(tool + 3);
    QVERIFY(!list.isSaved());
    list.task(0)->setToolNumber(tool);
    QVERIFY(list.isSaved());
    list.addTask(QStringLiteral("/b.nc"));
    QVERIFY(!list.isSaved());
}

QCNC_TEST(TestTaskListFile)
#include "TestTaskListFile.moc"
