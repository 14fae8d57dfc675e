#include "input/remote_control/RCDisplay.h"

#include "core/RaceDetector.h"

#include <QDebug>

namespace remote_control {

namespace {
// The updates are started on the device's thread and run on the display
// events' thread: the connection made on the one is handed to the other.
const char updatesToken = 0;
} // namespace

RCDisplay::~RCDisplay()
{
    QObject::disconnect(m_connection);
}

void RCDisplay::startUpdates()
{
    QObject::disconnect(m_connection);
    m_connection = QObject::connect(&m_events, &RCDisplayEvents::updateDisplayData, &m_events, [this]() {
        race::takeOver(&updatesToken);
        if (!m_provider) {
            qWarning() << "[rc]" << "A display without data provider";
            return;
        }
        RCDisplayData data;
        m_provider(data);
        onNewDisplayData(data);
    });
    race::handOver(&updatesToken);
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
