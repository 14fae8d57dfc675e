#pragma once

#include "controller/CncDataProvider.h"
#include "controller/ControllerSession.h"
#include "controller/IResponseHandler.h"
#include "controller/command/CommandSender.h"
#include "core/GenericFactory.h"

#include <QObject>
#include <QString>

#include <memory>

namespace controller {

namespace connection {
class Connection;
}
class MainResponseHandler;
class SendQueue;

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
// with every key, status, send queue, tool table, coordinate system, axes,
// work position, parser state). Received lines go through the response
// dispatcher: status reports to the status, every other line to the send
// queue. In place of the reset and open sequence, the queue takes commands
// once the link has opened; a closed link blocks it again, drops what it
// held and resets the status.
class Controller : public QObject,
                   private detail::ControllerImplHolder,
                   public CncDataProxyProvider,
                   public command::CommandSender
{
    Q_OBJECT
public:
    // The send queue's key of the link: blocked while no link is open.
    static constexpr int linkBlockKey = 1;

    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    // The link is open and the host (not the pendant) has control.
    bool isConnected() const;
    // Connected, and the controller has reported a known state.
    bool isReady() const;

    MainResponseHandler *responseHandler() const { return m_responseHandler.get(); }
    SendQueue *queue() const { return m_queue; }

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

    void wireLink();

    GenericFactory<ControllerSession> m_sessionFactories;
    AppliedSettings m_applied;
    SendQueue *m_queue = nullptr;
    std::unique_ptr<MainResponseHandler> m_responseHandler;
    // The handler of the lines that no command claims; last in the dispatcher.
    std::unique_ptr<IResponseHandler> m_ownHandler;
};

} // namespace controller
