/*
 * Keeps three buttons in step with the controller and turns the operator's clicks into setting
 * writes or a command. Two of them follow the configuration: a click writes a value there, and the
 * change signal brings the new state back through updateFromConfig(). The third follows the
 * controller's status and sends its command directly. onInitDone() reads the first state and makes
 * the connections, while updateControlsState() and applySettings() wait to be called from outside.
 */
#include "ui/UserCommandsPanel.h"

#include "ui_UserCommandsPanel.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/connection/Connection.h"
#include "settings/MainSettings.h"
#include "ui/UiResources.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WidgetUtils.h"

#include <QDebug>
#include <QMessageBox>

using controller::config::ConfigKeys;

QList<ui_binders::UIBinder *> settings_adapter::UserCommandsPanel::getBinders(Ui::UserCommandsPanel *form,
                                                                               MainSettings *settings)
{
    return {new ui_binders::Checked<QGroupBox>(form->grpUserCommands, &settings->userCommandsPanel)};
}

// The adapter base gets a lambda instead of the pointer because bases are built before ui is set;
// the lambda may be called only after that.
UserCommandsPanel::UserCommandsPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::UserCommandsPanel([this]() { return ui; })
    , ui(new Ui::UserCommandsPanel)
{
    // Images carried by a static library have to be registered before the form that uses them is
    // set up.
    initUiResources();
    ui->setupUi(this);
    m_busyMessage = new QMessageBox(QMessageBox::Critical, windowTitle(), tr("Action forbidden, controller is busy."),
                                    QMessageBox::Ok, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    giveButtonMnemonics(m_busyMessage);
    hide();
}

UserCommandsPanel::~UserCommandsPanel()
{
    delete m_busyMessage;
    delete ui;
}

void UserCommandsPanel::onInitDone()
{
    attach(this);
    if (isPortrait())
        stackGridWidgets(ui->gridLayout_70);
    controller::config::Config *config = appConfig();
    if (config) {
        // The whole configuration stands in for a difference here, so each button starts from its
        // key if the configuration holds it.
        updateFromConfig(*config);
        connect(config, &controller::config::Config::changed, this,
                [this](const controller::config::Config::SPtr &difference) {
                    if (difference)
                        updateFromConfig(*difference);
                });
    }
    updateMobileAppState();
    if (controller::CncStatus *status = appCncStatus())
        connect(status, &controller::CncStatus::mpgChanged, this, &UserCommandsPanel::updateMobileAppState);
}

void UserCommandsPanel::updateFromConfig(const controller::config::Config &config)
{
    // The difference only says which keys changed; the values are the current configuration's.
    const controller::config::Config *current = appConfig();
    if (!current)
        return;
    // setChecked() raises toggled but not clicked, and the slots that write these two settings
    // hang on clicked, so following the configuration never writes back to it. For example, a
    // difference with only SOFT_LIMITS_ENABLE sets cmdSoftLimits and leaves cmdDisableSteppers as
    // it was.
    if (config.contains(ConfigKeys::SOFT_LIMITS_ENABLE) && current->contains(ConfigKeys::SOFT_LIMITS_ENABLE))
        ui->cmdSoftLimits->setChecked(current->softLimitsEnable());
    if (config.contains(ConfigKeys::DISABLE_STEPPERS_CHECKED) && current->contains(ConfigKeys::DISABLE_STEPPERS_CHECKED))
        ui->cmdDisableSteppers->setChecked(current->disableSteppersChecked());
}

void UserCommandsPanel::updateMobileAppState()
{
    controller::CncStatus *status = appCncStatus();
    const bool mpg = status && status->isMpgControl();
    // Following the report must not read as the operator's unchecking.
    const QSignalBlocker blocker(ui->cmdMobileApp);
    ui->cmdMobileApp->setChecked(mpg);
    ui->cmdMobileApp->setToolTip(mpg ? tr("Deactivate mobile app") : tr("Mobile app not active"));
}

// Only unchecking acts. In Idle or Alarm the command goes out and the button stays unchecked.
// Otherwise, a missing controller or status included, the button is checked again with its signals
// blocked, so that this slot is not entered a second time, and the message appears.
void UserCommandsPanel::on_cmdMobileApp_toggled(bool checked)
{
    if (checked)
        return;
    controller::CncStatus *status = appCncStatus();
    controller::Controller *c = appController();
    if (c && status && status->isIdleOrAlarm()) {
        // The send queue lets this one through while the pendant has control.
        c->send(QStringLiteral("$MPG=0"), controller::command::TCommandContext());
        return;
    }
    {
        const QSignalBlocker blocker(ui->cmdMobileApp);
        ui->cmdMobileApp->setChecked(true);
    }
    // open() returns at once, so the panel goes on following the controller while the message
    // shows.
    m_busyMessage->open();
}

void UserCommandsPanel::writeSetting(int key, int value)
{
    controller::config::Config *config = appConfig();
    if (!config)
        return;
    // The configuration reports the change (one scope per write, unless a
    // batch is open), and the controller writes it to the board.
    config->setValue(key, value);
}

void UserCommandsPanel::on_cmdSoftLimits_clicked(bool checked)
{
    writeSetting(ConfigKeys::SOFT_LIMITS_ENABLE, checked ? 1 : 0);
}

void UserCommandsPanel::on_cmdDisableSteppers_clicked(bool checked)
{
    writeSetting(ConfigKeys::DISABLE_STEPPERS_CHECKED, checked ? 0 : 7);
}

void UserCommandsPanel::on_grpUserCommands_toggled(bool checked)
{
    repolishWidget(ui->widgetUserCommands, false);
    ui->widgetUserCommands->setVisible(checked);
}

void UserCommandsPanel::updateControlsState()
{
    const bool canSend = canSendCommands();
    ui->cmdDisableSteppers->setEnabled(canSend);
    ui->cmdSoftLimits->setEnabled(canSend);
    controller::connection::Connection *link = appConnection();
    controller::CncStatus *status = appCncStatus();
    // A busy controller does not disable this button: the machine's state is looked at when the
    // button is unchecked, and the operator then gets the message.
    ui->cmdMobileApp->setEnabled(link && link->isConnected() && status && !status->isHostControl());
}

void UserCommandsPanel::applySettings()
{
    MainSettings *settings = appMainSettings();
    setVisible(settings && settings->panelUserCommandsVisible.value());
}
