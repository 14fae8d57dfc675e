#include "controller/connection/ConnectionImpl.h"

#include "controller/connection/Connection.h"

#include <QBuffer>
#include <QDebug>

namespace controller::connection {

ConnectionImpl::ConnectionImpl(Connection *connection)
    : QObject(nullptr)
    , Postable(this)
    , m_connection(connection)
    , m_separator("\r\n", 2)
{
    setDevice(new QBuffer);
}

ConnectionImpl::~ConnectionImpl()
{
    if (m_device) {
        // Nothing the device says while it closes may reach a half-destroyed transport.
        QObject::disconnect(m_device, nullptr, this, nullptr);
        m_device->close();
        delete m_device;
    }
}

QString ConnectionImpl::name() const
{
    return QString();
}

void ConnectionImpl::setDevice(QIODevice *device)
{
    if (m_device) {
        QObject::disconnect(m_device, nullptr, this, nullptr);
        delete m_device;
    }
    m_device = device;
    if (!m_device)
        return;
    connect(m_device, &QIODevice::readyRead, this, &ConnectionImpl::onReadyRead);
    connect(m_device, &QIODevice::bytesWritten, this, &ConnectionImpl::onBytesWritten);
}

void ConnectionImpl::open()
{
    post([this]() { openStep(); });
}

void ConnectionImpl::close()
{
    post([this]() { closeStep(); });
}

void ConnectionImpl::openStep()
{
    if (m_state != CLOSED)
        return;
    setState(OPENING);
    if (m_openTimeoutMs > 0) {
        const quint64 attempt = ++m_openAttempt;
        postDelayed(m_openTimeoutMs, [this, attempt]() { onOpenTimeout(attempt); });
    }
    openDevice();
}

void ConnectionImpl::onOpenTimeout(quint64 attempt)
{
    if (attempt != m_openAttempt || m_state != OPENING)
        return;
    // Given up as any other error of the device: the link closes this
    // transport and tries a new one after its delay.
    const QString text = tr("No answer in %1 s").arg(QString::number(m_openTimeoutMs / 1000.0, 'g', 3));
    m_lastError = text;
    qWarning().noquote() << "[ctrl]" << "Opening" << name() << "given up:" << text;
    emit onError(text);
}

void ConnectionImpl::closeStep()
{
    if (m_state == CLOSED)
        return;
    setState(CLOSING);
    // A device that never opened is left alone: closing it would report an
    // error of its own and hide the reason the opening failed.
    if (m_device && m_device->isOpen()) {
        // Read to its end first: the lines in it are delivered before "closed".
        if (m_wasOpen && m_device->bytesAvailable() > 0)
            appendInput(m_device->readAll());
        m_device->close();
    }
    if (m_state == CLOSING)
        setState(CLOSED);
}

void ConnectionImpl::openDevice()
{
}

void ConnectionImpl::onDeviceOpened()
{
    if (m_state == OPENING)
        setState(OPEN);
}

void ConnectionImpl::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (state == OPENING) {
        emit opening();
    } else if (state == OPEN) {
        m_wasOpen = true;
        emit opened();
    } else if (state == CLOSED) {
        const bool wasOpen = m_wasOpen;
        m_wasOpen = false;
        // What the board said before the link went comes before the word
        // that it went (the line a run was cut at is its last report), and
        // nothing of it after, where it would meet the next session.
        deliverReadLines();
        if (wasOpen)
            emit closed(m_lastError);
        else
            emit openError(m_lastError);
    }
}

void ConnectionImpl::errorText(int code)
{
    const QString text = QString::number(code) + QStringLiteral(": ") + (m_device ? m_device->errorString() : QString());
    if (text == m_lastError)
        return;
    m_lastError = text;
    emit onError(text);
}

// Reader ---------------------------------------------------------------------

void ConnectionImpl::onReadyRead()
{
    appendInput(m_device->readAll());
    readLines();
}

void ConnectionImpl::appendInput(QByteArray data)
{
    if (m_inputPos > 0) {
        m_input.remove(0, m_inputPos);
        m_inputPos = 0;
    }

    if (m_discarding) {
        // The bytes continue a dropped line: skip them up to its line end.
        int resume = -1;
        if (m_discardCr && data.startsWith('\n')) {
            resume = 1;
        } else {
            const int end = data.indexOf(m_separator);
            if (end >= 0)
                resume = end + m_separator.size();
        }
        if (resume < 0) {
            if (!data.isEmpty())
                m_discardCr = data.endsWith('\r');
            return;
        }
        data.remove(0, resume);
        m_discarding = false;
        m_discardCr = false;
    }
    m_input.append(data);

    // Only the unfinished line after the last line end can grow without limit.
    const int lastEnd = m_input.lastIndexOf(m_separator);
    const int tailStart = lastEnd < 0 ? 0 : lastEnd + m_separator.size();
    // A '\r' at the very end may be the first half of the line end: it is
    // no part of the line, which may still be of the longest length taken.
    const int tailLength = m_input.size() - tailStart - (m_input.endsWith('\r') ? 1 : 0);
    if (tailLength > maxLineLength) {
        qCritical().noquote() << "[ctrl]" << "Received line exceeds" << maxLineLength
                              << "bytes without a line end; dropped up to its line end";
        // A '\r' at the very end may be the first half of that line end.
        m_discardCr = m_input.endsWith('\r');
        m_input.truncate(tailStart);
        m_discarding = true;
    }
}

void ConnectionImpl::readLines()
{
    int end = m_input.indexOf(m_separator, m_inputPos);
    while (end >= 0) {
        const int length = end - m_inputPos;
        QByteArray bytes = QByteArray::fromRawData(m_input.constData() + m_inputPos, length).trimmed();
        m_inputPos = end + m_separator.size();
        if (length > maxLineLength) {
            qCritical().noquote() << "[ctrl]" << "Received line of" << length << "bytes exceeds" << maxLineLength
                                  << "bytes; dropped";
            end = m_input.indexOf(m_separator, m_inputPos);
            continue;
        }
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
        if (m_inputPos == m_input.size()) {
            m_input.clear();
            m_inputPos = 0;
        }
        // One line per call: a burst of replies is spread over several turns
        // of the event loop and never blocks the user interface.
        if (m_input.indexOf(m_separator, m_inputPos) >= 0)
            postReadLines();
        if (!text.isEmpty())
            emit lineReceived(text);
        return;
    }
}

void ConnectionImpl::deliverReadLines()
{
    if (m_device && m_device->isOpen() && m_device->bytesAvailable() > 0)
        appendInput(m_device->readAll());
    while (m_input.indexOf(m_separator, m_inputPos) >= 0)
        readLines();
    m_input.clear();
    m_inputPos = 0;
    m_discarding = false;
    m_discardCr = false;
}

bool ConnectionImpl::hasUnreadLines()
{
    if (m_wasOpen && m_device && m_device->isOpen() && m_device->bytesAvailable() > 0)
        appendInput(m_device->readAll());
    if (m_input.indexOf(m_separator, m_inputPos) < 0)
        return false;
    postReadLines();
    return true;
}

void ConnectionImpl::postReadLines()
{
    if (m_readPosted)
        return;
    m_readPosted = true;
    post([this]() {
        m_readPosted = false;
        readLines();
    });
}

// Writer ---------------------------------------------------------------------

void ConnectionImpl::write(const char *data, int size)
{
    if (size <= 0)
        return;
    m_output.append(data, size);
    flush();
}

void ConnectionImpl::flush()
{
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    post([this]() {
        m_flushPosted = false;
        writeStep();
    });
}

void ConnectionImpl::writeStep()
{
    if (m_writeInFlight || m_output.isEmpty() || !m_device)
        return;
    const qint64 accepted = m_device->write(m_output);
    if (accepted < 0) {
        // The device is not open; the bytes cannot go out on this transport,
        // and a transport is never reopened.
        qWarning().noquote() << "[ctrl]" << "Link not open," << m_output.size() << "bytes not written";
        m_output.clear();
        return;
    }
    if (accepted == 0)
        return;
    m_writeInFlight = true;
    m_inFlight = accepted;
}

void ConnectionImpl::onBytesWritten(qint64 count)
{
    if (count <= 0 || !m_writeInFlight)
        return;
    const qint64 confirmed = qMin(count, m_inFlight);
    m_output.remove(0, int(confirmed));
    m_inFlight -= confirmed;
    if (m_inFlight == 0) {
        m_writeInFlight = false;
        flush();
    }
}

} // namespace controller::connection
