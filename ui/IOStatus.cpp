/*
 * Drives a PinStatus view for the board that is connected. Three kinds of events feed it: a change
 * of board information makes new signal lists and rows, a change of configuration loads the rows
 * again, and status signals update single groups of values. The first two end in showStates,
 * because the status signals alone would leave new rows without values until something changes.
 */
#include "ui/IOStatus.h"

#include "ui_IOStatus.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/IOSignalList.h"
#include "controller/RealTimeCommand.h"
#include "controller/config/Config.h"
#include "ui/PinStatus.h"

IOStatus::IOStatus(QWidget *parent) : QWidget(parent), ui(new Ui::IOStatus)
{
    ui->setupUi(this);
}

IOStatus::~IOStatus()
{
    delete ui;
}

PinStatus *IOStatus::pinStatus() const
{
    return ui->w_pinStatus;
}

void IOStatus::onInitDone()
{
    PinStatus *pins = ui->w_pinStatus;
    pins->setDefaultAlternative(false);
    // A starting type only: onBoardChanged, called further down, replaces both lists with those of
    // the reported type. The command list is set once and stays.
    const int controllerType = int(controller::CncInfoState::DeviceType::CONTROLLER);
    pins->setInputList(createInputSignalList(controllerType, this));
    pins->setOutputList(createOutputSignalList(controllerType, this));
    pins->setCommandList(new RTControllerCommandList(appConnection(), this));
    pins->setColors(Qt::blue, Qt::red);

    if (controller::CncInfo *info = appCncInfo())
        connect(info, &controller::CncInfo::stateChanged, this, &IOStatus::onBoardChanged);
    // Called directly as well, since the board information may have arrived before this connection
    // was made.
    onBoardChanged();

    controller::CncStatus *status = appCncStatus();
    if (status) {
        connect(status, &controller::CncStatus::inputsChanged, this,
                [pins, status]() { pins->updateInputs(*status->inputs()); });
        connect(status, &controller::CncStatus::outputsChanged, this,
                [pins, status]() { pins->updateOutputs(*status->outputs()); });
        const auto lock = [pins, status]() { pins->setOutputsLocked(status->status() == controller::DeviceStatus::HOME); };
        connect(status, &controller::CncStatus::statusChanged, this, lock);
        // Applies the lock at once, in case the machine is already homing when the page is set up.
        lock();
        connect(status, &controller::CncStatus::adcValuesChanged, this,
                [pins, status]() { pins->updateAdcValues(status->adcValues()); });
    }
    if (controller::config::Config *config = appConfig())
        connect(config, &controller::config::Config::changed, this, &IOStatus::onConfigChanged);
    onConfigChanged();
}

// The order matters: the lists come first, then the configuration that is loaded onto them, then
// the analog rows, and the states last, when the rows they belong to exist.
void IOStatus::onBoardChanged()
{
    PinStatus *pins = ui->w_pinStatus;
    controller::CncInfo *info = appCncInfo();
    // Type 0 stands in when there is no board information; the lists are still made and set.
    const int type = info ? info->deviceType() : 0;
    pins->setInputList(createInputSignalList(type, this));
    pins->setOutputList(createOutputSignalList(type, this));
    pins->updateAvailability(info);
    // With no configuration a default one is loaded, so the new lists still go through loadConfig.
    if (controller::config::Config *config = appConfig())
        pins->loadConfig(*config);
    else
        pins->loadConfig(controller::config::Config());
    pins->addAnalogRows(info ? info->adcChannelsCount() : 0);
    showStates();
}

// The board is the same here, so the signal lists and the availability are left alone.
void IOStatus::onConfigChanged()
{
    PinStatus *pins = ui->w_pinStatus;
    if (controller::config::Config *config = appConfig())
        pins->loadConfig(*config);
    controller::CncInfo *info = appCncInfo();
    // Set again after loadConfig, as the rows have been rebuilt; without board information the
    // count is 0.
    pins->addAnalogRows(info ? info->adcChannelsCount() : 0);
    showStates();
}

void IOStatus::showStates()
{
    controller::CncStatus *status = appCncStatus();
    // Without a status object there is nothing to read, and the rows keep what they show.
    if (!status)
        return;
    PinStatus *pins = ui->w_pinStatus;
    pins->updateInputs(*status->inputs());
    pins->updateOutputs(*status->outputs());
    // Rebuilt analog rows would otherwise read "0.0" until a value changes,
    // which a steady input never does.
    pins->updateAdcValues(status->adcValues());
}
