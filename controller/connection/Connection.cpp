#include "controller/connection/Connection.h"

#include "controller/RealTimeCommand.h"
#include "controller/connection/LinkFlow.h"
#include "core/LastPostable.h"
#include "core/Postable.h"
#include "core/Thread.h"

#include <QDebug>
#include <QIODevice>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace controller::connection {

namespace {
// The channel through which settings are posted; serves nothing else.
constexpr quint64 settingsChannelId = 0x5e771c0a11e57001ULL;

// What crosses to the other thread is a copy of its own: no data shared
// between the threads, whose reference counts would tie them together.
QString ownCopy(const QString &text)
{
    return QString(text.constData(), text.size());
}

QVector<int> ownCopy(const QVector<int> &numbers)
{
    return QVector<int>(numbers.constBegin(), numbers.constEnd());
}

// A status report's values, parsed where the line was read.
StatusReportPtr parsedReport(const QString &line)
{
    if (!line.startsWith(QLatin1Char('<')))
        return nullptr;
    return std::make_shared<const StatusReport>(StatusReport::parse(line));
}
} // namespace

Connection::Connection(QObject *parent, ThreadMode mode)
    : QObject(parent)
{
    qRegisterMetaType<controller::StatusReportPtr>("controller::StatusReportPtr");
    if (mode == OwnThread) {
        m_thread = new Thread;
        m_thread->setObjectName(QStringLiteral("link"));
        m_flow = new LinkFlow;
        m_flow->moveToThread(m_thread);
        m_deliveryContext = m_flow;
        m_deliveryClock.start();
        // On the link's thread: what the flow says is posted to this one.
        connect(
            m_flow, &LinkFlow::received, m_flow,
            [this](const QString &line, int number) {
                // Parsed here; the text and the report go over whole, this
                // thread keeping no reference to either. A line that finds
                // another transport attached when it arrives was read on the
                // old one: dropped.
                ToHost item;
                item.line = ownCopy(line);
                item.report = parsedReport(item.line);
                item.number = number;
                item.checked = true;
                item.generation = m_linkGeneration;
                toHost(std::move(item));
            },
            Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::written, m_flow,
            [this](const QVector<int> &numbers) {
                // As the lines read: what the flow wrote to an older
                // transport is no news of the board now attached.
                toHostOf(m_linkGeneration, [this, numbers = ownCopy(numbers)]() { emit linesWritten(numbers); });
            },
            Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::withdrawn, m_flow,
            [this](const QVector<int> &numbers) {
                toHost([this, numbers = ownCopy(numbers)]() { emit linesWithdrawn(numbers); });
            },
            Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::stoppedOnError, m_flow,
            [this](const QVector<int> &numbers) {
                toHost([this, numbers = ownCopy(numbers)]() { emit linesInFlightAtError(numbers); });
            },
            Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::forgotten, m_flow,
            [this](const QVector<int> &numbers) {
                toHostOf(m_linkGeneration, [this, numbers = ownCopy(numbers)]() { emit linesForgotten(numbers); });
            },
            Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::forgottenSettled, m_flow,
            [this](const QVector<int> &numbers) {
                toHostOf(m_linkGeneration,
                         [this, numbers = ownCopy(numbers)]() { emit forgottenLinesSettled(numbers); });
            },
            Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::restarted, m_flow,
            [this]() { toHostOf(m_linkGeneration, [this]() { emit boardRestarted(); }); }, Qt::DirectConnection);
        connect(
            m_flow, &LinkFlow::pollStalled, m_flow,
            [this](bool stalled) {
                toHost([this, stalled]() {
                    m_pollStalled = stalled;
                    emit pollStalled(stalled);
                });
            },
            Qt::DirectConnection);
        m_thread->start();
    }
    attach(new ConnectionImpl(this));
}

Connection::~Connection()
{
    if (m_thread) {
        // Transport and flow go on their own thread, which then ends; the
        // flow goes with the thread's last deferred deletions.
        ConnectionImpl *transport = m_transport.release();
        LinkFlow *flow = m_flow;
        m_flow = nullptr;
        postToObject(flow, [transport, flow]() {
            delete transport;
            flow->deleteLater();
            QThread::currentThread()->quit();
        });
        // Joined: the transport's and the flow's ends happen before what follows.
        m_thread->join();
        delete m_thread;
        m_thread = nullptr;
    }
    m_transport.reset();
    m_settings.reset();
}

void Connection::onLink(std::function<void()> call)
{
    if (!m_thread) {
        call();
        return;
    }
    // What goes to the link keeps its order: the lines gathered first.
    flushHandOns();
    postToObject(m_flow, std::move(call));
}

void Connection::flushHandOns()
{
    if (m_handOns.isEmpty() || !m_flow)
        return;
    LinkFlow *flow = m_flow;
    QVector<HandedOn> lines;
    lines.swap(m_handOns);
    ++m_handOnPosts;
    postToObject(m_flow, [flow, lines = std::move(lines)]() {
        for (const HandedOn &line : lines)
            flow->enqueue(line.bytes, line.number);
    });
}

void Connection::setDeliveryInterval(int ms)
{
    const int interval = std::max(0, ms);
    m_deliveryIntervalMs = interval;
    onLink([this, interval]() { m_linkDeliveryIntervalMs = interval; });
}

void Connection::toHost(std::function<void()> call)
{
    ToHost item;
    item.call = std::move(call);
    toHost(std::move(item));
}

void Connection::toHost(ToHost item)
{
    // On the link's thread: gathered, and handed over together. The first
    // call after a quiet spell goes at once, behind the link's present
    // work; those that follow within the interval wait for its end.
    // A batch that has grown large goes at once: the board answers fast,
    // and each call is worth its wake-up. With no line of the host's left
    // on the wire or waiting, nothing is streaming: a sender that waits for
    // each answer gets it at once, and what was gathered before it.
    m_toHost.push_back(std::move(item));
    const bool streaming = m_flow && (m_flow->bytesInFlight() > 0 || m_flow->waitingCount() > 0);
    if (m_deliveryArmed && (m_toHost.size() >= maxGathered || !streaming))
        deliverToHost();
    if (m_deliveryArmed || m_toHost.empty())
        return;
    m_deliveryArmed = true;
    const quint64 serial = ++m_deliverySerial;
    const qint64 now = m_deliveryClock.elapsed();
    const qint64 wait =
        m_lastDeliveryMs < 0 || !streaming ? 0 : m_lastDeliveryMs + m_linkDeliveryIntervalMs - now;
    const auto deliver = [this, serial]() {
        if (serial == m_deliverySerial && m_deliveryArmed)
            deliverToHost();
    };
    if (wait <= 0)
        postToObject(m_deliveryContext, deliver);
    else
        postToObjectDelayed(m_deliveryContext, int(wait), deliver);
}

void Connection::deliverToHost()
{
    m_deliveryArmed = false;
    m_lastDeliveryMs = m_deliveryClock.elapsed();
    std::vector<ToHost> items;
    items.swap(m_toHost);
    // The next batch is about as large: room for it at once, not grown a
    // step at a time.
    m_toHost.reserve(items.size());
    postToObject(this, [this, items = std::move(items)]() {
        ++m_deliveries;
        for (const ToHost &item : items) {
            if (item.checked && item.generation != m_generation)
                continue;
            if (item.call)
                item.call();
            else
                deliver(item.line, item.report, item.number);
        }
    });
}

void Connection::toHostOf(quint64 generation, std::function<void()> call)
{
    ToHost item;
    item.call = std::move(call);
    item.checked = true;
    item.generation = generation;
    toHost(std::move(item));
}

void Connection::attach(ConnectionImpl *transport)
{
    const quint64 generation = ++m_generation;
    if (!m_thread) {
        m_transport.reset(transport);
        connect(transport, &ConnectionImpl::onError, this, &Connection::onTransportError);
        connect(transport, &ConnectionImpl::opening, this, &Connection::opening);
        connect(transport, &ConnectionImpl::opened, this, &Connection::opened);
        connect(transport, &ConnectionImpl::closed, this, &Connection::closed);
        connect(transport, &ConnectionImpl::openError, this, &Connection::openError);
        connect(transport, &ConnectionImpl::lineReceived, this,
                [this](const QString &line) { deliver(line, parsedReport(line), -1); });
        return;
    }
    // From here on the transport is touched on the link's thread only.
    m_open = false;
    transport->moveToThread(m_thread);
    if (QIODevice *device = transport->device())
        device->moveToThread(m_thread);
    LinkFlow *flow = m_flow;
    connect(transport, &ConnectionImpl::lineReceived, flow, &LinkFlow::onLine);
    connect(transport, &ConnectionImpl::opened, flow, &LinkFlow::onOpened);
    connect(transport, &ConnectionImpl::closed, flow, &LinkFlow::onClosed);
    // Posted from the link's thread to this one, in the order the link saw
    // them; what an older transport still said is void by then.
    connect(
        transport, &ConnectionImpl::onError, flow,
        [this, generation]() { toHostOf(generation, [this]() { onTransportError(); }); }, Qt::DirectConnection);
    connect(
        transport, &ConnectionImpl::opening, flow,
        [this, generation]() { toHostOf(generation, [this]() { emit opening(); }); }, Qt::DirectConnection);
    connect(
        transport, &ConnectionImpl::opened, flow,
        [this, generation]() {
            toHostOf(generation, [this]() {
                m_open = true;
                emit opened();
            });
        },
        Qt::DirectConnection);
    connect(
        transport, &ConnectionImpl::closed, flow,
        [this, generation](const QString &reason) {
            toHostOf(generation, [this, reason = ownCopy(reason)]() {
                m_open = false;
                m_lastError = reason;
                emit closed(reason);
            });
        },
        Qt::DirectConnection);
    connect(
        transport, &ConnectionImpl::openError, flow,
        [this, generation](const QString &reason) {
            toHostOf(generation, [this, reason = ownCopy(reason)]() {
                m_lastError = reason;
                emit openError(reason);
            });
        },
        Qt::DirectConnection);
    ConnectionImpl *old = m_transport.release();
    m_transport.reset(transport);
    onLink([this, flow, old, transport, generation]() {
        flow->setTransport(nullptr);
        if (old) {
            // It has let its port go before the new one opens it; nothing
            // is emitted for it (the host tells its loss itself).
            QObject::disconnect(old, nullptr, nullptr, nullptr);
            delete old;
            flow->onClosed();
        }
        m_linkGeneration = generation;
        flow->setTransport(transport);
        flow->awaitHandshake();
    });
}

void Connection::deliver(const QString &line, const StatusReportPtr &report, int number)
{
    emit onLine(line);
    emit received(line, report, number);
}

void Connection::setSettings(std::unique_ptr<ConnectionSettings> settings)
{
    m_settings = std::move(settings);
}

void Connection::postSettings(std::unique_ptr<ConnectionSettings> settings)
{
    std::shared_ptr<ConnectionSettings> held(std::move(settings));
    LastPostable::forId(settingsChannelId, this)->post([this, held]() {
        if (held)
            applySettings(*held);
    });
}

void Connection::applySettings(const ConnectionSettings &settings)
{
    if (!m_settings) {
        qWarning().noquote() << "[ctrl]" << "Connection settings posted before their kind was chosen; ignored";
        return;
    }
    if (!m_settings->assign(&settings))
        return;
    qDebug().noquote() << "Connection settings changed:" << m_settings->toString();
    recreate();
}

void Connection::recreate()
{
    if (!isRegistered<ConnectionImpl>())
        throw std::runtime_error("Type does not registered");
    // The board of an open link is lost to whoever used it: the controller
    // clears and a run stops, before anything can reach the new one.
    const bool wasOpen = isConnected();
    if (!m_thread) {
        // The old transport goes first, so that it has let its port go
        // before the new one opens it; nothing is emitted for it.
        m_transport.reset();
    }
    QObject *created = create<ConnectionImpl, Connection *>(this);
    auto *transport = static_cast<ConnectionImpl *>(created);
    transport->setOpenTimeout(m_openTimeoutMs);
    attach(transport);
    if (wasOpen)
        emit closed(QString());
    transport->open();
}

void Connection::onTransportError()
{
    ConnectionImpl *transport = m_transport.get();
    transport->close();
    if (m_thread) {
        const quint64 generation = m_generation;
        QTimer::singleShot(m_reopenDelayMs, this, [this, generation]() {
            // A settings change made another transport meanwhile.
            if (generation == m_generation)
                recreate();
        });
        return;
    }
    // Bound to the transport: a settings change that deletes it cancels the reopen.
    transport->postDelayed(m_reopenDelayMs, [this]() { recreate(); });
}

void Connection::write(const QByteArray &data)
{
    if (!m_thread) {
        m_transport->write(data);
        return;
    }
    LinkFlow *flow = m_flow;
    onLink([flow, bytes = QByteArray(data.constData(), data.size())]() { flow->enqueue(bytes); });
}

void Connection::handOn(const QByteArray &line, int number)
{
    if (!m_thread) {
        qWarning().noquote() << "[ctrl]" << "A line handed on to a link without a line flow is not written";
        return;
    }
    // Gathered through this thread's turn and handed to the link together:
    // a run hands on thousands of lines a second.
    if (m_handOns.isEmpty() && !m_handOnsHeld) {
        postToObject(this, [this]() {
            if (!m_handOnsHeld)
                flushHandOns();
        });
    }
    m_handOns.append({QByteArray(line.constData(), line.size()), number});
}

void Connection::holdHandOns(bool held)
{
    m_handOnsHeld = held;
    if (!held)
        flushHandOns();
}

void Connection::writeByte(int byte)
{
    const char c = char(byte);
    if (!m_thread) {
        m_transport->write(&c, 1);
        return;
    }
    LinkFlow *flow = m_flow;
    const bool stops = realtime::stopsMotion(uchar(c));
    onLink([flow, c, stops]() { flow->writeNow(QByteArray(1, c), stops); });
    if (stops) {
        // Released once the work that wrote the byte is over: what it takes
        // back from the link is taken back before another line goes.
        postToObject(this, [this, flow]() { onLink([flow]() { flow->releaseHostHold(); }); });
    }
}

void Connection::sendRealTime(int byte)
{
    writeByte(byte & 0xff);
}

void Connection::close()
{
    // Posted to the transport's own thread.
    m_transport->close();
}

void Connection::setFlowWindow(int bytes)
{
    if (LinkFlow *flow = m_flow)
        onLink([flow, bytes]() { flow->setWindow(bytes); });
}

void Connection::withdrawLines(const QVector<int> &numbers, bool all, bool release)
{
    if (LinkFlow *flow = m_flow)
        onLink([flow, numbers = ownCopy(numbers), all, release]() { flow->withdraw(numbers, all, release); });
}

void Connection::forgetLinesInFlight()
{
    if (LinkFlow *flow = m_flow)
        onLink([flow]() { flow->forget(); });
}

void Connection::resumeLines(int number)
{
    if (LinkFlow *flow = m_flow)
        onLink([flow, number]() { flow->resume(number); });
}

void Connection::setPollInterval(int ms)
{
    m_pollIntervalMs = ms;
    if (LinkFlow *flow = m_flow)
        onLink([flow, ms]() { flow->setPollInterval(ms); });
}

void Connection::afterLinkWork(std::function<void()> call)
{
    if (!m_thread) {
        postToObject(this, std::move(call));
        return;
    }
    LinkFlow *flow = m_flow;
    onLink([this, flow, call = std::move(call)]() mutable {
        // Once more on the link's thread: behind the writes the calls before
        // it posted to the transport.
        postToObject(flow, [this, call = std::move(call)]() mutable { toHost(std::move(call)); });
    });
}

void Connection::setMaxUnansweredPolls(int count)
{
    if (LinkFlow *flow = m_flow)
        onLink([flow, count]() { flow->setMaxUnansweredPolls(count); });
}

void Connection::holdPoll(bool held)
{
    if (!held)
        m_pollStalled = false;
    if (LinkFlow *flow = m_flow)
        onLink([flow, held]() { flow->holdPoll(held); });
}

bool Connection::isConnected() const
{
    if (m_thread)
        return m_open;
    return m_transport->state() == ConnectionImpl::OPEN;
}

QString Connection::name() const
{
    return m_transport->name();
}

QString Connection::lastError() const
{
    if (m_thread)
        return m_lastError;
    return m_transport->lastError();
}

} // namespace controller::connection
