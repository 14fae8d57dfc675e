#pragma once

#include "core/Postable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QIODevice;

namespace controller::connection {

class Connection;

// One transport of the link: opens and closes its device, cuts the received
// bytes into lines at "\r\n" and writes with at most one device write in
// flight. It takes what it needs of the settings when it is made and then
// runs on its own thread only (the GUI thread, or the link's thread), so
// that it can be moved to the link's thread with its device after that. A transport is never reused once it closed; the Connection makes a
// new one. The bare class works over an unopened buffer, so every operation is
// safe before any settings exist.
class ConnectionImpl : public QObject, public Postable
{
    Q_OBJECT
public:
    enum State {
        CLOSING = 0,
        CLOSED = 1,
        OPENING = 2,
        OPEN = 3,
    };
    Q_ENUM(State)

    // A received line longer than this is dropped with a logged error: a peer
    // that never ends its line cannot make the input grow without bound. The
    // longest line of this protocol is far shorter.
    static constexpr int maxLineLength = 16 * 1024;

    explicit ConnectionImpl(Connection *connection);
    ~ConnectionImpl() override;

    virtual QString name() const;

    // Takes ownership of the device and deletes the previous one.
    void setDevice(QIODevice *device);
    QIODevice *device() const { return m_device; }

    void open();
    void close();
    void write(const char *data, int size);
    void write(const QByteArray &data) { write(data.constData(), data.size()); }
    void flush();

    // How long an opening may take before the transport gives it up as an
    // error of its own; 0 leaves it to the device (a TCP connect to an
    // address that never answers takes the system's minutes).
    void setOpenTimeout(int ms) { m_openTimeoutMs = ms; }
    int openTimeout() const { return m_openTimeoutMs; }

    State state() const { return m_state; }
    QString lastError() const { return m_lastError; }
    bool isWriteInFlight() const { return m_writeInFlight; }
    // Received bytes not yet delivered as lines, and bytes not yet confirmed as written.
    int pendingInputSize() const { return m_input.size() - m_inputPos; }
    // Whether whole lines have arrived that were not delivered yet, what the
    // device holds unread included (taken in now, and delivered on a later
    // turn as usual).
    bool hasUnreadLines();
    int pendingOutputSize() const { return m_output.size(); }

signals:
    void onError(const QString &text);
    // The link's events; the Connection passes them on as its own, on its
    // thread (the transport may run on another).
    // An opening begins.
    void opening();
    void opened();
    void closed(const QString &reason);
    void openError(const QString &reason);
    void lineReceived(const QString &line);

protected:
    Connection *connection() const { return m_connection; }
    virtual void openDevice();
    // Reports a device error once per distinct text.
    void errorText(int code);
    void onDeviceOpened();
    void setState(State state);

private:
    void onReadyRead();
    void readLines();
    // Every whole line read and not yet delivered, at once; the rest of the
    // input is dropped.
    void deliverReadLines();
    void onBytesWritten(qint64 count);
    void appendInput(QByteArray data);
    void postReadLines();
    void openStep();
    void closeStep();
    void onOpenTimeout(quint64 attempt);
    void writeStep();

    Connection *m_connection;
    State m_state = CLOSED;
    QString m_lastError;
    QByteArray m_input;
    int m_inputPos = 0;       // start of the bytes not yet cut into lines
    bool m_discarding = false; // inside an over-long line, until its "\r\n"
    bool m_discardCr = false;  // the dropped bytes ended with '\r'
    bool m_readPosted = false;
    QByteArray m_output;
    qint64 m_inFlight = 0; // bytes of the write in flight not yet confirmed
    bool m_writeInFlight = false;
    bool m_flushPosted = false;
    bool m_wasOpen = false;
    int m_openTimeoutMs = 0;
    // Counts the openings: a time-out of an earlier one is void.
    quint64 m_openAttempt = 0;
    QIODevice *m_device = nullptr;
    const QByteArray m_separator;
};

} // namespace controller::connection
