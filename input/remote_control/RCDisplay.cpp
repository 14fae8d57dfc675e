#include "input/remote_control/RCDisplay.h"

#include <QDebug>

namespace remote_control {

RCDisplay::~RCDisplay()
{
    QObject::disconnect(m_connection);
}

void RCDisplay::startUpdates()
{
    QObject::disconnect(m_connection);
    m_connection = QObject::connect(&m_events, &RCDisplayEvents::updateDisplayData, &m_events, [this]() {
        if (!m_provider) {
            qWarning() << "[rc]" << "A display without data provider";
            return;
        }
        RCDisplayData data;
        m_provider(data);
        onNewDisplayData(data);
    });
    emit m_events.updateDisplayData();
}

void RCDisplay::stopUpdates()
{
    QObject::disconnect(m_connection);
}

void RCDisplay::requestUpdate()
{
    emit m_events.updateDisplayData();
}

void RCDisplay::onNewDisplayData(const RCDisplayData &data)
{
    Q_UNUSED(data)
}

} // namespace remote_control
