/*
 * Feeds a PinStatus view and a state line from what the controller reports about its extension
 * board. onInitDone sets up the signal lists and the command list first, then loads the
 * configuration and the current states, and connects the signals that keep them fresh. Each
 * connection is paired with a direct call, since a signal tells only of later changes. The lambdas
 * use this object as context, so they are disconnected when it is destroyed.
 */
#include "ui/ExtentionBoardStatus.h"

#include "ui_ExtentionBoardStatus.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/IOSignalList.h"
#include "controller/RealTimeCommand.h"
#include "controller/config/Config.h"
#include "ui/PinStatus.h"
#include "ui/StatusColors.h"

ExtentionBoardStatus::ExtentionBoardStatus(QWidget *parent) : QWidget(parent), ui(new Ui::ExtentionBoardStatus)
{
    ui->setupUi(this);
}

ExtentionBoardStatus::~ExtentionBoardStatus()
{
    delete ui;
}

PinStatus *ExtentionBoardStatus::pinStatus() const
{
    return ui->w_pinStatus;
}

void ExtentionBoardStatus::onInitDone()
{
    PinStatus *pins = ui->w_pinStatus;
    pins->setDefaultAlternative(true);
    // The type is fixed here rather than read from the board information, so the lists stay the
    // same when another board connects.
    const int boardType = int(controller::CncInfoState::DeviceType::EXTENSION_BOARD);
    pins->setInputList(createInputSignalList(boardType, this));
    pins->setOutputList(createOutputSignalList(boardType, this));
    pins->setCommandList(new RTExtBoardCommandList(appConnection(), this));
    pins->setColors(Qt::blue, Qt::red);

    controller::CncStatus *status = appCncStatus();
    if (status)
        connect(status, &controller::CncStatus::extBoardStatusChanged, this, &ExtentionBoardStatus::updateState);
    updateState();

    if (controller::CncInfo *info = appCncInfo()) {
        connect(info, &controller::CncInfo::stateChanged, this, [pins, info]() { pins->updateAvailability(info); });
        pins->updateAvailability(info);
    }

    // The configuration goes first and the states after it, so that rows set up anew show the
    // current inputs and outputs at once instead of waiting for the next change. Without a
    // configuration the states are still passed on.
    const auto reload = [pins, status]() {
        if (controller::config::Config *config = appConfig())
            pins->loadConfig(*config);
        if (status) {
            pins->updateInputs(*status->extBoardInputs());
            pins->updateOutputs(*status->extBoardOutputs());
        }
    };
    if (controller::config::Config *config = appConfig())
        connect(config, &controller::config::Config::changed, this, reload);
    reload();

    if (status) {
        connect(status, &controller::CncStatus::extBoardInputsChanged, this,
                [pins, status]() { pins->updateInputs(*status->extBoardInputs()); });
        connect(status, &controller::CncStatus::extBoardOutputsChanged, this,
                [pins, status]() { pins->updateOutputs(*status->extBoardOutputs()); });
        pins->updateInputs(*status->extBoardInputs());
        pins->updateOutputs(*status->extBoardOutputs());
        // The outputs are locked exactly while the status is HOME; each status change computes
        // this again, so leaving HOME unlocks them.
        const auto lock = [pins, status]() { pins->setOutputsLocked(status->status() == controller::DeviceStatus::HOME); };
        connect(status, &controller::CncStatus::statusChanged, this, lock);
        lock();
    }
}

void ExtentionBoardStatus::updateState()
{
    controller::CncStatus *status = appCncStatus();
    // Without a status object the line reads as disconnected; the text and the colour both come
    // from this one state, so they cannot disagree.
    const controller::DeviceStatus::Status state =
        status ? status->extBoardStatus() : controller::DeviceStatus::DISCONECTED;
    ui->line_state->setText(controller::DeviceStatus::statusText(state));
    ui->line_state->setStyleSheet(statusStyleSheet(state));
}
