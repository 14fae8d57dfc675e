#pragma once

#include <QMetaObject>
#include <QMetaType>
#include <QObject>

#include <functional>

namespace remote_control {

// The coordinates a pendant display shows: x, y, z, a, b, c.
struct RCDisplayData
{
    float values[6] = {0, 0, 0, 0, 0, 0};
};

class RCDisplayEvents : public QObject
{
    Q_OBJECT
public:
    RCDisplayEvents() : QObject(nullptr) {}

signals:
    void updateDisplayData();
};

// A device with a display: while updates are on, every request reads the
// data in the GUI thread (through the provider) and hands it to
// onNewDisplayData. Requests may come from any thread.
class RCDisplay
{
public:
    using DataProvider = std::function<void(RCDisplayData &)>;

    virtual ~RCDisplay();

    void setDataProvider(DataProvider provider) { m_provider = std::move(provider); }
    void startUpdates();
    void stopUpdates();
    void requestUpdate();
    RCDisplayEvents *displayEvents() { return &m_events; }

protected:
    virtual void onNewDisplayData(const RCDisplayData &data);

private:
    DataProvider m_provider;
    RCDisplayEvents m_events;
    QMetaObject::Connection m_connection;
};

} // namespace remote_control

Q_DECLARE_METATYPE(remote_control::RCDisplayData)
