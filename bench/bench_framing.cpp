// Line framing throughput: 1,000,000 "ok" lines fed to the link's transport in
// 4 KiB chunks, delivered one line per event-loop turn as the program does.
// Prints lines per second and peak memory; fails when a line is lost.
#include "controller/connection/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// A device that hands out whatever was fed to it; every feed is one readyRead.
class FeedDevice : public QIODevice
{
public:
    FeedDevice() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() - m_pos + QIODevice::bytesAvailable(); }
    void feed(const QByteArray &bytes)
    {
        if (m_pos > 0) {
            m_in.remove(0, m_pos);
            m_pos = 0;
        }
        m_in.append(bytes);
        emit readyRead();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_in.size() - m_pos);
        std::memcpy(data, m_in.constData() + m_pos, size_t(n));
        m_pos += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64 size) override { return size; }

private:
    QByteArray m_in;
    int m_pos = 0;
};

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 lineCount = 1000000;
    constexpr int chunkSize = 4096;

    QByteArray stream;
    stream.reserve(int(lineCount * 4));
    for (qint64 i = 0; i < lineCount; ++i)
        stream.append("ok\r\n", 4);
    const long rssBefore = peakRssKiB();

    controller::connection::Connection link;
    auto *device = new FeedDevice;
    link.transport()->setDevice(device);
    qint64 received = 0;
    bool wrong = false;
    QObject::connect(&link, &controller::connection::Connection::onLine, [&](const QString &line) {
        ++received;
        if (line != QLatin1String("ok"))
            wrong = true;
    });

    int peakPending = 0;
    int offset = 0;
    // The event loop runs as in the program; a zero timer plays the socket
    // and feeds the next chunk whenever the previous one is mostly delivered.
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&]() {
        peakPending = qMax(peakPending, link.transport()->pendingInputSize());
        if (received >= lineCount) {
            app.quit();
            return;
        }
        if (offset < stream.size() && link.transport()->pendingInputSize() < chunkSize) {
            device->feed(QByteArray::fromRawData(stream.constData() + offset, qMin(chunkSize, stream.size() - offset)));
            offset += chunkSize;
        } else if (offset >= stream.size() && link.transport()->pendingInputSize() == 0) {
            app.quit(); // everything fed and cut: what was not delivered is lost
        }
    });
    QElapsedTimer timer;
    timer.start();
    feeder.start(0);
    app.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;

    std::printf("framing: %lld lines in 4 KiB chunks\n", static_cast<long long>(lineCount));
    std::printf("  delivered        %lld lines\n", static_cast<long long>(received));
    std::printf("  time             %.3f s\n", seconds);
    std::printf("  throughput       %.0f lines/s\n", double(received) / seconds);
    std::printf("  peak input held  %d bytes\n", peakPending);
    std::printf("  peak RSS         %ld KiB (%ld KiB before the link was made, test data included)\n", peakRssKiB(),
                rssBefore);
    if (received != lineCount || wrong) {
        std::printf("FAILED: %lld of %lld lines delivered%s\n", static_cast<long long>(received),
                    static_cast<long long>(lineCount), wrong ? ", some altered" : "");
        return 1;
    }
    return 0;
}
