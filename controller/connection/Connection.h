#pragma once

#include "controller/connection/ConnectionImpl.h"
#include "controller/connection/ConnectionSettings.h"
#include "core/GenericFactory.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace controller::connection {

// The link to the controller board. Hides whether a serial port or a TCP
// socket carries it; the transport of the current settings kind is made by
// the one creator registered under ConnectionImpl. After a transport error the
// link closes and a fresh transport opens after the reopen delay (1000 ms
// unless set), for as long as the settings stay.
class Connection : public QObject, public GenericFactory<QObject>
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Replaces the settings object at once; the transport is not touched.
    void setSettings(std::unique_ptr<ConnectionSettings> settings);
    // Applies the settings on a later turn; of several posts waiting, only the newest runs.
    void postSettings(std::unique_ptr<ConnectionSettings> settings);
    // Replaces the transport when the settings differ from the current ones.
    void applySettings(const ConnectionSettings &settings);
    // Deletes the transport, makes a new one of the registered kind and opens it.
    void recreate();

    void write(const QByteArray &data);
    // Bytes written here go out after those already waiting, never ahead of them.
    void writeByte(int byte);
    // A real-time byte: the low 8 bits of the value, written straight to the link.
    void sendRealTime(int byte);
    void close();

    void setReopenDelay(int ms) { m_reopenDelayMs = ms; }
    int reopenDelay() const { return m_reopenDelayMs; }

    bool isConnected() const;
    QString name() const;
    QString lastError() const;

    const ConnectionSettings *settings() const { return m_settings.get(); }
    template<typename S>
    const S *settingsAs() const
    {
        return dynamic_cast<const S *>(m_settings.get());
    }
    ConnectionImpl *transport() const { return m_transport.get(); }

signals:
    void opened();
    void closed(const QString &reason);
    void openError(const QString &reason);
    void onLine(const QString &line);

private:
    void onTransportError();

    std::unique_ptr<ConnectionImpl> m_transport;
    std::unique_ptr<ConnectionSettings> m_settings;
    int m_reopenDelayMs = 1000;
};

} // namespace controller::connection
