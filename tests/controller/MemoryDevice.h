#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <cstring>

// An in-memory device for the transport's own rules, where a test must say
// exactly when bytes arrive and when a write is confirmed: every feed() is
// one readyRead, every writeData call is recorded, and nothing is confirmed
// until confirm() says so.
class MemoryDevice : public QIODevice
{
public:
    MemoryDevice() { QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }

    void feed(const QByteArray &bytes)
    {
        m_in.append(bytes);
        emit readyRead();
    }
    void confirm(qint64 count) { emit bytesWritten(count); }
    void setError(const QString &text) { setErrorString(text); }

    QList<QByteArray> writes;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_in.size());
        std::memcpy(data, m_in.constData(), size_t(n));
        m_in.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        writes.append(QByteArray(data, int(size)));
        return size;
    }

private:
    QByteArray m_in;
};
