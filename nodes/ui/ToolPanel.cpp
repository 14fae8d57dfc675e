/*
 * Keeps the sliders, buttons and page of the tool panel in step with the controller's tool mode
 * and the tool control, and sends slider moves and button clicks back to that control. The
 * constructor leaves the panel disabled; onInitDone() makes the connections and then pulls the
 * first state. The update methods take no values from the signals but read the current state
 * themselves, and pass over absent objects. Where the mode or the active node changes, ranges are
 * set before values.
 */
#include "nodes/ui/ToolPanel.h"

#include "ui_ToolPanel.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/Config.h"
#include "machine/IControlFunctions.h"
#include "machine/IToolControl.h"
#include "nodes/ExecutiveNodeManager.h"
#include "settings/MainSettings.h"
#include "nodes/ui/NodesResources.h"
#include "widgets/WidgetUtils.h"

#include <QDebug>

#include <exception>

using controller::Tool;

namespace {

// Milling and lathe share the spindle slider, its button and the first page, so they are tested
// together.
bool isSpindleMode(Tool::ToolType mode)
{
    return mode == Tool::Milling || mode == Tool::Lathe;
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::ToolPanel::getBinders(Ui::ToolPanel *form, MainSettings *settings)
{
    // The limits as they are now; the values as they are at each load.
    const bool spindleLimits = settings->setSpindleRpmLimits.value();
    // With its limits switched off, the spindle slider starts at 0 to 24000 and the laser slider
    // at 0 to 1000. These hold until updateRanges() finds an active node and sets that node's
    // bounds.
    const int spindleMin = spindleLimits ? settings->spindleSpeedMin.value() : 0;
    const int spindleMax = spindleLimits ? settings->spindleSpeedMax.value() : 24000;
    const bool laserLimits = settings->setLaserPowerLimits.value();
    const int laserMin = laserLimits ? settings->laserPowerMin.value() : 0;
    const int laserMax = laserLimits ? settings->laserPowerMax.value() : 1000;
    SliderBox *spindle = form->slbSpindle;
    SliderBox *laser = form->slbLaser;
    return {(new ui_binders::UIBinder)->setAfterLoad([=]() {
                spindle->setMinimum(spindleMin);
                spindle->setMaximum(spindleMax);
                spindle->setValue(settings->spindleSpeed.value());
            }),
            (new ui_binders::UIBinder)->setAfterLoad([=]() {
                laser->setMinimum(laserMin);
                laser->setMaximum(laserMax);
                laser->setValue(settings->laserPower.value());
            })};
}

// The settings base gets a function instead of the form pointer because bases are constructed
// before the member ui is set. The function may be called only after that.
ToolPanel::ToolPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::ToolPanel([this]() { return ui; })
    , ui(new Ui::ToolPanel)
{
    // Comes before setupUi() so that images the form refers to are already registered when it is
    // built.
    initNodesResources();
    ui->setupUi(this);
    const auto setUpSlider = [this](SliderBox *slider, const QString &title, bool (*forMode)(Tool::ToolType)) {
        slider->setTitle(title);
        slider->setTitleCheckable(false);
        slider->setChecked(true);
        slider->filterWheelEvents();
        // The mode is tested when the signal arrives, not when it is connected. So a change of the
        // spindle slider in laser mode, for example from a new range, sends no speed to the tool.
        connect(slider, &SliderBox::valueChanged, this, [this, slider, forMode]() {
            IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
            if (tool && forMode(toolMode()))
                tool->setSpeed(slider->value());
        });
    };
    setUpSlider(ui->slbSpindle, tr("Speed:"), isSpindleMode);
    setUpSlider(ui->slbLaser, tr("Power:"), [](Tool::ToolType mode) { return mode == Tool::Laser; });
    ui->gb_node->setChecked(false);
    setEnabled(false);
}

ToolPanel::~ToolPanel()
{
    delete ui;
}

// Gives None when there is no configuration, when the key is absent (no board yet) or when reading
// the value throws. Callers then match no tool: sliders and buttons stay as they are and the page
// is hidden.
Tool::ToolType ToolPanel::toolMode() const
{
    const controller::config::Config *config = appConfig();
    if (!config || !config->contains(controller::config::ConfigKeys::TOOL_MODE))
        return Tool::None;
    try {
        return config->toolMode();
    } catch (const std::exception &) {
        return Tool::None;
    }
}

void ToolPanel::onInitDone()
{
    IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
    if (tool) {
        connect(tool, &IToolControl::speedChanged, this, &ToolPanel::updateValue);
        connect(tool, &IToolControl::cncSpeedChanged, this, &ToolPanel::updateCurrentValue);
        connect(tool, &IToolControl::workingChanged, this, &ToolPanel::updateWorking);
    }
    connectAvailability(this, [this]() { updateAvailability(); });
    controller::config::Config *config = appConfig();
    if (config) {
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (!difference || !difference->contains(controller::config::ConfigKeys::TOOL_MODE))
                        return;
                    // The order matters: the page is chosen first, then the slider gets its
                    // bounds, and only then the value that must fit in them. The button follows
                    // because which one is updated depends on the mode.
                    updateMode();
                    updateRanges();
                    updateValue();
                    updateWorking();
                });
    }
    PanelToolSelector *selector = ui->w_nodesSelector;
    // A pick or a box moves the machine; the mode is written only when the
    // machine may take commands.
    selector->setCommandGate([this]() { return canSendCommands(); });
    // The gate is in place before the selector is filled, since without one every command is
    // refused.
    selector->setup(config);
    connect(selector, &PanelToolSelector::toolTypeChanged, this, [this, selector]() {
        controller::config::Config *current = appConfig();
        const std::optional<Tool::ToolType> type = selector->currentToolType();
        if (!current || !type || !current->contains(controller::config::ConfigKeys::TOOL_MODE))
            return;
        // An accepted mode is not shown from here: the configuration announces the change, and the
        // handler above updates the panel. A refused one puts the combo back to the mode the
        // controller has.
        if (canSendCommands())
            current->setToolMode(*type);
        else
            selector->setCurrentToolType(current->toolMode());
    });
    if (ExecutiveNodeManager *manager = appExecutiveNodeManager()) {
        connect(manager, &ExecutiveNodeManager::activeNodeChanged, this, [this]() {
            updateRanges();
            updateValue();
        });
    }
    // The signals connected above report only later changes, so the state that already exists is
    // read once from here on.
    updateMode();
    ui->lbl_a->setColor(Qt::blue, LabelIndicator::Active);
    if (controller::CncStatus *status = appCncStatus())
        connect(status, &controller::CncStatus::thcSignalsChanged, this, &ToolPanel::updateThcIndicator);
    updateThcIndicator();
    updateAvailability();
    updateRanges();
    updateValue();
    updateCurrentValue();
    updateWorking();
}

void ToolPanel::updateMode()
{
    const Tool::ToolType mode = toolMode();
    // The indexes are page positions in the form's stack, so reordering its pages means changing
    // them here too. A mode without a page, None included, hides the whole stack.
    switch (mode) {
    case Tool::Milling:
    case Tool::Lathe:
        ui->stkwTools->setCurrentIndex(0);
        ui->stkwTools->show();
        break;
    case Tool::Laser:
        ui->stkwTools->setCurrentIndex(1);
        ui->stkwTools->show();
        break;
    case Tool::Plasma:
        ui->stkwTools->setCurrentIndex(2);
        ui->stkwTools->show();
        break;
    default:
        ui->stkwTools->hide();
        break;
    }
}

void ToolPanel::updateRanges()
{
    ExecutiveNodeManager *manager = appExecutiveNodeManager();
    executivenode::ExecutiveNode *node = manager ? manager->activeNode() : nullptr;
    // Without an active node the sliders keep the bounds they had last.
    if (!node)
        return;
    MainSettings *settings = appMainSettings();
    const bool spindleLimits = settings && settings->setSpindleRpmLimits.value();
    const bool laserLimits = settings && settings->setLaserPowerLimits.value();
    // Each tool's switch picks both bounds from one source, never a mix. With spindle limits on
    // and a maximum of 18000 in the settings, a node that allows 24000 still gets 18000; with them
    // off it gets 24000.
    ui->slbSpindle->setMaximum(spindleLimits ? settings->spindleSpeedMax.value() : node->maxSpindleRpm());
    ui->slbSpindle->setMinimum(spindleLimits ? settings->spindleSpeedMin.value() : node->minSpindleRpm());
    ui->slbLaser->setMaximum(laserLimits ? settings->laserPowerMax.value() : node->maxLaserPower());
    ui->slbLaser->setMinimum(laserLimits ? settings->laserPowerMin.value() : node->minLaserPower());
}

void ToolPanel::updateValue()
{
    IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
    if (!tool)
        return;
    const int value = tool->speed();
    const Tool::ToolType mode = toolMode();
    if (isSpindleMode(mode))
        ui->slbSpindle->setValue(value);
    else if (mode == Tool::Laser)
        ui->slbLaser->setValue(value);
    // While synced, the current value is the set speed itself, so a new set speed must move the
    // current mark as well.
    if (tool->isSpeedSynced())
        updateCurrentValue();
    qDebug() << "[tool_panel]"
             << "Update tool slb value to" << value;
}

void ToolPanel::updateCurrentValue()
{
    IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
    if (!tool)
        return;
    // With a set speed of 12000 and a reported one of 11800, the mark stands at 12000 while synced
    // and at 11800 otherwise.
    const int value = tool->isSpeedSynced() ? tool->speed() : tool->cncSpeed();
    const Tool::ToolType mode = toolMode();
    if (isSpindleMode(mode))
        ui->slbSpindle->setCurrentValue(value);
    else if (mode == Tool::Laser)
        ui->slbLaser->setCurrentValue(value);
    qDebug() << "[tool_panel]"
             << "Update tool slb current value to" << value;
}

// Only the button of the present mode is updated, so a mode change has to call this again. Without
// a tool control the button is released. setChecked() does not emit clicked(), so showing the
// state cannot toggle the tool.
void ToolPanel::updateWorking()
{
    IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
    const bool working = tool && tool->isWorking();
    const Tool::ToolType mode = toolMode();
    if (isSpindleMode(mode))
        ui->cmdSpindle->setChecked(working);
    else if (mode == Tool::Laser)
        ui->cmdLaser->setChecked(working);
    else if (mode == Tool::Plasma)
        ui->cmdPlasma->setChecked(working);
    qDebug() << "[tool_panel]"
             << "updateWorking mode=" << Tool::typeText(mode) << "working=" << (working ? 1 : 0);
}

void ToolPanel::updateAvailability()
{
    controller::Controller *c = appController();
    // Two separate conditions: readiness opens or folds the group, while the right to toggle the
    // tool enables the panel. A ready controller can therefore show an open but disabled panel.
    // Each call overrides a fold made by hand.
    ui->gb_node->setChecked(c && c->isReady());
    IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
    setEnabled(tool && tool->canToggleTool());
}

void ToolPanel::updateThcIndicator()
{
    controller::CncStatus *status = appCncStatus();
    // Without a status the signal counts as absent. Only the presence of the letter matters, not
    // its place or the other letters in the string.
    const bool arcOk = status && status->thcSignals().contains(QLatin1Char('A'));
    ui->lbl_a->setState(0, arcOk ? QStringLiteral(" ") : QString(), false);
}

void ToolPanel::on_gb_node_toggled(bool on)
{
    ui->w_content->setVisible(on);
    repolishWidget(this, false);
}

// Shared by the three buttons; the mode is not passed on, as the tool control decides what to
// switch. A checkable button has already flipped itself by the click, and with no tool control the
// refresh below simply releases it.
void ToolPanel::toggleTool()
{
    IToolControl *tool = controlFunctions() ? controlFunctions()->toolControl() : nullptr;
    if (tool)
        tool->toolToggle();
    // The button shows whether the tool works, which the status report tells.
    updateWorking();
}

void ToolPanel::on_cmdSpindle_clicked()
{
    toggleTool();
}

void ToolPanel::on_cmdLaser_clicked()
{
    toggleTool();
}

void ToolPanel::on_cmdPlasma_clicked()
{
    toggleTool();
}
