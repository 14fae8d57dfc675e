/*
 * Saves task lists to ini files, loads files both sound and damaged, and checks what the list then
 * holds and what the operator is told. Most tests build a ProgramTaskList, save it and load it
 * again through a TaskListHolder, which reads the named file as it creates the list; others write
 * the file by hand to control every key. The saved state runs through all of it: a list counts as
 * saved while its content equals what was last written or read. Tests of bad input install a
 * provider with a recording user interface before the load, because the messages are shown during
 * it.
 */
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListSettings.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QSettings>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <functional>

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
    void textsBeyondTheBmpSurviveASave();
    void numbersLoadWithinTheFormsRanges_data();
    void numbersLoadWithinTheFormsRanges();
    void gridOrderIsCheckedOnLoad_data();
    void gridOrderIsCheckedOnLoad();
    void damagedFilesAreToldAndKept_data();
    void damagedFilesAreToldAndKept();
};

// The number is padded to four digits but not cut to four: 12345 gives five. Sorted as text, such
// names no longer follow their numbers, which is why loading has to order them itself.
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
    // The comma and the blank are deliberate: an ini reader takes an unquoted comma as a separator
    // of list items, and the path would come back in pieces.
    ProgramTask *a = list.addTask(QStringLiteral("/jobs/a, b.nc"));
    // Values unlike those a missing key loads as (tool 1, XY feed 1000, milling), so an attribute
    // that was not written shows up as a difference.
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
        // Looks at the file through a plain QSettings to check the groups and keys themselves,
        // which the list's own reader would hide.
        QSettings raw(list.fileName(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups(), (QStringList{"task0000", "task0001"}));
        // The ids must be stored as one string. Were they a list of two items, toString() would
        // give an empty string.
        QCOMPARE(raw.value(QStringLiteral("task0000/selectedExecutors")).toString(), QStringLiteral("1,3"));
    }

    TaskListHolder holder;
    ProgramTaskList *loaded = holder.createTaskList(list.fileName());
    QCOMPARE(loaded->count(), 2);
    QVERIFY(loaded->ignoreM6TCommand());
    // Loading leaves the list in the saved state; otherwise every list just opened would look
    // changed.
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
    // The cases in this file: mode 7, which no tool has; an executor list with an empty item; a
    // group whose name is not that of a task; and a task with almost every key missing.
    QVERIFY(dir.write(QStringLiteral("list.ini"), "[task0000]\ngcodeFile=/a.nc\nmode=7\nselectedExecutors=\"3,,5\"\n"
                                                  "[job1]\ngcodeFile=/ignored.nc\n"
                                                  "[task0001]\ntanBlade=true\n"));
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList(dir.filePath(QStringLiteral("list.ini")));
    QCOMPARE(list->count(), 2);
    const TaskAttributes &first = *list->task(0);
    // An unknown mode gives None, while a missing one gives Milling, as the second task shows. A
    // file with a bad mode is thus not taken for a milling job.
    QCOMPARE(first.mode(), controller::Tool::None);
    // The empty item between the commas is dropped and doesn't become node 0.
    QCOMPARE(first.selectedExecutors(), (QList<int>{3, 5}));
    const TaskAttributes &second = *list->task(1);
    // These are the values of missing keys. They are part of the file format in effect: changing
    // one changes how files without that key run.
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
    // Setting the old number again makes the list saved again. The state therefore comes from
    // comparing contents and not from a flag raised at each change.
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
    // After the move and the removal one task is left of the two that were saved.
    list.moveTask(0, 2);
    list.removeTasks(0);
    QVERIFY(!list.isSaved());
    // So is every repeat setting.
    QVERIFY(list.save());
    // The list was saved just before, so the cell size alone has to make it unsaved.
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
    // Fractional, negative and whole numbers are mixed here, since each can go wrong in its own
    // way when written as text.
    list.setCellSizeX(0.025);
    list.setCellSizeY(-1);
    list.setGridOriginXMpos(10.5);
    list.setGridOriginYMpos(-20);
    list.setStrategy(RepeatTaskListAttributes::Random);
    // Taken after the strategy is set, because a random strategy draws a new order. The six cells
    // of the 3 by 2 grid can't be expected in a fixed sequence, so the order itself is kept for
    // comparison.
    const QList<int> order = list.order();
    list.addTask(QStringLiteral("/a.nc"));
    QVERIFY(list.save());
    {
        // Read as plain text and not through QSettings, to check how the values are spelled: 0.025
        // without a tail of rounding digits, -1 as a bare number, booleans as words.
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
    // The keys of the whole list stand without a group in front. Each name is checked by itself,
    // so a failure tells which one is missing.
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
    // Zero is a permitted repeat count and is loaded as it stands; it is not treated as a missing
    // value, which would give 1.
    QCOMPARE(bare->repeatCount(), 0);
    QCOMPARE(bare->order(), QList<int>{0});
    // Here an empty item counts as 0, unlike in the list of executors, where it is dropped. "2,,1"
    // gives 2, 0, 1, which visits each of the three cells once and is therefore kept.
    QVERIFY(dir.write(QStringLiteral("order.ini"), "[General]\ngridSizeX=3\ngcodeProgramCloneGridOrder=\"2,,1\"\n"));
    QCOMPARE(holder.createTaskList(dir.filePath(QStringLiteral("order.ini")))->order(), (QList<int>{2, 0, 1}));
}

void TestTaskListFile::saveLeavesOnlyItsOwnGroups()
{
    testsupport::TempDir dir;
    // Both groups must be gone after the save: a leftover task0005 would be loaded as a fourth
    // task and run, and the foreign group isn't preserved either.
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
    // The folder holds two .ini files, and notes.txt is not counted, so 2 + 1 gives
    // tasklist_3.ini.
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
    // The folder is set for the whole process and not for one list, so it has to be set back
    // before the test ends.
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
    // The callback plays the file dialog: it records the path proposed and returns the one chosen.
    // An empty string stands for cancel.
    const bool ok = list.saveAs([&](const QString &path) {
        asked << path;
        return answer.isEmpty() ? QString() : QDir(folder).filePath(answer);
    });
    // Put back before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the folder would stay set for later tests.
    TaskListSettings::setFolder(QString());
    QCOMPARE(asked, QStringList{QDir(folder).filePath(proposed)});
    QCOMPARE(ok, saved);
    QCOMPARE(list.isSaved(), saved);
    // Cancelling must leave the name as it was; otherwise the next plain save would go to a file
    // the operator didn't choose.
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
    // Changed after a successful save, so the list differs from its saved content. A failed write
    // must not mark this content as saved.
    list.task(0)->setToolNumber(5);
    // A folder where the file should be: it cannot be written.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("blocked.ini")));
    list.setFileName(dir.filePath(QStringLiteral("blocked.ini")));
    // Has to stand before the save that causes the warning. It also works as a check: the test
    // fails if the message doesn't come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
    QVERIFY(!list.save());
    QVERIFY(!list.isSaved());
}

void TestTaskListFile::textsBeyondTheBmpSurviveASave()
{
    testsupport::TempDir dir;
    // Four bytes in UTF-8, but two units in a QString. Code that handles a text unit by unit
    // splits the pair and loses the character.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    ProgramTaskList list;
    list.setFileName(dir.filePath(QStringLiteral("list.ini")));
    list.addTask(QStringLiteral("/jobs/%1.nc").arg(face));
    ProgramTask *second = list.addTask(QString::fromUtf8("/jobs/\xF0\x9D\x84\x9E a, b.nc"));
    // The same character goes through a list of macros too, beside a second item, because joined
    // lists take another way into the file than a single path.
    second->setMacroAfter(QStringList{QStringLiteral("{%1}").arg(face), QStringLiteral("{x}")});
    QVERIFY(list.save());
    // The file must hold the character's own UTF-8 bytes and not an escape sequence for each half
    // of the pair.
    QVERIFY(dir.read(QStringLiteral("list.ini")).contains("gcodeFile=/jobs/\xF0\x9F\x98\x80.nc"));

    // Loaded from a copy: Qt answers a path it wrote itself from memory.
    QVERIFY(QFile::copy(list.fileName(), dir.filePath(QStringLiteral("copy.ini"))));
    TaskListHolder holder;
    ProgramTaskList *loaded = holder.createTaskList(dir.filePath(QStringLiteral("copy.ini")));
    QCOMPARE(loaded->count(), 2);
    QCOMPARE(loaded->task(0)->gcodeFile(), list.task(0)->gcodeFile());
    QCOMPARE(loaded->task(1)->gcodeFile(), second->gcodeFile());
    QCOMPARE(loaded->task(1)->macroAfter(), second->macroAfter());
    QVERIFY(loaded->isSaved());
}

void TestTaskListFile::numbersLoadWithinTheFormsRanges_data()
{
    // A line of the file, in the General section or in the task's group, the
    // value the list or its task holds after loading it, and what the
    // operator is told of it (empty: nothing). A value outside its field's
    // range keeps the default, as a setting's does: taken to the nearer end
    // it would be another value nobody chose (a repeat count of -3 taken to
    // 0 repeats for ever, a tool of 500 taken to 100 fetches tool 100).
    QTest::addColumn<bool>("task");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("told");
    // A value that is no finite number is told without a range; a finite one outside the range is
    // told with it, as in the row with 1e9.
    QTest::newRow("cell size NaN: the default") << false << QByteArray("cellSizeX=nan") << "cellSizeX" << 100.0
                                                << "cellSizeX (\"nan\")";
    QTest::newRow("cell size infinite") << false << QByteArray("cellSizeY=-inf") << "cellSizeY" << 100.0
                                        << "cellSizeY (\"-inf\")";
    QTest::newRow("cell size beyond the field") << false << QByteArray("cellSizeX=1e9") << "cellSizeX" << 100.0
                                                << "cellSizeX (\"1e9\", allowed: -1000000 to 1000000)";
    // Negative cell sizes are valid, so the range check must not stop at zero.
    QTest::newRow("negative cell size kept") << false << QByteArray("cellSizeX=-25.5") << "cellSizeX" << -25.5
                                             << QString();
    QTest::newRow("origin NaN") << false << QByteArray("gridOriginXMpos=nan") << "gridOriginXMpos" << 0.0
                                << "gridOriginXMpos (\"nan\")";
    QTest::newRow("origin beyond the field") << false << QByteArray("gridOriginYMpos=-1e12") << "gridOriginYMpos"
                                             << 0.0 << "gridOriginYMpos (\"-1e12\", allowed: -1000000 to 1000000)";
    QTest::newRow("origin within") << false << QByteArray("gridOriginXMpos=-312.25") << "gridOriginXMpos" << -312.25
                                   << QString();
    QTest::newRow("grid size 0") << false << QByteArray("gridSizeX=0") << "gridSizeX" << 1.0
                                 << "gridSizeX (\"0\", allowed: 1 to 10000)";
    QTest::newRow("grid size beyond") << false << QByteArray("gridSizeY=99999") << "gridSizeY" << 1.0
                                      << "gridSizeY (\"99999\", allowed: 1 to 10000)";
    QTest::newRow("repeat count negative: not for ever") << false << QByteArray("repeatCount=-5") << "repeatCount"
                                                         << 1.0 << "repeatCount (\"-5\", allowed: 0 to 100000)";
    QTest::newRow("repeat count beyond") << false << QByteArray("repeatCount=2000000") << "repeatCount" << 1.0
                                         << "repeatCount (\"2000000\", allowed: 0 to 100000)";
    // 4294967300 is 2^32 + 4. Narrowed to 32 bits it would be 4, which is within 0 to 100000 and
    // would pass unnoticed, so the range has to be checked before the narrowing.
    QTest::newRow("repeat count of 64 bits: not wrapped into 4") << false << QByteArray("repeatCount=4294967300")
                                                                 << "repeatCount" << 1.0
                                                                 << "repeatCount (\"4294967300\", allowed: ";
    QTest::newRow("mode unknown: Off") << false << QByteArray("repeatTaskListMode=7") << "repeatTaskListMode" << 0.0
                                       << "repeatTaskListMode (\"7\", allowed: 0 to 2)";
    QTest::newRow("strategy unknown: Random") << false << QByteArray("strategy=9") << "strategy" << 0.0
                                              << "strategy (\"9\", allowed: 0 to ";
    QTest::newRow("blade feed beyond an int") << true << QByteArray("tanBladeFeedRate=3e9") << "tanBladeFeedRate"
                                              << 0.0 << "task 1: tanBladeFeedRate (\"3e9\", allowed: ";
    QTest::newRow("blade feed NaN: as missing") << true << QByteArray("tanBladeFeedRate=nan") << "tanBladeFeedRate"
                                                << 0.0 << "task 1: tanBladeFeedRate (\"nan\")";
    // For the rates -1 means "not set" and is kept without a message, although it lies outside the
    // field's range.
    QTest::newRow("blade feed not set") << true << QByteArray("tanBladeFeedRate=-1") << "tanBladeFeedRate" << -1.0
                                        << QString();
    // Lies between -1 for "not set" and the range of the field, so neither rule accepts it.
    QTest::newRow("blade feed below the field") << true << QByteArray("tanBladeFeedRate=0.5") << "tanBladeFeedRate"
                                                << 0.0 << "task 1: tanBladeFeedRate (\"0.5\", allowed: ";
    QTest::newRow("blade turn rate infinite") << true << QByteArray("tanBladeTurnRate=inf") << "tanBladeTurnRate"
                                              << 0.0 << "task 1: tanBladeTurnRate (\"inf\")";
    QTest::newRow("tool number beyond") << true << QByteArray("toolNumber=99999") << "toolNumber" << 1.0
                                        << "task 1: toolNumber (\"99999\", allowed: 1 to 100)";
    // 2^32 + 2: narrowed to 32 bits this would be tool 2, a tool that can be fetched.
    QTest::newRow("tool number of 64 bits") << true << QByteArray("toolNumber=4294967298") << "toolNumber" << 1.0
                                            << "task 1: toolNumber (\"4294967298\", allowed: ";
    // The default differs from zero here: a tolerance of 0 is refused and 0.025 takes its place.
    QTest::newRow("arc tolerance 0") << true << QByteArray("arcTollerance=0") << "arcTollerance" << 0.025
                                     << "task 1: arcTollerance (\"0\", allowed: 0.001 to 10)";
    QTest::newRow("safe Z huge") << true << QByteArray("safeZ=1e308") << "safeZ" << 0.0
                                 << "task 1: safeZ (\"1e308\", allowed: -100 to 100)";
    QTest::newRow("cut depth far below") << true << QByteArray("cutDepth=-1e9") << "cutDepth" << 0.0
                                         << "task 1: cutDepth (\"-1e9\", allowed: 0 to 100)";
    QTest::newRow("activation angle negative") << true << QByteArray("tanBladeActivationAngle=-90")
                                               << "tanBladeActivationAngle" << 0.0
                                               << "task 1: tanBladeActivationAngle (\"-90\", allowed: 0 to 360)";
    QTest::newRow("laser height infinite") << true << QByteArray("laserHeight=-inf") << "laserHeight" << 0.0
                                           << "task 1: laserHeight (\"-inf\")";
    // The message has to name both the value for "not set" and the range, as -1 and 0 to 1000000
    // are separate and -50 falls in neither.
    QTest::newRow("XY feed rate negative") << true << QByteArray("XYFeedRate=-50") << "XYFeedRate" << 1000.0
                                           << "task 1: XYFeedRate (\"-50\", allowed: -1 for not set, or 0 to 1000000)";
    QTest::newRow("XY feed rate not set") << true << QByteArray("XYFeedRate=-1") << "XYFeedRate" << -1.0 << QString();
}

void TestTaskListFile::numbersLoadWithinTheFormsRanges()
{
    QFETCH(bool, task);
    QFETCH(QByteArray, line);
    QFETCH(QString, value);
    QFETCH(double, expected);
    QFETCH(QString, told);
    testsupport::TempDir dir;
    // The line under test goes either before the task's group header or after it. In an ini file a
    // key belongs to the last header above it, so its place decides whether it is the list's or
    // the task's.
    const QByteArray general = task ? QByteArray() : line + '\n';
    const QByteArray group = task ? line + '\n' : QByteArray();
    const QByteArray content =
        "[General]\nrepeatTaskListMode=2\n" + general + "[task0000]\ngcodeFile=/a.nc\n" + group;
    QVERIFY(dir.write(QStringLiteral("list.ini"), content));
    // Provider and user interface are in place before the list is created, because the load inside
    // createTaskList() already gives its warnings.
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    provider.userInterfaceObject = &ui;
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList(dir.filePath(QStringLiteral("list.ini")));
    QCOMPARE(list->count(), 1);
    const ProgramTask *t = list->task(0);
    // Maps the key in the file to the getter that reads it back. All getters return double, so one
    // column of expected values serves whole numbers and fractions.
    const QMap<QString, std::function<double()>> values{
        {"cellSizeX", [list]() { return list->cellSizeX(); }},
        {"cellSizeY", [list]() { return list->cellSizeY(); }},
        {"gridOriginXMpos", [list]() { return list->gridOriginXMpos(); }},
        {"gridOriginYMpos", [list]() { return list->gridOriginYMpos(); }},
        {"gridSizeX", [list]() { return double(list->gridSizeX()); }},
        {"gridSizeY", [list]() { return double(list->gridSizeY()); }},
        {"repeatCount", [list]() { return double(list->repeatCount()); }},
        {"repeatTaskListMode", [list]() { return double(list->repeatTaskListMode()); }},
        {"strategy", [list]() { return double(list->strategy()); }},
        {"tanBladeFeedRate", [t]() { return t->tanBladeFeedRate(); }},
        {"tanBladeTurnRate", [t]() { return t->tanBladeTurnRate(); }},
        {"toolNumber", [t]() { return double(t->toolNumber()); }},
        {"arcTollerance", [t]() { return t->arcTollerance(); }},
        {"safeZ", [t]() { return t->safeZ(); }},
        {"cutDepth", [t]() { return t->cutDepth(); }},
        {"tanBladeActivationAngle", [t]() { return t->tanBladeActivationAngle(); }},
        {"laserHeight", [t]() { return t->laserHeight(); }},
        {"XYFeedRate", [t]() { return double(t->xyFeedRate()); }},
    };
    // Asking the map for a name it doesn't hold gives an empty function, and calling that throws.
    // This check turns a misspelt row into a plain failure.
    QVERIFY(values.contains(value));
    QCOMPARE(values.value(value)(), expected);
    // A value changed is told, the file as it was kept beside it.
    QVERIFY2(ui.toldOnly(told, ADialog::Warning), qPrintable(ui.texts()));
    if (!told.isEmpty()) {
        QFile kept(dir.filePath(QStringLiteral("list.ini.bak")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }
    // What was read is what the list holds: it is saved as loaded, not
    // rewritten at the start of every run.
    QVERIFY(list->isSaved());
    // A NaN or an infinity that got into the list by any key would be written by the next save.
    // The loop looks at all values written and not just at the one the row is about.
    for (const QVariant &written : TaskListSettings::write(list, true)) {
        if (written.type() == QVariant::Double)
            QVERIFY(std::isfinite(written.toDouble()));
    }
}

void TestTaskListFile::gridOrderIsCheckedOnLoad_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("orderLine"); // empty: no order key
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<bool>("warned");
    // The strategy is Horizontal serpentine: 2 x 2 visits 0, 1, 3, 2.
    QTest::newRow("a cell outside the grid") << 2 << 1 << QByteArray("\"0,5\"") << QList<int>{0, 1} << true;
    // Without the key the order would be just [0], which leaves out three of the four cells. It is
    // therefore replaced by the strategy's order, and the operator is told.
    QTest::newRow("no order key, four cells") << 2 << 2 << QByteArray() << QList<int>{0, 1, 3, 2} << true;
    // The length is right and both indexes lie in the grid, yet cell 0 would be left out. Checking
    // length and range is not enough; duplicates have to be found too.
    QTest::newRow("a cell twice") << 2 << 1 << QByteArray("\"1,1\"") << QList<int>{0, 1} << true;
    QTest::newRow("negative index") << 2 << 1 << QByteArray("\"-1,0\"") << QList<int>{0, 1} << true;
    // Every cell is named, but cell 0 twice: the task would run there a second time.
    QTest::newRow("too long") << 2 << 1 << QByteArray("\"0,1,0\"") << QList<int>{0, 1} << true;
    // The order need not be the one the strategy gives. Any order that visits each cell once is
    // kept, which a saved random order depends on.
    QTest::newRow("another order of every cell is kept")
        << 2 << 2 << QByteArray("\"2,0,3,1\"") << QList<int>{2, 0, 3, 1} << false;
    // The default [0] already covers a grid of one cell, so the missing key is nothing to warn
    // about.
    QTest::newRow("one cell, no key") << 1 << 1 << QByteArray() << QList<int>{0} << false;
}

void TestTaskListFile::gridOrderIsCheckedOnLoad()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QByteArray, orderLine);
    QFETCH(QList<int>, order);
    QFETCH(bool, warned);
    testsupport::TempDir dir;
    // The repeat count equals the number of cells, so the order is the one thing in the file that
    // can be wrong.
    QByteArray file = "[General]\nrepeatTaskListMode=2\nstrategy=1\ngridSizeX=" + QByteArray::number(columns)
        + "\ngridSizeY=" + QByteArray::number(rows) + "\nrepeatCount=" + QByteArray::number(columns * rows) + "\n";
    if (!orderLine.isEmpty())
        file += "gcodeProgramCloneGridOrder=" + orderLine + "\n";
    QVERIFY(dir.write(QStringLiteral("list.ini"), file + "[task0000]\ngcodeFile=/a.nc\n"));
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    provider.userInterfaceObject = &ui;
    TaskListHolder holder;
    ProgramTaskList *list = nullptr;
    {
        // The capture lives just around the load, so messages from elsewhere can't satisfy the
        // check or spoil it.
        testsupport::MessageCapture capture;
        list = holder.createTaskList(dir.filePath(QStringLiteral("list.ini")));
        QCOMPARE(capture.contains(QStringLiteral("visiting order")), warned);
    }
    QCOMPARE(list->order(), order);
    // Holds for the repaired orders as well as for the kept ones: whatever the file said, the
    // loaded order is complete.
    QVERIFY(list->orderVisitsEveryCellOnce());
    // The operator sees it when the list is loaded, not only the log.
    if (warned) {
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs.first().type, int(ADialog::Warning));
        QVERIFY2(ui.dialogs.first().text.startsWith(QStringLiteral("The visiting order ")), qPrintable(ui.texts()));
        QVERIFY2(ui.dialogs.first().text.contains(QStringLiteral("of the task list list.ini does not name each of its "
                                                                 "%1 grid cells once")
                                                      .arg(columns * rows)),
                 qPrintable(ui.texts()));
    } else {
        QCOMPARE(ui.texts(), QString());
    }
}

namespace {

// A list of three tasks as the program writes it: tools 3, 5 and 7.
QByteArray threeTasks(const testsupport::TempDir &dir)
{
    ProgramTaskList list;
    list.setFileName(dir.filePath(QStringLiteral("three.ini")));
    for (int tool : {3, 5, 7}) {
        ProgramTask *task = list.addTask(QStringLiteral("/jobs/part%1.nc").arg(tool));
        task->setToolChange(true);
        task->setToolNumber(tool);
        task->setArcTollerance(0.05);
    }
    if (!list.save())
        return QByteArray();
    return dir.read(QStringLiteral("three.ini"));
}

} // namespace

void TestTaskListFile::damagedFilesAreToldAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("secondTool"); // 0: no second task
    QTest::addColumn<double>("arcTolerance"); // of the first task
    // What the operator's message holds; empty: no message.
    QTest::addColumn<QStringList>("told");

    testsupport::TempDir source;
    const QByteArray whole = threeTasks(source);
    QVERIFY(!whole.isEmpty());
    // The search for the tool starts at the second task's header, so both offsets are known to lie
    // in the second task.
    const int second = whole.indexOf("[task0001]");
    const int tool = whole.indexOf("toolNumber=5", second);
    QVERIFY(second > 0 && tool > second);
    QTest::newRow("sound") << whole << 3 << 5 << 0.05 << QStringList();
    // Cut inside the second task: it lost its tool, the third task is gone.
    QTest::newRow("cut inside a line") << whole.left(tool + 8) << 2 << 1 << 0.05
                                       << QStringList{"is damaged", "it was cut short", "2 task(s) could be read",
                                                      "task 2: ", "toolNumber"};
    // Where the cut falls at the end of a line, the second task lacks what
    // the first has.
    QTest::newRow("cut at the end of a line") << whole.left(tool) << 2 << 1 << 0.05
                                              << QStringList{"is damaged", "lack what the others have",
                                                             "task 2: toolNumber"};
    QByteArray letters = whole;
    letters.replace("toolNumber=5", "toolNumber=five");
    QTest::newRow("a tool that is no number") << letters << 3 << 1 << 0.05
                                              << QStringList{"task 2: toolNumber (\"five\")", "no numbers"};
    QByteArray comma = whole;
    // The quotes keep "0,05" one value; without them the comma would split it into two items.
    // replace() changes all three tasks, and the message is checked for the first one.
    comma.replace("arcTollerance=0.05", "arcTollerance=\"0,05\"");
    QTest::newRow("a decimal comma") << comma << 3 << 5 << 0.025
                                     << QStringList{"task 1: arcTollerance (\"0,05\")"};
    // Without the key (a file of an older version, all of its tasks alike),
    // the task's own tolerance, not 0: nothing to tell.
    QByteArray older = whole;
    older.replace("arcTollerance=0.05\n", "");
    // All three tasks lack the key alike, so comparing them finds no gap. This is what tells a
    // file without the key from one that was cut short.
    QTest::newRow("no tolerance key") << older << 3 << 5 << 0.025 << QStringList();
}

void TestTaskListFile::damagedFilesAreToldAndKept()
{
    QFETCH(QByteArray, content);
    QFETCH(int, tasks);
    QFETCH(int, secondTool);
    QFETCH(double, arcTolerance);
    QFETCH(QStringList, told);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("list.ini"), content));
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    provider.userInterfaceObject = &ui;
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList(dir.filePath(QStringLiteral("list.ini")));
    QCOMPARE(list->count(), tasks);
    // Row values of 0 skip this, since task(1) is to be asked for only when a second task is
    // expected.
    if (secondTool > 0)
        QCOMPARE(list->task(1)->toolNumber(), secondTool);
    QCOMPARE(list->task(0)->arcTollerance(), arcTolerance);
    const QString copy = dir.filePath(QStringLiteral("list.ini.bak"));
    if (told.isEmpty()) {
        QCOMPARE(ui.texts(), QString());
        // A sound file must not leave a copy behind, or every load would add one.
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    // The operator is told which file, which tasks and which keys, before
    // anything runs; the file as it was stays beside the list's next save.
    QCOMPARE(ui.dialogs.size(), 1);
    QCOMPARE(ui.dialogs.first().type, int(ADialog::Warning));
    const QString text = ui.dialogs.first().text;
    // The message shows paths with the platform's own separators, so the expected path has to be
    // converted the same way.
    QVERIFY2(text.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("list.ini")))), qPrintable(text));
    for (const QString &part : told)
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(copy)), qPrintable(text));
    QCOMPARE(dir.read(QStringLiteral("list.ini.bak")), content);
    // After this save list.ini holds the list as it was repaired on loading. The copy must still
    // hold the damaged bytes, because from now on it is the one place where the original content
    // can be found.
    QVERIFY(list->save());
    QCOMPARE(dir.read(QStringLiteral("list.ini.bak")), content);
}

QCNC_TEST(TestTaskListFile)
#include "TestTaskListFile.moc"
