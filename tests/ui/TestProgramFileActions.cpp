/*
 * Drives a whole main window built by WindowRig through its menu actions, drag events and close
 * event, then checks the active program, the task list, the recent files and what the user was
 * told. The rig stands in for the user: file names and answers are queued in openNames, saveNames
 * and answers before the action that consumes them, and questions and boxes are read back
 * afterwards. Loads and the board's replies arrive later, so the tests wait with waitFor or drain
 * before they look at results. Each test creates its own rig, so no state passes from one to the
 * next.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "execution/ProgramWithData.h"
#include "program/ProgramData.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "ui/MainView.h"
#include "ui_frmMain.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

using uitest::WindowRig;
using Answers = QList<QMessageBox::StandardButton>;
// addColumn and QFETCH hand values over by their metatype, so the list type must be declared as
// one before the answers column of unsavedChangesAsk can use it.
Q_DECLARE_METATYPE(Answers)

// Opening, saving and dropping program files, the questions before unsaved
// work is lost, the recent-files menu and the close check.
class TestProgramFileActions : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs a slot with its _data slot by name and runs the test once for each row, so both
    // names have to change together. A _data slot is not run as a test of its own.
    void unsavedChangesAsk_data();
    void unsavedChangesAsk();
    void saveWritesCrlf();
    void saveAsCancelledWritesNothing();
    void filesOpenAsTasks_data();
    void filesOpenAsTasks();
    void newTasksArePrepared();
    void recentFilesMenu();
    void recentClearEmptiesTheList();
    void drops_data();
    void drops();
    void closeWhileRunningAsks();
    void unreadableFileKeepsTheProgram();
    void nonProgramFileIsRefused_data();
    void nonProgramFileIsRefused();
    void failedControllerBackupIsReported();
};

namespace {

// The tests declare this before their WindowRig. Locals are destroyed in reverse order, so the
// folder object is still there while the window is taken down.
struct ProgramFile
{
    testsupport::TempDir dir;
    QString path;
    explicit ProgramFile(const QByteArray &text = "G0 X1\nG0 X2")
    {
        dir.write(QStringLiteral("part.nc"), text);
        path = dir.filePath(QStringLiteral("part.nc"));
    }
};

// Looked up again at every use, because loading a task makes another program the active one. A
// pointer kept from before such a load would point at the wrong program's data.
ProgramData *activeData(WindowRig &rig)
{
    return rig.window->programHolder()->activeProgramData();
}

ProgramTaskList *taskList(WindowRig &rig)
{
    return rig.window->taskLists()->taskList();
}

// Collects the names in row order. Tasks are added with full paths but compared with bare names,
// so the expected lists hold "c.nc" and not the path in the temporary folder.
QStringList taskFiles(ProgramTaskList *list)
{
    QStringList files;
    for (int row = 0; row < list->count(); ++row)
        files << list->task(row)->fileName();
    return files;
}

// Loads the file and changes its first line, so it has unsaved changes.
bool loadAndChange(WindowRig &rig, const QString &path)
{
    if (!rig.window->centralView()->loadProgramFile(path))
        return false;
    // The default file starts with "G0 X1", so this is a real change. The return value then
    // confirms that the program counts as unsaved; without that, a test expecting a question would
    // have nothing to ask about.
    activeData(rig)->setLineText(0, QStringLiteral("G0 X5"));
    return !activeData(rig)->contentSaved();
}

} // namespace

void TestProgramFileActions::unsavedChangesAsk_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("saveName"); // "-" cancels the save dialog, "!" names a folder that cannot be written
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("keepsChanges");
    QTest::addColumn<int>("failures");
    using B = QMessageBox::StandardButton;
    QTest::newRow("Cancel stops") << QList<B>{QMessageBox::Cancel} << QString() << false << true << 0;
    QTest::newRow("No goes on without saving") << QList<B>{QMessageBox::No} << QString() << true << false << 0;
    // The program still carries the name of part.nc, so Yes can save without a name being queued
    // for the dialog.
    QTest::newRow("Yes saves and goes on") << QList<B>{QMessageBox::Yes} << QString() << true << false << 0;
    // The "-" only makes the test take the program's name away. No name is put in saveNames, and
    // an empty queue acts as the dialog being cancelled. The unsaved change must survive that, or
    // a slip in the dialog would lose work.
    QTest::newRow("Yes, then Cancel in Save as, stops") << QList<B>{QMessageBox::Yes} << "-" << false << true << 0;
    QTest::newRow("Yes, then a failing save, stops and tells") << QList<B>{QMessageBox::Yes} << "!" << false << true << 1;
}

void TestProgramFileActions::unsavedChangesAsk()
{
    QFETCH(Answers, answers);
    QFETCH(QString, saveName);
    QFETCH(bool, goesOn);
    QFETCH(bool, keepsChanges);
    QFETCH(int, failures);
    ProgramFile file;
    WindowRig rig;
    rig.create();
    QVERIFY(loadAndChange(rig, file.path));
    if (!saveName.isEmpty()) {
        // An unnamed program goes through "Save file as".
        activeData(rig)->clear();
        activeData(rig)->insertLines(0, 1);
        activeData(rig)->setLineText(0, QStringLiteral("G0 X5"));
        QVERIFY(!activeData(rig)->contentSaved());
        if (saveName == QLatin1String("!"))
            rig.saveNames << file.dir.filePath(QStringLiteral("missing/folder/out.nc"));
    }
    // Queued only now, right before the action that asks. Every row has a single answer, and the
    // single expected question shows that a failed or cancelled save does not ask again.
    rig.answers = answers;
    rig.window->centralView()->fileNew();
    rig.drain();
    QCOMPARE(rig.questions, QStringList({"G-code program file was changed. Save?"}));
    // New empties the program only when it went on.
    QCOMPARE(activeData(rig)->lineCount() <= 1 && activeData(rig)->contentSaved(), goesOn);
    // goesOn and keepsChanges are opposites in every row. With Cancel the program still has both
    // lines of part.nc and its edit, so the condition above is false and this one true. With No
    // the program is emptied and nothing is unsaved, so the two swap.
    QCOMPARE(!activeData(rig)->contentSaved(), keepsChanges);
    QCOMPARE(rig.boxes().size(), failures);
    if (failures)
        QVERIFY(rig.boxes().first()->text().startsWith(QStringLiteral("Cannot save file")));
}

void TestProgramFileActions::saveWritesCrlf()
{
    ProgramFile file("G0 X1\nG0 X2");
    WindowRig rig;
    rig.create();
    QVERIFY(loadAndChange(rig, file.path));
    rig.window->form()->actFileSave->trigger();
    // The source has bare LF ends and none after its last line. The saved file ends both lines
    // with CRLF, the last one included, and holds the edited "G0 X5" in place of "G0 X1".
    QCOMPARE(file.dir.read(QStringLiteral("part.nc")), QByteArray("G0 X5\r\nG0 X2\r\n"));
    QVERIFY(activeData(rig)->contentSaved());
    // Nothing left to ask about.
    rig.window->centralView()->fileNew();
    QVERIFY(rig.questions.isEmpty());
}

void TestProgramFileActions::saveAsCancelledWritesNothing()
{
    ProgramFile file;
    WindowRig rig;
    rig.create();
    QVERIFY(loadAndChange(rig, file.path));
    // Taken after the load, so whatever opening the file did to the list is already in it and only
    // the cancelled Save as could make a difference.
    const QStringList recent = rig.settings->recentFiles.value();
    rig.window->form()->actFileSaveAs->trigger();
    QCOMPARE(rig.settings->recentFiles.value(), recent);
    QVERIFY(!activeData(rig)->contentSaved());
    // A successful Save as: the program now saves to the new name.
    const QString other = file.dir.filePath(QStringLiteral("other.nc"));
    rig.saveNames << other;
    rig.window->form()->actFileSaveAs->trigger();
    QVERIFY(QFile::exists(other));
    // The stored list grows at its end: the newest path is the last one, while the menu shows them
    // the other way round.
    QCOMPARE(rig.settings->recentFiles.value().last(), other);
}

void TestProgramFileActions::filesOpenAsTasks_data()
{
    // One row is one way of opening files. The names in before become tasks, selected is the row
    // chosen in the list (-1 for none), chosen are the files then opened, and after is the task
    // list expected in the end.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("loaded"); // empty: the window's own program stays active
    QTest::addColumn<bool>("loadFirst"); // the first task is loaded (and active) before

    const QStringList none;
    const QStringList two{"a.nc", "b.nc"};
    QTest::newRow("open replaces every task, the first is loaded")
        << "open" << two << -1 << QStringList{"c.nc", "d.nc", "e.nc"} << QStringList{"c.nc", "d.nc", "e.nc"} << "c.nc"
        << false;
    QTest::newRow("open replaces a loaded task") << "open" << two << -1 << QStringList{"c.nc"} << QStringList{"c.nc"}
                                                  << "c.nc" << true;
    QTest::newRow("open into an empty list") << "open" << none << -1 << QStringList{"c.nc"} << QStringList{"c.nc"}
                                              << "c.nc" << false;
    QTest::newRow("recent into an empty list") << "recent" << none << -1 << QStringList{"c.nc"} << QStringList{"c.nc"}
                                                << "c.nc" << false;
    // Only the selected task is exchanged: with a.nc and b.nc in the list and row 1 selected, c.nc
    // takes the place of b.nc and a.nc stays.
    QTest::newRow("recent into the selected task") << "recent" << two << 1 << QStringList{"c.nc"}
                                                    << QStringList{"a.nc", "c.nc"} << "c.nc" << false;
    QTest::newRow("recent without a selection into the first task")
        << "recent" << two << -1 << QStringList{"c.nc"} << QStringList{"c.nc", "b.nc"} << "c.nc" << true;
    // Row 5 does not exist in a list of two, so it counts as no selection: c.nc replaces a.nc in
    // row 0, as in the row above.
    QTest::newRow("recent with a selection past the end into the first task")
        << "recent" << two << 5 << QStringList{"c.nc"} << QStringList{"c.nc", "b.nc"} << "c.nc" << false;
    QTest::newRow("drop appends a task, loads nothing") << "drop" << QStringList{"a.nc"} << -1 << QStringList{"c.nc"}
                                                         << QStringList{"a.nc", "c.nc"} << QString() << false;
}

// Every way of opening a program file makes it a task of the window's task
// list, so that its run is a task run (followed and recorded for a resume).
void TestProgramFileActions::filesOpenAsTasks()
{
    QFETCH(QString, way);
    QFETCH(QStringList, before);
    QFETCH(int, selected);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, after);
    QFETCH(QString, loaded);
    QFETCH(bool, loadFirst);
    testsupport::TempDir dir;
    for (const QString &name : before + chosen)
        QVERIFY(dir.write(name, "G0 X1\nG0 X2\nG0 X3"));
    WindowRig rig;
    frmMain *w = rig.create();
    ProgramTaskList *list = taskList(rig);
    QVERIFY(list);
    for (const QString &name : before)
        list->addTask(dir.filePath(name));
    // A QPointer becomes null by itself when the task is deleted, which the wait near the end
    // relies on. For a list that starts empty it is null from the beginning, and that wait is
    // skipped.
    QPointer<ProgramTask> first = list->task(0);
    if (loadFirst) {
        first->load();
        // Until its loader has ended, another load would be dropped.
        QVERIFY(rig.waitFor([&]() {
            return activeData(rig)->fileName() == dir.filePath(before.first()) && TaskProgram::loadsInProgress() == 0;
        }));
    }
    list->setSelectedRow(selected);
    QStringList paths;
    for (const QString &name : chosen)
        paths << dir.filePath(name);

    if (way == QLatin1String("open")) {
        rig.openNames = paths;
        w->form()->actFileOpen->trigger();
    } else if (way == QLatin1String("recent")) {
        w->centralView()->openFile(paths.first());
    } else {
        // Both events keep only a pointer to the mime data, so it has to outlive the two sendEvent
        // calls.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(paths.first())});
        // The drop goes where the drag was let in.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->centralView(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->centralView(), &drop);
    }
    // Removed tasks leave the list at once, and are gone once unloaded.
    QCOMPARE(taskFiles(list), after);
    // Nothing should load here, so there is no change to wait for. Draining first gives a load
    // that was started by mistake the chance to show before the active program is compared with
    // the window's own.
    if (loaded.isEmpty()) {
        rig.drain();
        QCOMPARE(rig.window->programHolder()->activeProgram(), rig.window->programHolder()->mainProgram());
    } else {
        QVERIFY(rig.waitFor([&]() { return activeData(rig)->fileName() == dir.filePath(loaded); }));
        QCOMPARE(activeData(rig)->lineCount(), 3);
        auto *program = qobject_cast<TaskProgram *>(rig.window->programHolder()->activeProgram());
        QVERIFY(program);
        // Ties the active program to the right row, not just to the right file: for a recent file
        // opened into the selected task this is row 1, the index of c.nc in a.nc, c.nc.
        QCOMPARE(list->rowOfTask(program->task()), after.indexOf(loaded));
    }
    // A task taken out of the list goes, once its program let its lines go.
    if (first && list->rowOfTask(first) < 0)
        QVERIFY(rig.waitFor([&]() { return first.isNull(); }));
    // The end of the recent list must be the chosen paths in their order. After c.nc, d.nc and
    // e.nc are opened, mid(size - 3) yields these three whatever stood before them. The recent way
    // is left out of this check.
    if (way != QLatin1String("recent"))
        QCOMPARE(rig.settings->recentFiles.value().mid(rig.settings->recentFiles.value().size() - paths.size()), paths);
    // The list object itself has to be the same one: opening files changes its tasks and does not
    // put a new list in its place.
    QCOMPARE(taskList(rig), list);
}

void TestProgramFileActions::newTasksArePrepared()
{
    WindowRig rig;
    // Set before the window is created, so that they are in force for the first task added. The
    // /jobs paths below need no files behind them, since none of these tasks is loaded.
    rig.settings->gcodePauseBeforeNextTask.setValue(true);
    rig.settings->macrosAfterTaskComplete.setValue(true);
    rig.settings->macroAfter.setValue(QStringLiteral("park"));
    rig.create();
    ProgramTaskList *list = taskList(rig);
    // No executive node yet (no controller seen): none is selected.
    ProgramTask *first = list->addTask(QStringLiteral("/jobs/a.nc"));
    ProgramTask *second = list->addTask(QStringLiteral("/jobs/b.nc"));
    QVERIFY(first->selectedExecutors().isEmpty());
    // The first task of a list never waits; the next ones do, as set.
    QVERIFY(!first->pauseBeforeTaskStart());
    QVERIFY(second->pauseBeforeTaskStart());
    QVERIFY(!first->macroCallBefore());
    QVERIFY(first->macroCallAfter());
    QCOMPARE(first->macroAfter(), QStringList{"park"});
    QCOMPARE(first->mode(), controller::Tool::Milling);

    // The node that becomes active serves the tasks without one, of its
    // tool mode only; a task with a node keeps it.
    auto *laser = new executivenode::ExecutiveNode(QStringLiteral("Laser"), controller::Tool::Laser);
    laser->setId(4);
    auto *spindle = new executivenode::ExecutiveNode(QStringLiteral("Spindle"), controller::Tool::Milling);
    spindle->setId(7);
    rig.nodes.addNode(laser);
    rig.nodes.addNode(spindle);
    // Neither node has the id 2, so this selection can only last if activating a node leaves tasks
    // that already have one alone.
    second->setSelectedExecutors(QList<int>{2});
    // The first task is a milling task and has no node yet, but a laser node does not suit its
    // mode. It stays without one until the spindle node with id 7 becomes active.
    rig.nodes.setActiveNode(laser);
    QVERIFY(first->selectedExecutors().isEmpty());
    rig.nodes.setActiveNode(spindle);
    QCOMPARE(first->selectedExecutors(), QList<int>{7});
    QCOMPARE(second->selectedExecutors(), QList<int>{2});
    // A task made while a node of its mode is active gets it at once.
    QCOMPARE(list->addTask(QStringLiteral("/jobs/c.nc"))->selectedExecutors(), QList<int>{7});
}

void TestProgramFileActions::recentFilesMenu()
{
    testsupport::TempDir dir;
    WindowRig rig;
    frmMain *w = rig.create();
    QStringList paths;
    // Six files are one more than the menu shows, so p1.nc has to drop out. The path of file i is
    // paths[i - 1].
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("p%1.nc").arg(i);
        QVERIFY(dir.write(name, "G0 X1"));
        paths << dir.filePath(name);
        rig.openNames = QStringList{paths.last()};
        w->form()->actFileOpen->trigger();
    }
    rig.drain();
    QStringList shown;
    for (QAction *a : w->recentMenu()->actions())
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The last five, the most recent at the top, then the separator and "Clear".
    QCOMPARE(shown, QStringList({paths[5], paths[4], paths[3], paths[2], paths[1], "-", "&Clear"}));
    QVERIFY(w->recentMenu()->isEnabled());
    // Choosing one opens it (once the last open's load has ended: a file
    // opened while a task load runs is refused).
    QVERIFY(rig.waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    // The menu runs from the newest down: action 0 is paths[5], so action 3 is paths[2], which is
    // p3.nc.
    w->recentMenu()->actions().at(3)->trigger();
    QVERIFY(rig.waitFor([&]() { return activeData(rig)->fileName() == paths[2]; }));
}

void TestProgramFileActions::recentClearEmptiesTheList()
{
    WindowRig rig;
    rig.settings->recentFiles.setValue({QStringLiteral("/jobs/a.nc")});
    frmMain *w = rig.create();
    rig.drain();
    QVERIFY(w->recentMenu()->isEnabled());
    w->form()->actRecentClear->trigger();
    rig.drain();
    QVERIFY(rig.settings->recentFiles.value().isEmpty());
    // The two actions left are the separator and "Clear". With no file to offer the whole menu is
    // disabled, while a single path was enough to enable it above.
    QCOMPARE(w->recentMenu()->actions().size(), 2);
    QVERIFY(!w->recentMenu()->isEnabled());
}

void TestProgramFileActions::drops_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one .nc file") << QStringList({"a.nc"}) << true;
    QTest::newRow("two files at once") << QStringList({"a.nc", "b.nc"}) << false;
    QTest::newRow("a height map outside probe mode") << QStringList({"a.map"}) << false;
    QTest::newRow("a drawing") << QStringList({"a.dxf"}) << false;
}

void TestProgramFileActions::drops()
{
    QFETCH(QStringList, files);
    QFETCH(bool, accepted);
    testsupport::TempDir dir;
    QList<QUrl> urls;
    for (const QString &f : files) {
        QVERIFY(dir.write(f, "G0 X1\nG0 X2\nG0 X3"));
        urls << QUrl::fromLocalFile(dir.filePath(f));
    }
    WindowRig rig;
    frmMain *w = rig.create();
    MainView *view = w->centralView();
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event can only be the work of the view's handler.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(view, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // A drag that was not let in never ends in a drop, so for these rows the refusal is the whole
    // result.
    if (!accepted)
        return;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    QCOMPARE(taskFiles(taskList(rig)), QStringList{files.first()});
    QCOMPARE(rig.settings->recentFiles.value().last(), dir.filePath(files.first()));
}

void TestProgramFileActions::closeWhileRunningAsks()
{
    ProgramFile file("G4P5\nG0 X1");
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(file.path));
    // The held reply keeps the first line unanswered, so the program is still running when the
    // window is asked to close. The hold has to be set before the start, or the reply could be
    // through already. The pattern is anchored to match that line alone.
    rig.board.fake.holdReplies(1, QStringLiteral("^G4P5$"));
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return w->executor()->isProgramRunning(); }));
    rig.answers = {QMessageBox::No};
    // A new event counts as accepted, so finding it not accepted proves that the window refused.
    // For the second event acceptance alone would prove little, hence the wait for the link to
    // close.
    QCloseEvent refused;
    QCoreApplication::sendEvent(w, &refused);
    QVERIFY(!refused.isAccepted());
    QCOMPARE(rig.questions.last(), QStringLiteral("File sending in progress. Terminate and exit?"));
    QVERIFY(rig.board.controller->isConnected());
    rig.answers = {QMessageBox::Yes};
    QCloseEvent accepted;
    QCoreApplication::sendEvent(w, &accepted);
    QVERIFY(accepted.isAccepted());
    // The link is closed and the queue emptied on the way out.
    QVERIFY(rig.waitFor([&]() { return !rig.board.controller->isConnected(); }));
}

void TestProgramFileActions::unreadableFileKeepsTheProgram()
{
    ProgramFile file("G0 X1\nG0 X2");
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(w->centralView()->loadProgramFile(file.path));
    // gone.nc was never written. The load reports the failure by its return value as well as in
    // the box checked below.
    QVERIFY(!w->centralView()->loadProgramFile(file.dir.filePath(QStringLiteral("gone.nc"))));
    rig.drain();
    // Told, and the program that was there stays with its lines and name.
    QCOMPARE(rig.boxes().size(), 1);
    QVERIFY(rig.boxes().first()->text().startsWith(QStringLiteral("Cannot load the program")));
    QCOMPARE(activeData(rig)->fileName(), file.path);
    QCOMPARE(activeData(rig)->lineCount(), 2);
}

void TestProgramFileActions::nonProgramFileIsRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("says");

    // The start of a picture: its third line holds NUL bytes.
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0", 29);
    // Harder to tell than the picture: it is plain text, and its third line is even a valid
    // command. One good line does not make it a program, and the message has to quote the first
    // line that is none.
    const QByteArray letter("Dear operator,\nthe parts are ready.\nG0 X1\nKind regards\n");
    for (const char *way : {"open", "recent", "drop", "task load"}) {
        QTest::addRow("%s: binary file", way) << way << picture << "line 3 holds a NUL byte";
        QTest::addRow("%s: a letter", way) << way << letter << "the first of them line 1: \"Dear operator,\"";
    }
}

// A file that is no G-code program is refused when it is opened, with the
// line that shows it; the program shown and the tasks stay as they were.
void TestProgramFileActions::nonProgramFileIsRefused()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("a.nc"), "G0 X1\nG0 X2\nG0 X3"));
    QVERIFY(dir.write(QStringLiteral("photo.nc"), content));
    const QString bad = dir.filePath(QStringLiteral("photo.nc"));
    // Declared before the rig, which is given a pointer to it, so it outlives the window. A
    // refused task load is told through this object, the other three ways through a message box.
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    frmMain *w = rig.create();
    ProgramTaskList *list = taskList(rig);
    list->addTask(dir.filePath(QStringLiteral("a.nc")));
    // A good program is loaded first, so that there is something a refused file could wrongly
    // replace.
    list->task(0)->load();
    QVERIFY(rig.waitFor([&]() {
        return activeData(rig)->fileName() == dir.filePath(QStringLiteral("a.nc")) && TaskProgram::loadsInProgress() == 0;
    }));

    QString told;
    if (way == QLatin1String("open")) {
        rig.openNames = QStringList{bad};
        w->form()->actFileOpen->trigger();
    } else if (way == QLatin1String("recent")) {
        w->centralView()->openFile(bad);
    } else if (way == QLatin1String("drop")) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(bad)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->centralView(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->centralView(), &drop);
    } else {
        // A task of the list (added by its panel, or on the command line)
        // loads it: its loader refuses it before it unloads the loaded one.
        list->addTask(bad)->load();
        // The loader reports back later, so the dialog is waited for. Its text is taken before it
        // is answered.
        QVERIFY(rig.waitFor([&]() { return !ui.dialogs.isEmpty(); }));
        told = ui.dialogs.first().text;
        ui.last->answer(ADialog::Ok);
        // The refused task is still in the list at row 1, behind a.nc. Removing it lets the final
        // comparison be the same for all four ways.
        list->task(1)->remove();
    }
    rig.drain();
    // Still empty for the ways that go through the window, whose text comes from the box. The task
    // load has filled it from its dialog already and shows no box to count.
    if (told.isEmpty()) {
        QCOMPARE(rig.boxes().size(), 1);
        QCOMPARE(rig.boxes().first()->icon(), QMessageBox::Critical);
        told = rig.boxes().first()->text();
    }
    QVERIFY2(told.startsWith(QStringLiteral("The file photo.nc is not a G-code program")), qPrintable(told));
    QVERIFY2(told.contains(says), qPrintable(told));
    rig.closeBoxes();
    QCOMPARE(activeData(rig)->fileName(), dir.filePath(QStringLiteral("a.nc")));
    QCOMPARE(activeData(rig)->lineCount(), 3);
    QCOMPARE(taskFiles(list), QStringList{QStringLiteral("a.nc")});
}

void TestProgramFileActions::failedControllerBackupIsReported()
{
    testsupport::TempDir dir;
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.drain();
    // Found by its object name, so a renamed action gives null here and the next check stops the
    // test before the pointer is used.
    QAction *backup = w->findChild<QAction *>(QStringLiteral("actControllerBackup"));
    QVERIFY(backup && backup->isEnabled());
    // The folder does not exist, so the backup cannot be written. The failure has to reach the
    // user as a message instead of passing for a backup that was made.
    rig.saveNames << dir.filePath(QStringLiteral("missing/folder/config_bkp.db"));
    backup->trigger();
    rig.drain();
    QVERIFY(w->lastMessage());
    QVERIFY2(w->lastMessage()->text().startsWith(QStringLiteral("Settings could not be saved to file:")),
             qPrintable(w->lastMessage()->text()));
    rig.closeBoxes();
    rig.saveNames << dir.filePath(QStringLiteral("config_bkp.db"));
    backup->trigger();
    rig.drain();
    QCOMPARE(w->lastMessage()->text(), QStringLiteral("Settings saved to file:\n%1").arg(dir.filePath(QStringLiteral("config_bkp.db"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("config_bkp.db"))));

    // Chosen as the target, the configuration database in use is refused and
    // stays whole: nothing is removed before the backup is complete.
    rig.closeBoxes();
    // The whole content is read before and after, so even a change that keeps the file's size
    // would show. The first handle is closed before the backup runs, as an open one can get in the
    // way of other access on some platforms.
    const QString inUse = rig.database->fileName();
    QFile before(inUse);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    rig.saveNames << inUse;
    backup->trigger();
    rig.drain();
    QVERIFY2(w->lastMessage()->text().startsWith(QStringLiteral("Settings could not be saved to file:")),
             qPrintable(w->lastMessage()->text()));
    QFile after(inUse);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

// The class with Q_OBJECT is declared in this .cpp file, so the .moc file has to be included after
// it. Without its meta-object the program would not link, and QTest finds the test slots through
// it.
QCNC_TEST(TestProgramFileActions)
#include "TestProgramFileActions.moc"
