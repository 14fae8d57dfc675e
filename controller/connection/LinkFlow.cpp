#include "controller/connection/LinkFlow.h"

#include "controller/SequenceNumber.h"
#include "controller/command/StoringLine.h"
#include "controller/connection/ConnectionImpl.h"

#include <QDebug>

#include <algorithm>
#include <iterator>

namespace controller::connection {

namespace {

// A line's bytes with the tag: the bytes without their "\r", 0xC0, the
// number in three digits, 0xC0, "\r".
QByteArray tagged(const QByteArray &line, int tag)
{
    QByteArray bytes = line;
    bytes.chop(1);
    const char suffix[6] = {'\xC0', char('0' + tag / 100), char('0' + tag / 10 % 10), char('0' + tag % 10), '\xC0', '\r'};
    bytes.append(suffix, 6);
    return bytes;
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
    forgetTags();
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

void LinkFlow::enqueue(const QByteArray &bytes, int number)
{
    if (bytes.isEmpty())
        return;
    Item item;
    item.bytes = bytes;
    if (number >= 0 && bytes.endsWith('\r')) {
        item.number = number;
        item.length = SequenceNumber::wireLength(bytes);
        item.storing = command::isStoringLine(bytes);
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

int LinkFlow::freeTag()
{
    if (m_inFlight.size() >= SequenceNumber::numberCount)
        return -1;
    for (int i = 0; i < SequenceNumber::numberCount; ++i) {
        if (++m_lastTag >= SequenceNumber::numberCount)
            m_lastTag = 0;
        if (!m_reserved[m_lastTag] && !m_inFlight.contains(m_lastTag))
            return m_lastTag;
    }
    return -1;
}

void LinkFlow::forgetTags()
{
    std::fill(std::begin(m_numberOfTag), std::end(m_numberOfTag), -1);
    std::fill(std::begin(m_reserved), std::end(m_reserved), false);
    m_tagOfNumber.clear();
}

void LinkFlow::pump()
{
    QVector<int> wrote;
    while (!m_waiting.empty()) {
        Item &item = m_waiting.front();
        QByteArray bytes;
        if (item.number >= 0) {
            if (m_stopped || m_storingTag >= 0 || m_hostHolds > 0)
                break;
            // A line longer than the window went alone under a larger one.
            if (m_bytesInFlight > 0 && m_bytesInFlight + item.length > m_window)
                break;
            // Every tag held by a line whose answer is still to come.
            const int tag = freeTag();
            if (tag < 0)
                break;
            bytes = tagged(item.bytes, tag);
            m_inFlight.insert(tag, {item.number, item.length});
            m_tagOfNumber.insert(item.number, tag);
            m_numberOfTag[tag] = item.number;
            m_bytesInFlight += item.length;
            if (item.storing)
                m_storingTag = tag;
            wrote.append(item.number);
        } else {
            bytes = std::move(item.bytes);
        }
        if (m_transport)
            m_transport->write(bytes);
        else
            qWarning().noquote() << "[ctrl]" << "No link," << bytes.size() << "bytes not written";
        m_waiting.pop_front();
    }
    if (!wrote.isEmpty())
        emit written(wrote);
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
            const int tag = m_tagOfNumber.value(number, -1);
            const auto found = tag >= 0 ? m_inFlight.find(tag) : m_inFlight.end();
            if (found == m_inFlight.end())
                continue;
            m_bytesInFlight -= found->length;
            m_inFlight.erase(found);
            m_tagOfNumber.remove(number);
            // Its answer may still come.
            m_reserved[tag] = true;
            if (tag == m_storingTag)
                m_storingTag = -1;
        }
    }
    if (!dropped.isEmpty())
        emit withdrawn(dropped);
    pump();
}

void LinkFlow::forget()
{
    m_inFlight.clear();
    forgetTags();
    m_bytesInFlight = 0;
    m_storingTag = -1;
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
    int number = -1;
    if (line.startsWith(QLatin1Char('<'))) {
        setUnanswered(0);
    } else if (const int tag = SequenceNumber::parse(line); tag >= 0) {
        const bool completion = isCompletion(line);
        const auto found = m_inFlight.find(tag);
        if (found != m_inFlight.end()) {
            number = found->number;
            if (completion) {
                m_bytesInFlight -= found->length;
                m_inFlight.erase(found);
                m_tagOfNumber.remove(number);
                if (tag == m_storingTag)
                    m_storingTag = -1;
                if (line.startsWith(QLatin1String("error:"))) {
                    m_stopped = true;
                    // What the board holds beside the refused line, for the
                    // host to tell what runs after the error.
                    QVector<int> inFlight;
                    inFlight.reserve(m_inFlight.size());
                    for (const Written &w : qAsConst(m_inFlight))
                        inFlight.append(w.number);
                    emit stoppedOnError(inFlight);
                }
                pump();
            }
        } else if (m_reserved[tag]) {
            // The late answer of a line the host let go of.
            number = m_numberOfTag[tag];
            if (completion) {
                m_reserved[tag] = false;
                pump();
            }
        } else if (line.startsWith(QLatin1String("run"))) {
            // The board starts to move along a line it answered before.
            number = m_numberOfTag[tag];
        }
    }
    emit received(line, number);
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
    forgetTags();
    m_bytesInFlight = 0;
    m_storingTag = -1;
    m_stopped = false;
    if (!dropped.isEmpty())
        emit withdrawn(dropped);
}

} // namespace controller::connection
