/*
 * Turns each status report into the state and pins of the extension board. The pin objects signal
 * their own changes, which are logged and passed on; the state is compared here. Pins are updated
 * before the state, so a slot on statusChanged already sees the new pins.
 */
#include "controller/ExtentionStatus.h"

#include <QDebug>

namespace controller {

ExtentionStatus::ExtentionStatus(QObject *parent)
    : QObject(parent)
    , m_inputs(new BoardInputsState)
    , m_outputs(new BoardOutputsState)
{
    connect(m_inputs, &IOState::changed, this, [this]() {
        qDebug() << "[ext.status]" << "Ext. board inputs changed:" << m_inputs->states();
        emit inputsChanged();
    });
    connect(m_outputs, &IOState::changed, this, [this]() {
        qDebug() << "[ext.status]" << "Ext. board outputs changed:" << m_outputs->states();
        emit outputsChanged();
    });
}

ExtentionStatus::~ExtentionStatus()
{
    // Readers that hold the pointers get one more turn of the event loop.
    m_inputs->deleteLater();
    m_outputs->deleteLater();
}

void ExtentionStatus::reset()
{
    m_inputs->clearStates();
    m_outputs->clearStates();
    if (m_status != DeviceStatus::DISCONECTED) {
        m_status = DeviceStatus::DISCONECTED;
        emit statusChanged();
    }
}

void ExtentionStatus::apply(const StatusReport &report)
{
    // A missing name means DISCONECTED, while a name the table does not hold gives UNKNOWN.
    const int newStatus = report.extensionStateName ? DeviceStatus::statusFromName(*report.extensionStateName)
                                                    : DeviceStatus::DISCONECTED;

    // Filled from scratch, so a pin that the report no longer names is not carried over.
    BoardInputsState inputs;
    inputs.setActiveAll(report.extensionInputs.names);
    m_inputs->assign(inputs);

    BoardOutputsState outputs;
    outputs.setActiveAll(report.extensionOutputs.names);
    m_outputs->assign(outputs);

    if (newStatus != m_status) {
        m_status = newStatus;
        emit statusChanged();
    }
}

} // namespace controller
