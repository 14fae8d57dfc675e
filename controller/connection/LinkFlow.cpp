#include "controller/connection/LinkFlow.h"

#include "controller/SequenceNumber.h"
#include "controller/command/StoringLine.h"
#include "controller/connection/ConnectionImpl.h"

#include <QDebug>

namespace controller::connection {

namespace {

constexpr char tagMark = '\xC0';

// The number of a tagged line's bytes ("...", 0xC0, three digits, 0xC0,
// "\r"); -1 for bytes without a tag.
int tagNumber(const QByteArray &bytes)
{
    const int n = bytes.size();
    if (n < SequenceNumber::tagLength + 1 || bytes.at(n - 1) != '\r' || bytes.at(n - 2) != tagMark
        || bytes.at(n - 6) != tagMark)
        return -1;
    int number = 0;
    for (int i = n - 5; i <= n - 3; ++i) {
        const char c = bytes.at(i);
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool isCompletion(const QString &line)
{
    return line.startsWith(QLatin1String("ok")) || line.startsWith(QLatin1String("error:"));
}

} // namespace

LinkFlow::LinkFlow(QObject *parent)
    : QObject(parent)
    , m_poll(this)
{
    // Crosses to the host's thread in a queued signal.
    qRegisterMetaType<QVector<int>>("QVector<int>");
    // The poll keeps its pace: a coarse timer may fire 5 % late.
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &LinkFlow::poll);
}

LinkFlow::~LinkFlow() = default;

void LinkFlow::setTransport(ConnectionImpl *transport)
{
    m_transport = transport;
}

void LinkFlow::enqueue(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    Item item;
    item.bytes = bytes;
    item.number = tagNumber(bytes);
    if (item.number >= 0) {
        item.length = bytes.size();
        QByteArray line = bytes.left(bytes.size() - SequenceNumber::tagLength - 1);
        line.append('\r');
        item.storing = command::isStoringLine(line);
    }
    m_waiting.push_back(std::move(item));
    pump();
}

void LinkFlow::writeNow(const QByteArray &bytes, bool holdLines)
{
    if (holdLines)
        ++m_hostHolds;
    if (m_transport)
        m_transport->write(bytes);
}

void LinkFlow::releaseHostHold()
{
    if (m_hostHolds == 0)
        return;
    --m_hostHolds;
    pump();
}

void LinkFlow::pump()
{
    while (!m_waiting.empty()) {
        Item &item = m_waiting.front();
        if (item.number >= 0) {
            if (m_stopped || m_storingNumber >= 0 || m_hostHolds > 0)
                return;
            // A line longer than the window went alone under a larger one.
            if (m_bytesInFlight > 0 && m_bytesInFlight + item.length > m_window)
                return;
            m_inFlight.insert(item.number, item.length);
            m_bytesInFlight += item.length;
            if (item.storing)
                m_storingNumber = item.number;
        }
        if (m_transport)
            m_transport->write(item.bytes);
        else
            qWarning().noquote() << "[ctrl]" << "No link," << item.bytes.size() << "bytes not written";
        m_waiting.pop_front();
    }
}

void LinkFlow::setWindow(int bytes)
{
    m_window = bytes;
    pump();
}

void LinkFlow::withdraw(const QVector<int> &numbers, bool all, bool release)
{
    QVector<int> dropped;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->number >= 0 && (all || numbers.contains(it->number))) {
            dropped.append(it->number);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (release) {
        for (int number : numbers) {
            const auto found = m_inFlight.find(number);
            if (found != m_inFlight.end()) {
                m_bytesInFlight -= found.value();
                m_inFlight.erase(found);
            }
            if (number == m_storingNumber)
                m_storingNumber = -1;
        }
    }
    if (!dropped.isEmpty())
        emit withdrawn(dropped);
    pump();
}

void LinkFlow::forget()
{
    m_inFlight.clear();
    m_bytesInFlight = 0;
    m_storingNumber = -1;
    m_stopped = false;
    pump();
}

void LinkFlow::resume()
{
    if (!m_stopped)
        return;
    m_stopped = false;
    pump();
}

void LinkFlow::setPollInterval(int ms)
{
    m_poll.setInterval(ms);
}

void LinkFlow::holdPoll(bool held)
{
    m_pollHeld = held;
    if (!held)
        setUnanswered(0);
}

void LinkFlow::poll()
{
    if (!m_open || m_pollHeld || !m_transport || m_unanswered >= m_maxUnanswered)
        return;
    m_transport->write("?", 1);
    setUnanswered(m_unanswered + 1);
}

void LinkFlow::setUnanswered(int count)
{
    const bool wasStalled = m_unanswered >= m_maxUnanswered;
    m_unanswered = count;
    const bool stalled = m_unanswered >= m_maxUnanswered;
    if (stalled != wasStalled)
        emit pollStalled(stalled);
}

void LinkFlow::onLine(const QString &line)
{
    if (line.startsWith(QLatin1Char('<'))) {
        setUnanswered(0);
    } else {
        const int number = SequenceNumber::parse(line);
        const auto found = number >= 0 ? m_inFlight.find(number) : m_inFlight.end();
        if (found != m_inFlight.end() && isCompletion(line)) {
            m_bytesInFlight -= found.value();
            m_inFlight.erase(found);
            if (number == m_storingNumber)
                m_storingNumber = -1;
            if (line.startsWith(QLatin1String("error:"))) {
                m_stopped = true;
                // What the board holds beside the refused line, for the
                // host to tell what runs after the error.
                emit stoppedOnError(QVector<int>(m_inFlight.keyBegin(), m_inFlight.keyEnd()));
            }
            pump();
        }
    }
    emit received(line);
}

void LinkFlow::onOpened()
{
    m_open = true;
    // Until the host has reset the board and lets the poll go.
    m_pollHeld = true;
    setUnanswered(0);
    m_poll.start();
}

void LinkFlow::onClosed()
{
    m_open = false;
    m_poll.stop();
    // Whatever waited was for the board of this link.
    QVector<int> dropped;
    for (const Item &item : m_waiting) {
        if (item.number >= 0)
            dropped.append(item.number);
    }
    m_waiting.clear();
    m_inFlight.clear();
    m_bytesInFlight = 0;
    m_storingNumber = -1;
    m_stopped = false;
    if (!dropped.isEmpty())
        emit withdrawn(dropped);
}

} // namespace controller::connection
