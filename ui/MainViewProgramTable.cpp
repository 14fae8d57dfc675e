// The program table of the central view: its run marks, its following of the
// running line and its line actions.
#include "ui/MainView.h"

#include "execution/ProgramsOrchestrator.h"
#include "probing/ui/HeightmapPanel.h"

#include "controller/ControllerAccessors.h"
#include "controller/ISendQueue.h"
#include "controller/config/Config.h"
#include "controller/run/ProgramExecutor.h"
#include "core/ObjectHelpers.h"
#include "core/Postable.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramCommand.h"
#include "input/Actions.h"
#include "input/ui/WindowActions.h"
#include "execution/BindableExecutor.h"
#include "execution/GCodeExecutor.h"
#include "execution/ModalFrame.h"
#include "tasks/MainExecutor.h"
#include "tasks/StartFromLine.h"
#include "execution/ProgramWithData.h"
#include "execution/VisDataAccess.h"
#include "machine/IControlFunctions.h"
#include "program/GCodeTableModel.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"
#include "program/ProgramHelpers.h"
#include "program/StartLineCommands.h"
#include "program/TableProgramData.h"
#include "tasks/RestoreProgramState.h"
#include "settings/MainSettings.h"
#include "widgets/FileDialog.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace {

// A program end (M2, M30 as words) in the command without its comments.
bool endsProgram(const QString &commandText)
{
    return ProgramExecutor::isProgramEnd(stripComments(commandText));
}

} // namespace

void MainView::setUpProgramTable()
{
    QTableView *table = ui->tblProgram;
    table->horizontalHeader()->setStretchLastSection(true);
    // Changing the current row never scrolls by itself: following the run is
    // scrollToRunningLine's business.
    table->setAutoScroll(false);
    connect(table->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this]() {
        IMainExecutor *executor = mainExecutor();
        if (executor && executor->isProgramRunning())
            setAutoScroll(false);
    });
    connect(table, &QWidget::customContextMenuRequested, this, &MainView::showTableMenu);
    connect(
        table->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current, const QModelIndex &previous) {
            if (m_visualizer)
                m_visualizer->moveHighlight(clampedToProgram(current).row(), clampedToProgram(previous).row());
        },
        Qt::UniqueConnection);
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        if (m_visualizer && topLeft.column() == GCodeTableModel::CommandColumn)
            m_visualizer->highlightUpToLine(topLeft.row());
    });
    InplaceFilter::create(table)->setFilter([this](QEvent *event) { return onTableKey(event); }, {QEvent::KeyPress});

    addTableMenuActions();

    if (controller::config::Config *config = appConfig()) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (!m_visualizer || !difference || !difference->contains(controller::config::ConfigKeys::TOOL_MODE))
                        return;
                    const QModelIndexList rows = ui->tblProgram->selectionModel()->selectedRows();
                    if (!rows.isEmpty())
                        m_visualizer->highlightUpToLine(rows.last().row());
                });
    }
    if (controller::ISendQueue *queue = appSendQueue()) {
        const auto follow = [this](const controller::command::TCommand &command) {
            if (!endsProgram(command->text()))
                return;
            // The answer may have come before this queued turn.
            if (command->isOk() || command->isError()) {
                onCommandAnswered(command->text());
                return;
            }
            connect(command.data(), &controller::command::Command::receivedResponse, this,
                    [this](const controller::command::TCommand &answered) { onCommandAnswered(answered->text()); });
        };
        // Followed in a turn of its own; a line without an M (nearly every
        // line of a run) ends no program and costs no call.
        connect(queue->events(), &controller::QueueEvents::commandSent, this,
                [this, follow](const controller::command::TCommand &command) {
                    if (!command || !command->text().contains(QLatin1Char('M')))
                        return;
                    QMetaObject::invokeMethod(this, [follow, command]() { follow(command); }, Qt::QueuedConnection);
                });
    }
}

void MainView::addTableMenuActions()
{
    connectHotKeys();
    // The entries of the two hot-key actions (they show the keys and run the
    // action, whose start does the work); plain entries without a registry.
    hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr;
    hotkey::Action *insert = actions ? actions->action(hotkey::HotKeys::GCODE_INSERT_LINE) : nullptr;
    hotkey::Action *remove = actions ? actions->action(hotkey::HotKeys::GCODE_DELETE_LINE) : nullptr;
    if (insert) {
        m_insertLineAction = hotkey::createAction(insert, this, true);
    } else {
        m_insertLineAction = new QAction(tr("&Insert line"), this);
        connect(m_insertLineAction, &QAction::triggered, this, &MainView::insertLine);
    }
    if (remove) {
        m_deleteLineAction = hotkey::createAction(remove, this, true);
    } else {
        m_deleteLineAction = new QAction(tr("&Delete line"), this);
        connect(m_deleteLineAction, &QAction::triggered, this, &MainView::deleteLines);
    }
    m_tableMenu->addAction(m_insertLineAction);
    m_tableMenu->addAction(m_deleteLineAction);
    m_tableMenu->addAction(tr("Start from current line"), this, &MainView::startFromCurrentLine);
    m_tableMenu->addAction(tr("Move to current line"), this, &MainView::moveToCurrentLine);
    m_tableMenu->addAction(tr("Search line by number"), this, &MainView::jumpToLine);
}

QModelIndex MainView::clampedToProgram(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    const int last = m_model->rowCount() - 2;
    return m_model->index(std::min(index.row(), last), index.column());
}

void MainView::onCommandAnswered(const QString &commandText)
{
    if (!endsProgram(commandText) || !ui)
        return;
    // The run's last line, not shown yet, must not take the current row back.
    m_pendingRunningLine = -1;
    ui->tblProgram->setCurrentIndex(m_model->index(0, GCodeTableModel::CommandColumn));
}

void MainView::setFollowInterval(int ms)
{
    m_flushTimer->setInterval(std::max(0, ms));
}

int MainView::followInterval() const
{
    return m_flushTimer->interval();
}

void MainView::markLine(int line, quint8 state)
{
    TableProgramData *table = m_model->tableData();
    if (!table || line < 0 || line >= table->lineCount())
        return;
    table->setState(line, state);
    int first = line;
    if (state == TableProgramData::Running || state == TableProgramData::Completed) {
        // The rows before it that sent nothing (comments, empty lines) the
        // run has passed: every row that sent a line left "In queue" when
        // it was written, in order, so the walk ends at the first of those.
        while (first > 0 && table->state(first - 1) == TableProgramData::InQueue)
            table->setState(--first, TableProgramData::Completed);
    }
    m_dirtyFirst = m_dirtyFirst < 0 ? first : std::min(m_dirtyFirst, first);
    m_dirtyLast = std::max(m_dirtyLast, line);
    scheduleFlush();
}

void MainView::markResponse(int line, const QString &text)
{
    TableProgramData *table = m_model->tableData();
    if (!table || line < 0 || line >= table->lineCount())
        return;
    table->setResponse(line, text);
    // An answer marks the line Processed, unless it is already running or done.
    markLine(line, TableProgramData::Processed);
}

void MainView::scheduleFlush()
{
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void MainView::flushRunMarks()
{
    if (m_dirtyFirst >= 0)
        m_model->linesChanged(m_dirtyFirst, m_dirtyLast);
    m_dirtyFirst = m_dirtyLast = -1;
    const int line = std::exchange(m_pendingRunningLine, -1);
    if (line < 0 || !ui || !isAutoScroll())
        return;
    QTableView *table = ui->tblProgram;
    // One row of look-ahead.
    table->scrollTo(m_model->index(line + 1, 0));
    table->setCurrentIndex(m_model->index(line, GCodeTableModel::CommandColumn));
}

bool MainView::onTableKey(QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    IMainExecutor *executor = mainExecutor();
    if (executor && executor->isProgramRunning()) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            setAutoScroll(false);
            break;
        default:
            break;
        }
    } else if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
               && !key->isAutoRepeat()) {
        // After the table has moved its current row; once per press: the
        // keys held on walk the table, they move nothing.
        postToObject(this, [this]() { moveToCurrentLine(); });
    }
    return false;
}

void MainView::onActiveProgramChanged()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    ProgramData *data = program ? program->programData() : nullptr;
    if (data) {
        m_model->setTableData(data->ensureChild<TableProgramData>());
        if (!program->mainExecutor())
            selectLine(0);
    }
    attachExecutor();
    updateState();
    followRefusedWords();
    // The height map follows the program that became active.
    if (HeightmapPanel *heightmap = heightMapPanel()) {
        ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
        heightmap->applyHeightMap(orchestrator && orchestrator->useHeightMap());
    }
}

void MainView::attachExecutor()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    const ProgramExecutor::SPtr executor = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    if (m_trackedExecutor && m_attachedExecutor == executor.data() && m_attachedProgram == program)
        return;
    // The marks of another program, or of an earlier run, go no further.
    delete m_trackedExecutor.data();
    if (!executor)
        return;
    m_trackedExecutor = new ObjectsTracker({this, executor.data(), program});
    m_attachedExecutor = executor.data();
    m_attachedProgram = program;
    ProgramExecutor *raw = executor.data();
    // Whether a run must end with M2 or M30 is the operator's choice ("gCodeSequentialMode").
    connect(raw->executableSignals(), &ExecutableSignals::started, m_trackedExecutor, [raw]() {
        MainSettings *settings = appMainSettings();
        raw->setCheckProgramEnd(settings && settings->gCodeSequentialMode.value());
    });
    connectExecutorSignals();
}

void MainView::connectExecutorSignals()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    ProgramExecutor::SPtr shared = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    if (!program || !shared || !m_trackedExecutor)
        return;
    ProgramExecutor *executor = shared.data();
    QObject *context = m_trackedExecutor;
    connect(program->events(), &ProgramExecutionStateEvents::runCommandIndexChanged, context, [this](int line) {
        markLine(line, TableProgramData::Running);
        scrollToRunningLine(line);
    });
    connect(program->events(), &ProgramExecutionStateEvents::doneCommandIndexChanged, context,
            [this](int line) { markLine(line, TableProgramData::Completed); });
    connect(executor->executableSignals(), &ExecutableSignals::started, context, [this]() {
        resetLineStates();
        selectLine(-1);
    });
    // Once for the run, not for each line: the line a command is was
    // labelled on it when it was made. Commands of nested runs
    // (subprograms, macros) are not the program's lines.
    const auto lineOf = [executor](const controller::command::TCommand &command) {
        return command && command->context().data() == executor ? ProgramCommand(command.data()).lineIndex() : -1;
    };
    connect(executor, &ProgramExecutor::lineSent, context, [this, lineOf](const controller::command::TCommand &command) {
        if (const int line = lineOf(command); line >= 0)
            markLine(line, TableProgramData::Sent);
    });
    connect(executor, &ProgramExecutor::lineAnswered, context,
            [this, lineOf](const controller::command::TCommand &answered) {
                if (const int line = lineOf(answered); line >= 0)
                    markResponse(line, answered->responsesText());
            });
    if (auto *bindable = qobject_cast<BindableExecutor *>(executor)) {
        connect(bindable, &BindableExecutor::cmdReplaced, context,
                [this, program](const ProgramExecutor::SPtr &replacing) {
                    const int line = program->nextIndex() - 1;
                    // A subprogram call runs the program's own lines; anything else is a macro.
                    const bool subprogram = qobject_cast<GCodeExecutor *>(replacing.data()) != nullptr;
                    // The response first: writing one marks the line Processed.
                    markResponse(line, subprogram ? QStringLiteral("P") : QStringLiteral("M"));
                    markLine(line, TableProgramData::Replaced);
                });
    }
}

void MainView::resetLineStates()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    if (!program)
        return;
    // A resumed run counts the lines before its start line as done.
    const bool restored = program->isRunning() && RestoreProgramState::isRestoredRun(program);
    // The whole table is announced: nothing waits any more.
    m_dirtyFirst = m_dirtyLast = m_pendingRunningLine = -1;
    m_model->resetStates(program->nextIndex(), restored);
}

void MainView::selectLine(int row)
{
    if (!ui)
        return;
    if (row < 0) {
        ActiveProgramHolder *holder = activeProgramHolder();
        ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
        row = program ? program->nextIndex() : 0;
    }
    QTableView *table = ui->tblProgram;
    table->scrollTo(m_model->index(row, 0));
    table->clearSelection();
    table->selectRow(row);
}

void MainView::scrollToRunningLine(int line)
{
    if (!isAutoScroll() || !ui)
        return;
    // Shown at the next flush, with the marks.
    m_pendingRunningLine = line;
    scheduleFlush();
}

void MainView::showTableMenu(const QPoint &position)
{
    IMainExecutor *executor = mainExecutor();
    if (executor && executor->isProgramRunning())
        return;
    const QModelIndexList rows = ui->tblProgram->selectionModel()->selectedRows();
    m_insertLineAction->setEnabled(!rows.isEmpty());
    m_deleteLineAction->setEnabled(!rows.isEmpty() && rows.first().row() != m_model->rowCount() - 1);
    m_tableMenu->popup(ui->tblProgram->viewport()->mapToGlobal(position));
}

void MainView::insertLine()
{
    IMainExecutor *executor = mainExecutor();
    const QModelIndexList rows = ui->tblProgram->selectionModel()->selectedRows();
    if (rows.isEmpty() || (executor && executor->isProgramRunning()))
        return;
    const int row = rows.first().row();
    m_model->insertRows(row, 1);
    ui->tblProgram->selectRow(row);
}

void MainView::deleteLines()
{
    IMainExecutor *executor = mainExecutor();
    const QModelIndexList rows = ui->tblProgram->selectionModel()->selectedRows();
    if (rows.isEmpty() || (executor && executor->isProgramRunning()))
        return;
    if (FileDialog::ask(this, QMessageBox::Warning, windowTitle(), tr("Delete lines?"),
                        QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int trailing = m_model->rowCount() - 1;
    const int first = rows.first().row();
    const int last = rows.last().row();
    int count = rows.size();
    if (first == trailing)
        return;
    if (last == trailing)
        --count;
    qDebug() << "deleting lines" << first << count;
    m_model->removeRows(first, count);
    ui->tblProgram->selectRow(first);
}

void MainView::startFromCurrentLine()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    StartFromLine::start(dynamic_cast<MainExecutor *>(mainExecutor()), canSendCommands(),
                         holder ? holder->activeProgram() : nullptr, ui->tblProgram->currentIndex().row());
}

void MainView::moveToCurrentLine()
{
    // One question at a time: a move asked for while one is open is none.
    if (m_model->rowCount() <= 1 || !canSendCommands() || m_askingMoveToLine)
        return;
    const int row = ui->tblProgram->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount() - 1)
        return;
    // Every move asks, naming its line: Yes goes to the safe position
    // first, No straight to the line; Cancel, Escape and the close button
    // move nothing.
    const QString line = m_model->index(row, GCodeTableModel::CommandColumn).data().toString();
    m_askingMoveToLine = true;
    const QMessageBox::StandardButton answer = FileDialog::askBeforeMotion(
        this, QMessageBox::Question, windowTitle(),
        tr("Move to program line %1: %2").arg(row + 1).arg(line) + QLatin1Char('\n')
            + tr("Move to safe position first?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    m_askingMoveToLine = false;
    // The question waited: the machine may have been started meanwhile.
    if ((answer != QMessageBox::Yes && answer != QMessageBox::No) || !canSendCommands())
        return;
    // Yes: the safe position first, in the same frame as the move, so that a
    // refusal of the way up ends the frame before the move across the work.
    QStringList safe;
    if (answer == QMessageBox::Yes) {
        IControlFunctions *functions = controlFunctions();
        MainSettings *mainSettings = appMainSettings();
        if (!functions || !mainSettings || !functions->canGoToSafePosition()) {
            qWarning() << "Move to line" << row << "not made: the safe position cannot be reached now";
            return;
        }
        safe = mainSettings->safePositionCommands();
    }
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramData *data = holder ? holder->activeProgramData() : nullptr;
    controller::Controller *c = appController();
    if (!data || !c)
        return;
    // Corrected for the cutter radius as the program's run would be.
    const StartLineSettings settings = VisDataAccess(holder->activeProgram()).startLineSettings();
    const StartLineCommands move = start_line::moveToLineCommands(data, row, settings);
    if (!move.ok()) {
        qWarning() << "Move to line" << row << "not possible:" << move.error;
        return;
    }
    // The move is in millimetres ("G21 G90 G0 X.. Y.."): the board's units
    // and modes, read first, are given back after it (modal_frame).
    const QStringList lines = safe + move.commands;
    modal_frame::send(c, this, modal_frame::linesWhile(lines, [this]() { return canSendCommands(); }), {},
                      tr("the move to program line %1").arg(row + 1));
}

void MainView::jumpToLine()
{
    showIntInputDialog(this, tr("Search line by number"), tr("Input line number"), 1, 0, m_model->rowCount() - 1, 1,
                       [this](int n) { selectLine(n - 1); });
}
