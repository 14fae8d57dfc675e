#include "controller/ExtentionStatus.h"

#include <QDebug>
#include <QRegularExpression>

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

void ExtentionStatus::handleStatusFields(const QString &line)
{
    static const QRegularExpression stateField(QStringLiteral("Xs:([^>|]*)"));
    static const QRegularExpression inputsField(QStringLiteral("Xi:([^|^>]*)"));
    static const QRegularExpression inputToken(QStringLiteral("I[0-9]*"));
    static const QRegularExpression outputsField(QStringLiteral("Xo:([^>|]*)"));
    static const QRegularExpression outputToken(QStringLiteral("O[0-9]*"));

    const QRegularExpressionMatch state = stateField.match(line);
    const int newStatus = state.hasMatch() ? DeviceStatus::statusFromName(state.captured(1))
                                           : DeviceStatus::DISCONECTED;

    BoardInputsState inputs;
    const QRegularExpressionMatch in = inputsField.match(line);
    if (in.hasMatch())
        inputs.setActiveAll(inputToken.globalMatch(in.capturedRef(1)));
    m_inputs->assign(inputs);

    BoardOutputsState outputs;
    const QRegularExpressionMatch out = outputsField.match(line);
    if (out.hasMatch())
        outputs.setActiveAll(outputToken.globalMatch(out.capturedRef(1)));
    m_outputs->assign(outputs);

    if (newStatus != m_status) {
        m_status = newStatus;
        emit statusChanged();
    }
}

} // namespace controller
