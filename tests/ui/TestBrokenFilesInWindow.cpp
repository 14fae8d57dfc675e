#include "tests/support/RecordingUserInterface.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "probing/ProbeProgram.h"
#include "probing/ui/HeightmapPanel.h"
#include "program/HeightMapData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListSettings.h"
#include "tasks/TaskProgram.h"
#include "tasks/ui/TaskListWidget.h"
#include "ui/MainView.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using uitest::WindowRig;

// The files an operator opens in the running window, broken as a new user
// met them: a height map whose height is no number or beyond any machine,
// or whose grid has no points or too many; a task list cut inside its
// second task. Each one: the window goes on (the board is polled), nothing
// is sent to the board, the operator is told which file and which value,
// and nothing stored is lost (the map in the editor stays, the file is left
// as it was; the task list's file is kept beside it before it is saved
// over).
class TestBrokenFilesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void heightMapIsRefusedNamingTheValue_data();
    void heightMapIsRefusedNamingTheValue();
    void cutTaskListIsToldAndKept();

private:
    std::unique_ptr<testsupport::StateFolder> m_folder;
};

namespace {

// A 3 x 2 map over 20 x 10 mm at the work origin, all probed.
const QByteArray goodMap = "0;0;20;10\r\n3;2;-1;1;0;0;0\r\n0;10;5\r\n0.012;0.02;-0.034\r\n0.1;0.2;0.3\r\n";

QToolButton *loadButton(frmMain *w)
{
    HeightmapPanel *panel = w->centralView()->heightMapPanel();
    return panel ? panel->findChild<QToolButton *>(QStringLiteral("cmdHeightMapLoad")) : nullptr;
}

} // namespace

void TestBrokenFilesInWindow::initTestCase()
{
    m_folder = std::make_unique<testsupport::StateFolder>(QStringLiteral("TestBrokenFilesInWindow"));
}

void TestBrokenFilesInWindow::heightMapIsRefusedNamingTheValue_data()
{
    QTest::addColumn<QByteArray>("map");
    // What the box says after the file's name.
    QTest::addColumn<QString>("told");
    const QByteArray head = "0;0;20;10\r\n3;2;-1;1;0;0;0\r\n0;10;5\r\n";
    QTest::newRow("a height with a decimal comma")
        << head + "0;0,5;0\r\n0;0;0\r\n"
        << "line 4, field 2 holds \"0,5\", which is not a number. It is the height at X 10.000 Y 0.000.";
    QTest::newRow("a height of 1e308")
        << head + "0;0;0\r\n0;1e308;0\r\n"
        << "line 5, field 2 holds 1e308, beyond the 99999.999 mm that a machine can reach. It is the height at X "
           "10.000 Y 10.000.";
    QTest::newRow("a grid of no points") << QByteArray("0;0;20;10\r\n0;2;-1;1;0;0;0\r\n0;10;5\r\n")
                                         << "line 2: a grid of 0 x 2 points; a map has 1 to 1000 points along X "
                                            "and along Y.";
    QTest::newRow("a grid of one point too many") << QByteArray("0;0;20;10\r\n1001;2;-1;1;0;0;0\r\n0;10;5\r\n")
                                                  << "line 2: a grid of 1001 x 2 points; a map has 1 to 1000 "
                                                     "points along X and along Y.";
    // "0.25" cut to "0." with no line end loaded as a height of 0.
    QTest::newRow("the last number cut") << head + "0;0;0\r\n0;0.1;0."
                                         << "the file ends in the middle of line 5: it was cut short.";
    // Each field within 99,999.999, the grid reached X 199,998.
    QTest::newRow("the far corner beyond any machine")
        << QByteArray("99999;99999;99999;99999\r\n3;2;-1;1;0;0;0\r\n0;10;5\r\n")
        << "line 1: the probe area reaches X 199998.000 Y 199998.000, beyond the 99999.999 mm that a machine can "
           "reach.";
    // The board gives a travel of 200 mm on X.
    QTest::newRow("wider than the board's travel") << QByteArray("0;0;300;10\r\n3;2;-1;1;0;0;0\r\n0;10;5\r\n")
                                                   << "line 1: the probe area is 300.000 mm wide, more than the "
                                                      "machine's travel on X, 200.000 mm ($130).";
}

void TestBrokenFilesInWindow::heightMapIsRefusedNamingTheValue()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, told);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("plate.map"), goodMap));
    QVERIFY(dir.write(QStringLiteral("broken.map"), map));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QToolButton *load = loadButton(w);
    QVERIFY(load);
    rig.openNames << dir.filePath(QStringLiteral("plate.map"));
    load->click();
    rig.drain();
    QVERIFY(rig.boxes().isEmpty());
    auto *probe = qobject_cast<ProbeProgram *>(w->programHolder()->probeProgram());
    QVERIFY(probe);
    HeightMapData *data = probe->heightMapData();
    const QString before = data->toText();
    QCOMPARE(data->fileName(), dir.filePath(QStringLiteral("plate.map")));
    rig.board.fake.clearRecord();

    const QString broken = dir.filePath(QStringLiteral("broken.map"));
    rig.openNames << broken;
    load->click();
    rig.drain();
    // The operator is told which file and which value.
    const QList<QMessageBox *> boxes = rig.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Cannot use the height map %1:\n%2").arg(broken, told));
    rig.closeBoxes();
    // The map in the editor is the one it was, and the file is left alone.
    QCOMPARE(data->fileName(), dir.filePath(QStringLiteral("plate.map")));
    QCOMPARE(data->toText(), before);
    QCOMPARE(dir.read(QStringLiteral("broken.map")), map);
    // The window goes on, and nothing went to the board.
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList());
}

void TestBrokenFilesInWindow::cutTaskListIsToldAndKept()
{
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("first.nc"), "G0 X1\nM30\n"));
    // Three tasks as the program writes them, tools 3, 5 and 7, then cut
    // inside the second task's tool.
    QByteArray whole;
    {
        ProgramTaskList list;
        list.setFileName(dir.filePath(QStringLiteral("whole.ini")));
        for (int tool : {3, 5, 7}) {
            ProgramTask *task = list.addTask(dir.filePath(QStringLiteral("first.nc")));
            task->setToolNumber(tool);
        }
        QVERIFY(list.save());
        whole = dir.read(QStringLiteral("whole.ini"));
    }
    const int tool = whole.indexOf("toolNumber=5");
    QVERIFY(tool > whole.indexOf("[task0001]"));
    const QByteArray cut = whole.left(tool + 8);
    QVERIFY(dir.write(QStringLiteral("jobs.ini"), cut));
    rig.board.fake.clearRecord();

    TaskListWidget *lists = w->centralView()->taskListWidget();
    QVERIFY(lists);
    auto *open = lists->findChild<QToolButton *>(QStringLiteral("openTaskListButton"));
    QVERIFY(open);
    const QString path = dir.filePath(QStringLiteral("jobs.ini"));
    rig.openNames << path;
    open->click();
    rig.drain();
    QVERIFY(rig.waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    ProgramTaskList *list = w->taskLists()->taskList();
    QVERIFY(list);
    QCOMPARE(list->fileName(), path);
    QCOMPARE(list->count(), 2);
    // The operator is told which file, which task and which key, and where
    // the file as it was is kept.
    QCOMPARE(ui.dialogs.size(), 1);
    QCOMPARE(ui.dialogs.first().type, int(ADialog::Warning));
    const QString text = ui.dialogs.first().text;
    for (const QString &part : {QDir::toNativeSeparators(path), QStringLiteral("it was cut short"),
                                QStringLiteral("task 2: "), QStringLiteral("toolNumber"),
                                QDir::toNativeSeparators(path + QStringLiteral(".bak"))})
        QVERIFY2(text.contains(part), qPrintable(text));
    QCOMPARE(dir.read(QStringLiteral("jobs.ini.bak")), cut);
    // Saved over, the list leaves the copy as it was.
    QVERIFY(list->save());
    QCOMPARE(dir.read(QStringLiteral("jobs.ini.bak")), cut);
    // The window goes on, and nothing went to the board.
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList());
}

QCNC_TEST(TestBrokenFilesInWindow)
#include "TestBrokenFilesInWindow.moc"
