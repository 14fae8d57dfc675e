#include "tests/support/BoardFree.h"
#include "execution/ScriptVars.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/SendQueue.h"
#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ICommandBindings.h"
#include "tasks/MainExecutor.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeTableModel.h"
#include "program/ProgramData.h"
#include "program/TableProgramData.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/TempDir.h"
#include "ui/Console.h"
#include "ui/MainView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QInputDialog>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>

using uitest::WindowRig;

// The program table of the main window against the fake board: the run
// marks of every line, runs started from a line, the table following the
// running line, the line actions and what they refuse while the machine is
// busy.
class TestProgramTable : public QObject
{
    Q_OBJECT
private slots:
    void runMarksEveryLine();
    void commentRowsTheRunPassedAreCompleted_data();
    void commentRowsTheRunPassedAreCompleted();
    void refusedLineShowsSentWhatTheBoardReceived_data();
    void refusedLineShowsSentWhatTheBoardReceived();
    void startFromLineSkipsEarlierLines();
    void programEndCheckFollowsTheSetting_data();
    void programEndCheckFollowsTheSetting();
    void replacedLinesShowTheirKind();
    void followsTheRunUntilTheOperatorScrolls();
    void showsTheRunAsTheStylePaintsIt();
    void searchLineByNumber_data();
    void searchLineByNumber();
    void moveToLineAsksEveryTime_data();
    void moveToLineAsksEveryTime();
    void nothingMovesWhileARunIsUnderWay();
    void programEndSetsTheFirstLine_data();
    void programEndSetsTheFirstLine();
    void deleteLines_data();
    void deleteLines();
    void insertAndEditMarkTheProgramChanged();
    void contextMenu();
};

namespace {

struct TableRig
{
    testsupport::TempDir dir;
    WindowRig rig;
    MainView *view = nullptr;
    QTableView *table = nullptr;
    GCodeTableModel *model = nullptr;

    bool load(const QStringList &lines, bool connect = true)
    {
        rig.create();
        if (connect && !rig.open())
            return false;
        view = rig.window->centralView();
        table = view->panels()->tblProgram;
        model = view->tableModel();
        if (!dir.write(QStringLiteral("part.nc"), lines.join(QLatin1Char('\n')).toLatin1()))
            return false;
        if (!view->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))))
            return false;
        rig.drain();
        rig.board.fake.clearRecord();
        return model->rowCount() == lines.size() + 1;
    }

    // Loaded into the window shown, its table following the run's line as
    // the board reports it.
    bool loadShown(const QStringList &lines)
    {
        if (!load(lines))
            return false;
        rig.window->show();
        table->resize(400, 200);
        view->setAutoScroll(true);
        rig.board.fake.setRunReports(true);
        return true;
    }

    ProgramWithData *program() const { return rig.window->programHolder()->activeProgram(); }
    ProgramData *data() const { return program()->programData(); }
    int state(int row) const { return model->tableData()->state(row); }
    QString response(int row) const { return model->index(row, GCodeTableModel::ResponseColumn).data().toString(); }
    void setCurrentRow(int row) { table->setCurrentIndex(model->index(row, GCodeTableModel::CommandColumn)); }

    // Ends a run held by the board: the abort, and the unanswered line let go.
    void stopRun()
    {
        rig.window->executor()->abortImmediately();
        rig.board.controller->queue()->removeCommands(true, nullptr);
    }

    bool runToEnd(const std::function<void()> &start)
    {
        QSignalSpy done(rig.window->executor()->events(), &MainExecutorEvents::executionDone);
        start();
        const bool ended = rig.waitFor([&]() { return !done.isEmpty(); });
        rig.drain();
        return ended;
    }
};

// Ctrl with the key, as the table sees it. The application keeps the
// modifiers of the last key press it delivered: a plain key press elsewhere
// leaves it without Ctrl, so that later selections are plain ones.
void controlKey(QWidget *widget, int key)
{
    QTest::keyClick(widget, Qt::Key(key), Qt::ControlModifier);
    QWidget elsewhere;
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
}

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("G1 X%1 Y%2 F1000").arg(i).arg(i % 7);
    return lines;
}

// The toolpath of the program, as the 3D view has it built.
bool buildToolpath(ProgramData *data)
{
    data->setChildInitializer<VisualizerProgramData>([](VisualizerProgramData *toolpath) {
        toolpath->setParserConfigurator([](GcodeViewParse *) {});
    });
    VisualizerProgramData *toolpath = data->ensureChild<VisualizerProgramData>();
    return toolpath && toolpath->geometry() && toolpath->geometry()->lines().count() > 0;
}

// What the board received but the window's own "$" queries (the parser state after a move).
QStringList moves(const TableRig &t)
{
    QStringList lines = t.rig.board.fake.receivedCommands();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith('$'); }),
                lines.end());
    return lines;
}

} // namespace

void TestProgramTable::runMarksEveryLine()
{
    TableRig t;
    QVERIFY(t.load(numberedLines(6) << "M30"));
    QVERIFY(t.runToEnd([&]() { t.rig.window->executor()->startOrTogglePause(); }));
    for (int row = 0; row < 7; ++row) {
        QCOMPARE(t.state(row), int(TableProgramData::Completed));
        QCOMPARE(t.response(row), QStringLiteral("ok"));
    }
    // The answered program end puts the current row back on the first line.
    QCOMPARE(t.table->currentIndex().row(), 0);
}

void TestProgramTable::commentRowsTheRunPassedAreCompleted_data()
{
    QTest::addColumn<bool>("runReports");
    QTest::newRow("a board that reports the line it runs") << true;
    QTest::newRow("a board without run reports") << false;
}

// A row of nothing but a comment sends nothing: once the run has passed it,
// it reads Completed as the rows around it do, not "In queue".
void TestProgramTable::commentRowsTheRunPassedAreCompleted()
{
    QFETCH(bool, runReports);
    TableRig t;
    t.rig.board.fake.setRunReports(runReports);
    QVERIFY(t.load(QStringList{"(part 7)", "(roughing)", "G1 X1 F1000", "", "(finishing)", "G1 X2", "(the end)", "M30"}));
    QVERIFY(t.runToEnd([&]() { t.rig.window->executor()->startOrTogglePause(); }));
    for (int row = 0; row < 8; ++row)
        QVERIFY2(t.state(row) == int(TableProgramData::Completed),
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(GCodeTableModel::stateText(t.state(row)))));
    QCOMPARE(moves(t), (QStringList{"G1 X1 F1000", "G1 X2", "M30"}));
}

void TestProgramTable::refusedLineShowsSentWhatTheBoardReceived_data()
{
    QTest::addColumn<bool>("lateAnswers");
    QTest::newRow("answers late: lines handed on far ahead of the board") << true;
    QTest::newRow("answers at once") << false;
}

void TestProgramTable::refusedLineShowsSentWhatTheBoardReceived()
{
    // The queue hands the link lines far beyond what the board's buffer
    // holds. A line counts as sent when the link wrote it: after an error
    // answer, the table and the console show as sent the lines the board
    // received, not those handed on and taken back.
    QFETCH(bool, lateAnswers);
    TableRig t;
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("G1X%1Y%2F1000").arg(i).arg(i % 7);
    lines << QStringLiteral("M30");
    QVERIFY(t.load(lines));
    controller::SendQueue *queue = t.rig.board.controller->queue();
    const int refused = lateAnswers ? 51 : 120;
    t.rig.board.fake.failCommands(20, 1, QStringLiteral("^%1$").arg(lines.at(refused)));
    if (lateAnswers)
        t.rig.board.fake.holdReplies(1, QStringLiteral("^%1$").arg(lines.at(refused - 1)));
    // Which rows show as sent, and the lines the board received.
    const auto shownSent = [&]() {
        QStringList shown;
        for (int row = 0; row < lines.size(); ++row) {
            const int state = t.state(row);
            if (state >= TableProgramData::Sent && state <= TableProgramData::Completed)
                shown << lines.at(row);
        }
        return shown;
    };
    const auto received = [&]() {
        QStringList program;
        for (const QString &line : t.rig.board.fake.receivedCommands()) {
            if (lines.contains(line))
                program << line;
        }
        return program;
    };
    // Shown: a hidden console follows no line.
    t.view->console()->show();
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    t.rig.window->executor()->startOrTogglePause();
    if (lateAnswers) {
        // The board holds a line: its buffer is full, and the lines behind
        // wait on the link's thread.
        QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.isHolding() && queue->sentCount() > 150; }));
        QVERIFY(t.rig.board.waitPolls(3));
        QVERIFY(received().size() < refused + 10);
        QCOMPARE(shownSent(), received());
        t.rig.board.fake.release();
    }
    // The refusal is told, the feed held; closing the message stops the run.
    frmMain *w = t.rig.window.get();
    QVERIFY(t.rig.waitFor([&]() { return w->lastMessage() && w->lastMessage()->text().contains("error:20"); }));
    QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.realTimeBytes().contains('!'); }));
    QVERIFY(t.rig.board.waitPolls(3));
    t.rig.drain();
    const QStringList board = received();
    QCOMPARE(shownSent(), board);
    w->lastMessage()->done(QMessageBox::Abort);
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty() || t.rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(t.rig.board.report(QStringLiteral("Idle")));
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }));
    t.rig.drain();
    QCOMPARE(received(), board);
    QVERIFY(board.contains(lines.at(refused)));
    QCOMPARE(shownSent(), board);
    // The console lists each line as it was sent, with its answer.
    Console *console = t.view->console();
    QStringList listed;
    QVERIFY(t.rig.waitFor([&]() {
        listed.clear();
        for (QString entry : console->text().split(QLatin1Char('\n'))) {
            entry = entry.section(QStringLiteral(" < "), 0, 0);
            if (entry.endsWith(QLatin1Char('.')))
                entry.chop(1);
            if (lines.contains(entry))
                listed << entry;
        }
        return listed == board;
    }));
    QCOMPARE(listed, board);
}

void TestProgramTable::startFromLineSkipsEarlierLines()
{
    TableRig t;
    const QStringList lines = numberedLines(20) << "M30";
    QVERIFY(t.load(lines));
    t.setCurrentRow(10);
    QVERIFY(t.runToEnd([&]() { t.view->startFromCurrentLine(); }));
    QCOMPARE(t.rig.board.fake.receivedCommands().first(), lines.at(10));
    for (int row = 0; row < 10; ++row)
        QCOMPARE(t.state(row), int(TableProgramData::Skipped));
    for (int row = 10; row < lines.size(); ++row)
        QCOMPARE(t.state(row), int(TableProgramData::Completed));
}

namespace {
// A macro bound to M6: two moves in place of the line.
class ToolChangeBinding : public ICommandBindings
{
public:
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *) override
    {
        if (!line.contains(QLatin1String("M6")))
            return {};
        auto macro = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        macro->feedFromList({"G53 G0 Z0", "G4 P0"});
        return macro;
    }
};
} // namespace

void TestProgramTable::replacedLinesShowTheirKind()
{
    TableRig t;
    ToolChangeBinding bindings;
    t.rig.provider.commandBindingsObject = &bindings;
    QVERIFY(t.load({"G1 X1", "T2 M6", "M98 P100", "G1 X3", "M30", "O100", "G1 X2", "M17"}));
    // The calls are found in the parsed program.
    QVERIFY(buildToolpath(t.data()));
    // The window meets the board for the first time: the spindle is empty.
    t.rig.window->vars()->setTool(0);
    // The board holds the last line of each replacing run until released.
    t.rig.board.fake.holdReplies(1, QStringLiteral("^G4 P0"));
    t.rig.board.fake.holdReplies(1, QStringLiteral("^G1 X2"));
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    t.rig.window->executor()->startOrTogglePause();
    QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.isHolding(); }));
    QCOMPARE(t.rig.board.fake.receivedCommands().last(), QStringLiteral("G4 P0"));
    QCOMPARE(t.state(1), int(TableProgramData::Replaced));
    QCOMPARE(t.response(1), QStringLiteral("M"));
    t.rig.board.fake.release();
    QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.isHolding(); }));
    QCOMPARE(t.rig.board.fake.receivedCommands().last(), QStringLiteral("G1 X2"));
    QCOMPARE(t.state(2), int(TableProgramData::Replaced));
    QCOMPARE(t.response(2), QStringLiteral("P"));
    t.rig.board.fake.release();
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }));
    // The change runs in millimetres; then the program's modes come back (a
    // G1 without a feed as G80, which a line relying on it cannot pass).
    QCOMPARE(moves(t), QStringList({"G1 X1", "G21", "G53 G0 Z0", "G4 P0", "G21G90G80", "G1 X2", "G1 X3", "M30"}));
    // Done once the replacing run has ended; the kind stays in the response.
    QCOMPARE(t.state(1), int(TableProgramData::Completed));
    QCOMPARE(t.response(1), QStringLiteral("M"));
    QCOMPARE(t.response(2), QStringLiteral("P"));
    t.rig.provider.commandBindingsObject = nullptr;
}

void TestProgramTable::programEndCheckFollowsTheSetting_data()
{
    QTest::addColumn<bool>("sequential");
    QTest::newRow("checked") << true;
    QTest::newRow("not checked") << false;
}

void TestProgramTable::programEndCheckFollowsTheSetting()
{
    QFETCH(bool, sequential);
    TableRig t;
    t.rig.settings->gCodeSequentialMode.setValue(sequential);
    QVERIFY(t.load(numberedLines(3)));
    bool failed = false;
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    connect(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone, this,
            [&failed](Executable *run) { failed = run && run->error().isError(); });
    if (sequential)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("program end was not sent"));
    t.rig.window->executor()->startOrTogglePause();
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }));
    t.rig.closeBoxes();
    // Without M30 the run fails only when the program end is required.
    QCOMPARE(failed, sequential);
}

void TestProgramTable::followsTheRunUntilTheOperatorScrolls()
{
    TableRig t;
    QVERIFY(t.loadShown(numberedLines(400) << "M30"));
    // The board holds line 300 until released.
    t.rig.board.fake.holdReplies(1, QStringLiteral("^G1 X300 "));
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    t.rig.window->executor()->startOrTogglePause();
    // The line before it runs until the board reports line 300.
    QVERIFY(t.rig.waitFor([&]() { return t.state(299) == TableProgramData::Running; }));
    // The running line becomes current and comes into view, with the next one
    // below it, at the next showing of the run's progress.
    QVERIFY(t.rig.waitFor([&]() { return t.table->currentIndex().row() == 299; }));
    const int firstShown = t.table->rowAt(0);
    const int lastShown = t.table->rowAt(t.table->viewport()->height() - 1);
    QVERIFY2(firstShown <= 299 && lastShown >= 300, qPrintable(QStringLiteral("%1..%2").arg(firstShown).arg(lastShown)));

    // A key that moves in the table ends the following, and so does a scroll.
    QTest::keyClick(t.table, Qt::Key_PageUp);
    QVERIFY(!t.view->isAutoScroll());
    t.view->setAutoScroll(true);
    t.table->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QVERIFY(!t.view->isAutoScroll());
    const int scrolled = t.table->verticalScrollBar()->value();
    QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.isHolding(); }));
    t.rig.board.fake.release();
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }, 15000));
    t.rig.drain();
    QCOMPARE(t.table->verticalScrollBar()->value(), scrolled);
}

namespace {

// The table as it paints itself, and as the style's own delegate would paint
// the same rows: the table lays its texts out once and keeps them.
struct TablePictures
{
    QImage shown;
    QImage styled;
};

TablePictures pictures(QTableView *table, const char *moment)
{
    TablePictures taken;
    taken.shown = table->grab().toImage();
    QAbstractItemDelegate *own = table->itemDelegate();
    QStyledItemDelegate styled;
    table->setItemDelegate(&styled);
    taken.styled = table->grab().toImage();
    table->setItemDelegate(own);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    taken.shown.save(folder + QStringLiteral("/program-table-%1.png").arg(QLatin1String(moment)));
    return taken;
}

} // namespace

void TestProgramTable::showsTheRunAsTheStylePaintsIt()
{
    TableRig t;
    QVERIFY(t.loadShown(numberedLines(400) << "M30"));
    t.rig.board.fake.holdReplies(1, QStringLiteral("^G1 X300 "));
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    t.rig.window->executor()->startOrTogglePause();
    // Every row painted on the way kept its texts; the rows shown now are
    // those around the running line, in their states of this moment.
    QVERIFY(t.rig.waitFor([&]() { return t.table->currentIndex().row() == 299; }));
    QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.isHolding(); }));
    t.rig.drain();
    TablePictures during = pictures(t.table, "running");
    QVERIFY(during.shown == during.styled);
    // The running line is the current row, in the selection's colour.
    const QRect running = t.table->visualRect(t.model->index(299, GCodeTableModel::StateColumn));
    QVERIFY(running.isValid());
    QCOMPARE(t.model->index(299, GCodeTableModel::StateColumn).data().toString(), QStringLiteral("Running"));
    const QPoint inRow = t.table->viewport()->mapTo(t.table, running.topLeft() + QPoint(2, running.height() / 2));
    const QPalette::ColorGroup group = t.table->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    QCOMPARE(QColor(during.shown.pixel(inRow)), t.table->palette().color(group, QPalette::Highlight));

    t.rig.board.fake.release();
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }, 15000));
    t.rig.drain();
    // The rows shown again, now done and answered, and a line edited after
    // its text was kept: each shows its new text.
    t.table->scrollTo(t.model->index(295, 0));
    QVERIFY(t.model->setData(t.model->index(296, GCodeTableModel::CommandColumn), QStringLiteral("G0 Z5")));
    t.rig.drain();
    QCOMPARE(t.model->index(296, GCodeTableModel::StateColumn).data().toString(), QStringLiteral("Completed"));
    TablePictures after = pictures(t.table, "done");
    QVERIFY(after.shown == after.styled);
    QVERIFY(after.shown != during.shown);
}

void TestProgramTable::searchLineByNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("row");
    QTest::newRow("0: the next line") << 0 << 7;
    QTest::newRow("first") << 1 << 0;
    QTest::newRow("fifth") << 5 << 4;
    QTest::newRow("last") << 12 << 11;
}

void TestProgramTable::searchLineByNumber()
{
    QFETCH(int, number);
    QFETCH(int, row);
    TableRig t;
    QVERIFY(t.load(numberedLines(12), false));
    t.program()->setStartIndex(7);
    t.view->jumpToLine();
    t.rig.drain();
    QInputDialog *dialog = t.view->findChild<QInputDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Search line by number"));
    QCOMPARE(dialog->intMaximum(), 12);
    dialog->setIntValue(number);
    dialog->accept();
    t.rig.drain();
    QCOMPARE(t.table->selectionModel()->selectedRows().value(0).row(), row);
}

void TestProgramTable::moveToLineAsksEveryTime_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("refused"); // the line the board refuses; empty for none
    QTest::addColumn<QStringList>("lines");
    // Each move in millimetres between the board's own modes, read first
    // ("$G") and given back after it.
    const QStringList line{"G21", "G21 G90 G0 X10 Y20", "G21G90G0"};
    // The way up and the move are one frame: a refused way up ends it
    // before the move across the work.
    QTest::newRow("Yes: the safe position first")
        << int(QMessageBox::Yes) << QString()
        << QStringList{"G21", "G21G90", "G53G0Z0", "G21 G90 G0 X10 Y20", "G21G90G0"};
    QTest::newRow("Yes, the safe position refused: no move")
        << int(QMessageBox::Yes) << "^G53G0Z0$" << QStringList{"G21", "G21G90", "G53G0Z0", "G21G90G0"};
    QTest::newRow("No: straight to the line") << int(QMessageBox::No) << QString() << line;
    QTest::newRow("Cancel: nothing") << int(QMessageBox::Cancel) << QString() << QStringList();
    QTest::newRow("closed: nothing") << int(QMessageBox::NoButton) << QString() << QStringList();
}

// Every move to a line asks, naming the line; only Yes and No move, and a
// second move asks again instead of moving at once.
void TestProgramTable::moveToLineAsksEveryTime()
{
    QFETCH(int, answer);
    QFETCH(QString, refused);
    QFETCH(QStringList, lines);
    TableRig t;
    QVERIFY(t.load({"G0 X5 Y6", "G1 X10 Y20 F100", "G1 X30 Y40", "M30"}));
    // The toolpath, as the 3D view builds it.
    QVERIFY(buildToolpath(t.data()));
    t.setCurrentRow(2);
    for (int time = 1; time <= 2; ++time) {
        t.rig.board.fake.clearRecord();
        if (!refused.isEmpty())
            t.rig.board.fake.failCommands(20, 1, refused);
        t.rig.answers = {QMessageBox::StandardButton(answer)};
        t.view->moveToCurrentLine();
        QCOMPARE(t.rig.questions.size(), time);
        QCOMPARE(t.rig.questions.last(),
                 QStringLiteral("Move to program line 3: G1 X30 Y40\nMove to safe position first?"));
        // The move's lines follow the board's modes, read first: the
        // fence goes once they are there, and nothing else comes before it.
        QVERIFY2(t.rig.waitFor([&]() { return moves(t).size() >= lines.size(); }), qPrintable(moves(t).join(", ")));
        // The frame holds the board until its last line is answered.
        QVERIFY(t.rig.framesWritten());
        t.rig.closeBoxes();
        const controller::command::TCommand fence = testsupport::sendWhenFree(t.rig.board.controller.get(), QStringLiteral("G4P0"));
        QVERIFY(t.rig.waitFor([&]() { return fence->isOk() || fence->isError(); }));
        QCOMPARE(moves(t), lines + QStringList{"G4P0"});
    }
}

void TestProgramTable::nothingMovesWhileARunIsUnderWay()
{
    TableRig t;
    QVERIFY(t.load(numberedLines(10) << "M30"));
    QVERIFY(buildToolpath(t.data()));
    t.rig.board.fake.holdReplies(1, QStringLiteral("^G1 X3 "));
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    t.rig.window->executor()->startOrTogglePause();
    QVERIFY(t.rig.waitFor([&]() { return t.rig.board.fake.receivedCommands().contains("G1 X3 Y3 F1000"); }));
    // The lines behind it go on until the board's buffer is full: the
    // position is read once the sender has stopped.
    QVERIFY(t.rig.board.waitPolls());
    t.rig.drain();
    const int next = t.program()->nextIndex();
    // The run itself may have sent line 9 into the board's buffer already.
    const QString line9 = QStringLiteral("G1 X8 Y1 F1000");
    const int sentByTheRun = t.rig.board.fake.receivedCommands().count(line9);
    t.setCurrentRow(8);
    t.view->moveToCurrentLine();
    t.view->startFromCurrentLine();
    controlKey(t.table, Qt::Key_Down);
    t.rig.drain();
    QVERIFY(t.rig.questions.isEmpty());
    QCOMPARE(t.program()->nextIndex(), next);
    t.stopRun();
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }));
    const QStringList received = t.rig.board.fake.receivedCommands();
    QVERIFY2(!received.join(' ').contains(QStringLiteral("G21 G90 G0")), qPrintable(received.join(", ")));
    QVERIFY2(received.count(line9) == sentByTheRun, qPrintable(received.join(", ")));
}

void TestProgramTable::programEndSetsTheFirstLine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    QTest::newRow("M30") << "M30" << 0;
    QTest::newRow("M2 after a move") << "G0 X1 M2" << 0;
    QTest::newRow("M02") << "M02" << 0;
    QTest::newRow("M300 is no program end") << "M300" << 3;
    QTest::newRow("in a comment") << "G4 P0 (M30)" << 3;
}

void TestProgramTable::programEndSetsTheFirstLine()
{
    QFETCH(QString, command);
    QFETCH(int, row);
    TableRig t;
    QVERIFY(t.load(numberedLines(5)));
    t.setCurrentRow(3);
    const controller::command::TCommand sent =
        t.rig.board.controller->send(command, controller::command::TCommandContext());
    QVERIFY(t.rig.waitFor([&]() { return sent->isOk() || sent->isError(); }));
    t.rig.drain();
    QCOMPARE(t.table->currentIndex().row(), row);
}

void TestProgramTable::deleteLines_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("left");
    const QStringList all{"G0 X1", "G0 X2", "G0 X3", "G0 X4"};
    QTest::newRow("two lines") << 1 << 2 << true << QStringList({"G0 X1", "G0 X4"});
    QTest::newRow("up to the trailing row") << 2 << 4 << true << QStringList({"G0 X1", "G0 X2"});
    QTest::newRow("from the trailing row") << 4 << 4 << true << all;
    QTest::newRow("answered No") << 0 << 1 << false << all;
}

void TestProgramTable::deleteLines()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, yes);
    QFETCH(QStringList, left);
    TableRig t;
    QVERIFY(t.load({"G0 X1", "G0 X2", "G0 X3", "G0 X4"}, false));
    t.table->selectionModel()->select(QItemSelection(t.model->index(first, 0), t.model->index(last, 0)),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    t.rig.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
    t.view->deleteLines();
    QCOMPARE(t.rig.questions, QStringList("Delete lines?"));
    QStringList lines;
    for (int i = 0; i < t.data()->lineCount(); ++i)
        lines << t.data()->line(i)->toString();
    QCOMPARE(lines, left);
    QCOMPARE(t.model->rowCount(), left.size() + 1);
}

void TestProgramTable::insertAndEditMarkTheProgramChanged()
{
    TableRig t;
    QVERIFY(t.load({}, false));
    QCOMPARE(t.model->rowCount(), 1);
    t.table->selectRow(0);
    // An empty program: the line goes before the trailing row.
    t.view->insertLine();
    QCOMPARE(t.data()->lineCount(), 1);
    QCOMPARE(t.model->rowCount(), 2);
    QVERIFY(!t.data()->contentSaved());

    QVERIFY(t.dir.write(QStringLiteral("saved.nc"), "G0 X1\nG0 X2"));
    t.rig.answers = {QMessageBox::No};
    t.view->openFile(t.dir.filePath(QStringLiteral("saved.nc")));
    QCOMPARE(t.rig.questions, QStringList("G-code program file was changed. Save?"));
    QVERIFY(t.rig.waitFor([&t]() { return t.data()->fileName() == t.dir.filePath(QStringLiteral("saved.nc")); }));
    QVERIFY(t.data()->contentSaved());
    QVERIFY(t.model->setData(t.model->index(1, GCodeTableModel::CommandColumn), QStringLiteral("G0 X3")));
    QCOMPARE(t.data()->line(1)->toString(), QStringLiteral("G0 X3"));
    QVERIFY(!t.data()->contentSaved());
}

void TestProgramTable::contextMenu()
{
    TableRig t;
    QVERIFY(t.load({"G0 X1", "G0 X2", "M30"}));
    QMenu *menu = t.view->tableMenu();
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Start from current line"));
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Move to current line"));
    QCOMPARE(actions.at(4)->text(), QStringLiteral("Search line by number"));

    t.table->selectRow(3);
    t.view->showTableMenu(QPoint(5, 5));
    QVERIFY(menu->isVisible());
    QVERIFY(actions.at(0)->isEnabled());
    QVERIFY(!actions.at(1)->isEnabled());
    menu->hide();
    t.table->selectRow(1);
    t.view->showTableMenu(QPoint(5, 5));
    QVERIFY(actions.at(1)->isEnabled());
    menu->hide();

    // Not while a program runs.
    t.rig.board.fake.holdReplies(1, QStringLiteral("^G0 X2"));
    QSignalSpy done(t.rig.window->executor()->events(), &MainExecutorEvents::executionDone);
    t.rig.window->executor()->startOrTogglePause();
    QVERIFY(t.rig.waitFor([&]() { return t.rig.window->executor()->isProgramRunning(); }));
    t.view->showTableMenu(QPoint(5, 5));
    QVERIFY(!menu->isVisible());
    t.table->selectRow(1);
    t.view->insertLine();
    QCOMPARE(t.data()->lineCount(), 3);
    t.stopRun();
    QVERIFY(t.rig.waitFor([&]() { return !done.isEmpty(); }));
}

QCNC_TEST(TestProgramTable)
#include "TestProgramTable.moc"
