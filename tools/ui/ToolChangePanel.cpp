/*
 * Shows the live state of the tool changer and starts its macros. onInitDone makes the lasting
 * connections, and each new session reloads the settings, which rebuild the holder grid and give
 * the lamps and switches their ids. After that, board status drives the lamps and switches, while
 * the tool in the spindle comes from the script variables. A macro button runs a temporary copy of
 * a library macro; the start and done events mark the button and finally remove the copy. The
 * holder menu goes through the same buttons.
 */
#include "tools/ui/ToolChangePanel.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "controller/DeviceStatus.h"
#include "controller/IOState.h"
#include "controller/RealTimeCommand.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "execution/IMainExecutor.h"
#include "execution/ScriptVars.h"
#include "macros/MacroManager.h"
#include "settings/ToolHoldersSettings.h"
#include "tools/ToolsResources.h"
#include "ui_ToolChangePanel.h"
#include "widgets/LabelIndicator.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/WidgetUtils.h"

#include <QDebug>
#include <QMenu>
#include <QUuid>

namespace {

// Shared by the holder lamps and the sensor lamps.
const QColor activeBlue(Qt::blue);

// Without board information the settings are looked up under controller id 0.
int controllerIdNow()
{
    controller::CncInfo *info = appCncInfo();
    return info ? info->controllerId() : 0;
}

} // namespace

ToolChangePanel::ToolChangePanel(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ToolChangePanel)
{
    initToolsResources();
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("toolChangeWidget"));
    // Stays hidden until updateToolChangeSettings finds a change type and tool mode that need the
    // panel.
    hide();
}

ToolChangePanel::~ToolChangePanel()
{
    delete m_ui;
}

// To be called once, when the controller, configuration, executor and script variables exist. One
// that is null here is skipped and not connected later, and a second call would double the
// connections.
void ToolChangePanel::onInitDone()
{
    for (int r = 0; r < m_ui->gl_toolGrid->rowCount(); ++r) {
        clearGridCell(m_ui->gl_toolGrid, r, 0);
        clearGridCell(m_ui->gl_toolGrid, r, 1);
    }
    controller::Controller *c = appController();
    if (c)
        // Queued: the main window binds the board's record on the same signal.
        connect(c, &controller::Controller::newSession, this, &ToolChangePanel::onSessionStarted,
                Qt::QueuedConnection);
    if (controller::config::Config *config = appConfig()) {
        connect(config, &controller::config::Config::changed, this,
                [this](controller::config::Config::SPtr difference) {
                    // Of the configuration, only the tool mode decides whether the panel is shown,
                    // so other changes do not trigger a reload.
                    if (difference && difference->contains(int(controller::config::ConfigKeys::TOOL_MODE)))
                        updateToolChangeSettings();
                });
    }
    for (ToggleSwitch *sw : {m_ui->switchCollet, m_ui->switchBasket, m_ui->switchBrush}) {
        // The id is read at the time of the click. The groups can therefore be given other outputs
        // by a settings reload without connecting again.
        connect(sw, &ToggleSwitch::clicked, this, [this, sw]() {
            // The byte toggles the output whatever the switch shows; only
            // while commands may be sent.
            if (m_commands && canSendCommands())
                m_commands->send(sw->id(), true);
        });
    }
    if (c)
        m_commands = new RTControllerCommandList(c->connection(), this);
    connectMacroButtons();
    if (IMainExecutor *executor = mainExecutor()) {
        connect(executor->events(), &MainExecutorEvents::macroStarted, this, &ToolChangePanel::onMacroStarted);
        connect(executor->events(), &MainExecutorEvents::macroDone, this, &ToolChangePanel::onMacroDone);
    }
    // The tool in the spindle is the program's: the board's "T:" field is
    // only its last selection.
    if (ScriptVars *vars = scriptVars())
        connect(vars, &ScriptVars::toolChanged, this, &ToolChangePanel::showSpindleTool);
    // toolChanged reports only later changes, so the present tool is shown here.
    showSpindleTool();
    updateSwitchesEnabled();
}

void ToolChangePanel::onSessionStarted()
{
    updateToolChangeSettings();
    // Sessions can start many times. The settings are reloaded for each, but the status
    // connections below must be made once, or every change would be handled several times.
    if (m_statusFollowed)
        return;
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    // Set only when there is a status object, so a session without one leaves the next session
    // free to try again.
    m_statusFollowed = true;
    connect(status, &controller::CncStatus::inputsChanged, this,
            [this, status]() { updateInputPinStatus(status->inputs()); });
    connect(status, &controller::CncStatus::statusChanged, this, &ToolChangePanel::updateSwitchesEnabled);
    // The macro buttons depend on the executor, the switches on whether commands can be sent; both
    // are worked out again here.
    connectAvailability(this, [this]() {
        IMainExecutor *executor = mainExecutor();
        const bool on = executor && executor->canToggleMacro();
        m_ui->w_macroBtns->setEnabled(on);
        m_ui->w_toolNumber->setEnabled(on);
        updateSwitchesEnabled();
    });
    connect(status, &controller::CncStatus::outputsChanged, this,
            [this, status]() { updateOutputPinStatus(status->outputs()); });
    updateSwitchesEnabled();
}

// Type 1 is the automatic change and type 2 the manual one; any other type hides the panel
// whatever the tool mode.
bool ToolChangePanel::shouldShow(int toolChangeType)
{
    if (toolChangeType != 1 && toolChangeType != 2)
        return false;
    controller::config::Config *config = appConfig();
    // A board that gives no tool mode is taken as a mill.
    controller::Tool::ToolType mode = controller::Tool::Milling;
    if (config && config->contains(int(controller::config::ConfigKeys::TOOL_MODE)))
        mode = config->toolMode();
    return mode == controller::Tool::Milling || mode == controller::Tool::Lathe;
}

void ToolChangePanel::updateToolChangeSettings()
{
    const QList<ToolChangeParams> rows = ToolChangeParamsSettings().loadParams(controllerIdNow());
    // With no stored row the panel stays as it is, shown or hidden.
    if (rows.isEmpty())
        return;
    const ToolChangeParams &p = rows.first();
    if (!shouldShow(p.tcType())) {
        hide();
        return;
    }
    show();
    updateHolders(p);
    updateColletGroup(p);
    updateBasketGroup(p);
    updateBrushGroup(p);
    updateMacroButtons(p);
    // Last, because the holder lamps have just been made anew and the other lamps and switches may
    // have new ids, so none of them shows the current state yet.
    refreshFromStatus();
}

// Rebuilds the grid from scratch. Row 0 is the title and holder k sits in row k with lamp id k;
// showSpindleTool relies on this when it passes a row number on as a lamp id.
void ToolChangePanel::updateHolders(const ToolChangeParams &p)
{
    QGridLayout *grid = m_ui->gl_toolGrid;
    // A grid layout never lowers its row count, so rows left from a longer holder list are visited
    // too. Code that walks the grid must expect empty cells for the same reason.
    for (int r = 0; r < grid->rowCount(); ++r) {
        clearGridCell(grid, r, 0);
        clearGridCell(grid, r, 1);
    }
    m_ui->w_holders->setVisible(p.tcType() == 1);
    if (p.tcType() != 1)
        return;
    auto *title = new QLabel(tr("Holders"), m_ui->w_holders);
    grid->addWidget(title, 0, 0, 1, 2, Qt::AlignLeft);
    int k = 0;
    // k counts the holders in loading order and is not the tool number. Holders with tools 5, 0
    // and 12 become rows 1 to 3 with the lamp texts "5", nothing and "12".
    for (const ToolHolderRecord &h : ToolHoldersSettings().loadHolders(p.controllerId())) {
        ++k;
        grid->addWidget(new QLabel(QString::number(k) + QLatin1Char(':'), m_ui->w_holders), k, 0);
        // The lamp's text is where the tool number is kept: showSpindleTool,
        // highlightToolInHolders and the menu all read it back. An empty holder has to stay
        // without text so that they pass over it.
        auto *lamp = new LabelIndicator(m_ui->w_holders, k, 60, 10,
                                        h.toolDbNo() != 0 ? QString::number(h.toolDbNo()) : QString());
        lamp->setObjectName(QStringLiteral("holder%1").arg(k));
        lamp->setColor(activeBlue, 0);
        lamp->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lamp, &QWidget::customContextMenuRequested, this, &ToolChangePanel::showHolderMenu);
        grid->addWidget(lamp, k, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
}

// An id of -1 means that no sensor is assigned: the row is hidden and its lamp keeps the id it
// had.
void ToolChangePanel::setupIndicatorRow(QWidget *row, int id)
{
    row->setVisible(id != -1);
    if (id == -1)
        return;
    if (auto *lamp = row->findChild<LabelIndicator *>()) {
        lamp->setId(id);
        lamp->setColor(activeBlue, 0);
    }
}

void ToolChangePanel::updateColletGroup(const ToolChangeParams &p)
{
    m_ui->w_collet->setVisible(p.tcType() == 1);
    // With the sensor check off, both rows are hidden even if inputs are stored. The basket and
    // brush groups need no such step, since their switch-on setting hides the whole group.
    const bool sensors = p.needCheckToolSensors() != 0;
    setupIndicatorRow(m_ui->w_clampled, sensors ? p.toolCatchInputId() : -1);
    setupIndicatorRow(m_ui->w_released, sensors ? p.toolReleaseInputId() : -1);
    // This is the number that a click on the switch sends.
    m_ui->switchCollet->setId(p.toolCtrlOutputId());
    m_ui->switchCollet->setCheckedColor(Qt::red);
}

void ToolChangePanel::updateBasketGroup(const ToolChangeParams &p)
{
    m_ui->w_toolBasket->setVisible(p.enableToolBasketControl() != 0 && p.tcType() == 1);
    setupIndicatorRow(m_ui->w_opened, p.basketOnInputId());
    setupIndicatorRow(m_ui->w_closed, p.basketOffInputId());
    m_ui->switchBasket->setId(p.basketCtrlOutputId());
    m_ui->switchBasket->setCheckedColor(Qt::red);
}

void ToolChangePanel::updateBrushGroup(const ToolChangeParams &p)
{
    m_ui->w_brush->setVisible(p.enableBrushControl() != 0 && p.tcType() == 1);
    setupIndicatorRow(m_ui->w_up, p.brushUpInputId());
    setupIndicatorRow(m_ui->w_down, p.brushDownInputId());
    m_ui->switchBrush->setId(p.brushCtrlOutputId());
    m_ui->switchBrush->setCheckedColor(Qt::red);
}

// The buttons follow the change type. A manual change shows exactly one of btn_measureManual and
// btn_remWorkZ, depending on whether the length compensation comes from the tool database.
void ToolChangePanel::updateMacroButtons(const ToolChangeParams &p)
{
    const bool automatic = p.tcType() == 1;
    const bool manual = p.tcType() == 2;
    m_ui->btn_set->setVisible(true);
    m_ui->btn_catch->setVisible(automatic);
    m_ui->btn_drop->setVisible(automatic);
    m_ui->btn_measureAuto->setVisible(automatic);
    m_ui->btn_measureManual->setVisible(manual && p.manualtcTloFromToolDb());
    m_ui->btn_remWorkZ->setVisible(manual && !p.manualtcTloFromToolDb());
}

void ToolChangePanel::refreshFromStatus()
{
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    // Either state may be null; the two update methods return without touching anything then.
    updateInputPinStatus(status->inputs());
    updateOutputPinStatus(status->outputs());
    showSpindleTool();
}

void ToolChangePanel::showSpindleTool()
{
    ScriptVars *vars = scriptVars();
    if (!vars)
        return;
    const int tool = vars->currentTool();
    // The holder row that holds the tool, for its lamp.
    int holder = 0;
    QGridLayout *grid = m_ui->gl_toolGrid;
    // Starts below the title and stops at the first match, so of two holders with the same tool
    // the upper one is lit.
    for (int r = 1; r < grid->rowCount() && holder == 0; ++r) {
        QLayoutItem *item = grid->itemAtPosition(r, 1);
        auto *lamp = item ? qobject_cast<LabelIndicator *>(item->widget()) : nullptr;
        bool ok = false;
        // An empty holder converts to 0, and ok keeps it from matching. toInt has to stay to the
        // left of ok, because it is what sets it. With tools 5, none and 12 in the grid, tool 12
        // gives holder 3.
        if (lamp && lamp->text().toInt(&ok) == tool && ok && tool > 0)
            holder = r;
    }
    // Has to come before the question mark is added, because it writes the plain number into the
    // same label.
    updateCurrentActiveHolder(qMakePair(tool, holder));
    // A guess is no tool in the spindle: it is shown as one.
    if (!vars->isToolKnown())
        m_ui->lbl_toolNumber->setText(tr("%1?").arg(tool));
    // A request for the tool already in the spindle is hidden only if that tool is certain. With
    // tool 5 known, a request for 5 shows nothing and one for 7 shows 7; if 5 is a guess, the
    // request for 5 is shown too.
    const bool requested = vars->isToolRequested() && (vars->newTool() != tool || !vars->isToolKnown());
    m_ui->lbl_requestedTool->setText(requested ? tr("(requested: %1)").arg(vars->newTool()) : QString());
    m_ui->lbl_requestedTool->setVisible(requested);
}

// Each button must be listed once. If btn_set were also a child of w_macroBtns it would be
// connected twice, and one click would run the handler twice.
QList<QToolButton *> ToolChangePanel::macroButtons() const
{
    QList<QToolButton *> buttons = m_ui->w_macroBtns->findChildren<QToolButton *>();
    buttons << m_ui->btn_set;
    return buttons;
}

void ToolChangePanel::connectMacroButtons()
{
    for (QToolButton *button : macroButtons()) {
        connect(button, &QToolButton::clicked, this, [this, button]() {
            // Name and number are read from the button's properties at each click, which lets
            // showHolderMenu lend a button a tool number for a single run.
            runToolChangeMacro(button->property("name").toString(), button->property("number").toInt(), button);
        });
    }
}

void ToolChangePanel::runToolChangeMacro(const QString &name, int number, QToolButton *sender)
{
    IMainExecutor *executor = mainExecutor();
    if (!executor)
        return;
    // A click during a run stops the macro and starts nothing, so the button that started it
    // doubles as its stop button.
    if (executor->isRunning()) {
        executor->stopMacro();
        return;
    }
    MacroManager *macros = MacroManager::instance();
    const Macro *found = macros ? macros->macroByName(name) : nullptr;
    // Also covers a missing macro manager, so macros is not null further down.
    if (!found) {
        qCritical() << QStringLiteral("Macro %1 is not defined").arg(name);
        return;
    }
    QString script = found->script();
    // Changes a local copy of the text; the library macro keeps its placeholder. With number 5,
    // "T%USER_SELECTED_TOOL" becomes "T5".
    script.replace(QStringLiteral("%USER_SELECTED_TOOL"), QString::number(number));
    const QUuid id = QUuid::createUuid();
    // Stored before the run starts, because onMacroStarted finds the button by this id.
    if (sender)
        sender->setProperty("macroId", id);
    auto *copy = new MacroAction(id, 0, 0, QString(), QString(), script);
    copy->setTemporary(true);
    // Run as the library macro it is a copy of: in millimetres, and the tool
    // in the spindle known first when it moves tools.
    copy->setRunFrame(found->runFrame());
    // runMacro is given only the id, so the copy has to be registered before it.
    macros->addMacro(copy);
    executor->runMacro(id);
}

void ToolChangePanel::onMacroStarted(const QString &id)
{
    for (QToolButton *button : macroButtons()) {
        // Every run has a new id, so an old id left on another button does not match. For a macro
        // started elsewhere no button matches and all are disabled.
        if (button->property("macroId").toUuid().toString() == id)
            addStyleClass(button, QStringLiteral("danger"), true);
        else
            button->setEnabled(false);
    }
}

void ToolChangePanel::onMacroDone(const QString &id)
{
    // The copy made for a button lives for its one run.
    if (MacroManager *macros = MacroManager::instance())
        macros->removeTemporaryMacro(QUuid(id));
    for (QToolButton *button : macroButtons()) {
        removeStyleClass(button, QStringLiteral("danger"), true);
        // Sets only the button's own flag. While w_macroBtns is disabled, the buttons inside it
        // stay unusable.
        button->setEnabled(true);
    }
    m_ui->btn_set->setEnabled(true);
}

void ToolChangePanel::showHolderMenu(const QPoint &pos)
{
    // sender() is valid only while a signal is being handled, so this slot must not be called
    // directly.
    auto *lamp = qobject_cast<LabelIndicator *>(sender());
    if (!lamp || lamp->text().isEmpty())
        return;
    // Read before the menu opens: exec runs its own event loop, during which a reload can clear
    // the holder grid. The lamp is not used once the menu has closed.
    const int tool = lamp->text().toInt();
    QMenu menu(this);
    QAction *measure = menu.addAction(tr("Measure"));
    QAction *catchTool = menu.addAction(tr("Catch"));
    QAction *set = menu.addAction(tr("Set"));
    QAction *chosen = menu.exec(lamp->mapToGlobal(pos));
    // Closing the menu without a choice gives null, which equals none of the actions, so no button
    // is picked.
    QToolButton *button = chosen == measure ? m_ui->btn_measureAuto
                          : chosen == catchTool ? m_ui->btn_catch
                          : chosen == set ? m_ui->btn_set
                                          : nullptr;
    if (!button)
        return;
    button->setProperty("number", tool);
    // The handler runs inside this emit and has read the number by the time it returns. Resetting
    // it afterwards keeps the tool out of a later click on the button itself.
    emit button->clicked(false);
    button->setProperty("number", -1);
}

// With resetAll every lamp below parent is switched off and states is ignored. Otherwise each lamp
// is offered the entries in key order until its setState accepts one.
void ToolChangePanel::applyIndicatorStates(QWidget *parent, const QMap<int, QString> &states, bool active,
                                           bool resetAll)
{
    for (LabelIndicator *lamp : parent->findChildren<LabelIndicator *>()) {
        if (resetAll) {
            lamp->setInactive();
            lamp->update();
            continue;
        }
        for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
            if (lamp->setState(it.key(), it.value(), active))
                break;
        }
    }
}

// The counterpart of applyIndicatorStates for switches, without a reset.
void ToolChangePanel::applySwitchStates(QWidget *parent, const QMap<int, QString> &states, bool active)
{
    for (ToggleSwitch *sw : parent->findChildren<ToggleSwitch *>()) {
        for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
            if (sw->setState(it.key(), it.value(), active))
                break;
        }
    }
}

void ToolChangePanel::updateInputPinStatus(controller::IOState *state)
{
    if (!state)
        return;
    const QMap<int, QString> states = state->activeSignals();
    // The holder lamps are left out on purpose: their ids are row numbers, so an active input 2
    // could otherwise light holder 2.
    for (QWidget *group : {m_ui->w_collet, m_ui->w_toolBasket, m_ui->w_brush})
        applyIndicatorStates(group, states, false, false);
}

void ToolChangePanel::updateOutputPinStatus(controller::IOState *state)
{
    if (!state)
        return;
    const QMap<int, QString> states = state->activeSignals();
    // Outputs drive only the switches, inputs only the lamps, so a switch shows the reported
    // output and not the last click.
    for (QWidget *group : {m_ui->w_collet, m_ui->w_toolBasket, m_ui->w_brush})
        applySwitchStates(group, states, false);
}

void ToolChangePanel::disableAllSwitches(bool disable)
{
    for (ToggleSwitch *sw : {m_ui->switchCollet, m_ui->switchBasket, m_ui->switchBrush})
        sw->setEnabled(!disable);
}

// Run on every status and availability change, so the switches follow canSendCommands in both
// directions.
void ToolChangePanel::updateSwitchesEnabled()
{
    disableAllSwitches(!canSendCommands());
}

// Takes the tool number first and its holder row second. For (12, 3) all holder lamps go off, lamp
// 3 is lit, holders with tool 12 turn bold and the label reads 12. Lamp ids start at 1, so row 0
// means no holder.
void ToolChangePanel::updateCurrentActiveHolder(QPair<int, int> n)
{
    applyIndicatorStates(m_ui->w_holders, {}, false, true);
    applyIndicatorStates(m_ui->w_holders, {{n.second, QString()}}, true, false);
    highlightToolInHolders(n.first);
    m_ui->lbl_toolNumber->setText(QString::number(n.first));
}

// Compares by tool number and not by row, so every holder with this tool turns bold even though
// only one lamp is lit.
void ToolChangePanel::highlightToolInHolders(int toolNumber)
{
    QGridLayout *grid = m_ui->gl_toolGrid;
    for (int r = 1; r < grid->rowCount(); ++r) {
        QLayoutItem *item = grid->itemAtPosition(r, 1);
        auto *lamp = item ? qobject_cast<LabelIndicator *>(item->widget()) : nullptr;
        if (!lamp)
            continue;
        bool ok = false;
        const int shown = lamp->text().toInt(&ok);
        // Without ok, an empty holder would count as tool 0. The empty style sheet takes the bold
        // off a holder that was marked before.
        lamp->setStyleSheet(ok && shown == toolNumber ? QStringLiteral("font-weight: bold") : QString());
    }
}
