#include "controller/connection/LinkFlow.h"

#include "controller/FirmwareBanner.h"
#include "controller/RealTimeCommand.h"
#include "controller/SequenceTag.h"
#include "controller/command/StoringLine.h"
#include "controller/connection/ConnectionImpl.h"

#include <QDebug>

#include <algorithm>
#include <iterator>
#include <utility>

namespace controller::connection {

namespace {

// Bytes after which the board holds nothing of the lines it was sent.
bool emptiesBoard(const QByteArray &bytes)
{
    return bytes.contains(char(realtime::Stop)) || bytes.contains(char(realtime::Reset));
}

bool isReset(const QByteArray &bytes)
{
    return bytes.size() == 1 && uchar(bytes.at(0)) == realtime::Reset;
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
        item.length = sequence_tag::wireLength(bytes);
        item.storing = command::isStoringLine(bytes);
        item.query = command::isQueryLine(bytes);
    }
    m_waiting.push_back(std::move(item));
    pump();
}

void LinkFlow::writeNow(const QByteArray &bytes, bool holdLines)
{
    if (holdLines)
        ++m_hostHolds;
    if (m_handshake != Handshake::Done && !isReset(bytes)) {
        qDebug().noquote() << "[ctrl]" << bytes.size() << "byte(s) not written: the board has not answered its reset yet";
        return;
    }
    if (!m_transport)
        return;
    writeToTransport(bytes);
    // The room the board's emptied buffer gave.
    if (emptiesBoard(bytes))
        pump();
}

void LinkFlow::writeToTransport(const QByteArray &bytes)
{
    m_transport->write(bytes);
    m_pollsOutstanding += int(std::count(bytes.cbegin(), bytes.cend(), '?'));
    // A board that resets reads nothing until it has started again: its
    // banner answers the reset, and only then does a line go.
    if (m_handshake == Handshake::AwaitingReset && isReset(bytes))
        m_handshake = Handshake::AwaitingBanner;
    else if (bytes.contains(char(realtime::Reset)))
        m_resetPending = true;
    if (emptiesBoard(bytes))
        boardForgot();
}

void LinkFlow::boardForgot()
{
    m_storingTag = -1;
    m_bytesInFlight = 0;
    if (m_inFlight.isEmpty() && m_released.isEmpty())
        return;
    QVector<int> numbers;
    numbers.reserve(m_inFlight.size() + m_released.size());
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
        numbers.append(it->number);
        // A late answer sent before the byte may still come: the tag is
        // nobody else's till then.
        m_reserved[it.key()] = true;
        m_forgottenTags.append(it.key());
        m_tagOfNumber.remove(it->number);
    }
    // Given up already, and held the same way.
    for (auto it = m_released.cbegin(); it != m_released.cend(); ++it) {
        numbers.append(it->number);
        m_forgottenTags.append(it.key());
    }
    m_inFlight.clear();
    m_released.clear();
    m_forgotten += numbers;
    // Counted from this byte on: a settling point of an earlier one may
    // come before answers to these.
    m_reportsToSettle = m_pollsOutstanding + 1;
    emit forgotten(numbers);
}

void LinkFlow::settleForgotten()
{
    if (m_forgotten.isEmpty())
        return;
    const QVector<int> numbers = std::exchange(m_forgotten, {});
    for (int tag : std::exchange(m_forgottenTags, {}))
        m_reserved[tag] = false;
    m_reportsToSettle = 0;
    emit forgottenSettled(numbers);
}

void LinkFlow::awaitHandshake()
{
    m_handshake = Handshake::AwaitingReset;
}

bool LinkFlow::answersUnread() const
{
    return m_transport && m_transport->hasUnreadLines();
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
    if (m_inFlight.size() >= sequence_tag::count)
        return -1;
    for (int i = 0; i < sequence_tag::count; ++i) {
        if (++m_lastTag >= sequence_tag::count)
            m_lastTag = 0;
        if (!m_reserved[m_lastTag] && !m_inFlight.contains(m_lastTag))
            return m_lastTag;
    }
    return -1;
}

void LinkFlow::forgetTags(bool keepNames)
{
    if (!keepNames)
        std::fill(std::begin(m_numberOfTag), std::end(m_numberOfTag), -1);
    std::fill(std::begin(m_reserved), std::end(m_reserved), false);
    m_tagOfNumber.clear();
    m_forgottenTags.clear();
}

void LinkFlow::pump()
{
    if (m_handshake != Handshake::Done) {
        // The reset goes, wherever it waits; everything else waits for the
        // board's answer to it.
        if (m_handshake == Handshake::AwaitingBanner)
            return;
        const auto reset = std::find_if(m_waiting.begin(), m_waiting.end(),
                                        [](const Item &item) { return isReset(item.bytes); });
        if (reset == m_waiting.end())
            return;
        const QByteArray bytes = reset->bytes;
        m_waiting.erase(reset);
        if (m_transport)
            writeToTransport(bytes);
        return;
    }
    QVector<int> wrote;
    while (!m_waiting.empty()) {
        Item &item = m_waiting.front();
        QByteArray bytes;
        if (item.number >= 0) {
            if (lineHeld(item))
                break;
            // A line longer than the window went alone under a larger one.
            if (m_bytesInFlight > 0 && m_bytesInFlight + item.length > m_window)
                break;
            // Every tag held by a line whose answer is still to come.
            const int tag = freeTag();
            if (tag < 0)
                break;
            bytes = sequence_tag::tagged(item.bytes, tag);
            m_inFlight.insert(tag, {item.number, item.length, ++m_order, item.query, item.bytes});
            m_tagOfNumber.insert(item.number, tag);
            m_numberOfTag[tag] = item.number;
            m_bytesInFlight += item.length;
            if (item.storing)
                m_storingTag = tag;
            wrote.append(item.number);
        } else {
            bytes = std::move(item.bytes);
        }
        // Taken out first: what the bytes do to the board may report it.
        m_waiting.pop_front();
        if (m_transport)
            writeToTransport(bytes);
        else
            qWarning().noquote() << "[ctrl]" << "No link," << bytes.size() << "bytes not written";
    }
    if (!wrote.isEmpty())
        emit written(wrote);
}

bool LinkFlow::lineHeld(const Item &item) const
{
    // Until the banner answered a reset written here, or after one the host
    // did not cause until it has forgotten what it sent.
    if (m_resetPending || m_bannerHold)
        return true;
    if (!m_stops.isEmpty() || m_storingTag >= 0 || m_hostHolds > 0)
        return true;
    // A storing line given up may still be written by the board.
    for (const Released &r : m_released) {
        if (r.storing)
            return true;
    }
    // Answers read and not yet seen here may stop the lines.
    if (answersUnread())
        return true;
    // Asked again while the board has not answered it: the board takes its
    // bytes all the same, and a board that runs nothing of its buffer (a
    // probe) would have it fill up.
    return item.query && queryOnWire(item.bytes);
}

bool LinkFlow::queryOnWire(const QByteArray &line) const
{
    for (const Written &w : m_inFlight) {
        if (w.query && w.line == line)
            return true;
    }
    for (const Released &r : m_released) {
        if (r.query && r.line == line)
            return true;
    }
    return false;
}

void LinkFlow::settleReleased(quint64 before)
{
    for (auto it = m_released.begin(); it != m_released.end();) {
        if (it->order >= before) {
            ++it;
            continue;
        }
        m_bytesInFlight -= it->length;
        m_reserved[it.key()] = false;
        it = m_released.erase(it);
    }
}

void LinkFlow::dropWaitingLines()
{
    QVector<int> dropped;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->number >= 0) {
            dropped.append(it->number);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (!dropped.isEmpty())
        emit withdrawn(dropped);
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
            // Its answer may still come, and the board may still hold it.
            Released released;
            released.number = number;
            released.length = found->length;
            released.order = found->order;
            released.storing = tag == m_storingTag;
            released.query = found->query;
            released.line = found->line;
            released.reports = m_pollsOutstanding + 1;
            m_released.insert(tag, released);
            m_inFlight.erase(found);
            m_tagOfNumber.remove(number);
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
    m_released.clear();
    m_bannerHold = false;
    // The board may still report the lines it took before it forgot its
    // buffer as they start: their tags keep naming them.
    forgetTags(true);
    m_bytesInFlight = 0;
    m_storingTag = -1;
    m_stops.clear();
    m_forgotten.clear();
    m_reportsToSettle = 0;
    pump();
}

void LinkFlow::resume(int number)
{
    if (!m_stops.remove(number) || !m_stops.isEmpty())
        return;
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
    if (!m_open || m_pollHeld || !m_transport || m_unanswered >= m_maxUnanswered
        || m_handshake != Handshake::Done)
        return;
    writeToTransport(QByteArray(1, '?'));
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
        m_pollsOutstanding = std::max(0, m_pollsOutstanding - 1);
        // A board idle (or in Alarm) after the give-up has read its buffer
        // through: what it answered of it, it answered.
        const bool atRest = line.startsWith(QLatin1String("<Idle")) || line.startsWith(QLatin1String("<Alarm"));
        for (auto it = m_released.begin(); it != m_released.end();) {
            if (--it->reports <= 0 && atRest) {
                m_bytesInFlight -= it->length;
                m_reserved[it.key()] = false;
                it = m_released.erase(it);
            } else {
                ++it;
            }
        }
        if (!m_forgotten.isEmpty() && --m_reportsToSettle <= 0)
            settleForgotten();
    } else if (const int tag = sequence_tag::numberOfReceived(line); tag < 0) {
        if (isFirmwareBanner(line)) {
            // The board started afresh: what it held is gone, and everything
            // it said before came before this line.
            const bool ownReset = std::exchange(m_resetPending, false) || m_handshake == Handshake::AwaitingBanner;
            // Told before what it forgot: the host ends what held the board
            // with the reason, before its lines come back unanswered.
            if (!ownReset && m_handshake == Handshake::Done)
                emit restarted();
            boardForgot();
            settleForgotten();
            m_pollsOutstanding = 0;
            if (m_handshake == Handshake::AwaitingBanner)
                m_handshake = Handshake::Done;
            // A reset of its own (a watchdog, its supply, its button): what
            // the host handed on before it knew was meant for the board
            // before, and goes nowhere; the host's handshake goes first.
            if (!ownReset && m_handshake == Handshake::Done) {
                qDebug().noquote() << "[ctrl]" << "The board reset itself: the lines waiting are withdrawn";
                dropWaitingLines();
                m_bannerHold = true;
            }
        }
    } else {
        const bool completion = isCompletion(line);
        const auto found = m_inFlight.find(tag);
        if (found != m_inFlight.end()) {
            number = found->number;
            if (completion) {
                // The board answers in order: it is past what was written
                // before, given up or not.
                settleReleased(found->order);
                m_bytesInFlight -= found->length;
                m_inFlight.erase(found);
                m_tagOfNumber.remove(number);
                if (tag == m_storingTag)
                    m_storingTag = -1;
                // Every line in flight was written after the last byte that
                // emptied the board: the board answers in order, so nothing
                // of what it forgot can still come.
                settleForgotten();
                if (line.startsWith(QLatin1String("error:"))) {
                    m_stops.insert(number);
                    // What the board holds beside the refused line, for the
                    // host to tell what runs after the error.
                    QVector<int> inFlight;
                    inFlight.reserve(m_inFlight.size());
                    for (const Written &w : qAsConst(m_inFlight))
                        inFlight.append(w.number);
                    emit stoppedOnError(inFlight);
                }
            }
        } else if (m_reserved[tag]) {
            // The late answer of a line the host let go of, or of one the
            // board forgot that it had answered before.
            number = m_numberOfTag[tag];
            if (completion) {
                const auto released = m_released.constFind(tag);
                if (released != m_released.cend())
                    settleReleased(released->order + 1);
                m_reserved[tag] = false;
            }
        } else if (line.startsWith(QLatin1String("run"))) {
            // The board starts to move along a line it answered before.
            number = m_numberOfTag[tag];
        }
    }
    // Also after a line that freed nothing: room an earlier line of the
    // same read freed waited for it.
    pump();
    emit received(line, number);
}

void LinkFlow::onOpened()
{
    m_open = true;
    m_pollsOutstanding = 0;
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
    m_released.clear();
    m_bannerHold = false;
    m_resetPending = false;
    forgetTags();
    m_bytesInFlight = 0;
    m_storingTag = -1;
    m_stops.clear();
    // The host forgets everything of a closed link itself.
    m_forgotten.clear();
    m_reportsToSettle = 0;
    m_pollsOutstanding = 0;
    if (!dropped.isEmpty())
        emit withdrawn(dropped);
}

} // namespace controller::connection
