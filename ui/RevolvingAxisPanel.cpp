/*
 * Computes the steps per unit of a rotary axis from the panel's entries and queues them as setting
 * lines for the board. Edits and the mode switch both enter through updateRevolvingAxisValues(),
 * which fills m_pendingCommands; uploadPendingValues() empties it once a session exists and no
 * configuration read is under way. saveLinearResolutions() copies the board's own X and Y values
 * into the settings, and m_modeOn stops it from storing the rotary value in their place. Switching
 * the mode off queues those kept values again.
 */
#include "ui/RevolvingAxisPanel.h"

#include "execution/ModalFrame.h"

#include "ui_RevolvingAxisPanel.h"

#include "controller/ControllerAccessors.h"
#include "core/FuzzyCompare.h"
#include "core/ObjectHelpers.h"
#include "execution/IMainExecutor.h"
#include "settings/MainSettings.h"
#include "widgets/MessageBoxes.h"
#include "widgets/DoubleValidator.h"
#include "widgets/WidgetUtils.h"

#include <QDebug>
#include <QIntValidator>
#include <QMessageBox>

#include <cmath>
#include <exception>

using controller::config::ConfigKeys;

namespace {

// The entries take "." and "," alike as the decimal separator.
double entryNumber(const QString &text)
{
    // "12,5" and "12.5" both give 12.5. Empty or unreadable text gives 0, which makes the computed
    // resolution zero or not finite, so it is refused later instead of being written.
    bool ok = false;
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

int entryInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString valueText(double value)
{
    return QString::number(value, 'f', 3);
}

// A resolution the board can work with: finite and not 0 once written with
// three decimals.
bool isUsable(double value)
{
    // Below 0.0005 the three decimals of valueText() would read 0.000. The magnitude is tested, so
    // a negative resolution, from a negative reduction gear, is accepted.
    return std::isfinite(value) && std::fabs(value) >= 0.0005;
}

QString settingCommand(int key, double value)
{
    return QStringLiteral("%1=%2").arg(QStringLiteral("$%1").arg(key), valueText(value));
}

} // namespace

// The mode restored from the settings: switching the check box on then is
// not the operator's switching on, so the kept linear values stay as stored.
class RevolvingAxisPanel::ActivateBinder : public ui_binders::Checked<QCheckBox>
{
public:
    ActivateBinder(RevolvingAxisPanel *panel, QCheckBox *box, BaseAttribute<bool> *attribute)
        : Checked<QCheckBox>(box, attribute)
        , m_panel(panel)
    {
    }
    void load() override
    {
        // Setting the check box emits stateChanged within load(), so updateRevolvingAxisValues()
        // runs while the flag is set. The guard clears it however load() is left.
        m_panel->m_restoring = true;
        const ScopeGuard done([this]() { m_panel->m_restoring = false; });
        Checked<QCheckBox>::load();
    }

private:
    RevolvingAxisPanel *m_panel;
};

QList<ui_binders::UIBinder *> settings_adapter::RevolvingAxisPanel::getBinders(Ui::RevolvingAxisPanel *form,
                                                                                MainSettings *settings)
{
    // The adapter is a base of the panel, and the binder needs the panel itself to set its
    // restoring flag. The axis and the entries are listed ahead of the mode, whose switching on
    // reads them.
    auto *panel = static_cast<::RevolvingAxisPanel *>(this);
    return {new ui_binders::CurrentText<QComboBox, QString>(form->cboAxisToRevolve, &settings->revolvingAxisValue),
            new ui_binders::Text<QLineEdit>(form->txtWorkpieceDiameter, &settings->revolvingAxisWorkpieceDiameter),
            new ui_binders::Text<QLineEdit>(form->txtReductionGear, &settings->revolvingAxisReductionGear),
            new ui_binders::Text<QLineEdit>(form->txtMicrostepResolution, &settings->revolvingAxisMicrostepResolution),
            new ::RevolvingAxisPanel::ActivateBinder(panel, form->chkActivateRevolvingAxis,
                                                     &settings->revolvingAxisActivate),
            new ui_binders::Checked<QGroupBox>(form->grpRevolvingAxis, &settings->revolvingAxisPanel)};
}

// The adapter base is built before the member ui is set, so it receives a function that fetches
// the form later, not the pointer itself.
RevolvingAxisPanel::RevolvingAxisPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::RevolvingAxisPanel([this]() { return ui; })
    , ui(new Ui::RevolvingAxisPanel)
{
    ui->setupUi(this);
    // Validators limit typing only; text set by code, such as a restored setting, passes
    // unchecked. The gear's range also includes 0, so the computed value is tested again before
    // use.
    ui->txtWorkpieceDiameter->setValidator(new QIntValidator(1, 9999, this));
    ui->txtReductionGear->setValidator(new DoubleValidator(-99, 99, 2, this));
    ui->txtMicrostepResolution->setValidator(new QIntValidator(1, 99999, this));

    // Each change says in the log which field it came from.
    const auto follow = [this](QWidget *widget, const char *message) {
        // The widget is handed on as the sender because updateRevolvingAxisValues() must tell the
        // mode switch from a mere edit.
        return [this, widget, message]() {
            qDebug() << message;
            updateRevolvingAxisValues(widget);
        };
    };
    connect(ui->cboAxisToRevolve, &QComboBox::currentTextChanged, this,
            follow(ui->cboAxisToRevolve, "updateRevolvingAxisValues1"));
    // editingFinished, unlike textChanged, does not fire per keystroke, so a half-typed number is
    // not written to the board.
    connect(ui->txtWorkpieceDiameter, &QLineEdit::editingFinished, this,
            follow(ui->txtWorkpieceDiameter, "updateRevolvingAxisValues2"));
    connect(ui->txtReductionGear, &QLineEdit::editingFinished, this,
            follow(ui->txtReductionGear, "updateRevolvingAxisValues3"));
    connect(ui->txtMicrostepResolution, &QLineEdit::editingFinished, this,
            follow(ui->txtMicrostepResolution, "updateRevolvingAxisValues4"));
    connect(ui->chkActivateRevolvingAxis, &QCheckBox::stateChanged, this,
            follow(ui->chkActivateRevolvingAxis, "updateRevolvingAxisValues5"));
    blockWheelEvents({ui->cboAxisToRevolve});
    m_refusal = new QMessageBox(QMessageBox::Warning, tr("Revolving axis"), QString(), QMessageBox::Ok, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    giveButtonMnemonics(m_refusal);
    hide();
}

RevolvingAxisPanel::~RevolvingAxisPanel()
{
    delete ui;
}

void RevolvingAxisPanel::onInitDone()
{
    if (controller::Controller *c = appController()) {
        // The end of a read is when the configuration is the board's.
        connect(c, &controller::Controller::readingConfigChanged, this, [this]() {
            // The linear values are kept before the waiting lines go out and change the board.
            // Both calls check for a read under way, so the signal at its start stores no linear
            // value and sends nothing.
            saveLinearResolutions();
            uploadPendingValues();
        });
    }
    if (controller::config::Config *config = appConfig())
        connect(config, &controller::config::Config::changed, this, &RevolvingAxisPanel::saveLinearResolutions);
    // Called once directly, since the configuration may have been read before the connections
    // above existed.
    saveLinearResolutions();
}

double RevolvingAxisPanel::stepsPerUnit(double diameter, double reductionGear, int microsteps)
{
    // With 1600 microsteps, a gear of 3 and a diameter of 50 this is 4800 / 157.08, written as
    // 30.558. A zero diameter gives infinity, or NaN when the product above it is 0 too;
    // isUsable() rejects both.
    return double(microsteps) * reductionGear / (diameter * pi);
}

void RevolvingAxisPanel::saveLinearResolutions()
{
    const controller::config::Config *config = appConfig();
    if (!config)
        return;
    // Taken before the mode is checked, so X or Y may hold the rotary value here;
    // travelResolutions() puts the kept linear ones over them.
    m_travelResolutions = config->travelResolutions();
    // While the mode is on the board holds the rotary value. Before the
    // board's configuration has been read (no session, or a read under way)
    // the values are the defaults of a board type, not this board's.
    controller::Controller *c = appController();
    if (m_modeOn || !c || !c->session() || c->isReadingConfig())
        return;
    MainSettings *settings = appMainSettings();
    if (!settings)
        return;
    const auto keep = [config](int key, SettingsAttribute<double> &attribute) {
        // A configuration not read yet, or a read that failed, says nothing
        // about the board.
        if (!config->isKnown(key))
            return;
        // Caught per key, so an unreadable X value does not prevent Y from being kept. The setting
        // is written only when the value differs.
        try {
            const double value = config->doubleValue(key);
            if (!isEqual(attribute.value(), value))
                attribute.setValue(value);
        } catch (const std::exception &e) {
            qWarning() << "RevolvingAxisPanel: setting" << key << "cannot be read:" << e.what();
        }
    };
    keep(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X, settings->originalGrbl100Value);
    keep(ConfigKeys::AXIS_TRAVEL_RESOLUTION_Y, settings->originalGrbl101Value);
}

void RevolvingAxisPanel::refuse(double value)
{
    m_refusal->setText(tr("A revolving axis with %1 steps per unit cannot be set. Check the workpiece diameter, "
                          "the reduction gear and the microstep resolution.")
                           .arg(std::isfinite(value) ? valueText(value) : tr("infinite")));
    // open() returns at once, so the caller finishes its own cleanup while the message is still on
    // screen.
    m_refusal->open();
}

void RevolvingAxisPanel::updateRevolvingAxisValues(QWidget *sender)
{
    const double diameter = entryNumber(ui->txtWorkpieceDiameter->text());
    const double gear = entryNumber(ui->txtReductionGear->text());
    const int microsteps = entryInteger(ui->txtMicrostepResolution->text());
    const bool active = ui->chkActivateRevolvingAxis->isChecked();
    const QString axis = ui->cboAxisToRevolve->currentText();
    const bool fromSwitch = sender == ui->chkActivateRevolvingAxis;
    qDebug() << "updateRevolvingAxisValues, values: " << axis << diameter << gear << microsteps
             << (active ? "true" : "false");
    MainSettings *settings = appMainSettings();

    if (active) {
        const double value = stepsPerUnit(diameter, gear, microsteps);
        // Must come before m_modeOn is set, because saveLinearResolutions() keeps nothing while
        // the mode is on. It is skipped on a restore, when the board may still hold the rotary
        // value of an earlier session.
        if (fromSwitch && !m_restoring)
            saveLinearResolutions();
        const bool linearKnown = settings && isUsable(settings->originalGrbl100Value.value())
            && isUsable(settings->originalGrbl101Value.value());
        // The linear values are demanded only at the switch: without them, switching off would
        // have nothing to write back. Later edits need just a usable result.
        if (!isUsable(value) || (fromSwitch && !linearKnown)) {
            if (fromSwitch) {
                // Without the blocker, clearing the box would enter this method again as a
                // switching off.
                const QSignalBlocker blocker(ui->chkActivateRevolvingAxis);
                ui->chkActivateRevolvingAxis->setChecked(false);
            }
            if (!isUsable(value)) {
                refuse(value);
            } else {
                m_refusal->setText(tr("The travel resolutions of X and Y are not known yet: connect to the "
                                      "controller before the revolving axis is activated."));
                m_refusal->open();
            }
            qWarning() << "Revolving axis refused: steps per unit" << value << "linear resolutions known" << linearKnown;
            return;
        }
        // Set only after both checks have passed, so a refused switch leaves
        // saveLinearResolutions() following the board.
        if (fromSwitch)
            m_modeOn = true;
        const int key = axis == QLatin1String("X") ? ConfigKeys::AXIS_TRAVEL_RESOLUTION_X
                                                   : ConfigKeys::AXIS_TRAVEL_RESOLUTION_Y;
        // Appended, not replaced: if the diameter goes from 50 to 100 while lines wait,
        // "$100=30.558" is followed by "$100=15.279" and the later one stands.
        m_pendingCommands << settingCommand(key, value);
    } else if (!fromSwitch || !m_modeOn) {
        // An edit while the mode is off, or a switching off of a mode that never took effect,
        // queues nothing; lines still waiting get another chance to go.
        uploadPendingValues();
        return;
    } else {
        m_modeOn = false;
        // Only values the board can take go back; a value never kept is not written as 0.
        const std::pair<int, double> linear[] = {
            {ConfigKeys::AXIS_TRAVEL_RESOLUTION_X, settings ? settings->originalGrbl100Value.value() : 0.0},
            {ConfigKeys::AXIS_TRAVEL_RESOLUTION_Y, settings ? settings->originalGrbl101Value.value() : 0.0}};
        for (const auto &[key, value] : linear) {
            if (isUsable(value))
                m_pendingCommands << settingCommand(key, value);
            else
                qWarning() << "Revolving axis: no linear resolution kept for setting" << key;
        }
    }
    uploadPendingValues();
    qDebug().noquote() << "New values: " << QStringLiteral("(%1)").arg(m_pendingCommands.join(QStringLiteral(", ")));
}

void RevolvingAxisPanel::uploadPendingValues()
{
    controller::Controller *c = appController();
    // Returning here leaves the queue untouched, so the lines wait for the next call that finds
    // the board ready.
    if (!c || !c->session() || c->isReadingConfig())
        return;
    const QStringList commands = m_pendingCommands;
    // Emptied before the lines are handed over, so a call arriving during the send cannot send
    // them twice.
    m_pendingCommands.clear();
    if (commands.isEmpty())
        return;
    qDebug() << "Upload new revolving axis values: " << commands;
    // Settings the board stores: one after the answer to the other, in their
    // turn when another sequence (the session's head switch) holds the board.
    modal_frame::sendLines(c, commands, {}, tr("the rotary axis' resolutions"));
}

void RevolvingAxisPanel::beforeConfigApply(controller::config::Config *difference)
{
    if (!difference || !ui->chkActivateRevolvingAxis->isChecked())
        return;
    MainSettings *settings = appMainSettings();
    // Edits the caller's difference in place. With 30.558 on the board and 80 entered for $100, 80
    // goes into originalGrbl100Value, the key leaves the difference, and switching the mode off
    // later writes "$100=80.000".
    const auto takeOver = [difference, settings](int key, SettingsAttribute<double> &attribute) {
        const QString text = difference->value(key);
        // Checked ahead of the conversion, before the setting or the difference is changed.
        controller::config::checkDouble(text);
        const double value = controller::config::toDouble(text);
        if (!isEqual(attribute.value(), value))
            attribute.setValue(value);
        // The board keeps the rotary value; the new linear one waits for the mode's end.
        difference->remove(key);
    };
    if (!settings)
        return;
    if (difference->contains(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X))
        takeOver(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X, settings->originalGrbl100Value);
    else if (difference->contains(ConfigKeys::AXIS_TRAVEL_RESOLUTION_Y))
        takeOver(ConfigKeys::AXIS_TRAVEL_RESOLUTION_Y, settings->originalGrbl101Value);
}

Vector6D RevolvingAxisPanel::travelResolutions() const
{
    // Without settings the controller's values are returned as last kept, X and Y included.
    Vector6D result = m_travelResolutions;
    if (MainSettings *settings = appMainSettings()) {
        result[0] = float(settings->originalGrbl100Value.value());
        result[1] = float(settings->originalGrbl101Value.value());
    }
    return result;
}

// Connected by its name through setupUi(), so renaming the group box or the slot alone breaks the
// link without a compile error. Only the inner widget is hidden; the group box stays visible to be
// unfolded again.
void RevolvingAxisPanel::on_grpRevolvingAxis_toggled(bool checked)
{
    repolishWidget(ui->widgetRevolvingAxis, false);
    ui->widgetRevolvingAxis->setVisible(checked);
}

void RevolvingAxisPanel::applySettings()
{
    MainSettings *settings = appMainSettings();
    // Without settings the panel stays hidden.
    setVisible(settings && settings->panelRevolvingAxisVisible.value());
}

void RevolvingAxisPanel::updateEnabled()
{
    IMainExecutor *executor = mainExecutor();
    controller::Controller *c = appController();
    // A missing executor counts as not running, while a missing controller disables the body. The
    // group box itself is left enabled, so the panel can be folded during a run.
    ui->widgetRevolvingAxis->setEnabled(!(executor && executor->isRunning()) && c && c->isConnected());
}
