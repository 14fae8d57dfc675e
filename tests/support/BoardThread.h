#pragma once

// The fake board in a thread of its own, so that what a benchmark measures is
// the host's work. Calls into the board run on its thread, the caller waiting.

#include "core/RaceDetector.h"
#include "tests/support/FakeController.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace testsupport {

class BoardThread
{
public:
    BoardThread()
    {
        m_thread->start();
        m_anchor.moveToThread(m_thread.get());
    }
    ~BoardThread()
    {
        run([this]() { m_fake.reset(); });
        // The toolkit's join orders the thread's end before what follows.
        race::UnwatchedScope unwatched;
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }

    template<typename F>
    void run(F f)
    {
        // The board's thread works on what the caller set up, and the caller
        // reads what it did: both ways through the toolkit's event queue,
        // which a race detector does not see (core/RaceDetector.h).
        race::handOver(&m_anchor);
        {
            race::UnwatchedScope unwatched;
            QMetaObject::invokeMethod(
                &m_anchor,
                [this, &f]() {
                    race::takeOver(&m_anchor);
                    f();
                    race::handOver(&m_back);
                },
                Qt::BlockingQueuedConnection);
        }
        race::takeOver(&m_back);
    }

    // The address the host opens: a TCP port or a device path; empty on failure.
    QString open(bool tcp)
    {
        QString where;
        run([&]() {
            m_fake = std::make_unique<FakeController>();
            if (tcp)
                where = m_fake->listenTcp() ? QString::number(m_fake->tcpPort()) : QString();
            else
                where = m_fake->openPty() ? m_fake->ptyPath() : QString();
        });
        return where;
    }

    // The board itself; touch it only inside run().
    FakeController *fake() const { return m_fake.get(); }

    int receivedLines()
    {
        int n = 0;
        run([&]() { n = m_fake->receivedLines().size(); });
        return n;
    }
    QString overflow()
    {
        QString detail;
        run([&]() { detail = m_fake->overflowDetail(); });
        return detail;
    }

private:
    std::unique_ptr<QThread> m_thread = std::make_unique<QThread>();
    QObject m_anchor;
    char m_back = 0;
    std::unique_ptr<FakeController> m_fake;
};

} // namespace testsupport
