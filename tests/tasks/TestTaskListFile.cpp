#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QSettings>
#include <QRegularExpression>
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
    void repeatSettingsRoundTrip();
    void saveLeavesOnlyItsOwnGroups();
    void tasksLoadInTheOrderOfTheirNumbers();
    void saveAsProposes_data();
    void saveAsProposes();
    void failedWriteKeepsTheListUnsaved();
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
    QVERIFY(list.save());
    // The order of the tasks is part of what is saved.
    QCOMPARE(TaskListSettings::write(&list, true), TaskListSettings::write(&list, true));
    list.moveTask(0, 2);
    list.removeTasks(0);
    QVERIFY(!list.isSaved());
    // So is every repeat setting.
    QVERIFY(list.save());
    list.setCellSizeY(12.5);
    QVERIFY(!list.isSaved());
}

void TestTaskListFile::repeatSettingsRoundTrip()
{
    testsupport::TempDir dir;
    ProgramTaskList list;
    list.setFileName(dir.filePath(QStringLiteral("grid.ini")));
    list.setRepeatTaskListMode(RepeatTaskListAttributes::ByGrid);
    list.setRepeatCount(6);
    list.setPauseAfterIteration(true);
    list.setGridSizeX(3);
    list.setGridSizeY(2);
    list.setCellSizeX(0.025);
    list.setCellSizeY(-1);
    list.setGridOriginXMpos(10.5);
    list.setGridOriginYMpos(-20);
    list.setStrategy(RepeatTaskListAttributes::Random);
    const QList<int> order = list.order();
    list.addTask(QStringLiteral("/a.nc"));
    QVERIFY(list.save());
    {
        QFile raw(list.fileName());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(raw.readAll());
        QVERIFY2(text.contains(QStringLiteral("cellSizeX=0.025\n")) || text.contains(QStringLiteral("cellSizeX=0.025")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("cellSizeY=-1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("pauseAfterIteration=true")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("tanBlade=false")), qPrintable(text));
    }
    const QStringList general{"ignoreM6TCommand", "repeatTaskListMode", "repeatCount", "pauseAfterIteration",
                              "gridSizeX", "gridSizeY", "cellSizeX", "cellSizeY", "gridOriginXMpos",
                              "gridOriginYMpos", "strategy", "gcodeProgramCloneGridOrder"};
    const QStringList keys = TaskListSettings::write(&list, true).keys();
    for (const QString &key : general)
        QVERIFY2(keys.contains(key), qPrintable(key));

    TaskListHolder holder;
    ProgramTaskList *loaded = holder.createTaskList(list.fileName());
    QCOMPARE(loaded->repeatTaskListMode(), int(RepeatTaskListAttributes::ByGrid));
    QCOMPARE(loaded->repeatCount(), 6);
    QVERIFY(loaded->pauseAfterIteration());
    QCOMPARE(loaded->cellSizeX(), 0.025);
    QCOMPARE(loaded->cellSizeY(), -1.0);
    QCOMPARE(loaded->gridOriginXMpos(), 10.5);
    QCOMPARE(loaded->cells(), list.cells());
    // The random order drawn again on loading gives way to the saved one.
    QCOMPARE(loaded->order(), order);
    QVERIFY(loaded->isSaved());

    // Only list-wide keys: the settings, no task; a missing order is [0].
    QVERIFY(dir.write(QStringLiteral("general.ini"), "[General]\nrepeatTaskListMode=1\nrepeatCount=0\n"));
    ProgramTaskList *bare = holder.createTaskList(dir.filePath(QStringLiteral("general.ini")));
    QCOMPARE(bare->count(), 0);
    QCOMPARE(bare->repeatTaskListMode(), int(RepeatTaskListAttributes::Cyclic));
    QCOMPARE(bare->repeatCount(), 0);
    QCOMPARE(bare->order(), QList<int>{0});
    QVERIFY(dir.write(QStringLiteral("order.ini"), "[General]\ngcodeProgramCloneGridOrder=\"2,,1\"\n"));
    QCOMPARE(holder.createTaskList(dir.filePath(QStringLiteral("order.ini")))->order(), (QList<int>{2, 0, 1}));
}

void TestTaskListFile::saveLeavesOnlyItsOwnGroups()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("list.ini"), "[task0005]\ngcodeFile=/old.nc\n[other]\nx=1\n"));
    ProgramTaskList list;
    list.setFileName(dir.filePath(QStringLiteral("list.ini")));
    for (const char *name : {"/a.nc", "/b.nc", "/c.nc"})
        list.addTask(QString::fromLatin1(name));
    QVERIFY(list.save());
    QSettings raw(list.fileName(), QSettings::IniFormat);
    QCOMPARE(raw.childGroups(), (QStringList{"task0000", "task0001", "task0002"}));
}

void TestTaskListFile::tasksLoadInTheOrderOfTheirNumbers()
{
    testsupport::TempDir dir;
    // The reader sorts task10000 between task1000 and task1001.
    QVERIFY(dir.write(QStringLiteral("list.ini"), "[task10000]\ngcodeFile=/d.nc\n"
                                                  "[task1001]\ngcodeFile=/c.nc\n"
                                                  "[task1000]\ngcodeFile=/b.nc\n"
                                                  "[Task0001]\ngcodeFile=/skipped.nc\n"
                                                  "[task0002]\ngcodeFile=/a.nc\n"));
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList(dir.filePath(QStringLiteral("list.ini")));
    QStringList files;
    for (int row = 0; row < list->count(); ++row)
        files << list->task(row)->gcodeFile();
    QCOMPARE(files, (QStringList{"/a.nc", "/b.nc", "/c.nc", "/d.nc"}));
}

void TestTaskListFile::saveAsProposes_data()
{
    QTest::addColumn<QString>("own");       // the list's file name, relative to the folder
    QTest::addColumn<QString>("answer");    // empty cancels
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("unnamed: the count of .ini files plus one") << "" << "mine.ini" << "tasklist_3.ini" << true;
    QTest::newRow("named: its own file") << "own.ini" << "own.ini" << "own.ini" << true;
    QTest::newRow("cancel keeps the name") << "own.ini" << "" << "own.ini" << false;
}

void TestTaskListFile::saveAsProposes()
{
    QFETCH(QString, own);
    QFETCH(QString, answer);
    QFETCH(QString, proposed);
    QFETCH(bool, saved);
    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("tasklist"));
    TaskListSettings::setFolder(folder);
    QVERIFY(dir.write(QStringLiteral("tasklist/tasklist_1.ini"), "[General]\n"));
    QVERIFY(dir.write(QStringLiteral("tasklist/tasklist_3.ini"), "[General]\n"));
    QVERIFY(dir.write(QStringLiteral("tasklist/notes.txt"), "x"));
    ProgramTaskList list;
    const QString ownPath = own.isEmpty() ? QString() : QDir(folder).filePath(own);
    list.setFileName(ownPath);
    QStringList asked;
    // An empty list is not saved and asks nothing.
    QVERIFY(!list.saveAs([&asked](const QString &path) { asked << path; return path; }));
    QVERIFY(asked.isEmpty());
    list.addTask(QStringLiteral("/a.nc"));
    const bool ok = list.saveAs([&](const QString &path) {
        asked << path;
        return answer.isEmpty() ? QString() : QDir(folder).filePath(answer);
    });
    TaskListSettings::setFolder(QString());
    QCOMPARE(asked, QStringList{QDir(folder).filePath(proposed)});
    QCOMPARE(ok, saved);
    QCOMPARE(list.isSaved(), saved);
    QCOMPARE(list.fileName(), answer.isEmpty() ? ownPath : QDir(folder).filePath(answer));
    if (saved)
        QVERIFY(QFileInfo::exists(list.fileName()));
}

void TestTaskListFile::failedWriteKeepsTheListUnsaved()
{
    testsupport::TempDir dir;
    ProgramTaskList list;
    list.addTask(QStringLiteral("/a.nc"));
    list.setFileName(dir.filePath(QStringLiteral("list.ini")));
    QVERIFY(list.save());
    list.task(0)->setToolNumber(5);
    // A folder where the file should be: it cannot be written.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("blocked.ini")));
    list.setFileName(dir.filePath(QStringLiteral("blocked.ini")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
    QVERIFY(!list.save());
    QVERIFY(!list.isSaved());
}

QCNC_TEST(TestTaskListFile)
#include "TestTaskListFile.moc"
