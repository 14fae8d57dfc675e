#pragma once

#include "controller/CncDataProvider.h"
#include "controller/ControllerSession.h"
#include "core/GenericFactory.h"

#include <QObject>
#include <QString>

#include <memory>

namespace controller {

namespace connection {
class Connection;
}

namespace detail {
// Built before the proxy base, which links to the provider it holds.
struct ControllerImplHolder
{
    std::unique_ptr<CncDataProvider> impl = std::make_unique<CncDataProvider>();
};
} // namespace detail

// The facade of the controller link.
// Placeholder until the controller facade is built: it owns the connection
// (in its connection slot) and drives it from the connection settings, and
// offers the controller's state models (board information, the configuration
// with every key, tool table, coordinate system, axes, work position, parser
// state); the status and send queue slots stay empty.
class Controller : public QObject, private detail::ControllerImplHolder, public CncDataProxyProvider
{
    Q_OBJECT
public:
    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    bool isConnected() const { return false; }
    bool isReady() const { return false; }

    GenericFactory<ControllerSession> &sessionFactories() { return m_sessionFactories; }

    // Switch the link to that kind when needed and post the values; the
    // transport is replaced only when the posted values differ.
    void setSerialSettings(const QString &port, int baud);
    void setTcpSettings(const QString &host, quint16 port);
    void setStatusInterval(int ms);

    // What was last applied, for the placeholder's observers.
    struct AppliedSettings
    {
        bool tcp = false;
        QString portOrHost;
        int baudOrPort = 0;
        int statusInterval = 0;
    };
    const AppliedSettings &appliedSettings() const { return m_applied; }

signals:
    void settingsApplied();

private:
    void createModels();
    template<typename Settings, typename Transport>
    void switchSettingsKind();

    GenericFactory<ControllerSession> m_sessionFactories;
    AppliedSettings m_applied;
};

} // namespace controller
