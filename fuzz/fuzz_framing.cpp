// The connection's line framing: received bytes, in chunks of any size, cut
// into lines at "\r\n". The first byte of the input seeds the chunk sizes; the
// rest is the byte stream. The lines the transport delivers must be those of
// the whole stream cut at once, however it was chunked: trimmed, ended at a
// NUL, empty ones and over-long ones dropped.

#include "FuzzSupport.h"
#include "controller/connection/Connection.h"
#include "controller/connection/ConnectionImpl.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace {

// Bytes arrive when fed, one readyRead per chunk.
class FeedDevice : public QIODevice
{
public:
    FeedDevice() { QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }
    void feed(const QByteArray &bytes)
    {
        m_in.append(bytes);
        emit readyRead();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_in.size());
        std::memcpy(data, m_in.constData(), size_t(n));
        m_in.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64 size) override { return size; }

private:
    QByteArray m_in;
};

using controller::connection::ConnectionImpl;

// The lines of the whole stream, cut at once.
QStringList expectedLines(const QByteArray &stream)
{
    QStringList lines;
    int from = 0;
    for (;;) {
        const int end = stream.indexOf("\r\n", from);
        if (end < 0)
            break;
        const int length = end - from;
        if (length <= ConnectionImpl::maxLineLength) {
            QByteArray bytes = stream.mid(from, length).trimmed();
            const int nul = bytes.indexOf('\0');
            if (nul >= 0)
                bytes.truncate(nul);
            const QString text = QString::fromUtf8(bytes);
            if (!text.isEmpty())
                lines << text;
        }
        from = end + 2;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    quint32 seed = data[0] * 2654435761u + 1;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));

    controller::connection::Connection link;
    auto *device = new FeedDevice;
    link.transport()->setDevice(device);
    QStringList lines;
    QObject::connect(&link, &controller::connection::Connection::onLine,
                     [&lines](const QString &line) { lines << line; });

    int from = 0;
    while (from < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        // Mostly small chunks, now and then a large one.
        const int chunk = (seed >> 16) % 8 == 0 ? int((seed >> 8) % 20000) + 1 : int((seed >> 16) % 17) + 1;
        device->feed(stream.mid(from, chunk));
        from += chunk;
        QCoreApplication::sendPostedEvents();
    }
    // One line per turn: drain until nothing is left.
    for (int turns = 0; turns < stream.size() + 2; ++turns) {
        const int before = lines.size();
        QCoreApplication::sendPostedEvents();
        if (lines.size() == before && link.transport()->pendingInputSize() == 0)
            break;
    }

    const QStringList expected = expectedLines(stream);
    FUZZ_CHECK(lines == expected, "%d lines delivered, %d expected", int(lines.size()), int(expected.size()));
    const int pending = link.transport()->pendingInputSize();
    FUZZ_CHECK(pending <= ConnectionImpl::maxLineLength + 1, "%d bytes pending", pending);
    return 0;
}
