/*
 * Turns the empty frames of a form into the main view's panels and keeps them, the program table
 * and the 3D view in step with the settings, the run and the active program. setUi has to come
 * first: it plugs the panels in and gives the table its model, and the panel accessors return null
 * until then. onInitDone hands the services down and connects the signals. After that updateState
 * refreshes what is enabled, applySettings and applyPanelSettings refresh the looks, and small
 * watch objects ask about unsaved changes or report refused words as program data loads and
 * unloads.
 */
#include "ui/MainView.h"

#include "tools/ui/ToolChangePanel.h"

#include "controller/ControllerAccessors.h"
#include "controller/command/Command.h"
#include "controller/connection/Connection.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "tasks/MainExecutor.h"
#include "core/ObjectHelpers.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskProgram.h"
#include "tasks/TaskListHolder.h"
#include "execution/ATaskListHolder.h"
#include "execution/ProgramWithData.h"
#include "execution/ProgramsOrchestrator.h"
#include "input/Actions.h"
#include "machine/AxisCalibration.h"
#include "machine/IControlFunctions.h"
#include "machine/ui/JogWidget.h"
#include "machine/ui/OverridingPanel.h"
#include "machine/ui/ThcPanel.h"
#include "machine/ui/frmAxis.h"
#include "machine/ui/frmMoveAroundBorders.h"
#include "machine/ui/frmMoveTo.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "macros/ui/MacroPanel.h"
#include "probing/ui/HeightMapDataWidget.h"
#include "probing/ui/HeightmapPanel.h"
#include "program/GCodeGeometry.h"
#include "program/VisualizerProgramData.h"
#include "program/GCodeTableModel.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "program/ProgramHelpers.h"
#include "program/RefusedWords.h"
#include "program/TableProgramData.h"
#include "settings/MainSettings.h"
#include "ui/Console.h"
#include "ui/ControlPanel.h"
#include "ui/CoordinateSystemWidget.h"
#include "ui/ProgramControlPanel.h"
#include "ui/RevolvingAxisPanel.h"
#include "ui/StatePanel.h"
#include "tasks/ui/TaskListWidget.h"
#include "nodes/ui/ToolPanel.h"
#include "ui/UserCommandsPanel.h"
#include "ui/ViewPanel.h"
#include "visualizer/HeightmapProgramDrawer.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/KeptTextDelegate.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ThemeManager.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// The program table's columns: the command takes the room the others leave
// (a CAM file's lines are long), the line number, the state and the answer
// keep widths of their own, which the operator may change. Widths saved
// with the table's earlier layout, in which the answer took the rest, are
// not taken: the answer would still take nearly all of it.
void arrangeProgramColumns(QTableView *table, bool savedWidths)
{
    QHeaderView *header = table->horizontalHeader();
    // The header has one section for each model column, so without the model there is nothing to
    // arrange, and the resizing below would name sections that do not exist.
    if (header->count() <= GCodeTableModel::ResponseColumn)
        return;
    // Read before the next line clears it. A restored header state brings this flag along, and a
    // set flag marks widths that belong to the earlier layout.
    const bool earlierLayout = header->stretchLastSection();
    header->setStretchLastSection(false);
    for (int column = 0; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    // Set after the loop, which would otherwise make this column Interactive again. The header
    // sizes a Stretch section itself, so this column follows the table's width and cannot be
    // dragged.
    header->setSectionResizeMode(GCodeTableModel::CommandColumn, QHeaderView::Stretch);
    if (savedWidths && !earlierLayout)
        return;
    const QFontMetrics metrics(table->font());
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    int state = 0;
    // Walks the states by number to find the widest text, which relies on their values running
    // without a gap from InQueue to Replaced. A state numbered after Replaced would not be
    // measured.
    for (int value = TableProgramData::InQueue; value <= TableProgramData::Replaced; ++value)
        state = std::max(state, metrics.horizontalAdvance(GCodeTableModel::stateText(value)));
    const int minimum = header->minimumSectionSize();
    // With digits 7 pixels wide and an M of 10, six digits take 42 and the padding 20, so the
    // column gets 62. With digits of 5 and an M of 7 the sum is 44, and the minimum of 50 set in
    // setUi wins.
    header->resizeSection(GCodeTableModel::NumberColumn,
                          std::max(minimum, metrics.horizontalAdvance(QStringLiteral("000000")) + padding));
    header->resizeSection(GCodeTableModel::StateColumn, std::max(minimum, state + padding));
    header->resizeSection(GCodeTableModel::ResponseColumn,
                          std::max(minimum, metrics.horizontalAdvance(QStringLiteral("error:20")) + padding));
}

} // namespace

// The form's field is a plain QWidget pointer, so the cast tells whether the panel has been
// plugged in: the result is null before setUi and also while the field still holds an empty frame.
// The other panel accessors work the same way, and their callers test for null.
ProgramControlPanel *MainView::programControlPanel() const
{
    return ui ? qobject_cast<ProgramControlPanel *>(ui->programControlWidget) : nullptr;
}

StatePanel *MainView::statePanel() const
{
    return ui ? qobject_cast<StatePanel *>(ui->stateWidget) : nullptr;
}

ControlPanel *MainView::controlPanel() const
{
    return ui ? qobject_cast<ControlPanel *>(ui->controlWidget) : nullptr;
}

CoordinateSystemWidget *MainView::coordinateSystemWidget() const
{
    return ui ? qobject_cast<CoordinateSystemWidget *>(ui->coordSystemWidget) : nullptr;
}

const QHash<QString, MainView::PanelFactory> &MainView::panelFactories()
{
    // Built once, on the first call. The keys are the object names that the form gives its frames,
    // and plug looks them up by exactly these names; a frame whose name has no entry here stays as
    // it is.
    static const QHash<QString, PanelFactory> factories{
        {QStringLiteral("viewWidget"), [](QWidget *parent) -> QWidget * { return new ViewPanel(parent); }},
        {QStringLiteral("programControlWidget"), [](QWidget *parent) -> QWidget * { return new ProgramControlPanel(parent); }},
        {QStringLiteral("stateWidget"), [](QWidget *parent) -> QWidget * { return new StatePanel(parent); }},
        {QStringLiteral("controlWidget"), [](QWidget *parent) -> QWidget * { return new ControlPanel(parent); }},
        {QStringLiteral("coordSystemWidget"), [](QWidget *parent) -> QWidget * { return new CoordinateSystemWidget(parent); }},
        {QStringLiteral("console"), [](QWidget *parent) -> QWidget * { return new Console(parent); }},
        {QStringLiteral("userCommandsWidget"), [](QWidget *parent) -> QWidget * { return new UserCommandsPanel(parent); }},
        {QStringLiteral("revolvingAxisWidget"), [](QWidget *parent) -> QWidget * { return new RevolvingAxisPanel(parent); }},
        {QStringLiteral("toolWidget"), [](QWidget *parent) -> QWidget * { return new ToolPanel(parent); }},
        {QStringLiteral("jogWidget"), [](QWidget *parent) -> QWidget * { return new JogWidget(parent); }},
        {QStringLiteral("overridingWidget"), [](QWidget *parent) -> QWidget * { return new OverridingPanel(parent); }},
        {QStringLiteral("thcWidget"), [](QWidget *parent) -> QWidget * { return new ThcPanel(parent); }},
        {QStringLiteral("macroPanel"), [](QWidget *parent) -> QWidget * { return new MacroPanel(parent); }},
        {QStringLiteral("toolChangeWidget"), [](QWidget *parent) -> QWidget * { return new ToolChangePanel(parent); }},
        {QStringLiteral("heightMapDataWidget"), [](QWidget *parent) -> QWidget * { return new HeightMapDataWidget(parent); }},
        {QStringLiteral("heightmapWidget"), [](QWidget *parent) -> QWidget * { return new HeightmapPanel(parent); }},
        {QStringLiteral("tasksWidget"), [](QWidget *parent) -> QWidget * { return new TaskPanelWidget(parent); }},
    };
    return factories;
}

QList<ui_binders::UIBinder *> settings_adapter::MainView::getBinders(Ui::MainView *form, MainSettings *settings)
{
    // Without a form there is no table or console to bind, so the list is empty. The binders below
    // keep the widget pointers themselves, which is why they must be made after setUi has replaced
    // the frames.
    if (!form)
        return {};
    QWidget *console = form->console;
    // Null while the console is still a frame; the history binders below test for it.
    auto *history = dynamic_cast<Console *>(console);
    QTableView *table = form->tblProgram;
    // The header's saved state stands before the arranging entry, because arrangeProgramColumns
    // reads the stretch flag and keeps the widths that the restored state brings. An empty saved
    // value means that there are no widths to keep.
    return {new ui_binders::State<QHeaderView>(form->tblProgram->horizontalHeader(), &settings->header),
            (new ui_binders::UIBinder)->setAfterLoad([table, settings]() {
                arrangeProgramColumns(table, !settings->header.value().isEmpty());
            }),
            (new ui_binders::UIBinder)->setAfterLoad([console, settings]() {
                console->setVisible(settings->panelConsoleVisible.value());
            }),
            (new ui_binders::UIBinder)
                ->setAfterLoad([history, settings]() {
                    if (history)
                        history->setCommandHistory(settings->recentCommands.value());
                })
                ->setAfterSave([history, settings]() {
                    // Written only when the history differs from the saved one, so an unchanged
                    // history sets no value.
                    if (history && history->commandHistory() != settings->recentCommands.value())
                        settings->recentCommands.setValue(history->commandHistory());
                })};
}

QList<SettingsAdapterBase *> MainView::getChildAdapters()
{
    // The 3D view first, then the panels in their fixed order; a panel not
    // built yet (an empty frame) has none.
    QList<SettingsAdapterBase *> children;
    if (m_visualizer)
        children << m_visualizer;
    if (!ui)
        return children;
    for (QWidget *panel : {ui->toolWidget, ui->jogWidget, ui->stateWidget, ui->overridingWidget, ui->heightmapWidget,
                           ui->userCommandsWidget, ui->revolvingAxisWidget, ui->heightMapDataWidget,
                           ui->programControlWidget, ui->tasksWidget, ui->thcWidget}) {
        // A cross cast: the adapter base is no QWidget, so only the panel's real type can tell
        // whether it has one. The console is not in the list; its history is loaded and saved by
        // the binders of getBinders.
        if (auto *adapter = dynamic_cast<SettingsAdapterBase *>(panel))
            children << adapter;
    }
    return children;
}

ui_binders::UIBinder *MainView::splitterBinder(QSplitter *splitter, BaseAttribute<QByteArray> *attribute)
{
    return new ui_binders::State<QSplitter>(splitter, attribute);
}

// Shares a splitter's room by the stretch factors of its panes' size policies, taken along the
// splitter's own direction. Factors of 1 and 3 give the weights 10000 and 30000, so 800 pixels are
// split into about 200 and 600.
void MainView::splitByStretchFactors(QSplitter *splitter)
{
    QList<int> weights;
    for (int i = 0; i < splitter->count(); ++i) {
        const QSizePolicy policy = splitter->widget(i)->sizePolicy();
        const int stretch =
            splitter->orientation() == Qt::Horizontal ? policy.horizontalStretch() : policy.verticalStretch();
        // One pane without a factor leaves the whole splitter as it is, since its share could not
        // be told from the others.
        if (stretch <= 0)
            return;
        // Large weights: the splitter shares the room in their proportion,
        // and the pixels it rounds away stay small against them.
        weights << stretch * 10000;
    }
    splitter->setSizes(weights);
}

// The adapter base gets a function instead of the record itself, because ui is set only later, in
// setUi; the function reads the field at the time it is called.
MainView::MainView(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::MainView([this]() { return ui; })
    , m_model(new GCodeTableModel(this))
    , m_tableMenu(new QMenu(this))
    , m_flushTimer(new QTimer(this))
{
    setAcceptDrops(true);
    // Single shot: each start leads to one flushRunMarks, and the timer then rests until it is
    // started again.
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(defaultFollowInterval);
    connect(m_flushTimer, &QTimer::timeout, this, &MainView::flushRunMarks);
}

MainView::~MainView()
{
    // The table first: it must not paint from a model whose data goes.
    if (ui && ui->tblProgram)
        delete ui->tblProgram;
    // The record passes to the view in setUi and is freed here. It goes last because the lines
    // above still read the table's pointer from it.
    delete ui;
}

// Replaces one frame of the form by the panel registered under the frame's object name and returns
// the widget the caller must use from now on. A null frame gives null, and a name without a
// factory gives the frame back untouched. When a panel is made, the frame is deleted, so older
// pointers to it are no longer valid.
QWidget *MainView::plug(QWidget *placeholder)
{
    if (!placeholder)
        return nullptr;
    const auto it = panelFactories().constFind(placeholder->objectName());
    if (it == panelFactories().constEnd())
        return placeholder;
    QWidget *parent = placeholder->parentWidget();
    // Made without a parent: a splitter would take a child in as a further pane.
    QWidget *panel = (*it)(nullptr);
    // The panel takes over the name, under which it can still be found, and the size policy, whose
    // stretch factors splitByStretchFactors reads later.
    panel->setObjectName(placeholder->objectName());
    panel->setSizePolicy(placeholder->sizePolicy());
    if (auto *splitter = qobject_cast<QSplitter *>(parent)) {
        // Taken before the replacement, while the frame is still in its pane, so that a pane
        // hidden in the form stays hidden.
        const bool hidden = placeholder->isHidden();
        splitter->replaceWidget(splitter->indexOf(placeholder), panel);
        // A splitter not shown yet leaves the new pane hidden, as taking a
        // parent does, and never shows it; a layout would.
        panel->setVisible(!hidden);
    } else if (parent && parent->layout()) {
        // The frame may sit in a nested layout of its parent's.
        QLayoutItem *old = parent->layout()->replaceWidget(placeholder, panel, Qt::FindChildrenRecursively);
        // The layout gives up the item that held the frame, and its caller has to delete it. The
        // frame itself is a separate object and is deleted below.
        delete old;
    }
    // Deleted only after the panel has taken its place, because the splitter and the layout look
    // the place up by this pointer.
    delete placeholder;
    return panel;
}

void MainView::setUi(Ui::MainView *record)
{
    ui = record;
    // The addresses of the record's fields, not their values: plug deletes the frames, so each
    // field must be overwritten with the widget it returns, or it would point to a deleted frame.
    QWidget **panels[] = {&ui->viewWidget, &ui->heightMapDataWidget, &ui->programControlWidget, &ui->console,
                          &ui->macroPanel, &ui->revolvingAxisWidget, &ui->stateWidget, &ui->controlWidget,
                          &ui->jogWidget, &ui->coordSystemWidget, &ui->overridingWidget, &ui->userCommandsWidget,
                          &ui->heightmapWidget, &ui->toolWidget, &ui->tasksWidget, &ui->thcWidget,
                          &ui->toolChangeWidget};
    for (QWidget **panel : panels)
        *panel = plug(*panel);
    // The two panels are joined only after the loop, when both frames have been replaced; earlier
    // the accessors would still return null.
    if (HeightmapPanel *heightmap = heightMapPanel()) {
        heightmap->setHeightMapDataWidget(heightMapEditor());
        connect(heightmap, &HeightmapPanel::createNewFile, this, &MainView::fileNew);
    }
    auto *view = qobject_cast<ViewPanel *>(ui->viewWidget);
    // The 3D view lives inside the view panel, so this pointer is null when that panel is missing.
    // The users of m_visualizer shown here test it first.
    m_visualizer = view ? view->visualizerWidget() : nullptr;
    ui->tblProgram->setModel(m_model);
    // A run repaints the rows it passes ten times a second: their texts are
    // laid out once each, not on every paint.
    ui->tblProgram->setItemDelegate(new KeptTextDelegate(ui->tblProgram));
    // Also the lower limit that arrangeProgramColumns uses for the widths it works out.
    ui->tblProgram->horizontalHeader()->setMinimumSectionSize(50);
    // The style sheet styles the table's cell editors.
    markInlineLineEdits({ui->tblProgram});
}

ViewPanel *MainView::viewPanel() const
{
    return ui ? qobject_cast<ViewPanel *>(ui->viewWidget) : nullptr;
}

Console *MainView::console() const
{
    return ui ? qobject_cast<Console *>(ui->console) : nullptr;
}

RevolvingAxisPanel *MainView::revolvingAxisPanel() const
{
    return ui ? qobject_cast<RevolvingAxisPanel *>(ui->revolvingAxisWidget) : nullptr;
}

// The order in which onInitDone hands the services down. It reads ui without a test, so setUi must
// have run. The task panel is not in the list; initTaskList gives it the task list holder instead.
QList<QWidget *> MainView::panelsInInitOrder() const
{
    return {ui->programControlWidget, ui->jogWidget, ui->macroPanel, ui->toolWidget, ui->controlWidget, ui->console,
            ui->coordSystemWidget, ui->stateWidget, ui->overridingWidget, ui->heightMapDataWidget,
            ui->revolvingAxisWidget, ui->userCommandsWidget, ui->heightmapWidget, ui->viewWidget, ui->thcWidget,
            ui->toolChangeWidget};
}

// Runs once the services exist. The order matters: the panels receive the services first, then the
// table, the buttons and the signals that rely on them are set up, and the active program is taken
// over last.
void MainView::onInitDone()
{
    if (ActiveProgramHolder *holder = activeProgramHolder()) {
        connect(holder->events(), &ActiveProgramEvents::activeProgramChanged, this, &MainView::onActiveProgramChanged);
        connect(holder->events(), &ActiveProgramEvents::mainExecutorChanged, this, &MainView::attachExecutor);
    }
    for (QWidget *panel : panelsInInitOrder()) {
        // Panels that do not take services, and frames not replaced, fail the cast and are passed
        // over.
        if (auto *receiver = dynamic_cast<MainProviderInheritable *>(panel))
            handDownTo(receiver);
    }
    setUpProgramTable();
    if (ProgramControlPanel *programControl = programControlPanel()) {
        connect(programControl, &ProgramControlPanel::fileOpenClicked, this, &MainView::fileOpen);
        connect(programControl, &ProgramControlPanel::fileResetClicked, ui->tblProgram, &QTableView::scrollToTop);
        programControl->adjustCheckBoxWidths();
    }
    if (StatePanel *state = statePanel())
        state->adjustButtonSizes();
    if (controller::connection::Connection *link = appConnection()) {
        // Serves both signals: an empty text reads as a plain disconnect, while a text such as
        // \"timeout\" is shown after the words for a connection error.
        auto message = [this](const QString &text) {
            showMessage(text.isEmpty() ? tr("Disconnected") : tr("Connection error ") + text);
        };
        // Queued, so the message is written from the event loop and not in the middle of the
        // connection's own closing or opening.
        connect(link, &controller::connection::Connection::closed, this, message, Qt::QueuedConnection);
        connect(link, &controller::connection::Connection::openError, this, message, Qt::QueuedConnection);
    }
    if (controller::Controller *c = appController()) {
        connect(c, &controller::Controller::floatingResponse, this, &MainView::showMessage);
    }
    if (m_visualizer) {
        if (MainSettings *settings = appMainSettings())
            connect(settings->events(), &AttrEvents::changed, m_visualizer, [this]() { m_visualizer->applySettings(); });
    }
    if (MainSettings *settings = appMainSettings()) {
        // Any changed setting reapplies the panels' settings and the keyboard control. This is the
        // lighter path; the full applySettings also runs the layouts again.
        connect(settings->events(), &AttrEvents::changed, this, [this]() {
            applyPanelSettings();
            applyKeyboardControl();
        });
    }
    if (ThemeManager *themes = ThemeManager::instance()) {
        for (QToolButton *button : findChildren<QToolButton *>()) {
            // Only buttons with an icon are attached to the theme, and those inside the 3D view
            // are left out.
            if (!button->icon().isNull() && !(m_visualizer && m_visualizer->isAncestorOf(button)))
                themes->attachToolButton(button);
        }
        // A new look may change every size: the console's buttons follow
        // the command line's height, then the layouts are run again.
        connect(themes, &ThemeManager::updated, this, [this]() {
            if (Console *panel = console())
                panel->adjustButtonSizes();
            relayout();
        });
    }
    if (Console *panel = console())
        panel->adjustButtonSizes();
    if (MacroPanel *panel = macroPanel()) {
        connect(panel, &MacroPanel::editMacros, this, &MainView::editMacros);
        // A macro asks to be run (an input device's button): the panel runs
        // it, or stops the running one.
        if (MacroManager *manager = MacroManager::instance()) {
            // Connects the macros that exist at the time of the call. It runs once now and again
            // after each loading, and the unique connection keeps a macro met twice from being
            // executed twice for one request.
            auto connectMacros = [panel, manager]() {
                const QList<Macro *> macros = manager->macros();
                for (Macro *macro : macros) {
                    if (auto *action = qobject_cast<MacroAction *>(macro))
                        connect(action, &MacroAction::executeMacro, panel, &MacroPanel::executeMacro,
                                Qt::UniqueConnection);
                }
            };
            connect(manager, &MacroManager::macrosLoaded, panel, connectMacros);
            connectMacros();
        }
    }
    initTaskList();
    // The signal connected at the top tells only of later changes, so a program that is already
    // active is taken over by this call.
    onActiveProgramChanged();
}

TaskListWidget *MainView::taskListWidget() const
{
    auto *panel = qobject_cast<TaskPanelWidget *>(ui ? ui->tasksWidget : nullptr);
    return panel ? panel->taskListWidget() : nullptr;
}

// Connects the task list widget to the holder and attaches the list. A list made later arrives
// through newCreated; one that exists already is attached by hand at the end, as no signal comes
// for it.
void MainView::initTaskList()
{
    auto *holder = qobject_cast<TaskListHolder *>(taskListHolder());
    if (!holder)
        return;
    connect(holder, &ATaskListHolder::newCreated, this, [this](RepeatTaskListAttributes *list) {
        // The signal carries the attribute type, so a list of another kind fails the cast and is
        // left alone.
        if (auto *taskList = qobject_cast<ProgramTaskList *>(list))
            attachList(taskList);
    });
    if (TaskListWidget *tasks = taskListWidget()) {
        tasks->setTaskListHolder(holder);
        tasks->setFileSelector([this](QWidget *parent) { return chooseProgramFiles(parent); });
    }
    if (ProgramTaskList *list = holder->taskList())
        attachList(list);
}

void MainView::attachList(ProgramTaskList *list)
{
    // A task's delete button asks through the list: the task's program may
    // hold unsaved changes, and Cancel keeps the task.
    QPointer<MainView> view(this);
    // The filter belongs to the list and may be called after the view is gone, hence the guarded
    // pointer instead of this.
    InplaceFilter::create(list)->setFilter(
        [view](QEvent *event) {
            auto *request = static_cast<TaskDeleteEvent *>(event);
            ProgramWithData *program = request->program();
            // The task is removed only if the view still exists, the task has a program and
            // maybeSave agrees. The mark is set before removeTask, so that code running during the
            // removal can see that the question has been answered.
            if (view && program && view->maybeSave(program)) {
                program->setProperty("skip_save_changes", true);
                request->removeTask();
            }
            // True in both cases, also when the task is kept, so the request counts as dealt with
            // here.
            return true;
        },
        {TaskDeleteEvent::eventType()});
    // Once the view is gone there is nobody to ask, and the unload is allowed.
    list->setUnloadQuestion([view](ProgramWithData *program) { return !view || view->mayUnloadTaskProgram(program); });
    connect(list, &ProgramTaskList::taskAboutToLoad, this, [this](ProgramTask *task) {
        if (!task)
            return;
        // A task that already has data is watched at once, before its load starts, so that the
        // unloading of the old text is noticed.
        if (ProgramData *data = task->programData()) {
            watchProgramData(data);
            return;
        }
        // A first load: its data is there once the load has ended.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(task, &ProgramTask::loaded, this, [this, task, once]() {
            disconnect(*once);
            if (ProgramData *data = task->programData())
                watchProgramData(data);
        });
    });
}

bool MainView::mayUnloadTaskProgram(ProgramWithData *program)
{
    // Asked just before for the file being opened.
    if (program && program == m_unloadAnswered)
        return true;
    // False keeps the program loaded; the answer goes back to the list that asked through its
    // unload question.
    return maybeSave(program);
}

// Asks about unsaved changes when this data begins to unload. There is at most one watch for each
// data object: watching the same one again drops the earlier context with its connections, so the
// question is not asked twice.
void MainView::watchProgramData(ProgramData *data)
{
    if (QObject *earlier = m_dataWatches.take(data))
        delete earlier;
    // The connections live in their own context, so that dropping them
    // leaves the view's other connections to the data alone.
    auto *watch = new QObject(this);
    m_dataWatches.insert(data, watch);
    const auto forget = [this, data, watch]() {
        // The entry is removed only if it is still this watch, as a newer one may have taken its
        // place. The data pointer serves only as a key here, which also holds when the data is
        // being destroyed.
        if (m_dataWatches.value(data) == watch)
            m_dataWatches.remove(data);
        // Deleted later, not at once: this code runs as a slot in the context of the very object
        // it gets rid of.
        watch->deleteLater();
    };
    connect(data, &QObject::destroyed, watch, forget);
    connect(data, &AProgramData::dataUnload, watch, forget);
    QPointer<ProgramData> guarded(data);
    connect(data, &AProgramData::unloadStart, watch, [this, guarded]() {
        ProgramWithData *program = guarded ? guarded->program() : nullptr;
        if (!program)
            return;
        // A task's load asked before it started.
        if (auto *task = qobject_cast<TaskProgram *>(program); task && task->isUnloadConfirmed())
            return;
        // Offers the saving only. The result is not used, since the signal tells of an unload that
        // has already begun.
        maybeSave(program);
    });
}

MacroPanel *MainView::macroPanel() const
{
    return ui ? qobject_cast<MacroPanel *>(ui->macroPanel) : nullptr;
}

// Moves the check for refused words to the program that is active now. It covers a load that ends
// later, a reset that brings new text and a text that is loaded already.
void MainView::followRefusedWords()
{
    // Deleting the context drops the connections to the former program's data. It comes before the
    // early return, so that in probe mode, or without a program, nothing is followed any more.
    delete m_refusedWordsWatch.data();
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramWithData *program = holder && !holder->isProbeMode() ? holder->activeProgram() : nullptr;
    ProgramData *data = program ? program->programData() : nullptr;
    if (!data)
        return;
    m_refusedWordsWatch = new QObject(this);
    QPointer<ProgramData> guarded(data);
    connect(data, &AProgramData::loadEnd, m_refusedWordsWatch, [this, guarded](bool loaded) {
        if (loaded && guarded)
            reportRefusedWords(guarded);
    });
    // A file opened into the program hands its lines over in one reset.
    connect(data, &ProgramData::resetEnd, m_refusedWordsWatch, [this, guarded]() {
        // A reset can also happen during a load; the text is then not complete, and the end of the
        // load makes the report.
        if (guarded && guarded->isLoaded())
            reportRefusedWords(guarded);
    });
    if (data->isLoaded())
        reportRefusedWords(data);
}

void MainView::reportRefusedWords(ProgramData *data)
{
    // Once for each load of the text, however often it becomes active.
    constexpr const char *checkedProperty = "refusedWordsChecked";
    // The revision is kept as a property on the data itself, so it lives as long as the text it
    // describes and is shared by every activation. If revision 4 was checked, the text is checked
    // again only when its revision is no longer 4.
    const QVariant revision = QVariant::fromValue(data->revision());
    if (data->property(checkedProperty) == revision || data->lineCount() == 0)
        return;
    // Stored before the check and the message, so another call for the same revision, even while
    // the message is open, returns early. An empty program returned above without being marked, so
    // it is checked once it has lines.
    data->setProperty(checkedProperty, revision);
    // What the program does itself with a line is no word the board refuses.
    refused_words::Handled handled;
    if (MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr)
        handled.radiusCorrection = settings->radiusCompensation.value();
    // Without a binding manager the function stays unset, and no line counts as replaced.
    if (const CommandBindingManager *bindings = CommandBindingManager::instance())
        handled.replaced = [bindings](const QString &line) { return bindings->matchingBinding(line) != nullptr; };
    const refused_words::Report report = refused_words::checkProgram(*data, handled);
    if (report.count == 0)
        return;
    const QString file = QFileInfo(data->fileName()).fileName();
    QStringList lines;
    for (int i = 0; i < report.lines.size(); ++i) {
        const QStringView *text = data->line(report.lines.at(i) - 1);
        // The command and the problem go in with one call, which replaces both places in a single
        // pass. With separate calls, a percent sign and digit in the command would be taken for a
        // place to fill.
        lines << QStringLiteral("%1: %2 (%3)")
                     .arg(report.lines.at(i))
                     .arg(controller::command::Command::elided(text ? text->toString().trimmed() : QString(), 60),
                          report.problems.at(i));
    }
    // The count covers the whole program, while the list may hold fewer lines: with a count of 25
    // and 10 lines listed, the last entry reads \"and 15 more\".
    if (report.count > report.lines.size())
        lines << tr("and %n more", "", report.count - report.lines.size());
    // The file name is filled in before the lines are appended, so percent signs in the program's
    // text are left alone.
    const QString text = tr("%n line(s) of %1 hold words the controller refuses: a run stops at the first of them.",
                            "", report.count)
                             .arg(file.isEmpty() ? tr("the program") : file)
        + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    qWarning().noquote() << "[main]" << text;
    showWarningMessage(window(), window()->windowTitle(), text, QMessageBox::Ok);
}

// Brings the line at which a run stopped to the middle of the table and makes its command the
// current cell. A negative row means that there is no such line, and nothing moves.
void MainView::showStoppingLine(int row)
{
    if (!ui || row < 0)
        return;
    // The run's marks first; then no running line shown later takes the
    // table away from it.
    flushRunMarks();
    m_pendingRunningLine = -1;
    QTableView *table = ui->tblProgram;
    selectLine(row);
    table->setCurrentIndex(m_model->index(row, GCodeTableModel::CommandColumn));
    table->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void MainView::showMessage(const QString &text)
{
    if (Console *panel = console())
        panel->appendMessage(text);
}

// Gives an empty text when there is no console, the same as for an empty console.
QString MainView::consoleText() const
{
    Console *panel = console();
    return panel ? panel->text() : QString();
}

void MainView::beforeConfigApply(controller::config::Config *difference)
{
    if (RevolvingAxisPanel *panel = revolvingAxisPanel())
        panel->beforeConfigApply(difference);
}

// Without the program panel, scrolling counts as off and setAutoScroll has no effect.
bool MainView::isAutoScroll() const
{
    ProgramControlPanel *panel = programControlPanel();
    return panel && panel->isAutoScroll();
}

void MainView::setAutoScroll(bool on)
{
    if (ProgramControlPanel *panel = programControlPanel())
        panel->setAutoScroll(on);
}

// Brings the panels in line with the run and the controller's state. It may be called before
// setUi, when it does nothing; without an executor the program counts as not running.
void MainView::updateState()
{
    if (!ui)
        return;
    IMainExecutor *executor = mainExecutor();
    const bool running = executor && executor->isRunning();
    ActiveProgramHolder *holder = activeProgramHolder();
    const bool probe = holder && holder->isProbeMode();
    // No cell editor can be opened during a run, so the operator cannot change the text that is
    // being executed.
    ui->tblProgram->setEditTriggers(running ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::EditTriggers(30));
    // The program table gives way while the height map's probing program is the active one.
    ui->tblProgram->setVisible(!probe);
    // The panels refresh in a fixed order, the program strip last.
    if (StatePanel *state = statePanel())
        state->updateControlsState();
    if (ControlPanel *control = controlPanel())
        control->updateControlsState();
    if (JogWidget *jog = jogPanel())
        jog->updateView();
    if (CoordinateSystemWidget *systems = coordinateSystemWidget())
        systems->updateControlsState();
    if (Console *panel = console())
        panel->updateControlsState();
    if (OverridingPanel *overriding = overridingPanel())
        overriding->onMpgChanged();
    if (RevolvingAxisPanel *panel = revolvingAxisPanel())
        panel->updateEnabled();
    if (auto *panel = qobject_cast<UserCommandsPanel *>(ui->userCommandsWidget))
        panel->updateControlsState();
    if (HeightmapPanel *heightmap = heightMapPanel())
        heightmap->updateControls();
    if (HeightMapDataWidget *editor = heightMapEditor())
        editor->updateControls();
    if (ProgramControlPanel *programControl = programControlPanel())
        programControl->updateControlsState();
    // No task is moved, checked, edited or removed under a run.
    if (TaskListWidget *tasks = taskListWidget())
        tasks->setEnabled(!running);
    // The overlay's keyboard line also shows while the controller's state is
    // known, and the jog panel's look depends on the run and the state too.
    showKeyboardControl();
}

// The full refresh: it passes the settings to the 3D view and the panels, then runs the layouts,
// because panels may have changed their size or visibility, and sets the keyboard control last.
void MainView::applySettings()
{
    if (m_visualizer)
        m_visualizer->applySettings();
    // In a fixed order: the console before the override panel, the view
    // panel after both.
    if (StatePanel *state = statePanel())
        state->applySettings();
    if (JogWidget *jog = jogPanel())
        jog->applyButtonSettings();
    if (CoordinateSystemWidget *systems = coordinateSystemWidget())
        systems->applySettings();
    if (Console *panel = console())
        panel->applySettings();
    if (OverridingPanel *overriding = overridingPanel())
        overriding->updateVisibility();
    if (ViewPanel *panel = viewPanel())
        panel->applySettings();
    if (auto *panel = qobject_cast<UserCommandsPanel *>(ui->userCommandsWidget))
        panel->applySettings();
    if (RevolvingAxisPanel *panel = revolvingAxisPanel())
        panel->applySettings();
    if (MacroPanel *panel = macroPanel())
        panel->applySettings();
    if (HeightmapPanel *heightmap = heightMapPanel())
        heightmap->updateVisibility();
    if (HeightMapDataWidget *editor = heightMapEditor())
        editor->applySettings();
    relayout();
    applyKeyboardControl();
}

// The part of applySettings that runs whenever a setting changes. It leaves out the console, the
// view panel and the layouts, among others; the 3D view has its own connection in onInitDone.
void MainView::applyPanelSettings()
{
    if (StatePanel *state = statePanel())
        state->applySettings();
    if (JogWidget *jog = jogPanel())
        jog->applyButtonSettings();
    if (CoordinateSystemWidget *systems = coordinateSystemWidget())
        systems->applySettings();
    if (OverridingPanel *overriding = overridingPanel())
        overriding->updateVisibility();
    if (MacroPanel *panel = macroPanel())
        panel->applySettings();
}

bool MainView::isKeyboardControlOn() const
{
    // The actions' own state counts when they exist, since it decides whether keys are taken; the
    // saved setting stands in until then. The provider is tested first because the accessors go
    // through it.
    if (hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr)
        return actions->isEnabled();
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    return settings && settings->keyboardControl.value();
}

// Connects the hot keys to the view's own functions. The actions are looked up once, during this
// call, so they must be registered before; an id without an action is passed over.
void MainView::connectHotKeys()
{
    hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr;
    if (!actions)
        return;
    auto onStart = [this, actions](int id, std::function<void()> call) {
        if (hotkey::Action *action = actions->action(id))
            connect(action, &hotkey::Action::fired, this, [call]() { call(); });
    };
    // Handled by the view itself, as the setting, the actions and the focus have to change
    // together.
    onStart(hotkey::HotKeys::HOTKEYS_ON_OFF, [this]() { toggleKeyboardControl(); });
    // The window's menu entries of the view toggles are bound to the same
    // actions and flip their settings; the view shows what the settings say,
    // so that a key toggles its panel once, not twice.
    onStart(hotkey::HotKeys::VISUALIZATION, [this]() {
        if (m_visualizer)
            m_visualizer->applySettings();
    });
    onStart(hotkey::HotKeys::CONSOLE, [this]() {
        MainSettings *settings = appMainSettings();
        if (ui && ui->console && settings)
            ui->console->setVisible(settings->panelConsoleVisible.value());
    });
    onStart(hotkey::HotKeys::GCODE_SEND, [this]() {
        // Goes through the panel's own start request rather than starting the program from here.
        if (ProgramControlPanel *panel = programControlPanel())
            panel->requestStart();
    });
    onStart(hotkey::HotKeys::GCODE_INSERT_LINE, [this]() { insertLine(); });
    onStart(hotkey::HotKeys::GCODE_DELETE_LINE, [this]() { deleteLines(); });
}

void MainView::toggleKeyboardControl()
{
    MainSettings *settings = appMainSettings();
    hotkey::Actions *actions = appActions();
    if (!settings || !actions)
        return;
    // Kept because the setting changes on the next line and the old value is needed twice more.
    // From on, the setting becomes false, the actions are switched off and the command line gets
    // the focus; from off, the focus stays where it is.
    const bool wasOn = settings->keyboardControl.value();
    settings->keyboardControl.setValue(!wasOn);
    actions->setEnabled(!wasOn);
    // Back to typing: the console's command line takes the keys.
    if (wasOn) {
        if (Console *panel = console())
            panel->focusCommandLine();
    }
    showKeyboardControl();
}

// Carries the saved setting over to the actions, then shows it. Setting and actions are left alone
// if either is missing, but the display is refreshed all the same.
void MainView::applyKeyboardControl()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr;
    if (settings && actions)
        actions->setEnabled(settings->keyboardControl.value());
    showKeyboardControl();
}

void MainView::showKeyboardControl()
{
    // Reads the state back through isKeyboardControlOn, so callers that change it must have
    // updated the actions before.
    if (m_visualizer)
        m_visualizer->updateOverlayState(isKeyboardControlOn());
    if (JogWidget *jog = jogPanel())
        jog->setOverrided();
}

JogWidget *MainView::jogPanel() const
{
    return ui ? qobject_cast<JogWidget *>(ui->jogWidget) : nullptr;
}

OverridingPanel *MainView::overridingPanel() const
{
    return ui ? qobject_cast<OverridingPanel *>(ui->overridingWidget) : nullptr;
}

ThcPanel *MainView::thcPanel() const
{
    return ui ? qobject_cast<ThcPanel *>(ui->thcWidget) : nullptr;
}

// --- machine dialogs ------------------------------------------------------

void MainView::showAxisCalibration(QWidget *window)
{
    // The calibration is looked up among the window's children; without a window or a calibration
    // no dialog opens.
    auto *calibration = window ? window->findChild<AxisCalibration *>() : nullptr;
    if (!calibration)
        return;
    MainSettings *settings = appMainSettings();
    // The revolving axis panel knows the linear resolutions while X or Y turns a workpiece.
    QPointer<RevolvingAxisPanel> revolving = revolvingAxisPanel();
    // The resolutions are fetched whenever the dialog asks, not now, so they follow the panel's
    // current state. If the panel is gone by then, the saved values are used.
    auto *dialog = new frmAxis(
        calibration,
        [settings, revolving]() { return revolving ? revolving->travelResolutions() : savedTravelResolutions(settings); },
        window);
    connect(dialog, &frmAxis::startCalibrationTest, calibration, &AxisCalibration::testStart);
    connect(dialog, &frmAxis::startRecalculation, calibration, &AxisCalibration::recalculationStart);
    dialog->open();
}

void MainView::showMoveTo()
{
    auto *dialog = new frmMoveTo(appCncDataProvider(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog does not block, so its result is handled here. Deletion on close goes through the
    // event loop, which means the dialog still exists while its command is read.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // Looked up when the dialog ends, not when it opens, as the services may have changed in
        // between.
        IControlFunctions *functions = controlFunctions();
        if (result == QDialog::Accepted && functions)
            functions->moveTo(dialog->command());
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void MainView::showMoveAroundBorders()
{
    IControlFunctions *functions = controlFunctions();
    frmMoveAroundBorders::open(programBounds(), appController(), functions ? functions->jogController() : nullptr,
                               appMainSettings(), this);
}

// Follows the chain from the active program to its drawn geometry. If one link is missing, for
// example because no program is active, the result is a default box, and zeroNaN is applied to
// that as well.
BoundingBox MainView::programBounds() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    ProgramData *data = holder ? holder->activeProgramData() : nullptr;
    const VisualizerProgramData *visual = data ? VisualizerProgramData::of(data) : nullptr;
    const GCodeGeometry *geometry = visual ? visual->geometry() : nullptr;
    BoundingBox bounds = geometry ? geometry->info().bounds() : BoundingBox();
    bounds.zeroNaN();
    return bounds;
}

void MainView::relayout()
{
    for (QLayout *layout : findChildren<QLayout *>()) {
        // Marks the layout as out of date first; activate would otherwise skip a layout it takes
        // for current. Activating then places the widgets at once instead of on a later pass of
        // the event loop.
        layout->update();
        layout->activate();
    }
}

void MainView::setParserState(const QString &text)
{
    // Kept even without a 3D view, so the text is not lost when there is nothing to show it on.
    m_parserState = text;
    if (m_visualizer)
        m_visualizer->setStatusText(text);
}

void MainView::updateToolChangeSettings()
{
    if (auto *panel = qobject_cast<ToolChangePanel *>(ui ? ui->toolChangeWidget : nullptr))
        panel->updateToolChangeSettings();
    // Sent whether or not the panel exists, so other listeners hear of the change too.
    emit toolChangeSettingsChanged();
}
