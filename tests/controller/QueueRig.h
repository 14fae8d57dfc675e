#pragma once

// The send queue and the link's line flow on the test's thread, wired as the
// controller wires them through the connection: queued both ways, as between
// the GUI thread and the link's. The flow writes through a bare transport to
// an in-memory device, and the test plays the board: it answers the lines on
// the wire, oldest first. The queue's clock is the test's.

#include "controller/CncStatus.h"
#include "controller/SendQueue.h"
#include "controller/SequenceTag.h"
#include "controller/connection/Connection.h"
#include "controller/connection/LinkFlow.h"
#include "tests/controller/MemoryDevice.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/EventDrain.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <deque>
#include <utility>

namespace testsupport {

struct QueueRig
{
    struct Line
    {
        QByteArray bytes; // as handed on: untagged, with its "\r"
        int number = -1;  // the queue's number
        int tag = -1;     // the flow's, once written
        QString text() const { return QString::fromLatin1(bytes.trimmed()); }
    };

    controller::CncStatus status;
    controller::SendQueue queue{&status};
    controller::connection::Connection link; // only for its bare transport
    MemoryDevice *device = new MemoryDevice;
    controller::connection::LinkFlow flow;
    qint64 now = 0;

    // In the order the queue handed them on, and the flow wrote them.
    QList<Line> handed;
    QList<Line> written;
    // Every byte on the wire.
    QByteArray wire;
    // Written and not yet completed by the board, oldest first.
    std::deque<Line> onBoard;
    // The lines the queue did not take.
    QStringList unclaimed;
    // While set, lines the link delivers are read (SendQueue::lineRead) and
    // their handling waits for handleRead(), as lines wait for their turn
    // in the event loop.
    bool holdHandling = false;
    QList<QPair<QString, int>> read;

    QueueRig()
    {
        using controller::SendQueue;
        using controller::connection::LinkFlow;
        link.transport()->setDevice(device);
        flow.setTransport(link.transport());
        flow.setWindow(queue.window());
        queue.setClock([this]() { return now; });

        QObject::connect(&queue, &SendQueue::handOn, &queue, [this](const QByteArray &bytes, int number) {
            m_handed.insert(number, handed.size());
            handed.append({bytes, number, -1});
        });
        QObject::connect(&flow, &LinkFlow::written, &flow, [this](const QVector<int> &numbers) {
            for (int number : numbers) {
                Line line = handed.value(m_handed.value(number, -1));
                line.tag = flow.tagOf(number);
                written.append(line);
                onBoard.push_back(line);
            }
        });

        // The host's side to the link's, and back, as the controller has them.
        const auto queued = Qt::QueuedConnection;
        QObject::connect(&queue, &SendQueue::actualSend, &flow, [this](const QByteArray &bytes) { flow.enqueue(bytes); }, queued);
        QObject::connect(&queue, &SendQueue::handOn, &flow, [this](const QByteArray &bytes, int number) { flow.enqueue(bytes, number); }, queued);
        QObject::connect(&queue, &SendQueue::windowChanged, &flow, &LinkFlow::setWindow, queued);
        QObject::connect(&queue, &SendQueue::withdrawFromLink, &flow, &LinkFlow::withdraw, queued);
        QObject::connect(&queue, &SendQueue::forgetOnLink, &flow, &LinkFlow::forget, queued);
        QObject::connect(&queue, &SendQueue::resumeOnLink, &flow, &LinkFlow::resume, queued);
        QObject::connect(&flow, &LinkFlow::written, &queue, &SendQueue::takeWritten, queued);
        QObject::connect(&flow, &LinkFlow::withdrawn, &queue, &SendQueue::takeWithdrawn, queued);
        QObject::connect(&flow, &LinkFlow::stoppedOnError, &queue, &SendQueue::noteLinesInFlight, queued);
        QObject::connect(&flow, &LinkFlow::forgotten, &queue, &SendQueue::takeForgotten, queued);
        QObject::connect(&flow, &LinkFlow::received, &queue, [this](const QString &line, int number) {
            queue.lineRead(line, number);
            if (holdHandling)
                read.append({line, number});
            else
                handle(line, number);
        }, queued);
    }

    // The queue hands on no more than the window: what does not fit waits in it.
    void windowOnly()
    {
        queue.setLookAhead(0);
        queue.setLookAheadTime(0);
    }

    // Lets both sides settle: what was handed on is written, what was
    // written confirmed, what the link said heard.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            drainPostedEvents();
            if (m_taken == device->writes.size())
                break;
            while (m_taken < device->writes.size()) {
                const QByteArray &bytes = device->writes.at(m_taken++);
                wire += bytes;
                device->confirm(bytes.size());
            }
        }
    }

    // The board sends the line; true when the queue took it.
    bool deliver(const QString &line)
    {
        m_lineTaken = false;
        flow.onLine(line);
        settle();
        return m_lineTaken;
    }
    // The board answers the oldest line it holds (a completion, "ok" or
    // "error:", ends it); true when the queue took the answer.
    bool answer(const QString &reply = QStringLiteral("ok"))
    {
        settle();
        if (onBoard.empty())
            return false;
        const Line line = onBoard.front();
        if (isCompletion(reply))
            onBoard.pop_front();
        return deliver(taggedReply(reply, line.tag));
    }
    // The same without letting the host's side settle after it.
    void answerNow()
    {
        if (onBoard.empty())
            return;
        const Line line = onBoard.front();
        onBoard.pop_front();
        flow.onLine(taggedReply(QStringLiteral("ok"), line.tag));
    }
    void answerAll()
    {
        settle();
        while (!onBoard.empty())
            answer();
    }
    // Handles the lines read while holdHandling was set.
    void handleRead()
    {
        for (const auto &line : std::exchange(read, {}))
            handle(line.first, line.second);
        settle();
    }

    // The texts the flow wrote, in order.
    QStringList writtenTexts() const
    {
        QStringList texts;
        for (const Line &line : written)
            texts << line.text();
        return texts;
    }
    // The queue's number of the line handed on with that text; -1 for none.
    int numberOf(const QString &text) const
    {
        for (const Line &line : handed) {
            if (line.text() == text)
                return line.number;
        }
        return -1;
    }

    static bool isCompletion(const QString &reply)
    {
        return reply.startsWith(QLatin1String("ok")) || reply.startsWith(QLatin1String("error:"));
    }

private:
    void handle(const QString &line, int number)
    {
        m_lineTaken = queue.handleLinkLine(line, number);
        if (!m_lineTaken)
            unclaimed << line;
    }

    QHash<int, int> m_handed;
    int m_taken = 0;
    bool m_lineTaken = false;
};

} // namespace testsupport
