#pragma once

// The fake board in a thread of its own, so that what a benchmark measures is
// the host's work. Calls into the board run on its thread, the caller waiting.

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
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
    }
    ~BoardThread()
    {
        run([this]() { m_fake.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    template<typename F>
    void run(F f)
    {
        QMetaObject::invokeMethod(&m_anchor, f, Qt::BlockingQueuedConnection);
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
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<FakeController> m_fake;
};

} // namespace testsupport
